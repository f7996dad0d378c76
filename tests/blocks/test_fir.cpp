#include "FIR.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "BlockReadiness.h"
#include "ProcessSupport.h"

namespace QuorvelixModelBuilder {
namespace {

using QvTest::StderrOf;
using Complex = std::complex<double>;

// A filter with input storage of D items and output storage of I items,
// fed firing by firing.
template <typename T, bool bExport = false>
struct FirFixture {
    // The filter gets a pointer to the fixture's taps, which are declared before it and so outlive
    // it.
    FirFixture(std::vector<T> coefficients, int d, int i, int phase) : taps(std::move(coefficients))
    {
        fir.m_Taps = taps.data();
        fir.m_iNumTaps = static_cast<int>(taps.size());
        fir.Decimation = d;
        fir.Interpolation = i;
        fir.DecimationPhase = phase;
    }
    bool Start()
    {
        // Leaving here on failure keeps a zero or negative rate from being used as a buffer size
        // below.
        if (!fir.Setup())
            return false;
        inputs.assign(fir.Decimation, T());
        outputs.assign(fir.Interpolation, T());
        // The filter reads and writes these vectors in place, so Filter may change their contents
        // but not their size.
        fir.m_input.SetBuffer(inputs.data(), inputs.size(), inputs.size(), 0);
        fir.m_output.SetBuffer(outputs.data(), outputs.size(), outputs.size(), 0);
        return fir.Initialize();
    }
    // Pushes the whole signal through, D inputs per firing, and collects
    // every output.
    std::vector<T> Filter(const std::vector<T>& x)
    {
        std::vector<T> y;
        // Start must have succeeded first: with an empty input buffer the step would be 0 and the
        // loop would not end. Samples at the end that do not fill a whole firing are left out.
        for (size_t f = 0; f + inputs.size() <= x.size(); f += inputs.size()) {
            std::copy(x.begin() + f, x.begin() + f + inputs.size(), inputs.begin());
            EXPECT_TRUE(fir.Run());
            y.insert(y.end(), outputs.begin(), outputs.end());
        }
        return y;
    }

    std::vector<T> taps;
    std::vector<T> inputs;
    std::vector<T> outputs;
    FIR<T, bExport> fir;
};

// The textbook resampler: upsample by I with zeros, convolve, keep every
// D-th sample starting at the phase.
template <typename T>
std::vector<T> Resample(const std::vector<T>& x, const std::vector<T>& h, int D, int I, int phase,
                        size_t count)
{
    std::vector<T> y(count);
    for (size_t q = 0; q < count; ++q) {
        // Position in the upsampled stream. With D 3, I 2 and phase 2, output 1 sits at 5; taps 1,
        // 3 and 5 then meet x[2], x[1] and x[0], and the other taps meet inserted zeros.
        const long j = static_cast<long>(q) * D + phase;
        for (long k = 0; k < static_cast<long>(h.size()); ++k) {
            const long u = j - k;
            // Positions before the signal, between its samples or past its end count as zero. The
            // sign is tested first, so the conversion to size_t sees no negative number.
            if (u >= 0 && u % I == 0 && static_cast<size_t>(u / I) < x.size()) {
                y[q] += h[k] * x[u / I];
            }
        }
    }
    return y;
}

TEST(FIR, SetupPostsEveryFailingCheckInOrder)
{
    double taps[3] = {1, 2, 3};
    // One bad value can fail several checks. Decimation 0 with phase 0 also breaks phase <
    // decimation, but phase -1 does not, since -1 < 0; with decimation -2 the phase -1 breaks both
    // phase rules.
    const struct {
        int numTaps;
        bool withTaps;
        int d, phase, i;
        const char* text;
    } cases[] = {
        {0, false, 1, 0, 1, "There must be at least one Tap\n"},
        {3, true, 0, 0, 1, "Decimation must be > 0\nDecimationPhase must be < Decimation ratio\n"},
        {3, true, 1, -1, 0, "DecimationPhase must be >= 0\nInterpolation must be > 0\n"},
        {3, true, 0, -1, 1, "Decimation must be > 0\nDecimationPhase must be >= 0\n"},
        {3, true, -2, -1, 1,
         "Decimation must be > 0\nDecimationPhase must be >= 0\nDecimationPhase must be < Decimation ratio\n"},
        {3, true, 2, 2, 1, "DecimationPhase must be < Decimation ratio\n"},
        {3, false, 1, 0, 1, "The tap array m_Taps is not set.\n"},
    };
    for (const auto& c : cases) {
        FIR<double, false> fir;
        fir.m_iNumTaps = c.numTaps;
        fir.m_Taps = c.withTaps ? taps : nullptr;
        fir.Decimation = c.d;
        fir.DecimationPhase = c.phase;
        fir.Interpolation = c.i;
        bool ok = true;
        EXPECT_EQ(StderrOf([&] { ok = fir.Setup(); }), c.text);
        EXPECT_FALSE(ok);
    }
}

TEST(FIR, SetupDerivesRatesAndHistoryDepth)
{
    // Taps per phase is the tap count divided by I, rounded up: 5 taps at I 2 give 3, 7 give 4,
    // and 1 tap at I 3 still gives 1.
    const struct {
        int numTaps, d, i;
        size_t depth;
        int tapsPerPhase;
    } cases[] = {{2, 1, 1, 4, 2}, {5, 1, 2, 4, 3}, {7, 3, 2, 7, 4}, {1, 1, 3, 2, 1}};
    for (const auto& c : cases) {
        FirFixture<double> f(std::vector<double>(c.numTaps, 1.0), c.d, c.i, 0);
        ASSERT_TRUE(f.fir.Setup());
        EXPECT_EQ(f.fir.m_History.GetHistoryDepth(), c.depth);
        EXPECT_EQ(f.fir.m_iTapsPerPhase, c.tapsPerPhase);
        EXPECT_EQ(f.fir.m_input.GetRate(), static_cast<size_t>(c.d));
        EXPECT_EQ(f.fir.m_output.GetRate(), static_cast<size_t>(c.i));
    }
}

TEST(FIR, MatchesDirectConvolutionForEveryRateAndPhase)
{
    // The cases include a single tap, more decimation than taps, pure interpolation, and phases at
    // D - 1, the largest value allowed.
    const struct {
        int numTaps, d, i, phase;
    } cases[] = {{2, 1, 1, 0}, {1, 1, 1, 0}, {5, 1, 2, 0}, {4, 2, 1, 0}, {4, 2, 1, 1}, {7, 3, 2, 0},
                 {7, 3, 2, 2}, {8, 2, 3, 1}, {3, 4, 1, 3}, {9, 1, 4, 0}, {6, 5, 3, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "n " << c.numTaps << " D " << c.d << " I " << c.i << " phase " << c.phase);
        // Every D in the list divides 60, so no input is left over; D 5 and I 3 give 12 firings
        // and 36 outputs.
        std::vector<double> h(c.numTaps), x(60);
        for (int k = 0; k < c.numTaps; ++k)
            h[k] = 0.5 + k * 0.37 - (k % 3) * 0.21;
        for (size_t n = 0; n < x.size(); ++n)
            x[n] = std::sin(0.3 * n) + (n % 5) * 0.1;
        FirFixture<double> f(h, c.d, c.i, c.phase);
        ASSERT_TRUE(f.Start());
        const std::vector<double> y = f.Filter(x);
        const std::vector<double> expected = Resample(x, h, c.d, c.i, c.phase, y.size());
        ASSERT_EQ(y.size(), x.size() / c.d * c.i);
        for (size_t q = 0; q < y.size(); ++q)
            EXPECT_NEAR(y[q], expected[q], 1e-12) << q;
    }
}

TEST(FIR, ComplexAndExportedInstancesFilterAlike)
{
    // Real and imaginary parts are both in play, so a conjugated or swapped product would miss the
    // direct sum.
    const std::vector<Complex> h{{1, 0.5}, {-0.25, 2}, {0.75, -1}, {0.1, 0.1}, {0, -0.3}};
    std::vector<Complex> x(40);
    for (size_t n = 0; n < x.size(); ++n)
        x[n] = Complex(std::cos(0.4 * n), 0.1 * n);
    FirFixture<Complex> f(h, 2, 3, 1);
    ASSERT_TRUE(f.Start());
    const std::vector<Complex> y = f.Filter(x);
    const std::vector<Complex> expected = Resample(x, h, 2, 3, 1, y.size());
    for (size_t q = 0; q < y.size(); ++q)
        EXPECT_LT(std::abs(y[q] - expected[q]), 1e-12) << q;

    FirFixture<double, true> exported({1.0, -0.91}, 1, 1, 0);
    ASSERT_TRUE(exported.Start());
    // By hand: 1, then 2 - 0.91 * 1, then 0.5 - 0.91 * 2.
    EXPECT_EQ(exported.Filter({1.0, 2.0, 0.5}), (std::vector<double>{1.0, 2.0 - 0.91, 0.5 - 1.82}));
}

TEST(FIR, InitializeStartsFromAZeroedHistory)
{
    FirFixture<double> f({2.0, 3.0}, 1, 1, 0);
    ASSERT_TRUE(f.Start());
    // The first output sees an empty history, 2 * 1, and the second adds the earlier sample, 2 * 1
    // + 3 * 1 = 5.
    EXPECT_EQ(f.Filter({1.0, 1.0}), (std::vector<double>{2.0, 5.0}));
    ASSERT_TRUE(f.fir.Initialize());
    // The result is 2 again; a history kept from the run above would give 5.
    EXPECT_EQ(f.Filter({1.0}), (std::vector<double>{2.0}));
}

// The history exists only between a successful Initialize and Finalize.
TEST(FIR, RunAndInitializeRefuseWithoutTheirPredecessor)
{
    const std::string notReady = std::string(kRunWithoutInitializeText) + "\n";
    FirFixture<double> f({1.0, 1.0}, 1, 1, 0);
    bool ok = true;
    EXPECT_EQ(StderrOf([&] { ok = f.fir.Initialize(); }),
              "Initialize called without a successful Setup.\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(StderrOf([&] { ok = f.fir.Run(); }), notReady);
    EXPECT_FALSE(ok);
    ASSERT_TRUE(f.Start());
    // Finalize drops the history but not the Setup, so the Initialize further down succeeds
    // without a new one.
    ASSERT_TRUE(f.fir.Finalize());
    EXPECT_EQ(f.fir.m_pHistoryStorage, nullptr);
    EXPECT_EQ(StderrOf([&] { ok = f.fir.Run(); }), notReady);
    EXPECT_FALSE(ok);
    // A new geometry after Initialize needs its own Initialize.
    ASSERT_TRUE(f.fir.Initialize());
    // The old history was laid out for decimation 1, so even a successful Setup has to withdraw
    // the permission to run.
    f.fir.Decimation = 3;
    ASSERT_TRUE(f.fir.Setup());
    EXPECT_EQ(StderrOf([&] { ok = f.fir.Run(); }), notReady);
    EXPECT_FALSE(ok);
    // A failed Setup also cancels the earlier successful one, and Initialize refuses until a Setup
    // passes again.
    f.fir.Decimation = 0;
    StderrOf([&] { ok = f.fir.Setup(); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(StderrOf([&] { ok = f.fir.Initialize(); }),
              "Initialize called without a successful Setup.\n");
}

} // namespace
} // namespace QuorvelixModelBuilder
