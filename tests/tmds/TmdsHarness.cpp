#include "TmdsHarness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <io.h>
#define QV_DUP _dup
#define QV_DUP2 _dup2
#define QV_CLOSE _close
#define QV_FILENO _fileno
#include <process.h>
#define QV_GETPID _getpid
#else
#include <unistd.h>
#define QV_DUP dup
#define QV_DUP2 dup2
#define QV_CLOSE close
#define QV_FILENO fileno
#define QV_GETPID getpid
#endif

namespace TmdsTest {

const AmiHost::AmiLibrary& Library()
{
    static const AmiHost::AmiLibrary library(TMDS_MODEL_PATH);
    if (!library.IsLoaded() || library.GetWave() == nullptr) {
        throw std::runtime_error("cannot load " TMDS_MODEL_PATH ": " + library.Error());
    }
    return library;
}

std::string Text(const Params& params)
{
    std::string text = "(Redriver_TMDS_Signal_Path";
    for (const auto& [name, value] : params) {
        text += " (" + name + " " + value + ")";
    }
    return text + ")";
}

Params With(const Params& changes)
{
    Params p = {{"CTLE_SEL", "0"}, {"EQ", "15"},     {"VOD", "3"},
                {"SLEW_3G", "3"},  {"SLEW_6G", "4"}, {"TERM", "3"}};
    for (const auto& [name, value] : changes) {
        p[name] = value;
    }
    return p;
}

Instance::Instance(const std::string& parameterText, int samplesPerBit)
{
    Init(parameterText, kBitTime / samplesPerBit, kBitTime);
}

Instance::Instance(const std::string& parameterText, double sampleInterval, double bitTime)
{
    Init(parameterText, sampleInterval, bitTime);
}

void Instance::Init(const std::string& parameterText, double sampleInterval, double bitTime)
{
    std::vector<char> parameters(parameterText.begin(), parameterText.end());
    parameters.push_back('\0');
    double impulse[4] = {1.0, 0.0, 0.0, 0.0};
    char* msg = nullptr;
    m_iInitStatus = Library().Init()(impulse, 4, 0, sampleInterval, bitTime, parameters.data(), nullptr,
                                     &m_pHandle, &msg);
    if (msg != nullptr) {
        m_sMessage = msg;
    }
}

Instance::~Instance() { Close(); }

long Instance::Close()
{
    if (m_pHandle == nullptr) {
        return 0;
    }
    const long status = Library().Close()(m_pHandle);
    m_pHandle = nullptr;
    return status;
}

long Instance::GetWave(std::vector<double>& wave)
{
    m_vClockTimes.assign(wave.size() + 1, 0.0);
    return Library().GetWave()(wave.data(), static_cast<long>(wave.size()), m_vClockTimes.data(), nullptr,
                               m_pHandle);
}

std::vector<double> Instance::Process(std::vector<double> wave)
{
    if (GetWave(wave) != 1) {
        throw std::runtime_error("AMI_GetWave failed");
    }
    return wave;
}

StderrCapture::StderrCapture()
{
    static int counter = 0;
    m_sPath = (std::filesystem::temp_directory_path() /
               ("tmds_stderr_" + std::to_string(QV_GETPID()) + "_" + std::to_string(++counter)))
                  .string();
    std::fflush(stderr);
    m_iSaved = QV_DUP(2);
    FILE* file = std::fopen(m_sPath.c_str(), "wb");
    if (file == nullptr || m_iSaved < 0) {
        throw std::runtime_error("cannot capture the standard error stream");
    }
    QV_DUP2(QV_FILENO(file), 2);
    std::fclose(file);
}

std::string StderrCapture::Text()
{
    if (!m_bDone) {
        std::fflush(stderr);
        QV_DUP2(m_iSaved, 2);
        QV_CLOSE(m_iSaved);
        m_bDone = true;
        std::ifstream in(m_sPath, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        m_sText = text.str();
        in.close();
        std::remove(m_sPath.c_str());
    }
    return m_sText;
}

StderrCapture::~StderrCapture() { Text(); }

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<double> Stimulus(size_t samples, int samplesPerBit, unsigned seed)
{
    std::vector<double> wave(samples);
    unsigned state = seed * 2654435761u + 12345u;
    double level = 0.5;
    for (size_t i = 0; i < samples; ++i) {
        state = state * 1664525u + 1013904223u;
        if (i % static_cast<size_t>(samplesPerBit) == 0) {
            level = (state >> 31) != 0 ? 0.5 : -0.5;
        }
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.02;
        wave[i] = level + noise;
    }
    return wave;
}

} // namespace TmdsTest
