/*
 * ibis_checker - checks IBIS component (.ibs), package (.pkg), board
 * (.ebd) and algorithmic-model parameter (.ami) files and prints what the
 * checker reports: the compatibility banner, every message, the totals.
 *
 * The checker's message counters live as long as the process, so each file
 * is checked in a child process of its own: every file's totals are its
 * own, and a crash while checking one is told as such and fails the run,
 * for one file as for several. A file passes only when its child says so,
 * as its last act, and then exits with status 0: how a child ended cannot
 * say it alone, since under wine a killed program exits with status 0. A
 * child never outlives the checker (tools/process/process.h says how).
 */
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmn.h"
#include "errlog.h"
#include "ibis.h"
#include "parse.h"
#include "process.h"

namespace {

enum ExitStatus { kPassed = 0, kFailed = 1, kUsage = 2, kWriteFailed = 3 };

const char kUsageText[] = "Usage: ibis_checker [--] FILE...\n"
                          "Checks each IBIS file and prints the checker's messages and totals.\n"
                          "The file type comes from the extension: .ibs component, .pkg package,\n"
                          ".ebd board, .ami algorithmic-model parameter file.\n"
                          "Exit status: 0 when every file passed, 1 when any failed,\n"
                          "2 for a usage error, 3 when the output could not be written.\n";

/* What a file's child says to the program that started it, as its last
 * act, its report out: a child that ends without one of these words said
 * (a kill, a crash) has no verdict, and its file does not pass. */
const char kSaysPassed[] = "passed";
const char kSaysFailed[] = "failed";
const char kSaysUnwritten[] = "unwritten";

/* The output is gone (a full disk, a closed pipe): nothing more can be
 * reported there, so the run ends at once, saying why on standard error.
 * Called by the message log at its first failed write and after the last
 * flush. */
[[noreturn]] void s_writeFailed()
{
    const int err = errno;
    fprintf(stderr, "ibis_checker: cannot write the output: %s\n",
            err != 0 ? strerror(err) : "write error");
    fflush(stderr);
    QvProcess::SayVerdict(kSaysUnwritten);
    _Exit(kWriteFailed);
}

/* Every byte written reached the output: the final flush included. */
void s_requireWritten()
{
    if (fflush(stdout) != 0 || ferror(stdout))
        s_writeFailed();
}

struct Extension {
    const char *szExt;
    int eType;
};
const Extension kExtensions[] = {
    {".ibs", FILE_IBS}, {".pkg", FILE_PKG}, {".ebd", FILE_EBD}, {".ami", FILE_AMI}};

/* The file type of a path's extension, or 0. */
int s_fileType(const std::string &path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
        return 0;
    for (const Extension &e : kExtensions)
        if (CMN_StrSameIC(path.c_str() + dot, e.szExt))
            return e.eType;
    return 0;
}

/* INIT, PARSE, TEST (when the file was read), FINI: true when the file
 * passed, i.e. no bug and no error was reported. */
bool s_checkOne(const std::string &path, int eType)
{
    INIT();
    const bool bRead = PARSE(path.c_str(), eType) != 0;
    QvProcess::PassMoment(); /* the file read, its checks still to run */
    if (bRead)
        TEST(eType, 0);
    FINI();
    s_requireWritten();
    unsigned long bugs = 0;
    unsigned long errors = 0;
    ERRLOG_GetCounts(&bugs, &errors, nullptr);
    return bugs == 0 && errors == 0;
}

/* The check of the one file this process was started for: its report,
 * then its verdict. */
int s_checkForVerdict(const std::string &path)
{
    const bool bPassed = s_checkOne(path, s_fileType(path));
    QvProcess::PassMoment(); /* the report out, the verdict still to say */
    QvProcess::SayVerdict(bPassed ? kSaysPassed : kSaysFailed);
    return bPassed ? kPassed : kFailed;
}

/* How the check of one file in a child process ended. */
enum ChildOutcome { kChildPassed, kChildFailed, kOutputGone };

/* Each word, the exit status that goes with it (the child's own return
 * after saying it) and what it makes of the file. A word followed by any
 * other end (an exit-time hook's status, a sanitizer's report at exit, a
 * crash on the way out) is told and fails the file. */
struct Verdict {
    const char *szWord;
    unsigned int uStatus;
    ChildOutcome eOutcome;
};
const Verdict kVerdicts[] = {{kSaysPassed, kPassed, kChildPassed},
                             {kSaysFailed, kFailed, kChildFailed},
                             {kSaysUnwritten, kWriteFailed, kOutputGone}};

/* A start that the system refuses (a busy machine, or wine under load, may
 * for a moment) is tried again, this many times in all, this far apart,
 * before the file is reported as not checked. So is a child that ended
 * while it was starting (under wine, one killed then), but that is said
 * each time: a child that ran is never started again in silence. */
const int kStartTries = 5;
const unsigned kStartPauseMs = 500;

void s_tell(const std::string &path, const char *szHow, const QvProcess::Outcome &outcome,
            const std::string &tail)
{
    fprintf(stderr, "ibis_checker: the check of %s %s%s%s\n", path.c_str(), szHow,
            QvProcess::Describe(outcome).c_str(), tail.c_str());
}

bool s_startFailed(const QvProcess::Outcome &outcome)
{
    return outcome.eKind == QvProcess::Outcome::kNotStarted ||
           outcome.eKind == QvProcess::Outcome::kEndedStarting;
}

ChildOutcome s_checkInChild(const std::string &self, const std::string &path)
{
    s_requireWritten();
    QvProcess::Outcome outcome;
    std::string verdict;
    for (int iTry = 1; iTry <= kStartTries; ++iTry) {
        /* Said after the pause: a start that failed as the run was being
         * stopped (under wine a stop can make a start fail) is not told, the
         * stop ending the run during the pause. */
        if (iTry > 1)
            QvProcess::Pause(kStartPauseMs);
        if (iTry > 1 && outcome.eKind == QvProcess::Outcome::kEndedStarting)
            s_tell(path, "", outcome, "; started again");
        outcome = QvProcess::RunChild({self, "--", path}, "", "", {}, &verdict);
        if (!s_startFailed(outcome))
            break;
    }
    const bool bExited = outcome.eKind == QvProcess::Outcome::kExited;
    for (const Verdict &v : kVerdicts) {
        if (verdict != v.szWord)
            continue;
        if (!bExited || outcome.uCode != v.uStatus)
            s_tell(path, "ended after its verdict: ", outcome, "");
        /* The child shares our output: when it could not write (and said
         * so), no later file can be reported either. */
        if (v.eOutcome == kOutputGone)
            return kOutputGone;
        return bExited && outcome.uCode == v.uStatus ? v.eOutcome : kChildFailed;
    }
    if (s_startFailed(outcome))
        s_tell(path, "", outcome, " (tried " + std::to_string(kStartTries) + " times)");
    else
        s_tell(path, bExited ? "ended without its verdict: " : "", outcome, "");
#ifdef SIGPIPE
    /* A closed pipe ended it: no later file can be reported either. */
    if (outcome.eKind == QvProcess::Outcome::kCrashed && outcome.uCode == SIGPIPE)
        return kOutputGone;
#endif
    return kChildFailed;
}

int s_usageError(const char *szWhy, const char *szWhat)
{
    fprintf(stderr, "ibis_checker: %s%s\n%s", szWhy, szWhat, kUsageText);
    return kUsage;
}

} // namespace

int main(int argc, char **argv)
{
    /* First of all: a stop that comes while the arguments are read, or
     * before a file's child knows it is one, ends the run as any later stop
     * does (the checker with its stop's status, a child left to the
     * checker), and never as the system's default (under wine, status 0,
     * as a run that passed). */
    QvProcess::HandleStops();
#ifdef SIGCHLD
    /* An ignored SIGCHLD is inherited from whoever started us; with it, the
     * system reaps each file's child itself and it cannot be waited for. */
    signal(SIGCHLD, SIG_DFL);
#endif
#ifdef SIGPIPE
    /* A closed pipe is a failed write like any other: with the signal at
     * its default, the first write into it would end the process without
     * a word (and a child's end would be told as a signal). Ignored, the
     * write fails and the run ends with its own message and status, for one
     * file as for several; each file's child starts with it ignored too. */
    signal(SIGPIPE, SIG_IGN);
#endif
    ERRLOG_SetWriteFailed(s_writeFailed);
    std::vector<std::string> files;
    bool bOptions = true;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (bOptions && strcmp(arg, "--") == 0) {
            bOptions = false;
        } else if (bOptions && (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0)) {
            fputs(kUsageText, stdout);
            s_requireWritten();
            return kPassed;
        } else if (bOptions && arg[0] == '-' && arg[1] != '\0') {
            return s_usageError("unknown option ", arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty())
        return s_usageError("no file given", "");
    for (const std::string &f : files)
        if (!s_fileType(f))
            return s_usageError("unknown file type: ", f.c_str());
    if (files.size() == 1 && QvProcess::StartedForVerdict())
        return s_checkForVerdict(files[0]);
    const std::string self = QvProcess::SelfExecutablePath();
    if (self.empty()) {
        fprintf(stderr, "ibis_checker: cannot find its own executable\n");
        return kFailed;
    }
    bool bAllPassed = true;
    for (const std::string &f : files) {
        const ChildOutcome outcome = s_checkInChild(self, f);
        if (outcome == kOutputGone)
            return kWriteFailed;
        bAllPassed = outcome == kChildPassed && bAllPassed;
    }
    return bAllPassed ? kPassed : kFailed;
}
