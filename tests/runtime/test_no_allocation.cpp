// Run must not touch the heap: every runtime block runs once per sample in
// the models. The global allocation functions are replaced to count calls
// (qv_program_allocation_counter), and the calls within a window must be none.
#include <functional>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "JitterGenerator.h"
#include "PrimitiveBlocks.h"
#include "Wiring.h"
#include "TypeConverter.h"

using namespace QuorvelixModelBuilder;
using QvTest::Wiring;

namespace {

// Runs the block for many samples with a changing input; every firing must
// succeed without one allocation.
void ExpectQuietRuns(DFModel& block, double& input)
{
    bool ok = true;
    const long before = QvTest::AllocationCount();
    for (int n = 0; n < 2000; ++n) {
        input = (n % 37 < 18 ? 1.0 : -1.0) * (0.5 + 0.01 * (n % 7));
        ok = block.Run() && ok;
    }
    const long allocations = QvTest::AllocationCount() - before;
    EXPECT_TRUE(ok);
    EXPECT_EQ(allocations, 0);
}

TEST(NoAllocation, PrimitiveBlockRuns)
{
    Wiring<double> wires;
    Wiring<int> intWires;

    Gain<double> gain;
    gain.m_Gain = 2.0;
    double& gainIn = wires.Bind(gain.input);
    wires.Bind(gain.output);
    ExpectQuietRuns(gain, gainIn);

    Sub<double> sub;
    sub.neg.Initialize(2);
    wires.Bind(sub.neg[0]);
    wires.Bind(sub.neg[1]);
    double& subIn = wires.Bind(sub.pos);
    wires.Bind(sub.output);
    ExpectQuietRuns(sub, subIn);

    Fork<CircularBuffer<double>> fork;
    fork.output.Initialize(3);
    double& forkIn = wires.Bind(fork.input);
    for (size_t i = 0; i < 3; ++i)
        wires.Bind(fork.output[i]);
    ExpectQuietRuns(fork, forkIn);

    Mux<CircularBuffer<double>> mux;
    mux.input.Initialize(2);
    double& muxIn = wires.Bind(mux.input[1]);
    wires.Bind(mux.input[0]);
    wires.Bind(mux.output);
    ASSERT_TRUE(mux.Setup());
    mux.control = 1;
    ExpectQuietRuns(mux, muxIn);

    ConstUnTimed<double> constant;
    constant.Value = 4.0;
    constant.m_iInitialDelay = 3;
    wires.Bind(constant.output);
    ASSERT_TRUE(constant.Initialize());
    double unused = 0.0;
    ExpectQuietRuns(constant, unused);

    ScalarToScalar<CircularBuffer<double>, CircularBuffer<int>, TypeConverterRound, DFModel>
        convert;
    double& convertIn = wires.Bind(convert.input);
    intWires.Bind(convert.output);
    ExpectQuietRuns(convert, convertIn);
}

// With both jitter sources active, so the runs include draws, the history
// shift and the interpolation.
TEST(NoAllocation, JitterGeneratorRuns)
{
    Wiring<double> wires;
    JitterGenerator jitter;
    jitter.SampleInterval = 1e-11;
    jitter.RJ = 2e-12;
    jitter.DJ = 3e-12;
    double& in = wires.Bind(jitter.Input);
    wires.Bind(jitter.Output);
    ASSERT_TRUE(jitter.Setup());
    ASSERT_TRUE(jitter.Initialize());
    ExpectQuietRuns(jitter, in);
}

} // namespace
