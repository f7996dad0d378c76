/*
 * The package files of a directory: which names the search gets, and in
 * which order, as the platform's plain listing of "<dir>*.pkg" gives them.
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
    const std::vector<std::string> expected = {"a.pkg", "b.pkg", "c.pkg", "x y.pkg"};
#else
    std::ofstream(dir / ".hidden.pkg") << "[IBIS Ver] 3.2\n";
    fs::create_symlink(dir / "a.pkg", dir / "link.pkg");
    const std::vector<std::string> expected = {"B.pkg", "a.pkg", "x y.pkg"};
#endif
    const std::string withSeparator = (dir / "").string();
    EXPECT_EQ(PKGLIST_PackageFiles(withSeparator.c_str()), expected);
    EXPECT_TRUE(PKGLIST_PackageFiles((dir / "missing" / "").string().c_str()).empty());
#ifdef _WIN32
    SetFileAttributesA((dir / "hidden.pkg").string().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
    fs::remove_all(dir);
}

} // namespace
