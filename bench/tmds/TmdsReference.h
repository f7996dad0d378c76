// The TMDS model's arithmetic as one flat loop, with no block graph: the same
// filters, gains, limiters and jitter in the same order, so that its output
// equals the model's bit for bit. The benchmark measures the model against it.
#ifndef QUORVELIX_BENCH_TMDSREFERENCE_H
#define QUORVELIX_BENCH_TMDSREFERENCE_H

#include "FlatKernels.h"
#include "JitterGenerator.h"
#include "Redriver_TMDS_Signal_Path.h"

#include <array>
#include <cstddef>
#include <vector>

struct Redriver_TMDS_Signal_PathReference {
    using Model = Redriver_TMDS_Signal_Path;

    // The tables of a model after Setup and Initialize; the selections from
    // its parameters.
    explicit Redriver_TMDS_Signal_PathReference(Model& model);

    // Every selection picks an input (the loop indexes by them).
    bool Valid() const;
    // One block of samples, in place.
    void Run(double* wave, std::size_t count);

private:
    struct Limiter {
        double b;
        double a;
    };
    // Swing gains (multiplexer input order) and the slew selection of this
    // data-rate class; its three Bessel slew filters are 3k .. 3k + 2 of
    // the slew bank.
    struct Variant {
        std::array<double, 8> swing;
        int slewSelection;
    };

    template <class SwingClass, class SlewClass>
    Variant MakeVariant(SwingClass& swing, SlewClass& slew, double control, double offset);
    double Sample(double x);

    static constexpr std::size_t kVariants = 6;

    QvBench::FlatCascadeBank m_equalisers; // Subnetwork1 S0 .. S15, then CTLE_Nom_SIIR S0 .. S15
    Limiter m_receiveLimiter;
    QvBench::FlatConvolutionBank m_lowPass; // one filter
    QuorvelixModelBuilder::JitterGenerator m_jitter;
    Limiter m_transmitLimiter;
    std::vector<Variant> m_variants; // Subnetwork1 .. Subnetwork6
    QvBench::FlatConvolutionBank m_slew;
    int m_eq;      // EQ
    int m_ctleSel; // CTLE_SEL
    int m_vod;     // VOD
    int m_term;    // TERM
};

#endif
