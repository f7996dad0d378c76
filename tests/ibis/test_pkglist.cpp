/*
 * The package files of a directory: which names the search gets, and in
 * which order, the same on both platforms.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "ibis_test_support.h"
#include "pkglist.h"

namespace fs = std::filesystem;

namespace {

TEST(PackageFiles, ListsThePackageFilesOfTheDirectory)
{
    const fs::path dir = ProcessScratchPath("qv_ibis_pkglist_test_");
    fs::remove_all(dir);
    fs::create_directories(dir / "sub.pkg");
    for (const char *name :
         {"a.pkg", "B.pkg", "c.PKG", "x y.pkg", "notes.txt", "apkg", "z.pkg.bak"})
        std::ofstream(dir / name) << "[IBIS Ver] 3.2\n";
#ifdef _WIN32
    std::ofstream(dir / "hidden.pkg") << "[IBIS Ver] 3.2\n";
    SetFileAttributesA((dir / "hidden.pkg").string().c_str(), FILE_ATTRIBUTE_HIDDEN);
#else
    std::ofstream(dir / ".hidden.pkg") << "[IBIS Ver] 3.2\n";
    fs::create_symlink(dir / "a.pkg", dir / "link.pkg");
#endif
    /* The same names on both platforms: ".pkg" in any case, as they stand
     * on disk, alphabetical ignoring case. */
    const std::vector<std::string> expected = {"a.pkg", "B.pkg", "c.PKG", "x y.pkg"};
    const std::string withSeparator = (dir / "").string();
    EXPECT_EQ(PKGLIST_PackageFiles(withSeparator.c_str()), expected);
    EXPECT_TRUE(PKGLIST_PackageFiles((dir / "missing" / "").string().c_str()).empty());

    /* Names equal but for case (possible on Linux only) keep byte order. */
#ifndef _WIN32
    std::ofstream(dir / "A.pkg") << "[IBIS Ver] 3.2\n";
    const std::vector<std::string> both = {"A.pkg", "a.pkg", "B.pkg", "c.PKG", "x y.pkg"};
    EXPECT_EQ(PKGLIST_PackageFiles(withSeparator.c_str()), both);
#endif
#ifdef _WIN32
    SetFileAttributesA((dir / "hidden.pkg").string().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
    fs::remove_all(dir);
}

} // namespace
