// Throughput of the FRL library's AMI_GetWave (see GetWaveBench.h).
#include "GetWaveBench.h"

using QvTest::GetWave;

BENCHMARK_CAPTURE(GetWave, defaults, FRL_MODEL_PATH, "(Redriver_FRL_Signal_Path)")
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GetWave, linear, FRL_MODEL_PATH, "(Redriver_FRL_Signal_Path (GLOBAL_LINR_EN 1) (TX_AC_EN 1))")
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
