#include "TmdsHarness.h"

// Parameter strings read e.g. "(Redriver_TMDS_Signal_Path (EQ 15) (VOD 3))".
const QvTest::ModelSpec& QvTest::ModelUnderTest()
{
    static const ModelSpec spec{TMDS_MODEL_PATH,
                                "Redriver_TMDS_Signal_Path",
                                {{"CTLE_SEL", "0"},
                                 {"EQ", "15"},
                                 {"VOD", "3"},
                                 {"SLEW_3G", "3"},
                                 {"SLEW_6G", "4"},
                                 {"TERM", "3"}},
                                TmdsTest::kBitTime};
    return spec;
}
