// The FRL model's arithmetic as one flat loop, with no block graph: the same
// filters, gains and limiters in the same order, so that its output equals
// the model's bit for bit. The benchmark measures the model against it.
#ifndef QUORVELIX_BENCH_FRLREFERENCE_H
#define QUORVELIX_BENCH_FRLREFERENCE_H

#include "FlatKernels.h"
#include "Redriver_FRL_Signal_Path.h"

#include <array>
#include <cstddef>
#include <vector>

struct Redriver_FRL_Signal_PathReference {
    using Model = Redriver_FRL_Signal_Path;

    // The tables of a model after Setup and Initialize; the selections from
    // its parameters.
    explicit Redriver_FRL_Signal_PathReference(Model& model);

    // Every selection picks an input (the loop indexes by them).
    bool Valid() const;
    // One block of samples, in place.
    void Run(double* wave, std::size_t count);

private:
    struct Limiter {
        double b;
        double a;
    };
    // Limiter, swing gains (multiplexer input order), feed-forward
    // equaliser, the gains behind the two Bessel slew filters.
    struct Nonlinear {
        Limiter limiter;
        std::array<double, 8> swing;
        QvBench::FlatTwoTap ffe;
        double gain6;
        double gain7;
    };
    // Limiter, gain, feed-forward equaliser, the gain behind the Bessel
    // low-pass.
    struct Linear {
        Limiter limiter;
        double gain;
        QvBench::FlatTwoTap ffe;
        double gain1;
    };

    template <class BranchClass, class SwingClass>
    Nonlinear MakeNonlinear(BranchClass& branch, SwingClass& swing);
    template <class BranchClass>
    Linear MakeLinear(BranchClass& branch);

    double Sample(double x);

    static constexpr std::size_t kNonlinear = 16;
    static constexpr std::size_t kLinear = 2;
    static constexpr std::size_t kBessel = 2 * kNonlinear + kLinear;

    QvBench::FlatCascadeBank m_equalisers; // S0 .. S15
    Limiter m_receiveLimiter;
    std::vector<Nonlinear>
        m_nonlinear;              // branches 1, 6, 7, 8, 2, 3, 4, 5, 11, 16, 17, 18, 12, 13, 14, 15
    std::vector<Linear> m_linear; // branches 19, 9
    // Slew filters 6 and 7 of each nonlinear branch (2j, 2j + 1), then the
    // linear branches' low-passes.
    QvBench::FlatConvolutionBank m_bessel;
    int m_eq;            // EQ
    int m_vod;           // VOD
    int m_slew;          // SLEW_8G10G12G - 6
    int m_txffe;         // TXFFE
    int m_acCoupled;     // TX_AC_EN
    int m_linearEnabled; // GLOBAL_LINR_EN
};

#endif
