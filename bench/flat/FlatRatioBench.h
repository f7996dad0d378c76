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

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace QvBench {

// Sets a model instance up as AMI_Init does for the benchmark's timing and
// the given parameter values.
template <class Model>
using Configure = void (*)(Model&);

template <class Reference>
std::unique_ptr<Reference> MakeReference(Configure<typename Reference::Model> configure)
{
    using Model = typename Reference::Model;
    auto model = std::make_unique<Model>();
    model->Bit_Time = QvTest::kBenchBitTime;
    model->Samples_Per_Bit = QvTest::kBenchSamplesPerBit;
    configure(*model);
    if (!model->Setup() || !model->Initialize()) {
        return nullptr;
    }
    auto reference = std::make_unique<Reference>(*model);
    model->Finalize();
    return reference->Valid() ? std::move(reference) : nullptr;
}

template <class Reference>
void FlatRatio(benchmark::State& state, const char* libraryPath, const char* parameters,
               Configure<typename Reference::Model> configure)
{
    const AmiHost::AmiLibrary& lib = QvTest::LoadModel(libraryPath);
    std::string text = parameters;
    void* handle = nullptr;
    char* msg = nullptr;
    double impulse[1] = {1.0};
    std::unique_ptr<Reference> reference = MakeReference<Reference>(configure);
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
