// The TMDS model's selected path as one hand-written loop: only the blocks
// whose output reaches rx_out under the model's settings (one equaliser, the
// receive limiter, the low-pass, the jitter source, the transmit limiter and
// one transmit variant's swing gain and slew filter), sample by sample, with
// the same operations in the same order as the blocks, so its output equals
// the model's bit for bit. The benchmark measures the model against it.
#ifndef QUORVELIX_BENCH_TMDSPATHREFERENCE_H
#define QUORVELIX_BENCH_TMDSPATHREFERENCE_H

#include "FlatKernels.h"
#include "JitterGenerator.h"
#include "Redriver_TMDS_Signal_Path.h"

#include <cstddef>
#include <optional>

struct Redriver_TMDS_Signal_PathPathReference {
    using Model = Redriver_TMDS_Signal_Path;

    // The selected blocks' coefficients of a model after Setup and
    // Initialize, and a jitter source of its own with the model's settings.
    explicit Redriver_TMDS_Signal_PathPathReference(Model& model);

    // Every selection picks an input.
    bool Valid() const { return m_valid; }
    // One block of samples, in place.
    void Run(double* wave, std::size_t count);

private:
    template <class SwingClass, class SlewClass>
    void TakeVariant(SwingClass& swing, SlewClass& slew, int vod, int slewSelection);

    bool m_valid = false;
    std::optional<QvBench::FlatCascade> m_equaliser;
    double m_receiveB = 0.0;
    double m_receiveA = 0.0;
    std::optional<QvBench::FlatConvolution> m_lowPass;
    QuorvelixModelBuilder::JitterGenerator m_jitter;
    double m_transmitB = 0.0;
    double m_transmitA = 0.0;
    double m_swing = 0.0;
    std::optional<QvBench::FlatConvolution> m_slew;
};

#endif
