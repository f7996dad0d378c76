#include "FrlHarness.h"

// Parameter strings read e.g. "(Redriver_FRL_Signal_Path (EQ 8) (VOD 3))".
const QvTest::ModelSpec& QvTest::ModelUnderTest()
{
    static const ModelSpec spec{FRL_MODEL_PATH,
                                "Redriver_FRL_Signal_Path",
                                {{"EQ", "8"},
                                 {"GLOBAL_LINR_EN", "0"},
                                 {"TX_AC_EN", "0"},
                                 {"TXFFE", "0"},
                                 {"VOD", "3"},
                                 {"SLEW_8G10G12G", "7"}},
                                FrlTest::kBitTime};
    return spec;
}
