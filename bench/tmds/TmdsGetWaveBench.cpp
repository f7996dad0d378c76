// Throughput of the TMDS library's AMI_GetWave (see GetWaveBench.h).
#include "GetWaveBench.h"

using QvTest::GetWave;

BENCHMARK_CAPTURE(GetWave, defaults, TMDS_MODEL_PATH, "(Redriver_TMDS_Signal_Path)")
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GetWave, ctle_sel_1_term_0, TMDS_MODEL_PATH,
                  "(Redriver_TMDS_Signal_Path (CTLE_SEL 1) (EQ 0) (TERM 0))")
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
