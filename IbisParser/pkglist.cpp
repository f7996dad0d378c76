/*
 * pkglist.cpp - listing the package files of a directory.
 *
 * Both platforms give the same names in the same order: every file whose
 * name ends in ".pkg" in any case, named as it is on disk (the reader then
 * opens it by that name and prints it as it is), sorted alphabetically
 * ignoring case. A component file then finds the same package files on
 * Linux, where case tells names apart, as on Windows, where it does not.
 */
#include "pkglist.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "cmn.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

/* The name ends in ".pkg" in any case and has something before it. */
bool s_isPackageName(const char *szName)
{
    const size_t len = strlen(szName);
    return len > 4 && CMN_StrSameIC(szName + len - 4, ".pkg");
}

/* Negative, 0 or positive as a sorts before, with or after b when case
 * is ignored. */
int s_compareIgnoringCase(const std::string &a, const std::string &b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int diff =
            tolower(static_cast<unsigned char>(a[i])) - tolower(static_cast<unsigned char>(b[i]));
        if (diff != 0)
            return diff;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

/* Alphabetical ignoring case; names equal but for case in byte order, so
 * the order never depends on how the directory happens to list them. */
bool s_listedBefore(const std::string &a, const std::string &b)
{
    const int cmp = s_compareIgnoringCase(a, b);
    return cmp != 0 ? cmp < 0 : a < b;
}

} // namespace

#ifdef _WIN32

std::vector<std::string> PKGLIST_PackageFiles(const char *szDir)
{
    std::vector<std::string> names;
    /* Every name, filtered here: a "*.pkg" pattern would also match long
     * names whose short form ends in .PKG (x.pkgx). */
    const std::string pattern = std::string(szDir ? szDir : "") + "*";
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    const DWORD skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    do {
        if ((found.dwFileAttributes & skipped) == 0 && s_isPackageName(found.cFileName))
            names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end(), s_listedBefore);
    return names;
}

#else

std::vector<std::string> PKGLIST_PackageFiles(const char *szDir)
{
    std::vector<std::string> names;
    const std::string dir = (szDir && *szDir) ? szDir : "./";
    DIR *d = opendir(dir.c_str());
    if (!d)
        return names;
    while (const dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' || !s_isPackageName(e->d_name))
            continue;
        struct stat st;
        if (lstat((dir + (dir.back() == '/' ? "" : "/") + e->d_name).c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end(), s_listedBefore);
    return names;
}

#endif
