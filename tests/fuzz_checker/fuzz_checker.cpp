// libFuzzer target: the whole IBIS checker on any input. The input is written
// to a file of each type the checker reads (.ibs, .pkg, .ebd, .ami) in a
// folder of this process, and each file goes through INIT, PARSE, TEST and
// FINI as the checking program runs it. Whatever the input, the checker must
// not crash, hang, stop the process or leak; the sanitizers watch memory and
// undefined behaviour. The files share one folder, so a component file's
// package search and a board's references find the other files of the input.
#include "errlog.h"
#include "ibis.h"
#include "parse.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

struct TypedFile {
    const char *szExt;
    int eType;
};
const TypedFile kFiles[] = {
    {".ibs", FILE_IBS}, {".pkg", FILE_PKG}, {".ebd", FILE_EBD}, {".ami", FILE_AMI}};

std::filesystem::path g_dir;

void WriteFile(const std::string &path, const uint8_t *data, size_t size)
{
    std::FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        std::abort();
    if (size && std::fwrite(data, 1, size, fp) != size)
        std::abort();
    std::fclose(fp);
}

void RemoveDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_dir, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The reports would drown libFuzzer's own output (on standard error);
    // run the checking program on a reproducer to see them.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    g_dir = std::filesystem::temp_directory_path() /
            ("qv_checker_fuzz_" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(g_dir);
    std::atexit(RemoveDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string stem = (g_dir / "fuzz").string();
    for (const TypedFile &f : kFiles)
        WriteFile(stem + f.szExt, data, size);
    for (const TypedFile &f : kFiles) {
        const std::string path = stem + f.szExt;
        if (INIT()) {
            if (PARSE(path.c_str(), f.eType))
                TEST(f.eType, 0);
        }
        FINI();
    }
    std::fflush(stdout);
    return 0;
}
