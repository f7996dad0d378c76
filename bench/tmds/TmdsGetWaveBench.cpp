// Throughput of the TMDS library's AMI_GetWave (see GetWaveBench.h), and the
// same measured against two reference loops (see FlatRatioBench.h): the flat
// loop of every block's arithmetic, and the loop of only the path the
// settings select (PathRatio, the one the model should match).
#include "FlatRatioBench.h"
#include "GetWaveBench.h"
#include "TmdsPathReference.h"
#include "TmdsReference.h"

using QvTest::GetWave;
using Model = Redriver_TMDS_Signal_Path;
using Reference = Redriver_TMDS_Signal_PathReference;
using PathReference = Redriver_TMDS_Signal_PathPathReference;

namespace {

void Defaults(Model&) {}

void CtleSel1Term0(Model& m)
{
    m.CTLE_SEL = 1;
    m.EQ = 0;
    m.TERM = 0;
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

BENCHMARK_CAPTURE(GetWave, defaults, TMDS_MODEL_PATH, "(Redriver_TMDS_Signal_Path)")
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GetWave, ctle_sel_1_term_0, TMDS_MODEL_PATH,
                  "(Redriver_TMDS_Signal_Path (CTLE_SEL 1) (EQ 0) (TERM 0))")
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FlatRatio, defaults, TMDS_MODEL_PATH, "(Redriver_TMDS_Signal_Path)", Defaults)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FlatRatio, ctle_sel_1_term_0, TMDS_MODEL_PATH,
                  "(Redriver_TMDS_Signal_Path (CTLE_SEL 1) (EQ 0) (TERM 0))", CtleSel1Term0)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PathRatio, defaults, TMDS_MODEL_PATH, "(Redriver_TMDS_Signal_Path)", Defaults)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PathRatio, ctle_sel_1_term_0, TMDS_MODEL_PATH,
                  "(Redriver_TMDS_Signal_Path (CTLE_SEL 1) (EQ 0) (TERM 0))", CtleSel1Term0)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
