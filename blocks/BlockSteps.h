// Whole blocks of samples through one filter, in place, for an owner that
// holds the wire values itself: the same doubles as one StepGroup<1> per
// sample (each output's sums in the same order of operations), but with the
// coefficients and state in locals and the work laid out so that what is
// independent can go side by side.
#ifndef QUORVELIX_BLOCKSTEPS_H
#define QUORVELIX_BLOCKSTEPS_H

#include <algorithm>
#include <cstddef>

#include "BesselLPF.h"
#include "SDomainIIR.h"

namespace QuorvelixModelBuilder {

// Outputs of a Bessel low-pass computed together (the size of the
// accumulator on the stack).
constexpr std::size_t kBlockStepChunk = 256;

// The scratch StepBlock needs for a Bessel low-pass: its history and one
// chunk of inputs.
inline std::size_t BlockStepScratch(const BesselLPF& filter)
{
    return filter.m_DesignedTaps.size() + kBlockStepChunk;
}

// The cascade section by section over the block: each section's recursion
// runs through every sample before the next section starts, with its
// coefficients and state in registers. Each sample meets the same operations
// as in Cascade. The filter must be ready.
inline void StepBlock(SDomainIIR& filter, double* x, std::size_t n)
{
    const double* taps = filter.m_pTaps;
    for (std::size_t b = 0; b < filter.m_iNumBiquads; ++b) {
        const double* c = taps + 6 * b;
        const double c0 = c[0];
        const double c1 = c[1];
        const double c2 = c[2];
        const double c4 = c[4];
        const double c5 = c[5];
        double s1 = filter.m_pState1[b];
        double s2 = filter.m_pState2[b];
        for (std::size_t i = 0; i < n; ++i) {
            const double w = (x[i] - c4 * s1) - c5 * s2;
            const double y = (c0 * w + c1 * s1) + c2 * s2;
            s2 = s1;
            s1 = w;
            x[i] = y;
        }
        filter.m_pState1[b] = s1;
        filter.m_pState2[b] = s2;
    }
    if (filter.m_dGain < 0.0) {
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = -x[i];
        }
    }
}

// The convolution over chunks of the block: the inputs are laid out after
// the history in scratch (BlockStepScratch doubles), then tap k is added to
// every output of the chunk before tap k + 1, each output's sum from 0.0 in
// the order of the taps, as StepGroup adds them. The delay line and its
// index end as that many StepGroup calls leave them. The filter must be
// ready.
inline void StepBlock(BesselLPF& filter, double* x, std::size_t n, double* scratch)
{
    const std::size_t m = filter.m_DesignedTaps.size();
    const double* taps = filter.m_DesignedTaps.data();
    double* line = filter.m_DelayLine.data();
    std::size_t index = static_cast<std::size_t>(filter.m_iDelayIndex);
    // scratch[m - 1 - k] holds the input k samples before the chunk, which
    // the line holds at (index + k) mod m: its two runs, reversed.
    if (m > 1) {
        std::reverse_copy(line + index + 1, line + m, scratch + index);
        std::reverse_copy(line, line + index, scratch);
    }
    double* in = scratch + (m - 1);
    for (std::size_t start = 0; start < n; start += kBlockStepChunk) {
        const std::size_t c = std::min(kBlockStepChunk, n - start);
        double* out = x + start;
        std::copy(out, out + c, in);
        double sum[kBlockStepChunk];
        for (std::size_t i = 0; i < c; ++i) {
            sum[i] = 0.0;
        }
        for (std::size_t k = 0; k < m; ++k) {
            const double t = taps[k];
            const double* source = in - k;
            for (std::size_t i = 0; i < c; ++i) {
                sum[i] += t * source[i];
            }
        }
        std::copy(sum, sum + c, out);
        // The newest m - 1 inputs become the history of the next chunk.
        if (m > 1 && start + c < n) {
            std::copy(in + c - (m - 1), in + c, scratch);
        }
        // Sample j of the chunk goes where StepGroup would put it: slot
        // index - j, modulo m; only the last m of them stay.
        for (std::size_t j = c > m ? c - m : 0; j < c; ++j) {
            line[(index + m - j % m) % m] = in[j];
        }
        index = (index + m - c % m) % m;
    }
    filter.m_iDelayIndex = static_cast<int>(index);
}

} // namespace QuorvelixModelBuilder

#endif
