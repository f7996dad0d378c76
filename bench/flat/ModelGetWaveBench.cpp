// Throughput of a model library's AMI_GetWave (see GetWaveBench.h), and the
// same measured against two reference loops (see FlatRatioBench.h): the flat
// loop of every block's arithmetic, and the loop of only the path the
// settings select (PathRatio, the one the model should match), the latter
// also in blocks of one sample, where what each call costs shows.
//
// One source for every redriver model: each benchmark program compiles it
// with its own model folder's GetWaveModel.h (bench/frl, bench/tmds), which
// names the library, the model class, its two reference loops and the
// settings measured.
#include "FlatRatioBench.h"
#include "GetWaveBench.h"
#include "GetWaveModel.h"
#include "ParameterTable.h"

#include <string>

namespace {

using Model = QvBench::GetWaveModel::Model;
using Reference = QvBench::GetWaveModel::Reference;
using PathReference = QvBench::GetWaveModel::PathReference;
using QvBench::GetWaveModel::kLibrary;
using QvBench::GetWaveModel::kRoot;
using QvBench::GetWaveModel::kSettings;

void GetWave(benchmark::State& state, const QvTest::Changes& changes)
{
    const std::string text = QvTest::ParameterText<Model>(kRoot, QvTest::Defaults<Model>(changes));
    QvTest::GetWave(state, kLibrary, text.c_str());
}

void FlatRatio(benchmark::State& state, const QvTest::Changes& changes)
{
    QvBench::FlatRatio<Reference>(state, kLibrary, kRoot, changes);
}

void PathRatio(benchmark::State& state, const QvTest::Changes& changes)
{
    QvBench::FlatRatio<PathReference>(state, kLibrary, kRoot, changes);
}

// Each benchmark over every setting, named <benchmark>/<setting>/<block>.
bool Register()
{
    for (const auto& [name, changes] : kSettings) {
        benchmark::RegisterBenchmark(("GetWave/" + name).c_str(), &GetWave, changes)
            ->Arg(4096)
            ->Unit(benchmark::kMillisecond);
    }
    for (const auto& [name, changes] : kSettings) {
        benchmark::RegisterBenchmark(("FlatRatio/" + name).c_str(), &FlatRatio, changes)
            ->Arg(16384)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (const auto& [name, changes] : kSettings) {
        benchmark::RegisterBenchmark(("PathRatio/" + name).c_str(), &PathRatio, changes)
            ->Arg(16384)
            ->Arg(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}

[[maybe_unused]] const bool kRegistered = Register();

} // namespace

BENCHMARK_MAIN();
