// Throughput of the TMDS library's AMI_GetWave at 16 samples per bit, loaded
// as a host loads it. Reports samples per second and the allocations made
// per sample (counted through the global allocation functions, which the
// library shares with this program).
#include "AllocationCounter.h"
#include "AmiLibrary.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kBitTime = 1.0 / 6e9;
constexpr int kSamplesPerBit = 16;

const AmiHost::AmiLibrary& Library()
{
    static const AmiHost::AmiLibrary library(TMDS_MODEL_PATH);
    if (!library.IsLoaded() || library.GetWave() == nullptr) {
        throw std::runtime_error("cannot load " TMDS_MODEL_PATH);
    }
    return library;
}

// A +-0.5 NRZ pattern, one bit per kSamplesPerBit samples.
std::vector<double> Pattern(size_t samples)
{
    std::vector<double> wave(samples);
    unsigned state = 1;
    for (size_t i = 0; i < samples; ++i) {
        if (i % kSamplesPerBit == 0) {
            state = state * 1664525u + 1013904223u;
        }
        wave[i] = (state >> 31) != 0 ? 0.5 : -0.5;
    }
    return wave;
}

void GetWave(benchmark::State& state, const char* parameters)
{
    const AmiHost::AmiLibrary& lib = Library();
    std::string text = parameters;
    void* handle = nullptr;
    char* msg = nullptr;
    double impulse[1] = {1.0};
    if (lib.Init()(impulse, 1, 0, kBitTime / kSamplesPerBit, kBitTime, text.data(), nullptr, &handle, &msg) != 1) {
        state.SkipWithError("AMI_Init failed");
        lib.Close()(handle);
        return;
    }
    const size_t block = static_cast<size_t>(state.range(0));
    const std::vector<double> pattern = Pattern(block);
    std::vector<double> wave = pattern;
    std::vector<double> clockTimes(block + 1);
    lib.GetWave()(wave.data(), static_cast<long>(block), clockTimes.data(), nullptr, handle);
    const long before = FrlTest::AllocationCount();
    for (auto _ : state) {
        state.PauseTiming();
        wave = pattern;
        state.ResumeTiming();
        if (lib.GetWave()(wave.data(), static_cast<long>(block), clockTimes.data(), nullptr, handle) != 1) {
            state.SkipWithError("AMI_GetWave failed");
            break;
        }
        benchmark::DoNotOptimize(wave.data());
    }
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(block);
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    state.counters["allocs_per_sample"] = samples > 0 ? (FrlTest::AllocationCount() - before) / samples : 0.0;
    lib.Close()(handle);
}

} // namespace

BENCHMARK_CAPTURE(GetWave, defaults, "(Redriver_TMDS_Signal_Path)")->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GetWave, ctle_sel_1_term_0,
                  "(Redriver_TMDS_Signal_Path (CTLE_SEL 1) (EQ 0) (TERM 0))")
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
