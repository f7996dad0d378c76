#include "BesselLPF.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

#include "BlockReadiness.h"
#include "DFSetupScope.h"

namespace QuorvelixModelBuilder {

namespace {

using Complex = std::complex<double>;

constexpr int kMaxOrder = 6;
constexpr int kManyTaps = 256;
constexpr int kMinFftSize = 16;
constexpr int kMinTaps = 3;
constexpr double kTwoPi = 6.283185307179586;
// The radix-2 transform's own value of 2*pi, 15 digits: its twiddle
// recurrence is kept bit for bit.
constexpr double kRadix2TwoPi = 6.28318530717959;

// Frequency (rad/s, normalised) at which each order's response is 3 dB down,
// to three decimals; index 0 is unused. Order 3 holds 1.765, as designed.
constexpr double kNorm[kMaxOrder + 1] = {2.703, 1.0, 1.361, 1.765, 2.114, 2.427, 2.703};

// Coefficients of theta_n(s), highest power first.
constexpr double kPoly1[] = {1, 1};
constexpr double kPoly2[] = {1, 3, 3};
constexpr double kPoly3[] = {1, 6, 15, 15};
constexpr double kPoly4[] = {1, 10, 45, 105, 105};
constexpr double kPoly5[] = {1, 15, 105, 420, 945, 945};
constexpr double kPoly6[] = {1, 21, 210, 1260, 4725, 10395, 10395};
struct Polynomial {
    const double* pCoefficients;
    int degree;
};
constexpr Polynomial kPolys[kMaxOrder + 1] = {
    {kPoly6, 6}, {kPoly1, 1}, {kPoly2, 2}, {kPoly3, 3}, {kPoly4, 4}, {kPoly5, 5}, {kPoly6, 6},
};

int s_OrderIndex(int order)
{
    return (order >= 1 && order <= kMaxOrder) ? order : 0;
}

bool s_IsPowerOfTwo(size_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// e^(sign * j*2*pi*r/n): entry r of the exact kernel of a length-n DFT.
Complex s_Twiddle(size_t r, size_t n, double sign)
{
    const double angle = kTwoPi * static_cast<double>(r) / static_cast<double>(n);
    return Complex(std::cos(angle), sign * std::sin(angle));
}

// The kernel table, r = 0 .. n-1.
std::vector<Complex> s_Twiddles(size_t n, double sign)
{
    std::vector<Complex> twiddles(n);
    for (size_t r = 0; r < n; ++r) {
        twiddles[r] = s_Twiddle(r, n, sign);
    }
    return twiddles;
}

// Bin k of the DFT of x[0 .. n-1] with the given kernel table.
Complex s_DftBin(const Complex* x, size_t n, size_t k, const std::vector<Complex>& twiddles)
{
    Complex sum(0.0, 0.0);
    size_t r = 0; // k*m mod n, advanced without overflow
    for (size_t m = 0; m < n; ++m) {
        sum += x[m] * twiddles[r];
        r += k;
        if (r >= n) {
            r -= n;
        }
    }
    return sum;
}

// The kernel table folded about n/2: row r (r = 0 .. n/2) holds the real and
// imaginary parts of entries r and (n - r) mod n side by side. At every step
// bins b and n - b read the kernel at r and at n - r, so one row (one cache
// line) serves both: at many points the table does not fit in cache, and
// the walk costs what it reads.
std::vector<double> s_FoldedTwiddles(size_t n, double sign)
{
    std::vector<double> folded(4 * (n / 2 + 1));
    for (size_t r = 0; r <= n / 2; ++r) {
        const Complex low = s_Twiddle(r, n, sign);
        const Complex high = s_Twiddle((n - r) % n, n, sign);
        folded[4 * r] = low.real();
        folded[4 * r + 1] = low.imag();
        folded[4 * r + 2] = high.real();
        folded[4 * r + 3] = high.imag();
    }
    return folded;
}

// The real parts of bins b and n - b (b < n/2) of the DFT of x, each summed
// exactly as s_DftBin sums its real part: the product's real part
// x.re*e.re - x.im*e.im, added in order from m = 0 to a sum starting at 0.
// That equality needs the products computed by the plain formula, which
// std::complex leaves only for non-finite results: the caller proves them
// finite (s_FitsRealWalk).
void s_DftRealPair(const Complex* x, size_t n, size_t b, const double* folded, double& low,
                   double& high)
{
    const size_t middle = n / 2;
    double sumLow = 0.0;
    double sumHigh = 0.0;
    size_t r = 0; // b*m mod n
    for (size_t m = 0; m < n; ++m) {
        const bool upper = r > middle;
        const double* row = folded + 4 * (upper ? n - r : r);
        const size_t own = upper ? 2 : 0; // where entry r sits in its row
        const double re = x[m].real();
        const double im = x[m].imag();
        sumLow += re * row[own] - im * row[own + 1];
        sumHigh += re * row[2 - own] - im * row[3 - own];
        r += b;
        if (r >= n) {
            r -= n;
        }
    }
    low = sumLow;
    high = sumHigh;
}

// Whether every product of the spectrum with a kernel entry (each part at
// most 1 in size) is finite, so that std::complex computes its real part as
// the plain formula does: a product whose parts are both NaN is recomputed
// by the library's special-value rules, which the real-only walk does not
// follow.
bool s_FitsRealWalk(const std::vector<Complex>& spectrum)
{
    constexpr double kLimit = std::numeric_limits<double>::max() / 4;
    for (const Complex& v : spectrum) {
        if (!(std::fabs(v.real()) <= kLimit && std::fabs(v.imag()) <= kLimit)) {
            return false;
        }
    }
    return true;
}

// Kernel sign of a transform direction: isign 1 is forward (e^-j).
double s_KernelSign(int isign)
{
    return isign == 1 ? -1.0 : 1.0;
}

void s_DirectTransform(double* data, size_t n, int isign)
{
    std::vector<Complex> x(n);
    for (size_t m = 0; m < n; ++m) {
        x[m] = Complex(data[2 * m], data[2 * m + 1]);
    }
    const std::vector<Complex> twiddles = s_Twiddles(n, s_KernelSign(isign));
    for (size_t k = 0; k < n; ++k) {
        const Complex X = s_DftBin(x.data(), n, k, twiddles);
        data[2 * k] = X.real();
        data[2 * k + 1] = X.imag();
    }
}

// Radix-2 decimation in time on 1-based positions 1 .. 2*nn.
void s_Radix2Transform(double* data, size_t nn, int isign)
{
    auto d = [data](size_t i) -> double& { return data[i - 1]; };
    const size_t n = 2 * nn;
    size_t j = 1;
    for (size_t i = 1; i < n; i += 2) {
        if (j > i) {
            std::swap(d(j), d(i));
            std::swap(d(j + 1), d(i + 1));
        }
        size_t m = nn;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    for (size_t mmax = 2; n > mmax;) {
        const size_t istep = 2 * mmax;
        const double theta =
            -kRadix2TwoPi / (static_cast<double>(isign) * static_cast<double>(mmax));
        const double wtemp = std::sin(theta / 2.0);
        const double wpr = -2.0 * wtemp * wtemp;
        const double wpi = std::sin(theta);
        double wr = 1.0;
        double wi = 0.0;
        for (size_t m = 1; m < mmax; m += 2) {
            for (size_t i = m; i <= n; i += istep) {
                const size_t jj = i + mmax;
                const double tempr = wr * d(jj) - wi * d(jj + 1);
                const double tempi = wr * d(jj + 1) + wi * d(jj);
                d(jj) = d(i) - tempr;
                d(jj + 1) = d(i + 1) - tempi;
                d(i) = d(i) + tempr;
                d(i + 1) = d(i + 1) + tempi;
            }
            const double wrOld = wr;
            wr = (wr * wpr - wi * wpi) + wr;
            wi = wi + (wrOld * wpi + wi * wpr);
        }
        mmax = istep;
    }
}

} // namespace

BesselLPF::BesselLPF()
    : Bandwidth(0.0), BesselOrder(0), NumTaps(0), SampleRate(0.0), FFTSize(0), m_iDelayIndex(0)
{
}

Complex BesselLPF::BesselPoly(int order, Complex s) const
{
    const Polynomial& poly = kPolys[s_OrderIndex(order)];
    Complex value(poly.pCoefficients[0], 0.0);
    for (int i = 1; i <= poly.degree; ++i) {
        value = value * s + Complex(poly.pCoefficients[i], 0.0);
    }
    return value;
}

void BesselLPF::fft_rif(double* data, int nn, int isign)
{
    if (nn < 2) {
        return;
    }
    const size_t n = static_cast<size_t>(nn);
    if (s_IsPowerOfTwo(n)) {
        s_Radix2Transform(data, n, isign);
    } else {
        s_DirectTransform(data, n, isign);
    }
}

void BesselLPF::fft_cx(std::vector<Complex>& data, int n, int isign)
{
    if (n < 1 || static_cast<size_t>(n) > data.size()) {
        return;
    }
    const size_t count = static_cast<size_t>(n);
    std::vector<double> scratch(2 * count);
    for (size_t i = 0; i < count; ++i) {
        scratch[2 * i] = data[i].real();
        scratch[2 * i + 1] = data[i].imag();
    }
    fft_rif(scratch.data(), n, isign);
    if (isign != 1) {
        for (double& value : scratch) {
            value /= static_cast<double>(n);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        data[i] = Complex(scratch[2 * i], scratch[2 * i + 1]);
    }
}

void BesselLPF::ifft_cx(std::vector<Complex>& data, int n, int isign)
{
    fft_cx(data, n, isign);
}

bool BesselLPF::Setup()
{
    const char* pFailure = nullptr;
    if (Bandwidth <= 0.0) {
        pFailure = "Bandwidth must be >0";
    } else if (BesselOrder < 1 || BesselOrder > kMaxOrder) {
        pFailure = "BesselOrder must be in [1,6]";
    } else if (SampleRate <= 0.0) {
        pFailure = "SampleRate must be >0";
    } else if (NumTaps < kMinTaps) {
        pFailure = "NumTaps must be >=3";
    } else {
        if (NumTaps > kManyTaps) {
            DFErrorHandler::PostWarning(this, "NumTaps is >256, simulation speed may be slow");
        }
        if (FFTSize < kMinFftSize) {
            pFailure = "FFTSize must be >=16";
        } else if (FFTSize <= NumTaps) {
            pFailure = "NumTaps must be < FFTSize";
        }
    }
    if (pFailure != nullptr) {
        DFErrorHandler::PostError(this, pFailure);
        return false;
    }
    Input.SetRate(1);
    Output.SetRate(1);
    return true;
}

// The sizes the design indexes by; Setup has tested them already, but
// Initialize may be reached without a successful Setup.
bool BesselLPF::CheckDesignSizes()
{
    if (NumTaps < kMinTaps) {
        DFErrorHandler::PostError(this, "NumTaps must be >=3");
        return false;
    }
    if (FFTSize <= NumTaps) {
        DFErrorHandler::PostError(this, "NumTaps must be < FFTSize");
        return false;
    }
    return true;
}

// H[k] = theta(0) / theta(j*w) over one period of the sample rate, bin 0 at
// DC and the upper half holding the negative frequencies. An even size has a
// Nyquist bin, left empty; an odd size has none, and its bins pair up as
// conjugates so the taps stay the response of a real filter.
std::vector<Complex> BesselLPF::SampledResponse() const
{
    const double norm = kNorm[s_OrderIndex(BesselOrder)];
    const Complex dc = BesselPoly(BesselOrder, Complex(0.0, 0.0));
    std::vector<Complex> spectrum(static_cast<size_t>(FFTSize));
    for (int k = 0; k < FFTSize; ++k) {
        spectrum[static_cast<size_t>(k)] = ResponseBin(k, norm, dc);
    }
    return spectrum;
}

Complex BesselLPF::ResponseBin(int k, double norm, const Complex& dc) const
{
    const int n = FFTSize;
    if (n % 2 == 0 && k == n / 2) {
        return Complex(0.0, 0.0);
    }
    const int f = k <= n / 2 ? k : k - n;
    const double w =
        (((static_cast<double>(f) / static_cast<double>(n)) * SampleRate) / (0.5 * Bandwidth)) *
        norm;
    return dc / BesselPoly(BesselOrder, Complex(0.0, w));
}

// Tap k takes bin (k - M/2) mod N of the scaled inverse transform. Powers of
// two run the full radix-2 inverse; other sizes compute just the M bins
// needed, each an exact DFT sum.
void BesselLPF::DesignTaps(const std::vector<Complex>& spectrum)
{
    const size_t n = spectrum.size();
    const size_t m = static_cast<size_t>(NumTaps);
    const size_t half = m / 2;
    auto bin = [n, half](size_t k) { return k < half ? n - half + k : k - half; };
    m_DesignedTaps.resize(m);
    if (s_IsPowerOfTwo(n)) {
        std::vector<Complex> h(spectrum);
        ifft_cx(h, FFTSize, -1);
        for (size_t k = 0; k < m; ++k) {
            m_DesignedTaps[k] = h[bin(k)].real();
        }
        return;
    }
    const std::vector<Complex> twiddles = s_Twiddles(n, s_KernelSign(-1));
    for (size_t k = 0; k < m; ++k) {
        m_DesignedTaps[k] =
            s_DftBin(spectrum.data(), n, bin(k), twiddles).real() / static_cast<double>(n);
    }
}

std::string BesselLPF::DesignKey() const
{
    std::string key = "BesselLPF";
    auto append = [&key](const auto& value) {
        key.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    append(Bandwidth);
    append(BesselOrder);
    append(NumTaps);
    append(SampleRate);
    append(FFTSize);
    return key;
}

// Within a set-up scope each distinct design is made once, by the direct
// design (the FRL model has 34 filters of 4 designs, and a design at many
// samples per bit is a transform of millions of points); without one, every
// block designs its own along the plain path, which the direct design must
// equal bit for bit.
void BesselLPF::Design()
{
    DFSetupScope* pScope = DFSetupScope::Current();
    if (pScope == nullptr) {
        DesignTaps(SampledResponse());
        return;
    }
    const std::string key = DesignKey();
    if (const std::vector<double>* pTaps = pScope->FindDesign(key)) {
        m_DesignedTaps = *pTaps;
        return;
    }
    DesignTapsDirect();
    pScope->KeepDesign(key, m_DesignedTaps);
}

// The taps of DesignTaps(SampledResponse()), bit for bit, with less work:
// for a power of two the response is sampled straight into the transform's
// buffer and each tap scaled as the inverse transform scales it (no copies
// of the spectrum); for any other size only the real parts of the bins that
// become taps are summed, in pairs that share a folded kernel table, each
// in its own order. Spectra the pair walk cannot prove equal take the plain
// sums.
void BesselLPF::DesignTapsDirect()
{
    const double norm = kNorm[s_OrderIndex(BesselOrder)];
    const Complex dc = BesselPoly(BesselOrder, Complex(0.0, 0.0));
    const size_t n = static_cast<size_t>(FFTSize);
    const size_t m = static_cast<size_t>(NumTaps);
    const size_t half = m / 2;
    auto bin = [n, half](size_t k) { return k < half ? n - half + k : k - half; };
    m_DesignedTaps.resize(m);
    if (s_IsPowerOfTwo(n)) {
        std::vector<double> data(2 * n);
        for (size_t k = 0; k < n; ++k) {
            const Complex h = ResponseBin(static_cast<int>(k), norm, dc);
            data[2 * k] = h.real();
            data[2 * k + 1] = h.imag();
        }
        fft_rif(data.data(), FFTSize, -1);
        for (size_t k = 0; k < m; ++k) {
            m_DesignedTaps[k] = data[2 * bin(k)] / static_cast<double>(FFTSize);
        }
        return;
    }
    std::vector<Complex> spectrum(n);
    for (size_t k = 0; k < n; ++k) {
        spectrum[k] = ResponseBin(static_cast<int>(k), norm, dc);
    }
    if (!s_FitsRealWalk(spectrum)) {
        DesignTaps(spectrum);
        return;
    }
    // Tap half + b takes bin b and tap half - b bin n - b. The two bins
    // differ: half <= n/2, as the tap count is below the size, and half equals
    // n/2 only for an odd size, where b and n - b cannot meet.
    const std::vector<double> folded = s_FoldedTwiddles(n, s_KernelSign(-1));
    for (size_t b = 0; b <= half; ++b) {
        double low = 0.0;
        double high = 0.0;
        s_DftRealPair(spectrum.data(), n, b, folded.data(), low, high);
        if (half + b < m) {
            m_DesignedTaps[half + b] = low / static_cast<double>(n);
        }
        if (b > 0) {
            m_DesignedTaps[half - b] = high / static_cast<double>(n);
        }
    }
}

bool BesselLPF::Initialize()
{
    m_bReady = false;
    if (!CheckDesignSizes()) {
        return false;
    }
    Design();
    // Samples already in the delay line stay: a redesign with the same tap
    // count continues from them.
    m_DelayLine.resize(static_cast<size_t>(NumTaps), 0.0);
    m_iDelayIndex = 0;
    m_bReady = true;
    return true;
}

bool BesselLPF::Run()
{
    if (!m_bReady) {
        return PostRunWithoutInitialize(this);
    }
    Advance<1>({this});
    return true;
}

// Nothing is released (the destructor does that), but Run now needs a new
// Initialize, as for every filter block.
bool BesselLPF::Finalize()
{
    m_bReady = false;
    return true;
}

} // namespace QuorvelixModelBuilder
