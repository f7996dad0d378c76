#include "FrlHarness.h"
#include "Redriver_FRL_Signal_Path.h"

// The library as a host loads it; its parameters as the class's table gives
// them. Parameter strings read e.g. "(Redriver_FRL_Signal_Path (EQ 8) (VOD 3))".
const QvTest::HarnessModel& QvTest::ModelUnderTest()
{
    static const HarnessModel info = HarnessModelOf<Redriver_FRL_Signal_Path>(
        FRL_MODEL_PATH, "Redriver_FRL_Signal_Path", FrlTest::kBitTime);
    return info;
}
