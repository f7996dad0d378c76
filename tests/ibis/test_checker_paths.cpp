/*
 * The checking program as a new user meets it: one file named by its bare
 * name, a relative path and an absolute path (with either separator on
 * Windows) gives the same report; a FIFO named as input is refused instead of
 * blocking; an inherited ignored SIGCHLD does not make the program spin.
 */
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#define chdir _chdir
#else
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "PrintedForms.h"
#include "ProcessSupport.h"
#include "ibis_test_support.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

struct Report {
    int status = -1;
    std::string text;
};

Report s_check(const std::string &file)
{
    const QvTest::ProgramResult run = QvTest::RunProgram({CheckerPath(), file});
    return {run.exitCode, NormaliseLineEnds(run.out)};
}

/* The report with the file's name as given replaced by its bare name: the
 * banner names the file as given, nothing else may differ. */
std::string s_asBareName(std::string report, const std::string &given, const std::string &bare)
{
    const size_t at = report.find(given);
    if (at != std::string::npos)
        report.replace(at, given.size(), bare);
    return report;
}

TEST(CheckerPaths, BareRelativeAndAbsoluteNamesGiveOneReport)
{
    ASSERT_EQ(chdir("fixtures"), 0);
    const Report bare = s_check("clean.pkg");
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(bare.status, 0) << bare.text;
    EXPECT_NE(bare.text.find("File Passed"), std::string::npos) << bare.text;

    const fs::path absolute = fs::absolute("fixtures/clean.pkg");
    std::vector<std::string> names = {"fixtures/clean.pkg", "./fixtures/../fixtures/clean.pkg",
                                      absolute.generic_string()};
#ifdef _WIN32
    names.push_back("fixtures\\clean.pkg");
    names.push_back(fs::path(absolute).make_preferred().string());
    names.push_back(fs::current_path().string() + "\\fixtures/clean.pkg");
#endif
    for (const std::string &name : names) {
        const Report given = s_check(name);
        EXPECT_EQ(given.status, bare.status) << name;
        EXPECT_EQ(s_asBareName(given.text, name, "clean.pkg"), bare.text) << name;
    }
}

#ifndef _WIN32
/* Runs the checker with the arguments in a child that first ignores SIGCHLD
 * when asked, and that an alarm ends if it is still running after the limit
 * (a hang shows as a signal, not as a test that never ends). The exit
 * status, or 128 plus the signal that ended it. */
int s_runWithLimit(const std::vector<std::string> &args, const std::string &outPath,
                   bool bIgnoreChildSignal, unsigned seconds)
{
    std::vector<std::string> argv = {CheckerPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char *> cargv;
    for (std::string &a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (bIgnoreChildSignal)
            signal(SIGCHLD, SIG_IGN);
        const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0)
            _exit(126);
        alarm(seconds);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(CheckerPaths, AnIgnoredChildSignalDoesNotMakeTheProgramSpin)
{
    /* Two files: each is checked in a child, which the system reaps itself
     * while SIGCHLD is ignored; the program puts the default back. */
    QvTest::ScratchFile out("checker_sigchld");
    ASSERT_EQ(chdir("fixtures"), 0);
    const int status = s_runWithLimit({"clean.pkg", "clean.pkg"}, out.Path(), true, 60);
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(status, 0);
    const std::string once = QvTest::ReadText("fixtures/clean.pkg.expected");
    EXPECT_EQ(QvTest::ReadText(out.Path()), once + once);
}

TEST(ProcessRun, AWaitThatFailsIsReportedNotRetried)
{
    /* With SIGCHLD ignored the system reaps the child and every wait fails
     * with ECHILD: one failure, reported, not a loop (the alarm ends this
     * program if the wait spins). */
    void (*previous)(int) = signal(SIGCHLD, SIG_IGN);
    alarm(60);
    int status = 0;
    const std::string text = QvTest::StderrOf([&] {
        status = QvTest::RunForStatus({"/bin/sh", "-c", "exit 3"});
    });
    alarm(0);
    signal(SIGCHLD, previous);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(text.rfind("/bin/sh could not be waited for: ", 0), 0u) << text;
    EXPECT_EQ(QvTest::RunForStatus({"/bin/sh", "-c", "exit 3"}), 3);
}

TEST(CheckerPaths, AFifoIsRefusedNotWaitedOn)
{
    const fs::path dir = QvTest::ProcessScratchPath("qv_checker_fifo_");
    fs::create_directories(dir);
    const std::string fifo = (dir / "pipe.ibs").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    QvTest::ScratchFile out("checker_fifo");
    const int status = s_runWithLimit({fifo}, out.Path(), false, 60);
    const std::string report = QvTest::ReadText(out.Path());
    fs::remove_all(dir);
    EXPECT_EQ(status, 1) << report;
    EXPECT_NE(report.find(QvTest::PrintedError("Unable To Open File '" + fifo + "'")),
              std::string::npos)
        << report;
}
#endif

} // namespace
