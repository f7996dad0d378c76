// The end-to-end harness of the redriver model tests: the real library loaded
// as a host loads it, one instance per object, parameter strings written from
// the model's parameter table, and a deterministic stimulus. Each test
// program tests one model library and says which by defining
// ModelUnderTest() (from the model class's table: HarnessModelOf).
#ifndef QUORVELIX_MODELHARNESS_H
#define QUORVELIX_MODELHARNESS_H

#include "AmiLibrary.h"
#include "ModelParameter.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace QvTest {

// Parameter values by name.
using Params = std::map<std::string, std::string>;

struct HarnessModel;

// One row of the model's parameter table (Model::kParameters) as the
// harness keeps it: a program's harness serves one model but is not
// compiled for its class, so the row's member pointer is left null (the
// harness gives parameters through the parameter string only).
using HarnessParameter = QuorvelixAmi::ModelParameter<HarnessModel>;

// What the harness needs to know of the model it drives.
struct HarnessModel {
    std::string path;                         // the library file
    std::string root;                         // the root of the model's parameter tree
    std::vector<HarnessParameter> parameters; // in the order AMI_Init reads them
    double bitTime;                           // bit time of the link used by every test
};

// Defined by each test program: the one model library it tests.
const HarnessModel& ModelUnderTest();

// What the harness knows of a generated model's library: its parameters
// from the class's table (Model::kParameters).
template <class Model>
HarnessModel HarnessModelOf(const std::string& libraryPath, const std::string& root, double bitTime)
{
    HarnessModel info{libraryPath, root, {}, bitTime};
    for (const QuorvelixAmi::ModelParameter<Model>& p : Model::kParameters) {
        info.parameters.push_back({p.name, nullptr, p.defaultValue, p.least, p.most});
    }
    return info;
}

// A model library, loaded once per path for the whole program (from one
// thread); throws when it does not load. LoadModel throws as well when the
// library lacks AMI_GetWave.
const AmiHost::AmiLibrary& LoadAmiLibrary(const std::string& path);
const AmiHost::AmiLibrary& LoadModel(const std::string& path);

// The library under test.
const AmiHost::AmiLibrary& Library();

// The AMI parameter string with the model's root, e.g. "(Root (EQ 8) (VOD 3))".
std::string Text(const Params& params);
// Every parameter at its default, with the given ones replaced.
Params With(const Params& changes);
// The warning AMI_Init gives for a parameter it could not read from the
// parameter string and so leaves at its default.
std::string Warning(const std::string& parameter);

// One instance of the model under test from AMI_Init to AMI_Close.
class Instance {
public:
    explicit Instance(const std::string& parameterText, int samplesPerBit = 16);
    // Timing given as the host gives it.
    Instance(const std::string& parameterText, double sampleInterval, double bitTime);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    long InitStatus() const { return m_iInitStatus; }
    bool HandleSet() const { return m_pHandle != nullptr; }
    // The text AMI_Init handed out through msg; empty when msg was not written.
    const std::string& Message() const { return m_sMessage; }
    // AMI_GetWave in place; returns its status and keeps the clock times. The
    // clock-time array is reused, so once sized a call allocates nothing here.
    long GetWave(std::vector<double>& wave);
    const std::vector<double>& ClockTimes() const { return m_vClockTimes; }
    // The model's output for the samples, in one AMI_GetWave.
    std::vector<double> Process(std::vector<double> wave);
    // AMI_Close now (otherwise the destructor closes); returns its status.
    long Close();

private:
    void Init(const std::string& parameterText, double sampleInterval, double bitTime);

    void* m_pHandle = nullptr;
    long m_iInitStatus = 0;
    std::string m_sMessage;
    std::vector<double> m_vClockTimes;
};

// A deterministic NRZ waveform of +-0.5 with a little noise in every sample,
// so that every block of the model sees a changing signal.
std::vector<double> Stimulus(std::size_t samples, int samplesPerBit, unsigned seed = 1);

// Each of these parameter strings, which give no parameter the model can
// read, initialises with one warning per parameter in table order; and the
// model then runs as with every parameter given at its default.
void ExpectEveryParameterWarnedAndDefaulted(const std::vector<std::string>& texts);

// Each parameter, the others at their defaults, takes exactly the whole
// numbers of its range (and runs with each); a whole number beyond it on
// either side fails AMI_Init, which names the value and the range, and the
// instance then stays quiet.
void ExpectEachParameterTakesExactlyItsRange();

// Whether setting one parameter to a rather than b, every other as in
// params, changes the model's output for the input.
bool ChangesOutput(Params params, const std::string& parameter, const std::string& a,
                   const std::string& b, const std::vector<double>& in);

// Streaming: the input split in two at each point gives, block by block, the
// output of the whole input in one block, and an empty block first changes
// nothing.
void ExpectSplitsGiveTheWhole(const Params& params, const std::vector<double>& in,
                              const std::vector<std::size_t>& splits);

// Zero in gives zero out, and the negated input gives the negated output
// sample for sample.
void ExpectZeroInZeroOutAndOddSymmetry(const Params& params, const std::vector<double>& in);

// A few blocks through an instance whose AMI_Init failed: each call returns 0
// at once and writes nothing, not to the wave, not to the clock times, not to
// standard error.
void ExpectGetWaveQuiet(Instance& model);

// The output of each configuration for a fixed stimulus against the
// reference file at path, within a few units of rounding. A parameter the
// model gained after the file was written is held, at its default, to the
// output the file gives. With the environment variable writeVariable set,
// writes the file instead (on Linux) and skips the test.
void ExpectOutputMatchesReference(const std::vector<Params>& configs, std::size_t samples,
                                  const std::string& path, const char* writeVariable);

} // namespace QvTest

#endif
