/*
 * Checks a block that turns analog poles, zeros and a gain into six-tap digital sections by the
 * bilinear transform s = K(1 - z^-1) / (1 + z^-1), where K is 2*SampleRate. A pole/zero set is
 * loaded into the filter, Initialize builds the taps, and the outcome is compared with the analog
 * transfer function, read either from the taps or from samples sent through Run. The taps carry
 * the size of the gain while its sign is applied to the cascade output. The same sets also compare
 * a group run with separate runs, and further cases cover refused designs, release and rebuild.
 */
#include "SDomainIIR.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "BlockReadiness.h"
#include "ProcessSupport.h"
#include "Wiring.h"

namespace QuorvelixModelBuilder {
namespace {

using QvTest::StderrOf;
using Wire = QvTest::Wire<double>;
using Complex = std::complex<double>;
using LComplex = std::complex<long double>;

// Two designs are compared byte by byte below, so a product with this constant must give the same
// doubles as the filter's own conversion from hertz.
constexpr double kTwoPi = 6.283185307179586;

// One pole/zero set as an owner would load it.
struct PoleZeroSet {
    const char* name;
    double sampleRate;
    double gain;
    std::vector<double> realPoles;
    // One entry stands for a conjugate pair; the partner is not listed.
    std::vector<Complex> complexPoles;
    std::vector<double> realZeros;
    std::vector<Complex> complexZeros;
    bool stable; // impulse response decays, so it can be measured by running
};

template <typename T>
void Load(Matrix<T>& matrix, const std::vector<T>& values)
{
    const size_t sizes[2] = {1, values.size()};
    // The resize also happens for an empty list, which clears the roots a new filter holds by
    // default; only the copy is skipped.
    matrix.ResizeMultidimensional(2, sizes);
    if (!values.empty()) {
        matrix.CopyFrom(values.data(), values.size());
    }
}

// Replaces the rate, the gain and all four root lists but designs nothing, so Setup or Initialize
// must follow. The frequency unit is left as it was.
void Configure(SDomainIIR& filter, const PoleZeroSet& set)
{
    filter.SampleRate = set.sampleRate;
    filter.m_dGain = set.gain;
    Load(filter.m_RealPoles, set.realPoles);
    Load(filter.m_ComplexConjugatePoles, set.complexPoles);
    Load(filter.m_RealZeros, set.realZeros);
    Load(filter.m_ComplexConjugateZeros, set.complexZeros);
}

// The analog transfer function, conjugate partners included.
LComplex AnalogResponse(const PoleZeroSet& set, LComplex s)
{
    // H(s) is the gain times the product of (s - zero) over the product of (s - pole), with two
    // factors for each complex entry.
    LComplex h = set.gain;
    for (double z : set.realZeros)
        h *= s - LComplex(z);
    for (Complex z : set.complexZeros)
        h *= (s - LComplex(z)) * (s - std::conj(LComplex(z)));
    for (double p : set.realPoles)
        h /= s - LComplex(p);
    for (Complex p : set.complexPoles)
        h /= (s - LComplex(p)) * (s - std::conj(LComplex(p)));
    return h;
}

// The cascade's response at z = e^(j*omega), read from its coefficients.
LComplex CascadeResponse(const SDomainIIR& filter, double omega)
{
    const LComplex zi = std::exp(LComplex(0.0L, -omega)); // z^-1
    // The taps hold only the gain's magnitude, so the sign is put back here.
    LComplex h = filter.m_dGain < 0 ? -1.0L : 1.0L;
    // Each group of six holds N0, N1, N2, D0, D1, D2, and the sections multiply because they run
    // in series.
    for (int b = 0; b < filter.m_iNumTaps / 6; ++b) {
        const double* c = filter.m_pTaps + 6 * b;
        h *= (LComplex(c[0]) + LComplex(c[1]) * zi + LComplex(c[2]) * zi * zi) /
             (LComplex(c[3]) + LComplex(c[4]) * zi + LComplex(c[5]) * zi * zi);
    }
    return h;
}

// Wires a filter to one input and one output wire.
struct FilterFixture {
    FilterFixture()
    {
        in.Bind(filter.m_dInput);
        // A test that resizes the output bus later and then runs the filter has to bind this wire
        // again.
        out.Bind(filter.m_dOutput[0]);
    }
    double Step(double x)
    {
        in.value = x;
        EXPECT_TRUE(filter.Run());
        return out.value;
    }
    SDomainIIR filter;
    Wire in;
    Wire out;
};

const std::vector<PoleZeroSet>& Sets()
{
    // Other tests pick sets by position: index 1 is the single real pole, index 2 must have at
    // least two sections for a second output, and index 3 is the one left not ready. A set added
    // or moved shifts these, and the group test also asserts the count of 7.
    static const std::vector<PoleZeroSet> sets = {
        {"butterworth",
         1e6,
         1.1616128054708951e+29,
         {-650148.0708064173},
         {{-200906.8027392695, 618327.5592971661}, {-525980.8381424781, 382147.44782641466}},
         {},
         {},
         true},
        {"one real pole", 1e6, 1000.0, {-1000.0}, {}, {}, {}, true},
        {"equaliser", 1.6e11, 2.5e10, {-3.1e10, -5.0e10}, {{-4.0e10, 2.5e10}}, {-6.0e9}, {}, true},
        {"negative gain, complex zeros",
         4e9,
         -7.0e9,
         {-2.0e9},
         {{-1.0e9, 3.0e9}},
         {},
         {{-5.0e8, 1.5e9}},
         true},
        {"more zeros than poles", 1e6, 2.0, {}, {}, {-1.0e5, -3.0e5}, {}, false},
        {"odd zero beyond 2*SampleRate",
         1e6,
         1.0e6,
         {-1.0e5, -2.0e5, -3.0e5},
         {},
         {6.0e6},
         {},
         true},
        {"right-half-plane zero pair",
         1e6,
         3.0,
         {-4.0e5, -7.0e5},
         {{-3.0e5, 2.0e5}},
         {},
         {{2.0e5, 9.0e5}},
         true},
    };
    return sets;
}

// The transform maps analog frequency K*tan(omega/2) to digital omega; at
// DC both sides meet H(0).
TEST(SDomainIIR, MatchesAnalogResponseAtWarpedFrequencies)
{
    for (const PoleZeroSet& set : Sets()) {
        SCOPED_TRACE(set.name);
        FilterFixture f;
        Configure(f.filter, set);
        ASSERT_TRUE(f.filter.Setup());
        ASSERT_TRUE(f.filter.Initialize());
        const long double K = 2.0L * set.sampleRate;
        // All values stay below pi, where tan(omega/2) has no finite value. At 1e6 samples per
        // second, omega 1.0 maps to 2e6 * tan(0.5), about 1.09e6 rad/s.
        for (double omega : {0.0, 0.05, 0.3, 1.0, 2.0, 2.8}) {
            const LComplex analog = AnalogResponse(set, LComplex(0.0L, K * std::tan(omega / 2.0L)));
            const LComplex digital = CascadeResponse(f.filter, omega);
            // The bound is relative because the responses differ widely in size; the tiny constant
            // keeps the strict comparison possible where the analog value is zero.
            EXPECT_LT(std::abs(digital - analog), 1e-9L * std::abs(analog) + 1e-300L) << omega;
        }
    }
}

// The same comparison through Run: the transform of the measured impulse
// response, sign of the gain included.
TEST(SDomainIIR, RunningFilterHasTheAnalogResponse)
{
    for (const PoleZeroSet& set : Sets()) {
        // The set with two zeros and no poles turns into a double pole at z = -1, whose impulse
        // response does not die out, so a finite sum would not give its response.
        if (!set.stable)
            continue;
        SCOPED_TRACE(set.name);
        FilterFixture f;
        Configure(f.filter, set);
        ASSERT_TRUE(f.filter.Initialize());
        // The slowest pole, -1000 rad/s at 1e6 samples per second, shrinks by about exp(-0.001)
        // per sample. After 40000 samples exp(-40), about 4e-18, is left, far below the tolerance.
        std::vector<double> impulse(40000);
        for (size_t n = 0; n < impulse.size(); ++n) {
            impulse[n] = f.Step(n == 0 ? 1.0 : 0.0);
        }
        const long double K = 2.0L * set.sampleRate;
        for (double omega : {0.0, 0.2, 1.5}) {
            // The sum of h[n] * e^(-j*omega*n) is the response at omega, so this covers the sample
            // path and the output sign, which the taps alone cannot show.
            LComplex measured = 0;
            for (size_t n = 0; n < impulse.size(); ++n) {
                measured += LComplex(impulse[n]) * std::exp(LComplex(0.0L, -omega * n));
            }
            const LComplex analog = AnalogResponse(set, LComplex(0.0L, K * std::tan(omega / 2.0L)));
            EXPECT_LT(std::abs(measured - analog), 1e-8L * std::abs(analog)) << omega;
        }
    }
}

TEST(SDomainIIR, DefaultButterworthSectionsAndUnitDcGain)
{
    FilterFixture f;
    ASSERT_TRUE(f.filter.Initialize());
    // One real pole and two conjugate pairs make three sections of six taps.
    ASSERT_EQ(f.filter.m_iNumTaps, 18);
    const double* c = f.filter.m_pTaps;
    const double share = c[0];
    // Without analog zeros, each pole brings a factor 1 + z^-1: a pair gives 1, 2, 1 and the
    // single pole 1, 1, 0. All three sections are scaled by the same share, so the gain is spread
    // evenly.
    const double shape[3][3] = {{1, 2, 1}, {1, 2, 1}, {1, 1, 0}};
    for (int b = 0; b < 3; ++b) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(c[6 * b + k], share * shape[b][k]);
        }
        EXPECT_EQ(c[6 * b + 3], 1.0);
    }
    EXPECT_EQ(c[17], 0.0); // the real pole is a first-order last section
    double y = 0;
    // A constant input of 1 settles at the gain for DC; 2000 samples are enough for the transient
    // to fall below the tolerance.
    for (int n = 0; n < 2000; ++n)
        y = f.Step(1.0);
    EXPECT_NEAR(y, 1.0, 1e-12);
}

TEST(SDomainIIR, OneRealPoleGivesTheFirstOrderSection)
{
    FilterFixture f;
    Configure(f.filter, Sets()[1]);
    ASSERT_TRUE(f.filter.Initialize());
    // Putting the transform into 1000 / (s - p) gives numerator 1000 * (1 + z^-1) and denominator
    // (K - p) - (K + p) * z^-1, then all is divided by K - p = 2001000. So g is about 4.9975e-4
    // and c[4] about -0.9990005.
    const double K = 2e6, p = -1000.0, g = 1000.0 / (K - p);
    ASSERT_EQ(f.filter.m_iNumTaps, 6);
    const double* c = f.filter.m_pTaps;
    EXPECT_DOUBLE_EQ(c[0], g);
    EXPECT_DOUBLE_EQ(c[1], g);
    EXPECT_EQ(c[2], 0.0);
    EXPECT_EQ(c[3], 1.0);
    EXPECT_DOUBLE_EQ(c[4], -(K + p) / (K - p));
    EXPECT_EQ(c[5], 0.0);
}

TEST(SDomainIIR, NoPolesNoZerosIsAPureSignedGain)
{
    FilterFixture f;
    Configure(f.filter, {"gain", 1e6, -2.0, {}, {}, {}, {}, true});
    // Even without roots one section exists to carry the gain, with 2 in the taps and the minus
    // sign applied when running.
    ASSERT_TRUE(f.filter.Initialize());
    EXPECT_EQ(std::vector<double>(f.filter.m_pTaps, f.filter.m_pTaps + 6),
              (std::vector<double>{2, 0, 0, 1, 0, 0}));
    for (double x : {1.0, -0.5, 3.0})
        EXPECT_EQ(f.Step(x), -2.0 * x);
}

TEST(SDomainIIR, HertzDesignEqualsRadianDesignAndKeepsHertzValues)
{
    const PoleZeroSet hz = {
        "hz", 2e9, 4.0e9, {-3.0e8}, {{-1.0e8, 2.0e8}}, {-5.0e7}, {{-2.0e7, 1.0e8}}, true};
    // The gain is copied unscaled: the unit applies to the roots, not to the gain.
    PoleZeroSet rad = hz;
    for (double& p : rad.realPoles)
        p *= kTwoPi;
    for (double& z : rad.realZeros)
        z *= kTwoPi;
    for (Complex& p : rad.complexPoles)
        p = Complex(p.real() * kTwoPi, p.imag() * kTwoPi);
    for (Complex& z : rad.complexZeros)
        z = Complex(z.real() * kTwoPi, z.imag() * kTwoPi);
    FilterFixture inHz, inRad;
    Configure(inHz.filter, hz);
    inHz.filter.m_FreqUnit = SDomainIIR::eHz;
    Configure(inRad.filter, rad);
    // The hertz filter goes through both calls on purpose. If each converted the stored roots in
    // place, they would be scaled by 2*pi twice and the taps would differ.
    ASSERT_TRUE(inHz.filter.Setup());
    ASSERT_TRUE(inHz.filter.Initialize());
    ASSERT_TRUE(inRad.filter.Initialize());
    ASSERT_EQ(inHz.filter.m_iNumTaps, inRad.filter.m_iNumTaps);
    EXPECT_EQ(0, std::memcmp(inHz.filter.m_pTaps, inRad.filter.m_pTaps,
                             sizeof(double) * inHz.filter.m_iNumTaps));
    // The owner's matrices must still hold hertz, so the conversion has to work on copies.
    EXPECT_EQ(inHz.filter.m_RealPoles(0), hz.realPoles[0]);
    EXPECT_EQ(inHz.filter.m_RealZeros(0), hz.realZeros[0]);
    EXPECT_EQ(inHz.filter.m_ComplexConjugatePoles(0), hz.complexPoles[0]);
    EXPECT_EQ(inHz.filter.m_ComplexConjugateZeros(0), hz.complexZeros[0]);
}

TEST(SDomainIIR, NonPositiveSampleRateKeepsTheEarlierDesign)
{
    // NaN is in the list because it compares false with everything, so a test for rate <= 0 would
    // let it through.
    for (double rate : {0.0, -1e6, std::nan("")}) {
        FilterFixture f;
        ASSERT_TRUE(f.filter.Initialize());
        const double* before = f.filter.m_pTaps;
        f.filter.SampleRate = rate;
        // Setup accepts the bad rate without complaint; the refusal and its text come from
        // Initialize.
        EXPECT_TRUE(f.filter.Setup());
        bool ok = true;
        EXPECT_EQ(StderrOf([&] { ok = f.filter.Initialize(); }), "SampleRate must be positive.\n");
        EXPECT_FALSE(ok);
        // The pointer is unchanged, so the refused call neither released nor replaced the earlier
        // taps.
        EXPECT_EQ(f.filter.m_pTaps, before);
    }
}

TEST(SDomainIIR, NegativeGainNegatesOnlyTheCascadeOutput)
{
    FilterFixture plus, minus;
    Wire plusPartial, minusPartial;
    minus.filter.m_dGain = -plus.filter.m_dGain;
    for (FilterFixture* f : {&plus, &minus}) {
        // Resizing the bus comes before the binding, as the fixture bound its wire to the old,
        // one-output bus.
        f->filter.m_dOutput.Initialize(2);
        f->out.Bind(f->filter.m_dOutput[0]);
    }
    plusPartial.Bind(plus.filter.m_dOutput[1]);
    minusPartial.Bind(minus.filter.m_dOutput[1]);
    ASSERT_TRUE(plus.filter.Initialize());
    ASSERT_TRUE(minus.filter.Initialize());
    for (int n = 0; n < 20; ++n) {
        const double x = n == 0 ? 1.0 : 0.1 * n;
        // Exact equality can be asked for because changing a sign does not round.
        EXPECT_EQ(minus.Step(x), -plus.Step(x));
        // Output 1 is the section before the last and must not be negated, so the sign may not sit
        // in the taps or in the states.
        EXPECT_EQ(minusPartial.value, plusPartial.value);
    }
}

TEST(SDomainIIR, NegativeZeroGainIsNotNegative)
{
    FilterFixture f;
    // -0.0 < 0 is false, so the output must not be negated. Only signbit can see this, since 0.0
    // == -0.0.
    f.filter.m_dGain = -0.0;
    ASSERT_TRUE(f.filter.Initialize());
    EXPECT_FALSE(std::signbit(f.Step(1.0)));
}

// RunGroup must give every filter the samples (bit for bit) and texts that
// its own Run gives: the sets differ in section count and gain sign, one
// filter taps a second output, and one case leaves a filter not ready.
TEST(SDomainIIR, GroupRunEqualsEachFilterRunningAlone)
{
    constexpr size_t kN = 7;
    ASSERT_EQ(Sets().size(), kN);
    const size_t kTapped = 2;
    // The value kN matches no index, so the first round has every filter ready; in the second,
    // filter 3 is left without Initialize.
    for (const size_t notReady : {kN, size_t{3}}) {
        SCOPED_TRACE(notReady);
        FilterFixture alone[kN], grouped[kN];
        Wire alonePartial, groupPartial;
        for (size_t f = 0; f < kN; ++f) {
            for (FilterFixture* x : {&alone[f], &grouped[f]}) {
                Configure(x->filter, Sets()[f]);
                if (f == kTapped) {
                    x->filter.m_dOutput.Initialize(2);
                    // The resized bus needs a new binding for output 0, and output 1 gets a wire
                    // shared by no other filter.
                    x->out.Bind(x->filter.m_dOutput[0]);
                    (x == &alone[f] ? alonePartial : groupPartial).Bind(x->filter.m_dOutput[1]);
                }
                ASSERT_TRUE(x->filter.Setup());
                if (f != notReady) {
                    ASSERT_TRUE(x->filter.Initialize());
                }
            }
        }
        // The pointers follow the order of the separate runs, so the joined texts can be compared
        // as one string.
        std::array<SDomainIIR*, kN> group;
        for (size_t f = 0; f < kN; ++f) {
            group[f] = &grouped[f].filter;
        }
        for (int n = 0; n < 40; ++n) {
            for (size_t f = 0; f < kN; ++f) {
                // Each filter gets its own frequency, so samples handed to the wrong filter would
                // show. The first sample is cos(0) + 1 = 2.
                alone[f].in.value = grouped[f].in.value =
                    std::cos(0.3 * n * static_cast<double>(f + 1)) + (n == 0 ? 1.0 : 0.0);
            }
            bool aloneOk = true;
            bool groupOk = true;
            const std::string aloneText = StderrOf([&] {
                for (FilterFixture& x : alone) {
                    // &= does not stop at the first failure as && would, so the filters after the
                    // one that is not ready still run, as the group must also do.
                    aloneOk &= x.filter.Run();
                }
            });
            const std::string groupText = StderrOf([&] { groupOk = SDomainIIR::RunGroup(group); });
            ASSERT_EQ(groupOk, aloneOk);
            ASSERT_EQ(groupText, aloneText);
            for (size_t f = 0; f < kN; ++f) {
                // The filter that is not ready is compared too: its output wire must hold the same
                // value in both runs.
                ASSERT_EQ(std::memcmp(&grouped[f].out.value, &alone[f].out.value, sizeof(double)),
                          0)
                    << Sets()[f].name << ", sample " << n;
            }
            ASSERT_EQ(std::memcmp(&groupPartial.value, &alonePartial.value, sizeof(double)), 0)
                << n;
        }
    }
}

// A pole or zero exactly at 2*SampleRate makes a section's D0 or N0 zero;
// values that are not finite, or that overflow, spread through every sample.
TEST(SDomainIIR, UnusablePolesAndZerosFailWithOneText)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Each set breaks one rule. For a real root r, the leading coefficient is K - r, which is 0
    // for 2e6 at this rate. The pole of size 1e200 is finite itself, but its square of about 1e400
    // exceeds the largest double.
    const std::vector<PoleZeroSet> sets = {
        {"real pole at K", 1e6, 1.0, {2e6}, {}, {}, {}, false},
        {"real zero at K", 1e6, 1.0, {-1e5}, {}, {2e6}, {}, false},
        {"complex pole at K", 1e6, 1.0, {}, {{2e6, 0.0}}, {}, {}, false},
        {"NaN pole", 1e6, 1.0, {std::nan("")}, {}, {}, {}, false},
        {"infinite zero", 1e6, 1.0, {-1e5}, {}, {}, {{-inf, 1.0}}, false},
        {"overflowing pole", 1e6, 1.0, {}, {{-1e200, 1e200}}, {}, {}, false},
        {"infinite gain", 1e6, inf, {-1e5}, {}, {}, {}, false},
        {"NaN gain without roots", 1e6, std::nan(""), {}, {}, {}, {}, false},
    };
    const std::string text =
        "The poles, zeros and gain give a biquad coefficient that is not a finite number. "
        "Poles, zeros and gain must be finite, and no real pole or zero may lie at 2*SampleRate rad/s.\n";
    for (const PoleZeroSet& set : sets) {
        SCOPED_TRACE(set.name);
        FilterFixture f;
        Configure(f.filter, set);
        bool ok = true;
        // Here Setup already refuses, and Initialize repeats the check with the same text, so an
        // owner that skips Setup is told as well.
        EXPECT_EQ(StderrOf([&] { ok = f.filter.Setup(); }), text);
        EXPECT_FALSE(ok);
        EXPECT_EQ(StderrOf([&] { ok = f.filter.Initialize(); }), text);
        EXPECT_FALSE(ok);
        // No design came into being, so Run reports the usual not-ready text and does not filter.
        EXPECT_EQ(StderrOf([&] { ok = f.filter.Run(); }),
                  std::string(kRunWithoutInitializeText) + "\n");
        EXPECT_FALSE(ok);
    }
}

TEST(SDomainIIR, FinalizeReleasesOnceAndInitializeRebuilds)
{
    FilterFixture f;
    ASSERT_TRUE(f.filter.Initialize());
    EXPECT_TRUE(f.filter.Finalize());
    EXPECT_EQ(f.filter.m_pTaps, nullptr);
    // The second call finds nothing left to release and must still succeed.
    EXPECT_TRUE(f.filter.Finalize());
    bool ok = true;
    StderrOf([&] { ok = f.filter.Run(); });
    EXPECT_FALSE(ok);
    // The poles, zeros and gain survive Finalize, so Initialize can build the taps again without a
    // Setup, and the step response settles at 1 as for a new filter.
    ASSERT_TRUE(f.filter.Initialize());
    ASSERT_NE(f.filter.m_pTaps, nullptr);
    double y = 0;
    for (int n = 0; n < 2000; ++n)
        y = f.Step(1.0);
    EXPECT_NEAR(y, 1.0, 1e-12);
}

TEST(SDomainIIR, TooManyOutputsIsTheCascadesFailure)
{
    FilterFixture f;
    // The default design has three sections, so a fourth output has no section to read from.
    f.filter.m_dOutput.Initialize(4);
    bool ok = true;
    EXPECT_EQ(StderrOf([&] { ok = f.filter.Initialize(); }),
              "The number of outputs must be less than or equal to the number of biquads in the "
              "cascade.  Currently, there are 4 outputs and 3 biquads.\n");
    EXPECT_FALSE(ok);
}

} // namespace
} // namespace QuorvelixModelBuilder
