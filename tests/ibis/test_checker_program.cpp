/*
 * The checking program on small fixture files: each fixture's complete
 * report (banner, messages with their line numbers and wrapped lines,
 * totals) and its exit status; several files in one run; usage errors.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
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

#include "ibis_test_support.h"
#include "process.h"

namespace {

struct CheckerRun {
    int status = -1;
    std::string output;
};

/* Runs the checker in the fixture folder, so reports name files as given. */
CheckerRun s_runChecker(const std::vector<std::string> &args)
{
    CheckerRun run;
    std::vector<std::string> argv = {CheckerPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_EQ(chdir("fixtures"), 0);
    run.output = CaptureOutput([&] { run.status = QvProcess::Run(argv); });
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

/* A fixture is a file beside its complete expected report, "<file>.expected"
 * (fixtures/README.md says what each one shows). The expected status follows
 * from the report's last line: 0 for "File Passed", 1 for anything else. */
struct FixtureCase {
    std::string file;
    int status;
};

/* Test names and failure reports show the fixture's file name. */
void PrintTo(const FixtureCase &c, std::ostream *os)
{
    *os << c.file;
}

std::vector<FixtureCase> s_fixtures()
{
    static const std::string kSuffix = ".expected";
    std::vector<FixtureCase> found;
    for (const auto &entry : std::filesystem::directory_iterator("fixtures")) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= kSuffix.size() ||
            name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
            continue;
        const std::string file = name.substr(0, name.size() - kSuffix.size());
        const std::string report = s_expected(file);
        const bool passed =
            report.size() >= 12 && report.compare(report.size() - 12, 12, "File Passed\n") == 0;
        found.push_back({file, passed ? 0 : 1});
    }
    std::sort(found.begin(), found.end(),
              [](const FixtureCase &a, const FixtureCase &b) { return a.file < b.file; });
    return found;
}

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
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CheckerFixture, testing::ValuesIn(s_fixtures()), s_caseName);

TEST(CheckerProgram, EveryFixtureIsFound)
{
    /* A listing that found nothing would pass every fixture test vacuously. */
    const std::vector<FixtureCase> fixtures = s_fixtures();
    const auto has = [&](const char *file) {
        return std::any_of(fixtures.begin(), fixtures.end(),
                           [&](const FixtureCase &c) { return c.file == file; });
    };
    EXPECT_TRUE(has("clean.pkg"));
    EXPECT_TRUE(has("nofile.ibs"));
    EXPECT_TRUE(has("dispatch.ibs"));
}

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
        {{"--help"},
         0,
         "Exit status: 0 when every file passed, 1 when any failed,\n2 for a usage error.\n"},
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
        {"plain.ibs", "plain.ibs"},       {"", "\"\""},
        {"a b.ibs", "\"a b.ibs\""},       {"a\"b", "\"a\\\"b\""},
        {"dir\\x.ibs", "dir\\x.ibs"},     {"my dir\\", "\"my dir\\\\\""},
        {"a\\\"b c", "\"a\\\\\\\"b c\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QvProcess::QuoteWindowsArgument(c.arg), c.quoted) << c.arg;
}

} // namespace
