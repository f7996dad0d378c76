// The generated model class driven directly, as the entry layer drives it but
// also through repeated and out-of-order lifecycle calls. Under the
// sanitizers this shows that connection storage and tap arrays are released
// exactly once, whatever the sequence.
#include "FlatRunCheck.h"
#include "ParameterRange.h"
#include "Redriver_FRL_Signal_Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using BoundModel = QvTest::BoundModel<Redriver_FRL_Signal_Path>;

const std::vector<double> kSamples = {0.5, 0.5, -0.5, 0.25, 1.0, -1.0, 0.0, 0.75, -0.25, 0.5};

} // namespace

TEST(FrlLifecycle, RepeatedCallsReleaseEverythingOnce)
{
    using Step = bool (Redriver_FRL_Signal_Path::*)();
    struct Sequence {
        const char* what;
        std::vector<Step> steps; // each followed by a few samples when it is Initialize
        bool finalizeAtEnd;
    };
    const Step setup = &Redriver_FRL_Signal_Path::Setup;
    const Step init = &Redriver_FRL_Signal_Path::Initialize;
    const Step fin = &Redriver_FRL_Signal_Path::Finalize;
    const Sequence sequences[] = {
        {"once", {setup, init}, true},
        {"setup twice", {setup, setup, init}, true},
        {"initialize twice", {setup, init, init}, true},
        {"finalize twice", {setup, init, fin}, true},
        {"cycle twice", {setup, init, fin, setup, init}, true},
        {"destroyed running", {setup, init}, false},
        {"destroyed after setup only", {setup}, false},
        {"finalized without initialize", {setup}, true},
    };
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.what);
        BoundModel m;
        for (Step step : s.steps) {
            EXPECT_TRUE((m.model.*step)());
            if (step == init) {
                m.Run(kSamples);
            }
        }
        if (s.finalizeAtEnd) {
            EXPECT_TRUE(m.model.Finalize());
        }
    }
}

TEST(FrlLifecycle, NewCycleOnOneObjectMatchesAFreshObject)
{
    BoundModel fresh;
    ASSERT_TRUE(fresh.model.Setup());
    ASSERT_TRUE(fresh.model.Initialize());
    const std::vector<double> expected = fresh.Run(kSamples);

    // Zero input leaves every filter state at zero, so a second cycle starts
    // from the same state as a fresh object.
    BoundModel reused;
    ASSERT_TRUE(reused.model.Setup());
    ASSERT_TRUE(reused.model.Initialize());
    reused.Run(std::vector<double>(50, 0.0));
    ASSERT_TRUE(reused.model.Finalize());
    ASSERT_TRUE(reused.model.Setup());
    ASSERT_TRUE(reused.model.Initialize());
    EXPECT_EQ(reused.Run(kSamples), expected);
}

TEST(FrlLifecycle, FailedRunStillRunsEveryBlockAndWritesTheOutputPort)
{
    BoundModel m;
    m.model.TXFFE = 8.0;
    ASSERT_TRUE(m.model.Setup());
    ASSERT_TRUE(m.model.Initialize());
    testing::internal::CaptureStderr();
    m.in = 0.5;
    m.out = 123.0;
    EXPECT_FALSE(m.model.Run());
    const std::string err = testing::internal::GetCapturedStderr();
    // Both TXFFE multiplexers report; the output port is copied from its
    // connection whatever the status: here the tree's never-written, zeroed
    // storage.
    const std::string text =
        "Control input signal value is equal to 8.  There are 8 inputs connected.  "
        "The valid control input range is [0,7].\n";
    EXPECT_EQ(err, text + text);
    EXPECT_EQ(m.out, 0.0);
}

// A value outside its range fails every Run: each multiplexer it controls
// posts its text on standard error, whatever the other parameters select
// (AMI_Init refuses such values, so only a model driven directly gets here).
TEST(FrlLifecycle, OutOfRangeValueFailsEveryRunAndItsMultiplexersSaySo)
{
    using Model = Redriver_FRL_Signal_Path;
    struct Case {
        std::vector<std::pair<double Model::*, double>> settings;
        std::string control; // the control value the multiplexers see
        int inputs;          // their inputs
        size_t count;        // multiplexers that post, per Run
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {{{&Model::EQ, 15.5}}, "16", 16, 1},
        {{{&Model::EQ, -0.5}}, "-1", 16, 1},
        {{{&Model::EQ, 1e12}}, "2147483647", 16, 1},
        {{{&Model::EQ, inf}}, "2147483647", 16, 1},
        {{{&Model::EQ, std::nan("")}}, "-2147483648", 16, 1},
        {{{&Model::GLOBAL_LINR_EN, 2}}, "2", 2, 1},
        {{{&Model::GLOBAL_LINR_EN, -0.5}}, "-1", 2, 1},
        {{{&Model::TX_AC_EN, 1.5}}, "2", 2, 2},
        {{{&Model::TX_AC_EN, -0.5}}, "-1", 2, 2},
        {{{&Model::TXFFE, 7.5}}, "8", 8, 2},
        {{{&Model::TXFFE, 9}, {&Model::GLOBAL_LINR_EN, 1}}, "9", 8, 2},
        {{{&Model::TXFFE, -0.5}}, "-1", 8, 2},
        {{{&Model::VOD, 7.5}}, "8", 8, 16},
        {{{&Model::VOD, 8}, {&Model::GLOBAL_LINR_EN, 1}}, "8", 8, 16},
        {{{&Model::VOD, -0.5}}, "-1", 8, 16},
        {{{&Model::SLEW_8G10G12G, 5.5}}, "-1", 2, 16},
        {{{&Model::SLEW_8G10G12G, 5}, {&Model::GLOBAL_LINR_EN, 1}}, "-1", 2, 16},
        {{{&Model::SLEW_8G10G12G, 7.5}}, "2", 2, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        QvFlatRun::ExpectEveryRunFailsSaying<Model>(
            c.settings,
            QvFlatRun::Times(c.count, QvFlatRun::MultiplexerRangeText(c.control, c.inputs)));
    }
}

// Each transmit slew filter needs 3 taps of 2 per bit (none at all at 0).
TEST(FrlLifecycle, SetupSucceedsExactlyFromTheFewestSamplesPerBit)
{
    ASSERT_EQ(Redriver_FRL_Signal_Path::kMinSamplesPerBit, 2);
    QvFlatRun::ExpectSetupSucceedsExactlyFromTheFewestSamplesPerBit<Redriver_FRL_Signal_Path>(
        {0, 1, 2, 3, 4, 5, 7, 16, 33});
}

// The flat path computes what the blocks compute, for settings that take
// every kind of branch to the output (and leaving it keeps every state).
TEST(FrlFlatRun, EqualsTheBlocksOwnRun)
{
    using Model = Redriver_FRL_Signal_Path;
    using Configure = void (*)(Model&);
    const Configure settings[] = {
        [](Model&) {},
        [](Model& m) {
            m.EQ = 3;
            m.VOD = 7;
            m.SLEW_8G10G12G = 6;
            m.TXFFE = 5;
        },
        [](Model& m) {
            m.EQ = 15;
            m.VOD = 0;
            m.TX_AC_EN = 1;
            m.TXFFE = 2;
        },
        [](Model& m) {
            m.EQ = 0;
            m.GLOBAL_LINR_EN = 1;
            m.TX_AC_EN = 1;
        },
        [](Model& m) { m.GLOBAL_LINR_EN = 1; },
        // Bessel low-passes longer than the chunk of outputs they sum at once.
        [](Model& m) {
            m.Samples_Per_Bit = 200;
            m.TXFFE = 4;
        },
        [](Model& m) {
            m.Samples_Per_Bit = 200;
            m.GLOBAL_LINR_EN = 1;
        },
    };
    for (Configure configure : settings) {
        SCOPED_TRACE(&configure - settings);
        QvFlatRun::ExpectFlatRunEqualsBlockRun<Model>(configure);
    }
}

// Every setting of the parameters in the class's table: the flat path runs
// only the blocks that reach the output, and gives the blocks' own samples.
// A setting costs about 12 ms in the sanitizer tree on an idle machine, so a
// shard of 256 takes about 3 s; CTest runs the shards side by side.
class FrlFlatRunEverySetting : public testing::TestWithParam<std::size_t> {
public:
    static constexpr std::size_t kSettingsPerShard = 256;
};

TEST_P(FrlFlatRunEverySetting, EqualsTheBlocksOwnRun)
{
    QvFlatRun::ExpectFlatPathEqualsBlocksForEverySetting<Redriver_FRL_Signal_Path>(
        GetParam(), kSettingsPerShard);
}

INSTANTIATE_TEST_SUITE_P(
    Shard, FrlFlatRunEverySetting,
    testing::Range<std::size_t>(0, QvFlatRun::ShardCount<Redriver_FRL_Signal_Path>(
                                       FrlFlatRunEverySetting::kSettingsPerShard)));

// The values AMI_Init names read the same on every platform: the shortest
// text that reads back as the same double, fixed words for the others.
TEST(FrlParameterText, ValuesPrintAsTheyReadBack)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {16.0, "16"},
        {15.5, "15.5"},
        {-0.5, "-0.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e12, "1e+12"},
        {1e-7, "1e-07"},
        {2147483648.0, "2147483648"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-0.0, "-0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberTextC(c.value), c.text);
    }
    // Each text starts a line of its own.
    std::string message;
    QuorvelixModelBuilder::AppendRangeText(message, "EQ", 16.0, "0 to 15");
    QuorvelixModelBuilder::AppendRangeText(message, "VOD", -0.5, "0 to 7");
    EXPECT_EQ(message,
              "EQ = 16 is outside its range 0 to 15.\nVOD = -0.5 is outside its range 0 to 7.\n");
    message = "A warning. ";
    QuorvelixModelBuilder::AppendRangeText(message, "EQ", 16.0, "0 to 15");
    EXPECT_EQ(message, "A warning. \nEQ = 16 is outside its range 0 to 15.\n");
}

// A Setup without Initialize after the flat path, with other settings: the
// blocks' own Run takes over, and the blocks the flat path left out resume
// from where they were left; every sample still runs.
TEST(FrlFlatRun, SetupWithOtherSettingsAfterTheFlatPathKeepsRunning)
{
    BoundModel b;
    Redriver_FRL_Signal_Path& m = b.model;
    ASSERT_TRUE(m.Setup());
    ASSERT_TRUE(m.Initialize());
    ASSERT_TRUE(m.CanRunSamples());
    std::vector<double> wave = QvFlatRun::Pattern(400);
    m.RunSamples(wave.data(), static_cast<long>(wave.size()));
    m.EQ = 3;
    m.GLOBAL_LINR_EN = 1;
    ASSERT_TRUE(m.Setup());
    EXPECT_FALSE(m.CanRunSamples());
    double energy = 0.0;
    for (double x : QvFlatRun::Pattern(400)) {
        b.in = x;
        ASSERT_TRUE(m.Run());
        ASSERT_TRUE(std::isfinite(b.out));
        energy += b.out * b.out;
    }
    EXPECT_GT(energy, 1.0);
    EXPECT_TRUE(m.Finalize());
}
