// libFuzzer target: the whole IBIS checker on any input. The input is written
// to four files, fuzz.ibs, fuzz.pkg, fuzz.ebd and fuzz.ami, in a folder of this
// process, and each file goes through INIT, PARSE, TEST and FINI as the
// checking program runs it. Whatever the input, the checker must not crash,
// hang, stop the process or leak; the sanitizers watch memory and undefined
// behaviour. The files share one folder, so a component file's package search
// and the files that an [Algorithmic Model] or a [Reference Designator Map]
// names are found there when they carry one of the four names.
//
// How an input is split among the files: a line that is exactly "==> NAME <=="
// (NAME one of the four, the line ended by a line feed or by the input's end)
// starts a part of that file, which runs up to the next such line; the marker
// lines themselves are dropped. A file named by several markers gets their
// parts joined in order. A file that no marker names gets the text before the
// first marker, so an input without markers goes whole to every file. With
// the split, a board can name a component file and a component a parameter
// file that each hold a text of their own type.
#include "errlog.h"
#include "ibis.h"
#include "parse.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

struct TypedFile {
    const char *szName;
    int eType;
};
const TypedFile kFiles[] = {
    {"fuzz.ibs", FILE_IBS}, {"fuzz.pkg", FILE_PKG}, {"fuzz.ebd", FILE_EBD}, {"fuzz.ami", FILE_AMI}};
constexpr int kFileCount = sizeof kFiles / sizeof kFiles[0];

std::filesystem::path g_dir;

/* The file a marker line names, or -1 when the line is no marker. */
int MarkerOf(const uint8_t *line, size_t size)
{
    const char *szLine = reinterpret_cast<const char *>(line);
    if (size < 8 || std::memcmp(szLine, "==> ", 4) != 0 ||
        std::memcmp(szLine + size - 4, " <==", 4) != 0)
        return -1;
    const std::string name(szLine + 4, size - 8);
    for (int i = 0; i < kFileCount; ++i)
        if (name == kFiles[i].szName)
            return i;
    return -1;
}

/* Each file's text, as the comment at the top says. */
void SplitInput(const uint8_t *data, size_t size, std::string (&texts)[kFileCount])
{
    std::string common;
    bool named[kFileCount] = {};
    int iCurrent = -1;
    size_t pos = 0;
    while (pos < size) {
        const void *pFeed = std::memchr(data + pos, '\n', size - pos);
        const size_t end =
            pFeed ? static_cast<size_t>(static_cast<const uint8_t *>(pFeed) - data) : size;
        const size_t next = pFeed ? end + 1 : size;
        const int iMarker = MarkerOf(data + pos, end - pos);
        if (iMarker >= 0) {
            iCurrent = iMarker;
            named[iMarker] = true;
        } else {
            std::string &text = iCurrent < 0 ? common : texts[iCurrent];
            text.append(reinterpret_cast<const char *>(data + pos), next - pos);
        }
        pos = next;
    }
    for (int i = 0; i < kFileCount; ++i)
        if (!named[i])
            texts[i] = common;
}

void WriteFile(const std::string &path, const std::string &text)
{
    std::FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        std::abort();
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), fp) != text.size())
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
    std::string texts[kFileCount];
    SplitInput(data, size, texts);
    for (int i = 0; i < kFileCount; ++i)
        WriteFile((g_dir / kFiles[i].szName).string(), texts[i]);
    for (const TypedFile &f : kFiles) {
        const std::string path = (g_dir / f.szName).string();
        if (INIT()) {
            if (PARSE(path.c_str(), f.eType))
                TEST(f.eType, 0);
        }
        FINI();
    }
    std::fflush(stdout);
    return 0;
}
