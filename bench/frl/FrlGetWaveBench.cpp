// Throughput of the FRL library's AMI_GetWave (see GetWaveBench.h), and the
// same measured against two reference loops (see FlatRatioBench.h): the flat
// loop of every block's arithmetic, and the loop of only the path the
// settings select (PathRatio, the one the model should match).
#include "FlatRatioBench.h"
#include "FrlPathReference.h"
#include "FrlReference.h"
#include "GetWaveBench.h"

using QvTest::GetWave;
using Model = Redriver_FRL_Signal_Path;
using Reference = Redriver_FRL_Signal_PathReference;
using PathReference = Redriver_FRL_Signal_PathPathReference;

namespace {

void Defaults(Model&) {}

void Linear(Model& m)
{
    m.GLOBAL_LINR_EN = 1;
    m.TX_AC_EN = 1;
}

void FlatRatio(benchmark::State& state, const char* path, const char* parameters,
               QvBench::Configure<Model> configure)
{
    QvBench::FlatRatio<Reference>(state, path, parameters, configure);
}

void PathRatio(benchmark::State& state, const char* path, const char* parameters,
               QvBench::Configure<Model> configure)
{
    QvBench::FlatRatio<PathReference>(state, path, parameters, configure);
}

} // namespace

BENCHMARK_CAPTURE(GetWave, defaults, FRL_MODEL_PATH, "(Redriver_FRL_Signal_Path)")
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GetWave, linear, FRL_MODEL_PATH,
                  "(Redriver_FRL_Signal_Path (GLOBAL_LINR_EN 1) (TX_AC_EN 1))")
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FlatRatio, defaults, FRL_MODEL_PATH, "(Redriver_FRL_Signal_Path)", Defaults)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FlatRatio, linear, FRL_MODEL_PATH,
                  "(Redriver_FRL_Signal_Path (GLOBAL_LINR_EN 1) (TX_AC_EN 1))", Linear)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PathRatio, defaults, FRL_MODEL_PATH, "(Redriver_FRL_Signal_Path)", Defaults)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PathRatio, linear, FRL_MODEL_PATH,
                  "(Redriver_FRL_Signal_Path (GLOBAL_LINR_EN 1) (TX_AC_EN 1))", Linear)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
