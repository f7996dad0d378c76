/*
 * The checking program on small fixture files: each fixture's complete
 * report (banner, messages with their line numbers and wrapped lines,
 * totals) and its exit status; several files in one run; the children that
 * check each file, when they cannot start, crash or are killed; usage
 * errors.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
/* after windows.h, which it needs */
#include <tlhelp32.h>
#define chdir _chdir
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "ibis_test_support.h"
#include "process.h"
#include "rec_hash.h"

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
    run.output = CaptureOutput([&] { run.status = QvTest::RunForStatus(argv); });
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

/* A text as a case's name: its letters and digits, '_' for the rest. */
std::string s_nameOf(std::string name)
{
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

std::string s_caseName(const testing::TestParamInfo<FixtureCase> &info)
{
    return s_nameOf(info.param.file);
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

/* The tables of names and x values are keyed per process, and nothing a
 * check prints depends on the key: every fixture's report is the same
 * under two keys. The fixtures are checked in this process, in the same
 * order under each key and each after the same file (the parser carries
 * some state from file to file), and compared without their totals, which
 * count every message since the process began. */
TEST(CheckerProgram, ReportsDoNotDependOnTheHashKey)
{
    const std::vector<FixtureCase> fixtures = s_fixtures();
    ASSERT_FALSE(fixtures.empty());
    const auto fileType = [](const std::string &file) {
        std::string ext = file.substr(file.find_last_of('.') + 1);
        for (char &ch : ext)
            ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        return ext == "pkg"   ? FILE_PKG
               : ext == "ebd" ? FILE_EBD
               : ext == "ami" ? FILE_AMI
                              : FILE_IBS;
    };
    const REC_HASHKEY drawn = REC_HashKey();
    const REC_HASHKEY keys[2] = {{0, 0}, {0x9e3779b97f4a7c15ULL, 0xd1b54a32d192ed03ULL}};
    std::vector<std::string> reports[2];
    for (int k = 0; k < 2; ++k) {
        REC_SetHashKey(keys[k]);
        const auto check = [&](const std::string &file) {
            return WithoutTotals(InFixtureFolder([&] { return CheckFile(file, fileType(file)); }));
        };
        check(fixtures.back().file);
        for (const FixtureCase &c : fixtures)
            reports[k].push_back(check(c.file));
    }
    REC_SetHashKey(drawn);
    for (size_t i = 0; i < fixtures.size(); ++i)
        EXPECT_EQ(reports[1][i], reports[0][i]) << fixtures[i].file;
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

/* ---- the children that check each file ---------------------------------- */

/* The tests' own build of the checker, with the process library's seam
 * (process.cpp): set in its environment, the seam makes its starts of a
 * child fail, or the children it starts crash or end as a kill under wine
 * ends them, as a busy machine (or wine under load), a broken build and a
 * kill from outside would. The shipped checker has no seam. */
std::string s_seamCheckerPath()
{
    const std::string self = QvProcess::SelfExecutablePath();
#ifdef _WIN32
    return self.substr(0, self.find_last_of("/\\") + 1) + "ibis_checker_seams.exe";
#else
    return self.substr(0, self.find_last_of('/') + 1) + "ibis_checker_seams";
#endif
}

struct SeamRun {
    QvProcess::Outcome outcome;
    std::string out; /* as written (CR LF on Windows) */
    std::string err; /* with its line ends as on Linux */
};

/* A run of a checker (the tests' own build by default) in the fixture
 * folder with the variables given. */
SeamRun s_runWithSeams(const std::vector<std::string> &files, const std::vector<std::string> &seams,
                       const std::string &checker = s_seamCheckerPath())
{
    SeamRun run;
    QvTest::ScratchFile out("child_out");
    QvTest::ScratchFile err("child_err");
    std::vector<std::string> argv = {checker};
    argv.insert(argv.end(), files.begin(), files.end());
    InFixtureFolder(
        [&] { run.outcome = QvProcess::RunChild(argv, out.Path(), err.Path(), seams); });
    run.out = QvTest::ReadText(out.Path());
    run.err = NormaliseLineEnds(QvTest::ReadText(err.Path()));
    return run;
}

std::string s_crashedText()
{
#ifdef _WIN32
    return "crashed: exception code 0xC0000005";
#else
    return "crashed: signal 11 (" + std::string(strsignal(SIGSEGV)) + ")";
#endif
}

const char kNoVerdictText[] = "ended without its verdict: exited with status 0";

struct ChildCase {
    const char *szSeam;
    int status;
    const char *szFirst; /* what becomes of the first file: null, checked */
    bool bSecondChecked;
};

TEST(CheckerProgram, ChildrenThatCouldNotStartOrCrashedAreToldApart)
{
    const std::string notStarted = "could not be started: ";
    const ChildCase cases[] = {
        /* Failed starts are tried again, five tries in all. */
        {"QV_PROCESS_FAILED_STARTS=4", 0, nullptr, true},
        {"QV_PROCESS_FAILED_STARTS=5", 1, "not started", true},
        {"QV_PROCESS_FAILED_STARTS=1000", 1, "not started", false},
        /* A crash is not tried again: it is reported with its code. */
        {"QV_PROCESS_CRASHED_STARTS=1", 1, "crashed", true},
    };
    const std::string report = s_expected("clean.pkg");
    for (const ChildCase &c : cases) {
        const SeamRun run = s_runWithSeams({"clean.pkg", "clean.pkg"}, {c.szSeam});
        EXPECT_EQ(run.outcome.eKind, QvProcess::Outcome::kExited) << c.szSeam;
        EXPECT_EQ(run.outcome.uCode, static_cast<unsigned int>(c.status)) << c.szSeam;
        std::string expectedOut = c.szFirst ? "" : report;
        expectedOut += c.bSecondChecked ? report : "";
        EXPECT_EQ(NormaliseLineEnds(run.out), expectedOut) << c.szSeam;
        const std::vector<std::string> lines = QvTest::Lines(run.err);
        const size_t notChecked = (c.szFirst ? 1 : 0) + (c.bSecondChecked ? 0 : 1);
        ASSERT_EQ(lines.size(), notChecked) << c.szSeam << "\n" << run.err;
        for (const std::string &line : lines) {
            const std::string head = "ibis_checker: the check of clean.pkg ";
            if (c.szFirst != nullptr && std::string(c.szFirst) == "crashed") {
                EXPECT_EQ(line, head + s_crashedText()) << c.szSeam;
            } else {
                EXPECT_EQ(line.rfind(head + notStarted, 0), 0u) << line;
                const std::string tail = " (tried 5 times)";
                EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
                EXPECT_GT(line.size(), head.size() + notStarted.size() + tail.size()) << line;
            }
        }
    }
}

TEST(CheckerProgram, OneFileIsCheckedInAChildAsEachOfSeveralIs)
{
    /* What becomes of a lone file's child is said, and fails the run, as
     * for a file of several; a failed start is tried again. */
    const std::string report = s_expected("clean.pkg");
    const std::string head = "ibis_checker: the check of clean.pkg ";
    const struct {
        std::vector<std::string> seams;
        int status;
        bool bReported;
        std::string err;
    } cases[] = {
        {{"QV_PROCESS_FAILED_STARTS=4"}, 0, true, ""},
        {{"QV_PROCESS_CRASHED_STARTS=1"}, 1, false, head + s_crashedText() + "\n"},
        {{"QV_PROCESS_KILLED_CHILDREN=1"}, 1, false, head + kNoVerdictText + "\n"},
        {{"QV_PROCESS_KILLED_CHILDREN=1", "QV_PROCESS_KILLED_AT=2"},
         1,
         true,
         head + kNoVerdictText + "\n"},
    };
    for (const auto &c : cases) {
        const SeamRun run = s_runWithSeams({"clean.pkg"}, c.seams);
        const std::string what = testing::PrintToString(c.seams);
        EXPECT_EQ(run.outcome.eKind, QvProcess::Outcome::kExited) << what;
        EXPECT_EQ(run.outcome.uCode, static_cast<unsigned int>(c.status)) << what;
        EXPECT_EQ(NormaliseLineEnds(run.out), c.bReported ? report : "") << what;
        EXPECT_EQ(run.err, c.err) << what;
    }
}

TEST(CheckerProgram, AChildThatEndedWhileStartingIsStartedAgainAndSaid)
{
    /* Under wine a child killed while it starts makes CreateProcess fail
     * (ERROR_INTERNAL_ERROR): it is tried again as a refused start is, but
     * each such end is said, since the child ran. */
    const std::string report = s_expected("clean.pkg");
    const std::string head = "ibis_checker: the check of clean.pkg ended while starting (";
    const struct {
        const char *szSeam;
        int status;
        size_t said; /* lines "...; started again" */
        bool bTried; /* the last line: "... (tried 5 times)" */
    } cases[] = {
        {"QV_PROCESS_ENDED_STARTING=1", 0, 1, false},
        {"QV_PROCESS_ENDED_STARTING=4", 0, 4, false},
        {"QV_PROCESS_ENDED_STARTING=5", 1, 4, true},
    };
    for (const auto &c : cases) {
        const SeamRun run = s_runWithSeams({"clean.pkg"}, {c.szSeam});
        EXPECT_EQ(run.outcome.eKind, QvProcess::Outcome::kExited) << c.szSeam;
        EXPECT_EQ(run.outcome.uCode, static_cast<unsigned int>(c.status)) << c.szSeam;
        EXPECT_EQ(NormaliseLineEnds(run.out), c.bTried ? "" : report) << c.szSeam;
        const std::vector<std::string> lines = QvTest::Lines(run.err);
        ASSERT_EQ(lines.size(), c.said + (c.bTried ? 1 : 0)) << c.szSeam << run.err;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string tail = i < c.said ? "); started again" : ") (tried 5 times)";
            EXPECT_EQ(lines[i].rfind(head, 0), 0u) << lines[i];
            ASSERT_GT(lines[i].size(), head.size() + tail.size()) << lines[i];
            EXPECT_EQ(lines[i].substr(lines[i].size() - tail.size()), tail) << lines[i];
        }
    }
}

/* A package file of many lines after its [End], each drawing a message as
 * it is read: its report is many times the size of an output buffer. */
std::string s_writeBigFile(const std::string &path)
{
    std::string text = "[IBIS Ver] 3.2\n[File Name] big.pkg\n[File Rev] 1.0\n[End]\n";
    for (int i = 0; i < 2000; ++i)
        text += "stray " + std::to_string(i) + "\n";
    QvTest::WriteText(path, text);
    return path;
}

TEST(CheckerProgram, AChildEndedBeforeItsVerdictFailsItsFile)
{
    /* Under wine a killed program exits with status 0, as one that finished
     * does: a file passes only when its child says so, as its last act. The
     * seam ends the child that checks a big file as such a kill does, at
     * three moments; the file after it is checked as ever. */
    const std::string big = ProcessScratchPath("qv_big_check_").string() + ".pkg";
    s_writeBigFile(big);
    const std::string bigReport = s_runWithSeams({big}, {}).out;
    const std::string cleanReport = s_runWithSeams({"clean.pkg"}, {}).out;
    ASSERT_GT(bigReport.size(), 65536u);
    enum BigOut { kNone, kPart, kWhole };
    const struct {
        const char *szAt;
        BigOut eOut;
    } cases[] = {
        {"0", kNone},  /* before it runs any code of its own */
        {"1", kPart},  /* midway: its file read, its checks not run yet */
        {"2", kWhole}, /* its report out, its verdict not said yet */
    };
    for (const auto &c : cases) {
        const SeamRun run =
            s_runWithSeams({big, "clean.pkg"}, {"QV_PROCESS_KILLED_CHILDREN=1",
                                                std::string("QV_PROCESS_KILLED_AT=") + c.szAt});
        EXPECT_EQ(run.outcome.eKind, QvProcess::Outcome::kExited) << c.szAt;
        EXPECT_EQ(run.outcome.uCode, 1u) << c.szAt;
        EXPECT_EQ(run.err, "ibis_checker: the check of " + big + " " + kNoVerdictText + "\n")
            << c.szAt;
        ASSERT_GE(run.out.size(), cleanReport.size()) << c.szAt;
        const size_t bigSize = run.out.size() - cleanReport.size();
        EXPECT_EQ(run.out.substr(bigSize), cleanReport) << c.szAt;
        EXPECT_EQ(bigReport.compare(0, bigSize, run.out, 0, bigSize), 0) << c.szAt;
        if (c.eOut == kNone)
            EXPECT_EQ(bigSize, 0u);
        else if (c.eOut == kPart)
            EXPECT_TRUE(bigSize > 0 && bigSize < bigReport.size()) << bigSize;
        else
            EXPECT_EQ(bigSize, bigReport.size());
    }
    remove(big.c_str());
}

TEST(ChildProcess, OutcomesAreToldApart)
{
    /* A program that is not there cannot be started; nor can one whose
     * output or error file cannot be opened (a folder that is not there). */
    QvTest::ScratchFile missing("no_such_program");
    QvProcess::Outcome outcome = QvProcess::RunChild({missing.Path()});
    EXPECT_EQ(outcome.eKind, QvProcess::Outcome::kNotStarted);
    EXPECT_NE(outcome.uCode, 0u);
    EXPECT_EQ(QvProcess::Describe(outcome).rfind("could not be started: ", 0), 0u);
    const std::string unopenable = missing.Path() + "/out.txt";
    for (const auto &files :
         {std::make_pair(unopenable, std::string()), std::make_pair(std::string(), unopenable)}) {
        outcome = QvProcess::RunChild({CheckerPath(), "--help"}, files.first, files.second);
        EXPECT_EQ(outcome.eKind, QvProcess::Outcome::kNotStarted) << files.first << files.second;
        EXPECT_NE(outcome.uCode, 0u) << files.first << files.second;
    }
#ifndef _WIN32
    outcome = QvProcess::RunChild({"/bin/sh", "-c", "exit 3"});
    EXPECT_EQ(outcome.eKind, QvProcess::Outcome::kExited);
    EXPECT_EQ(QvProcess::Describe(outcome), "exited with status 3");
    outcome = QvProcess::RunChild({"/bin/sh", "-c", "ulimit -c 0; kill -SEGV $$"});
    EXPECT_EQ(outcome.eKind, QvProcess::Outcome::kCrashed);
    EXPECT_EQ(QvProcess::Describe(outcome),
              "crashed: signal 11 (" + std::string(strsignal(SIGSEGV)) + ")");
    /* A variable given for the child is set over this process's own. */
    outcome =
        QvProcess::RunChild({"/bin/sh", "-c", "test \"$HOME\" = x && exit 4"}, "", "", {"HOME=x"});
    EXPECT_EQ(outcome.uCode, 4u);
#endif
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
         "Exit status: 0 when every file passed, 1 when any failed,\n2 for a usage error, 3 when "
         "the output could not be written.\n"},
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

/* ---- output that cannot be written -------------------------------------- */

const char kWriteFailedText[] = "ibis_checker: cannot write the output: ";

/* The checker (the shipped one by default) started in the fixture folder
 * with its standard output on a pipe that this test reads only when it asks
 * to, or whose reading end is closed before the start (so that the
 * checker's first write fails for sure), and its standard error to a file.
 * bIgnoreSigpipe: the checker starts with SIGPIPE ignored, as a shell or a
 * service may start it (on Windows there is no such signal: the write just
 * fails). */
class PipedChecker {
public:
    PipedChecker(const std::vector<std::string> &args, QvProcess::Command::OutputPipe ePipe,
                 bool bIgnoreSigpipe, const std::string &checker = CheckerPath())
    {
        QvProcess::Command command;
        command.argv = {checker};
        command.argv.insert(command.argv.end(), args.begin(), args.end());
        command.errPath = m_err.Path();
        command.eOutputPipe = ePipe;
#ifndef _WIN32
        /* An ignored signal stays ignored across the start of a program. */
        struct sigaction previous = {};
        struct sigaction wanted = {};
        wanted.sa_handler = bIgnoreSigpipe ? SIG_IGN : SIG_DFL;
        sigaction(SIGPIPE, &wanted, &previous);
#else
        (void)bIgnoreSigpipe;
#endif
        InFixtureFolder([&] { m_child.reset(new QvProcess::Child(command)); });
#ifndef _WIN32
        sigaction(SIGPIPE, &previous, nullptr);
#endif
        EXPECT_TRUE(m_child->Started());
    }

    QvProcess::Child &Process()
    {
        return *m_child;
    }
    /* What the checker wrote on its standard error. */
    std::string Errors() const
    {
        return NormaliseLineEnds(QvTest::ReadText(m_err.Path()));
    }

private:
    QvTest::ScratchFile m_err{"piped_checker_err"};
    std::unique_ptr<QvProcess::Child> m_child;
};

/* Another process, by its id, that this test ends or watches end: a child
 * of the checker. */
class OtherProcess {
public:
    ~OtherProcess();
    /* The first child of parent found, looked for until there is one: false
     * when none came (a bound only a hang reaches). */
    bool OpenChildOf(unsigned long parent);
    /* Ends it as another program ends one (Linux: SIGKILL; Windows:
     * TerminateProcess(h, 0)). */
    bool Kill();
    /* Waits until it has ended: false when it has not within a bound only a
     * hang reaches. */
    bool WaitForItsEnd();

private:
#ifdef _WIN32
    HANDLE m_h = nullptr;
#else
    pid_t m_pid = -1;
    int m_pidfd = -1;
#endif
};

/* A child of the process is looked for this often, this many times; an
 * end is waited for this long: only a hang reaches either bound. */
const unsigned kChildLookMs = 10;
const int kChildLooks = 6000;
const unsigned kEndWaitMs = 60000;

#ifdef _WIN32
OtherProcess::~OtherProcess()
{
    if (m_h)
        CloseHandle(m_h);
}

bool OtherProcess::OpenChildOf(unsigned long parent)
{
    for (int iLook = 0; iLook < kChildLooks && !m_h; ++iLook, QvProcess::Pause(kChildLookMs)) {
        HANDLE hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        /* Wine may start a console host for the checker too. */
        const auto isChecker = [&] {
            std::string name = entry.szExeFile;
            for (char &ch : name)
                ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
            return entry.th32ParentProcessID == parent && name.find("ibis_checker") == 0;
        };
        DWORD child = 0;
        for (BOOL more = Process32First(hSnap, &entry); more && child == 0;
             more = Process32Next(hSnap, &entry))
            child = isChecker() ? entry.th32ProcessID : 0;
        CloseHandle(hSnap);
        m_h = child ? OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, child) : nullptr;
    }
    return m_h != nullptr;
}

bool OtherProcess::Kill()
{
    return m_h && TerminateProcess(m_h, 0);
}

bool OtherProcess::WaitForItsEnd()
{
    return m_h && WaitForSingleObject(m_h, kEndWaitMs) == WAIT_OBJECT_0;
}
#else
OtherProcess::~OtherProcess()
{
    if (m_pidfd >= 0)
        close(m_pidfd);
}

/* The id of a child of the process, read from /proc/ID/stat ("ID (name)
 * state parent ..."), or -1. */
pid_t s_childOf(pid_t parent)
{
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string text = QvTest::ReadText(entry.path().string() + "/stat");
        const size_t nameEnd = text.rfind(')');
        long parentOf = -1;
        if (nameEnd != std::string::npos &&
            std::sscanf(text.c_str() + nameEnd + 1, " %*c %ld", &parentOf) == 1 &&
            parentOf == parent)
            return static_cast<pid_t>(std::stol(text));
    }
    return -1;
}

bool OtherProcess::OpenChildOf(unsigned long parent)
{
    for (int iLook = 0; iLook < kChildLooks && m_pidfd < 0; ++iLook) {
        const pid_t child = s_childOf(static_cast<pid_t>(parent));
        /* Held by its id from here on: the id cannot be taken by another
         * process while the checker has not waited for it. */
        m_pidfd = child > 0 ? static_cast<int>(syscall(SYS_pidfd_open, child, 0)) : -1;
        m_pid = child;
        if (m_pidfd < 0)
            QvProcess::Pause(kChildLookMs);
    }
    return m_pidfd >= 0;
}

bool OtherProcess::Kill()
{
    return m_pidfd >= 0 && syscall(SYS_pidfd_send_signal, m_pidfd, SIGKILL, nullptr, 0) == 0;
}

bool OtherProcess::WaitForItsEnd()
{
    /* A process's descriptor reads as ready once it has ended. */
    struct pollfd ready = {m_pidfd, POLLIN, 0};
    return m_pidfd >= 0 && poll(&ready, 1, static_cast<int>(kEndWaitMs)) == 1;
}
#endif

/* How the checker ended: its exit status, or -1 and the signal that ended
 * it (Linux). */
struct Ending {
    int status = -1;
    int signal = 0;
};

Ending s_ending(const QvProcess::Outcome &outcome)
{
    Ending ending;
    if (outcome.eKind == QvProcess::Outcome::kExited)
        ending.status = static_cast<int>(outcome.uCode);
#ifndef _WIN32
    if (outcome.eKind == QvProcess::Outcome::kCrashed)
        ending.signal = static_cast<int>(outcome.uCode);
#endif
    return ending;
}

TEST(CheckerProgram, AClosedPipeEndsTheRunWithStatus3)
{
    /* One file, or the first of several: the first write fails, the run
     * ends there, once, and says so; no child is started for the files
     * after it. So it goes whether the checker starts with SIGPIPE ignored
     * (as a shell or a service may start it) or at its default (as
     * "ibis_checker FILE | head -1" starts it): before, the default let
     * the signal end a single file's run with nothing said (status 141 in
     * a shell), and a child of several files was reported as ended by
     * signal 13. */
    const std::vector<std::vector<std::string>> cases = {
        {"clean.pkg"},
        {"v21.ibs"},
        {"v21.ibs", "clean.pkg", "clean.pkg"},
        {"--help"},
    };
    for (const bool bIgnoreSigpipe : {true, false}) {
        for (const std::vector<std::string> &args : cases) {
            PipedChecker checker(args, QvProcess::Command::kClosedPipe, bIgnoreSigpipe);
            const Ending ending = s_ending(checker.Process().Wait());
            const std::string err = checker.Errors();
            const std::string what =
                testing::PrintToString(args) + (bIgnoreSigpipe ? " SIGPIPE ignored" : "");
            EXPECT_EQ(ending.status, 3) << what;
            EXPECT_EQ(ending.signal, 0) << what;
            EXPECT_EQ(CountOf(err, kWriteFailedText), 1u) << what << err;
            EXPECT_EQ(CountOf(err, "ibis_checker: "), 1u) << what << err;
        }
    }
}

TEST(CheckerProgram, AChildKilledFromOutsideFailsItsFile)
{
    /* The child that checks a big file blocks on the output pipe, which
     * this test reads only after the kill: it is killed mid-report, long
     * before its verdict, whenever the kill comes. Under wine the checker
     * sees a killed child exit with status 0, as one that finished. */
    const std::string big = ProcessScratchPath("qv_killed_check_").string() + ".pkg";
    s_writeBigFile(big);
    const std::string cleanReport = s_runWithSeams({"clean.pkg"}, {}).out;
    PipedChecker checker({big, "clean.pkg"}, QvProcess::Command::kReadPipe, true);
    OtherProcess child;
    ASSERT_TRUE(child.OpenChildOf(checker.Process().Id()));
    EXPECT_TRUE(child.Kill());
    const std::string out = checker.Process().ReadOutput();
    const Ending ending = s_ending(checker.Process().Wait());
#ifdef _WIN32
    const std::string killed = kNoVerdictText;
#else
    const std::string killed = "crashed: signal 9 (" + std::string(strsignal(SIGKILL)) + ")";
#endif
    EXPECT_EQ(ending.status, 1);
    EXPECT_EQ(checker.Errors(), "ibis_checker: the check of " + big + " " + killed + "\n");
    /* Of the big file, what its child wrote before the kill, if anything. */
    ASSERT_GE(out.size(), cleanReport.size());
    EXPECT_EQ(out.substr(out.size() - cleanReport.size()), cleanReport);
    remove(big.c_str());
}

TEST(CheckerProgram, AFilesChildNeverOutlivesTheChecker)
{
    /* The checker is ended while the child that checks a big file blocks on
     * the output pipe (this test reads it only afterwards): the child ends
     * with it, whichever way it ends, and the pipe's reader sees its end.
     * SIGINT, SIGTERM and SIGHUP end the child first and then the checker,
     * with the signal's own status and no word about the unfinished file;
     * any other end (SIGKILL; TerminateProcess on Windows) takes the child
     * with the checker all the same. */
    const std::string big = ProcessScratchPath("qv_orphan_check_").string() + ".pkg";
    s_writeBigFile(big);
#ifdef _WIN32
    const int ends[] = {0, 1}; /* TerminateProcess's exit codes */
#else
    const int ends[] = {SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGUSR1};
#endif
    for (const int end : ends) {
        for (const std::vector<std::string> &files :
             {std::vector<std::string>{big}, std::vector<std::string>{big, "clean.pkg"}}) {
            const std::string what = std::to_string(end) + " " + testing::PrintToString(files);
            PipedChecker checker(files, QvProcess::Command::kReadPipe, true);
            OtherProcess blocked;
            ASSERT_TRUE(blocked.OpenChildOf(checker.Process().Id())) << what;
#ifdef _WIN32
            HANDLE hChecker = OpenProcess(PROCESS_TERMINATE, FALSE, checker.Process().Id());
            ASSERT_TRUE(hChecker != nullptr) << what;
            EXPECT_TRUE(TerminateProcess(hChecker, static_cast<UINT>(end))) << what;
            CloseHandle(hChecker);
#else
            EXPECT_EQ(kill(static_cast<pid_t>(checker.Process().Id()), end), 0) << what;
#endif
            EXPECT_TRUE(blocked.WaitForItsEnd()) << what;
            /* Returns, no writer being left; the next file was not begun. */
            EXPECT_EQ(checker.Process().ReadOutput().find("clean.pkg"), std::string::npos) << what;
            const Ending ending = s_ending(checker.Process().Wait());
#ifdef _WIN32
            EXPECT_EQ(ending.status, end) << what;
#else
            EXPECT_EQ(ending.signal, end) << what;
#endif
            EXPECT_EQ(checker.Errors(), "") << what;
        }
    }
    remove(big.c_str());
}

/* A component file of many input models, each drawing a warning, that
 * passes: its report is many times what a pipe holds. */
std::string s_writeBigPassingFile(const std::string &path)
{
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    std::string text = "[IBIS Ver] 3.2\n[File Name] " + name +
                       "\n[File Rev] 1.0\n[Component] BIG\n[Manufacturer] Quorvelix\n"
                       "[Package]\nR_pkg 250m 225m 275m\nL_pkg 5nH 4.5nH 5.5nH\n"
                       "C_pkg 1pF 0.9pF 1.1pF\n[Pin] signal_name model_name\n1 S1 m0\n";
    for (int i = 0; i < 8000; ++i)
        text += "[Model] m" + std::to_string(i) +
                "\nModel_type Input\nVmeas = 1.0\nC_comp 1pF 0.8pF 1.2pF\nVinl = 0.8V\n"
                "Vinh = 2.0V\n[Voltage Range] 3.3V 3.0V 3.6V\n";
    QvTest::WriteText(path, text + "[End]\n");
    return path;
}

/* A stop as each platform gives it, and how the checker then ends. */
struct Stop {
    const char *szName;
    unsigned long uWhat; /* Linux: the signal; Windows: the console event */
    int status;          /* Windows: the exit status; Linux: none (-1), the signal ends it */
};

#ifdef _WIN32
/* A console stop as the system delivers one: a new thread of the program
 * runs the control routine with the event (wine, for SIGINT, does the
 * same). The routine is at one address in every process. */
bool s_stop(unsigned long id, unsigned long event)
{
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernelbase.dll"), "CtrlRoutine")));
    HANDLE hChecker = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                      PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ,
                                  FALSE, id);
    HANDLE hThread = routine && hChecker
                         ? CreateRemoteThread(
                               hChecker, nullptr, 0, routine,
                               reinterpret_cast<void *>(static_cast<uintptr_t>(event)), 0, nullptr)
                         : nullptr;
    if (hThread)
        CloseHandle(hThread);
    if (hChecker)
        CloseHandle(hChecker);
    return hThread != nullptr;
}
const Stop kStops[] = {{"Ctrl-C", CTRL_C_EVENT, 130},
                       {"Ctrl-Break", CTRL_BREAK_EVENT, 130},
                       {"console closed", CTRL_CLOSE_EVENT, 129}};
#else
bool s_stop(unsigned long id, unsigned long sig)
{
    return kill(static_cast<pid_t>(id), static_cast<int>(sig)) == 0;
}
const Stop kStops[] = {{"SIGINT", SIGINT, -1}, {"SIGTERM", SIGTERM, -1}, {"SIGHUP", SIGHUP, -1}};
#endif

/* One case per stop (kStops), each a test of its own: under wine every run
 * of the checker costs a start of wine's, and the cases run side by side. */
class AStoppedRun : public testing::TestWithParam<size_t> {};

TEST_P(AStoppedRun, NeverReadsAsPassed)
{
    /* A run of files that all pass, stopped at a point drawn (seeded) from
     * its output: once this test has read that much of it, and before the
     * report of the last file can be whole (it is many times what the pipe
     * holds, and this test has not read it yet). The checker ends its child
     * and itself with the stop's status, says nothing of the file it did not
     * finish, and the output is what the run wrote up to there: a shorter
     * part of the whole. The pipe's end comes: no child is left to hold it.
     * No timing: the stop comes at a point of the output, wherever the
     * checker is then (in a child's report, between two files, starting
     * one). */
    const std::string big = ProcessScratchPath("qv_stop_check_").string() + ".ibs";
    s_writeBigPassingFile(big);
    const std::vector<std::string> files = {big, "clean.pkg", big, "clean.pkg", big};
    const SeamRun whole = s_runWithSeams(files, {}, CheckerPath());
    const SeamRun last = s_runWithSeams({big}, {}, CheckerPath());
    ASSERT_EQ(whole.outcome.eKind, QvProcess::Outcome::kExited);
    ASSERT_EQ(whole.outcome.uCode, 0u);
    ASSERT_GT(last.out.size(), 500000u);
    const Stop &stop = kStops[GetParam()];
    std::mt19937 draw(static_cast<std::mt19937::result_type>(76 + GetParam()));
    std::uniform_int_distribution<size_t> at(1, whole.out.size() - last.out.size());
    for (int iRun = 0; iRun < 4; ++iRun) {
        const size_t stopAt = at(draw);
        const std::string what = std::string(stop.szName) + " at " + std::to_string(stopAt);
        PipedChecker checker(files, QvProcess::Command::kReadPipe, true);
        std::string out = checker.Process().ReadOutput(stopAt);
        ASSERT_EQ(out.size(), stopAt) << what;
        EXPECT_TRUE(s_stop(checker.Process().Id(), stop.uWhat)) << what;
        out += checker.Process().ReadOutput();
        const Ending ending = s_ending(checker.Process().Wait());
        EXPECT_EQ(ending.status, stop.status) << what;
#ifndef _WIN32
        EXPECT_EQ(ending.signal, static_cast<int>(stop.uWhat)) << what;
#endif
        EXPECT_EQ(checker.Errors(), "") << what;
        EXPECT_LT(out.size(), whole.out.size()) << what;
        EXPECT_EQ(whole.out.compare(0, out.size(), out), 0) << what;
    }
    remove(big.c_str());
}

INSTANTIATE_TEST_SUITE_P(CheckerProgram, AStoppedRun, testing::Range<size_t>(0, std::size(kStops)),
                         [](const testing::TestParamInfo<size_t> &info) {
                             return s_nameOf(kStops[info.param].szName);
                         });

#ifdef _WIN32
TEST(CheckerProgram, AFilesChildLeavesAConsoleStopToTheChecker)
{
    /* A console stop reaches every program of the console, a file's child
     * too, which leaves it to the checker: the checker ends it. Started for
     * its verdict by this test, as the checker starts it, and stopped while
     * its report of a big file fills the pipe, the child goes on as if no
     * stop had come: the whole report, its verdict, status 0. */
    const std::string big = ProcessScratchPath("qv_child_stop_").string() + ".ibs";
    s_writeBigPassingFile(big);
    const SeamRun whole = s_runWithSeams({big}, {}, CheckerPath());
    ASSERT_GT(whole.out.size(), 500000u);
    for (const Stop &stop : kStops) {
        QvProcess::Command command;
        command.argv = {CheckerPath(), "--", big};
        command.eOutputPipe = QvProcess::Command::kReadPipe;
        command.bForVerdict = true;
        QvProcess::Child child(command);
        std::string out = child.ReadOutput(4096);
        EXPECT_TRUE(s_stop(child.Id(), stop.uWhat)) << stop.szName;
        out += child.ReadOutput();
        EXPECT_EQ(child.ReadVerdict(), "passed") << stop.szName;
        const QvProcess::Outcome outcome = child.Wait();
        EXPECT_EQ(outcome.eKind, QvProcess::Outcome::kExited) << stop.szName;
        EXPECT_EQ(outcome.uCode, 0u) << stop.szName;
        EXPECT_EQ(out.size(), whole.out.size()) << stop.szName;
        EXPECT_TRUE(out == whole.out) << stop.szName;
    }
    remove(big.c_str());
}
#endif

#ifndef _WIN32
TEST(ChildProcess, AStopHandlerBlocksTheOtherStops)
{
    /* A second stop signal while the first ends the child waits until the
     * handler is done (it then ends nothing twice, nor a process that took
     * the reaped child's id). */
    const int stops[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction saved[3] = {};
    for (int i = 0; i < 3; ++i)
        sigaction(stops[i], nullptr, &saved[i]);
    QvProcess::EndChildWithThisProcess();
    for (int i = 0; i < 3; ++i) {
        struct sigaction installed = {};
        sigaction(stops[i], nullptr, &installed);
        EXPECT_NE(installed.sa_handler, saved[i].sa_handler) << stops[i];
        for (const int other : stops)
            EXPECT_EQ(sigismember(&installed.sa_mask, other), 1) << stops[i] << " " << other;
    }
    for (int i = 0; i < 3; ++i)
        sigaction(stops[i], &saved[i], nullptr);
}
#endif

#ifndef _WIN32
/* Descriptor fd's setting for the verdict channel with the device and
 * inode numbers of the file at descriptor of ("FD DEV INO"). */
std::string s_channelValue(int fd, int of)
{
    struct stat st = {};
    EXPECT_EQ(fstat(of, &st), 0) << of;
    return "QV_PROCESS_VERDICT=" + std::to_string(fd) + " " +
           std::to_string(static_cast<unsigned long long>(st.st_dev)) + " " +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}
#endif

/* One case per file, each a test of its own: under wine every run of the
 * checker costs a start of wine's, and the cases run side by side. */
class NoVariableOfTheUsers : public testing::TestWithParam<const char *> {};

TEST_P(NoVariableOfTheUsers, ChangesARun)
{
    /* The verdict channel is used only where the checker set it up itself:
     * a value a user sets (a descriptor or handle of a pipe, of a standard
     * stream, one that wraps around when narrowed) gives the ordinary run.
     * The seam's variables mean nothing to the shipped checker. On Linux the
     * checker inherits descriptors 8 and 9, each a pipe's writing end as a
     * channel is, 10, the reading end of 9's pipe, and 11, a regular file
     * open for writing; the values with three numbers reach the proof (the
     * device and inode numbers of the descriptor named), and fail it: a
     * pipe's writing end with a regular file's numbers, another pipe's
     * writing end with the numbers of 9's pipe, a reading end and a regular
     * file with their own. Nothing is written into any of them. */
    std::vector<std::string> variables = {
        "QV_PROCESS_VERDICT=9 1",        "QV_PROCESS_VERDICT=9 2",
        "QV_PROCESS_VERDICT=8 1",        "QV_PROCESS_VERDICT=8 2",
        "QV_PROCESS_VERDICT=1 0",        "QV_PROCESS_VERDICT=4294967297 0",
        "QV_PROCESS_VERDICT=2 0",        "QV_PROCESS_VERDICT=0 0",
        "QV_PROCESS_KILLED_CHILDREN=1",  "QV_PROCESS_CRASHED_STARTS=1",
        "QV_PROCESS_FAILED_STARTS=1000", "QV_PROCESS_CHILD_END=crash",
        "QV_PROCESS_CHILD_END=0",        "QV_PROCESS_STATUS_AFTER_VERDICT=7",
        "QV_PROCESS_NO_JOB=1",
    };
#ifndef _WIN32
    int held[2][2] = {{-1, -1}, {-1, -1}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(pipe(held[i]), 0);
        ASSERT_EQ(dup2(held[i][1], 8 + i), 8 + i); /* inherited by the checker */
    }
    ASSERT_EQ(dup2(held[1][0], 10), 10);
    QvTest::ScratchFile regular("not_a_channel");
    const int file = open(regular.Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(dup2(file, 11), 11);
    variables.push_back(s_channelValue(9, 11));
    variables.push_back(s_channelValue(8, 9));
    variables.push_back(s_channelValue(10, 10));
    variables.push_back(s_channelValue(11, 11));
#endif
    const char *checked = GetParam();
    const SeamRun ordinary = s_runWithSeams({checked}, {}, CheckerPath());
    for (const std::string &variable : variables) {
        std::vector<std::string> environment = {variable};
        if (variable == "QV_PROCESS_KILLED_CHILDREN=1")
            environment.push_back("QV_PROCESS_KILLED_AT=1");
        const SeamRun run = s_runWithSeams({checked}, environment, CheckerPath());
        const std::string what = std::string(checked) + " " + variable;
        EXPECT_EQ(run.outcome.eKind, ordinary.outcome.eKind) << what;
        EXPECT_EQ(run.outcome.uCode, ordinary.outcome.uCode) << what;
        EXPECT_EQ(run.out, ordinary.out) << what;
        EXPECT_EQ(run.err, ordinary.err) << what;
    }
#ifndef _WIN32
    /* Every writing end closed, the pipes read to their end. */
    for (const int fd : {8, 9, 10, 11, file, held[0][1], held[1][1]})
        close(fd);
    for (int i = 0; i < 2; ++i) {
        char ch = 0;
        EXPECT_EQ(read(held[i][0], &ch, 1), 0) << "pipe " << 8 + i;
        close(held[i][0]);
    }
    EXPECT_EQ(QvTest::ReadText(regular.Path()), "");
#endif
}

INSTANTIATE_TEST_SUITE_P(CheckerProgram, NoVariableOfTheUsers,
                         testing::Values("v21.ibs", "acdc_mspec.ibs", "clean.pkg"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return s_nameOf(info.param);
                         });

TEST(CheckerProgram, AJobObjectThatCannotBeMadeIsSaidOnce)
{
    /* On Windows the children then run without the job that would end them
     * with the checker: standard error says so, once for the run, and every
     * file is checked as ever. Linux has no job object. */
    const SeamRun run = s_runWithSeams({"clean.pkg", "clean.pkg"}, {"QV_PROCESS_NO_JOB=1"});
    EXPECT_EQ(run.outcome.eKind, QvProcess::Outcome::kExited);
    EXPECT_EQ(run.outcome.uCode, 0u);
    EXPECT_EQ(NormaliseLineEnds(run.out), s_expected("clean.pkg") + s_expected("clean.pkg"));
#ifdef _WIN32
    const std::vector<std::string> lines = QvTest::Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    const std::string head =
        "ibis_checker_seams: no job object to end its child processes with it (";
    EXPECT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
#else
    EXPECT_EQ(run.err, "");
#endif
}

TEST(CheckerProgram, AChildThatEndsOtherwiseThanItsWordFailsItsFile)
{
    /* A file passes when its child says "passed" and then exits with
     * status 0: a word followed by another status (an exit-time hook's, a
     * sanitizer's at exit) is told and fails the file. */
    const struct {
        const char *szFile;
        const char *szStatus;
        bool bTold;
        unsigned int uStatus;
    } cases[] = {
        {"clean.pkg", "7", true, 1}, {"clean.pkg", "1", true, 1}, {"clean.pkg", "0", false, 0},
        {"v21.ibs", "0", true, 1},   {"v21.ibs", "1", false, 1},
    };
    for (const auto &c : cases) {
        const std::string what = std::string(c.szFile) + " " + c.szStatus;
        const SeamRun run = s_runWithSeams(
            {c.szFile}, {std::string("QV_PROCESS_STATUS_AFTER_VERDICT=") + c.szStatus});
        EXPECT_EQ(run.outcome.eKind, QvProcess::Outcome::kExited) << what;
        EXPECT_EQ(run.outcome.uCode, c.uStatus) << what;
        EXPECT_EQ(NormaliseLineEnds(run.out), s_expected(c.szFile)) << what;
        EXPECT_EQ(run.err, c.bTold ? std::string("ibis_checker: the check of ") + c.szFile +
                                         " ended after its verdict: exited with status " +
                                         c.szStatus + "\n"
                                   : std::string())
            << what;
    }
}

#ifndef _WIN32
TEST(CheckerProgram, AFullDiskIsAFailedRunWithStatus3)
{
    /* /dev/full takes no byte: reports small enough to stay in the stream's
     * buffer fail at the final flush, and still the run fails. */
    const std::vector<std::vector<std::string>> cases = {
        {"clean.pkg"},
        {"v21.ibs"},
        {"clean.pkg", "v21.ibs"},
        {"--help"},
    };
    for (const std::vector<std::string> &args : cases) {
        std::vector<std::string> argv = {CheckerPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string errPath = ProcessScratchPath("full_disk_err").string();
        ASSERT_EQ(chdir("fixtures"), 0);
        const int status = QvTest::RunForStatus(argv, "/dev/full", errPath);
        ASSERT_EQ(chdir(".."), 0);
        const std::string err = QvTest::ReadText(errPath);
        remove(errPath.c_str());
        EXPECT_EQ(status, 3) << testing::PrintToString(args);
        EXPECT_EQ(err, std::string(kWriteFailedText) + strerror(ENOSPC) + "\n")
            << testing::PrintToString(args);
    }
}
#endif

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
