// settling_sweep: how many bits each redriver model takes to settle, over
// every setting of its parameters that gives an output of its own and, at
// the slowest settings, over the shapes of input a host may give (see
// Settling.h for the measurement); and what the TMDS model's jitter draws
// follow. The figures of Ignore_Bits and of the jitter in docs/models.md,
// and the slowest settings and shapes that simulator_files_tests holds
// Ignore_Bits above, come from this program.
//
//     settling_sweep [--model frl|tmds] [--gbps RATE]... [--samples-per-bit N]
//                    [--waves N] [--wave-bits N] [--history-bits N]
//                    [--amplitude VOLTS] [--offset VOLTS] [--run-bits N]
//                    [--run-level 1|-1] [--tolerance VOLTS] [--every]
//                    [--top N] [--tail-waves N] [--jobs N]
//                    [--shapes] [--shape-top N] [--shape-amplitudes LIST]
//                    [--shape-offsets LIST] [--shape-runs LIST]
//                    [--shape-samples-per-bit LIST]
//                    [--jitter] [--jitter-from-bit N]
//                    [--lining-up] [--lining-up-seeds N]
//
// Each setting is measured with --waves random waves (6) of --wave-bits bits
// (1000), +-amplitude (0.5 V) about --offset (0 V), after a history of
// --history-bits random bits (20000) and, before each wave, --run-bits
// equal bits (0) at offset + run-level * amplitude, at --samples-per-bit
// (16), within --tolerance (1e-6 V); the --top (10) slowest settings are
// then measured again with --tail-waves (200) waves, for the tail of the
// spread between random inputs.
//
// With --shapes, the --shape-top (5) slowest settings are then measured over
// a grid of input shapes: every swing of --shape-amplitudes (0.5,1,2 V)
// about every offset of --shape-offsets (-1,-0.5,0,0.5,1, times the swing),
// with histories that end in random bits or in runs of each length of
// --shape-runs (0,20,200,2000 bits; 0 is random) at either level, at each
// count of --shape-samples-per-bit (8,12,16,24,32,48,64; counts the model
// does not set up with are left out); the slowest are printed by swing and
// offset, by the end of the history and by samples per bit, and the --top
// slowest pairs of shape and setting are measured again over --tail-waves.
//
// Without --model both models are swept; without --gbps, the FRL model at
// 6, 8, 10 and 12 Gb/s and the TMDS model at 3 and 6 Gb/s. Settings that give
// the same output as another are left out unless --every is given: with
// GLOBAL_LINR_EN 1 the FRL model ignores TXFFE, VOD and SLEW_8G10G12G, and
// TXFFE 1 to 3 give the output of 0; the TMDS model's TERM 3 gives the
// output of 2, SLEW_3G acts only at TERM 0 and 1, SLEW_6G only at 2 and 3.
// The TMDS model's jitter is off (RJ 0) while its filters' settling is
// measured. Its slowest setting is then run with the jitter on, a cold
// model against the warm one after lead-ins of several kinds (none, 0 V for
// as many samples as the warm one ran, or a sample, half a bit or a bit
// fewer or more, a constant level, other random bits), and the counts of bit
// periods of 0 V that line it up, wave by wave: for waves about 0 V the
// equal count, for waves with a level at or near 0 V often another. With
// --jitter, every setting too: how far a model at rest and a warm one stay
// apart from --jitter-from-bit (100) on, from which bit one lined up by a
// lead-in of 0 V agrees with the warm one, and at how many settings it does
// not agree at all. With --lining-up, at the slowest setting: the counts of
// bit periods of 0 V that line a model up with one that ran 200 or 500
// random bits about 0 V, at 0/1 V or at -1/0 V first, for each of the seeds
// 1 to --lining-up-seeds (8).
#include "Redriver_FRL_Signal_Path.h"
#include "ParameterTable.h"
#include "Redriver_TMDS_Signal_Path.h"
#include "Settling.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using QvTest::InputShape;
using QvTest::MeasureSettling;
using QvTest::Settling;
using QvTest::SettlingRun;
using QvTest::WithShape;

// The parameters, their defaults and the values they accept: the model
// class's own table, which AMI_Init reads.
template <class Model>
using Parameter = QuorvelixAmi::ModelParameter<Model>;

template <class Model>
using Setting = QvTest::Setting; // one value per parameter, in table order

using Frl = Redriver_FRL_Signal_Path;
using Tmds = Redriver_TMDS_Signal_Path;

const auto& kFrlParameters = Frl::kParameters;
const auto& kTmdsParameters = Tmds::kParameters;

// The value of the named parameter in a setting.
template <class Model>
double ValueOf(const Setting<Model>& s, const char* name)
{
    return s[QvTest::IndexOf<Model>(name)];
}

// Settings whose output another setting of the sweep gives already: the
// parameters that do not act keep their defaults, TXFFE 1 to 3 stand for 0
// and TERM 3 for 2.
bool SameAsAnother(const Frl& defaults, const Setting<Frl>& s)
{
    const double txffe = ValueOf<Frl>(s, "TXFFE");
    if (ValueOf<Frl>(s, "GLOBAL_LINR_EN") == 1) {
        return txffe != defaults.TXFFE || ValueOf<Frl>(s, "VOD") != defaults.VOD ||
               ValueOf<Frl>(s, "SLEW_8G10G12G") != defaults.SLEW_8G10G12G;
    }
    return txffe >= 1 && txffe <= 3;
}

bool SameAsAnother(const Tmds& defaults, const Setting<Tmds>& s)
{
    const double term = ValueOf<Tmds>(s, "TERM");
    if (term == 3) {
        return true;
    }
    return term <= 1 ? ValueOf<Tmds>(s, "SLEW_6G") != defaults.SLEW_6G
                     : ValueOf<Tmds>(s, "SLEW_3G") != defaults.SLEW_3G;
}

// Every setting of the table (as the every-setting tests number them), less
// those SameAsAnother leaves out unless every is set.
template <class Model, std::size_t N>
std::vector<Setting<Model>> Settings(const Parameter<Model> (&)[N], bool every)
{
    const Model defaults;
    std::vector<Setting<Model>> settings = QvTest::EverySetting<Model>();
    if (!every) {
        settings.erase(
            std::remove_if(settings.begin(), settings.end(),
                           [&](const Setting<Model>& s) { return SameAsAnother(defaults, s); }),
            settings.end());
    }
    return settings;
}

template <class Model, std::size_t N>
std::string Describe(const Parameter<Model> (&)[N], const Setting<Model>& s)
{
    return QvTest::Describe<Model>(s);
}

template <class Model, std::size_t N>
std::function<void(Model&)> Configure(const Parameter<Model> (&table)[N], const Setting<Model>& s,
                                      bool jitterOff)
{
    return [&table, s, jitterOff](Model& m) {
        for (std::size_t i = 0; i < N; ++i) {
            m.*table[i].member = s[i];
        }
        if constexpr (std::is_same_v<Model, Tmds>) {
            if (jitterOff) {
                m.ctle_RJ = 0.0;
            }
        }
    };
}

// Lists given on the command line, such as "0.5,1,2".
std::vector<double> NumberList(const char* text)
{
    std::vector<double> list;
    for (const char* p = text; *p != '\0';) {
        char* end = nullptr;
        list.push_back(std::strtod(p, &end));
        if (end == p) {
            break;
        }
        p = *end == ',' ? end + 1 : end;
    }
    return list;
}

std::string Ending(std::size_t runBits, double level)
{
    if (runBits == 0) {
        return "after random bits";
    }
    char text[80];
    std::snprintf(text, sizeof text, "after %zu bits at %g V", runBits, level);
    return text;
}

std::string Describe(const InputShape& s)
{
    char text[160];
    std::snprintf(text, sizeof text, "+-%g V about %g V, %s, %d samples per bit", s.amplitude,
                  s.offset, Ending(s.runBits, s.offset + s.runLevel * s.amplitude).c_str(),
                  s.samplesPerBit);
    return text;
}

std::string Describe(const SettlingRun& run)
{
    return Describe(
        InputShape{run.amplitude, run.offset, run.runBits, run.runLevel, run.samplesPerBit});
}

struct Options {
    std::string model; // empty: both
    std::vector<double> gbps;
    SettlingRun run;
    bool every = false;
    int top = 10;
    int tailWaves = 200;
    int jobs = 1;
    // The input shapes swept at the slowest settings (--shapes).
    bool shapes = false;
    int shapeTop = 5;
    std::vector<double> amplitudes = {0.5, 1, 2};
    std::vector<double> offsets = {-1, -0.5, 0, 0.5, 1};
    std::vector<double> runs = {0, 20, 200, 2000};
    std::vector<double> samplesPerBit = {8, 12, 16, 24, 32, 48, 64};
    // The TMDS model's jitter over every setting (--jitter), past this bit.
    bool jitter = false;
    int jitterFromBit = 100;
    // The counts of bit periods of 0 V that line the TMDS model's jitter up
    // after random bits at two levels, over this many seeds (--lining-up).
    bool liningUp = false;
    int liningUpSeeds = 8;
};

// Runs job(i) for i = 0 .. count - 1 on the given number of threads.
void Parallel(std::size_t count, int jobs, const std::function<void(std::size_t)>& job)
{
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            job(i);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs; ++t) {
        threads.emplace_back(worker);
    }
    worker();
    for (std::thread& t : threads) {
        t.join();
    }
}

// The indices of the results, the slowest first (in their order among equals).
std::vector<std::size_t> SlowestFirst(const std::vector<Settling>& results)
{
    std::vector<std::size_t> order(results.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return results[a].bit > results[b].bit; });
    return order;
}

// Whether the model sets up with these settings and this timing, saying why
// not when it does not.
template <class Model>
bool SetsUp(const char* name, double gbps, const SettlingRun& run,
            const std::function<void(Model&)>& configure)
{
    try {
        QvTest::ModelRun<Model> probe(run, configure);
        return true;
    } catch (const std::exception& e) {
        std::printf("%s at %g Gb/s, %d samples per bit: %s\n", name, gbps, run.samplesPerBit,
                    e.what());
        return false;
    }
}

// The input shapes of the options' grid, at the counts of samples per bit
// the model sets up with: every ending, random bits and runs at both levels.
template <class Model>
std::vector<InputShape> Shapes(const char* name, double gbps, const Options& o,
                               const SettlingRun& base,
                               const std::function<void(Model&)>& configure)
{
    std::vector<InputShape> shapes;
    for (double spb : o.samplesPerBit) {
        InputShape s;
        s.samplesPerBit = static_cast<int>(spb);
        if (!SetsUp<Model>(name, gbps, WithShape(base, s), configure)) {
            continue;
        }
        for (double amplitude : o.amplitudes) {
            for (double offset : o.offsets) {
                for (double runBits : o.runs) {
                    for (int level : {1, -1}) {
                        if (runBits == 0 && level < 0) {
                            continue;
                        }
                        s.amplitude = amplitude;
                        s.offset = offset * amplitude;
                        s.runBits = static_cast<std::size_t>(runBits);
                        s.runLevel = level;
                        shapes.push_back(s);
                    }
                }
            }
        }
    }
    return shapes;
}

// The slowest of the results whose shapes a key puts in one row, row by row
// in the order the rows first appear.
template <class Key>
void PrintWorstBy(const char* title, const std::vector<InputShape>& shapes,
                  const std::vector<Settling>& results, std::size_t settings, const Key& key)
{
    std::vector<std::string> rows;
    std::vector<int> worst;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const std::string row = key(shapes[i / settings]);
        const auto at = std::find(rows.begin(), rows.end(), row);
        if (at == rows.end()) {
            rows.push_back(row);
            worst.push_back(results[i].bit);
        } else {
            int& w = worst[static_cast<std::size_t>(at - rows.begin())];
            w = std::max(w, results[i].bit);
        }
    }
    std::printf("  slowest by %s:\n", title);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::printf("    from bit %4d: %s\n", worst[r], rows[r].c_str());
    }
}

// The input shapes of the grid at the slowest settings: how far the inputs a
// host may give move the settling, shape by shape; then the slowest pairs of
// shape and setting again, over many more waves.
template <class Model, std::size_t N>
void SweepShapes(const char* name, const Parameter<Model> (&table)[N], const Options& o,
                 double gbps, const std::vector<Setting<Model>>& slowest)
{
    SettlingRun base = o.run;
    base.bitTime = 1e-9 / gbps;
    const std::vector<InputShape> shapes =
        Shapes<Model>(name, gbps, o, base, Configure(table, slowest[0], true));
    const std::size_t n = slowest.size();
    std::vector<Settling> results(shapes.size() * n);
    Parallel(results.size(), o.jobs, [&](std::size_t i) {
        results[i] = MeasureSettling<Model>(WithShape(base, shapes[i / n]),
                                            Configure(table, slowest[i % n], true));
    });
    std::printf("%s at %g Gb/s: %zu input shapes at the %zu slowest settings, %d random waves of "
                "%zu bits each after %zu random bits, within %g V\n",
                name, gbps, shapes.size(), n, base.waves, base.waveBits, base.historyBits,
                base.tolerance);
    PrintWorstBy("swing and offset", shapes, results, n, [](const InputShape& s) {
        char text[80];
        std::snprintf(text, sizeof text, "+-%g V about %g V", s.amplitude, s.offset);
        return std::string(text);
    });
    PrintWorstBy("the end of the history", shapes, results, n, [](const InputShape& s) {
        if (s.runBits == 0) {
            return Ending(0, 0.0);
        }
        return "after " + std::to_string(s.runBits) + " bits at offset " +
               (s.runLevel > 0 ? "+" : "-") + " swing";
    });
    PrintWorstBy("samples per bit", shapes, results, n,
                 [](const InputShape& s) { return std::to_string(s.samplesPerBit); });
    const std::vector<std::size_t> order = SlowestFirst(results);
    const std::size_t shown = std::min(order.size(), static_cast<std::size_t>(o.top));
    std::printf("  the %zu slowest shapes and settings:\n", shown);
    for (std::size_t r = 0; r < shown; ++r) {
        const std::size_t i = order[r];
        std::printf("  from bit %4d (wave %d): %s; %s\n", results[i].bit, results[i].wave,
                    Describe(shapes[i / n]).c_str(), Describe(table, slowest[i % n]).c_str());
    }
    if (o.tailWaves > 0 && shown > 0) {
        std::vector<Settling> again(shown);
        Parallel(shown, o.jobs, [&](std::size_t r) {
            const std::size_t i = order[r];
            SettlingRun tail = WithShape(base, shapes[i / n]);
            tail.waves = o.tailWaves;
            again[r] = MeasureSettling<Model>(tail, Configure(table, slowest[i % n], true));
        });
        std::printf("  the %zu slowest again, %d random waves each:\n", shown, o.tailWaves);
        for (std::size_t r : SlowestFirst(again)) {
            const std::size_t i = order[r];
            std::printf("  from bit %4d (wave %3d): %s; %s\n", again[r].bit, again[r].wave,
                        Describe(shapes[i / n]).c_str(), Describe(table, slowest[i % n]).c_str());
        }
    }
    std::fflush(stdout);
}

// Whether a cold model that agrees with the warm one from this bit on is
// lined up with it: from half a wave on.
bool LinedUp(const SettlingRun& run, int settledFromBit)
{
    return 2 * static_cast<std::size_t>(settledFromBit) <= run.waveBits;
}

// The counts of bit periods of 0 V, from kLiningUpReach fewer to as many
// more than the warm model ran, that line a cold model up with the warm one,
// wave by wave: for waves whose signal past the receive chain crosses 0 V at
// points of the bit less than half a bit apart, or not at all, the equal
// count alone ("+0").
constexpr long kLiningUpReach = 20;

void ReportLiningUpCounts(const SettlingRun& run, const Setting<Tmds>& s, int jobs)
{
    const long bit = run.samplesPerBit;
    const std::size_t tries = 2 * kLiningUpReach + 1;
    // lined[t][wave]: whether kLiningUpReach - t more bit periods line it up.
    std::vector<std::vector<char>> lined(tries, std::vector<char>(run.waves, 0));
    Parallel(tries, jobs, [&](std::size_t t) {
        SettlingRun withLeadIn = run;
        withLeadIn.coldLeadIn = QvTest::Silence((static_cast<long>(t) - kLiningUpReach) * bit);
        QvTest::CompareColdAndWarm<Tmds>(
            withLeadIn, Configure(kTmdsParameters, s, false),
            [&](int wave, const std::vector<double>& cold, const std::vector<double>& warm) {
                lined[t][static_cast<std::size_t>(wave)] = LinedUp(
                    run, QvTest::SettledFromBit(cold, warm, run.samplesPerBit, run.tolerance));
            });
    });
    std::printf("    bit periods of 0 V that line the cold model up, against as many as the warm "
                "model ran (%+ld to %+ld tried):\n",
                -kLiningUpReach, kLiningUpReach);
    for (std::size_t wave = 0; wave < static_cast<std::size_t>(run.waves); ++wave) {
        std::string counts;
        for (std::size_t t = 0; t < tries; ++t) {
            if (lined[t][wave]) {
                const long k = static_cast<long>(t) - kLiningUpReach;
                counts += (k < 0 ? " " : " +") + std::to_string(k);
            }
        }
        std::printf("      wave %zu:%s\n", wave, counts.empty() ? " none" : counts.c_str());
    }
}

// The TMDS model's jitter draws once each time the bit phase it recovers
// from the signal reaches half a bit; the phase restarts at every sign change
// and otherwise every samples-per-bit samples. At the given setting, with
// the jitter on: a cold model against the warm one after lead-ins of several
// kinds, to show what the draws follow.
void ReportLeadIns(const SettlingRun& run, const Setting<Tmds>& s, int jobs)
{
    const long bit = run.samplesPerBit;
    struct LeadInCase {
        std::string what;
        QvTest::LeadIn leadIn;
    };
    const std::vector<LeadInCase> cases = {
        {"none (at rest)", {}},
        {"0 V, as many samples as the warm model ran", QvTest::Silence()},
        {"0 V, one sample fewer", QvTest::Silence(-1)},
        {"0 V, half a bit fewer", QvTest::Silence(-bit / 2)},
        {"0 V, half a bit more", QvTest::Silence(bit / 2)},
        {"0 V, one bit fewer", QvTest::Silence(-bit)},
        {"0 V, one bit more", QvTest::Silence(bit)},
        {"+1 V, as many samples", [](std::size_t n) { return std::vector<double>(n, 1.0); }},
        {"other random bits, as many samples",
         [&run](std::size_t n) {
             std::vector<double> wave =
                 QvTest::RandomNrz(n / static_cast<std::size_t>(run.samplesPerBit) + 1,
                                   run.samplesPerBit, 999, run.amplitude, run.offset);
             wave.resize(n);
             return wave;
         }},
    };
    std::printf("  with the jitter on (RJ 1 ps), cold against warm after a lead-in of the cold "
                "model, %s:\n",
                Describe(kTmdsParameters, s).c_str());
    for (const LeadInCase& c : cases) {
        SettlingRun withLeadIn = run;
        withLeadIn.coldLeadIn = c.leadIn;
        int slowest = 0;
        double largest = 0.0;
        QvTest::CompareColdAndWarm<Tmds>(
            withLeadIn, Configure(kTmdsParameters, s, false),
            [&](int, const std::vector<double>& cold, const std::vector<double>& warm) {
                slowest = std::max(
                    slowest, QvTest::SettledFromBit(cold, warm, run.samplesPerBit, run.tolerance));
                largest = std::max(largest, QvTest::LargestDifference(cold, warm, run.samplesPerBit,
                                                                      run.waveBits / 2));
            });
        std::printf("    lead-in %s: within %g V from bit %d of %zu; largest difference from bit "
                    "%zu on: %.3g V\n",
                    c.what.c_str(), run.tolerance, slowest, run.waveBits, run.waveBits / 2,
                    largest);
    }
    ReportLiningUpCounts(run, s, jobs);
}

// Random bits that a model runs before a compared wave, and how the compared
// wave lies: the TMDS model's jitter after them lines up with a count of bit
// periods of 0 V that the lining-up report looks for.
struct BitsBefore {
    double offset;         // of the random bits, +-0.5 V about it
    std::size_t bits;      // from seed s
    bool comparedAtLevels; // the compared wave at the same levels, not about 0 V

    // The counts tried: from a quarter fewer to kLiningUpReach more.
    std::size_t Least() const { return bits - bits / 4; }
    std::size_t Most() const { return bits + static_cast<std::size_t>(kLiningUpReach); }
};

// The compared wave: kLiningUpCompared random bits from seed s + 1; a model
// is lined up when it agrees from the wave's middle bit on.
constexpr std::size_t kLiningUpCompared = 300;
constexpr double kLiningUpAmplitude = 0.5;

std::vector<double> BeforeWave(const SettlingRun& run, const BitsBefore& c, unsigned seed)
{
    return QvTest::RandomNrz(c.bits, run.samplesPerBit, seed, kLiningUpAmplitude, c.offset);
}

std::vector<double> ComparedWave(const SettlingRun& run, const BitsBefore& c, unsigned seed)
{
    return QvTest::RandomNrz(kLiningUpCompared, run.samplesPerBit, seed + 1, kLiningUpAmplitude,
                             c.comparedAtLevels ? c.offset : 0.0);
}

// The counts of bit periods of 0 V that line a model up with one that ran
// these bits before the compared wave, seed by seed.
std::vector<std::vector<std::size_t>> LiningUpCounts(const SettlingRun& run, const Setting<Tmds>& s,
                                                     const BitsBefore& c, int seeds, int jobs)
{
    const auto configure = Configure(kTmdsParameters, s, false);
    const std::size_t tries = c.Most() - c.Least() + 1;
    std::vector<char> lined(static_cast<std::size_t>(seeds) * tries, 0);
    Parallel(static_cast<std::size_t>(seeds), jobs, [&](std::size_t i) {
        const unsigned seed = static_cast<unsigned>(i) + 1;
        const std::vector<double> compared = ComparedWave(run, c, seed);
        QvTest::ModelRun<Tmds> ran(run, configure);
        ran.Process(BeforeWave(run, c, seed));
        const std::vector<double> expected = ran.Process(compared);
        for (std::size_t t = 0; t < tries; ++t) {
            lined[i * tries + t] = QvTest::LinesUp<Tmds>(run, configure, c.Least() + t, compared,
                                                         expected, kLiningUpCompared / 2);
        }
    });
    std::vector<std::vector<std::size_t>> counts(static_cast<std::size_t>(seeds));
    for (std::size_t i = 0; i < lined.size(); ++i) {
        if (lined[i]) {
            counts[i / tries].push_back(c.Least() + i % tries);
        }
    }
    return counts;
}

// With the jitter on, at the given setting: the counts of bit periods of 0 V
// that line a model up with one that ran random bits about 0 V, at 0/1 V or
// at -1/0 V first, 200 or 500 of them (the first 200 and 300 more), seed by
// seed; the compared wave about 0 V or at the same levels.
void ReportLiningUpAfterLevels(const SettlingRun& run, const Setting<Tmds>& s, int seeds, int jobs)
{
    std::printf("  with the jitter on, %s: bit periods of 0 V that line a model up with one that "
                "ran random bits from seed s first, over %zu random bits from seed s + 1 after "
                "them (within %g V from bit %zu of those on), for s = 1 to %d:\n",
                Describe(kTmdsParameters, s).c_str(), kLiningUpCompared, run.tolerance,
                kLiningUpCompared / 2, seeds);
    for (bool atLevels : {false, true}) {
        for (std::size_t bits : {200, 500}) {
            for (double offset : {0.0, 0.5, -0.5}) {
                const BitsBefore c{offset, bits, atLevels};
                std::printf("    %zu bits at %g/%g V, then bits %s (%zu to %zu tried):", bits,
                            offset - kLiningUpAmplitude, offset + kLiningUpAmplitude,
                            atLevels ? "at the same levels" : "about 0 V", c.Least(), c.Most());
                std::size_t fewest = std::numeric_limits<std::size_t>::max();
                std::size_t most = 0;
                for (const std::vector<std::size_t>& lined :
                     LiningUpCounts(run, s, c, seeds, jobs)) {
                    std::string text;
                    for (std::size_t count : lined) {
                        text += (text.empty() ? "" : ",") + std::to_string(count);
                        fewest = std::min(fewest, count);
                        most = std::max(most, count);
                    }
                    std::printf(" %s", text.empty() ? "none" : text.c_str());
                }
                if (most > 0) {
                    std::printf("; %zu to %zu", fewest, most);
                }
                std::printf("\n");
            }
        }
    }
}

// With the jitter on, over every setting: how far a model at rest and a warm
// one stay apart past the given bit, and from which bit a model whose draws
// are lined up by a lead-in of silence agrees with the warm one.
void ReportJitterOverSettings(const SettlingRun& run, const std::vector<Setting<Tmds>>& settings,
                              int fromBit, int jobs)
{
    struct Figures {
        double apart = 0.0; // at rest against warm, past fromBit
        int lined = 0;      // lined up: within the tolerance from this bit
    };
    std::vector<Figures> figures(settings.size());
    Parallel(settings.size(), jobs, [&](std::size_t i) {
        const auto configure = Configure(kTmdsParameters, settings[i], false);
        QvTest::CompareColdAndWarm<Tmds>(
            run, configure,
            [&](int, const std::vector<double>& cold, const std::vector<double>& warm) {
                figures[i].apart = std::max(
                    figures[i].apart, QvTest::LargestDifference(cold, warm, run.samplesPerBit,
                                                                static_cast<std::size_t>(fromBit)));
            });
        SettlingRun lined = run;
        lined.coldLeadIn = QvTest::Silence();
        figures[i].lined = QvTest::MeasureSettling<Tmds>(lined, configure).bit;
    });
    std::vector<std::size_t> order(settings.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return figures[a].apart < figures[b].apart; });
    std::printf("  with the jitter on, over the %zu settings (%d waves of %zu bits each):\n",
                settings.size(), run.waves, run.waveBits);
    std::printf("    at rest against warm, largest difference from bit %d on: %.3g V to %.3g V "
                "(median %.3g V)\n",
                fromBit, figures[order.front()].apart, figures[order.back()].apart,
                figures[order[order.size() / 2]].apart);
    std::printf("      least: %s\n      most:  %s\n",
                Describe(kTmdsParameters, settings[order.front()]).c_str(),
                Describe(kTmdsParameters, settings[order.back()]).c_str());
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return figures[a].lined < figures[b].lined; });
    std::printf("    lined up by a lead-in of 0 V: within %g V from bit %d to %d (median %d)\n",
                run.tolerance, figures[order.front()].lined, figures[order.back()].lined,
                figures[order[order.size() / 2]].lined);
    std::printf("      slowest: %s\n", Describe(kTmdsParameters, settings[order.back()]).c_str());
    const auto apart = std::count_if(figures.begin(), figures.end(),
                                     [&](const Figures& f) { return !LinedUp(run, f.lined); });
    std::printf("    %ld of the %zu settings do not agree from half a wave on after as many bit "
                "periods of 0 V\n",
                static_cast<long>(apart), settings.size());
}

template <class Model, std::size_t N>
void Sweep(const char* name, const Parameter<Model> (&table)[N], const Options& o,
           const std::vector<double>& defaultRates)
{
    const std::vector<Setting<Model>> settings = Settings(table, o.every);
    for (double gbps : o.gbps.empty() ? defaultRates : o.gbps) {
        SettlingRun run = o.run;
        run.bitTime = 1e-9 / gbps;
        // The timing sets up every setting or none: try one before the threads.
        if (!SetsUp<Model>(name, gbps, run, Configure(table, settings[0], true))) {
            continue;
        }
        std::vector<Settling> results(settings.size());
        Parallel(settings.size(), o.jobs, [&](std::size_t i) {
            results[i] = MeasureSettling<Model>(run, Configure(table, settings[i], true));
        });
        const std::vector<std::size_t> order = SlowestFirst(results);
        std::printf("%s at %g Gb/s: %zu settings, %d random waves of %zu bits each after %zu "
                    "random bits, input %s, within %g V\n",
                    name, gbps, settings.size(), run.waves, run.waveBits, run.historyBits,
                    Describe(run).c_str(), run.tolerance);
        const std::size_t shown = std::min(order.size(), static_cast<std::size_t>(o.top));
        for (std::size_t r = 0; r < shown; ++r) {
            const std::size_t i = order[r];
            std::printf("  from bit %4d (wave %d): %s\n", results[i].bit, results[i].wave,
                        Describe(table, settings[i]).c_str());
        }
        if (!order.empty() && 2 * static_cast<std::size_t>(results[order[0]].bit) > run.waveBits) {
            std::printf("  the slowest settles past half of a wave: give --wave-bits more\n");
        }
        // The slowest again, over many more waves: the tail of the spread
        // between random inputs.
        if (o.tailWaves > 0 && shown > 0) {
            SettlingRun tail = run;
            tail.waves = o.tailWaves;
            std::vector<Settling> again(shown);
            Parallel(shown, o.jobs, [&](std::size_t r) {
                again[r] = MeasureSettling<Model>(tail, Configure(table, settings[order[r]], true));
            });
            std::printf("  the %zu slowest again, %d random waves each:\n", shown, o.tailWaves);
            for (std::size_t r : SlowestFirst(again)) {
                std::printf("  from bit %4d (wave %3d): %s\n", again[r].bit, again[r].wave,
                            Describe(table, settings[order[r]]).c_str());
            }
        }
        std::fflush(stdout);
        if (o.shapes && !order.empty()) {
            std::vector<Setting<Model>> slowest;
            const std::size_t count = std::min(order.size(), static_cast<std::size_t>(o.shapeTop));
            for (std::size_t r = 0; r < count; ++r) {
                slowest.push_back(settings[order[r]]);
            }
            SweepShapes(name, table, o, gbps, slowest);
        }
        if constexpr (std::is_same_v<Model, Tmds>) {
            if (!order.empty()) {
                ReportLeadIns(run, settings[order[0]], o.jobs);
                if (o.liningUp) {
                    ReportLiningUpAfterLevels(run, settings[order[0]], o.liningUpSeeds, o.jobs);
                }
                if (o.jitter) {
                    ReportJitterOverSettings(run, settings, o.jitterFromBit, o.jobs);
                }
            }
        }
        std::fflush(stdout);
    }
}

[[noreturn]] void Usage()
{
    std::fprintf(stderr,
                 "usage: settling_sweep [--model frl|tmds] [--gbps RATE]... "
                 "[--samples-per-bit N] [--waves N] [--wave-bits N] [--history-bits N] "
                 "[--amplitude VOLTS] [--offset VOLTS] [--run-bits N] [--run-level 1|-1] "
                 "[--tolerance VOLTS] [--every] [--top N] [--tail-waves N] [--jobs N] "
                 "[--shapes] [--shape-top N] [--shape-amplitudes LIST] [--shape-offsets LIST] "
                 "[--shape-runs LIST] [--shape-samples-per-bit LIST] [--jitter] "
                 "[--jitter-from-bit N] [--lining-up] [--lining-up-seeds N]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--every") {
            o.every = true;
            continue;
        }
        if (arg == "--shapes") {
            o.shapes = true;
            continue;
        }
        if (arg == "--jitter") {
            o.jitter = true;
            continue;
        }
        if (arg == "--lining-up") {
            o.liningUp = true;
            continue;
        }
        if (i + 1 >= argc) {
            Usage();
        }
        const char* value = argv[++i];
        if (arg == "--model") {
            o.model = value;
        } else if (arg == "--gbps") {
            o.gbps.push_back(std::atof(value));
        } else if (arg == "--samples-per-bit") {
            o.run.samplesPerBit = std::atoi(value);
        } else if (arg == "--waves") {
            o.run.waves = std::atoi(value);
        } else if (arg == "--wave-bits") {
            o.run.waveBits = static_cast<std::size_t>(std::atol(value));
        } else if (arg == "--history-bits") {
            o.run.historyBits = static_cast<std::size_t>(std::atol(value));
        } else if (arg == "--amplitude") {
            o.run.amplitude = std::atof(value);
        } else if (arg == "--offset") {
            o.run.offset = std::atof(value);
        } else if (arg == "--run-bits") {
            o.run.runBits = static_cast<std::size_t>(std::atol(value));
        } else if (arg == "--run-level") {
            o.run.runLevel = std::atoi(value) < 0 ? -1 : 1;
        } else if (arg == "--tail-waves") {
            o.tailWaves = std::atoi(value);
        } else if (arg == "--tolerance") {
            o.run.tolerance = std::atof(value);
        } else if (arg == "--top") {
            o.top = std::atoi(value);
        } else if (arg == "--jobs") {
            o.jobs = std::max(1, std::atoi(value));
        } else if (arg == "--shape-top") {
            o.shapeTop = std::max(1, std::atoi(value));
        } else if (arg == "--shape-amplitudes") {
            o.amplitudes = NumberList(value);
        } else if (arg == "--shape-offsets") {
            o.offsets = NumberList(value);
        } else if (arg == "--shape-runs") {
            o.runs = NumberList(value);
        } else if (arg == "--shape-samples-per-bit") {
            o.samplesPerBit = NumberList(value);
        } else if (arg == "--jitter-from-bit") {
            o.jitterFromBit = std::atoi(value);
        } else if (arg == "--lining-up-seeds") {
            o.liningUpSeeds = std::max(1, std::atoi(value));
        } else {
            Usage();
        }
    }
    if (!o.model.empty() && o.model != "frl" && o.model != "tmds") {
        Usage();
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    if (o.model.empty() || o.model == "frl") {
        Sweep("frl_model", kFrlParameters, o, {6, 8, 10, 12});
    }
    if (o.model.empty() || o.model == "tmds") {
        Sweep("tmds_model", kTmdsParameters, o, {3, 6});
    }
    return 0;
}
