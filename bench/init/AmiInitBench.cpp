// AMI_Init of the FRL and TMDS libraries against samples per bit, measured
// against the plain set-up in the same run: the model class driven through
// Setup and Initialize as AMI_Init drives it, but outside a set-up scope, so
// that every Bessel low-pass designs its own taps (as AMI_Init did before
// identical designs were shared). The two alternate within each iteration,
// so the ratio holds on a busy machine.
//
// Before anything is timed, both set-ups run the same waveform (twice the
// filter length and 64 samples more, at most 576 samples) and must give the
// same doubles, or the benchmark stops with an error.
//
// Counters: init_s and plain_s (seconds per set-up), ratio = plain / init.
//
// FrlAgainstPowerOfTwo and TmdsAgainstPowerOfTwo time AMI_Init at 1,000,
// 4,000 and 8,000 samples per bit against the next power of two (1,024,
// 4,096, 8,192), alternating within each iteration: counters count_s and
// power_of_two_s, ratio = count / power of two. A count that is not a power
// of two designs its filters with a chirp transform, which should cost
// about what the power of two costs, not grow with the square of the count.
//
// The blocks' warnings go to /dev/null while a benchmark runs.
#include "ModelHarness.h"
#include "ParameterTable.h"
#include "Redriver_FRL_Signal_Path.h"
#include "Redriver_TMDS_Signal_Path.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const double kBitTime = 1e-10;

// Standard error to /dev/null for the life of the object.
class QuietStderr {
public:
    QuietStderr()
    {
        std::fflush(stderr);
        m_iSaved = dup(2);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 2);
            close(null);
        }
    }
    ~QuietStderr()
    {
        std::fflush(stderr);
        if (m_iSaved >= 0) {
            dup2(m_iSaved, 2);
            close(m_iSaved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_iSaved = -1;
};

// The model set up as AMI_Init sets it up (defaults, this timing, one double
// per port), with no set-up scope in force.
template <class Model>
struct PlainModel {
    std::unique_ptr<Model> model = std::make_unique<Model>();
    double input = 0.0;
    double output = 0.0;
    bool ok = false;

    explicit PlainModel(int samplesPerBit)
    {
        model->Bit_Time = kBitTime;
        model->Samples_Per_Bit = samplesPerBit;
        model->rx_in.SetBuffer(&input, 1, 1, 0);
        model->rx_out.SetBuffer(&output, 1, 1, 0);
        ok = model->Setup() && model->Initialize();
    }
    ~PlainModel()
    {
        if (ok) {
            model->Finalize();
        }
    }
    std::vector<double> Run(std::vector<double> wave)
    {
        for (double& x : wave) {
            model->rx_in[0] = x;
            model->Run();
            x = model->rx_out[0];
        }
        return wave;
    }
};

struct LibraryInstance {
    const AmiHost::AmiLibrary& lib;
    void* handle = nullptr;
    long status = 0;

    LibraryInstance(const AmiHost::AmiLibrary& library, const std::string& parameters,
                    int samplesPerBit)
        : lib(library)
    {
        std::string text = parameters;
        char* msg = nullptr;
        double impulse[1] = {1.0};
        status = lib.Init()(impulse, 1, 0, kBitTime / samplesPerBit, kBitTime, text.data(), nullptr,
                            &handle, &msg);
    }
    ~LibraryInstance() { lib.Close()(handle); }
    std::vector<double> Run(std::vector<double> wave)
    {
        std::vector<double> clockTimes(wave.size() + 1);
        lib.GetWave()(wave.data(), static_cast<long>(wave.size()), clockTimes.data(), nullptr,
                      handle);
        return wave;
    }
};

std::vector<double> Pattern(int samplesPerBit)
{
    const size_t n = static_cast<size_t>(std::min(2 * samplesPerBit + 64, 576));
    std::vector<double> wave(n);
    for (size_t i = 0; i < n; ++i) {
        wave[i] = ((i / static_cast<size_t>(samplesPerBit)) * 7 % 3) == 0 ? 0.5 : -0.5;
    }
    return wave;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Makes one of each in every iteration, one after the other, each timed
// until it is made (not while it is closed), the first's time the
// iteration's: the seconds each takes per iteration.
template <class MakeFirst, class MakeSecond>
std::pair<double, double> Alternate(benchmark::State& state, MakeFirst makeFirst,
                                    MakeSecond makeSecond)
{
    double firstSeconds = 0.0;
    double secondSeconds = 0.0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        {
            const auto first = makeFirst();
            const double seconds = Seconds(start);
            firstSeconds += seconds;
            state.SetIterationTime(seconds);
            benchmark::DoNotOptimize(&first);
        }
        start = Clock::now();
        {
            const auto second = makeSecond();
            secondSeconds += Seconds(start);
            benchmark::DoNotOptimize(&second);
        }
    }
    const double n = static_cast<double>(state.iterations());
    return {firstSeconds / n, secondSeconds / n};
}

template <class Model>
void AmiInit(benchmark::State& state, const char* libraryPath, const std::string& parameters)
{
    const int samplesPerBit = static_cast<int>(state.range(0));
    const AmiHost::AmiLibrary& lib = QvTest::LoadModel(libraryPath);
    QuietStderr quiet;
    {
        LibraryInstance fast(lib, parameters, samplesPerBit);
        PlainModel<Model> plain(samplesPerBit);
        if (fast.status != 1 || !plain.ok) {
            state.SkipWithError("the model cannot be set up");
            return;
        }
        const std::vector<double> pattern = Pattern(samplesPerBit);
        const std::vector<double> a = fast.Run(pattern);
        const std::vector<double> b = plain.Run(pattern);
        if (std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) != 0) {
            state.SkipWithError("AMI_Init's model runs differently from the plain set-up");
            return;
        }
    }
    const auto [initSeconds, plainSeconds] = Alternate(
        state, [&] { return LibraryInstance(lib, parameters, samplesPerBit); },
        [&] { return PlainModel<Model>(samplesPerBit); });
    state.counters["init_s"] = initSeconds;
    state.counters["plain_s"] = plainSeconds;
    state.counters["ratio"] = plainSeconds / initSeconds;
}

// AMI_Init at the count against the next power of two, in the same run.
void AgainstPowerOfTwo(benchmark::State& state, const char* libraryPath)
{
    const int count = static_cast<int>(state.range(0));
    int powerOfTwo = 1;
    while (powerOfTwo < count) {
        powerOfTwo *= 2;
    }
    const AmiHost::AmiLibrary& lib = QvTest::LoadModel(libraryPath);
    QuietStderr quiet;
    if (LibraryInstance(lib, "", count).status != 1 ||
        LibraryInstance(lib, "", powerOfTwo).status != 1) {
        state.SkipWithError("the model cannot be set up");
        return;
    }
    const auto [countSeconds, powerSeconds] = Alternate(
        state, [&] { return LibraryInstance(lib, "", count); },
        [&] { return LibraryInstance(lib, "", powerOfTwo); });
    state.counters["count_s"] = countSeconds;
    state.counters["power_of_two_s"] = powerSeconds;
    state.counters["ratio"] = countSeconds / powerSeconds;
}

void CountsAgainstPowersOfTwo(benchmark::internal::Benchmark* b)
{
    for (int samplesPerBit : {1000, 4000, 8000}) {
        b->Arg(samplesPerBit);
    }
    b->ArgName("samples_per_bit")->UseManualTime()->Unit(benchmark::kMillisecond);
}

void FrlAgainstPowerOfTwo(benchmark::State& state)
{
    AgainstPowerOfTwo(state, FRL_MODEL_PATH);
}

void TmdsAgainstPowerOfTwo(benchmark::State& state)
{
    AgainstPowerOfTwo(state, TMDS_MODEL_PATH);
}

// Every parameter given at its default, as the class's table gives them.
template <class Model>
std::string DefaultParameters(const char* root)
{
    return QvTest::ParameterText<Model>(root, QvTest::Defaults<Model>());
}

void SamplesPerBit(benchmark::internal::Benchmark* b)
{
    for (int samplesPerBit : {16, 64, 256, 1000, 1024, 4096, 10000, 65536}) {
        b->Arg(samplesPerBit);
    }
    b->ArgName("samples_per_bit")->UseManualTime()->Unit(benchmark::kMillisecond);
}

void Frl(benchmark::State& state)
{
    AmiInit<Redriver_FRL_Signal_Path>(
        state, FRL_MODEL_PATH,
        DefaultParameters<Redriver_FRL_Signal_Path>("Redriver_FRL_Signal_Path"));
}

void Tmds(benchmark::State& state)
{
    AmiInit<Redriver_TMDS_Signal_Path>(
        state, TMDS_MODEL_PATH,
        DefaultParameters<Redriver_TMDS_Signal_Path>("Redriver_TMDS_Signal_Path"));
}

} // namespace

BENCHMARK(Frl)->Apply(SamplesPerBit);
BENCHMARK(Tmds)->Apply(SamplesPerBit);
BENCHMARK(FrlAgainstPowerOfTwo)->Apply(CountsAgainstPowersOfTwo);
BENCHMARK(TmdsAgainstPowerOfTwo)->Apply(CountsAgainstPowersOfTwo);

BENCHMARK_MAIN();
