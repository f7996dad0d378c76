#include "BesselLPF.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "BlockReadiness.h"
#include "DFSetupScope.h"
#include "MathConstants.h"

namespace QuorvelixModelBuilder {

namespace {

using Complex = std::complex<double>;

constexpr int kMaxOrder = 6;
constexpr int kManyTaps = 256;
constexpr int kMinFftSize = 16;
constexpr int kMinTaps = 3;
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

// The tests of the tap count and transform size, in the order Setup makes
// them. Initialize repeats those the design indexes by (it may be reached
// without a successful Setup); an FFTSize below 16 above NumTaps designs
// as well as any other.
struct SizeTest {
    bool (*fails)(int numTaps, int fftSize);
    const char* pText;
    bool bDesignNeedsIt;
};
constexpr SizeTest kSizeTests[] = {
    {[](int numTaps, int) { return numTaps < kMinTaps; }, "NumTaps must be >=3", true},
    {[](int, int fftSize) { return fftSize < kMinFftSize; }, "FFTSize must be >=16", false},
    {[](int numTaps, int fftSize) { return fftSize <= numTaps; }, "NumTaps must be < FFTSize",
     true},
};

// The text of the first size test that fails, or null.
const char* s_SizeFailure(int numTaps, int fftSize, bool bDesignOnly)
{
    for (const SizeTest& test : kSizeTests) {
        if ((test.bDesignNeedsIt || !bDesignOnly) && test.fails(numTaps, fftSize)) {
            return test.pText;
        }
    }
    return nullptr;
}

bool s_IsPowerOfTwo(size_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// Kernel sign of a transform direction: isign 1 is forward (e^-j).
double s_KernelSign(int isign)
{
    return isign == 1 ? -1.0 : 1.0;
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

// e^(sign * j*pi*t^2/n) for t = 0 .. n-1, interleaved. t^2 is kept modulo
// 2n, the chirp's period, so every angle lies in [0, 2*pi) and is as exact
// at millions of points as at ten.
std::vector<double> s_Chirp(size_t n, double sign)
{
    std::vector<double> chirp(2 * n);
    const size_t period = 2 * n;
    size_t square = 0; // t^2 mod 2n
    for (size_t t = 0; t < n; ++t) {
        const double angle = kPi * (static_cast<double>(square) / static_cast<double>(n));
        chirp[2 * t] = std::cos(angle);
        chirp[2 * t + 1] = sign * std::sin(angle);
        square += 2 * t + 1; // (t + 1)^2 - t^2, below the period
        if (square >= period) {
            square -= period;
        }
    }
    return chirp;
}

// The complex product a * b of interleaved values, by the plain formula.
void s_Multiply(const double* a, const double* b, double* product)
{
    const double re = a[0] * b[0] - a[1] * b[1];
    const double im = a[0] * b[1] + a[1] * b[0];
    product[0] = re;
    product[1] = im;
}

// The power-of-two length of the convolution of n points: at least 2n - 1,
// so that it does not wrap around.
size_t s_ConvolutionSize(size_t n)
{
    size_t size = 1;
    while (size < 2 * n - 1) {
        size *= 2;
    }
    return size;
}

// e^(-j*2*pi*i/size) for i = 0 .. size/2 - 1, interleaved.
std::vector<double> s_Turns(size_t size)
{
    std::vector<double> turns(size);
    for (size_t i = 0; i < size / 2; ++i) {
        const double angle = kPi * (static_cast<double>(2 * i) / static_cast<double>(size));
        turns[2 * i] = std::cos(angle);
        turns[2 * i + 1] = -std::sin(angle);
    }
    return turns;
}

// Radix-2 decimation in time of size points (a power of two), each twiddle
// taken from the exact values of s_Turns (conjugated for the inverse,
// isign -1). The chirp transform's convolution runs through three
// transforms: on a constant input, the twiddle recurrence of
// s_Radix2Transform left errors of 20 to 55 roundings of the largest
// output there, exact twiddles 2 to 4.
void s_TableTransform(double* data, size_t size, const double* turns, int isign)
{
    for (size_t i = 0, j = 0; i < size; ++i) {
        if (j > i) {
            std::swap(data[2 * i], data[2 * j]);
            std::swap(data[2 * i + 1], data[2 * j + 1]);
        }
        size_t bit = size / 2; // j counts up in bit-reversed order
        while ((j & bit) != 0) {
            j ^= bit;
            bit /= 2;
        }
        j |= bit;
    }
    const double sign = isign == 1 ? 1.0 : -1.0;
    for (size_t span = 1; span < size; span *= 2) {
        const size_t step = size / (2 * span); // twiddle m of this stage: turn m * step
        for (size_t start = 0; start < size; start += 2 * span) {
            for (size_t m = 0; m < span; ++m) {
                const double wr = turns[2 * m * step];
                const double wi = sign * turns[2 * m * step + 1];
                double* a = data + 2 * (start + m);
                double* b = a + 2 * span;
                const double tr = wr * b[0] - wi * b[1];
                const double ti = wr * b[1] + wi * b[0];
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
        }
    }
}

// What a chirp transform of n points needs besides its data, in one array:
// the chirp (2n doubles); the transform of its conjugate over
// t = -(n - 1) .. n - 1, negative t wrapped to size + t (2 * size doubles);
// the turns of the transforms (size doubles).
struct ChirpTables {
    const double* chirp;
    const double* kernel;
    const double* turns;

    ChirpTables(const std::vector<double>& tables, size_t n, size_t size)
        : chirp(tables.data()), kernel(chirp + 2 * n), turns(kernel + 2 * size)
    {
    }
};

std::vector<double> s_ChirpTables(size_t n, size_t size, int isign)
{
    std::vector<double> tables = s_Chirp(n, s_KernelSign(isign));
    tables.resize(2 * n + 2 * size, 0.0);
    const std::vector<double> turns = s_Turns(size);
    tables.insert(tables.end(), turns.begin(), turns.end());
    double* kernel = tables.data() + 2 * n;
    for (size_t t = 0; t < n; ++t) {
        for (size_t at : {t, (size - t) % size}) {
            kernel[2 * at] = tables[2 * t];
            kernel[2 * at + 1] = -tables[2 * t + 1];
        }
    }
    s_TableTransform(kernel, size, kernel + 2 * size, 1);
    return tables;
}

// The start of every key under which a set-up scope keeps what this block
// made: the block's name and the kind of what is kept, ended by a NUL, so
// that keys of two kinds differ before the bytes of their inputs begin.
std::string s_CacheKey(const char* kind)
{
    std::string key = std::string("BesselLPF ") + kind;
    key.push_back('\0');
    return key;
}

template <class T>
void s_AppendBits(std::string& key, const T& value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A table that depends on a size alone, which every filter of a model shares
// (they have one size): a set-up scope keeps it, under its kind, for the
// filters after the first.
template <class Build>
const std::vector<double>& s_SharedTable(const char* kind, size_t n, int isign,
                                         std::vector<double>& own, Build build)
{
    DFSetupScope* pScope = DFSetupScope::Current();
    std::string key = s_CacheKey(kind);
    s_AppendBits(key, n);
    s_AppendBits(key, isign);
    if (pScope != nullptr) {
        if (const std::vector<double>* pTable = pScope->FindDesign(key)) {
            return *pTable;
        }
    }
    own = build();
    if (pScope != nullptr) {
        pScope->KeepDesign(key, own);
    }
    return own;
}

// Bluestein's transform of a size that is not a power of two. With
// km = (k^2 + m^2 - (k - m)^2) / 2 and the chirp w[t] = e^(sign*j*pi*t^2/n),
// X[k] = w[k] * sum_m (x[m] * w[m]) * conj(w[k - m]): a convolution, which
// transforms of a power-of-two length of at least 2n - 1 compute without
// wrap-around. That costs O(n log n) where the direct sum costs
// n^2 (minutes of AMI_Init at thousands of samples per bit). The result
// differs from the exact sum by rounding only; the tests bound it.
void s_ChirpTransform(double* data, size_t n, int isign)
{
    const size_t size = s_ConvolutionSize(n);
    std::vector<double> own;
    const ChirpTables tables(
        s_SharedTable("chirp tables", n, isign, own, [=] { return s_ChirpTables(n, size, isign); }),
        n, size);
    const double* chirp = tables.chirp;
    std::vector<double> signal(2 * size, 0.0);
    for (size_t m = 0; m < n; ++m) {
        s_Multiply(data + 2 * m, chirp + 2 * m, &signal[2 * m]);
    }
    s_TableTransform(signal.data(), size, tables.turns, 1);
    for (size_t i = 0; i < size; ++i) {
        s_Multiply(&signal[2 * i], tables.kernel + 2 * i, &signal[2 * i]);
    }
    s_TableTransform(signal.data(), size, tables.turns, -1);
    const double scale = 1.0 / static_cast<double>(size); // a power of two: exact
    for (size_t k = 0; k < n; ++k) {
        double* value = &signal[2 * k];
        value[0] *= scale;
        value[1] *= scale;
        s_Multiply(value, chirp + 2 * k, data + 2 * k);
    }
}

// The real parts of the unscaled inverse transform of n values x
// (interleaved), n even: they are the inverse transform of the Hermitian
// part H[k] = (x[k] + conj(x[-k])) / 2, a real sequence, whose even and odd
// samples come out as the real and imaginary parts of one transform of n/2
// points, of Z[k] = (H[k] + H[k + n/2]) + j*e^(j*2*pi*k/n)*(H[k] - H[k + n/2]).
// Half the size: a filter design at a size that is not a power of two
// costs about twice, not four times, one of the next power of two.
std::vector<double> s_InverseRealPartsEven(const double* x, size_t n)
{
    const size_t half = n / 2;
    std::vector<double> own;
    const std::vector<double>& turns =
        s_SharedTable("turns", n, 1, own, [n] { return s_Turns(n); });
    auto hermitian = [x, n](size_t k, double* h) {
        const size_t mirror = (n - k) % n;
        h[0] = 0.5 * (x[2 * k] + x[2 * mirror]);
        h[1] = 0.5 * (x[2 * k + 1] - x[2 * mirror + 1]);
    };
    std::vector<double> z(n);
    for (size_t k = 0; k < half; ++k) {
        double low[2];
        double high[2];
        hermitian(k, low);
        hermitian(k + half, high);
        const double difference[2] = {low[0] - high[0], low[1] - high[1]};
        const double turn[2] = {turns[2 * k], -turns[2 * k + 1]}; // e^(+j*2*pi*k/n)
        double odd[2];
        s_Multiply(difference, turn, odd);
        z[2 * k] = (low[0] + high[0]) - odd[1];
        z[2 * k + 1] = (low[1] + high[1]) + odd[0];
    }
    BesselLPF::fft_rif(z.data(), static_cast<int>(half), -1);
    return z; // sample m at m, as the pairs were packed
}

// The real parts of the unscaled inverse transform of n values (interleaved).
std::vector<double> s_InverseRealParts(const double* x, size_t n)
{
    if (n % 2 == 0) {
        return s_InverseRealPartsEven(x, n);
    }
    std::vector<double> data(x, x + 2 * n);
    BesselLPF::fft_rif(data.data(), static_cast<int>(n), -1);
    std::vector<double> real(n);
    for (size_t m = 0; m < n; ++m) {
        real[m] = data[2 * m];
    }
    return real;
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
        s_ChirpTransform(data, n, isign);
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

bool BesselLPF::Setup()
{
    const char* pFailure = nullptr;
    if (Bandwidth <= 0.0) {
        pFailure = "Bandwidth must be >0";
    } else if (BesselOrder < 1 || BesselOrder > kMaxOrder) {
        pFailure = "BesselOrder must be in [1,6]";
    } else if (SampleRate <= 0.0) {
        pFailure = "SampleRate must be >0";
    } else {
        // Before the size tests: a count above 256 passes the first of them.
        if (NumTaps > kManyTaps) {
            DFErrorHandler::PostWarning(this, "NumTaps is >256, simulation speed may be slow");
        }
        pFailure = s_SizeFailure(NumTaps, FFTSize, false);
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
    if (const char* pFailure = s_SizeFailure(NumTaps, FFTSize, true)) {
        DFErrorHandler::PostError(this, pFailure);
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

// Tap k takes bin (k - M/2) mod N of the scaled inverse transform. Powers
// of two run the full radix-2 inverse, whose taps are, bit for bit, the ones
// every earlier build designed and every stored reference output was made
// with; other sizes compute only the real parts, which are all the taps
// keep.
void BesselLPF::DesignTaps(const std::vector<Complex>& spectrum)
{
    const size_t m = static_cast<size_t>(NumTaps);
    m_DesignedTaps.resize(m);
    if (!s_IsPowerOfTwo(spectrum.size())) {
        const std::vector<double> real =
            s_InverseRealParts(reinterpret_cast<const double*>(spectrum.data()), spectrum.size());
        for (size_t k = 0; k < m; ++k) {
            m_DesignedTaps[k] = real[TapBin(k)] / static_cast<double>(FFTSize);
        }
        return;
    }
    std::vector<Complex> h(spectrum);
    ifft_cx(h, FFTSize, -1);
    for (size_t k = 0; k < m; ++k) {
        m_DesignedTaps[k] = h[TapBin(k)].real();
    }
}

// Bin (k - M/2) mod N, which tap k takes.
size_t BesselLPF::TapBin(size_t k) const
{
    const size_t n = static_cast<size_t>(FFTSize);
    const size_t half = static_cast<size_t>(NumTaps) / 2;
    return k < half ? n - half + k : k - half;
}

std::string BesselLPF::DesignKey() const
{
    std::string key = s_CacheKey("taps");
    s_AppendBits(key, Bandwidth);
    s_AppendBits(key, BesselOrder);
    s_AppendBits(key, NumTaps);
    s_AppendBits(key, SampleRate);
    s_AppendBits(key, FFTSize);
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

// The taps of DesignTaps(SampledResponse()), bit for bit, with less work
// for a power of two: the response is sampled straight into the
// transform's buffer and each tap scaled as the inverse transform scales it
// (no copies of the spectrum). Other sizes take the same steps.
void BesselLPF::DesignTapsDirect()
{
    if (!s_IsPowerOfTwo(static_cast<size_t>(FFTSize))) {
        DesignTaps(SampledResponse());
        return;
    }
    const double norm = kNorm[s_OrderIndex(BesselOrder)];
    const Complex dc = BesselPoly(BesselOrder, Complex(0.0, 0.0));
    const size_t n = static_cast<size_t>(FFTSize);
    const size_t m = static_cast<size_t>(NumTaps);
    std::vector<double> data(2 * n);
    for (size_t k = 0; k < n; ++k) {
        const Complex h = ResponseBin(static_cast<int>(k), norm, dc);
        data[2 * k] = h.real();
        data[2 * k + 1] = h.imag();
    }
    fft_rif(data.data(), FFTSize, -1);
    m_DesignedTaps.resize(m);
    for (size_t k = 0; k < m; ++k) {
        m_DesignedTaps[k] = data[2 * TapBin(k)] / static_cast<double>(FFTSize);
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
