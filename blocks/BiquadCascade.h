// Chain of second-order IIR sections in direct form II.
#ifndef QUORVELIX_BIQUADCASCADE_H
#define QUORVELIX_BIQUADCASCADE_H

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
    // True between a successful Initialize and the next Finalize or failed
    // Initialize: only then do the state arrays match m_iNumBiquads.
    bool m_bReady = false;

private:
    bool NormaliseSections();
    void ResetStates();
};

} // namespace QuorvelixModelBuilder

#endif
