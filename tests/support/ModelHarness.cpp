/*
 * Drives the model library under test through its AMI entry points and checks statuses, messages
 * and output waves. With and Text turn the table of ModelUnderTest into a parameter text, and an
 * Instance opens the library with that text and holds the handle until Close. The Expect functions
 * feed a Stimulus or the caller's wave to fresh instances, because an instance carries its state
 * from one GetWave call to the next. Outputs of two instances are compared exactly; those read
 * back from a reference file have a small tolerance.
 */
#include "ModelHarness.h"

#include "ParameterTable.h"
#include "ProcessSupport.h"
#include "c_numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace QvTest {

const AmiHost::AmiLibrary& Library()
{
    return LoadModel(ModelUnderTest().path);
}

std::string Text(const Params& params)
{
    return ParameterText(ModelUnderTest().root, ParameterValues(params.begin(), params.end()));
}

Params With(const Params& changes)
{
    Params p;
    for (const HarnessParameter& parameter : ModelUnderTest().parameters) {
        p[parameter.name] = NumberTextC(parameter.defaultValue);
    }
    // Changes go on top of the defaults, so the text names the whole table. A name the table lacks
    // is added, not refused.
    for (const auto& [name, value] : changes) {
        p[name] = value;
    }
    return p;
}

std::string Warning(const std::string& parameter)
{
    // The space at the end is part of the text: expected messages are these strings joined with
    // nothing between them, and they are compared whole.
    return "The IBIS-AMI model, " + ModelUnderTest().root +
           ", is unable to initialize the parameter " + parameter +
           " from the AMI_Init arguments.  The model will use the default setting. ";
}

Instance::Instance(const std::string& parameterText, int samplesPerBit)
{
    const double bitTime = ModelUnderTest().bitTime;
    // A bit time of 160 ps at 16 samples per bit gives a sample interval of 10 ps. samplesPerBit
    // must not be zero.
    Init(parameterText, bitTime / samplesPerBit, bitTime);
}

Instance::Instance(const std::string& parameterText, double sampleInterval, double bitTime)
{
    Init(parameterText, sampleInterval, bitTime);
}

void Instance::Init(const std::string& parameterText, double sampleInterval, double bitTime)
{
    // The entry point takes a mutable char pointer, so the text is copied to a writable buffer and
    // its terminator added by hand.
    std::vector<char> parameters(parameterText.begin(), parameterText.end());
    parameters.push_back('\0');
    double impulse[4] = {1.0, 0.0, 0.0, 0.0};
    char* msg = nullptr;
    m_iInitStatus = Library().Init()(impulse, 4, 0, sampleInterval, bitTime, parameters.data(),
                                     nullptr, &m_pHandle, &msg);
    if (msg != nullptr) {
        // Copied while the handle is open, since the memory behind msg belongs to the library.
        m_sMessage = msg;
    }
}

Instance::~Instance()
{
    Close();
}

long Instance::Close()
{
    // Clearing the handle below lets the destructor call Close again after a test has closed the
    // instance itself; the second call ends here.
    if (m_pHandle == nullptr) {
        return 0;
    }
    const long status = Library().Close()(m_pHandle);
    m_pHandle = nullptr;
    return status;
}

long Instance::GetWave(std::vector<double>& wave)
{
    // One entry more than the samples, so 3 samples get 4. Zeroing them before each call shows
    // whether the library wrote any, which ExpectGetWaveQuiet relies on.
    m_vClockTimes.assign(wave.size() + 1, 0.0);
    return Library().GetWave()(wave.data(), static_cast<long>(wave.size()), m_vClockTimes.data(),
                               nullptr, m_pHandle);
}

// The wave is taken by value, so the caller's input stays as it was. A second call continues from
// the state the first one left.
std::vector<double> Instance::Process(std::vector<double> wave)
{
    if (GetWave(wave) != 1) {
        throw std::runtime_error("AMI_GetWave failed");
    }
    return wave;
}

std::vector<double> Stimulus(std::size_t samples, int samplesPerBit, unsigned seed)
{
    std::vector<double> wave(samples);
    unsigned state = seed * 2654435761u + 12345u;
    double level = 0.5;
    for (std::size_t i = 0; i < samples; ++i) {
        // The generator steps once per sample and wraps as unsigned arithmetic does, so a seed
        // gives the same wave on each run. The level changes only at the start of a bit, from the
        // top bit of the state.
        state = state * 1664525u + 1013904223u;
        if (i % static_cast<std::size_t>(samplesPerBit) == 0) {
            level = (state >> 31) != 0 ? 0.5 : -0.5;
        }
        // The upper 24 bits become a fraction in [0, 1), then noise in [-0.01, 0.01). For example
        // 12582912 / 16777216 = 0.75 gives 0.005.
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.02;
        wave[i] = level + noise;
    }
    return wave;
}

void ExpectEveryParameterWarnedAndDefaulted(const std::vector<std::string>& texts)
{
    // Each text must leave all parameters unread, and the warnings must come in the order of the
    // table.
    std::string expected;
    for (const HarnessParameter& parameter : ModelUnderTest().parameters) {
        expected += Warning(parameter.name);
    }
    for (const std::string& text : texts) {
        Instance model(text);
        EXPECT_EQ(model.InitStatus(), 1) << text;
        EXPECT_EQ(model.Message(), expected) << text;
    }
    const std::vector<double> in = Stimulus(3000, 16);
    Instance defaulted("");
    Instance explicitDefaults(Text(With({})));
    EXPECT_EQ(explicitDefaults.Message(), "");
    // Ties the defaults built into the model to those in the table: if one differed with an effect
    // on the output, the waves would differ.
    EXPECT_EQ(defaulted.Process(in), explicitDefaults.Process(in));
}

void ExpectEachParameterTakesExactlyItsRange()
{
    const std::vector<double> in = Stimulus(320, 16);
    for (const HarnessParameter& p : ModelUnderTest().parameters) {
        const std::string name = p.name;
        const std::string range = NumberTextC(p.least) + " to " + NumberTextC(p.most);
        // Goes in whole steps from one below the range to one above it. A range of 0 to 3 tries -1
        // to 4, and the two ends must be refused.
        for (double v = p.least - 1.0; v <= p.most + 1.0; v += 1.0) {
            const std::string value = NumberTextC(v);
            SCOPED_TRACE(name + " " + value);
            Instance model(Text(With({{name, value}})));
            if (v >= p.least && v <= p.most) {
                EXPECT_EQ(model.InitStatus(), 1);
                EXPECT_EQ(model.Message(), "");
                std::vector<double> wave = in;
                EXPECT_EQ(model.GetWave(wave), 1);
            } else {
                EXPECT_EQ(model.InitStatus(), 0);
                EXPECT_EQ(model.Message(),
                          name + " = " + value + " is outside its range " + range + ".\n");
                // A refused setting must also leave an instance whose GetWave fails without
                // touching its buffers.
                ExpectGetWaveQuiet(model);
            }
        }
    }
}

bool ChangesOutput(Params params, const std::string& parameter, const std::string& a,
                   const std::string& b, const std::vector<double>& in)
{
    params[parameter] = a;
    Instance first(Text(params));
    params[parameter] = b;
    Instance second(Text(params));
    // Any differing sample counts, with no tolerance. A NaN in either output also counts as a
    // change, as it equals nothing.
    return first.Process(in) != second.Process(in);
}

void ExpectSplitsGiveTheWhole(const Params& params, const std::vector<double>& in,
                              const std::vector<std::size_t>& splits)
{
    Instance whole(Text(params));
    const std::vector<double> expected = whole.Process(in);
    // Both parts go through one instance, so filter or other state must survive the block
    // boundary. A split may not exceed the input's size; 0 or the full size makes one part empty.
    for (std::size_t split : splits) {
        Instance parts(Text(params));
        std::vector<double> out =
            parts.Process(std::vector<double>(in.begin(), in.begin() + static_cast<long>(split)));
        const std::vector<double> rest =
            parts.Process(std::vector<double>(in.begin() + static_cast<long>(split), in.end()));
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_EQ(out, expected) << Text(params) << " split " << split;
    }
    // An empty block must succeed and advance no state, or the wave after it would differ from the
    // whole.
    std::vector<double> none;
    Instance empty(Text(params));
    EXPECT_EQ(empty.GetWave(none), 1) << Text(params);
    EXPECT_EQ(empty.Process(in), expected) << Text(params);
}

void ExpectZeroInZeroOutAndOddSymmetry(const Params& params, const std::vector<double>& in)
{
    SCOPED_TRACE(Text(params));
    Instance zero(Text(params));
    EXPECT_EQ(zero.Process(std::vector<double>(in.size(), 0.0)),
              std::vector<double>(in.size(), 0.0));
    std::vector<double> negated = in;
    for (double& v : negated) {
        v = -v;
    }
    Instance plus(Text(params));
    Instance minus(Text(params));
    const std::vector<double> y = plus.Process(in);
    const std::vector<double> z = minus.Process(negated);
    for (std::size_t i = 0; i < y.size(); ++i) {
        // Exact equality, except that 0.0 and -0.0 compare equal, so the sign of a zero is not
        // tested.
        ASSERT_EQ(z[i], -y[i]) << "sample " << i;
    }
}

namespace {

void WriteReference(const std::vector<Params>& configs, const std::vector<double>& in,
                    const std::string& path)
{
    std::ofstream out(path);
    // 17 significant digits bring a double back unchanged from its text.
    out.precision(17);
    for (const Params& p : configs) {
        Instance model(Text(p));
        out << Text(p) << "\n";
        for (double v : model.Process(in)) {
            out << v << "\n";
        }
    }
}

// The parameters of p that a reference's header line names: a parameter the
// model gained after the reference was written, when p gives it its
// default, is left out, so the reference holds the new parameter's default
// to the output the model had before it.
Params AsTheReferenceNamesThem(const Params& p, const std::string& header)
{
    Params named = p;
    for (const HarnessParameter& parameter : ModelUnderTest().parameters) {
        const std::string name = parameter.name;
        const auto at = named.find(name);
        // The space and parenthesis before the name and the space after it keep a name from
        // matching inside a longer one: "gain" is not found in " (gain2 1)". A parameter set to
        // something other than its default stays in, so the header comparison fails.
        if (header.find(" (" + name + " ") == std::string::npos && at != named.end() &&
            at->second == NumberTextC(parameter.defaultValue)) {
            named.erase(at);
        }
    }
    return named;
}

} // namespace

void ExpectGetWaveQuiet(Instance& model)
{
    const std::vector<double> in = {0.25, -0.5, 0.75};
    StderrCapture err;
    // Repeated calls show that the refusal lasts and that no call writes to standard error.
    for (int call = 0; call < 3; ++call) {
        std::vector<double> wave = in;
        EXPECT_EQ(model.GetWave(wave), 0);
        EXPECT_EQ(wave, in);
        EXPECT_EQ(model.ClockTimes(), std::vector<double>(in.size() + 1, 0.0));
    }
    EXPECT_EQ(err.Text(), "");
}

void ExpectOutputMatchesReference(const std::vector<Params>& configs, std::size_t samples,
                                  const std::string& path, const char* writeVariable)
{
    const std::vector<double> in = Stimulus(samples, 16, 11);
    // The variable's presence decides, not its value. The skip returns from here, so a file just
    // written is not compared in the same run.
    if (std::getenv(writeVariable) != nullptr) {
        WriteReference(configs, in, path);
        GTEST_SKIP() << "reference written to " << path;
    }
    std::ifstream file(path);
    ASSERT_TRUE(file.good()) << path;
    for (const Params& p : configs) {
        std::string header;
        std::getline(file, header);
        // Stops at the first header that does not match, before sample lines are read against the
        // wrong settings. Configurations, their order and the sample count must be those the file
        // was written with.
        ASSERT_EQ(header, Text(AsTheReferenceNamesThem(p, header)));
        Instance model(Text(p));
        const std::vector<double> out = model.Process(in);
        double worst = 0.0;
        for (double v : out) {
            std::string line;
            std::getline(file, line);
            // If the file ends early the line is empty and std::stod throws, which fails the test.
            worst = std::max(worst, std::fabs(v - std::stod(line)));
        }
        EXPECT_LT(worst, 1e-12) << Text(p);
    }
}

} // namespace QvTest
