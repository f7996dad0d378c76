/*
 * pkglist.cpp - listing the package files of a directory.
 *
 * The names and their order are those of the platform's plain listing of
 * "<dir>*.pkg" ("ls" on Linux, "dir /b /l" on Windows), so the search reads
 * the same files in the same order as a listing command would give them.
 */
#include "pkglist.h"

#include <algorithm>
#include <cstring>

#include "cmn.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif


#ifdef _WIN32

std::vector<std::string> PKGLIST_PackageFiles(const char *szDir)
{
    std::vector<std::string> names;
    const std::string pattern = std::string(szDir ? szDir : "") + "*.pkg";
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    const DWORD skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    do {
        if (found.dwFileAttributes & skipped)
            continue;
        /* The listing gives names in lower case, sorted as such. */
        CMN_ConvertToLower(found.cFileName);
        names.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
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
        const size_t len = strlen(e->d_name);
        if (e->d_name[0] == '.' || len < 4 || strcmp(e->d_name + len - 4, ".pkg") != 0)
            continue;
        struct stat st;
        if (lstat((dir + (dir.back() == '/' ? "" : "/") + e->d_name).c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

#endif
