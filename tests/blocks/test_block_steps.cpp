// Whole blocks through one filter (StepBlock) against the filter's own Run,
// sample by sample, bit for bit, and the state each leaves: block sizes on
// both sides of the chunk and of the filter's length, empty and one-sample
// blocks, and a cascade with a negative gain.
#include "BlockSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Wiring.h"

namespace QuorvelixModelBuilder {
namespace {

using Wire = QvTest::Wire<double>;

// A sine with an offset that switches every few samples: 0.5 for i from 0 to 6, -0.25 from 7 to
// 20, then 0.5 again from 21.
std::vector<double> Input(size_t n)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = std::sin(0.37 * static_cast<double>(i)) + ((i / 7) % 3 == 0 ? 0.5 : -0.25);
    }
    return x;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    // Comparing bytes tells -0.0 from 0.0, which == would not. The sizes are compared first so
    // that memcmp stays inside both arrays.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The samples through step, in blocks of the given sizes taken in turn.
template <class Step>
std::vector<double> InBlocks(std::vector<double> x, const std::vector<size_t>& sizes, Step step)
{
    // At least one size must be nonzero, because a zero block calls step without moving this
    // position and a list of zeros would loop forever.
    size_t done = 0;
    for (size_t k = 0; done < x.size(); ++k) {
        // The sizes repeat from the start when used up, and the last block is cut to what is left,
        // so every sample goes through exactly once.
        const size_t n = std::min(sizes[k % sizes.size()], x.size() - done);
        step(x.data() + done, n);
        done += n;
    }
    return x;
}

// The samples through the filter's own Run, one at a time.
template <class Filter>
std::vector<double> OneByOne(Filter& filter, Wire& in, Wire& out, std::vector<double> x)
{
    for (double& v : x) {
        in.value = v;
        EXPECT_TRUE(filter.Run());
        // The output replaces the sample in the local copy, so the result lines up index by index
        // with InBlocks, which also works in place.
        v = out.value;
    }
    return x;
}

TEST(BlockSteps, BesselBlocksEqualTheFilterRunSampleBySample)
{
    // The sizes sit around each filter's length, such as 599, 600 and 601 for 600 taps, and the
    // zeros check that an empty block changes nothing.
    const struct {
        const char* what;
        int numTaps;
        int fftSize;
        std::vector<size_t> sizes;
    } cases[] = {
        {"one tap more than the minimum", 4, 16, {1, 0, 3, 700}},
        {"shorter than a chunk", 200, 800, {1, 199, 256, 0, 257, 1000}},
        {"longer than a chunk", 600, 2048, {1, 1, 300, 599, 600, 601, 256}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two filters with equal settings but separate wires, so neither run can disturb the state
        // of the other.
        BesselLPF plain, blocks;
        Wire plainIn, plainOut, blockIn, blockOut;
        plainIn.Bind(plain.Input);
        plainOut.Bind(plain.Output);
        blockIn.Bind(blocks.Input);
        blockOut.Bind(blocks.Output);
        for (BesselLPF* f : {&plain, &blocks}) {
            f->BesselOrder = 5;
            f->SampleRate = 1.0;
            f->Bandwidth = 0.2;
            f->NumTaps = c.numTaps;
            f->FFTSize = c.fftSize;
            ASSERT_TRUE(f->Setup());
            ASSERT_TRUE(f->Initialize());
        }
        // More than four times the longest filter of 600 taps, so old samples leave the delay line
        // many times over.
        const std::vector<double> x = Input(2500);
        // Asked for after Initialize, when the filter has its final settings, and shared by all
        // blocks of the case.
        std::vector<double> scratch(BlockStepScratch(blocks));
        const std::vector<double> expected = OneByOne(plain, plainIn, plainOut, x);
        const std::vector<double> got = InBlocks(
            x, c.sizes, [&](double* p, size_t n) { StepBlock(blocks, p, n, scratch.data()); });
        EXPECT_TRUE(SameBits(got, expected));
        // Equal outputs alone would not show a state that differs only for later samples, so the
        // delay line and its index are compared too.
        EXPECT_TRUE(SameBits(blocks.m_DelayLine, plain.m_DelayLine));
        EXPECT_EQ(blocks.m_iDelayIndex, plain.m_iDelayIndex);
    }
}

TEST(BlockSteps, CascadeBlocksEqualTheFilterRunSampleBySample)
{
    const struct {
        const char* what;
        bool negativeGain;
        std::vector<size_t> sizes;
    } cases[] = {
        {"positive gain", false, {1, 0, 5, 300}},
        {"negative gain", true, {1, 64, 0, 999}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SDomainIIR plain, blocks;
        Wire plainIn, plainOut, blockIn, blockOut;
        plainIn.Bind(plain.m_dInput);
        plainOut.Bind(plain.m_dOutput[0]);
        blockIn.Bind(blocks.m_dInput);
        blockOut.Bind(blocks.m_dOutput[0]);
        for (SDomainIIR* f : {&plain, &blocks}) {
            if (c.negativeGain) {
                // The sign must change before Initialize, which builds the design from the gain.
                f->m_dGain = -f->m_dGain;
            }
            ASSERT_TRUE(f->Initialize());
        }
        const std::vector<double> x = Input(2000);
        const std::vector<double> expected = OneByOne(plain, plainIn, plainOut, x);
        const std::vector<double> got =
            InBlocks(x, c.sizes, [&](double* p, size_t n) { StepBlock(blocks, p, n); });
        EXPECT_TRUE(SameBits(got, expected));
        // The states are raw arrays with one entry per section, so they are compared one double at
        // a time, again by their bits.
        for (size_t b = 0; b < plain.m_iNumBiquads; ++b) {
            EXPECT_EQ(std::memcmp(&blocks.m_pState1[b], &plain.m_pState1[b], sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(&blocks.m_pState2[b], &plain.m_pState2[b], sizeof(double)), 0);
        }
    }
}

} // namespace
} // namespace QuorvelixModelBuilder
