// Cost per sample of the runtime blocks, wired to one-item ports the way the
// generated models wire them. Every benchmark fires its block once per
// iteration, so the time per iteration is the time per sample.
#include <benchmark/benchmark.h>

#include <deque>

#include "CircularBuffer.h"
#include "JitterGenerator.h"
#include "PrimitiveBlocks.h"
#include "RandomNumberGenerator.h"
#include "TypeConverter.h"

using namespace QuorvelixModelBuilder;

namespace {

// One-item connection storage per bound port; deque keeps items in place.
template <typename T>
class Wiring {
public:
    // Appends a zero-valued item, hands its address to the port and returns a reference to the
    // same item, so a benchmark reads or writes the port's data directly. Appending to a deque
    // leaves references to earlier items valid; with a vector, a later Bind could reallocate and
    // leave earlier ports pointing at freed memory.
    T& Bind(CircularBuffer<T>& port)
    {
        m_items.emplace_back();
        port.SetBuffer(&m_items.back(), 1, 1, 0);
        return m_items.back();
    }

private:
    std::deque<T> m_items;
};

// Fires the block once per iteration, feeding a slowly changing input.
template <typename Block>
void FireEverySample(benchmark::State& state, Block& block, double& input, double* pOutput)
{
    // The input flips sign and shrinks by 0.1 percent on each pass: 0.25, -0.24975, 0.24950025.
    double x = 0.25;
    for (auto _ : state) {
        input = x;
        // Consuming both the return value and the output item keeps the compiler from discarding
        // the block's work as dead code.
        benchmark::DoNotOptimize(block.Run());
        benchmark::DoNotOptimize(*pOutput);
        x = -x * 0.999;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Gain(benchmark::State& state)
{
    // Declared before the block and so destroyed after it: the port's item outlives the port.
    Wiring<double> wires;
    Gain<double> gain;
    gain.m_Gain = 1.1;
    double& in = wires.Bind(gain.input);
    double& out = wires.Bind(gain.output);
    FireEverySample(state, gain, in, &out);
}
BENCHMARK(BM_Gain);

void BM_Sub(benchmark::State& state)
{
    Wiring<double> wires;
    Sub<double> sub;
    // The port array gets its size first, because the binding loop runs over GetSize().
    sub.neg.Initialize(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < sub.neg.GetSize(); ++i) {
        wires.Bind(sub.neg[i]) = 0.5;
    }
    double& in = wires.Bind(sub.pos);
    double& out = wires.Bind(sub.output);
    FireEverySample(state, sub, in, &out);
}
BENCHMARK(BM_Sub)->Arg(1)->Arg(4);

void BM_Fork(benchmark::State& state)
{
    Wiring<double> wires;
    Fork<CircularBuffer<double>> fork;
    fork.output.Initialize(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < fork.output.GetSize(); ++i) {
        wires.Bind(fork.output[i]);
    }
    double& in = wires.Bind(fork.input);
    // Only the first branch is observed. Its address is taken after binding, once the port has
    // storage, and this needs at least one output.
    FireEverySample(state, fork, in, &fork.output[0][0]);
}
BENCHMARK(BM_Fork)->Arg(2)->Arg(18);

void BM_Mux(benchmark::State& state)
{
    Wiring<double> wires;
    Mux<CircularBuffer<double>> mux;
    mux.input.Initialize(16);
    double* pSelected = nullptr;
    for (size_t i = 0; i < 16; ++i) {
        double& item = wires.Bind(mux.input[i]);
        if (i == 9) {
            // Stays valid while the remaining inputs are bound, since the deque does not move its
            // items. The other fifteen inputs stay at 0.
            pSelected = &item;
        }
    }
    double& out = wires.Bind(mux.output);
    mux.Setup();
    // Must match the index picked out in the loop above, or the changing input would not be the
    // selected one.
    mux.control = 9;
    FireEverySample(state, mux, *pSelected, &out);
}
BENCHMARK(BM_Mux);

void BM_ConstUnTimed(benchmark::State& state)
{
    Wiring<double> wires;
    ConstUnTimed<double> constant;
    constant.Value = 3.0;
    double& out = wires.Bind(constant.output);
    constant.Initialize();
    // The block has no input port, so this only gives the shared loop something to write.
    double unused = 0.0;
    FireEverySample(state, constant, unused, &out);
}
BENCHMARK(BM_ConstUnTimed);

void BM_ScalarToScalar(benchmark::State& state)
{
    Wiring<double> doubles;
    Wiring<int> ints;
    ScalarToScalar<CircularBuffer<double>, CircularBuffer<int>, TypeConverterRound, DFModel>
        converter;
    double& in = doubles.Bind(converter.input);
    int& out = ints.Bind(converter.output);
    double x = 0.0;
    for (auto _ : state) {
        in = x;
        benchmark::DoNotOptimize(converter.Run());
        benchmark::DoNotOptimize(out);
        // Steps of 0.75 vary the fraction to be rounded (0.75, 0.5, 0.25, 0). The first climb ends
        // at 1000000.5, then restarts from -1e6, so the value always fits an int.
        x = x > 1e6 ? -1e6 : x + 0.75;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScalarToScalar);

// The models move a port's item to the inner buffer behind it this way.
void BM_RingCopyOneItem(benchmark::State& state)
{
    Wiring<double> wires;
    CircularBuffer<double> from;
    CircularBuffer<double> to;
    wires.Bind(from) = 1.5;
    double& out = wires.Bind(to);
    for (auto _ : state) {
        from.Copy(0, &to, 0, 1);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RingCopyOneItem);

void BM_CUniform01(benchmark::State& state)
{
    // Built outside the loop, so the timing covers the draws and not the construction.
    CUniform01 uniform(5489);
    for (auto _ : state) {
        benchmark::DoNotOptimize(uniform());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CUniform01);

void BM_CNormal(benchmark::State& state)
{
    CNormal normal(0.0, 1.0, 5489);
    for (auto _ : state) {
        benchmark::DoNotOptimize(normal());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CNormal);

// The TMDS configuration: 16 samples per bit, latency 8, random jitter on.
void BM_JitterGenerator(benchmark::State& state)
{
    Wiring<double> wires;
    JitterGenerator jitter;
    jitter.SamplesPerBit = 16;
    jitter.SampleInterval = 1e-11;
    jitter.Latency = 8;
    jitter.RJ = 1e-12;
    double& in = wires.Bind(jitter.Input);
    double& out = wires.Bind(jitter.Output);
    // Initialize runs only if Setup succeeds. After SkipWithError the function returns before
    // entering the timed loop.
    if (!jitter.Setup() || !jitter.Initialize()) {
        state.SkipWithError("jitter generator did not set up");
        return;
    }
    double x = 1.0;
    long n = 0;
    for (auto _ : state) {
        in = x;
        benchmark::DoNotOptimize(jitter.Run());
        benchmark::DoNotOptimize(out);
        // Holds each level for 16 samples, one bit at the SamplesPerBit above: passes 1 to 16 feed
        // 1.0, passes 17 to 32 feed -1.0.
        if (++n % 16 == 0) {
            x = -x;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JitterGenerator);

} // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
