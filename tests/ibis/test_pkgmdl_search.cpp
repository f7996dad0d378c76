/*
 * The package-model search: a component file in a directory whose name
 * holds a blank, a ';', a quote and a "$(...)" finds its package model in
 * the package files beside it, reads them in name order, runs nothing and
 * leaves no file behind; a file that fails to read or does not define the
 * model is not "found", and no file is read twice in one check.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

/* ibis.h declares the checker's TEST before gtest makes that a macro. */
#include "cmn.h"
#include "ibis.h"
#include "pkgmdl.h"
#include "process.h"

#include "ibis_test_support.h"

namespace fs = std::filesystem;

namespace {

std::string s_read(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return NormaliseLineEnds(text.str());
}

std::set<std::string> s_names(const fs::path &dir)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

/* A name that a shell would split, end, quote or expand. */
const char kAwkwardName[] = "qv pkg;$(touch pwned)'search_";

TEST(PackageSearch, FindsThePackageFilesBesideTheComponentFileWhateverTheDirectoryIsCalled)
{
    const fs::path scratch = ProcessScratchPath("qv_pkgsearch_");
    const fs::path dir = scratch / kAwkwardName;
    fs::remove_all(scratch);
    fs::create_directories(dir);
    for (const char *name : {"pkg_search.ibs", "pkg_srch_a.pkg", "pkg_srch_b.pkg", "clean.pkg"})
        fs::copy_file(fs::path("fixtures") / name, dir / name);
    const std::set<std::string> before = s_names(dir);

    const std::string ibs = (dir / "pkg_search.ibs").make_preferred().string();
    const fs::path out = scratch / "report.txt";
    const int status = QvTest::RunForStatus({CheckerPath(), ibs}, out.string());

    /* The outer banner names the file as given; the package files are read
     * by their names in the component file's directory. */
    std::string expected = s_read("fixtures/pkg_search.ibs.expected");
    const std::string banner = "Checking pkg_search.ibs ";
    expected.replace(expected.find(banner), banner.size(), "Checking " + ibs + " ");
    EXPECT_EQ(s_read(out), expected);
    EXPECT_EQ(status, 1);

    EXPECT_EQ(s_names(dir), before);
    EXPECT_EQ(s_names(scratch), (std::set<std::string>{kAwkwardName, "report.txt"}));
    EXPECT_FALSE(fs::exists("pwned"));
    fs::remove_all(scratch);
}

TEST(PackageSearch, AFileThatFailsOrLacksTheModelIsNotFoundAndNotReadAgain)
{
    const fs::path dir = ProcessScratchPath("qv_pkgsearch_unit_");
    fs::remove_all(dir);
    fs::create_directories(dir);
    /* Version 1.1 files are never read; a.pkg only begins with the name. */
    std::ofstream(dir / "old.pkg") << "[IBIS Ver] 1.1\n[Define Package Model] PKU\n[End]\n";
    std::ofstream(dir / "a.pkg") << "[IBIS Ver] 3.2\n[File Name] a.pkg\n[File Rev] 1\n"
                                    "[Define Package Model] PKUX\n[End]\n";

    ASSERT_EQ(INIT(), 1);
    const CMN_SavedIbsPath packageDir((dir / "").make_preferred().string().c_str());

    int found = -1;
    const std::string first = CaptureOutput([&] { found = PKGMDL_FindPkgFile("PKU"); });
    EXPECT_EQ(found, 0);
    EXPECT_NE(first.find("Checking a.pkg for IBIS 3.2 Compatibility"), std::string::npos) << first;
    EXPECT_NE(first.find("Could not determine Version for file old.pkg"), std::string::npos)
        << first;
    EXPECT_LT(first.find("Checking a.pkg"), first.find("old.pkg")) << "name order";

    /* The same check asks again: both files were read, neither is read twice. */
    const std::string second = CaptureOutput([&] { found = PKGMDL_FindPkgFile("PKU"); });
    EXPECT_EQ(found, 0);
    EXPECT_EQ(second, "");
    /* The model a.pkg defines is in the tree now, and found without a read. */
    const std::string third = CaptureOutput([&] { found = PKGMDL_FindPkgFile("PKUX"); });
    EXPECT_EQ(found, 1);
    EXPECT_EQ(third, "");

    IBIS *pIbis = nullptr;
    ASSERT_EQ(IBIS_GetIBIS(&pIbis), 1);
    IBIS_Free(pIbis);
    fs::remove_all(dir);
}

/* Each search reads, in the listing's order, every file not read yet that
 * defines a model whose name begins with the name searched for, however
 * the texts of the files sort and whichever names were searched before. */
TEST(PackageSearch, EachSearchReadsTheUnreadFilesWhoseModelsBeginWithTheName)
{
    const fs::path dir = ProcessScratchPath("qv_pkgsearch_prefix_");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::pair<const char *, std::vector<std::string>> files[] = {
        {"a.pkg", {"PKA", "ZZ"}},
        {"b.pkg", {"PKAB"}},
        {"c.pkg", {"PK", "\xC3\xA9x", "PKA"}},
        {"d.pkg", {"PKB extra words"}},
        {"e.pkg", {"Q", "PK0"}},
        {"f.pkg", {"Q"}},
    };
    for (const auto &file : files) {
        std::ofstream out(dir / file.first, std::ios::binary);
        out << "[IBIS Ver] 3.2\n[File Name] " << file.first << "\n[File Rev] 1\n";
        for (const std::string &model : file.second)
            out << "[Define Package Model] " << model << "\n";
        out << "[End]\n";
    }
    const struct {
        const char *szName;
        std::vector<std::string> read;
    } searches[] = {
        {"\xC3\xA9", {"c.pkg"}},
        {"PKAB", {"b.pkg"}},
        {"PKA", {"a.pkg"}},
        {"PK", {"d.pkg", "e.pkg"}},
        {"PKA", {}},
        {"ZZZ", {}},
        {"R", {}},
        {"Q", {"f.pkg"}},
    };

    ASSERT_EQ(INIT(), 1);
    const CMN_SavedIbsPath packageDir((dir / "").make_preferred().string().c_str());
    for (const auto &search : searches) {
        const std::string printed = CaptureOutput([&] { PKGMDL_FindPkgFile(search.szName); });
        std::vector<std::string> read;
        const std::string banner = "Checking ";
        for (size_t at = printed.find(banner); at != std::string::npos;
             at = printed.find(banner, at + 1))
            read.push_back(printed.substr(
                at + banner.size(), printed.find(' ', at + banner.size()) - at - banner.size()));
        EXPECT_EQ(read, search.read) << search.szName;
    }
    IBIS *pIbis = nullptr;
    ASSERT_EQ(IBIS_GetIBIS(&pIbis), 1);
    IBIS_Free(pIbis);
    fs::remove_all(dir);
}

TEST(PackageSearch, ADirectoryWithoutPackageFilesFindsNothingQuietly)
{
    const fs::path dir = ProcessScratchPath("qv_pkgsearch_empty_");
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(INIT(), 1);
    const CMN_SavedIbsPath packageDir((dir / "").make_preferred().string().c_str());
    int found = -1;
    EXPECT_EQ(CaptureOutput([&] { found = PKGMDL_FindPkgFile("ANY"); }), "");
    EXPECT_EQ(found, 0);
    IBIS *pIbis = nullptr;
    ASSERT_EQ(IBIS_GetIBIS(&pIbis), 1);
    IBIS_Free(pIbis);
    fs::remove_all(dir);
}

} // namespace
