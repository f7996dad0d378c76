// The AMI_GetWave throughput benchmark of a model library at 16 samples per
// bit, loaded as a host loads it. Reports samples per second and the
// allocations made per sample (counted through the global allocation
// functions, which the library shares with the program: link
// qv_allocation_counter). Header only, so that the tests need no benchmark
// library.
#ifndef QUORVELIX_GETWAVEBENCH_H
#define QUORVELIX_GETWAVEBENCH_H

#include "AllocationCounter.h"
#include "ModelHarness.h"
#include "Settling.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QvTest {

constexpr double kBenchBitTime = 1.0 / 6e9;
constexpr int kBenchSamplesPerBit = 16;

// A random +-0.5 NRZ pattern, one bit per kBenchSamplesPerBit samples.
inline std::vector<double> BenchPattern(std::size_t samples)
{
    const std::size_t bits = (samples + kBenchSamplesPerBit - 1) / kBenchSamplesPerBit;
    std::vector<double> wave = RandomNrz(bits, kBenchSamplesPerBit, 1, 0.5);
    wave.resize(samples);
    return wave;
}

// One instance of the library at libraryPath with these parameters, fed
// blocks of state.range(0) samples.
inline void GetWave(benchmark::State& state, const char* libraryPath, const char* parameters)
{
    const AmiHost::AmiLibrary& lib = LoadModel(libraryPath);
    std::string text = parameters;
    void* handle = nullptr;
    char* msg = nullptr;
    double impulse[1] = {1.0};
    if (lib.Init()(impulse, 1, 0, kBenchBitTime / kBenchSamplesPerBit, kBenchBitTime, text.data(),
                   nullptr, &handle, &msg) != 1) {
        state.SkipWithError("AMI_Init failed");
        lib.Close()(handle);
        return;
    }
    const std::size_t block = static_cast<std::size_t>(state.range(0));
    const std::vector<double> pattern = BenchPattern(block);
    std::vector<double> wave = pattern;
    std::vector<double> clockTimes(block + 1);
    lib.GetWave()(wave.data(), static_cast<long>(block), clockTimes.data(), nullptr, handle);
    const long before = AllocationCount();
    for (auto _ : state) {
        state.PauseTiming();
        wave = pattern;
        state.ResumeTiming();
        if (lib.GetWave()(wave.data(), static_cast<long>(block), clockTimes.data(), nullptr,
                          handle) != 1) {
            state.SkipWithError("AMI_GetWave failed");
            break;
        }
        benchmark::DoNotOptimize(wave.data());
    }
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(block);
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["allocs_per_sample"] =
        samples > 0 ? (AllocationCount() - before) / samples : 0.0;
    lib.Close()(handle);
}

} // namespace QvTest

#endif
