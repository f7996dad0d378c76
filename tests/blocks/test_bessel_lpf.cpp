#include "BesselLPF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "BlockReadiness.h"
#include "DFSetupScope.h"
#include "ProcessSupport.h"
#include "Wiring.h"

namespace QuorvelixModelBuilder {
namespace {

using QvTest::StderrOf;
using Wire = QvTest::Wire<double>;
using Complex = std::complex<double>;
using LComplex = std::complex<long double>;

constexpr long double kPiL = 3.141592653589793238462643383279502884L;

struct Design {
    int order;
    double sampleRate;
    double bandwidth;
    int numTaps;
    int fftSize;
};

void Apply(BesselLPF& filter, const Design& d)
{
    filter.BesselOrder = d.order;
    filter.SampleRate = d.sampleRate;
    filter.Bandwidth = d.bandwidth;
    filter.NumTaps = d.numTaps;
    filter.FFTSize = d.fftSize;
}

// theta_n(s) from the closed form of its coefficients,
// a_k = (2n - k)! / (2^(n - k) k! (n - k)!), not from a table.
LComplex ReverseBessel(int n, LComplex s)
{
    auto factorial = [](int k) {
        long double f = 1;
        for (int i = 2; i <= k; ++i)
            f *= i;
        return f;
    };
    LComplex sum = 0;
    for (int k = 0; k <= n; ++k) {
        const long double a =
            factorial(2 * n - k) / (std::pow(2.0L, n - k) * factorial(k) * factorial(n - k));
        sum += a * std::pow(s, k);
    }
    return sum;
}

// The 3 dB points the design uses, by order.
long double Norm(int order)
{
    static const long double norms[] = {2.703L, 1.0L, 1.361L, 1.765L, 2.114L, 2.427L, 2.703L};
    return norms[order >= 1 && order <= 6 ? order : 0];
}

struct ReferenceTap {
    int k;
    long double value;
};

// The design recomputed: the sampled response and a direct inverse DFT, both
// in long double, tap k taken from bin (k - M/2) mod N. Every stride-th tap
// and the last: a sample of a design of many thousand taps, whose full sums
// would cost seconds.
std::vector<ReferenceTap> ReferenceTaps(const Design& d, int stride)
{
    const int n = d.fftSize;
    const int order = d.order >= 1 && d.order <= 6 ? d.order : 6;
    std::vector<LComplex> H(n);
    std::vector<LComplex> kernel(n); // e^(+j*2*pi*r/n)
    for (int k = 0; k < n; ++k) {
        const long double angle = 2 * kPiL * k / n;
        kernel[k] = LComplex(std::cos(angle), std::sin(angle));
        if (n % 2 == 0 && k == n / 2)
            continue;
        const int f = 2 * k < n ? k : k - n; // signed frequency index
        const long double w =
            (static_cast<long double>(f) / n) * d.sampleRate / (0.5L * d.bandwidth) * Norm(d.order);
        H[k] = ReverseBessel(order, 0) / ReverseBessel(order, LComplex(0, w));
    }
    std::vector<ReferenceTap> taps;
    for (int k = 0; k < d.numTaps;
         k = k + stride < d.numTaps || k == d.numTaps - 1 ? k + stride : d.numTaps - 1) {
        const int bin = ((k - d.numTaps / 2) % n + n) % n;
        LComplex h = 0;
        int r = 0; // bin * m mod n
        for (int m = 0; m < n; ++m) {
            h += H[m] * kernel[r];
            r += bin;
            if (r >= n)
                r -= n;
        }
        h /= static_cast<long double>(n);
        EXPECT_LT(std::abs(h.imag()), 1e-12L)
            << "the sampled response must be that of a real filter";
        taps.push_back({k, h.real()});
    }
    return taps;
}

// The same taps in closed form, every one, for a response flat to rounding:
// a bandwidth so large (TMDS's CTLE low-pass: 1e30 Hz) that every w is
// below 1e-12. Then H[k] = 1 - j*c*f(k), c = w / f the same at every bin,
// up to terms in w^2 (below 1e-24), and with the Nyquist bin empty the real
// part of the scaled inverse transform at signed bin m is
//   [m = 0] - (-1)^m / N - (-1)^m * (c / 2) * cot(pi * m / N)   (no cot at m = 0),
// from the sum of f * sin(f * x) over f = 1 .. N/2 - 1. O(M) instead of the
// direct sum's O(M * N): the design at 16,000 samples per bit is checked in
// milliseconds. Even N only.
std::vector<ReferenceTap> FlatResponseTaps(const Design& d)
{
    const int n = d.fftSize;
    const long double c = (1.0L / n) * d.sampleRate / (0.5L * d.bandwidth) * Norm(d.order);
    EXPECT_LT(c * n / 2, 1e-12L) << "the response is not flat to rounding";
    EXPECT_EQ(n % 2, 0);
    std::vector<ReferenceTap> taps;
    for (int k = 0; k < d.numTaps; ++k) {
        const int m = k - d.numTaps / 2; // signed bin, |m| < N/2
        const long double sign = m % 2 == 0 ? 1.0L : -1.0L;
        long double value = (m == 0 ? 1.0L : 0.0L) - sign / n;
        if (m != 0) {
            value -= sign * (c / 2) / std::tan(kPiL * m / n);
        }
        taps.push_back({k, value});
    }
    return taps;
}

TEST(BesselLPF, SetupPostsOnlyTheFirstFailingCheck)
{
    const struct {
        Design design;
        const char* text;
    } cases[] = {
        {{5, 1e9, 0.0, 16, 64}, "Bandwidth must be >0\n"},
        {{5, 1e9, -1.0, 2, 8}, "Bandwidth must be >0\n"},
        {{0, 1e9, 1e8, 16, 64}, "BesselOrder must be in [1,6]\n"},
        {{7, 0.0, 1e8, 16, 64}, "BesselOrder must be in [1,6]\n"},
        {{5, 0.0, 1e8, 16, 64}, "SampleRate must be >0\n"},
        {{5, 1e9, 1e8, 2, 64}, "NumTaps must be >=3\n"},
        {{5, 1e9, 1e8, 3, 8}, "FFTSize must be >=16\n"},
        {{5, 1e9, 1e8, 32, 32}, "NumTaps must be < FFTSize\n"},
        {{5, 1e9, 1e8, 300, 256},
         "NumTaps is >256, simulation speed may be slow\nNumTaps must be < FFTSize\n"},
    };
    for (const auto& c : cases) {
        BesselLPF filter;
        Apply(filter, c.design);
        bool ok = true;
        EXPECT_EQ(StderrOf([&] { ok = filter.Setup(); }), c.text);
        EXPECT_FALSE(ok);
    }
}

// Initialize reached without Setup refuses only the sizes the design
// indexes by, with Setup's texts; a transform below 16 points designs.
TEST(BesselLPF, InitializeWithoutSetupRefusesSizesTheDesignCannotIndex)
{
    const struct {
        Design design;
        const char* text; // empty: designs
    } cases[] = {
        {{5, 1e9, 1e8, 2, 64}, "NumTaps must be >=3\n"},
        {{5, 1e9, 1e8, 2, 2}, "NumTaps must be >=3\n"},
        {{5, 1e9, 1e8, 32, 32}, "NumTaps must be < FFTSize\n"},
        {{5, 1e9, 1e8, 3, 8}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "M " << c.design.numTaps << " N " << c.design.fftSize);
        BesselLPF filter;
        Apply(filter, c.design);
        bool ok = false;
        EXPECT_EQ(StderrOf([&] { ok = filter.Initialize(); }), c.text);
        EXPECT_EQ(ok, std::string(c.text).empty());
    }
}

TEST(BesselLPF, ManyTapsWarnAndSucceed)
{
    BesselLPF filter;
    Apply(filter, {5, 1e9, 1e8, 300, 512});
    bool ok = false;
    EXPECT_EQ(StderrOf([&] { ok = filter.Setup(); }),
              "NumTaps is >256, simulation speed may be slow\n");
    EXPECT_TRUE(ok);
}

// How far the designed taps may lie from the exact design, N the transform
// size: each tap within DBL_EPSILON * log2(N) / 2 of it (the response peaks
// at 1, so a tap is at most 1), and the sum of their errors, which bounds
// how far an output sample can move per unit of input, within
// 2 * DBL_EPSILON * sqrt(N). Both grow with the transform, as rounding in a
// transform does: TMDS's CTLE low-pass, flat to rounding and so the largest
// of the responses, sums 1.09e-14 at 1,000 samples per bit (N = 8,000) and
// 4.12e-14 at 16,000 (N = 128,000), about 0.54 * DBL_EPSILON * sqrt(N) at
// every count measured, its worst tap 7.1e-16 and 9.7e-16 (half the tap
// bound); the smallest sizes come nearest the summed bound (N = 17: 0.53 of
// it).
long double TapBound(int n)
{
    return std::numeric_limits<double>::epsilon() * std::log2(static_cast<long double>(n)) / 2;
}

long double SummedBound(int n)
{
    return 2 * std::numeric_limits<double>::epsilon() * std::sqrt(static_cast<long double>(n));
}

// Powers of two take the radix-2 transform, every other size Bluestein's
// chirp transform (even sizes as one of half the size); both must stay
// within rounding of the exact design (the bounds above). Where every tap is
// checked, their summed error too. Rows: small and odd sizes, as many taps
// as the size allows, the FRL slew filters at 1,024, 1,000 and 8,000
// samples per bit, few taps of a large transform, and TMDS's CTLE low-pass
// (bandwidth 1e30 Hz) at 16, 20, 1,000, 16,000 and 16,384 samples per bit,
// every tap against the closed form of its flat response.
TEST(BesselLPF, TapsStayWithinRoundingOfTheExactDesign)
{
    // stride: every stride-th tap against the direct long-double design; 0:
    // every tap against FlatResponseTaps.
    const struct {
        Design design;
        int stride;
    } rows[] = {
        {{5, 1.0, 0.25, 32, 128}, 1},
        {{5, 1.0, 0.25, 33, 128}, 1},
        {{1, 1.6e11, 2e10, 3, 16}, 1},
        {{2, 1.6e11, 2e10, 16, 64}, 1},
        {{3, 2.56e11, 8e10, 64, 256}, 1},
        {{4, 1.0, 0.1, 255, 256}, 1},
        {{6, 1.0, 0.4, 20, 1024}, 1},
        {{5, 8.192e12, 1.2e10, 2048, 8192}, 7},
        {{5, 1.2e11, 1e10, 40, 160}, 1},
        {{5, 1.44e11, 2e10, 48, 192}, 1},
        {{6, 1.0, 0.3, 16, 17}, 1},
        {{3, 1.0, 0.2, 21, 45}, 1},
        {{0, 1.0, 0.25, 10, 24}, 1},
        {{4, 1.0, 0.2, 99, 100}, 1},
        {{5, 6e12, 1.2e10, 2000, 8000}, 1},
        {{5, 6e12, 1.5e10, 40, 40000}, 1},
        {{6, 6e12, 2.5e10, 41, 40001}, 1},
        {{5, 4.8e13, 1.2e10, 16000, 64000}, 97},
        {{5, 9.6e10, 1e30, 32, 128}, 0},
        {{5, 1.2e11, 1e30, 40, 160}, 0},
        {{5, 6e12, 1e30, 2000, 8000}, 0},
        {{5, 9.6e13, 1e30, 32000, 128000}, 0},
        {{5, 9.8304e13, 1e30, 32768, 131072}, 0},
    };
    for (const auto& row : rows) {
        const Design& d = row.design;
        SCOPED_TRACE(testing::Message() << "order " << d.order << " bandwidth " << d.bandwidth
                                        << " M " << d.numTaps << " N " << d.fftSize);
        BesselLPF filter;
        Apply(filter, d);
        ASSERT_TRUE(filter.Initialize());
        ASSERT_EQ(filter.m_DesignedTaps.size(), static_cast<size_t>(d.numTaps));
        long double errors = 0;
        for (const ReferenceTap& tap :
             row.stride == 0 ? FlatResponseTaps(d) : ReferenceTaps(d, row.stride)) {
            const long double error = std::fabs(filter.m_DesignedTaps[tap.k] - tap.value);
            EXPECT_LE(error, TapBound(d.fftSize)) << "tap " << tap.k;
            errors += error;
        }
        if (row.stride <= 1) {
            EXPECT_LE(errors, SummedBound(d.fftSize));
        }
    }
}

// The taps a filter designs on its own, with no set-up scope in force.
std::vector<double> PlainTaps(const Design& d)
{
    BesselLPF filter;
    Apply(filter, d);
    EXPECT_TRUE(filter.Initialize());
    return filter.m_DesignedTaps;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// FNV-1a over the bits of the taps.
uint64_t BitsDigest(const std::vector<double>& taps)
{
    uint64_t digest = 14695981039346656037ull;
    for (double tap : taps) {
        uint64_t bits = 0;
        std::memcpy(&bits, &tap, sizeof bits);
        for (int byte = 0; byte < 8; ++byte) {
            digest = (digest ^ ((bits >> (8 * byte)) & 0xff)) * 1099511628211ull;
        }
    }
    return digest;
}

// The radix-2 design gives the taps it always gave, bit for bit, with and
// without a set-up scope: the digests were taken before sizes that are not
// a power of two changed transform. Rows: the FRL slew filters at 16 and
// 1,024 samples per bit, as many taps as the size allows, few of many.
TEST(BesselLPF, PowerOfTwoDesignsKeepTheirBits)
{
    const struct {
        Design design;
        uint64_t digest;
    } rows[] = {
        {{5, 1.0, 0.25, 32, 128}, 0xb819655835a4acecull},
        {{5, 1.6e11, 1.5e10, 32, 128}, 0xf5b19a752a402e95ull},
        {{4, 1.0, 0.1, 255, 256}, 0x4d67ad3a78af7db2ull},
        {{6, 1.0, 0.4, 20, 1024}, 0x64e123021c9c9985ull},
        {{5, 8.192e12, 1.2e10, 2048, 8192}, 0x1cbe5958dd30c172ull},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "M " << row.design.numTaps << " N " << row.design.fftSize);
        EXPECT_EQ(BitsDigest(PlainTaps(row.design)), row.digest);
        DFSetupScope scope;
        BesselLPF filter;
        Apply(filter, row.design);
        ASSERT_TRUE(filter.Initialize());
        EXPECT_EQ(BitsDigest(filter.m_DesignedTaps), row.digest);
    }
}

// In a set-up scope a design is made once per distinct set of inputs (by the
// direct design) and taken from the scope by every later filter of the same
// inputs; a filter that differs in any one input (rows 2 to 6 each change
// one input of the first) designs its own. Every filter, first or later, has
// exactly the taps it designs alone along the plain path, bit for bit: sizes
// that are powers of two and others, tap counts that are and are not
// multiples of four, the FRL slew filters at 1,000 samples per bit, a
// bandwidth that makes the filter a delay, responses that are not numbers
// or not finite, as many taps as the size allows, and large transforms. The
// tables of a size that is not a power of two are kept in the scope too:
// rows 8 and 9 share a size, so the second takes the first's.
TEST(BesselLPF, FiltersInASetupScopeShareEqualDesignsBitForBit)
{
    const Design designs[] = {
        {5, 1.6e11, 1.5e10, 32, 128},
        {5, 1.6e11, 1.5e10, 33, 128},
        {5, 1.6e11, 1.5e10, 32, 160},
        {4, 1.6e11, 1.5e10, 32, 128},
        {5, 1.6e11, 1.7e10, 32, 128},
        {5, 1.7e11, 1.5e10, 32, 128},
        {3, 1.0, 0.2, 21, 45},
        {5, 6e12, 1.2e10, 2000, 8000},
        {5, 6e12, 1.8e10, 2000, 8000},
        {6, 1.0, 0.3, 19, 127},
        {5, 1.6e11, 1e30, 32, 128},
        {5, std::nan(""), 1.5e10, 30, 100},
        {5, 1.6e11, std::numeric_limits<double>::infinity(), 33, 64},
        {5, 1.6e11, std::numeric_limits<double>::infinity(), 33, 65},
        {5, 1e308, 1e-300, 12, 50},
        {3, 1.0, 0.2, 44, 45},
        {4, 1.0, 0.2, 99, 100},
        {5, 6e12, 1.5e10, 40, 40000},
        {6, 6e12, 2.5e10, 41, 40001},
        {4, 1.0, 0.2, 4095, 4096},
        {5, 6e12, 1.5e10, 65535, 65536},
    };
    std::vector<std::vector<double>> plain;
    for (const Design& d : designs) {
        plain.push_back(PlainTaps(d));
    }
    DFSetupScope scope;
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(designs); ++i) {
            SCOPED_TRACE(testing::Message() << "design " << i << ", round " << round);
            BesselLPF filter;
            Apply(filter, designs[i]);
            ASSERT_TRUE(filter.Initialize());
            EXPECT_TRUE(SameBits(filter.m_DesignedTaps, plain[i]));
            EXPECT_NE(scope.FindDesign(filter.DesignKey()), nullptr);
        }
    }
}

// A scope is the opening thread's, until it closes: a filter outside it, or
// on another thread, designs on its own, and scopes nest.
TEST(BesselLPF, ASetupScopeHoldsOnlyOnItsThreadAndUntilItCloses)
{
    const Design d = {5, 1.6e11, 1.5e10, 32, 128};
    BesselLPF filter;
    Apply(filter, d);
    {
        DFSetupScope outer;
        {
            DFSetupScope inner;
            EXPECT_EQ(DFSetupScope::Current(), &inner);
            ASSERT_TRUE(filter.Initialize());
            EXPECT_NE(inner.FindDesign(filter.DesignKey()), nullptr);
            std::thread([] { EXPECT_EQ(DFSetupScope::Current(), nullptr); }).join();
        }
        EXPECT_EQ(DFSetupScope::Current(), &outer);
        EXPECT_EQ(outer.FindDesign(filter.DesignKey()), nullptr);
    }
    EXPECT_EQ(DFSetupScope::Current(), nullptr);
}

// The warning of a long filter is written once per scope, however many
// filters post it; without a scope each filter writes it.
TEST(BesselLPF, ManyTapsWarnOncePerSetupScope)
{
    const std::string warning = "NumTaps is >256, simulation speed may be slow\n";
    BesselLPF filters[3];
    for (BesselLPF& f : filters) {
        Apply(f, {5, 1e9, 1e8, 300, 512});
    }
    auto setUpAll = [&filters] {
        for (BesselLPF& f : filters) {
            EXPECT_TRUE(f.Setup());
        }
    };
    EXPECT_EQ(StderrOf(setUpAll), warning + warning + warning);
    EXPECT_EQ(StderrOf([&] {
                  DFSetupScope scope;
                  setUpAll();
                  setUpAll();
              }),
              warning);
    EXPECT_EQ(StderrOf([&] {
                  DFSetupScope scope;
                  setUpAll();
              }),
              warning)
        << "a new scope writes it again";
}

TEST(BesselLPF, OrderFiveReferenceShape)
{
    BesselLPF filter;
    Apply(filter, {5, 1.0, 0.25, 32, 128});
    ASSERT_TRUE(filter.Setup());
    ASSERT_TRUE(filter.Initialize());
    const std::vector<double>& taps = filter.m_DesignedTaps;
    EXPECT_NEAR(std::accumulate(taps.begin(), taps.end(), 0.0), 1.0, 1e-5);
    const auto peak = std::max_element(taps.begin(), taps.end());
    EXPECT_EQ(peak - taps.begin(), 16 + 3);
    EXPECT_NEAR(*peak, 0.35, 0.01);
}

// With every w practically 0 the response is 1 except the empty Nyquist bin:
// a delay of M/2 samples with a small alternating ripple.
TEST(BesselLPF, HugeBandwidthIsADelay)
{
    for (int n : {64, 160}) {
        BesselLPF filter;
        Apply(filter, {5, 1.6e11, 1e30, 32, n});
        ASSERT_TRUE(filter.Initialize());
        for (int k = 0; k < 32; ++k) {
            const int distance = k - 16;
            const double expected =
                distance == 0 ? 1.0 - 1.0 / n : (distance % 2 != 0 ? 1.0 : -1.0) / n;
            EXPECT_NEAR(filter.m_DesignedTaps[k], expected, 1e-15) << n << " " << k;
        }
    }
}

TEST(BesselLPF, ImpulseComesOutAsTheTapsInOrder)
{
    BesselLPF filter;
    Wire in, out;
    in.Bind(filter.Input);
    out.Bind(filter.Output);
    Apply(filter, {4, 1.0, 0.3, 9, 32});
    ASSERT_TRUE(filter.Setup());
    ASSERT_TRUE(filter.Initialize());
    for (int k = 0; k < 20; ++k) {
        in.value = k == 0 ? 1.0 : 0.0;
        ASSERT_TRUE(filter.Run());
        EXPECT_EQ(out.value, k < 9 ? filter.m_DesignedTaps[k] : 0.0) << k;
    }
}

TEST(BesselLPF, RepeatedInitializeKeepsTheDelayLine)
{
    BesselLPF filter;
    Wire in, out;
    in.Bind(filter.Input);
    out.Bind(filter.Output);
    Apply(filter, {5, 1.0, 0.25, 8, 32});
    ASSERT_TRUE(filter.Initialize());
    for (int k = 1; k <= 3; ++k) {
        in.value = k;
        ASSERT_TRUE(filter.Run());
    }
    const std::vector<double> line = filter.m_DelayLine;
    ASSERT_TRUE(filter.Initialize());
    EXPECT_EQ(filter.m_DelayLine, line);
    EXPECT_EQ(filter.m_iDelayIndex, 0);
}

TEST(BesselLPF, RunNeedsASuccessfulInitialize)
{
    const std::string notReady = std::string(kRunWithoutInitializeText) + "\n";
    BesselLPF filter;
    Wire in, out;
    in.Bind(filter.Input);
    out.Bind(filter.Output);
    bool ok = true;
    EXPECT_EQ(StderrOf([&] { ok = filter.Run(); }), notReady);
    EXPECT_FALSE(ok);
    Apply(filter, {5, 1.0, 0.25, 16, 16});
    EXPECT_EQ(StderrOf([&] { ok = filter.Initialize(); }), "NumTaps must be < FFTSize\n");
    EXPECT_FALSE(ok);
    filter.NumTaps = 0;
    EXPECT_EQ(StderrOf([&] { ok = filter.Initialize(); }), "NumTaps must be >=3\n");
    EXPECT_EQ(StderrOf([&] { ok = filter.Run(); }), notReady);
    EXPECT_FALSE(ok);
    filter.NumTaps = 8;
    ASSERT_TRUE(filter.Initialize());
    EXPECT_TRUE(filter.Run());
    ASSERT_TRUE(filter.Finalize());
    EXPECT_EQ(StderrOf([&] { ok = filter.Run(); }), notReady);
    EXPECT_FALSE(ok);
}

// Filters of one group, each also built a second time to run alone.
struct GroupCase {
    const char* what;
    std::vector<Design> designs;
    std::vector<int> warmUp; // samples a filter runs alone before the group starts
    size_t notReady;         // index of a filter left without Initialize; npos for none
};

// RunGroup must give every filter the samples (bit for bit) and texts that
// its own Run gives, whether the group runs in step or falls back.
TEST(BesselLPF, GroupRunEqualsEachFilterRunningAlone)
{
    constexpr size_t kN = 3;
    const size_t none = static_cast<size_t>(-1);
    const GroupCase cases[] = {
        {"in step",
         {{4, 1.0, 0.3, 9, 32}, {6, 1.0, 0.125, 9, 32}, {1, 2.0, 0.7, 9, 24}},
         {0, 0, 0},
         none},
        {"tap counts differ",
         {{4, 1.0, 0.3, 9, 32}, {6, 1.0, 0.125, 12, 32}, {1, 2.0, 0.7, 9, 24}},
         {0, 0, 0},
         none},
        {"delay positions differ",
         {{4, 1.0, 0.3, 9, 32}, {6, 1.0, 0.125, 9, 32}, {1, 2.0, 0.7, 9, 24}},
         {0, 2, 0},
         none},
        {"one not ready",
         {{4, 1.0, 0.3, 9, 32}, {6, 1.0, 0.125, 9, 32}, {1, 2.0, 0.7, 9, 24}},
         {0, 0, 0},
         1},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.what);
        BesselLPF alone[kN], grouped[kN];
        Wire aloneIn[kN], aloneOut[kN], groupIn[kN], groupOut[kN];
        for (size_t f = 0; f < kN; ++f) {
            for (auto [filter, in, out] : {std::tuple(&alone[f], &aloneIn[f], &aloneOut[f]),
                                           std::tuple(&grouped[f], &groupIn[f], &groupOut[f])}) {
                in->Bind(filter->Input);
                out->Bind(filter->Output);
                Apply(*filter, c.designs[f]);
                ASSERT_TRUE(filter->Setup());
                if (f != c.notReady) {
                    ASSERT_TRUE(filter->Initialize());
                }
                for (int k = 0; k < c.warmUp[f]; ++k) {
                    in->value = 0.25 * (k + 1);
                    filter->Run();
                }
            }
        }
        for (int n = 0; n < 40; ++n) {
            for (size_t f = 0; f < kN; ++f) {
                aloneIn[f].value = groupIn[f].value =
                    std::sin(0.7 * n + static_cast<double>(f)) + (n % 5 == 0 ? 1.0 : 0.0);
            }
            bool aloneOk = true;
            bool groupOk = true;
            const std::string aloneText = StderrOf([&] {
                for (BesselLPF& filter : alone) {
                    aloneOk &= filter.Run();
                }
            });
            const std::string groupText = StderrOf([&] {
                groupOk = BesselLPF::RunGroup<kN>({&grouped[0], &grouped[1], &grouped[2]});
            });
            ASSERT_EQ(groupOk, aloneOk);
            ASSERT_EQ(groupText, aloneText);
            for (size_t f = 0; f < kN; ++f) {
                ASSERT_EQ(std::memcmp(&groupOut[f].value, &aloneOut[f].value, sizeof(double)), 0)
                    << "filter " << f << " sample " << n;
            }
        }
    }
}

// A forward DFT written out, to check both transform paths on any data.
std::vector<LComplex> DirectDft(const std::vector<Complex>& x, int sign)
{
    const size_t n = x.size();
    std::vector<LComplex> X(n);
    for (size_t k = 0; k < n; ++k) {
        for (size_t m = 0; m < n; ++m) {
            X[k] += LComplex(x[m]) * std::exp(LComplex(0, sign * 2 * kPiL * ((k * m) % n) / n));
        }
    }
    return X;
}

TEST(BesselLPF, TransformsAgreeWithTheDftForAnySize)
{
    for (int n : {1, 2, 8, 64, 12, 45, 160}) {
        std::vector<Complex> x(n);
        for (int i = 0; i < n; ++i)
            x[i] = Complex(std::sin(1.3 * i + 0.2), std::cos(0.7 * i * i));
        for (int isign : {1, -1}) {
            std::vector<double> data(2 * n);
            for (int i = 0; i < n; ++i) {
                data[2 * i] = x[i].real();
                data[2 * i + 1] = x[i].imag();
            }
            BesselLPF::fft_rif(data.data(), n, isign);
            const std::vector<LComplex> X = DirectDft(x, isign == 1 ? -1 : 1);
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(data[2 * k], static_cast<double>(X[k].real()), 1e-11) << n << " " << k;
                EXPECT_NEAR(data[2 * k + 1], static_cast<double>(X[k].imag()), 1e-11)
                    << n << " " << k;
            }
            std::vector<Complex> scaled = x;
            BesselLPF::ifft_cx(scaled, n, isign);
            const double scale = isign == 1 ? 1.0 : 1.0 / n;
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(scaled[k].real(), static_cast<double>(X[k].real()) * scale, 1e-11);
            }
        }
    }
}

TEST(BesselLPF, TransformIgnoresCountsOutsideTheArray)
{
    const std::vector<Complex> original{{1, 2}, {3, 4}, {5, 6}};
    for (int n : {0, -4, 4}) {
        std::vector<Complex> data = original;
        BesselLPF::fft_cx(data, n, 1);
        EXPECT_EQ(data, original) << n;
    }
}

} // namespace
} // namespace QuorvelixModelBuilder
