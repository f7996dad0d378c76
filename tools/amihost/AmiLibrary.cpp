#include "AmiLibrary.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace AmiHost {

namespace {

// The banner is a C++ function (MarlowenYarroCodeGen::version()), so the
// loader looks it up by its Itanium-ABI name; only the Linux builds have it.
const char* const kBannerSymbol = "_ZN20MarlowenYarroCodeGen7versionEv";

#ifdef _WIN32
void* OpenLibrary(const std::string& path, std::string& error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) {
        error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    }
    return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

void CloseLibrary(void* handle)
{
    FreeLibrary(static_cast<HMODULE>(handle));
}
#else
void* OpenLibrary(const std::string& path, std::string& error)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        error = text != nullptr ? text : "dlopen failed";
    }
    return handle;
}

void* FindSymbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}

void CloseLibrary(void* handle)
{
    dlclose(handle);
}
#endif

// Function pointers and object pointers have the same size on both targets;
// the copy avoids the cast that ISO C++ leaves conditionally supported.
template <typename Function>
Function AsFunction(void* address)
{
    Function function = nullptr;
    static_assert(sizeof function == sizeof address, "function pointer size");
    std::memcpy(&function, &address, sizeof function);
    return function;
}

} // namespace

AmiLibrary::AmiLibrary(const std::string& path)
{
    m_pHandle = OpenLibrary(path, m_sError);
    if (m_pHandle == nullptr) {
        m_sError = "cannot load " + path + ": " + m_sError;
        return;
    }
    m_pInit = AsFunction<InitFunction>(Symbol("AMI_Init"));
    m_pGetWave = AsFunction<GetWaveFunction>(Symbol("AMI_GetWave"));
    m_pClose = AsFunction<CloseFunction>(Symbol("AMI_Close"));
    m_pBanner = AsFunction<BannerFunction>(Symbol(kBannerSymbol));
    if (m_pInit == nullptr || m_pClose == nullptr) {
        m_sError = path + " does not export AMI_Init and AMI_Close";
        Unload();
    }
}

AmiLibrary::~AmiLibrary()
{
    Unload();
}

void* AmiLibrary::Symbol(const char* name) const
{
    return FindSymbol(m_pHandle, name);
}

void AmiLibrary::Unload()
{
    if (m_pHandle != nullptr) {
        CloseLibrary(m_pHandle);
        m_pHandle = nullptr;
    }
    m_pInit = nullptr;
    m_pGetWave = nullptr;
    m_pClose = nullptr;
    m_pBanner = nullptr;
}

} // namespace AmiHost
