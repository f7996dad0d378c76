// The pass-through deliverable end to end: the real library, loaded by the
// host program and in process the way a simulator loads it.
#include "AmiLibrary.h"
#include "ProcessSupport.h"
#include "SampleFiles.h"
#include "Stimulus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using QvTest::HasLine;
using QvTest::ProgramResult;
using QvTest::ScratchFile;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs the host program on the pass-through library. The arguments come by value because the
// program and the model path are put in front of them: {"--banner"} becomes host, model,
// "--banner".
ProgramResult Host(std::vector<std::string> args)
{
    args.insert(args.begin(), {QV_AMIHOST, QV_THRU_MODEL});
    return QvTest::RunProgram(args);
}

// A failed read is recorded with EXPECT, as ASSERT cannot be used in a function that returns a
// value; the caller still gets the rows object to compare.
AmiHost::SampleRows ReadRows(const std::string& path)
{
    AmiHost::SampleRows rows;
    std::string error;
    EXPECT_TRUE(AmiHost::ReadSampleRows(path, rows, error)) << error;
    return rows;
}

// Bit for bit, except that any NaN matches any NaN (the files spell it "nan").
bool Identical(double a, double b)
{
    // memcmp tells 0.0 from -0.0, which == takes as equal. A NaN needs its own test because its
    // sign and payload bits may differ.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// The sizes are asserted before anything is indexed. A failed ASSERT leaves only this function, so
// the calling test carries on; the samples use EXPECT so that each mismatch is reported with its
// place.
void ExpectSameRows(const AmiHost::SampleRows& got, const AmiHost::SampleRows& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t r = 0; r < got.size(); ++r) {
        ASSERT_EQ(got[r].size(), expected[r].size()) << "row " << r;
        for (size_t c = 0; c < got[r].size(); ++c) {
            EXPECT_TRUE(Identical(got[r][c], expected[r][c]))
                << "row " << r << ", column " << c << ": " << got[r][c] << " != " << expected[r][c];
        }
    }
}

TEST(ThruEndToEnd, EveryColumnOfAnImpulseFilePassesUnchanged)
{
    // One row per time sample, one column per response. The values include both zeros, both
    // infinities, a NaN, a subnormal (1e-310) and one near the largest double, where a model doing
    // arithmetic instead of passing samples through could change the bits.
    const AmiHost::SampleRows input = {
        {0.0, -0.0, 1.0},
        {kInf, -kInf, kNaN},
        {1e-310, -1e308, 0.1},
        {-2.5, 123456.789, 1e-300},
        {0.3333333333333333, -7.0, 2.0},
    };
    ScratchFile in("impulse_in");
    ScratchFile out("impulse_out");
    std::string text = "# channel, then two aggressors\n";
    for (const std::vector<double>& row : input) {
        for (double v : row) {
            // The text has to read back to the same bits, or the comparison at the end would fail
            // even for a perfect pass-through.
            text += AmiHost::FormatSample(v) + " ";
        }
        text += "\n";
    }
    QvTest::WriteText(in.Path(), text);
    const ProgramResult r = Host({"--impulse", in.Path(), "--out", out.Path()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(HasLine(r.out, "AMI_Init returned 1")) << r.out;
    EXPECT_TRUE(HasLine(r.out, "AMI_Init message: (none)")) << r.out;
    EXPECT_TRUE(HasLine(r.out, "AMI_Close returned 1")) << r.out;
    // The output is compared with the values in memory, so formatting, the host's reading and
    // writing, and the model all lie on the tested path. It also shows that the # line did not
    // become a row.
    ExpectSameRows(ReadRows(out.Path()), input);
}

TEST(ThruEndToEnd, AggressorsAndRowSizesAtTheirEdges)
{
    struct Case {
        long rows, aggressors;
        int exitCode;
        const char* initStatus;
    };
    const Case cases[] = {
        {64, 0, 0, "1"},
        {64, 3, 0, "1"},
        {1, 0, 0, "1"},
        {0, 2, 0, "1"},
        // No rows: AMI_Init returns at once, also at the .ami's largest aggressor count.
        {0, 2147483647, 0, "1"},
        // Negative sizes are outside the contract: no column to process.
        {5, -1, 1, "0"},
        {-3, 0, 1, "0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << k.rows << ", aggressors " << k.aggressors);
        ScratchFile out("impulse_out");
        const ProgramResult r = Host({"--row-size", std::to_string(k.rows), "--aggressors",
                                      std::to_string(k.aggressors), "--out", out.Path()});
        EXPECT_EQ(r.exitCode, k.exitCode) << r.out << r.err;
        EXPECT_TRUE(HasLine(r.out, std::string("AMI_Init returned ") + k.initStatus)) << r.out;
        // Closing succeeds in every case, also where AMI_Init returned 0.
        EXPECT_TRUE(HasLine(r.out, "AMI_Close returned 1")) << r.out;
        // The host's own matrix, as it handed it over (16 samples per bit).
        AmiHost::SampleRows expected;
        if (k.exitCode == 0 && k.aggressors >= 0) {
            // One column for the channel and one per aggressor. The cast comes before the addition
            // because 2147483647 + 1 would overflow a 32-bit long.
            const std::vector<double> m =
                AmiHost::MakeImpulseMatrix(k.rows, static_cast<size_t>(k.aggressors) + 1, 16);
            // With no rows this loop is never entered, whatever the aggressor count, so the output
            // file must hold no rows either.
            for (long row = 0; row < k.rows; ++row) {
                expected.emplace_back();
                for (long c = 0; c <= k.aggressors; ++c) {
                    // The matrix is stored column after column while the file is written row by
                    // row: with 64 rows, row 2 of column 3 is element 3 * 64 + 2 = 194.
                    expected.back().push_back(m[static_cast<size_t>(c * k.rows + row)]);
                }
            }
        }
        if (k.exitCode == 0) {
            ExpectSameRows(ReadRows(out.Path()), expected);
        }
    }
}

// A matrix that the host cannot hold ends the run before AMI_Init, with a
// message: the largest aggressor count once overflowed into an empty matrix
// whose rows the host then read. With a 64-bit long both sizes overflow the
// element count; with a 32-bit long the first asks for a terabyte.
TEST(ThruEndToEnd, TheHostRefusesAnImpulseMatrixItCannotHold)
{
    const std::string largest = std::to_string(std::numeric_limits<long>::max());
    std::vector<std::vector<std::string>> sizes = {{"--aggressors", largest}};
    // With a 32-bit long the largest row size in two columns would need only about 32 GiB of
    // doubles, which some machines can hold, so a refusal could not be counted on there.
    if (sizeof(long) == 8) {
        sizes.push_back({"--row-size", largest, "--aggressors", "1"});
    }
    for (const std::vector<std::string>& size : sizes) {
        SCOPED_TRACE(size[1]);
        ScratchFile out("impulse_out");
        std::vector<std::string> args = size;
        args.insert(args.end(), {"--out", out.Path()});
        const ProgramResult r = Host(args);
        // Exit code 2 sets this refusal apart from the 1 that the host gives when AMI_Init returns
        // 0.
        EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
        EXPECT_EQ(r.out.find("AMI_Init"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("amihost: "), std::string::npos) << r.err;
    }
}

TEST(ThruEndToEnd, TheBannerIsExportedByTheLinuxBuildOnly)
{
    ScratchFile out("impulse_out");
    // The two-row matrix only gives the host a run to complete; its samples are not compared.
    const ProgramResult r = Host({"--banner", "--row-size", "2", "--out", out.Path()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<std::string> lines = QvTest::Lines(r.out);
#ifdef _WIN32
    EXPECT_TRUE(HasLine(r.out, std::string("no version banner in ") + QV_THRU_MODEL)) << r.out;
#else
    const std::vector<std::string> banner = {
        "$Id: File Description   $",          "$Id: File Version      2022 $",
        "$Id: Product Name      Quorvelix $", "$Id: Product Version   2022 $",
        "$Id: Company Name       $",          "$Id: Copyright          $",
    };
    // This must stop the test on short output, because the next line takes six lines without
    // looking at the count. The banner has to come before everything else the host prints.
    ASSERT_GE(lines.size(), banner.size()) << r.out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6), banner);
#endif
}

TEST(ThruEndToEnd, TheLibraryAsASimulatorLoadsIt)
{
    AmiHost::AmiLibrary lib(QV_THRU_MODEL);
    // The calls below go through the library's function pointers, so a failed load has to end the
    // test here.
    ASSERT_TRUE(lib.IsLoaded()) << lib.Error();
    EXPECT_EQ(lib.GetWave(), nullptr) << "the pass-through model has no AMI_GetWave";
#ifdef _WIN32
    EXPECT_EQ(lib.Banner(), nullptr);
#else
    EXPECT_NE(lib.Banner(), nullptr);
#endif
    EXPECT_EQ(lib.Close()(nullptr), 1);

    double impulse[2] = {0.5, -0.5};
    // A writable array, since AMI_Init takes a char* and a string literal is constant.
    char params[] = "(Thru)";
    char* out = nullptr;
    void* handle = nullptr;
    char* msg = nullptr;
    // A zero sample interval: status 0 with a reason, the handle still handed out.
    EXPECT_EQ(lib.Init()(impulse, 2, 0, 0.0, 1e-10, params, &out, &handle, &msg), 0);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(msg, nullptr);
    // Read before AMI_Close, as the message lies in the model's memory and may go with the
    // instance.
    EXPECT_EQ(std::string(msg),
              "The IBIS-AMI model, Thru, cannot run with bit_time = 1e-10 and sample_interval = 0: "
              "both must be finite and positive, with at most 2147483647 samples per bit. ");
    // The refused call leaves the caller's matrix alone.
    EXPECT_EQ(impulse[0], 0.5);
    // A failed AMI_Init that handed out a handle still needs its AMI_Close.
    EXPECT_EQ(lib.Close()(handle), 1);
    // No place for the message: nothing is handed out.
    handle = impulse;
    // The handle starts as a non-null address, so null afterwards proves that the library cleared
    // it. The timing is valid here (1e-10 / 6.25e-12 = 16 samples per bit), which leaves the
    // missing message pointer as the reason for status 0.
    EXPECT_EQ(lib.Init()(impulse, 2, 0, 6.25e-12, 1e-10, params, &out, &handle, nullptr), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(out, nullptr) << "AMI_parameters_out is never written";
}

#ifdef _WIN32
// Looks up one text of the version resource. An absent name gives "<missing>", which keeps it
// apart from a name that is present with an empty text. The value points into info, so it is
// copied into the returned string.
std::string VersionString(const std::vector<char>& info, const char* name)
{
    char* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
        return "<missing>";
    }
    return length > 0 ? std::string(value) : std::string();
}

TEST(ThruEndToEnd, TheDllCarriesTheVersionResource)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(QV_THRU_MODEL, &ignored);
    // Size 0 means that the file has no version resource, and there would be nothing to load or
    // query.
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(QV_THRU_MODEL, 0, size, info.data()));
    EXPECT_EQ(VersionString(info, "ProductName"), "Quorvelix");
    EXPECT_EQ(VersionString(info, "FileVersion"), "2022");
    EXPECT_EQ(VersionString(info, "ProductVersion"), "2022");
    for (const char* empty :
         {"CompanyName", "FileDescription", "InternalName", "LegalCopyright", "OriginalFilename"}) {
        // The entry has to exist and be empty; an absent one would come back as "<missing>" and
        // fail.
        EXPECT_EQ(VersionString(info, empty), "") << empty;
    }
}
#endif

} // namespace
