// A model's AMI_GetWave measured against its flat reference loop in the same
// run: blocks of the same pattern through both, interleaved, so that the
// ratio holds on a busy machine. Before timing, one block from a fresh start
// through each must give the same doubles, or the benchmark stops with an
// error: the reference does the model's arithmetic, nothing less.
//
// Counters: model_samples_per_s and flat_samples_per_s (each over its own
// time), ratio = model speed / flat speed, allocs_per_sample (of the model).
#ifndef QUORVELIX_BENCH_FLATRATIOBENCH_H
#define QUORVELIX_BENCH_FLATRATIOBENCH_H

#include "GetWaveBench.h"
#include "ParameterTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace QvBench {

// The reference loop of a model instance set up as AMI_Init sets it up for
// the benchmark's timing and the setting.
template <class Reference>
std::unique_ptr<Reference> MakeReference(const QvTest::Setting& setting)
{
    using Model = typename Reference::Model;
    auto model = std::make_unique<Model>();
    model->Bit_Time = QvTest::kBenchBitTime;
    model->Samples_Per_Bit = QvTest::kBenchSamplesPerBit;
    QvTest::Apply(*model, setting);
    if (!model->Setup() || !model->Initialize()) {
        return nullptr;
    }
    auto reference = std::make_unique<Reference>(*model);
    model->Finalize();
    return reference->Valid() ? std::move(reference) : nullptr;
}

// The library at libraryPath and the reference loop, both with every
// parameter at its default but for the changes; root is the root of the
// library's parameter strings.
template <class Reference>
void FlatRatio(benchmark::State& state, const char* libraryPath, const char* root,
               const QvTest::Changes& changes)
{
    using Model = typename Reference::Model;
    const QvTest::Setting setting = QvTest::Defaults<Model>(changes);
    const AmiHost::AmiLibrary& lib = QvTest::LoadModel(libraryPath);
    std::string text = QvTest::ParameterText<Model>(root, setting);
    void* handle = nullptr;
    char* msg = nullptr;
    double impulse[1] = {1.0};
    std::unique_ptr<Reference> reference = MakeReference<Reference>(setting);
    if (reference == nullptr ||
        lib.Init()(impulse, 1, 0, QvTest::kBenchBitTime / QvTest::kBenchSamplesPerBit,
                   QvTest::kBenchBitTime, text.data(), nullptr, &handle, &msg) != 1) {
        state.SkipWithError("the model or its flat loop cannot be set up");
        lib.Close()(handle);
        return;
    }
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    const std::vector<double> pattern = QvTest::BenchPattern(block);
    std::vector<double> wave = pattern;
    std::vector<double> flat = pattern;
    std::vector<double> clockTimes(block + 1);
    lib.GetWave()(wave.data(), static_cast<long>(block), clockTimes.data(), nullptr, handle);
    reference->Run(flat.data(), block);
    if (std::memcmp(wave.data(), flat.data(), block * sizeof(double)) != 0) {
        state.SkipWithError("the flat loop's output differs from the model's");
        lib.Close()(handle);
        return;
    }
    using Clock = std::chrono::steady_clock;
    double modelSeconds = 0.0;
    double flatSeconds = 0.0;
    const long before = QvTest::AllocationCount();
    for (auto _ : state) {
        wave = pattern;
        flat = pattern;
        const auto t0 = Clock::now();
        const long ok = lib.GetWave()(wave.data(), static_cast<long>(block), clockTimes.data(),
                                      nullptr, handle);
        const auto t1 = Clock::now();
        reference->Run(flat.data(), block);
        const auto t2 = Clock::now();
        if (ok != 1) {
            state.SkipWithError("AMI_GetWave failed");
            break;
        }
        benchmark::DoNotOptimize(wave.data());
        benchmark::DoNotOptimize(flat.data());
        const double model = std::chrono::duration<double>(t1 - t0).count();
        modelSeconds += model;
        flatSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(model);
    }
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(block);
    const long allocations = QvTest::AllocationCount() - before;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    if (modelSeconds > 0.0 && flatSeconds > 0.0) {
        state.counters["model_samples_per_s"] = samples / modelSeconds;
        state.counters["flat_samples_per_s"] = samples / flatSeconds;
        state.counters["ratio"] = flatSeconds / modelSeconds;
    }
    state.counters["allocs_per_sample"] = samples > 0 ? allocations / samples : 0.0;
    lib.Close()(handle);
}

} // namespace QvBench

#endif
