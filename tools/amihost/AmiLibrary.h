// Loads an IBIS-AMI model library by path and finds its entry points, the way
// a channel simulator does: dlopen on Linux, LoadLibrary on Windows.
#ifndef QUORVELIX_AMILIBRARY_H
#define QUORVELIX_AMILIBRARY_H

#include <string>

namespace AmiHost {

// The IBIS-AMI functions as the host calls them; `long` is the platform's
// (64 bits on Linux, 32 on Windows), exactly as the libraries export them.
using InitFunction = long (*)(double* impulse_matrix, long row_size, long aggressors,
                              double sample_interval, double bit_time, char* AMI_parameters_in,
                              char** AMI_parameters_out, void** AMI_memory_handle, char** msg);
using GetWaveFunction = long (*)(double* wave, long wave_size, double* clock_times,
                                 char** AMI_parameters_out, void* AMI_memory);
using CloseFunction = long (*)(void* AMI_memory);
using BannerFunction = void (*)();

class AmiLibrary {
public:
    // Loads the library; check IsLoaded() and Error() afterwards.
    explicit AmiLibrary(const std::string& path);
    ~AmiLibrary();
    AmiLibrary(const AmiLibrary&) = delete;
    AmiLibrary& operator=(const AmiLibrary&) = delete;

    bool IsLoaded() const { return m_pHandle != nullptr; }
    // Why loading failed, or which required entry point is missing.
    const std::string& Error() const { return m_sError; }

    // Required: a library without them is reported as not loaded.
    InitFunction Init() const { return m_pInit; }
    CloseFunction Close() const { return m_pClose; }
    // Optional: null for an impulse-response model and for the Windows builds.
    GetWaveFunction GetWave() const { return m_pGetWave; }
    BannerFunction Banner() const { return m_pBanner; }

private:
    void* Symbol(const char* name) const;
    void Unload();

    void* m_pHandle = nullptr;
    std::string m_sError;
    InitFunction m_pInit = nullptr;
    GetWaveFunction m_pGetWave = nullptr;
    CloseFunction m_pClose = nullptr;
    BannerFunction m_pBanner = nullptr;
};

} // namespace AmiHost

#endif
