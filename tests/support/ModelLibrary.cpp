// Loading a model library, apart from the rest of the harness so that the
// benchmarks and the host-contract tests can use it without a model under
// test.
#include "ModelHarness.h"

#include <map>
#include <memory>
#include <stdexcept>

namespace QvTest {

const AmiHost::AmiLibrary& LoadAmiLibrary(const std::string& path)
{
    static std::map<std::string, std::unique_ptr<AmiHost::AmiLibrary>> loaded;
    std::unique_ptr<AmiHost::AmiLibrary>& library = loaded[path];
    if (!library) {
        library = std::make_unique<AmiHost::AmiLibrary>(path);
    }
    if (!library->IsLoaded()) {
        throw std::runtime_error("cannot load " + path + ": " + library->Error());
    }
    return *library;
}

const AmiHost::AmiLibrary& LoadModel(const std::string& path)
{
    const AmiHost::AmiLibrary& library = LoadAmiLibrary(path);
    if (library.GetWave() == nullptr) {
        throw std::runtime_error("cannot load " + path + ": it has no AMI_GetWave");
    }
    return library;
}

} // namespace QvTest
