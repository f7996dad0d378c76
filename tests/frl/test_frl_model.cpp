// End-to-end tests of the FRL redriver library through its IBIS-AMI entry
// points. Expected values come from the model's data sheet tables (swing
// gains, FFE taps, slew gains, limiter constants, the equaliser's DC gains),
// read here independently of the netlist.
#include "FrlHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace FrlTest;

namespace {

// The model's output for a constant input once every filter has settled.
double SteadyLevel(const Params& params, double x, int samplesPerBit = 16)
{
    Instance model(Text(params), samplesPerBit);
    if (model.InitStatus() != 1) {
        ADD_FAILURE() << "AMI_Init failed for " << Text(params);
        return 0.0;
    }
    const std::vector<double> out = model.Process(std::vector<double>(8000, x));
    const double last = out.back();
    EXPECT_NEAR(out[out.size() - 200], last, 1e-12 * std::fabs(last) + 1e-300)
        << "not settled: " << Text(params);
    return last;
}

// ---- The transmit family as the data sheet gives it ----

// The eight swing gains of each set of given gains, shown there to two decimals
// (the exact results of the piecewise-linear formulas).
const double kSwingA[8] = {12.35, 12.8, 13.25, 13.7, 14.2, 14.7, 15.2, 15.7};
const double kSwingB[8] = {30.1, 31.4, 32.7, 34.0, 35.3, 36.6, 37.9, 39.2};
const double kSwingC[8] = {31.9, 33.3, 34.7, 36.1, 37.35, 38.6, 39.85, 41.1};
const double kSwingD[8] = {32.95, 34.6, 36.25, 37.9, 38.95, 40.0, 41.05, 42.1};
const double kSwingE[8] = {35.6, 37.4, 39.2, 41.0, 42.1, 43.2, 44.3, 45.4};

struct Branch {
    int number;
    const char* txAcEn;
    const char* txffe;
    const double* swing;
    double tap;    // second FFE tap
    double slew6;  // gain behind B3
    double slew7;  // gain behind B4
    bool fastSlew; // Bessel bandwidths 8e10 / 9e10 instead of 9.8e9 / 1e10
};

const Branch kBranches[] = {
    {1, "1", "0", kSwingA, -0.87, 1.0, 1.0, true},
    {6, "1", "1", kSwingA, -0.87, 1.0, 1.0, true},
    {7, "1", "2", kSwingA, -0.87, 1.0, 1.0, true},
    {8, "1", "3", kSwingA, -0.87, 1.0, 1.0, true},
    {2, "1", "4", kSwingB, -0.93, 1.04, 1.0, false},
    {3, "1", "5", kSwingC, -0.94, 1.04, 1.0, false},
    {4, "1", "6", kSwingD, -0.945, 1.04, 1.0, false},
    {5, "1", "7", kSwingE, -0.955, 1.04, 1.0, false},
    {11, "0", "0", kSwingA, 0.0, 0.26, 0.25, false},
    {16, "0", "1", kSwingA, 0.0, 0.26, 0.25, false},
    {17, "0", "2", kSwingA, 0.0, 0.26, 0.25, false},
    {18, "0", "3", kSwingA, 0.0, 0.26, 0.25, false},
    {12, "0", "4", kSwingB, -0.87, 0.624, 0.6, false},
    {13, "0", "5", kSwingC, -0.925, 0.884, 0.85, false},
    {14, "0", "6", kSwingD, -0.93, 0.832, 0.8, false},
    {15, "0", "7", kSwingE, -0.94, 0.832, 0.8, false},
};

Params Select(const Branch& b, const Params& more = {})
{
    Params p = With({{"TX_AC_EN", b.txAcEn}, {"TXFFE", b.txffe}});
    for (const auto& [name, value] : more) {
        p[name] = value;
    }
    return p;
}

// DC gains of the sixteen equaliser curves.
const double kEqDcGain[16] = {1.2269, 1.2288, 1.2272, 1.2322, 1.2335, 1.2350, 1.2353, 1.2367,
                              1.2400, 1.2445, 1.2129, 1.2122, 1.2395, 1.2397, 1.2101, 1.2090};

// The receive limiter's output for a constant input through filter S8.
double ReceiveLevel(double x)
{
    return 1.1 * std::tanh(0.5 * kEqDcGain[8] * x);
}

} // namespace

// ---- Parameters and messages ----

TEST(FrlParameters, EmptyStringWarnsForEachParameterInTableOrderAndRunsWithDefaults)
{
    ExpectEveryParameterWarnedAndDefaulted({"", "(Redriver_FRL_Signal_Path)", "(not parsable"});
}

// A NaN with a payload cannot be written: its parenthesis drops the leaf,
// so the parameter is missing.
TEST(FrlParameters, EachMissingOrNonNumericParameterWarnsAlone)
{
    for (const HarnessParameter& parameter : ModelUnderTest().parameters) {
        const std::string& name = parameter.name;
        Params missing = With({});
        missing.erase(name);
        for (const Params& p : {missing, With({{name, "\"1\""}}), With({{name, "nan(123)"}})}) {
            Instance model(Text(p));
            EXPECT_EQ(model.InitStatus(), 1) << Text(p);
            EXPECT_EQ(model.Message(), Warning(name)) << Text(p);
        }
    }
}

// Every parameter of the model's table, a new one too: the whole numbers of
// its range pass AMI_Init and run, the next ones out on either side fail it
// with the range named.
TEST(FrlParameters, EachParameterTakesExactlyTheWholeNumbersOfItsRange)
{
    ExpectEachParameterTakesExactlyItsRange();
}

struct OutOfRange {
    Params params;
    std::string message; // what AMI_Init hands out
};

// A value outside its range fails AMI_Init, which names it as the parameter
// string writes it (a hexadecimal number, an exponent, a value beyond the
// range of a double, not a number), and the instance then stays quiet: every
// AMI_GetWave returns 0 at once and writes nothing, not to the wave, not to
// the clock times, not to standard error. (What each multiplexer says when
// Run meets such a value: test_frl_lifecycle.cpp.)
TEST(FrlParameters, OutOfRangeValueFailsInitAndEveryGetWaveQuietly)
{
    const OutOfRange cases[] = {
        {With({{"EQ", "15.5"}}), "EQ = 15.5 is outside its range 0 to 15.\n"},
        {With({{"EQ", "-0.5"}}), "EQ = -0.5 is outside its range 0 to 15.\n"},
        {With({{"EQ", "16.0"}}), "EQ = 16.0 is outside its range 0 to 15.\n"},
        {With({{"EQ", "+16"}}), "EQ = +16 is outside its range 0 to 15.\n"},
        {With({{"EQ", "0x10"}}), "EQ = 0x10 is outside its range 0 to 15.\n"},
        {With({{"EQ", "1e12"}}), "EQ = 1e12 is outside its range 0 to 15.\n"},
        {With({{"EQ", "1e400"}}), "EQ = 1e400 is outside its range 0 to 15.\n"},
        {With({{"EQ", "inf"}}), "EQ = inf is outside its range 0 to 15.\n"},
        {With({{"EQ", "-Infinity"}}), "EQ = -Infinity is outside its range 0 to 15.\n"},
        {With({{"EQ", "nan"}}), "EQ = nan is outside its range 0 to 15.\n"},
        {With({{"EQ", "NaN"}}), "EQ = NaN is outside its range 0 to 15.\n"},
        {With({{"GLOBAL_LINR_EN", "2"}}), "GLOBAL_LINR_EN = 2 is outside its range 0 to 1.\n"},
        {With({{"GLOBAL_LINR_EN", "-0.5"}}),
         "GLOBAL_LINR_EN = -0.5 is outside its range 0 to 1.\n"},
        {With({{"TX_AC_EN", "1.5"}}), "TX_AC_EN = 1.5 is outside its range 0 to 1.\n"},
        {With({{"TX_AC_EN", "-0.5"}}), "TX_AC_EN = -0.5 is outside its range 0 to 1.\n"},
        {With({{"TXFFE", "7.5"}}), "TXFFE = 7.5 is outside its range 0 to 7.\n"},
        {With({{"TXFFE", "9"}, {"GLOBAL_LINR_EN", "1"}}),
         "TXFFE = 9 is outside its range 0 to 7.\n"},
        {With({{"TXFFE", "-0.5"}}), "TXFFE = -0.5 is outside its range 0 to 7.\n"},
        {With({{"VOD", "7.5"}}), "VOD = 7.5 is outside its range 0 to 7.\n"},
        {With({{"VOD", "8"}, {"GLOBAL_LINR_EN", "1"}}), "VOD = 8 is outside its range 0 to 7.\n"},
        {With({{"VOD", "-0.5"}}), "VOD = -0.5 is outside its range 0 to 7.\n"},
        {With({{"SLEW_8G10G12G", "5.5"}}), "SLEW_8G10G12G = 5.5 is outside its range 6 to 7.\n"},
        {With({{"SLEW_8G10G12G", "5"}, {"GLOBAL_LINR_EN", "1"}}),
         "SLEW_8G10G12G = 5 is outside its range 6 to 7.\n"},
        {With({{"SLEW_8G10G12G", "7.5"}}), "SLEW_8G10G12G = 7.5 is outside its range 6 to 7.\n"},
    };
    for (const OutOfRange& c : cases) {
        SCOPED_TRACE(Text(c.params));
        Instance model(Text(c.params));
        EXPECT_EQ(model.InitStatus(), 0);
        EXPECT_EQ(model.Message(), c.message);
        ExpectGetWaveQuiet(model);
        EXPECT_EQ(model.Close(), 1);
    }
}

// Several values outside their range: one line each, in the order of the
// parameter table, after the warning of a parameter that is missing.
TEST(FrlParameters, SeveralOutOfRangeValuesNamedInTableOrder)
{
    Params p = With({{"SLEW_8G10G12G", "5"},
                     {"VOD", "-0.5"},
                     {"EQ", "1e400"},
                     {"GLOBAL_LINR_EN", "1"},
                     {"TX_AC_EN", "0.4999999999999999"}});
    p.erase("TXFFE");
    Instance model(Text(p));
    EXPECT_EQ(model.InitStatus(), 0);
    EXPECT_EQ(model.Message(), Warning("TXFFE") +
                                   "\nEQ = 1e400 is outside its range 0 to 15.\n"
                                   "VOD = -0.5 is outside its range 0 to 7.\n"
                                   "SLEW_8G10G12G = 5 is outside its range 6 to 7.\n");
}

// Too few samples per bit: AMI_Init says what the model needs and what the
// timing gave (the count rounded as always), before any block is set up, so
// nothing reaches standard error, and the instance stays quiet. From 2 on
// every count sets up.
TEST(FrlTiming, TooFewSamplesPerBitAreRefusedByName)
{
    struct Case {
        double ratio; // bit_time / sample_interval
        int samplesPerBit;
        std::string taken; // msg when the count is taken
    };
    const std::string half = "The IBIS-AMI model, Redriver_FRL_Signal_Path, runs at 2 samples per "
                             "bit; bit_time / sample_interval gives 1.5. ";
    const std::vector<double> in(48, 0.5);
    for (const Case& c : {Case{0.4, 0, ""}, Case{1.0, 1, ""}, Case{1.49, 1, ""}, Case{1.5, 2, half},
                          Case{2.0, 2, ""}, Case{3.0, 3, ""}, Case{5.0, 5, ""}}) {
        SCOPED_TRACE(c.ratio);
        const bool refused = c.samplesPerBit < 2;
        StderrCapture err;
        Instance model(Text(With({})), kBitTime / c.ratio, kBitTime);
        EXPECT_EQ(model.InitStatus(), refused ? 0 : 1);
        EXPECT_EQ(model.Message(),
                  refused ? "The IBIS-AMI model, Redriver_FRL_Signal_Path, needs at least 2 "
                            "samples per bit; bit_time / sample_interval gives " +
                                std::to_string(c.samplesPerBit) + ". "
                          : c.taken);
        std::vector<double> wave = in;
        EXPECT_EQ(model.GetWave(wave), refused ? 0 : 1);
        EXPECT_EQ(wave == in, refused);
        EXPECT_EQ(err.Text(), "");
        EXPECT_EQ(model.Close(), 1);
    }
}

// Many samples per bit set up the Bessel low-passes long: the long-filter
// warning is written once per AMI_Init; past the int range their sizes
// saturate, each of the 34 posts its error on standard error, and the
// message carries the Setup text and the distinct errors.
TEST(FrlTiming, ManySamplesPerBitReportPerFilter)
{
    struct Case {
        int samplesPerBit;
        long status;
        std::vector<std::string> once;      // lines written once
        std::vector<std::string> perFilter; // the lines each of the 34 posts
        std::string message;
    };
    const std::string setupFailed = "Error occurred in Redriver_FRL_Signal_Path::Setup(). ";
    const std::string manyTaps = "NumTaps is >256, simulation speed may be slow";
    const Case cases[] = {
        {256, 1, {manyTaps}, {}, ""},
        {1000, 1, {manyTaps}, {}, ""},
        // 2 and 8 times this are beyond int: the sizes saturate, and the
        // filters' own checks reject them.
        {2147483647,
         0,
         {manyTaps},
         {"NumTaps must be < FFTSize"},
         setupFailed + "NumTaps must be < FFTSize "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samplesPerBit);
        StderrCapture err;
        Instance model(Text(With({})), c.samplesPerBit);
        EXPECT_EQ(model.InitStatus(), c.status);
        EXPECT_EQ(model.Message(), c.message);
        std::vector<std::string> expected = c.once;
        for (int f = 0; f < 34; ++f) {
            expected.insert(expected.end(), c.perFilter.begin(), c.perFilter.end());
        }
        EXPECT_EQ(Lines(err.Text()), expected);
        std::vector<double> wave(64, 0.5);
        EXPECT_EQ(model.GetWave(wave), c.status);
    }
}

// ---- Selection ----

TEST(FrlSelection, ParametersSelectAsRoundedHalvesAwayFromZero)
{
    struct Pair {
        Params a;
        Params b;
        bool same;
    };
    const Params linear = {{"GLOBAL_LINR_EN", "1"}};
    const Pair cases[] = {
        {With({{"EQ", "15"}}), With({{"EQ", "15.49"}}), true},
        {With({{"EQ", "0"}}), With({{"EQ", "-0.49"}}), true},
        {With({{"EQ", "8"}}), With({{"EQ", "9"}}), false},
        {With({{"VOD", "7"}}), With({{"VOD", "7.49"}}), true},
        {With({{"VOD", "0"}}), With({{"VOD", "-0.49"}}), true},
        {With({{"VOD", "3"}}), With({{"VOD", "4"}}), false},
        {With({{"SLEW_8G10G12G", "6"}}), With({{"SLEW_8G10G12G", "5.6"}}), true},
        {With({{"SLEW_8G10G12G", "6"}}), With({{"SLEW_8G10G12G", "6.49"}}), true},
        {With({{"SLEW_8G10G12G", "7"}}), With({{"SLEW_8G10G12G", "6.5"}}), true},
        {With({{"SLEW_8G10G12G", "7"}}), With({{"SLEW_8G10G12G", "7.4"}}), true},
        {With({{"SLEW_8G10G12G", "6"}}), With({{"SLEW_8G10G12G", "7"}}), false},
        {With({{"TXFFE", "7"}}), With({{"TXFFE", "7.49"}}), true},
        {With({{"TX_AC_EN", "1"}}), With({{"TX_AC_EN", "0.5"}}), true},
        {With({{"TX_AC_EN", "1"}}), With({{"TX_AC_EN", "0"}}), false},
        {With({{"GLOBAL_LINR_EN", "1"}}), With({{"GLOBAL_LINR_EN", "0"}}), false},
    };
    const std::vector<double> in = Stimulus(2000, 16, 7);
    for (const Pair& c : cases) {
        SCOPED_TRACE(Text(c.a) + " vs " + Text(c.b));
        Instance a(Text(c.a));
        Instance b(Text(c.b));
        const bool same = a.Process(in) == b.Process(in);
        EXPECT_EQ(same, c.same);
    }
}

// Where each parameter acts, as the netlist wires it: with GLOBAL_LINR_EN 1
// the output comes from linear branch 9 or 19, which have no swing, FFE or
// slew choice, so TXFFE, VOD and SLEW_8G10G12G act only with GLOBAL_LINR_EN
// 0 (in either tree) and the output is otherwise bit-identical; EQ and
// TX_AC_EN act at every setting.
TEST(FrlSelection, EachParameterActsWhereTheNetlistWiresIt)
{
    struct Claim {
        const char* parameter;
        const char* a;
        const char* b;
        bool actsWhenLinear;
    };
    const Claim claims[] = {
        {"TXFFE", "0", "7", false},         {"VOD", "0", "7", false},
        {"SLEW_8G10G12G", "6", "7", false}, {"EQ", "0", "15", true},
        {"TX_AC_EN", "0", "1", true},
    };
    const std::vector<double> in = Stimulus(1000, 16, 5);
    for (const Claim& c : claims) {
        for (const char* linear : {"0", "1"}) {
            for (const char* ac : {"0", "1"}) {
                const Params p = With({{"GLOBAL_LINR_EN", linear}, {"TX_AC_EN", ac}});
                SCOPED_TRACE(std::string(c.parameter) + " " + c.a + " vs " + c.b + " in " +
                             Text(p));
                EXPECT_EQ(ChangesOutput(p, c.parameter, c.a, c.b, in),
                          c.actsWhenLinear || linear[0] == '0');
            }
        }
    }
}

// TXFFE 0 to 3 select branches 1, 6, 7, 8 (or 11, 16, 17, 18), which share
// every constant: bit-identical output. 4 to 7 select a branch each, all
// different.
TEST(FrlSelection, TxffeZeroToThreeGiveOneOutputAndFourToSevenOneEach)
{
    const std::vector<double> in = Stimulus(1000, 16, 5);
    for (const char* ac : {"0", "1"}) {
        SCOPED_TRACE(std::string("TX_AC_EN ") + ac);
        std::vector<std::vector<double>> out;
        for (int txffe = 0; txffe < 8; ++txffe) {
            Instance model(Text(With({{"TX_AC_EN", ac}, {"TXFFE", std::to_string(txffe)}})));
            out.push_back(model.Process(in));
        }
        for (int txffe = 1; txffe < 4; ++txffe) {
            EXPECT_EQ(out[txffe], out[0]) << txffe;
        }
        for (int i = 3; i < 8; ++i) {
            for (int j = i + 1; j < 8; ++j) {
                EXPECT_NE(out[i], out[j]) << i << " " << j;
            }
        }
    }
}

// ---- Steady-state levels for constant inputs ----

// A saturating input drives both limiters onto their plateaus: the level no
// longer depends on the input, and the swing gains form the VOD ladder.
TEST(FrlLevels, VodLadderFollowsTheSwingGains)
{
    for (const Branch& b : kBranches) {
        if (b.number > 5 && b.number < 12 && b.number != 11) {
            continue; // 6, 7, 8 equal branch 1
        }
        SCOPED_TRACE(b.number);
        const double reference = SteadyLevel(Select(b), 10.0);
        for (int k = 0; k < 8; ++k) {
            const double level = SteadyLevel(Select(b, {{"VOD", std::to_string(k)}}), 10.0);
            EXPECT_NEAR(level / reference, b.swing[k] / b.swing[3], 1e-12) << "VOD " << k;
        }
    }
}

TEST(FrlLevels, LimiterPlateauDoesNotDependOnTheInput)
{
    for (const Params& p :
         {With({}), With({{"TX_AC_EN", "1"}, {"TXFFE", "5"}}), With({{"EQ", "15"}})}) {
        const double plateau = SteadyLevel(p, 10.0);
        EXPECT_NEAR(SteadyLevel(p, 1000.0) / plateau, 1.0, 1e-12) << Text(p);
        EXPECT_EQ(SteadyLevel(p, -1000.0), -SteadyLevel(p, 1000.0)) << Text(p);
    }
}

// Branches behind the same Bessel low-pass differ at the plateau only by
// swing gain, FFE sum 1 + t and slew gain.
TEST(FrlLevels, BranchPlateausFollowGainsTapsAndSlewGains)
{
    const Branch& ref = kBranches[8]; // branch 11, the default
    for (const char* slew : {"6", "7"}) {
        const double reference = SteadyLevel(Select(ref, {{"SLEW_8G10G12G", slew}}), 10.0);
        for (const Branch& b : kBranches) {
            if (b.fastSlew) {
                continue;
            }
            SCOPED_TRACE(std::to_string(b.number) + " slew " + slew);
            const bool six = slew[0] == '6';
            const double expected =
                (b.swing[3] * (1.0 + b.tap) * (six ? b.slew6 : b.slew7)) /
                (ref.swing[3] * (1.0 + ref.tap) * (six ? ref.slew6 : ref.slew7));
            const double level = SteadyLevel(Select(b, {{"SLEW_8G10G12G", slew}}), 10.0);
            EXPECT_NEAR(level / reference, expected, 1e-12);
        }
    }
}

// The linear branches, B(c * tanh(b * y)) with y the receive limiter's
// output: small-signal level over plateau depends on b and the equaliser's
// DC gain only (c, the FFE sum and the Bessel's DC gain cancel).
TEST(FrlLevels, LinearBranchesDcGainAgainstPlateau)
{
    struct Case {
        const char* txAcEn;
        double b;
    };
    for (const Case& c : {Case{"1", 1.0}, Case{"0", 5.0}}) {
        const Params p = With({{"GLOBAL_LINR_EN", "1"}, {"TX_AC_EN", c.txAcEn}});
        const double x = 1e-6;
        const double expected =
            std::tanh(c.b * ReceiveLevel(x)) / std::tanh(c.b * ReceiveLevel(10.0));
        EXPECT_NEAR(SteadyLevel(p, x) / SteadyLevel(p, 10.0) / expected, 1.0, 1e-4) << c.b;
    }
}

// Through linear branch 19 a small constant input measures each equaliser
// curve's DC gain against that of S8.
TEST(FrlLevels, EqualiserDcGainsFollowTheirTable)
{
    const double x = 1e-6;
    const Params base = With({{"GLOBAL_LINR_EN", "1"}});
    Params p8 = base;
    const double reference = SteadyLevel(p8, x);
    for (int k = 0; k < 16; ++k) {
        Params p = base;
        p["EQ"] = std::to_string(k);
        EXPECT_NEAR(SteadyLevel(p, x) / reference, kEqDcGain[k] / kEqDcGain[8], 1e-4) << "EQ " << k;
    }
}

TEST(FrlLevels, SamplesPerBitNeedNotBeAPowerOfTwo)
{
    const Params p = With({{"GLOBAL_LINR_EN", "1"}});
    const double reference = SteadyLevel(p, 0.1, 16);
    for (int spb : {6, 12, 20, 24}) {
        StderrCapture err;
        const double level = SteadyLevel(p, 0.1, spb);
        EXPECT_EQ(err.Text(), "") << spb;
        EXPECT_NEAR(level / reference, 1.0, 2e-2) << spb;
    }
}

// ---- Streaming and symmetry ----

TEST(FrlStreaming, TwoBlocksGiveTheOutputOfOneBlock)
{
    const std::vector<double> in = Stimulus(4000, 16, 3);
    for (const Params& p :
         {With({}), With({{"GLOBAL_LINR_EN", "1"}, {"TX_AC_EN", "1"}}),
          With({{"TX_AC_EN", "1"}, {"TXFFE", "6"}, {"VOD", "7"}, {"SLEW_8G10G12G", "6"}})}) {
        ExpectSplitsGiveTheWhole(p, in, {1, 1000, 2345});
    }
}

TEST(FrlStreaming, ZeroInGivesZeroOutAndNegatedInGivesNegatedOut)
{
    const std::vector<double> in = Stimulus(3000, 16, 5);
    for (const Params& p :
         {With({}), With({{"GLOBAL_LINR_EN", "1"}}),
          With({{"GLOBAL_LINR_EN", "1"}, {"TX_AC_EN", "1"}}),
          With({{"TX_AC_EN", "1"}, {"TXFFE", "5"}, {"VOD", "7"}, {"SLEW_8G10G12G", "6"}}),
          With({{"EQ", "15"}, {"TXFFE", "7"}}), With({{"EQ", "0"}, {"TX_AC_EN", "1"}})}) {
        ExpectZeroInZeroOutAndOddSymmetry(p, in);
    }
}

// ---- The same output on every platform ----

namespace {

// Configurations of the reference file, one per line of parameters.
const std::vector<Params> kReferenceConfigs = {
    With({}),
    With({{"EQ", "15"}, {"TX_AC_EN", "1"}, {"TXFFE", "5"}, {"VOD", "7"}, {"SLEW_8G10G12G", "6"}}),
    With({{"EQ", "0"}, {"TXFFE", "6"}, {"VOD", "0"}}),
    With({{"EQ", "3"}, {"TX_AC_EN", "1"}}),
    With({{"GLOBAL_LINR_EN", "1"}, {"TX_AC_EN", "1"}, {"EQ", "11"}}),
    With({{"GLOBAL_LINR_EN", "1"}, {"EQ", "5"}}),
};
constexpr size_t kReferenceSamples = 1600;
const char* const kReferencePath = "data/frl_reference.txt";

} // namespace

// The reference was produced by this test on Linux (FRL_WRITE_REFERENCE=1);
// every build must reproduce it within a few units of rounding.
TEST(FrlPlatform, OutputMatchesTheReference)
{
    ExpectOutputMatchesReference(kReferenceConfigs, kReferenceSamples, kReferencePath,
                                 "FRL_WRITE_REFERENCE");
}
