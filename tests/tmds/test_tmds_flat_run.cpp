// The generated TMDS model class driven directly: its flat path against the
// blocks' own Run (see FlatRunCheck.h).
#include "FlatRunCheck.h"
#include "Redriver_TMDS_Signal_Path.h"

#include <gtest/gtest.h>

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

// Every setting of the six parameters: the flat path runs only the blocks
// that reach the output, and gives the blocks' own samples.
TEST(TmdsFlatRun, EveryInRangeSettingEqualsTheBlocksOwnRun)
{
    using Model = Redriver_TMDS_Signal_Path;
    QvFlatRun::ExpectFlatPathEqualsBlocksForEveryCombination<Model>({
        {&Model::CTLE_SEL, 0, 1},
        {&Model::EQ, 0, 15},
        {&Model::VOD, 0, 7},
        {&Model::SLEW_3G, 2, 4},
        {&Model::SLEW_6G, 3, 5},
        {&Model::TERM, 0, 3},
    });
}
