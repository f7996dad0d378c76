#include "SDomainIIR.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace QuorvelixModelBuilder {

namespace {

constexpr size_t kTapsPerBiquad = 6;
constexpr size_t kNumerator = 0;   // N0 of a section
constexpr size_t kDenominator = 3; // D0 of a section
constexpr double kTwoPi = 6.283185307179586;

// A fifth-order Butterworth low-pass at 650148.0708064173 rad/s with unit
// gain at DC: a working filter until the owner sets its own lists.
constexpr double kDefaultGain = 1.1616128054708951e+29;
constexpr double kDefaultRealPole = -650148.0708064173;
const std::complex<double> kDefaultComplexPoles[2] = {
    {-200906.8027392695, 618327.5592971661},
    {-525980.8381424781, 382147.44782641466},
};

constexpr const char* kNonFiniteText =
    "The poles, zeros and gain give a biquad coefficient that is not a finite number. "
    "Poles, zeros and gain must be finite, and no real pole or zero may lie at "
    "2*SampleRate rad/s.";

template <typename T>
void s_Load(Matrix<T>& matrix, const T* pValues, size_t count)
{
    const size_t sizes[2] = {1, count};
    matrix.ResizeMultidimensional(2, sizes);
    matrix.CopyFrom(pValues, count);
}

} // namespace

SDomainIIR::SDomainIIR() : SampleRate(1e6), m_dGain(kDefaultGain), m_FreqUnit(eRad)
{
    s_Load(m_RealPoles, &kDefaultRealPole, 1);
    s_Load(m_ComplexConjugatePoles, kDefaultComplexPoles, 2);
    m_dOutput.Initialize(1);
    m_pTaps = nullptr;
}

SDomainIIR::~SDomainIIR()
{
    delete[] m_pTaps;
    m_pTaps = nullptr;
}

double SDomainIIR::ToRadians(double value) const
{
    return m_FreqUnit == eHz ? value * kTwoPi : value;
}

size_t SDomainIIR::NumBiquads() const
{
    const size_t poles = m_RealPoles.NumElements() + 2 * m_ComplexConjugatePoles.NumElements();
    const size_t zeros = m_RealZeros.NumElements() + 2 * m_ComplexConjugateZeros.NumElements();
    if (poles == 0 && zeros == 0) {
        return 1;
    }
    const size_t order = poles > zeros ? poles : zeros;
    return static_cast<size_t>(std::ceil(static_cast<double>(order) * 0.5));
}

// Writes one polynomial factor (numerator or denominator, chosen by
// firstCoefficient) into each of the nb sections: one section per complex
// element, one per pair of real roots, one for an odd last real root, and
// fillers (1 + 1/z)^2 or, for the last section of an odd order, (1 + 1/z):
// the factors the transform adds where one side has fewer roots.
void SDomainIIR::FillFactors(double* pTaps, size_t nb, size_t order, size_t firstCoefficient,
                             const Matrix<std::complex<double>>& complexRoots,
                             const Matrix<double>& realRoots) const
{
    const double T = 1.0 / SampleRate;
    const double K = 2.0 / T;
    const double Q = 4.0 / (T * T);
    const bool oddOrder = order % 2 == 1;
    size_t b = 0;
    auto put = [&](double c0, double c1, double c2) {
        double* c = pTaps + kTapsPerBiquad * b + firstCoefficient;
        c[0] = c0;
        c[1] = c1;
        c[2] = c2;
        ++b;
    };
    for (size_t i = 0; i < complexRoots.NumElements(); ++i) {
        const double a = ToRadians(complexRoots(i).real());
        const double w = ToRadians(complexRoots(i).imag());
        const double r = a * a + w * w;
        const double c = (a * 4.0) / T;
        put((Q - c) + r, (r - Q) + (r - Q), r + (c + Q));
    }
    const size_t reals = realRoots.NumElements();
    for (size_t i = 0; i + 1 < reals; i += 2) {
        const double p1 = ToRadians(realRoots(i));
        const double p2 = ToRadians(realRoots(i + 1));
        put((K - p2) * (K - p1), -(K - p2) * (p1 + K) - (K - p1) * (p2 + K), (p1 + K) * (p2 + K));
    }
    if (reals % 2 == 1) {
        const double p = ToRadians(realRoots(reals - 1));
        if (b == nb - 1 && oddOrder) {
            put(K - p, -(K + p), 0.0);
        } else {
            put(K - p, p * -2.0, -(K + p));
        }
    }
    while (b < nb) {
        if (b == nb - 1 && oddOrder) {
            put(1.0, 1.0, 0.0);
        } else {
            put(1.0, 2.0, 1.0);
        }
    }
}

// Fills 6*nb coefficients and reports whether every one is finite. A pole
// or zero at 2*SampleRate, or values that overflow, would otherwise leave
// NaN or infinity in the cascade and in every later sample.
bool SDomainIIR::DesignCascade(double* pTaps, size_t nb) const
{
    const size_t poles = m_RealPoles.NumElements() + 2 * m_ComplexConjugatePoles.NumElements();
    const size_t zeros = m_RealZeros.NumElements() + 2 * m_ComplexConjugateZeros.NumElements();
    if (poles == 0 && zeros == 0) {
        const double section[kTapsPerBiquad] = {std::fabs(m_dGain), 0.0, 0.0, 1.0, 0.0, 0.0};
        std::copy(section, section + kTapsPerBiquad, pTaps);
    } else {
        const size_t order = poles > zeros ? poles : zeros;
        FillFactors(pTaps, nb, order, kDenominator, m_ComplexConjugatePoles, m_RealPoles);
        FillFactors(pTaps, nb, order, kNumerator, m_ComplexConjugateZeros, m_RealZeros);
        double g = std::fabs(m_dGain);
        for (size_t b = 0; b < nb; ++b) {
            double* c = pTaps + kTapsPerBiquad * b;
            const double d0 = c[3];
            c[0] /= d0;
            c[1] /= d0;
            c[2] /= d0;
            c[4] /= d0;
            c[5] /= d0;
            c[3] = 1.0;
        }
        for (size_t b = 0; b < nb; ++b) {
            double* c = pTaps + kTapsPerBiquad * b;
            g = g * c[0];
            c[1] = c[1] / c[0];
            c[2] = c[2] / c[0];
            c[0] = 1.0;
        }
        // Every section carries the same share of the gain. Roots beyond
        // 2*SampleRate can make the product negative; its root is then taken
        // of the magnitude and the sign kept in the first section, which
        // realises the same transfer function (and is what one section gets).
        const double share = std::pow(std::fabs(g), 1.0 / static_cast<double>(nb));
        for (size_t b = 0; b < nb; ++b) {
            double* c = pTaps + kTapsPerBiquad * b;
            const double s = (b == 0 && g < 0.0) ? -share : share;
            c[0] *= s;
            c[1] *= s;
            c[2] *= s;
        }
    }
    for (size_t i = 0; i < kTapsPerBiquad * nb; ++i) {
        if (!std::isfinite(pTaps[i])) {
            return false;
        }
    }
    return true;
}

// The sample rate itself is tested by Initialize; once it is usable, the
// design is tried here so that unusable poles and zeros stop the model
// before it starts.
bool SDomainIIR::Setup()
{
    if (!(SampleRate > 0.0)) {
        return true;
    }
    const size_t nb = NumBiquads();
    std::vector<double> scratch(kTapsPerBiquad * nb);
    if (!DesignCascade(scratch.data(), nb)) {
        DFErrorHandler::PostError(this, kNonFiniteText);
        return false;
    }
    return true;
}

bool SDomainIIR::Initialize()
{
    if (!(SampleRate > 0.0)) {
        m_bReady = false;
        DFErrorHandler::PostError(this, "SampleRate must be positive.");
        return false;
    }
    const size_t nb = NumBiquads();
    m_iNumTaps = static_cast<int>(kTapsPerBiquad * nb);
    delete[] m_pTaps;
    m_pTaps = nullptr;
    m_pTaps = new double[kTapsPerBiquad * nb];
    if (!DesignCascade(m_pTaps, nb)) {
        m_bReady = false;
        DFErrorHandler::PostError(this, kNonFiniteText);
        return false;
    }
    return BiquadCascade::Initialize();
}

bool SDomainIIR::Run()
{
    const bool ok = BiquadCascade::Run();
    if (ok) {
        ApplyGainSign();
    }
    return ok;
}

bool SDomainIIR::Finalize()
{
    delete[] m_pTaps;
    m_pTaps = nullptr;
    return BiquadCascade::Finalize();
}

} // namespace QuorvelixModelBuilder
