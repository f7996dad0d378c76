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
    // Between a successful Initialize and the next Finalize.
    bool IsReady() const { return m_bReady; }

    double* m_pTaps; // set by the owner; never released by the cascade
    int m_iNumTaps;
    CircularBuffer<double> m_dInput;
    CircularBufferBusT<CircularBuffer<double>> m_dOutput;
    double* m_pState1; // w[n-1] of each biquad (owned)
    double* m_pState2; // w[n-2] of each biquad (owned)
    size_t m_iNumBiquads;

protected:
    // One sample of every cascade, exactly as Run computes it, but with the
    // sections of the N cascades advanced side by side: each cascade is one
    // chain of dependent operations, and independent chains let the
    // processor overlap them. Every cascade must be ready, and none may feed
    // another (each reads its input before any writes its outputs).
    template <size_t N>
    static void Advance(const std::array<BiquadCascade*, N>& cascades);

    // The same sample of the N cascades with the inputs handed in x and the
    // outputs of the whole cascades handed back in x, for an owner that holds
    // the wire values itself: bTapPorts false writes no output port. Every
    // cascade must be ready.
    template <size_t N, bool bTapPorts>
    static void Cascade(const std::array<BiquadCascade*, N>& cascades, std::array<double, N>& x);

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
    std::array<double, N> x;
    for (size_t f = 0; f < N; ++f) {
        x[f] = cascades[f]->m_dInput[0];
    }
    Cascade<N, true>(cascades, x);
}

template <size_t N, bool bTapPorts>
void BiquadCascade::Cascade(const std::array<BiquadCascade*, N>& cascades, std::array<double, N>& x)
{
    // Coefficients of biquad b: taps[6b .. 6b+5] = N0, N1, N2, D0 (1), D1, D2.
    // Each cascade's arrays are read into locals once; only the last
    // `outputs` sections are tapped (Initialize ensures outputs <= sections),
    // the bus counted from the end of the chain.
    std::array<const double*, N> taps;
    std::array<double*, N> state1;
    std::array<double*, N> state2;
    std::array<size_t, N> count;
    std::array<size_t, N> firstTapped;
    size_t sections = 0;
    for (size_t f = 0; f < N; ++f) {
        BiquadCascade& q = *cascades[f];
        taps[f] = q.m_pTaps;
        state1[f] = q.m_pState1;
        state2[f] = q.m_pState2;
        count[f] = q.m_iNumBiquads;
        firstTapped[f] = q.m_iNumBiquads - q.m_dOutput.GetSize();
        sections = std::max(sections, q.m_iNumBiquads);
    }
    for (size_t b = 0; b < sections; ++b) {
        // Unrolled, so that each cascade's running value stays in a register.
#pragma GCC unroll 8
        for (size_t f = 0; f < N; ++f) {
            if (b >= count[f]) {
                continue;
            }
            const double* c = taps[f] + 6 * b;
            const double s1 = state1[f][b];
            const double s2 = state2[f][b];
            const double w = (x[f] - c[4] * s1) - c[5] * s2;
            const double y = (c[0] * w + c[1] * s1) + c[2] * s2;
            if (bTapPorts && b >= firstTapped[f]) {
                cascades[f]->m_dOutput[count[f] - 1 - b][0] = y;
            }
            state2[f][b] = s1;
            state1[f][b] = w;
            x[f] = y;
        }
    }
}

} // namespace QuorvelixModelBuilder

#endif
