// The generated TMDS model class driven directly: its flat path against the
// blocks' own Run (see FlatRunCheck.h), what its multiplexers say when a
// value selects nothing, and the fewest samples per bit its Setup accepts.
#include "FlatRunCheck.h"
#include "Redriver_TMDS_Signal_Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

TEST(TmdsFlatRun, EqualsTheBlocksOwnRun)
{
    using Model = Redriver_TMDS_Signal_Path;
    using Configure = void (*)(Model&);
    // Every termination, both equaliser banks, both slew classes.
    const Configure settings[] = {
        [](Model&) {},
        [](Model& m) {
            m.CTLE_SEL = 1;
            m.EQ = 0;
            m.TERM = 0;
        },
        [](Model& m) {
            m.TERM = 1;
            m.VOD = 7;
            m.SLEW_3G = 2;
        },
        [](Model& m) {
            m.TERM = 2;
            m.CTLE_SEL = 1;
            m.SLEW_6G = 5;
            m.EQ = 9;
        },
        // Bessel low-passes longer than the chunk of outputs they sum at once.
        [](Model& m) {
            m.Samples_Per_Bit = 200;
            m.TERM = 1;
        },
    };
    for (Configure configure : settings) {
        SCOPED_TRACE(&configure - settings);
        QvFlatRun::ExpectFlatRunEqualsBlockRun<Model>(configure);
    }
}

// Every setting of the parameters in the class's table: the flat path runs
// only the blocks that reach the output, and gives the blocks' own samples.
// A setting costs about 5 ms in the sanitizer tree on an idle machine (a
// shard of 256 about 1.2 s), and on a busy one about as much as one of the
// FRL model's; CTest runs the shards side by side.
class TmdsFlatRunEverySetting : public testing::TestWithParam<std::size_t> {
public:
    static constexpr std::size_t kSettingsPerShard = 256;
};

TEST_P(TmdsFlatRunEverySetting, EqualsTheBlocksOwnRun)
{
    QvFlatRun::ExpectFlatPathEqualsBlocksForEverySetting<Redriver_TMDS_Signal_Path>(
        GetParam(), kSettingsPerShard);
}

INSTANTIATE_TEST_SUITE_P(
    Shard, TmdsFlatRunEverySetting,
    testing::Range<std::size_t>(0, QvFlatRun::ShardCount<Redriver_TMDS_Signal_Path>(
                                       TmdsFlatRunEverySetting::kSettingsPerShard)));

namespace {

using Model = Redriver_TMDS_Signal_Path;

using QvFlatRun::ExpectEveryRunFailsSaying;
using QvFlatRun::Times;

// What a multiplexer posts when its control selects none of its inputs.
const auto RangeText = QvFlatRun::MultiplexerRangeText;

} // namespace

// A value outside its range fails every Run: each multiplexer it controls
// posts its text, whatever the other parameters select (AMI_Init refuses
// such values, so only a model driven directly gets here).
TEST(TmdsRun, OutOfRangeValueFailsEveryRunAndItsMultiplexersSaySo)
{
    struct Case {
        std::vector<std::pair<double Model::*, double>> settings;
        std::string text; // the multiplexer's text
        size_t count;     // multiplexers that post, per Run
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {{{&Model::CTLE_SEL, 1.5}}, RangeText("2", 2), 5},
        {{{&Model::CTLE_SEL, -0.5}}, RangeText("-1", 2), 5},
        {{{&Model::EQ, 15.5}}, RangeText("16", 16), 2},
        {{{&Model::EQ, -0.5}}, RangeText("-1", 16), 2},
        {{{&Model::EQ, 1e12}}, RangeText("2147483647", 16), 2},
        {{{&Model::EQ, -1e12}}, RangeText("-2147483648", 16), 2},
        {{{&Model::EQ, std::nan("")}}, RangeText("-2147483648", 16), 2},
        {{{&Model::EQ, inf}}, RangeText("2147483647", 16), 2},
        {{{&Model::VOD, 7.5}}, RangeText("8", 8), 6},
        {{{&Model::VOD, -0.5}}, RangeText("-1", 8), 6},
        {{{&Model::SLEW_3G, 1.5}}, RangeText("-1", 3), 4},
        {{{&Model::SLEW_3G, 4.5}}, RangeText("3", 3), 4},
        // Every variant runs, so a slew the termination does not use fails too.
        {{{&Model::SLEW_3G, 1.5}, {&Model::TERM, 2}}, RangeText("-1", 3), 4},
        {{{&Model::SLEW_6G, 2.5}}, RangeText("-1", 3), 2},
        {{{&Model::SLEW_6G, 5.5}, {&Model::TERM, 0}}, RangeText("3", 3), 2},
        {{{&Model::TERM, 3.5}}, RangeText("4", 4), 1},
        {{{&Model::TERM, -0.5}}, RangeText("-1", 4), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        ExpectEveryRunFailsSaying<Model>(c.settings, Times(c.count, c.text));
    }
}

// The multiplexers post in the order they run: both equaliser banks, then the
// six swing stages, then the termination selector.
TEST(TmdsRun, SeveralOutOfRangeValuesReportInRunOrder)
{
    ExpectEveryRunFailsSaying<Model>({{&Model::TERM, 4}, {&Model::VOD, 9}, {&Model::EQ, 16}},
                                     Times(2, RangeText("16", 16)) + Times(6, RangeText("9", 8)) +
                                         RangeText("4", 4));
}

// The jitter source's latency of 8 samples may be at most half a bit.
TEST(TmdsSetup, SucceedsExactlyFromTheFewestSamplesPerBit)
{
    ASSERT_EQ(Model::kMinSamplesPerBit, 16);
    QvFlatRun::ExpectSetupSucceedsExactlyFromTheFewestSamplesPerBit<Model>(
        {0, 1, 2, 3, 4, 8, 14, 15, 16, 17, 24, 33});
}
