// Chain of second-order IIR sections in direct form II.
#ifndef QUORVELIX_BIQUADCASCADE_H
#define QUORVELIX_BIQUADCASCADE_H

#include <algorithm>
#include <array>
#include <cstddef>

#include "CircularBuffer.h"
#include "DFModel.h"

namespace QuorvelixModelBuilder {

// Filters one double per Run through m_iNumTaps / 6 biquads. Biquad b owns
// entries 6b .. 6b+5 of the owner's coefficient array in the order N0, N1,
// N2, D0, D1, D2; Initialize normalises every D0 to 1 in place. Bus buffer k
// of m_dOutput carries the output of biquad (m_iNumBiquads - 1 - k), so
// buffer 0 is always the output of the whole cascade.
class BiquadCascade : public DFModel {
public:
    BiquadCascade();
    ~BiquadCascade() override;
    BiquadCascade(const BiquadCascade&) = delete;
    BiquadCascade& operator=(const BiquadCascade&) = delete;

    bool Initialize() override;
    bool Run() override;
    bool Finalize() override;

    double* m_pTaps;  // set by the owner; never released by the cascade
    int m_iNumTaps;
    CircularBuffer<double> m_dInput;
    CircularBufferBusT<CircularBuffer<double>> m_dOutput;
    double* m_pState1;  // w[n-1] of each biquad (owned)
    double* m_pState2;  // w[n-2] of each biquad (owned)
    size_t m_iNumBiquads;

protected:
    // One sample of every cascade, exactly as Run computes it, but with the
    // sections of the N cascades advanced side by side: each cascade is one
    // chain of dependent operations, and independent chains let the
    // processor overlap them. Every cascade must be ready, and none may feed
    // another (each reads its input before any writes its outputs).
    template <size_t N>
    static void Advance(const std::array<BiquadCascade*, N>& cascades);

    // True between a successful Initialize and the next Finalize or failed
    // Initialize: only then do the state arrays match m_iNumBiquads.
    bool m_bReady = false;

private:
    bool NormaliseSections();
    void ResetStates();
};

template <size_t N>
void BiquadCascade::Advance(const std::array<BiquadCascade*, N>& cascades)
{
    // Coefficients of biquad b: m_pTaps[6b .. 6b+5] = N0, N1, N2, D0 (1), D1, D2.
    std::array<double, N> x;
    size_t sections = 0;
    for (size_t f = 0; f < N; ++f) {
        x[f] = cascades[f]->m_dInput[0];
        sections = std::max(sections, cascades[f]->m_iNumBiquads);
    }
    for (size_t b = 0; b < sections; ++b) {
        for (size_t f = 0; f < N; ++f) {
            BiquadCascade& q = *cascades[f];
            if (b >= q.m_iNumBiquads) {
                continue;
            }
            const double* c = q.m_pTaps + 6 * b;
            const double s1 = q.m_pState1[b];
            const double s2 = q.m_pState2[b];
            const double w = (x[f] - c[4] * s1) - c[5] * s2;
            const double y = (c[0] * w + c[1] * s1) + c[2] * s2;
            // Only the last `outputs` sections are tapped; the bus is
            // counted from the end of the chain.
            if (b + q.m_dOutput.GetSize() >= q.m_iNumBiquads) {
                q.m_dOutput[q.m_iNumBiquads - 1 - b][0] = y;
            }
            q.m_pState2[b] = s1;
            q.m_pState1[b] = w;
            x[f] = y;
        }
    }
}

} // namespace QuorvelixModelBuilder

#endif
