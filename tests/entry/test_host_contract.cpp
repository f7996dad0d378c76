// The host's side of the contract, through the model libraries loaded as a
// simulator loads them (dlopen, LoadLibrary): a sample that is not a finite
// number stops an instance; timing and arguments outside the contract are
// refused without running the model; instances created, run and closed on
// several threads at once give, bit for bit, what each gives alone; and so
// do instances on a thread whose floating-point environment the host set
// otherwise, which gets its own back from every call. The
// sanitizer tree runs these too (label unit), and so can a ThreadSanitizer
// tree (see docs/developing.md).
#include "FloatEnvironment.h"
#include "ModelHarness.h"
#include "ParameterTable.h"
#include "ProcessSupport.h"
#include "Redriver_FRL_Signal_Path.h"
#include "Redriver_TMDS_Signal_Path.h"
#include "Stimulus.h"
#include "c_numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kSentinel = -12345.0;

// A library with the parameter string and timing of one instance.
struct Model {
    const char* name;
    const char* path;
    const char* className;
    std::string params;
    double bitTime;
    int samplesPerBit;
};

// The complete parameter string of a generated model, every parameter of
// its class's table at its default (so AMI_Init has nothing to warn of).
template <class ModelClass>
std::string Complete(const std::string& root)
{
    return QvTest::ParameterText<ModelClass>(root, QvTest::Defaults<ModelClass>());
}

// frl_model and tmds_model run on their block path after any AMI_Init that
// succeeds; the test model has no block path, so the layer runs it one
// sample at a time through Run.
const Model kFrl = {"frl_model",
                    FRL_MODEL_PATH,
                    "Redriver_FRL_Signal_Path",
                    Complete<Redriver_FRL_Signal_Path>("Redriver_FRL_Signal_Path"),
                    1.0 / 12e9,
                    16};
const Model kTmds = {"tmds_model",
                     TMDS_MODEL_PATH,
                     "Redriver_TMDS_Signal_Path",
                     Complete<Redriver_TMDS_Signal_Path>("Redriver_TMDS_Signal_Path"),
                     1.0 / 6e9,
                     16};
const Model kPerSample = {"the test model, sample by sample",
                          QV_WAVE_MODEL,
                          "Wave_Test_Model",
                          "(Wave_Test_Model (GAIN 2) (ECHO 0.5) (FAIL 0) (RUN_OK 0) (MIN_SPB 2))",
                          1e-10,
                          16};

// The floating-point registers a host thread set: the x87 control word, the
// x87 status word's exception flags and MXCSR, flags included.
struct FloatRegisters {
    std::uint16_t x87;
    std::uint16_t x87Flags;
    std::uint32_t mxcsr;
    bool operator==(const FloatRegisters& o) const
    {
        return x87 == o.x87 && x87Flags == o.x87Flags && mxcsr == o.mxcsr;
    }
};

FloatRegisters ReadFloatRegisters()
{
    return {
        QuorvelixAmi::ReadX87Control(),
        static_cast<std::uint16_t>(QuorvelixAmi::ReadX87Status() & QuorvelixAmi::kX87ExceptionBits),
        QuorvelixAmi::ReadMxcsr()};
}

void LoadFloatRegisters(const FloatRegisters& r)
{
    QuorvelixAmi::LoadX87ControlAndExceptions(r.x87, r.x87Flags);
    QuorvelixAmi::LoadMxcsr(r.mxcsr);
}

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

std::string Hex64(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The first call that left the thread's floating-point registers otherwise
// than it found them, as "x87 control/flags/MXCSR before -> after"; empty
// while every call kept them.
struct RegisterChange {
    std::string first;

    // Calls an entry point and notes what it changed. The registers are set
    // back after each call (a flag the model raised would stick), so that
    // every call is checked from the host's own values: a host that cleared
    // the flags before a call finds none after it.
    template <class F>
    long Watch(const char* entry, F&& call)
    {
        const FloatRegisters before = ReadFloatRegisters();
        const long status = std::forward<F>(call)();
        const FloatRegisters after = ReadFloatRegisters();
        if (first.empty() && !(after == before)) {
            first = std::string(entry) + " changed x87 control/flags/MXCSR " + Hex(before.x87) +
                    "/" + Hex(before.x87Flags) + "/" + Hex(before.mxcsr) + " -> " + Hex(after.x87) +
                    "/" + Hex(after.x87Flags) + "/" + Hex(after.mxcsr);
        }
        LoadFloatRegisters(before);
        return status;
    }
};

std::vector<char> Text(const std::string& s)
{
    std::vector<char> text(s.begin(), s.end());
    text.push_back('\0');
    return text;
}

// One instance from AMI_Init to AMI_Close, as a host drives it.
class Host {
public:
    explicit Host(const Model& m) : Host(m, m.bitTime / m.samplesPerBit, m.bitTime) {}
    Host(const Model& m, double sampleInterval, double bitTime)
        : m_lib(QvTest::LoadAmiLibrary(m.path))
    {
        std::vector<char> params = Text(m.params);
        char* msg = nullptr;
        init = registers.Watch("AMI_Init", [&] {
            return m_lib.Init()(nullptr, 0, 0, sampleInterval, bitTime, params.data(), nullptr,
                                &m_pHandle, &msg);
        });
        message = msg != nullptr ? msg : "";
    }
    ~Host() { Close(); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // AMI_GetWave over samples [begin, end) of wave, in place.
    long GetWave(std::vector<double>& wave, std::size_t begin, std::size_t end, double* clockTimes)
    {
        return registers.Watch("AMI_GetWave", [&] {
            return m_lib.GetWave()(wave.data() + begin, static_cast<long>(end - begin), clockTimes,
                                   nullptr, m_pHandle);
        });
    }
    long Close()
    {
        const long status =
            m_pHandle != nullptr
                ? registers.Watch("AMI_Close", [&] { return m_lib.Close()(m_pHandle); })
                : -1;
        m_pHandle = nullptr;
        return status;
    }
    void* Handle() const { return m_pHandle; }
    const AmiHost::AmiLibrary& Library() const { return m_lib; }

    long init = -1;
    std::string message;
    RegisterChange registers;

private:
    const AmiHost::AmiLibrary& m_lib;
    void* m_pHandle = nullptr;
};

// A deterministic wave of +-0.5 V bits with a little noise on every sample.
std::vector<double> Wave(std::size_t samples, int samplesPerBit, long order = 7)
{
    const long bits = static_cast<long>(samples) / samplesPerBit + 1;
    std::vector<double> wave = AmiHost::MakePrbsWave(static_cast<int>(order), bits, samplesPerBit);
    wave.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        wave[i] += 0.01 * std::sin(0.37 * static_cast<double>(i));
    }
    return wave;
}

bool SameBits(const double* a, const double* b, std::size_t n)
{
    return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}

// The index of the first sample whose bits differ (the shorter size when none).
std::size_t FirstDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && SameBits(&a[i], &b[i], 1)) {
        ++i;
    }
    return i;
}

// The line of an instance stopped at the sample: by the host's value of it
// when that is not finite, else (an overflow inside) by its finite input.
std::string StoppedLine(const Model& m, std::size_t sample, bool finite, const std::string& input)
{
    std::string line = std::string("The IBIS-AMI model, ") + m.className + ", stopped at sample " +
                       std::to_string(sample) + " of its waveform (counted from 0): ";
    if (finite) {
        line += "its output for the input " + input +
                " is not a finite number (an input up to there overflowed inside the model).";
    } else {
        line += "the input " + input + " is not a finite number.";
    }
    return line + " AMI_GetWave returns 0 from there on, and AMI_Close 0.";
}

// ---- a sample that is not a finite number ----

// The blocks of one instance: a clean one, the one with the sample, a clean
// one. The middle block spans more than one of the chunks the layer checks
// at a time (1024 samples), and the sample sits in a later chunk.
const std::size_t kLeadIn = 300;
const std::size_t kLongBlock = 2500;
const std::size_t kTail = 500;

struct Placement {
    const char* name;
    std::size_t blockSize;
    std::size_t offset; // in the block
};
const Placement kPlacements[] = {
    {"first sample of a block", kLongBlock, 0},
    {"middle sample of a block", kLongBlock, kLongBlock / 2},
    {"last sample of a block", kLongBlock, kLongBlock - 1},
    {"a block of one sample", 1, 0},
};

struct BadValue {
    const char* name;
    double value;
    const char* said; // in the stopped line, when not finite
};
// 1e308 is finite: the model takes it, and its output stops being finite a
// few samples on, when it has overflowed inside.
// A NaN is named with its sign as the host passed it.
const BadValue kBadValues[] = {{"NaN", kNaN, "nan"},
                               {"-NaN", -kNaN, "-nan"},
                               {"+inf", kInf, "inf"},
                               {"-inf", -kInf, "-inf"},
                               {"1e308", 1e308, ""}};

// The index of the first sample of the stream whose output is not finite or
// whose input is not: the instance's stop, as standard error names it.
std::size_t StopNamed(const Model& m, const std::string& err)
{
    const std::string head =
        std::string("The IBIS-AMI model, ") + m.className + ", stopped at sample ";
    const std::size_t at = err.find(head);
    return at == std::string::npos ? std::string::npos : std::stoul(err.substr(at + head.size()));
}

TEST(HostContract, ASampleThatIsNotFiniteStopsTheInstance)
{
    for (const Model* m : {&kFrl, &kTmds, &kPerSample}) {
        for (const Placement& p : kPlacements) {
            for (const BadValue& bad : kBadValues) {
                SCOPED_TRACE(std::string(m->name) + ", " + bad.name + " at the " + p.name);
                const std::size_t at = kLeadIn + p.offset;
                const std::size_t blocks[] = {0, kLeadIn, kLeadIn + p.blockSize,
                                              kLeadIn + p.blockSize + kTail};
                std::vector<double> input = Wave(blocks[3], m->samplesPerBit);
                input[at] = bad.value;
                std::vector<double> wave = input;
                std::vector<std::vector<double>> clocks(3, std::vector<double>(kLongBlock + 2));
                long status[3] = {};
                long closed = -1;
                const std::string err = QvTest::StderrOf([&] {
                    Host host(*m);
                    ASSERT_EQ(host.init, 1) << host.message;
                    for (int b = 0; b < 3; ++b) {
                        std::fill(clocks[b].begin(), clocks[b].end(), kSentinel);
                        status[b] = host.GetWave(wave, blocks[b], blocks[b + 1], clocks[b].data());
                    }
                    closed = host.Close();
                });
                // Where the instance stopped: at the sample itself when it is
                // not finite, else where the overflow reached the output.
                const std::size_t stop = StopNamed(*m, err);
                ASSERT_NE(stop, std::string::npos) << err;
                if (std::isfinite(bad.value)) {
                    EXPECT_GE(stop, at);
                    EXPECT_LT(stop, at + 2 * static_cast<std::size_t>(m->samplesPerBit));
                } else {
                    EXPECT_EQ(stop, at);
                }
                EXPECT_EQ(QvTest::Lines(err),
                          std::vector<std::string>{StoppedLine(
                              *m, stop, std::isfinite(bad.value),
                              std::isfinite(bad.value) ? NumberTextC(input[stop]) : bad.said)});
                EXPECT_EQ(closed, 0) << "the model failed to finish";
                // Each block: 1 when it ends before the stop, 0 for the one
                // that holds it (the end marker written as for any block that
                // ran), and 0 at once for each later one, which is left alone.
                for (int b = 0; b < 3; ++b) {
                    SCOPED_TRACE("block " + std::to_string(b));
                    const bool before = blocks[b + 1] <= stop;
                    const bool holds = !before && blocks[b] <= stop;
                    EXPECT_EQ(status[b], before ? 1 : 0);
                    EXPECT_EQ(clocks[b][0], before || holds ? -1.0 : kSentinel);
                    EXPECT_EQ(clocks[b][1], kSentinel);
                }
                // The samples from the stop on are the host's own.
                EXPECT_TRUE(SameBits(wave.data() + stop, input.data() + stop, input.size() - stop));
                // Those before it are the model's output: a fresh instance
                // given only them gives them, bit for bit, and stops at the
                // same sample when given it as well.
                Host prefix(*m);
                std::vector<double> clean = input;
                std::vector<double> clock(stop + 2);
                EXPECT_EQ(prefix.GetWave(clean, 0, stop, clock.data()), 1);
                EXPECT_TRUE(SameBits(wave.data(), clean.data(), stop));
                const std::string again = QvTest::StderrOf(
                    [&] { EXPECT_EQ(prefix.GetWave(clean, stop, stop + 1, clock.data()), 0); });
                EXPECT_EQ(StopNamed(*m, again), stop);
            }
        }
    }
}

double FromBits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint64_t BitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Values that are not finite in the impulse matrix: thru_model keeps no state
// and passes them through its unit gain, frl_model and tmds_model leave the
// matrix as passed. Each AMI_Init succeeds. The unit gain is a
// multiplication by 1.0, and IEEE 754 arithmetic makes a signalling NaN
// quiet: it comes back with its quiet bit set, its sign and payload kept;
// every other value (quiet NaNs with payloads, infinities, denormals, -0)
// comes back bit for bit.
TEST(HostContract, AnImpulseMatrixThatIsNotFiniteComesBackAsPassed)
{
    struct Sample {
        std::uint64_t passed;
        std::uint64_t thru; // what thru_model hands back
    };
    const Sample kSamples[] = {
        {BitsOf(0.5), BitsOf(0.5)},
        {BitsOf(kNaN), BitsOf(kNaN)},
        {BitsOf(-kNaN), BitsOf(-kNaN)},
        {0x7ff0000000000001, 0x7ff8000000000001}, // signalling NaNs
        {0xfff4000000000001, 0xfffc000000000001},
        {0x7ff7ffffffffffff, 0x7fffffffffffffff},
        {0x7ff8000000000123, 0x7ff8000000000123}, // a quiet NaN with a payload
        {BitsOf(kInf), BitsOf(kInf)},
        {BitsOf(-kInf), BitsOf(-kInf)},
        {BitsOf(1e308), BitsOf(1e308)},
        {0x0000000000000001, 0x0000000000000001}, // the least denormal
        {BitsOf(-0.0), BitsOf(-0.0)},
        {BitsOf(-0.25), BitsOf(-0.25)},
        {BitsOf(0.0), BitsOf(0.0)},
    };
    const long kRows = 7; // two columns
    std::vector<double> matrix;
    for (const Sample& sample : kSamples) {
        matrix.push_back(FromBits(sample.passed));
    }
    for (const char* path : {THRU_MODEL_PATH, FRL_MODEL_PATH, TMDS_MODEL_PATH}) {
        SCOPED_TRACE(path);
        const AmiHost::AmiLibrary& lib = QvTest::LoadAmiLibrary(path);
        std::vector<double> impulse = matrix;
        char params[] = "";
        void* handle = nullptr;
        char* msg = nullptr;
        QvTest::StderrOf([&] {
            EXPECT_EQ(lib.Init()(impulse.data(), kRows, 1, 1e-10 / 16, 1e-10, params, nullptr,
                                 &handle, &msg),
                      1);
            EXPECT_EQ(lib.Close()(handle), 1);
        });
        const bool thru = std::string(path) == THRU_MODEL_PATH;
        for (std::size_t i = 0; i < std::size(kSamples); ++i) {
            EXPECT_EQ(Hex64(BitsOf(impulse[i])),
                      Hex64(thru ? kSamples[i].thru : kSamples[i].passed))
                << "sample " << i << ", passed " << Hex64(kSamples[i].passed);
        }
    }
}

// ---- what AMI_Init and AMI_GetWave refuse ----

struct Timing {
    double sampleInterval, bitTime;
    const char* said; // as the text gives them: "bit_time = ... and sample_interval = ..."
};
const Timing kUnusableTimings[] = {
    {0.0, 1e-10, "bit_time = 1e-10 and sample_interval = 0"},
    {-6.25e-12, 1e-10, "bit_time = 1e-10 and sample_interval = -6.25e-12"},
    {kNaN, 1e-10, "bit_time = 1e-10 and sample_interval = nan"},
    {kInf, 1e-10, "bit_time = 1e-10 and sample_interval = inf"},
    {6.25e-12, 0.0, "bit_time = 0 and sample_interval = 6.25e-12"},
    {6.25e-12, -1e-10, "bit_time = -1e-10 and sample_interval = 6.25e-12"},
    {6.25e-12, kNaN, "bit_time = nan and sample_interval = 6.25e-12"},
    {6.25e-12, -kInf, "bit_time = -inf and sample_interval = 6.25e-12"},
    // 2147483648 samples per bit, one more than the most.
    {1e-10 / 2147483648.0, 1e-10, "bit_time = 1e-10 and sample_interval = 4.65661e-20"},
    {1e-300, 1e300, "bit_time = 1e+300 and sample_interval = 1e-300"},
};

const Model kThru = {"thru_model", THRU_MODEL_PATH, "Thru", "(Thru)", 1e-10, 16};

TEST(HostContract, InitRefusesTimingWithoutAUsableSamplesPerBitCount)
{
    for (const Model* m : {&kFrl, &kTmds, &kThru}) {
        for (const Timing& t : kUnusableTimings) {
            SCOPED_TRACE(std::string(m->name) + ": " + t.said);
            const std::string err = QvTest::StderrOf([&] {
                Host host(*m, t.sampleInterval, t.bitTime);
                EXPECT_EQ(host.init, 0);
                EXPECT_NE(host.Handle(), nullptr) << "the handle is handed out all the same";
                EXPECT_EQ(host.message,
                          std::string("The IBIS-AMI model, ") + m->className +
                              ", cannot run with " + t.said +
                              ": both must be finite and positive, with at most 2147483647 "
                              "samples per bit. ");
                if (host.Library().GetWave() != nullptr) {
                    std::vector<double> wave = {0.25, -0.5};
                    double clock[2] = {kSentinel, kSentinel};
                    EXPECT_EQ(host.GetWave(wave, 0, 2, clock), 0);
                    EXPECT_EQ(wave, (std::vector<double>{0.25, -0.5}));
                    EXPECT_EQ(clock[0], kSentinel);
                }
                EXPECT_EQ(host.Close(), 1);
            });
            EXPECT_EQ(err, "") << "the model is not set up, so no block says anything";
        }
    }
}

// Calls outside the contract return 0 and touch nothing, and leave the
// instance as it was: its next block is what it would have been.
TEST(HostContract, GetWaveOutsideTheContractReturnsZeroAndLeavesTheInstanceAlone)
{
    for (const Model* m : {&kFrl, &kTmds}) {
        SCOPED_TRACE(m->name);
        const AmiHost::AmiLibrary& lib = QvTest::LoadAmiLibrary(m->path);
        const std::vector<double> input = Wave(300, m->samplesPerBit);
        Host host(*m);
        ASSERT_EQ(host.init, 1);
        std::vector<double> wave = input;
        std::vector<double> clock(input.size() + 1, kSentinel);
        const std::string err = QvTest::StderrOf([&] {
            EXPECT_EQ(lib.GetWave()(wave.data(), 300, nullptr, nullptr, host.Handle()), 0);
            EXPECT_EQ(lib.GetWave()(nullptr, 300, clock.data(), nullptr, host.Handle()), 0);
            EXPECT_EQ(lib.GetWave()(wave.data(), -1, clock.data(), nullptr, host.Handle()), 0);
            EXPECT_EQ(lib.GetWave()(wave.data(), 300, clock.data(), nullptr, nullptr), 0);
        });
        EXPECT_EQ(err, "");
        EXPECT_EQ(wave, input);
        EXPECT_EQ(clock, std::vector<double>(input.size() + 1, kSentinel));
        Host fresh(*m);
        std::vector<double> expected = input;
        ASSERT_EQ(fresh.GetWave(expected, 0, expected.size(), clock.data()), 1);
        EXPECT_EQ(host.GetWave(wave, 0, wave.size(), clock.data()), 1);
        EXPECT_TRUE(SameBits(wave.data(), expected.data(), wave.size()));
    }
    for (const Model* m : {&kFrl, &kTmds, &kThru}) {
        EXPECT_EQ(QvTest::LoadAmiLibrary(m->path).Close()(nullptr), 1) << m->name;
    }
}

// ---- instances on several threads ----

// One instance's life as a host lives it: its timing and parameters, its
// input, the blocks it is fed in, and where a sample that is not finite
// stands in it, if anywhere.
struct Job {
    const Model* model;
    std::string params; // empty: the model's own
    int samplesPerBit;
    std::size_t samples;
    std::size_t block;
    long order;          // of the PRBS of the input
    std::size_t bad = 0; // a sample of that value here, when value is not 0
    double badValue = 0.0;
};

// What the host sees of it.
struct Outcome {
    long init = -1;
    std::string message;
    std::vector<long> statuses;
    std::vector<double> samples;
    long close = -1;
    RegisterChange registers;

    bool operator==(const Outcome& o) const
    {
        return init == o.init && message == o.message && statuses == o.statuses &&
               samples.size() == o.samples.size() &&
               SameBits(samples.data(), o.samples.data(), samples.size()) && close == o.close &&
               registers.first == o.registers.first;
    }
};

// What an instance is given, made before it runs, so that the host's own
// arithmetic does not run in the floating-point environments under test.
struct Given {
    Model model;
    double sampleInterval;
    std::vector<double> samples; // the waveform, or the impulse matrix
};

Given Prepare(const Job& j)
{
    Given g{*j.model, 0.0, {}};
    if (!j.params.empty()) {
        g.model.params = j.params;
    }
    g.model.samplesPerBit = j.samplesPerBit;
    g.sampleInterval = g.model.bitTime / j.samplesPerBit;
    if (g.model.path == kThru.path) {
        // The impulse matrix, three columns.
        g.samples =
            AmiHost::MakeImpulseMatrix(static_cast<long>(j.samples / 3), 3, j.samplesPerBit);
        return g;
    }
    g.samples = Wave(j.samples, j.samplesPerBit, j.order);
    if (j.badValue != 0.0) {
        g.samples[j.bad] = j.badValue;
    }
    return g;
}

// The entry points' calls alone, on what Prepare made.
Outcome Drive(const Job& j, Given g)
{
    const Model& m = g.model;
    Outcome o;
    o.samples = std::move(g.samples);
    if (m.path == kThru.path) {
        // The impulse matrix through AMI_Init in place.
        const AmiHost::AmiLibrary& lib = QvTest::LoadAmiLibrary(m.path);
        std::vector<char> params = Text(m.params);
        void* handle = nullptr;
        char* msg = nullptr;
        o.init = o.registers.Watch("AMI_Init", [&] {
            return lib.Init()(o.samples.data(), static_cast<long>(o.samples.size() / 3), 2,
                              g.sampleInterval, m.bitTime, params.data(), nullptr, &handle, &msg);
        });
        o.message = msg != nullptr ? msg : "";
        o.close = o.registers.Watch("AMI_Close", [&] { return lib.Close()(handle); });
        return o;
    }
    Host host(m, g.sampleInterval, m.bitTime);
    o.init = host.init;
    o.message = host.message;
    std::vector<double> clock(j.block + 1);
    for (std::size_t start = 0; start < j.samples; start += j.block) {
        const std::size_t end = std::min(j.samples, start + j.block);
        o.statuses.push_back(host.GetWave(o.samples, start, end, clock.data()));
    }
    o.close = host.Close();
    o.registers = host.registers;
    return o;
}

Outcome Live(const Job& j)
{
    return Drive(j, Prepare(j));
}

// Models and settings mixed, tmds_model's jitter on as it always is: long
// and short filters, the block path at several rates (and at 256 samples per
// bit, where AMI_Init warns on standard error), instances whose AMI_Init
// fails (a value out of range, too few samples per bit), instances that a
// sample stops (a line on standard error each), and the pass-through model.
std::vector<Job> Jobs()
{
    return {
        {&kFrl, "", 16, 12000, 1000, 7},
        {&kFrl,
         "(Redriver_FRL_Signal_Path (EQ 0) (GLOBAL_LINR_EN 0) (TX_AC_EN 1) (TXFFE 5) (VOD 7) "
         "(SLEW_8G10G12G 6))",
         32, 12000, 4096, 9},
        {&kFrl, "(Redriver_FRL_Signal_Path (EQ 15) (GLOBAL_LINR_EN 1) (TX_AC_EN 1))", 16, 9000, 777,
         11},
        {&kFrl, "", 256, 16384, 5000, 7},
        {&kFrl, "", 16, 6000, 1000, 9, 4321, kNaN},
        {&kFrl, "(Redriver_FRL_Signal_Path (EQ 16))", 16, 1000, 1000, 7},
        {&kFrl, "", 1, 1000, 1000, 7},
        {&kTmds, "", 16, 12000, 1000, 7},
        {&kTmds,
         "(Redriver_TMDS_Signal_Path (CTLE_SEL 1) (EQ 0) (VOD 7) (SLEW_3G 3) (SLEW_6G 5) "
         "(TERM 2))",
         16, 12000, 3000, 9},
        {&kTmds, "(Redriver_TMDS_Signal_Path (CTLE_SEL 0) (EQ 4) (TERM 0) (SLEW_3G 2))", 24, 9000,
         512, 11},
        {&kTmds, "", 256, 16384, 4096, 7},
        {&kTmds, "", 16, 6000, 2048, 7, 3000, 1e308},
        {&kThru, "", 16, 3 * 256, 0, 0},
    };
}

// Runs body(t) on threads 0 to count - 1, all released at once: each waits
// until every one has started, so that their calls overlap from the first.
void OnThreadsAtOnce(int count, const std::function<void(int)>& body)
{
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting.load() > 0) {
                std::this_thread::yield();
            }
            body(t);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

TEST(HostContract, InstancesOnEightThreadsAtOnceGiveWhatEachGivesAlone)
{
    const std::vector<Job> jobs = Jobs();
    for (const Job& j : jobs) {
        QvTest::LoadAmiLibrary(j.model->path);
    }
    // Alone, one after the other, with what each writes to standard error.
    std::vector<Outcome> alone;
    std::vector<std::string> lines;
    const std::string err = QvTest::StderrOf([&] {
        for (const Job& j : jobs) {
            alone.push_back(Live(j));
        }
    });
    for (const Outcome& o : alone) {
        ASSERT_FALSE(o.samples.empty());
    }
    const std::vector<std::string> aloneLines = QvTest::Lines(err);
    ASSERT_EQ(aloneLines.size(), 4u) << err; // two warnings, two stops

    // Together: each thread lives every instance, each starting at another,
    // all released at once.
    const int kThreads = 8;
    std::vector<std::vector<Outcome>> together(kThreads, std::vector<Outcome>(jobs.size()));
    const std::string errTogether = QvTest::StderrOf([&] {
        OnThreadsAtOnce(kThreads, [&](int t) {
            for (std::size_t k = 0; k < jobs.size(); ++k) {
                const std::size_t i = (k + static_cast<std::size_t>(t)) % jobs.size();
                together[static_cast<std::size_t>(t)][i] = Live(jobs[i]);
            }
        });
    });
    for (int t = 0; t < kThreads; ++t) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_TRUE(together[static_cast<std::size_t>(t)][i] == alone[i])
                << "thread " << t << ", instance " << i;
        }
    }
    // Every line whole: each instance's lines, once per thread.
    std::vector<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        expected.insert(expected.end(), aloneLines.begin(), aloneLines.end());
    }
    std::vector<std::string> got = QvTest::Lines(errTogether);
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

// The lines of one multiset that the other lacks.
std::vector<std::string> Unmatched(std::vector<std::string> from, std::vector<std::string> in)
{
    std::sort(from.begin(), from.end());
    std::sort(in.begin(), in.end());
    std::vector<std::string> left;
    std::set_difference(from.begin(), from.end(), in.begin(), in.end(), std::back_inserter(left));
    return left;
}

// How many lines, and the first few, each on a line of its own.
std::string Shown(const std::vector<std::string>& lines)
{
    std::string text = std::to_string(lines.size());
    for (std::size_t i = 0; i < lines.size() && i < 8; ++i) {
        text += "\n  \"" + lines[i] + "\"";
    }
    return text;
}

// Lines of instances on many threads at once are whole, however the lines
// of the instances mix: 16 threads, all released at once, each living
// instances of both libraries one after the other, every other one set up
// at 256 samples per bit (AMI_Init warns on standard error) and the rest
// stopped by a NaN at a sample of their own (the stop line), several
// rounds. Every line must be one that an instance writes, each instance's
// line there once: a line that another cut into is neither. The warnings
// and the stop lines once went out through two writers that did not
// exclude each other under mingw-w64, and a warning came out cut by a stop
// line written at the same moment, in most runs of this test under wine.
TEST(HostContract, LinesOfInstancesOnSixteenThreadsAtOnceStayWhole)
{
    const int kThreads = 16;
    const int kPerThread = 128;
    const int kRounds = 3;
    const int kInstances = kThreads * kPerThread;
    const int kWarningSamplesPerBit = 256;
    const auto warns = [](int n) { return n % 2 == 1; };
    const auto model = [](int n) -> const Model& { return n / 2 % 2 == 0 ? kFrl : kTmds; };
    const auto stopsAt = [](int n) { return 8 + static_cast<std::size_t>(n); };

    // What a warning instance writes, alone.
    std::map<const Model*, std::string> warning;
    for (const Model* m : {&kFrl, &kTmds}) {
        const std::vector<std::string> lines = QvTest::Lines(QvTest::StderrOf([&] {
            Host host(*m, m->bitTime / kWarningSamplesPerBit, m->bitTime);
            ASSERT_EQ(host.init, 1) << host.message;
        }));
        ASSERT_EQ(lines.size(), 1u) << m->name << ": one warning";
        warning[m] = lines[0];
    }
    // The stopped instances' inputs, made before they run, and every line.
    std::vector<std::vector<double>> inputs(kInstances);
    std::vector<std::string> expected;
    for (int n = 0; n < kInstances; ++n) {
        if (warns(n)) {
            expected.push_back(warning[&model(n)]);
        } else {
            inputs[n] = Wave(stopsAt(n) + 1, model(n).samplesPerBit);
            inputs[n][stopsAt(n)] = kNaN;
            expected.push_back(StoppedLine(model(n), stopsAt(n), false, "nan"));
        }
    }
    std::vector<std::string> expectedAll;
    for (int round = 0; round < kRounds; ++round) {
        expectedAll.insert(expectedAll.end(), expected.begin(), expected.end());
    }

    std::atomic<int> failedCalls{0};
    const auto live = [&](int n) {
        const Model& m = model(n);
        if (warns(n)) {
            Host host(m, m.bitTime / kWarningSamplesPerBit, m.bitTime);
            failedCalls += host.init != 1;
            return;
        }
        Host host(m);
        std::vector<double> wave = inputs[n];
        std::vector<double> clock(wave.size() + 1);
        failedCalls += host.init != 1 || host.GetWave(wave, 0, wave.size(), clock.data()) != 0;
    };
    std::string err;
    for (int round = 0; round < kRounds; ++round) {
        err += QvTest::StderrOf([&] {
            OnThreadsAtOnce(kThreads, [&](int t) {
                for (int i = 0; i < kPerThread; ++i) {
                    live(t * kPerThread + i);
                }
            });
        });
    }
    EXPECT_EQ(failedCalls.load(), 0) << "instances that did not set up or were not stopped";
    const std::vector<std::string> got = QvTest::Lines(err);
    const std::vector<std::string> cut = Unmatched(got, expectedAll);
    const std::vector<std::string> missing = Unmatched(expectedAll, got);
    EXPECT_TRUE(cut.empty()) << "lines that no instance writes (cut): " << Shown(cut);
    EXPECT_TRUE(missing.empty()) << "lines of instances missing: " << Shown(missing);
}

// ---- the host's floating-point environment ----

// A thread's environment as a host may set it: its x87 control word, its
// x87 exception flags and its MXCSR. Each starts with the flags it names
// and no other (the host cleared them), as a host that tests the flags
// after a call does.
struct HostEnvironment {
    const char* name;
    FloatRegisters registers;
};
const HostEnvironment kHostEnvironments[] = {
    {"x87 at 53 bits (0x27f), as CreateThread starts a thread", {0x027f, 0, 0x1f80}},
    {"x87 at 24 bits", {0x007f, 0, 0x1f80}},
    {"rounding upward (FE_UPWARD)", {0x0b7f, 0, 0x5f80}},
    {"rounding downward (FE_DOWNWARD)", {0x077f, 0, 0x3f80}},
    {"rounding toward zero (FE_TOWARDZERO)", {0x0f7f, 0, 0x7f80}},
    {"flush-to-zero and denormals-are-zero", {0x037f, 0, 0x9fc0}},
    {"every MXCSR flag raised", {0x037f, 0, 0x1fbf}},
    {"x87 zero-divide and underflow flags raised, not inexact", {0x037f, 0x0014, 0x1f80}},
    {"every x87 and MXCSR flag raised", {0x027f, 0x003f, 0x1fbf}},
    {"invalid, zero-divide and overflow unmasked", {0x0372, 0, 0x1980}},
};

// Runs f on a thread of the platform's own, as a simulator starts the
// threads of its channels: CreateThread on Windows.
void OnNewThread(const std::function<void()>& f)
{
#ifdef _WIN32
    const LPTHREAD_START_ROUTINE start = [](LPVOID p) -> DWORD {
        (*static_cast<const std::function<void()>*>(p))();
        return 0;
    };
    HANDLE thread =
        CreateThread(nullptr, 0, start, const_cast<std::function<void()>*>(&f), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    std::thread(f).join();
#endif
}

// The required settings among them, each at its link's bit time (exactly
// 1/12e9 s for frl_model, 1/6e9 s for tmds_model), frl_model's at 16
// samples per bit, tmds_model's at 32 (where the x87 at 53 bits gives it
// other bits; at 16 it happens not to);
// blocks of one sample; calls that fail (AMI_Init refusing a value, an
// overflow inside the model stopping it, so that AMI_GetWave and AMI_Close
// fail); the layer's per-sample path; and thru_model, which computes in
// AMI_Init.
std::vector<Job> EnvironmentJobs()
{
    return {
        {&kFrl, "(Redriver_FRL_Signal_Path (EQ 0) (TX_AC_EN 1) (VOD 7))", 16, 3000, 1000, 7},
        {&kFrl, "", 16, 3000, 1000, 9, 1500, 1e308},
        {&kFrl, "(Redriver_FRL_Signal_Path (EQ 16))", 16, 100, 100, 7},
        {&kTmds, "(Redriver_TMDS_Signal_Path (CTLE_SEL 1) (EQ 0) (VOD 2) (SLEW_6G 5) (TERM 2))", 32,
         3000, 1000, 7},
        {&kTmds, "", 16, 300, 1, 9},
        {&kPerSample, "", 16, 1000, 300, 7},
        {&kThru, "", 16, 3 * 256, 0, 0},
    };
}

// The bits whatever precision, rounding, flushing and exception masks the
// host's thread runs at, and after each call the thread's x87 control word,
// x87 exception flags and MXCSR as the host set them: on the main thread
// and on a new one.
TEST(HostContract, EveryFloatingPointEnvironmentOfTheHostGivesTheSameBitsAndGetsItsOwnBack)
{
    const std::vector<Job> jobs = EnvironmentJobs();
    std::vector<Given> given;
    for (const Job& j : jobs) {
        QvTest::LoadAmiLibrary(j.model->path);
        given.push_back(Prepare(j));
    }
    std::vector<Outcome> expected;
    std::vector<std::vector<Outcome>> got(std::size(kHostEnvironments));
    QvTest::StderrOf([&] {
        // The main thread as it runs, its flags cleared.
        LoadFloatRegisters({QuorvelixAmi::ReadX87Control(), 0,
                            QuorvelixAmi::ReadMxcsr() & ~QuorvelixAmi::kMxcsrFlags});
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            expected.push_back(Drive(jobs[i], given[i]));
        }
        for (std::size_t e = 0; e < std::size(kHostEnvironments); ++e) {
            const HostEnvironment& env = kHostEnvironments[e];
            OnNewThread([&] {
                LoadFloatRegisters(env.registers);
                for (std::size_t i = 0; i < jobs.size(); ++i) {
                    got[e].push_back(Drive(jobs[i], given[i]));
                }
            });
        }
    });
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(expected[i].registers.first, "") << "main thread, instance " << i;
        for (std::size_t e = 0; e < std::size(kHostEnvironments); ++e) {
            ASSERT_EQ(got[e].size(), jobs.size());
            SCOPED_TRACE(std::string(kHostEnvironments[e].name) + ", instance " +
                         std::to_string(i));
            EXPECT_EQ(got[e][i].registers.first, "");
            EXPECT_TRUE(got[e][i] == expected[i]);
            EXPECT_EQ(FirstDifference(got[e][i].samples, expected[i].samples),
                      expected[i].samples.size());
        }
    }
}

} // namespace
