// The waveform variant end to end: the test model library loaded by the host
// program, as a simulator would load a production model.
#include "AmiLibrary.h"
#include "ProcessSupport.h"
#include "SampleFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using QvTest::HasLine;
using QvTest::ProgramResult;
using QvTest::ScratchFile;

// Reads a file with one sample per line. A read error is recorded as a test failure and the rows
// read so far are still returned; an empty row makes at() throw, which ends the test.
std::vector<double> ReadColumn(const std::string& path)
{
    AmiHost::SampleRows rows;
    std::string error;
    EXPECT_TRUE(AmiHost::ReadSampleRows(path, rows, error)) << error;
    std::vector<double> samples;
    for (const std::vector<double>& row : rows) {
        EXPECT_EQ(row.size(), 1u);
        samples.push_back(row.at(0));
    }
    return samples;
}

// The text of each sample has to read back as the same double, since the waveform test compares
// results exactly.
void WriteColumn(const std::string& path, const std::vector<double>& samples)
{
    std::string text;
    for (double s : samples) {
        text += AmiHost::FormatSample(s) + "\n";
    }
    QvTest::WriteText(path, text);
}

// Puts the host program and the model library in front of the arguments; args is a copy, so the
// caller's list stays as it was.
ProgramResult Host(std::vector<std::string> args)
{
    args.insert(args.begin(), {QV_AMIHOST, QV_WAVE_MODEL});
    return QvTest::RunProgram(args);
}

TEST(EntryEndToEnd, TheHostStreamsAWaveformFileInAnyBlockSizeWithTheSameResult)
{
    std::vector<double> input;
    for (int i = 0; i < 777; ++i) {
        // Each third sample is scaled by -0.75, so neighbours differ clearly and an echo taken
        // from the wrong sample shows.
        input.push_back(std::cos(0.05 * i) * (i % 3 ? 1.0 : -0.75));
    }
    ScratchFile in("wave_in");
    WriteColumn(in.Path(), input);
    std::vector<double> expected(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        // GAIN is set to 3 and ECHO keeps its default 0.5. The terms are computed as in
        // Wave_Test_Model::Run, and the first sample has no predecessor, so its echo is 0.
        expected[i] = 3.0 * input[i] + 0.5 * (i > 0 ? input[i - 1] : 0.0);
    }
    // The largest block asks the host for no more than the whole wave.
    const std::string largest = std::to_string(std::numeric_limits<long>::max());
    // 7 divides 777 into 111 full blocks, 100 leaves a last block of 77, and 5000 is longer than
    // the wave. The echo must carry over each block edge.
    for (const std::string& block : {std::string("1"), std::string("7"), std::string("100"),
                                     std::string("777"), std::string("5000"), largest}) {
        SCOPED_TRACE(block);
        ScratchFile out("wave_out");
        const ProgramResult r = Host({"--params", "(Wave_Test_Model (GAIN 3))", "--wave", in.Path(),
                                      "--block", block, "--out", out.Path()});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_TRUE(HasLine(r.out, "AMI_Init returned 1")) << r.out;
        // The block count is rounded up: (777 + 99) / 100 = 8. The sum is unsigned, so even the
        // largest block does not overflow it and gives 1.
        EXPECT_TRUE(HasLine(
            r.out, "AMI_GetWave returned 1 for all " +
                       std::to_string((input.size() + std::stoul(block) - 1) / std::stoul(block)) +
                       " blocks (777 samples)"))
            << r.out;
        EXPECT_TRUE(HasLine(r.out, "AMI_Close returned 1")) << r.out;
        EXPECT_EQ(ReadColumn(out.Path()), expected);
    }
}

TEST(EntryEndToEnd, TheHostReportsFailuresAndTheMessage)
{
    struct Case {
        std::vector<std::string> args;
        // Lines that must appear in the report; others may appear as well.
        std::vector<std::string> reportLines;
    };
    const std::string unableEcho =
        "The IBIS-AMI model, Wave_Test_Model, is unable to initialize the parameter ECHO from the "
        "AMI_Init arguments.  The model will use the default setting. ";
    // In the second case 20 bits of 16 samples make 320, hence 3 blocks of up to 128, and RUN_OK 0
    // fails from the first sample. The third leaves out ECHO, which brings the message about its
    // default, and fails only in Finalize, so AMI_Close returns 0.
    const Case cases[] = {
        {{"--params", "(Wave_Test_Model (FAIL 1) (GAIN 1) (ECHO 1) (RUN_OK 0) (MIN_SPB 2))"},
         {"AMI_Init returned 0", "AMI_Init message: Error occurred in Wave_Test_Model::Setup(). ",
          "AMI_GetWave not called: AMI_Init failed", "AMI_Close returned 1"}},
        {{"--params", "(Wave_Test_Model (FAIL 3) (GAIN 1) (ECHO 1) (RUN_OK 0) (MIN_SPB 2))",
          "--bits", "20", "--block", "128"},
         {"AMI_Init returned 1", "AMI_Init message: (none)",
          "AMI_GetWave returned 0 for 3 of 3 blocks (first: block 0)", "AMI_Close returned 1"}},
        {{"--params", "(Wave_Test_Model (FAIL 4) (GAIN 1) (RUN_OK 0) (MIN_SPB 2))", "--bits", "1"},
         {"AMI_Init returned 1", "AMI_Init message: " + unableEcho,
          "AMI_GetWave returned 1 for all 1 blocks (16 samples)", "AMI_Close returned 0"}},
        {{"--bit-time", "0"},
         {"AMI_Init returned 0", "AMI_GetWave not called: AMI_Init failed",
          "AMI_Close returned 1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args[1]);
        ScratchFile out("wave_out");
        std::vector<std::string> args = k.args;
        args.insert(args.end(), {"--out", out.Path()});
        const ProgramResult r = Host(args);
        // One failed call is enough for exit code 1, even if only AMI_Close failed.
        EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
        for (const std::string& line : k.reportLines) {
            EXPECT_TRUE(HasLine(r.out, line)) << line << "\nin:\n" << r.out;
        }
    }
}

TEST(EntryEndToEnd, TheHostsOwnPrbsRunsAtTheBitTimeInSamples)
{
    ScratchFile out("wave_out");
    // GAIN 1 and ECHO 0 pass the host's wave through unchanged. A bit lasts 1e-10 / 1.25e-11 = 8
    // samples.
    const ProgramResult r =
        Host({"--params", "(Wave_Test_Model (GAIN 1) (ECHO 0))", "--prbs", "7", "--bits", "127",
              "--bit-time", "1e-10", "--sample-interval", "1.25e-11", "--out", out.Path()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<double> wave = ReadColumn(out.Path());
    // ASSERT, because the loop below indexes up to sample 1015.
    ASSERT_EQ(wave.size(), 127u * 8u);
    int ones = 0;
    for (size_t b = 0; b < 127; ++b) {
        for (size_t s = 1; s < 8; ++s) {
            EXPECT_EQ(wave[b * 8 + s], wave[b * 8]) << "a bit is held for its samples";
        }
        // A one is exactly 0.5. The 127 bits are one full period, 2^7 - 1, so the count does not
        // depend on where the sequence starts.
        ones += wave[b * 8] == 0.5;
    }
    EXPECT_EQ(ones, 64) << "a PRBS7 period holds 64 ones and 63 zeros";
}

TEST(EntryEndToEnd, TheLibraryExportsTheWaveformEntryPointsAndClosesNull)
{
    AmiHost::AmiLibrary lib(QV_WAVE_MODEL);
    // The function pointers used below come from the loaded library, so the test stops here if
    // loading failed.
    ASSERT_TRUE(lib.IsLoaded()) << lib.Error();
    EXPECT_NE(lib.GetWave(), nullptr);
    EXPECT_EQ(lib.Close()(nullptr), 1);
    char* out = nullptr;
    double wave[1] = {1.0};
    double clocks[1] = {0.0};
    // Without a model handle the call reports failure and leaves the wave as it was.
    EXPECT_EQ(lib.GetWave()(wave, 1, clocks, &out, nullptr), 0);
    EXPECT_EQ(wave[0], 1.0);
}

} // namespace
