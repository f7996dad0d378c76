// Analog pole/zero transfer function realised as a biquad cascade.
#ifndef QUORVELIX_SDOMAINIIR_H
#define QUORVELIX_SDOMAINIIR_H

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

    double SampleRate;
    double m_dGain;  // magnitude in the coefficients, sign applied in Run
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
};

} // namespace QuorvelixModelBuilder

#endif
