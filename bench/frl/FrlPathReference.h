// The FRL model's selected path as one hand-written loop: only the blocks
// whose output reaches rx_out under the model's settings (one equaliser, the
// receive limiter, one transmit branch), sample by sample, with the same
// operations in the same order as the blocks, so its output equals the
// model's bit for bit. The benchmark measures the model against it.
#ifndef QUORVELIX_BENCH_FRLPATHREFERENCE_H
#define QUORVELIX_BENCH_FRLPATHREFERENCE_H

#include "FlatKernels.h"
#include "Redriver_FRL_Signal_Path.h"

#include <cstddef>
#include <optional>

struct Redriver_FRL_Signal_PathPathReference {
    using Model = Redriver_FRL_Signal_Path;

    // The selected blocks' coefficients of a model after Setup and
    // Initialize.
    explicit Redriver_FRL_Signal_PathPathReference(Model& model);

    // Every selection picks an input.
    bool Valid() const { return m_valid; }
    // One block of samples, in place.
    void Run(double* wave, std::size_t count);

private:
    template <class BranchClass, class SwingClass>
    void TakeNonlinear(BranchClass& branch, SwingClass& swing, int vod, int slew);
    template <class BranchClass>
    void TakeLinear(BranchClass& branch);

    bool m_valid = false;
    std::optional<QvBench::FlatCascade> m_equaliser;
    double m_receiveB = 0.0;
    double m_receiveA = 0.0;
    double m_transmitB = 0.0;
    double m_transmitA = 0.0;
    double m_gain = 0.0; // the swing gain, or the linear branch's gain
    std::optional<QvBench::FlatTwoTap> m_ffe;
    std::optional<QvBench::FlatConvolution> m_slew;
    double m_gainAfter = 0.0; // the gain behind the Bessel low-pass
};

#endif
