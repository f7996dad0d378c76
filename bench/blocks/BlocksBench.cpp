// Cost per sample of the filter and function blocks, wired to one-item ports
// as the generated models wire them: one Run per iteration (for the FIR, one
// firing of D inputs and I outputs, reported per input sample).
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "BesselLPF.h"
#include "FIR.h"
#include "SDomainIIR.h"
#include "Trig.h"

using namespace QuorvelixModelBuilder;

namespace {

template <typename Block>
void FireEverySample(benchmark::State& state, Block& block, double& input, const double& output,
                     double offset = 0.0)
{
    double x = 0.25;
    for (auto _ : state) {
        input = x + offset;
        benchmark::DoNotOptimize(block.Run());
        benchmark::DoNotOptimize(output);
        x = -x * 0.999 + 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}

// Order of the pole/zero set: the models' equalisers hold a handful of
// poles and zeros.
void BM_SDomainIIR(benchmark::State& state)
{
    const size_t poles = static_cast<size_t>(state.range(0));
    std::vector<double> realPoles(poles);
    for (size_t i = 0; i < poles; ++i)
        realPoles[i] = -1e9 * (1.0 + static_cast<double>(i));
    double in = 0, out = 0;
    SDomainIIR filter;
    filter.SampleRate = 1.6e11;
    filter.m_dGain = 1.0;
    const size_t sizes[2] = {1, poles};
    filter.m_RealPoles.ResizeMultidimensional(2, sizes);
    filter.m_RealPoles.CopyFrom(realPoles.data(), poles);
    filter.m_ComplexConjugatePoles.ResizeMultidimensional(2, sizes);
    filter.m_ComplexConjugatePoles.CopyFrom(
        std::vector<std::complex<double>>(poles, {-2e9, 3e9}).data(), poles);
    filter.m_dInput.SetBuffer(&in, 1, 1, 0);
    filter.m_dOutput[0].SetBuffer(&out, 1, 1, 0);
    if (!filter.Setup() || !filter.Initialize())
        state.SkipWithError("design failed");
    FireEverySample(state, filter, in, out);
}
BENCHMARK(BM_SDomainIIR)->Arg(2)->Arg(4)->Arg(8);

// Taps = 2 * samples per bit, FFTSize = 8 * samples per bit, as the models use.
void BM_BesselLPF(benchmark::State& state)
{
    const int samplesPerBit = static_cast<int>(state.range(0));
    double in = 0, out = 0;
    BesselLPF filter;
    filter.Bandwidth = 2e10;
    filter.BesselOrder = 5;
    filter.SampleRate = samplesPerBit / 1e-10;
    filter.NumTaps = 2 * samplesPerBit;
    filter.FFTSize = 8 * samplesPerBit;
    filter.Input.SetBuffer(&in, 1, 1, 0);
    filter.Output.SetBuffer(&out, 1, 1, 0);
    if (!filter.Setup() || !filter.Initialize())
        state.SkipWithError("design failed");
    FireEverySample(state, filter, in, out);
}
BENCHMARK(BM_BesselLPF)->Arg(16)->Arg(20)->Arg(32)->Arg(64);

// The design itself runs once per Initialize; non-powers of two take the
// chirp transform.
void BM_BesselLPFDesign(benchmark::State& state)
{
    const int samplesPerBit = static_cast<int>(state.range(0));
    BesselLPF filter;
    filter.Bandwidth = 2e10;
    filter.BesselOrder = 5;
    filter.SampleRate = samplesPerBit / 1e-10;
    filter.NumTaps = 2 * samplesPerBit;
    filter.FFTSize = 8 * samplesPerBit;
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter.Initialize());
    }
}
BENCHMARK(BM_BesselLPFDesign)->Arg(16)->Arg(20)->Arg(64)->Arg(100)->Arg(128);

// Decimation, interpolation, taps: the models' two-tap equaliser first.
template <typename T>
void BM_FIR(benchmark::State& state)
{
    const int D = static_cast<int>(state.range(0));
    const int I = static_cast<int>(state.range(1));
    const int n = static_cast<int>(state.range(2));
    std::vector<T> taps(n, T(0.5)), inputs(D, T(0.25)), outputs(I);
    FIR<T, false> fir;
    fir.m_Taps = taps.data();
    fir.m_iNumTaps = n;
    fir.Decimation = D;
    fir.Interpolation = I;
    if (!fir.Setup())
        state.SkipWithError("setup failed");
    fir.m_input.SetBuffer(inputs.data(), inputs.size(), inputs.size(), 0);
    fir.m_output.SetBuffer(outputs.data(), outputs.size(), outputs.size(), 0);
    if (!fir.Initialize())
        state.SkipWithError("initialize failed");
    for (auto _ : state) {
        benchmark::DoNotOptimize(fir.Run());
        benchmark::DoNotOptimize(outputs.data());
    }
    state.SetItemsProcessed(state.iterations() * D);
}
BENCHMARK_TEMPLATE(BM_FIR, double)
    ->Args({1, 1, 2})
    ->Args({1, 1, 32})
    ->Args({2, 3, 32})
    ->Args({4, 1, 64});
BENCHMARK_TEMPLATE(BM_FIR, std::complex<double>)->Args({1, 1, 32})->Args({2, 3, 32});

// The argument shifts the input into the block's domain (acosh and acoth
// need |x| > 1), so only the error-free path is timed.
template <typename Block>
void BM_Trig(benchmark::State& state)
{
    double in = 0, out = 0;
    Block block;
    block.m_dInput.SetBuffer(&in, 1, 1, 0);
    block.m_dOutput.SetBuffer(&out, 1, 1, 0);
    block.Initialize();
    FireEverySample(state, block, in, out, static_cast<double>(state.range(0)));
}
BENCHMARK_TEMPLATE(BM_Trig, TrigSin)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigCos)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigTan)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigCot)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigAsin)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigAcos)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigAtan)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigAcot)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigSinh)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigCosh)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigTanh)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigCoth)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigAsinh)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigAcosh)->Arg(2);
BENCHMARK_TEMPLATE(BM_Trig, TrigAtanh)->Arg(0);
BENCHMARK_TEMPLATE(BM_Trig, TrigAcoth)->Arg(2);

} // namespace

BENCHMARK_MAIN();
