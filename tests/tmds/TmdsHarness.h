// End-to-end harness of the TMDS model tests: the real library loaded as a
// host loads it, one instance per object, and the standard error stream of
// the process captured around the calls that post block messages.
#ifndef QUORVELIX_TMDSHARNESS_H
#define QUORVELIX_TMDSHARNESS_H

#include "AmiLibrary.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace TmdsTest {

// The library under test (path given by the build).
const AmiHost::AmiLibrary& Library();

// Bit time of the 6 Gb/s TMDS link used by every test.
constexpr double kBitTime = 1.0 / 6e9;

// Parameter values by name; Text() writes the AMI parameter string with the
// model's root, e.g. "(Redriver_TMDS_Signal_Path (EQ 15) (VOD 3))".
using Params = std::map<std::string, std::string>;
std::string Text(const Params& params);
// The six parameters at their defaults, with the given ones replaced.
Params With(const Params& changes);

// One model instance from AMI_Init to AMI_Close.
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
    // AMI_GetWave in place; returns its status and keeps the clock times.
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

// Captures what the process writes to its standard error stream (file
// descriptor 2) between construction and Text().
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // Restores the stream and returns everything written meanwhile.
    std::string Text();

private:
    int m_iSaved = -1;
    std::string m_sPath;
    bool m_bDone = false;
    std::string m_sText;
};

// Lines of a text without their line ends.
std::vector<std::string> Lines(const std::string& text);

// A deterministic NRZ waveform of +-0.5 with a little noise in every sample,
// so that every block of the model sees a changing signal.
std::vector<double> Stimulus(std::size_t samples, int samplesPerBit, unsigned seed = 1);

} // namespace TmdsTest

#endif
