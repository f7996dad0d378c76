// Analog pole/zero transfer function realised as a biquad cascade.
#ifndef QUORVELIX_SDOMAINIIR_H
#define QUORVELIX_SDOMAINIIR_H

#include <array>
#include <complex>
#include <cstddef>

#include "BiquadCascade.h"
#include "Matrix.h"

namespace QuorvelixModelBuilder {

// H(s) = m_dGain * prod(s - z) / prod(s - p), mapped to the z-plane by the
// bilinear transform s = 2*SampleRate*(1 - 1/z)/(1 + 1/z) without
// pre-warping. Each complex element a + jb stands for the pair a +/- jb.
// Only the element counts of the four matrices matter, never their shapes.
// Unlike a bare cascade this block owns its coefficient array.
class SDomainIIR : public BiquadCascade {
public:
    enum FreqUnitE { eRad = 0, eHz = 1 };

    SDomainIIR();
    ~SDomainIIR() override;
    SDomainIIR(const SDomainIIR&) = delete;
    SDomainIIR& operator=(const SDomainIIR&) = delete;

    bool Setup() override;
    bool Initialize() override;
    bool Run() override;
    bool Finalize() override;

    // Fires each filter once, exactly as its own Run would, with their
    // cascades advanced side by side (see BiquadCascade::Advance). The
    // filters must not feed one another. If one is not ready, all fire one
    // by one through Run instead.
    template <size_t N>
    static bool RunGroup(const std::array<SDomainIIR*, N>& filters);

    // The same firing for an owner that holds the wire values itself: x
    // brings each filter's input and takes back its output; no port is
    // touched. Every filter must be ready (IsReady).
    template <size_t N>
    static void StepGroup(const std::array<SDomainIIR*, N>& filters, std::array<double, N>& x);

    double SampleRate;
    double m_dGain; // magnitude in the coefficients, sign applied in Run
    Matrix<double> m_RealPoles;
    Matrix<std::complex<double>> m_ComplexConjugatePoles;
    Matrix<double> m_RealZeros;
    Matrix<std::complex<double>> m_ComplexConjugateZeros;
    FreqUnitE m_FreqUnit;

private:
    size_t NumBiquads() const;
    bool DesignCascade(double* pTaps, size_t nb) const;
    void FillFactors(double* pTaps, size_t nb, size_t order, size_t firstCoefficient,
                     const Matrix<std::complex<double>>& complexRoots,
                     const Matrix<double>& realRoots) const;
    double ToRadians(double value) const;
    // The gain's sign, which the coefficients leave out.
    void ApplyGainSign();
};

template <size_t N>
bool SDomainIIR::RunGroup(const std::array<SDomainIIR*, N>& filters)
{
    std::array<BiquadCascade*, N> cascades;
    for (size_t f = 0; f < N; ++f) {
        if (!filters[f]->m_bReady) {
            bool ok = true;
            for (SDomainIIR* g : filters) {
                ok &= g->Run();
            }
            return ok;
        }
        cascades[f] = filters[f];
    }
    Advance(cascades);
    for (SDomainIIR* g : filters) {
        g->ApplyGainSign();
    }
    return true;
}

template <size_t N>
void SDomainIIR::StepGroup(const std::array<SDomainIIR*, N>& filters, std::array<double, N>& x)
{
    std::array<BiquadCascade*, N> cascades;
    for (size_t f = 0; f < N; ++f) {
        cascades[f] = filters[f];
    }
    Cascade<N, false>(cascades, x);
    for (size_t f = 0; f < N; ++f) {
        if (filters[f]->m_dGain < 0.0) {
            x[f] = -x[f];
        }
    }
}

inline void SDomainIIR::ApplyGainSign()
{
    if (m_dGain < 0.0 && m_dOutput.GetSize() > 0) {
        m_dOutput[0][0] = -m_dOutput[0][0];
    }
}

} // namespace QuorvelixModelBuilder

#endif
