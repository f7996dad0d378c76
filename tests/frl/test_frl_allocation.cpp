// AMI_GetWave allocates nothing per sample (Linux only: see AllocationCounter.h).
#include "AllocationCounter.h"
#include "FrlHarness.h"

#include <gtest/gtest.h>

TEST(FrlAllocation, GetWaveAllocatesNothingOnceRunning)
{
    using namespace FrlTest;
    for (const Params& p : {With({}), With({{"GLOBAL_LINR_EN", "1"}, {"TX_AC_EN", "1"}})}) {
        Instance model(Text(p));
        std::vector<double> wave = Stimulus(4096, 16);
        // The first call sizes the instance's clock-time vector.
        const long before = AllocationCount();
        ASSERT_EQ(model.GetWave(wave), 1);
        const long after = AllocationCount();
        ASSERT_EQ(model.GetWave(wave), 1);
        // Instance::GetWave reuses the host's clock-time array once sized.
        EXPECT_EQ(AllocationCount() - after, 0) << Text(p);
        EXPECT_LE(after - before, 2) << Text(p);
    }
}
