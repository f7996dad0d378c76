#include "BiquadCascade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BlockReadiness.h"
#include "ProcessSupport.h"
#include "Wiring.h"

namespace QuorvelixModelBuilder {
namespace {

using QvTest::StderrOf;
using Wire = QvTest::Wire<double>;

// A cascade wired to one input wire and `outputs` output wires.
struct CascadeFixture {
    explicit CascadeFixture(std::vector<double> coefficients, size_t outputs = 1)
        : taps(std::move(coefficients)), out(outputs)
    {
        // The cascade works on this vector's storage, so the vector must not be resized once the
        // pointer is taken.
        cascade.m_pTaps = taps.data();
        cascade.m_iNumTaps = static_cast<int>(taps.size());
        // The bus needs its size before the loop below can bind a wire to each element.
        cascade.m_dOutput.Initialize(outputs);
        in.Bind(cascade.m_dInput);
        for (size_t k = 0; k < outputs; ++k) {
            out[k].Bind(cascade.m_dOutput[k]);
        }
    }
    double Step(double x)
    {
        in.value = x;
        EXPECT_TRUE(cascade.Run());
        // With an empty bus there is no wire to read, so the result is a plain zero; otherwise
        // only the first output is returned.
        return out.empty() ? 0.0 : out[0].value;
    }

    // Declared before the cascade, so destroyed after it, and the pointer taken in the constructor
    // stays valid for the cascade's whole life.
    std::vector<double> taps;
    Wire in;
    std::vector<Wire> out;
    BiquadCascade cascade;
};

// Direct form I, written from the difference equation of each section.
struct ReferenceSection {
    // The order is that of six taps in the coefficient array, so a section can be filled straight
    // from one group of six.
    double n0, n1, n2, d0, d1, d2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Step(double x)
    {
        // Dividing by d0 here lets the model take coefficients as the owner wrote them, before any
        // scaling by Initialize.
        const double y = (n0 * x + n1 * x1 + n2 * x2 - d1 * y1 - d2 * y2) / d0;
        // The older value is moved first; assigning x1 before this line would lose the sample that
        // x2 needs.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

TEST(BiquadCascade, RejectsTapCountsThatAreNotPositiveMultiplesOfSix)
{
    // -6 divides by 6 without remainder, so it is refused for its sign; 5 and 7 lie on either side
    // of a valid count.
    for (int count : {0, 5, 7, -6}) {
        std::vector<double> taps(12, 1.0);
        BiquadCascade cascade;
        cascade.m_pTaps = taps.data();
        cascade.m_iNumTaps = count;
        // An arbitrary mark: if it is still there afterwards, the refused call did not write the
        // count.
        cascade.m_iNumBiquads = 42;
        bool ok = true;
        const std::string text = StderrOf([&] { ok = cascade.Initialize(); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(text,
                  "The number of parameter taps must not be zero and must be a multiple of 6 taps. "
                  "There are currently " +
                      std::to_string(count) + " taps.\n");
        EXPECT_EQ(cascade.m_iNumBiquads, 42u);
        EXPECT_EQ(cascade.m_pState1, nullptr);
        EXPECT_EQ(taps, std::vector<double>(12, 1.0));
    }
}

TEST(BiquadCascade, MissingCoefficientArrayFailsWithItsText)
{
    BiquadCascade cascade;
    cascade.m_iNumTaps = 6;
    bool ok = true;
    const std::string text = StderrOf([&] { ok = cascade.Initialize(); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, "The coefficient array m_pTaps is not set.\n");
}

TEST(BiquadCascade, NormalisesEveryD0InTheOwnersArray)
{
    // D0 is 2, so all six taps are halved: 2, 4, 6, 2, 1, 0.5 become 1, 2, 3, 1, 0.5, 0.25.
    CascadeFixture f({2, 4, 6, 2, 1, 0.5});
    ASSERT_TRUE(f.cascade.Initialize());
    const std::vector<double> normalised{1, 2, 3, 1, 0.5, 0.25};
    EXPECT_EQ(f.taps, normalised);
    // A repeated Initialize finds D0 equal to 1 and must leave the array as it is.
    ASSERT_TRUE(f.cascade.Initialize());
    EXPECT_EQ(f.taps, normalised);
}

TEST(BiquadCascade, ZeroD0StopsAtThatBiquadAndNamesIt)
{
    // The first section is already divided by 2 when the second one fails, and the third keeps its
    // threes. The number in the text counts from 1.
    CascadeFixture f({2, 2, 2, 2, 2, 2, /**/ 1, 1, 1, 0, 1, 1, /**/ 3, 3, 3, 3, 3, 3});
    bool ok = true;
    const std::string text = StderrOf([&] { ok = f.cascade.Initialize(); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, "The D0 coefficient for biquad number 2 cannot be zero. \n");
    const std::vector<double> expected{1, 1, 1, 1,      1, 1, /**/ 1, 1, 1,
                                       0, 1, 1, /**/ 3, 3, 3, 3,      3, 3};
    EXPECT_EQ(f.taps, expected);
    EXPECT_EQ(f.cascade.m_pState1, nullptr);
    EXPECT_EQ(f.cascade.m_pState2, nullptr);
}

TEST(BiquadCascade, D0BelowTheSmallestNormalDoubleIsZero)
{
    // The smallest normal double is about 2.225e-308, so 1e-308 is subnormal and refused while
    // 2.3e-308 just passes. The limit is on the magnitude, hence both signs.
    const struct {
        double d0;
        bool accepted;
    } cases[] = {{1e-308, false}, {-1e-308, false}, {2.3e-308, true}, {-2.3e-308, true}};
    for (const auto& c : cases) {
        CascadeFixture f({1, 0, 0, c.d0, 0, 0});
        bool ok = false;
        StderrOf([&] { ok = f.cascade.Initialize(); });
        EXPECT_EQ(ok, c.accepted) << c.d0;
    }
}

TEST(BiquadCascade, SingleGainSectionScalesEverySample)
{
    CascadeFixture f({-2.5, 0, 0, 1, 0, 0});
    ASSERT_TRUE(f.cascade.Initialize());
    for (double x : {1.0, -3.0, 0.125, 7.0}) {
        EXPECT_EQ(f.Step(x), -2.5 * x);
    }
}

TEST(BiquadCascade, ImpulseStartsFromZeroState)
{
    CascadeFixture f({0.3, 0.2, 0.1, 1, -0.5, 0.25});
    ASSERT_TRUE(f.cascade.Initialize());
    EXPECT_DOUBLE_EQ(f.Step(1.0), 0.3);
    // Second sample by hand: N1 * 1 - D1 * y0 = 0.2 + 0.5 * 0.3 = 0.35. Any leftover state would
    // shift either value.
    EXPECT_DOUBLE_EQ(f.Step(0.0), 0.2 - (-0.5) * 0.3);
}

TEST(BiquadCascade, OutputBusCarriesTheLastSectionsFromTheEnd)
{
    // Two sections have a D0 other than 1. The fixture scales its own copy, so the model below
    // still reads the unscaled numbers.
    const std::vector<double> taps{0.5,      0.2, 0.1, 2,   -0.4, 0.1, /**/ 1, -1, 0.5, 1, 0.3, 0.2,
                                   /**/ 0.7, 0.1, 0,   1.5, -0.2, 0};
    CascadeFixture f(taps, 2);
    ASSERT_TRUE(f.cascade.Initialize());
    ReferenceSection sections[3] = {
        {taps[0], taps[1], taps[2], taps[3], taps[4], taps[5]},
        {taps[6], taps[7], taps[8], taps[9], taps[10], taps[11]},
        {taps[12], taps[13], taps[14], taps[15], taps[16], taps[17]},
    };
    for (int n = 0; n < 50; ++n) {
        const double x = (n % 7) - 3.0 + 0.25 * n;
        const double y1 = sections[0].Step(x);
        const double y2 = sections[1].Step(y1);
        const double y3 = sections[2].Step(y2);
        f.Step(x);
        // Output 0 is the last of the three sections and output 1 the one before it.
        EXPECT_NEAR(f.out[0].value, y3, 1e-9 * (1 + std::abs(y3)));
        EXPECT_NEAR(f.out[1].value, y2, 1e-9 * (1 + std::abs(y2)));
    }
}

TEST(BiquadCascade, EmptyBusRunsWithoutWriting)
{
    CascadeFixture f({1, 0, 0, 1, 0, 0}, 0);
    ASSERT_TRUE(f.cascade.Initialize());
    f.in.value = 1.0;
    EXPECT_TRUE(f.cascade.Run());
}

TEST(BiquadCascade, MoreOutputsThanBiquadsFailsAfterZeroingStates)
{
    CascadeFixture f({1, 0, 0, 1, 0, 0, /**/ 1, 0, 0, 1, 0, 0}, 3);
    bool ok = true;
    const std::string text = StderrOf([&] { ok = f.cascade.Initialize(); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(text,
              "The number of outputs must be less than or equal to the number of biquads in the "
              "cascade.  Currently, there are 3 outputs and 2 biquads.\n");
    // A null pointer must end the test here, before the next lines read through it.
    ASSERT_NE(f.cascade.m_pState1, nullptr);
    EXPECT_EQ(f.cascade.m_pState1[1], 0.0);
    EXPECT_EQ(f.cascade.m_pState2[0], 0.0);
}

// Run touches the state arrays only behind a successful Initialize.
TEST(BiquadCascade, RunWithoutSuccessfulInitializeFails)
{
    const std::string notReady = std::string(kRunWithoutInitializeText) + "\n";
    CascadeFixture never({1, 0, 0, 1, 0, 0});
    // D0 is zero, so Initialize fails for this one; the other two are never initialised and
    // already finalised.
    CascadeFixture failed({1, 0, 0, 0, 0, 0});
    StderrOf([&] { failed.cascade.Initialize(); });
    CascadeFixture finalised({1, 0, 0, 1, 0, 0});
    ASSERT_TRUE(finalised.cascade.Initialize());
    ASSERT_TRUE(finalised.cascade.Finalize());
    for (BiquadCascade* cascade : {&never.cascade, &failed.cascade, &finalised.cascade}) {
        bool ok = true;
        EXPECT_EQ(StderrOf([&] { ok = cascade->Run(); }), notReady);
        EXPECT_FALSE(ok);
    }
    // Initialize alone brings a finalised cascade back, and its unit gain passes 3.0 through
    // unchanged.
    ASSERT_TRUE(finalised.cascade.Initialize());
    EXPECT_EQ(finalised.Step(3.0), 3.0);
}

} // namespace
} // namespace QuorvelixModelBuilder
