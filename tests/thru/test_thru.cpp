// The pass-through model class and the version banner texts, in process (the
// sanitizer build runs these too: repeated Initialize and Finalize must
// neither leak nor free twice).
#include "AmiExports.h"
#include "BoundModel.h"
#include "CodeGenVersion.h"
#include "Thru.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

using BoundThru = QvTest::BoundModel<Thru, &Thru::tx_in, &Thru::tx_out>;

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Thru, ConstructsWithItsDefaults)
{
    Thru model;
    EXPECT_EQ(model.Bit_Time, 1.666666666666667e-10);
    EXPECT_EQ(model.Samples_Per_Bit, 16.0);
    EXPECT_EQ(model.tx_in.GetSize(), 0u);
    EXPECT_EQ(model.tx_out.GetSize(), 0u);
}

TEST(Thru, PassesEverySampleUnchanged)
{
    BoundThru t;
    ASSERT_TRUE(t.model.Setup());
    ASSERT_TRUE(t.model.Initialize());
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : {0.0, -0.0, 1.0, -2.5, 1e-310, -1e308, inf, -inf, 0.1, 123456.789}) {
        EXPECT_TRUE(SameBits(t.Pass(x), x)) << x;
    }
    EXPECT_TRUE(std::isnan(t.Pass(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(t.model.Finalize());
}

TEST(Thru, SetupSetsThePortRatesAndKeepsTheirBindings)
{
    BoundThru t;
    t.model.tx_in.SetRate(1);
    ASSERT_TRUE(t.model.Setup());
    EXPECT_EQ(t.model.tx_in.GetRate(), 1u);
    EXPECT_EQ(t.model.tx_out.GetRate(), 1u);
    EXPECT_EQ(t.model.tx_in.GetBufferMemory(), &t.in);
    EXPECT_EQ(t.model.tx_out.GetBufferMemory(), &t.out);
}

TEST(Thru, RepeatedLifecycleCallsAreSafeAndTheCycleRestarts)
{
    BoundThru t;
    ASSERT_TRUE(t.model.Setup());
    ASSERT_TRUE(t.model.Initialize());
    ASSERT_TRUE(
        t.model.Initialize()); // frees the first storage (a leak shows under the sanitizers)
    EXPECT_EQ(t.Pass(3.0), 3.0);
    EXPECT_TRUE(t.model.Finalize());
    EXPECT_TRUE(t.model.Finalize()); // nothing left to free
    ASSERT_TRUE(t.model.Setup());
    ASSERT_TRUE(t.model.Initialize());
    EXPECT_EQ(t.Pass(-4.0), -4.0);
    // The destructor frees what the last Initialize allocated.
}

// The library's own entry points, linked into this program so that the
// sanitizers watch the whole impulse-response path.
TEST(ThruEntryPoints, PassEveryColumnThroughInPlace)
{
    const double inf = std::numeric_limits<double>::infinity();
    double matrix[] = {1.0, -0.0, inf, 0.5, -inf, 1e-310, 2.0, 3.0, 4.0, -1.0};
    const double before[] = {1.0, -0.0, inf, 0.5, -inf, 1e-310, 2.0, 3.0, 4.0, -1.0};
    char params[] = "";
    char* out = nullptr;
    void* handle = nullptr;
    char* msg = nullptr;
    ASSERT_EQ(AMI_Init(matrix, 3, 2, 6.25e-12, 1e-10, params, &out, &handle, &msg), 1);
    EXPECT_EQ(msg, nullptr);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_TRUE(SameBits(matrix[i], before[i])) << i; // the last sample lies beyond the matrix
    }
    EXPECT_EQ(AMI_Close(handle), 1);
    EXPECT_EQ(AMI_Close(nullptr), 1);
}

TEST(VersionBanner, WritesTheSixTextsInOrder)
{
    std::ostringstream out;
    QuorvelixAmi::WriteVersionBanner(out);
    EXPECT_EQ(out.str(), "$Id: File Description   $\n"
                         "$Id: File Version      2022 $\n"
                         "$Id: Product Name      Quorvelix $\n"
                         "$Id: Product Version   2022 $\n"
                         "$Id: Company Name       $\n"
                         "$Id: Copyright          $\n");
    EXPECT_EQ(std::strlen(MarlowenYarroCodeGen::LegalCopyright), 25u);
}

} // namespace
