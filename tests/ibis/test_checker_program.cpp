/*
 * The checking program on small fixture files: each fixture's complete
 * report (banner, messages with their line numbers and wrapped lines,
 * totals) and its exit status; several files in one run; usage errors.
 */
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#define chdir _chdir
#else
#include <unistd.h>
#endif

#include "child_process.h"
#include "ibis_test_support.h"

namespace {

std::string s_checkerPath()
{
    const std::string self = SelfExecutablePath();
    const std::string dir = self.substr(0, self.find_last_of("/\\") + 1);
#ifdef _WIN32
    return dir + "..\\bin\\ibis_checker.exe";
#else
    return dir + "../bin/ibis_checker";
#endif
}

struct CheckerRun {
    int status = -1;
    std::string output;
};

/* Runs the checker in the fixture folder, so reports name files as given. */
CheckerRun s_runChecker(const std::vector<std::string> &args)
{
    CheckerRun run;
    const std::string checker = s_checkerPath();
    EXPECT_EQ(chdir("fixtures"), 0);
    run.output = CaptureOutput([&] { run.status = RunChild(checker, args); });
    EXPECT_EQ(chdir(".."), 0);
    return run;
}

std::string s_expected(const std::string &file)
{
    std::ifstream in("fixtures/" + file + ".expected", std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/* Reports that name a source line of the checker itself do not depend on
 * where that line stands: "IbisParser/x.cpp:123:" reads "IbisParser/x.cpp:N:". */
std::string s_withoutSourceLines(const std::string &report)
{
    static const std::regex site(R"((IbisParser/\w+\.cpp):\d+:)");
    return std::regex_replace(report, site, "$1:N:");
}

struct FixtureCase {
    const char *file;
    int status;
};

const FixtureCase kFixtures[] = {
    /* version pre-scan and banners */
    {"v21.ibs", 1},     /* 2.1 banner; a file without [Component] fails */
    {"v50.ibs", 1},     /* 5.0 banner; keywords only the 5.0 table holds */
    {"v11.ibs", 1},     /* version 1 is never read */
    {"nover.ibs", 1},   /* first keyword is not [IBIS Ver] */
    {"lowver.ibs", 1},  /* [ibis_ver] indented and in lower case */
    {"v50.ami", 1},     /* parameter file: description lines over 120 */
    {"nofile.ibs", 1},  /* missing file: the opener's error, then 900 */
    /* line tests and the comment character */
    {"lines.ibs", 1},
    {"lines42.ibs", 1},
    /* keyword dispatch, unknown keywords, [End], file-type gates */
    {"dispatch.ibs", 1},
    {"noend.ibs", 1},
    {"gates.pkg", 1},
    {"gates.ebd", 1},
    {"gates21.ebd", 1},
    {"remap21.ebd", 1}, /* [Number Of Pins] of a board: a code 2.x serves no module for */
    /* the header's rules per version */
    {"hdr21.ibs", 1},
    {"hdr42.ibs", 1},
    {"Upper.ibs", 1},
    {"clean.pkg", 0},   /* a clean header-only package file passes */
};

class CheckerFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(CheckerFixture, PrintsTheCompleteReport)
{
    const FixtureCase &c = GetParam();
    const CheckerRun run = s_runChecker({c.file});
    EXPECT_EQ(s_withoutSourceLines(run.output), s_expected(c.file));
    EXPECT_EQ(run.status, c.status);
}

std::string s_caseName(const testing::TestParamInfo<FixtureCase> &info)
{
    std::string name = info.param.file;
    for (char &ch : name)
        if (ch == '.')
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CheckerFixture, testing::ValuesIn(kFixtures), s_caseName);

TEST(CheckerProgram, EveryFileOfSeveralGetsItsOwnTotals)
{
    const CheckerRun failing = s_runChecker({"v21.ibs", "clean.pkg"});
    EXPECT_EQ(failing.output, s_expected("v21.ibs") + s_expected("clean.pkg"));
    EXPECT_EQ(failing.status, 1);

    const CheckerRun passing = s_runChecker({"clean.pkg", "clean.pkg"});
    EXPECT_EQ(passing.output, s_expected("clean.pkg") + s_expected("clean.pkg"));
    EXPECT_EQ(passing.status, 0);
}

TEST(CheckerProgram, FileNamesTravelAsOneArgumentEach)
{
    /* No shell sees the name: blanks, quotes and ';' stay in it. */
    const CheckerRun run = s_runChecker({"a b\"c;x.ibs", "clean.pkg"});
    EXPECT_NE(run.output.find("ERROR - Unable To Open File 'a b\"c;x.ibs'\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.status, 1);
}

struct UsageCase {
    std::vector<std::string> args;
    int status;
    const char *printed; /* on standard output, or null */
};

TEST(CheckerProgram, UsageErrorsAndHelp)
{
    const UsageCase cases[] = {
        {{}, 2, nullptr},
        {{"notes.txt"}, 2, nullptr},
        {{"clean.pkg", "noext"}, 2, nullptr},
        {{"--bogus", "clean.pkg"}, 2, nullptr},
        {{"--help"}, 0, "Exit status: 0 when every file passed, 1 when any failed,\n2 for a usage error.\n"},
        {{"--", "clean.pkg"}, 0, "File Passed\n"},
    };
    for (const UsageCase &c : cases) {
        const CheckerRun run = s_runChecker(c.args);
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.args);
        if (c.printed) {
            EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.output, "") << testing::PrintToString(c.args);
        }
    }
}

TEST(ChildProcess, WindowsArgumentsAreQuotedSoTheRuntimeSplitsThemBack)
{
    const struct {
        const char *arg;
        const char *quoted;
    } cases[] = {
        {"plain.ibs", "plain.ibs"},
        {"", "\"\""},
        {"a b.ibs", "\"a b.ibs\""},
        {"a\"b", "\"a\\\"b\""},
        {"dir\\x.ibs", "dir\\x.ibs"},
        {"my dir\\", "\"my dir\\\\\""},
        {"a\\\"b c", "\"a\\\\\\\"b c\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuoteWindowsArgument(c.arg), c.quoted) << c.arg;
}

} // namespace
