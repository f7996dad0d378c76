// End-to-end tests of the TMDS redriver library through its IBIS-AMI entry
// points. Expected values come from the model's data sheet tables (swing
// gains per variant, limiter constants, the equaliser filters' DC gains),
// read here independently of the netlist.
#include "Settling.h"
#include "TmdsHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace TmdsTest;

namespace {

const std::string kSetupText = "Error occurred in Redriver_TMDS_Signal_Path::Setup(). ";

// The model's output for a constant input once every filter has settled.
double SteadyLevel(const Params& params, double x, int samplesPerBit = 16)
{
    Instance model(Text(params), samplesPerBit);
    if (model.InitStatus() != 1) {
        ADD_FAILURE() << "AMI_Init failed for " << Text(params);
        return 0.0;
    }
    const std::vector<double> out =
        model.Process(std::vector<double>(600 * static_cast<size_t>(samplesPerBit), x));
    const double last = out.back();
    EXPECT_NEAR(out[out.size() - 200], last, 1e-12 * std::fabs(last) + 1e-300)
        << "not settled: " << Text(params);
    return last;
}

// ---- The transmit variants as the data sheet gives them ----

struct Variant {
    int number;
    const char* ctleSel; // rate class: 0 3G, 1 6G
    const char* term;    // a TERM value that selects the termination
    const char* slewParameter;
    double gain1, gain3, gain5; // tx_gain_1, tx_gain_3, tx_gain_5
};

const Variant kVariants[] = {
    {1, "0", "0", "SLEW_3G", 2.12, 2.28, 2.46},      {2, "1", "0", "SLEW_3G", 2.17, 2.34, 2.5},
    {3, "0", "1", "SLEW_3G", 1.833, 1.9516, 2.0967}, {4, "1", "1", "SLEW_3G", 1.86, 2.0, 2.14},
    {5, "0", "2", "SLEW_6G", 1.84, 1.98, 2.12},      {6, "1", "3", "SLEW_6G", 1.866, 2.0136, 2.155},
};

Params Select(const Variant& v, const Params& more = {})
{
    Params p = With({{"CTLE_SEL", v.ctleSel}, {"TERM", v.term}});
    for (const auto& [name, value] : more) {
        p[name] = value;
    }
    return p;
}

// The eight swing levels: 1, 3 and 5 given, 2 and 4 midway, 0, 6 and 7 one
// step further out.
std::vector<double> SwingLevels(const Variant& v)
{
    const double g2 = (v.gain1 + v.gain3) / 2.0;
    const double g4 = (v.gain3 + v.gain5) / 2.0;
    const double g6 = v.gain5 + (v.gain5 - g4);
    return {v.gain1 - (g2 - v.gain1), v.gain1, g2, v.gain3, g4, v.gain5, g6, g6 + (g6 - v.gain5)};
}

// DC gains of the equaliser filters S0 to S15: bank Subnetwork1 (CTLE_SEL 0)
// and bank CTLE_Nom_SIIR (CTLE_SEL 1), given to three decimals.
const double kDcGain[2][16] = {
    {0.657, 0.654, 0.652, 0.651, 0.652, 0.650, 0.642, 0.624, 0.652, 0.644, 0.641, 0.639, 0.649,
     0.628, 0.629, 0.640},
    {0.650, 0.650, 0.653, 0.653, 0.653, 0.652, 0.654, 0.649, 0.658, 0.652, 0.646, 0.647, 0.642,
     0.648, 0.638, 0.636},
};

// The receive path's output y for a constant input, recovered from the model's
// output: the transmit limiter gives 0.275 tanh(15 y), and the plateau (y at
// its saturation) measures the rest of the transmit path's gain.
double ReceiveOutput(const Params& p, double x)
{
    const double plateau = SteadyLevel(p, 10.0);
    return std::atanh(SteadyLevel(p, x) / plateau) / 15.0;
}

} // namespace

// ---- Parameters and messages ----

TEST(TmdsParameters, EmptyOrUnparsableStringWarnsForEachParameterInTableOrder)
{
    ExpectEveryParameterWarnedAndDefaulted(
        {"", "(Redriver_TMDS_Signal_Path)", "(not parsable", "(Other_Model (EQ 3))"});
}

// Every parameter of the table but EQ warns, in table order (a new one too).
TEST(TmdsParameters, OnlyEqGivenWarnsForEachOtherParameterInTableOrder)
{
    std::string others;
    for (const HarnessParameter& parameter : ModelUnderTest().parameters) {
        if (std::string(parameter.name) != "EQ") {
            others += Warning(parameter.name);
        }
    }
    Instance model("(Redriver_TMDS_Signal_Path (EQ 7))");
    EXPECT_EQ(model.InitStatus(), 1);
    EXPECT_EQ(model.Message(), others);
    const std::vector<double> in = Stimulus(2000, 16, 2);
    Instance reference(Text(With({{"EQ", "7"}})));
    EXPECT_EQ(model.Process(in), reference.Process(in));
}

TEST(TmdsParameters, EachMissingOrNonNumericParameterWarnsAlone)
{
    for (const HarnessParameter& parameter : ModelUnderTest().parameters) {
        const std::string& name = parameter.name;
        Params missing = With({});
        missing.erase(name);
        // A NaN with a payload cannot be written: its parenthesis drops the
        // leaf, so the parameter is missing.
        for (const Params& p : {missing, With({{name, "\"1\""}}), With({{name, "one"}}),
                                With({{name, "nan(123)"}})}) {
            Instance model(Text(p));
            EXPECT_EQ(model.InitStatus(), 1) << Text(p);
            EXPECT_EQ(model.Message(), Warning(name)) << Text(p);
        }
    }
}

// Every parameter of the model's table, a new one too: the whole numbers of
// its range pass AMI_Init and run, the next ones out on either side fail it
// with the range named.
TEST(TmdsParameters, EachParameterTakesExactlyTheWholeNumbersOfItsRange)
{
    ExpectEachParameterTakesExactlyItsRange();
}

// A value outside its range fails AMI_Init, which names it as the parameter
// string writes it; the instance then stays quiet. (What each multiplexer
// says when Run meets such a value: test_tmds_flat_run.cpp.)
TEST(TmdsParameters, OutOfRangeValueFailsInitAndEveryGetWaveQuietly)
{
    struct Case {
        Params params;
        std::string message; // what AMI_Init hands out
    };
    const Case cases[] = {
        {With({{"CTLE_SEL", "1.5"}}), "CTLE_SEL = 1.5 is outside its range 0 to 1.\n"},
        {With({{"CTLE_SEL", "-0.5"}}), "CTLE_SEL = -0.5 is outside its range 0 to 1.\n"},
        {With({{"EQ", "15.5"}}), "EQ = 15.5 is outside its range 0 to 15.\n"},
        {With({{"EQ", "-0.5"}}), "EQ = -0.5 is outside its range 0 to 15.\n"},
        {With({{"EQ", "1e12"}}), "EQ = 1e12 is outside its range 0 to 15.\n"},
        {With({{"EQ", "-1E12"}}), "EQ = -1E12 is outside its range 0 to 15.\n"},
        {With({{"EQ", "nan"}}), "EQ = nan is outside its range 0 to 15.\n"},
        {With({{"EQ", "inf"}}), "EQ = inf is outside its range 0 to 15.\n"},
        {With({{"EQ", "0x1p4"}}), "EQ = 0x1p4 is outside its range 0 to 15.\n"},
        {With({{"VOD", "8.00"}}), "VOD = 8.00 is outside its range 0 to 7.\n"},
        {With({{"VOD", "7.5"}}), "VOD = 7.5 is outside its range 0 to 7.\n"},
        {With({{"VOD", "-0.5"}}), "VOD = -0.5 is outside its range 0 to 7.\n"},
        {With({{"SLEW_3G", "1.5"}}), "SLEW_3G = 1.5 is outside its range 2 to 4.\n"},
        {With({{"SLEW_3G", "4.5"}}), "SLEW_3G = 4.5 is outside its range 2 to 4.\n"},
        // Every variant is checked, so a slew the termination does not use fails too.
        {With({{"SLEW_3G", "1.5"}, {"TERM", "2"}}), "SLEW_3G = 1.5 is outside its range 2 to 4.\n"},
        {With({{"SLEW_6G", "2.5"}}), "SLEW_6G = 2.5 is outside its range 3 to 5.\n"},
        {With({{"SLEW_6G", "5.5"}, {"TERM", "0"}}), "SLEW_6G = 5.5 is outside its range 3 to 5.\n"},
        {With({{"TERM", "3.5"}}), "TERM = 3.5 is outside its range 0 to 3.\n"},
        {With({{"TERM", "-0.5"}}), "TERM = -0.5 is outside its range 0 to 3.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.params));
        Instance model(Text(c.params));
        EXPECT_EQ(model.InitStatus(), 0);
        EXPECT_EQ(model.Message(), c.message);
        ExpectGetWaveQuiet(model);
        EXPECT_EQ(model.Close(), 1);
    }
}

// AMI_Init names every value outside its range, in the order of the
// parameter table.
TEST(TmdsParameters, SeveralOutOfRangeValuesNamedInTableOrder)
{
    Instance model(Text(With({{"TERM", "4"}, {"VOD", "9"}, {"EQ", "16"}})));
    ASSERT_EQ(model.InitStatus(), 0);
    EXPECT_EQ(model.Message(), "EQ = 16 is outside its range 0 to 15.\n"
                               "VOD = 9 is outside its range 0 to 7.\n"
                               "TERM = 4 is outside its range 0 to 3.\n");
    ExpectGetWaveQuiet(model);
}

// ---- Timing ----

std::string TooFewText(int samplesPerBit)
{
    return "The IBIS-AMI model, Redriver_TMDS_Signal_Path, needs at least 16 samples per bit; "
           "bit_time / sample_interval gives " +
           std::to_string(samplesPerBit) + ". ";
}

// Below 16 samples per bit AMI_Init says what the model needs and what the
// timing gave, before any block is set up: nothing reaches standard error,
// and the instance stays quiet. From 16 on every count sets up; the
// long-filter warning is written once per AMI_Init, and past the int range
// the Bessel sizes saturate and each low-pass's own checks reject them.
TEST(TmdsTiming, SamplesPerBitFromNoneToTheLargest)
{
    const std::string manyTaps = "NumTaps is >256, simulation speed may be slow";
    struct Case {
        double ratio; // bit_time / sample_interval
        long status;
        std::vector<std::string> stderrLines;
        std::string message;
    };
    std::vector<std::string> largest(1, manyTaps);
    largest.insert(largest.end(), 19, "NumTaps must be < FFTSize");
    const Case cases[] = {
        {0.4, 0, {}, TooFewText(0)},
        {1, 0, {}, TooFewText(1)},
        {2, 0, {}, TooFewText(2)},
        {3, 0, {}, TooFewText(3)},
        {4, 0, {}, TooFewText(4)},
        {8, 0, {}, TooFewText(8)},
        {15, 0, {}, TooFewText(15)},
        {16, 1, {}, ""},
        {17, 1, {}, ""},
        {256, 1, {manyTaps}, ""},
        {2147483647, 0, largest, kSetupText + "NumTaps must be < FFTSize "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        StderrCapture err;
        Instance model(Text(With({})), kBitTime / c.ratio, kBitTime);
        EXPECT_EQ(model.InitStatus(), c.status);
        EXPECT_TRUE(model.HandleSet());
        EXPECT_EQ(model.Message(), c.message);
        EXPECT_EQ(Lines(err.Text()), c.stderrLines);
        if (c.status == 0) {
            ExpectGetWaveQuiet(model);
        } else {
            std::vector<double> wave(static_cast<size_t>(std::min(c.ratio, 256.0)) * 4, 0.5);
            EXPECT_EQ(model.GetWave(wave), 1);
        }
        // Finalising releases what exists, also after a failed AMI_Init.
        EXPECT_EQ(model.Close(), 1);
    }
}

TEST(TmdsTiming, RatioRoundsHalvesUp)
{
    Instance up(Text(With({})), kBitTime / 15.5, kBitTime);
    EXPECT_EQ(up.InitStatus(), 1);
    EXPECT_EQ(up.Message(), "The IBIS-AMI model, Redriver_TMDS_Signal_Path, runs at 16 samples "
                            "per bit; bit_time / sample_interval gives 15.5. ");
    Instance down(Text(With({})), kBitTime / 15.49, kBitTime);
    EXPECT_EQ(down.InitStatus(), 0);
    EXPECT_EQ(down.Message(), TooFewText(15));
    EXPECT_TRUE(down.HandleSet());
}

TEST(TmdsTiming, SamplesPerBitNeedNotBeAPowerOfTwo)
{
    const Params p = With({});
    const double reference = ReceiveOutput(p, 0.04);
    for (int spb : {20, 24, 48}) {
        StderrCapture err;
        Instance model(Text(p), spb);
        EXPECT_EQ(model.InitStatus(), 1) << spb;
        EXPECT_EQ(err.Text(), "") << spb;
        // The equaliser's DC gain does not depend on the sample rate.
        EXPECT_NEAR(std::atanh(SteadyLevel(p, 0.04, spb) / SteadyLevel(p, 10.0, spb)) / 15.0 /
                        reference,
                    1.0, 1e-9)
            << spb;
    }
}

// ---- Selection ----

TEST(TmdsSelection, ParametersSelectAsRoundedHalvesAwayFromZero)
{
    struct Pair {
        Params a;
        Params b;
        bool same;
    };
    const Pair cases[] = {
        {With({{"EQ", "15"}}), With({{"EQ", "15.49"}}), true},
        {With({{"EQ", "0"}}), With({{"EQ", "-0.4"}}), true},
        {With({{"EQ", "7"}}), With({{"EQ", "6.6"}}), true},
        {With({{"EQ", "7"}}), With({{"EQ", "6.5"}}), true},
        {With({{"EQ", "6"}}), With({{"EQ", "7"}}), false},
        {With({{"CTLE_SEL", "1"}}), With({{"CTLE_SEL", "0.5"}}), true},
        {With({{"CTLE_SEL", "0"}}), With({{"CTLE_SEL", "1"}}), false},
        {With({{"VOD", "7"}}), With({{"VOD", "7.49"}}), true},
        {With({{"VOD", "0"}}), With({{"VOD", "-0.49"}}), true},
        {With({{"VOD", "3"}}), With({{"VOD", "4"}}), false},
        {With({{"TERM", "0"}, {"SLEW_3G", "2"}}), With({{"TERM", "0"}, {"SLEW_3G", "1.51"}}), true},
        {With({{"TERM", "0"}, {"SLEW_3G", "4"}}), With({{"TERM", "0"}, {"SLEW_3G", "3.5"}}), true},
        {With({{"TERM", "0"}, {"SLEW_3G", "3"}}), With({{"TERM", "0"}, {"SLEW_3G", "3.49"}}), true},
        {With({{"TERM", "0"}, {"SLEW_3G", "3"}}), With({{"TERM", "0"}, {"SLEW_3G", "4"}}), false},
        {With({{"SLEW_6G", "5"}}), With({{"SLEW_6G", "4.5"}}), true},
        {With({{"SLEW_6G", "3"}}), With({{"SLEW_6G", "2.51"}}), true},
        {With({{"SLEW_6G", "3"}}), With({{"SLEW_6G", "4"}}), false},
        {With({{"TERM", "1"}}), With({{"TERM", "0.5"}}), true},
    };
    const std::vector<double> in = Stimulus(2000, 16, 7);
    for (const Pair& c : cases) {
        SCOPED_TRACE(Text(c.a) + " vs " + Text(c.b));
        Instance a(Text(c.a));
        Instance b(Text(c.b));
        EXPECT_EQ(a.Process(in) == b.Process(in), c.same);
    }
}

// Where each parameter acts, as the netlist wires it: the slew stages of
// the variants without termination and with 300 ohm take SLEW_3G, those of
// the 100-ohm variants SLEW_6G, in the 3G and the 6G variant alike. So
// SLEW_3G changes the output at TERM 0 and 1 only and SLEW_6G at TERM 2 and
// 3 only, whatever CTLE_SEL is; elsewhere the output is bit-identical.
// CTLE_SEL, EQ and VOD act at every setting.
TEST(TmdsSelection, EachParameterActsWhereTheNetlistWiresIt)
{
    struct Claim {
        const char* parameter;
        const char* a;
        const char* b;
        std::vector<int> actingTerms;
    };
    const Claim claims[] = {
        {"SLEW_3G", "2", "4", {0, 1}},        {"SLEW_6G", "3", "5", {2, 3}},
        {"CTLE_SEL", "0", "1", {0, 1, 2, 3}}, {"EQ", "0", "15", {0, 1, 2, 3}},
        {"VOD", "0", "7", {0, 1, 2, 3}},
    };
    const std::vector<double> in = Stimulus(1000, 16, 5);
    for (const Claim& c : claims) {
        for (const char* ctleSel : {"0", "1"}) {
            for (int term = 0; term < 4; ++term) {
                const Params p = With({{"CTLE_SEL", ctleSel}, {"TERM", std::to_string(term)}});
                SCOPED_TRACE(std::string(c.parameter) + " " + c.a + " vs " + c.b + " in " +
                             Text(p));
                const bool acts = std::count(c.actingTerms.begin(), c.actingTerms.end(), term) > 0;
                EXPECT_EQ(ChangesOutput(p, c.parameter, c.a, c.b, in), acts);
            }
        }
    }
}

// TERM 2 and 3 pass two multiplexers that receive copies of the same two
// variants under the same control; the six variants all differ.
TEST(TmdsSelection, Term2And3AreBitIdenticalAndTheSixVariantsDiffer)
{
    const std::vector<double> in = Stimulus(3000, 16, 9);
    std::vector<std::vector<double>> outputs;
    for (const char* ctleSel : {"0", "1"}) {
        std::vector<double> byTerm[4];
        for (int term = 0; term < 4; ++term) {
            Instance model(Text(With({{"CTLE_SEL", ctleSel}, {"TERM", std::to_string(term)}})));
            byTerm[term] = model.Process(in);
        }
        EXPECT_EQ(byTerm[2], byTerm[3]) << "CTLE_SEL " << ctleSel;
        outputs.insert(outputs.end(), byTerm, byTerm + 3);
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            EXPECT_NE(outputs[i], outputs[j]) << i << " " << j;
        }
    }
}

// ---- Steady-state levels for constant inputs ----

// A saturating input drives both limiters onto their plateaus: the level no
// longer depends on the input, and the swing gains form the VOD ladder.
TEST(TmdsLevels, VodLadderFollowsTheSwingGainsOfEachVariant)
{
    // The data sheet's ladder of variant 1.
    const std::vector<double> variant1 = {2.04, 2.12, 2.2, 2.28, 2.37, 2.46, 2.55, 2.64};
    const std::vector<double> computed = SwingLevels(kVariants[0]);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_NEAR(computed[k], variant1[k], 1e-12) << k;
    }
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.number);
        const std::vector<double> gains = SwingLevels(v);
        const double reference = SteadyLevel(Select(v), 10.0);
        for (int k = 0; k < 8; ++k) {
            const double level = SteadyLevel(Select(v, {{"VOD", std::to_string(k)}}), 10.0);
            EXPECT_NEAR(level / reference, gains[k] / gains[3], 1e-12) << "VOD " << k;
        }
    }
}

// The plateau is 0.275 times the swing gain times the slew filter's DC gain.
// The 100-ohm variants' slew filters are fast enough for their taps to hold
// the whole response, so their DC gain is one to within the design's
// truncation; the slower ones lose part of it.
TEST(TmdsLevels, PlateauIsTheTransmitLimiterTimesTheSwingGain)
{
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.number);
        const double plateau = SteadyLevel(Select(v), 10.0);
        if (v.number >= 5) {
            EXPECT_NEAR(plateau / (0.275 * v.gain3), 1.0, 2e-3);
        }
        EXPECT_NEAR(SteadyLevel(Select(v), 1000.0) / plateau, 1.0, 1e-12);
        EXPECT_EQ(SteadyLevel(Select(v), -10.0), -plateau);
    }
}

// Through the receive limiter 0.8584 tanh(1.577 g x), with g the selected
// filter's DC gain: recovered for every filter of both banks.
TEST(TmdsLevels, EqualiserDcGainsFollowTheirTable)
{
    for (int bank = 0; bank < 2; ++bank) {
        for (int k = 0; k < 16; ++k) {
            const Params p = With({{"CTLE_SEL", std::to_string(bank)}, {"EQ", std::to_string(k)}});
            for (double x : {0.04, 0.1}) {
                const double y = ReceiveOutput(p, x);
                const double g = std::atanh(y / 0.8584) / (1.577 * x);
                EXPECT_NEAR(g, kDcGain[bank][k], 6e-4)
                    << "CTLE_SEL " << bank << " EQ " << k << " x " << x;
            }
        }
    }
}

// A larger slew setting picks a faster Bessel low-pass: after a step the
// output reaches its level sooner.
TEST(TmdsLevels, SlewSettingsOrderTheRiseTime)
{
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.number);
        const bool sixG = std::string(v.slewParameter) == "SLEW_6G";
        double previous = 0.0;
        for (int setting = sixG ? 3 : 2; setting <= (sixG ? 5 : 4); ++setting) {
            Instance model(Text(Select(v, {{v.slewParameter, std::to_string(setting)}})));
            std::vector<double> wave(1000, 0.0);
            std::fill(wave.begin() + 500, wave.end(), 10.0);
            const std::vector<double> out = model.Process(wave);
            double area = 0.0; // the step response, normalised, over the rise
            for (size_t i = 500; i < 580; ++i) {
                area += out[i] / out.back();
            }
            EXPECT_GT(area, previous) << v.slewParameter << " " << setting;
            previous = area;
        }
    }
}

// ---- Streaming, jitter and symmetry ----

TEST(TmdsStreaming, TwoBlocksGiveTheOutputOfOneBlock)
{
    const std::vector<double> in = Stimulus(4000, 16, 3);
    for (const Params& p : {With({}), With({{"CTLE_SEL", "1"}, {"EQ", "0"}, {"TERM", "0"}}),
                            With({{"VOD", "7"}, {"TERM", "1"}, {"SLEW_3G", "2"}})}) {
        ExpectSplitsGiveTheWhole(p, in, {1, 100, 2345});
        // An empty block writes no clock time.
        std::vector<double> none;
        Instance empty(Text(p));
        EXPECT_EQ(empty.GetWave(none), 1);
        EXPECT_EQ(empty.ClockTimes(), std::vector<double>(1, 0.0));
    }
}

TEST(TmdsStreaming, ClockTimesHoldOnlyTheEndMarker)
{
    Instance model(Text(With({})));
    std::vector<double> wave = Stimulus(64, 16);
    ASSERT_EQ(model.GetWave(wave), 1);
    std::vector<double> expected(65, 0.0);
    expected[0] = -1.0;
    EXPECT_EQ(model.ClockTimes(), expected);
}

// Both jitter sources are seeded alike in every instance: two instances fed
// alternately, and an instance opened after another was closed, give the
// same samples.
TEST(TmdsJitter, SameInEveryInstance)
{
    const std::vector<double> in = Stimulus(6000, 16, 4);
    std::vector<double> first;
    {
        Instance a(Text(With({})));
        Instance b(Text(With({})));
        std::vector<double> outA;
        std::vector<double> outB;
        for (size_t start = 0; start < in.size(); start += 1000) {
            std::vector<double> block(in.begin() + static_cast<long>(start),
                                      in.begin() + static_cast<long>(start + 1000));
            const std::vector<double> ya = a.Process(block);
            const std::vector<double> yb = b.Process(block);
            outA.insert(outA.end(), ya.begin(), ya.end());
            outB.insert(outB.end(), yb.begin(), yb.end());
        }
        EXPECT_EQ(outA, outB);
        first = outA;
    }
    Instance later(Text(With({})));
    EXPECT_EQ(later.Process(in), first);
}

// A clock pattern repeats every two bits at the input; the jitter moves the
// output's edges from one period to the next.
TEST(TmdsJitter, MovesTheEdgesFromBitToBit)
{
    std::vector<double> in(16 * 400);
    for (size_t i = 0; i < in.size(); ++i) {
        in[i] = (i / 16) % 2 == 0 ? 0.05 : -0.05;
    }
    Instance model(Text(With({})));
    const std::vector<double> out = model.Process(in);
    double largest = 0.0;
    for (size_t i = 16 * 200; i < out.size(); ++i) {
        largest = std::max(largest, std::fabs(out[i] - out[i - 32]));
    }
    EXPECT_GT(largest, 1e-4);
}

// The jitter source draws once each time the bit phase it recovers from the
// signal past the receive chain reaches half a bit; the phase restarts at
// each sign change of that signal and otherwise every bit period. So an
// instance that ran a wave and one that ran bit periods of 0 V meet the same
// draws from a common wave on (and agree within 1 uV once their filters
// settle) when the count of 0 V bit periods lines their draws up, and never
// otherwise. For a wave about 0 V, whose edges all cross 0 V past the chain
// at one point of the bit, and for a constant level, that is the count of
// bit periods the other ran, whatever the bits. A wave with a level at 0 V
// crosses 0 V past the chain at points that wander with the bits, a draw is
// lost where two crossings come half a bit apart, and it lines up with
// fewer, the more so the longer it runs: at the slowest setting, 200 random
// bits from seed 7 at 0 and 1 V with 193, at -1 and 0 V with 183; the first
// 500 bits from that seed (those 200 and 300 more) with 478 and 468.
TEST(TmdsJitter, DrawsFollowTheBitPeriodsOfWavesAbout0V)
{
    const int bit = 16;
    const std::string slowest = Text(With({{"CTLE_SEL", "1"},
                                           {"EQ", "0"},
                                           {"VOD", "6"},
                                           {"SLEW_3G", "3"},
                                           {"SLEW_6G", "5"},
                                           {"TERM", "2"}}));
    const std::vector<double> common = RandomNrz(300, bit, 3); // +-0.5 V about 0 V
    const size_t settled = 150;
    const struct {
        const char* what;
        std::vector<double> before;
        long linedUpBy; // bit periods of 0 V that line it up, less its own bits
    } cases[] = {
        {"random bits at +-0.5 V", RandomNrz(200, bit, 7), 0},
        {"a constant 1 V", std::vector<double>(60 * bit, 1.0), 0},
        {"random bits at 0 and 1 V", RandomNrz(200, bit, 7, 0.5, 0.5), -7},
        {"random bits at -1 and 0 V", RandomNrz(200, bit, 7, 0.5, -0.5), -17},
        {"those bits at 0 and 1 V and 300 more", RandomNrz(500, bit, 7, 0.5, 0.5), -22},
        {"those bits at -1 and 0 V and 300 more", RandomNrz(500, bit, 7, 0.5, -0.5), -32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Instance ran(slowest);
        ran.Process(c.before);
        const std::vector<double> expected = ran.Process(common);
        const long bits = static_cast<long>(c.before.size()) / bit;
        const long linedUp = bits + c.linedUpBy;
        std::vector<long> counts = {linedUp - 1, linedUp, linedUp + 1};
        if (c.linedUpBy != 0) {
            counts.push_back(bits);
        }
        for (long count : counts) {
            SCOPED_TRACE(testing::Message() << count << " bit periods of 0 V before");
            Instance silent(slowest);
            silent.Process(std::vector<double>(static_cast<size_t>(count * bit), 0.0));
            const std::vector<double> out = silent.Process(common);
            if (count == linedUp) {
                EXPECT_LE(SettledFromBit(out, expected, bit, 1e-6), static_cast<int>(settled));
            } else {
                EXPECT_GT(LargestDifference(out, expected, bit, settled), 0.05);
            }
        }
    }
}

TEST(TmdsStreaming, ZeroInGivesZeroOutAndNegatedInGivesNegatedOut)
{
    const std::vector<double> in = Stimulus(3000, 16, 5);
    for (const Params& p : {With({}), With({{"CTLE_SEL", "1"}, {"TERM", "1"}, {"VOD", "0"}})}) {
        ExpectZeroInZeroOutAndOddSymmetry(p, in);
    }
}

// ---- The library ----

// The Linux build leaves the version banner visible to the loading program;
// the Windows DLL exports the three IBIS-AMI functions only.
TEST(TmdsLibrary, BannerVisibleOnLinuxOnly)
{
#ifdef _WIN32
    EXPECT_EQ(Library().Banner(), nullptr);
#else
    EXPECT_NE(Library().Banner(), nullptr);
#endif
}

// ---- The same output in every run and on every platform ----

namespace {

const std::vector<Params> kReferenceConfigs = {
    With({}),
    With({{"CTLE_SEL", "1"}, {"EQ", "0"}, {"TERM", "0"}, {"SLEW_3G", "2"}}),
    With({{"EQ", "7"}, {"VOD", "7"}, {"TERM", "1"}, {"SLEW_3G", "4"}}),
    With({{"CTLE_SEL", "1"}, {"EQ", "12"}, {"VOD", "0"}, {"SLEW_6G", "5"}}),
};
constexpr size_t kReferenceSamples = 1600;
const char* const kReferencePath = "data/tmds_reference.txt";

} // namespace

// The reference was produced by this test on Linux (TMDS_WRITE_REFERENCE=1);
// every run on every build must reproduce it, jitter included, within a few
// units of rounding.
TEST(TmdsPlatform, OutputMatchesTheReference)
{
    ExpectOutputMatchesReference(kReferenceConfigs, kReferenceSamples, kReferencePath,
                                 "TMDS_WRITE_REFERENCE");
}
