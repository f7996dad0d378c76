#include "TmdsHarness.h"
#include "Redriver_TMDS_Signal_Path.h"

// The library as a host loads it; its parameters as the class's table gives
// them. Parameter strings read e.g. "(Redriver_TMDS_Signal_Path (EQ 15) (VOD 3))".
const QvTest::HarnessModel& QvTest::ModelUnderTest()
{
    static const HarnessModel info = HarnessModelOf<Redriver_TMDS_Signal_Path>(
        TMDS_MODEL_PATH, "Redriver_TMDS_Signal_Path", TmdsTest::kBitTime);
    return info;
}
