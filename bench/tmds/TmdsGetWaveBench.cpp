// Throughput of the TMDS library's AMI_GetWave (see GetWaveBench.h), and the
// same measured against two reference loops (see FlatRatioBench.h): the flat
// loop of every block's arithmetic, and the loop of only the path the
// settings select (PathRatio, the one the model should match), the latter
// also in blocks of one sample, where what each call costs shows.
#include "FlatRatioBench.h"
#include "GetWaveBench.h"
#include "ParameterTable.h"
#include "TmdsPathReference.h"
#include "TmdsReference.h"

#include <string>

using Model = Redriver_TMDS_Signal_Path;
using Reference = Redriver_TMDS_Signal_PathReference;
using PathReference = Redriver_TMDS_Signal_PathPathReference;

namespace {

const char* const kRoot = "Redriver_TMDS_Signal_Path";

// The settings measured, as changes from the defaults of the class's
// parameter table: the parameter string and the reference loops' model are
// both made from them.
const QvTest::Changes kDefaults = {};
const QvTest::Changes kCtleSel1Term0 = {{"CTLE_SEL", 1}, {"EQ", 0}, {"TERM", 0}};

void GetWave(benchmark::State& state, const QvTest::Changes& changes)
{
    const std::string text = QvTest::ParameterText<Model>(kRoot, QvTest::Defaults<Model>(changes));
    QvTest::GetWave(state, TMDS_MODEL_PATH, text.c_str());
}

void FlatRatio(benchmark::State& state, const QvTest::Changes& changes)
{
    QvBench::FlatRatio<Reference>(state, TMDS_MODEL_PATH, kRoot, changes);
}

void PathRatio(benchmark::State& state, const QvTest::Changes& changes)
{
    QvBench::FlatRatio<PathReference>(state, TMDS_MODEL_PATH, kRoot, changes);
}

} // namespace

BENCHMARK_CAPTURE(GetWave, defaults, kDefaults)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GetWave, ctle_sel_1_term_0, kCtleSel1Term0)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FlatRatio, defaults, kDefaults)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FlatRatio, ctle_sel_1_term_0, kCtleSel1Term0)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PathRatio, defaults, kDefaults)
    ->Arg(16384)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PathRatio, ctle_sel_1_term_0, kCtleSel1Term0)
    ->Arg(16384)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
