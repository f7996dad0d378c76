/*
 * The board reference checks run from another working directory: the files
 * a board names are found beside the board file, not in the working
 * directory, and the report (the nested runs' banners, messages and running
 * totals before the board file's own totals) names them by that path.
 */
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

/* ibis.h declares the checker's TEST before gtest makes that a macro. */
#include "cmn.h"
#include "ebdmdl.h"
#include "ibis.h"
#include "parse.h"
#include "process.h"

#include "ibis_test_support.h"

namespace {

std::string s_read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return NormaliseLineEnds(text.str());
}

#ifdef _WIN32
const std::string kDir = "fixtures\\";
#else
const std::string kDir = "fixtures/";
#endif

TEST(BoardReferences, AreFoundBesideTheBoardFileFromAnotherWorkingDirectory)
{
    const std::string &dir = kDir;
    /* The expected report is written with '/'; the Windows build names the
     * files with its own separator, as it was given the board file. */
    std::string expected = s_read("fixtures/ebd_refs.ebd.fromparent");
    for (size_t at = expected.find("fixtures/"); at != std::string::npos;
         at = expected.find("fixtures/", at + dir.size()))
        expected.replace(at, 9, dir);

    const std::string out = ProcessScratchPath("qv_ebdrefs_report_").string() + ".txt";
    const int status = QvTest::RunForStatus({CheckerPath(), dir + "ebd_refs.ebd"}, out);
    EXPECT_EQ(s_read(out), expected);
    EXPECT_EQ(status, 1);
    std::remove(out.c_str());
}

TEST(BoardReferences, TheSwitchLeavesOnlyTheDuplicateBoardCheck)
{
    const auto check = [](const char *szFile) { return CheckFile(kDir + szFile, FILE_EBD); };
    EXPECT_EQ(EBDMDL_AllowRefTesting(0), 0);
    const std::string off = check("ebd_refs.ebd");
    const std::string dup = check("ebd_read.ebd");
    EXPECT_EQ(EBDMDL_AllowRefTesting(7), 1);
    const std::string on = check("ebd_refs.ebd");

    EXPECT_EQ(off.find("itself being defined"), std::string::npos) << off;
    EXPECT_EQ(off.find("Checking " + kDir + "ebd_sub.ebd"), std::string::npos) << off;
    EXPECT_NE(dup.find("Board Description 'EBR_ONE' is duplicated"), std::string::npos) << dup;
    EXPECT_NE(on.find("itself being defined"), std::string::npos) << on;
    EXPECT_NE(on.find("Checking " + kDir + "ebd_sub.ebd"), std::string::npos) << on;
}

} // namespace
