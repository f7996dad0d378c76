// Run must not touch the heap: every block runs once per sample in the
// models. The global allocation functions are replaced to count calls while
// a window is open (qv_program_allocation_counter).
#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "BesselLPF.h"
#include "BiquadCascade.h"
#include "Wiring.h"
#include "FIR.h"
#include "SDomainIIR.h"
#include "Trig.h"

namespace QuorvelixModelBuilder {
namespace {

using Wire = QvTest::Wire<double>;

// The callable is already built when the first reading is taken, so storage that std::function may
// need for it is not counted.
long AllocationsDuring(const std::function<void()>& work)
{
    const long before = QvTest::AllocationCount();
    work();
    return QvTest::AllocationCount() - before;
}

template <typename Block>
void ExpectQuietRuns(Block& block, Wire& in)
{
    // Results are gathered in a flag and checked after the count is taken, since a test macro
    // inside the window could allocate by itself.
    bool ok = true;
    const long count = AllocationsDuring([&] {
        for (int n = 0; n < 1000; ++n) {
            in.value = 0.001 * (n % 97);
            // Run stands on the left of &&, so it is called on every round even after a failure.
            ok = block.Run() && ok;
        }
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(count, 0);
}

// The three filters share one pair of wires, bound anew to each block before its Initialize. Setup
// and Initialize stay outside the counted stretch and may allocate; only Run must not.
TEST(NoAllocation, FilterRuns)
{
    Wire in, out;
    SDomainIIR iir;
    in.Bind(iir.m_dInput);
    out.Bind(iir.m_dOutput[0]);
    ASSERT_TRUE(iir.Initialize());
    ExpectQuietRuns(iir, in);

    BesselLPF bessel;
    in.Bind(bessel.Input);
    out.Bind(bessel.Output);
    bessel.Bandwidth = 2e10;
    bessel.BesselOrder = 5;
    bessel.SampleRate = 1.6e11;
    bessel.NumTaps = 32;
    bessel.FFTSize = 128;
    ASSERT_TRUE(bessel.Setup());
    ASSERT_TRUE(bessel.Initialize());
    ExpectQuietRuns(bessel, in);

    double taps[5] = {1.0, -0.91, 0.3, 0.2, 0.1};
    FIR<double, false> fir;
    fir.m_Taps = taps;
    fir.m_iNumTaps = 5;
    ASSERT_TRUE(fir.Setup());
    in.Bind(fir.m_input);
    out.Bind(fir.m_output);
    ASSERT_TRUE(fir.Initialize());
    ExpectQuietRuns(fir, in);
}

TEST(NoAllocation, FunctionRunsInsideTheirDomains)
{
    // Each input lies where its function is defined: 0.5 suits most, but acosh needs at least 1
    // and acoth a magnitude above 1, so those get 2.0. Outside the domain a block would post a
    // message, which is not the path measured here.
    const struct {
        std::unique_ptr<CTrig> block;
        double input;
    } cases[] = {
        {std::make_unique<TrigSin>(), 0.5},   {std::make_unique<TrigCos>(), 0.5},
        {std::make_unique<TrigTan>(), 0.5},   {std::make_unique<TrigCot>(), 0.5},
        {std::make_unique<TrigAsin>(), 0.5},  {std::make_unique<TrigAcos>(), 0.5},
        {std::make_unique<TrigAtan>(), 0.5},  {std::make_unique<TrigAcot>(), 0.5},
        {std::make_unique<TrigSinh>(), 0.5},  {std::make_unique<TrigCosh>(), 0.5},
        {std::make_unique<TrigTanh>(), 0.5},  {std::make_unique<TrigCoth>(), 0.5},
        {std::make_unique<TrigAsinh>(), 0.5}, {std::make_unique<TrigAcosh>(), 2.0},
        {std::make_unique<TrigAtanh>(), 0.5}, {std::make_unique<TrigAcoth>(), 2.0},
    };
    Wire in, out;
    for (const auto& c : cases) {
        in.Bind(c.block->m_dInput);
        out.Bind(c.block->m_dOutput);
        in.value = c.input;
        bool ok = false;
        EXPECT_EQ(AllocationsDuring([&] { ok = c.block->Run(); }), 0);
        EXPECT_TRUE(ok);
    }
}

} // namespace
} // namespace QuorvelixModelBuilder
