#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JitterGenerator.h"
#include "RandomNumberGenerator.h"
#include "ProcessSupport.h"

using namespace QuorvelixModelBuilder;
using QvTest::StderrOf;

namespace {

constexpr double kSI = 1e-11;

struct Params {
    int samplesPerBit = 16;
    int latency = 8;
    double rj = 0.0;
    double dj = 0.0;
};

// One jitter generator wired to one-item ports, as the model drives it.
class Harness {
public:
    explicit Harness(const Params& p)
    {
        block.SamplesPerBit = p.samplesPerBit;
        block.SampleInterval = kSI;
        block.Latency = p.latency;
        block.RJ = p.rj;
        block.DJ = p.dj;
        block.Input.SetBuffer(&m_in, 1, 1, 0);
        block.Output.SetBuffer(&m_out, 1, 1, 0);
    }

    bool Start() { return block.Setup() && block.Initialize(); }

    std::vector<double> Process(const std::vector<double>& input)
    {
        std::vector<double> output;
        output.reserve(input.size());
        for (double x : input) {
            m_in = x;
            EXPECT_TRUE(block.Run());
            output.push_back(m_out);
        }
        return output;
    }

    JitterGenerator block;

private:
    double m_in = 0.0;
    double m_out = 0.0;
};

// Bits of random polarity with a smooth edge: a realistic waveform.
std::vector<double> Waveform(int samplesPerBit, int bits)
{
    std::vector<double> x;
    CUniform01 coin(12345);
    double level = -1.0;
    for (int b = 0; b < bits; ++b) {
        const double next = coin() < 0.5 ? -1.0 : 1.0;
        for (int s = 0; s < samplesPerBit; ++s) {
            const double a = std::min(1.0, static_cast<double>(s + 1) / 4.0);
            x.push_back(level + (next - level) * a);
        }
        level = next;
    }
    return x;
}

std::vector<double> Periodic(const std::vector<double>& period, size_t n)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = period[i % period.size()];
    }
    return x;
}

// Largest deviation of y from x delayed by `latency` samples (zeros first).
double DelayError(const std::vector<double>& x, const std::vector<double>& y, int latency)
{
    double worst = 0.0;
    for (size_t n = 0; n < y.size(); ++n) {
        const double expected =
            n < static_cast<size_t>(latency) ? 0.0 : x[n - static_cast<size_t>(latency)];
        worst = std::max(worst, std::fabs(y[n] - expected));
    }
    return worst;
}

// Displacement, in seconds, of each output sample whose centre sample sits at
// bit phase 0 (weight 1), read back from a rising ramp that never changes
// sign: there the phase of sample k is (k + 1) mod SamplesPerBit.
std::vector<double> FullWeightJitter(const Params& p, int bits)
{
    Harness h(p);
    EXPECT_TRUE(h.Start());
    const double slope = 1e-3;
    std::vector<double> ramp(static_cast<size_t>(bits * p.samplesPerBit));
    for (size_t k = 0; k < ramp.size(); ++k) {
        ramp[k] = 1.0 + slope * static_cast<double>(k);
    }
    const std::vector<double> y = h.Process(ramp);
    std::vector<double> jitter;
    for (size_t n = static_cast<size_t>(2 * p.latency); n < y.size(); ++n) {
        const size_t centre = n - static_cast<size_t>(p.latency);
        if ((centre + 1) % static_cast<size_t>(p.samplesPerBit) == 0) {
            jitter.push_back((y[n] - ramp[centre]) / slope * kSI);
        }
    }
    return jitter;
}

} // namespace

TEST(JitterGenerator, SetupChecksInOrderWithTheirTexts)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const char* kLatency =
        "Latency must be lager than or equal to 0 and smaller than or equal to SamplesPerBit / 2.\n";
    const struct {
        int spb;
        double si;
        int latency;
        double rj;
        double dj;
        const char* text; // empty: Setup succeeds
    } cases[] = {
        {16, 1e-11, 8, 0, 0, ""},
        {17, 1e-11, 8, 1e-12, 1e-12, ""},
        {4, 1e-11, 1, 0, 0, ""},
        {3, 1e-11, 1, 0, 0, "SamplesPerBit must be larger than or equal to 4.\n"},
        {3, 0.0, -1, -1, -1, "SamplesPerBit must be larger than or equal to 4.\n"},
        {16, 0.0, 8, 0, 0, "SampleInterval must be a positive number.\n"},
        {16, -1e-11, 8, 0, 0, "SampleInterval must be a positive number.\n"},
        {16, nan, 8, 0, 0, "SampleInterval must be a positive number.\n"},
        {16, inf, 8, 0, 0, "SampleInterval must be a finite number.\n"},
        {16, 1e-11, 9, 0, 0, kLatency},
        {17, 1e-11, 9, 0, 0, kLatency},
        {15, 1e-11, 8, 0, 0, kLatency},
        {16, 1e-11, -1, 0, 0, kLatency},
        {16, 1e-11, 0, 0, 0, "Latency must be larger than 0.\n"},
        {16, 1e-11, 8, -1e-12, 0, "RJ must be larger than or equal to 0.\n"},
        {16, 1e-11, 8, nan, 0, "RJ must be larger than or equal to 0.\n"},
        {16, 1e-11, 8, inf, 0, "RJ must be a finite number.\n"},
        {16, 1e-11, 8, 0, -1e-12, "DJ must be larger than or equal to 0.\n"},
        {16, 1e-11, 8, 0, nan, "DJ must be larger than or equal to 0.\n"},
        {16, 1e-11, 8, 0, inf, "DJ must be a finite number.\n"},
        {16, 1e-11, 8, -1, -1, "RJ must be larger than or equal to 0.\n"},
    };
    for (const auto& c : cases) {
        JitterGenerator block;
        block.SamplesPerBit = c.spb;
        block.SampleInterval = c.si;
        block.Latency = c.latency;
        block.RJ = c.rj;
        block.DJ = c.dj;
        bool ok = false;
        EXPECT_EQ(StderrOf([&] { ok = block.Setup(); }), c.text) << c.spb << ' ' << c.latency;
        EXPECT_EQ(ok, std::string(c.text).empty()) << c.spb << ' ' << c.latency;
    }
}

TEST(JitterGenerator, DefaultsPassSetup)
{
    JitterGenerator block;
    EXPECT_EQ(block.SamplesPerBit, 16);
    EXPECT_EQ(block.Latency, 8);
    EXPECT_EQ(block.m_iWindow, 5);
    EXPECT_TRUE(block.Setup());
    EXPECT_EQ(block.m_iWindow, 17);
}

// With no jitter the block is a pure delay of Latency samples (up to the
// rounding of the interpolation formula), silent for the first samples.
TEST(JitterGenerator, WithoutJitterIsAPureDelay)
{
    for (int latency : {1, 2, 5, 8}) {
        Params p;
        p.latency = latency;
        Harness h(p);
        ASSERT_TRUE(h.Start());
        const std::vector<double> x = Waveform(16, 200);
        EXPECT_LE(DelayError(x, h.Process(x), latency), 1e-12) << "latency " << latency;
    }
}

// Inputs for which jitter never reaches the output, whatever RJ and DJ:
// latency 1 clamps every draw to zero, and a sign change every 3 samples
// never lets the bit phase reach the mid-bit draw. A zero sample is no sign
// change, so the same pattern with zeros between the signs does draw jitter.
TEST(JitterGenerator, JitterReachesTheOutputOnlyWhenDrawnAndAllowed)
{
    const struct {
        const char* name;
        int latency;
        std::vector<double> period;
        bool pureDelay;
    } cases[] = {
        {"latency 1", 1, {0.3, 0.7, 1.0, 0.2}, true},
        {"sign change every 3", 8, {1.0, 0.5, 0.25, -1.0, -0.5, -0.25}, true},
        {"zeros between signs", 8, {1.0, 0.5, 0.0, -1.0, -0.5, 0.0}, false},
        {"constant", 8, {0.5, 0.75, 1.0, 0.25}, false},
    };
    for (const auto& c : cases) {
        Params p;
        p.latency = c.latency;
        p.rj = 2.0 * kSI;
        p.dj = 2.0 * kSI;
        Harness h(p);
        ASSERT_TRUE(h.Start());
        const std::vector<double> x = Periodic(c.period, 4000);
        const double error = DelayError(x, h.Process(x), c.latency);
        if (c.pureDelay) {
            EXPECT_LE(error, 1e-12) << c.name;
        } else {
            EXPECT_GT(error, 1e-3) << c.name;
        }
    }
}

TEST(JitterGenerator, SameSequenceFromTwoInstancesAndAfterReinitialize)
{
    Params p;
    p.rj = 1.5 * kSI;
    p.dj = 3.0 * kSI;
    const std::vector<double> x = Waveform(16, 300);
    Harness a(p);
    Harness b(p);
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    const std::vector<double> first = a.Process(x);
    EXPECT_EQ(b.Process(x), first);
    EXPECT_GT(DelayError(x, first, p.latency), 1e-3);

    EXPECT_TRUE(a.block.Finalize());
    ASSERT_TRUE(a.block.Initialize());
    EXPECT_EQ(a.Process(x), first);
}

// One draw per bit, RJ times a Gaussian plus a uniform on [-DJ/2, DJ/2], both
// sources seeded with 5489 and the Gaussian drawn first; held over the bit.
TEST(JitterGenerator, DrawsFollowTheSeededSources)
{
    Params p;
    p.rj = 0.5 * kSI;
    p.dj = 2.0 * kSI;
    const std::vector<double> measured = FullWeightJitter(p, 400);
    CNormal normal(0.0, 1.0, 5489);
    CUniform uniform(-1.0 * kSI, 1.0 * kSI, 5489);
    ASSERT_GT(measured.size(), 300u);
    for (size_t k = 0; k < measured.size(); ++k) {
        const double g = normal();
        const double expected = p.rj * g + uniform();
        ASSERT_NEAR(measured[k], expected, 1e-6 * kSI) << k;
    }
}

TEST(JitterGenerator, RandomJitterStatisticsOverALongRun)
{
    Params p;
    p.rj = 1.0 * kSI;
    const std::vector<double> jitter = FullWeightJitter(p, 20000);
    double sum = 0.0, sumSq = 0.0;
    for (double j : jitter) {
        sum += j;
        sumSq += j * j;
    }
    const double n = static_cast<double>(jitter.size());
    const double mean = sum / n;
    const double sigma = std::sqrt(sumSq / n - mean * mean);
    EXPECT_NEAR(mean, 0.0, 0.03 * kSI);
    EXPECT_NEAR(sigma, p.rj, 0.03 * kSI);
}

TEST(JitterGenerator, LargeDrawsClampToLatencyMinusOneSamplesWithTheirSign)
{
    Params p;
    p.rj = 100.0 * kSI;
    const std::vector<double> jitter = FullWeightJitter(p, 500);
    const double bound = (p.latency - 1) * kSI;
    int atUpper = 0, atLower = 0;
    for (double j : jitter) {
        ASSERT_LE(std::fabs(j), bound * (1 + 1e-9));
        atUpper += std::fabs(j - bound) < 1e-6 * kSI;
        atLower += std::fabs(j + bound) < 1e-6 * kSI;
    }
    EXPECT_GT(atUpper, 100);
    EXPECT_GT(atLower, 100);
}

// Run without a matching Setup and Initialize fails instead of reading
// outside the history or through a missing source.
TEST(JitterGenerator, RunBeforeInitializeOrAfterLatencyChangeFails)
{
    const char* kText = "JitterGenerator must be set up and initialized before it runs.\n";
    Params p;
    Harness h(p);
    bool ok = true;
    EXPECT_EQ(StderrOf([&] { ok = h.block.Run(); }), kText);
    EXPECT_FALSE(ok);

    ASSERT_TRUE(h.Start());
    h.block.Latency = 4; // changed behind the block's back
    EXPECT_EQ(StderrOf([&] { ok = h.block.Run(); }), kText);
    EXPECT_FALSE(ok);
    ASSERT_TRUE(h.Start());
    EXPECT_TRUE(h.block.Run());

    EXPECT_TRUE(h.block.Finalize());
    EXPECT_EQ(StderrOf([&] { ok = h.block.Run(); }), kText);
    EXPECT_FALSE(ok);
}

// Initialize builds the history from the parameters, so it refuses any it
// would not accept from Setup: a SamplesPerBit of 0 after a failed Setup
// used to reach a division by zero in the bit-phase arithmetic.
TEST(JitterGenerator, InitializeWithoutASuccessfulSetupFails)
{
    const char* kText = "Initialize called without a successful Setup.\n";
    const struct {
        const char* name;
        int spb;
        int latency;
        bool setupFirst;
    } cases[] = {
        {"never set up", 16, 8, false},
        {"failed Setup, zero samples per bit", 0, 0, true},
        {"samples per bit zeroed after Setup", 16, 8, true},
    };
    for (const auto& c : cases) {
        Params p;
        p.samplesPerBit = c.spb;
        p.latency = c.latency;
        Harness h(p);
        if (c.setupFirst) {
            StderrOf([&] { h.block.Setup(); });
        }
        if (c.spb == 16 && c.setupFirst) {
            h.block.SamplesPerBit = 0;
        }
        bool ok = true;
        EXPECT_EQ(StderrOf([&] { ok = h.block.Initialize(); }), kText) << c.name;
        EXPECT_FALSE(ok) << c.name;
        StderrOf([&] { ok = h.block.Run(); });
        EXPECT_FALSE(ok) << c.name;
    }
}

// The drawn jitter reaches the output scaled by a raised cosine of the centre
// sample's bit phase: full weight near the transitions, about 0 mid-bit.
// Read back from a rising ramp (bit phase of sample k is (k + 1) mod 16), as
// the ratio of each sample's displacement to that of the phase-0 sample that
// shares its draw. Weights for SamplesPerBit 16, Latency 8 (h = 4).
TEST(JitterGenerator, DisplacementFollowsTheRaisedCosineOfTheBitPhase)
{
    const double kWeight[16] = {
        1.0,
        1.0,
        1.0,
        1.0,
        1.0,
        0.883022221559489,
        0.5868240888334653,
        0.25,
        0.03015368960704584,
        0.03015368960704579,
        0.25,
        0.586824088833465,
        0.883022221559489,
        1.0,
        1.0,
        1.0,
    };
    Params p;
    p.rj = 2.0 * kSI;
    Harness h(p);
    ASSERT_TRUE(h.Start());
    const double slope = 1e-3;
    std::vector<double> ramp(16 * 300);
    for (size_t k = 0; k < ramp.size(); ++k) {
        ramp[k] = 1.0 + slope * static_cast<double>(k);
    }
    const std::vector<double> y = h.Process(ramp);
    auto displacement = [&](size_t centre) { return (y[centre + 8] - ramp[centre]) / slope * kSI; };
    int spans = 0;
    // A draw happens at phase 8 (samples 7, 23, ...) and holds for 16 samples.
    for (size_t draw = 7; draw + 16 + 8 <= y.size(); draw += 16) {
        const double full = displacement(draw + 8); // phase 0
        if (std::fabs(full) < 0.1 * kSI) {
            continue; // too small a draw to read ratios from
        }
        ++spans;
        for (size_t c = draw; c < draw + 16; ++c) {
            EXPECT_NEAR(displacement(c) / full, kWeight[(c + 1) % 16], 1e-6) << "sample " << c;
        }
    }
    EXPECT_GT(spans, 200);
}
