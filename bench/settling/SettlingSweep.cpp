// settling_sweep: how many bits each redriver model takes to settle, over
// every setting of its parameters that gives an output of its own (see
// Settling.h for the measurement). The figures of Ignore_Bits in README.md,
// and the slowest settings that simulator_files_tests holds Ignore_Bits
// above, come from this program.
//
//     settling_sweep [--model frl|tmds] [--gbps RATE]... [--samples-per-bit N]
//                    [--waves N] [--wave-bits N] [--history-bits N]
//                    [--amplitude VOLTS] [--tolerance VOLTS] [--every]
//                    [--top N] [--tail-waves N] [--jobs N]
//
// Each setting is measured with --waves random waves (6) of --wave-bits bits
// (1000), +-amplitude (0.5 V), after a history of --history-bits random bits
// (20000), at --samples-per-bit (16), within --tolerance (1e-6 V); the --top
// (10) slowest settings are then measured again with --tail-waves (200)
// waves, for the tail of the spread between random inputs.
//
// Without --model both models are swept; without --gbps, the FRL model at
// 6, 8, 10 and 12 Gb/s and the TMDS model at 3 and 6 Gb/s. Settings that give
// the same output as another are left out unless --every is given: with
// GLOBAL_LINR_EN 1 the FRL model ignores TXFFE, VOD and SLEW_8G10G12G, and
// TXFFE 1 to 3 give the output of 0; the TMDS model's TERM 3 gives the
// output of 2, SLEW_3G acts only at TERM 0 and 1, SLEW_6G only at 2 and 3.
// The TMDS model's jitter is off (RJ 0) while its filters' settling is
// measured; its slowest setting is then run with the jitter on as well,
// to show how far a warm and a cold model stay apart then.
#include "Redriver_FRL_Signal_Path.h"
#include "Redriver_TMDS_Signal_Path.h"
#include "Settling.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using QvTest::MeasureSettling;
using QvTest::Settling;
using QvTest::SettlingRun;

template <class Model>
struct Parameter {
    const char* name;
    double Model::*member;
    int least;
    int most;
};

template <class Model>
using Setting = std::vector<int>; // one value per parameter, in table order

using Frl = Redriver_FRL_Signal_Path;
using Tmds = Redriver_TMDS_Signal_Path;

const Parameter<Frl> kFrlParameters[] = {
    {"EQ", &Frl::EQ, 0, 15},
    {"GLOBAL_LINR_EN", &Frl::GLOBAL_LINR_EN, 0, 1},
    {"TX_AC_EN", &Frl::TX_AC_EN, 0, 1},
    {"TXFFE", &Frl::TXFFE, 0, 7},
    {"VOD", &Frl::VOD, 0, 7},
    {"SLEW_8G10G12G", &Frl::SLEW_8G10G12G, 6, 7},
};

const Parameter<Tmds> kTmdsParameters[] = {
    {"CTLE_SEL", &Tmds::CTLE_SEL, 0, 1}, {"EQ", &Tmds::EQ, 0, 15},
    {"VOD", &Tmds::VOD, 0, 7},           {"SLEW_3G", &Tmds::SLEW_3G, 2, 4},
    {"SLEW_6G", &Tmds::SLEW_6G, 3, 5},   {"TERM", &Tmds::TERM, 0, 3},
};

// Settings whose output another setting of the sweep gives already: the
// parameters that do not act keep their defaults, TXFFE 1 to 3 stand for 0
// and TERM 3 for 2.
bool SameAsAnother(const Frl& defaults, const Setting<Frl>& s)
{
    enum { kEq, kLinear, kAc, kTxffe, kVod, kSlew };
    if (s[kLinear] == 1) {
        return s[kTxffe] != defaults.TXFFE || s[kVod] != defaults.VOD ||
               s[kSlew] != defaults.SLEW_8G10G12G;
    }
    return s[kTxffe] >= 1 && s[kTxffe] <= 3;
}

bool SameAsAnother(const Tmds& defaults, const Setting<Tmds>& s)
{
    enum { kCtleSel, kEq, kVod, kSlew3g, kSlew6g, kTerm };
    if (s[kTerm] == 3) {
        return true;
    }
    return s[kTerm] <= 1 ? s[kSlew6g] != defaults.SLEW_6G : s[kSlew3g] != defaults.SLEW_3G;
}

template <class Model, std::size_t N>
std::vector<Setting<Model>> Settings(const Parameter<Model> (&table)[N], bool every)
{
    const Model defaults;
    std::vector<Setting<Model>> settings;
    Setting<Model> s(N);
    for (std::size_t i = 0; i < N; ++i) {
        s[i] = table[i].least;
    }
    for (;;) {
        if (every || !SameAsAnother(defaults, s)) {
            settings.push_back(s);
        }
        std::size_t i = N;
        while (i > 0 && s[i - 1] == table[i - 1].most) {
            s[i - 1] = table[i - 1].least;
            --i;
        }
        if (i == 0) {
            return settings;
        }
        ++s[i - 1];
    }
}

template <class Model, std::size_t N>
std::string Describe(const Parameter<Model> (&table)[N], const Setting<Model>& s)
{
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        text += std::string(i == 0 ? "" : " ") + table[i].name + " " + std::to_string(s[i]);
    }
    return text;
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

struct Options {
    std::string model; // empty: both
    std::vector<double> gbps;
    SettlingRun run;
    bool every = false;
    int top = 10;
    int tailWaves = 200;
    int jobs = 1;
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

// With the jitter on, the slowest setting once more: from which bit a cold
// and a warm model agree within the tolerance (never, as a rule), and how
// far apart they are over the second half of each wave.
void ReportJitter(const SettlingRun& run, const Setting<Tmds>& s)
{
    std::printf("  with the jitter on (RJ 1 ps), the slowest setting:\n");
    QvTest::CompareColdAndWarm<Tmds>(
        run, Configure(kTmdsParameters, s, false),
        [&](int k, const std::vector<double>& cold, const std::vector<double>& warm) {
            std::printf("    wave %d: within %g V from bit %d of %zu; largest difference from bit "
                        "%zu on: %.3g V\n",
                        k, run.tolerance,
                        QvTest::SettledFromBit(cold, warm, run.samplesPerBit, run.tolerance),
                        run.waveBits, run.waveBits / 2,
                        QvTest::LargestDifference(cold, warm, run.samplesPerBit, run.waveBits / 2));
        });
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
        try {
            QvTest::ModelRun<Model> probe(run, Configure(table, settings[0], true));
        } catch (const std::exception& e) {
            std::printf("%s at %g Gb/s, %d samples per bit: %s\n", name, gbps, run.samplesPerBit,
                        e.what());
            continue;
        }
        std::vector<Settling> results(settings.size());
        Parallel(settings.size(), o.jobs, [&](std::size_t i) {
            results[i] = MeasureSettling<Model>(run, Configure(table, settings[i], true));
        });
        const std::vector<std::size_t> order = SlowestFirst(results);
        std::printf("%s at %g Gb/s, %d samples per bit: %zu settings, %d random waves of %zu bits "
                    "(+-%g V) each after %zu random bits, within %g V\n",
                    name, gbps, run.samplesPerBit, settings.size(), run.waves, run.waveBits,
                    run.amplitude, run.historyBits, run.tolerance);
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
        if constexpr (std::is_same_v<Model, Tmds>) {
            if (!order.empty()) {
                ReportJitter(run, settings[order[0]]);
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
                 "[--amplitude VOLTS] [--tolerance VOLTS] [--every] [--top N] [--tail-waves N] "
                 "[--jobs N]\n");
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
        } else if (arg == "--tail-waves") {
            o.tailWaves = std::atoi(value);
        } else if (arg == "--tolerance") {
            o.run.tolerance = std::atof(value);
        } else if (arg == "--top") {
            o.top = std::atoi(value);
        } else if (arg == "--jobs") {
            o.jobs = std::max(1, std::atoi(value));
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
