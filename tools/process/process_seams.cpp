/*
 * process_seams.cpp - the tests' seam of the process library, in the tests'
 * own build of a program only (process_seams.h). Its variables, read from
 * the environment at the first start; a value that is not a plain count
 * counts as 0:
 *
 * - QV_PROCESS_FAILED_STARTS=N: the first N starts fail as a start that the
 *   system refuses does (nothing runs);
 * - QV_PROCESS_ENDED_STARTING=N: the next N starts end while starting, as
 *   wine tells a program killed then (kEndedStarting);
 * - QV_PROCESS_KILLED_CHILDREN=N with QV_PROCESS_KILLED_AT=K: the first N
 *   children started for a verdict end as wine reports a killed program,
 *   with exit status 0 and nothing more written or said: before they run
 *   any code of their own (K 0, or unset), or at the K-th moment they pass
 *   (PassMoment);
 * - QV_PROCESS_CRASHED_STARTS=N: the first N other children started for a
 *   verdict end as an access violation ends a program (Linux: signal
 *   SIGSEGV; Windows: exception code 0xC0000005) before they run any code
 *   of their own;
 * - QV_PROCESS_STATUS_AFTER_VERDICT=S: a child started for a verdict exits
 *   with status S as soon as it has said its word;
 * - QV_PROCESS_NO_JOB=1: the job object that ends the children with this
 *   process is taken as one the system would not make (Windows).
 *
 * A child learns its end from QV_PROCESS_CHILD_END, which the seam sets for
 * each child started for a verdict ("crash", a moment K, or "none"), and
 * heeds it only when it was started for a verdict.
 */
#include "process_seams.h"
#include "verdict_channel.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#endif

namespace QvProcess {

namespace {

const char kChildEnd[] = "QV_PROCESS_CHILD_END";
const char kCrash[] = "crash";

#ifdef _WIN32
const unsigned int kRefusedStartCode = ERROR_NO_SYSTEM_RESOURCES;
const unsigned int kEndedStartingCode = ERROR_INTERNAL_ERROR;
#else
const unsigned int kRefusedStartCode = EAGAIN; /* fork's, on a system short of processes */
const unsigned int kEndedStartingCode = EINTR; /* Linux has no such end: the seam's own */
#endif

unsigned long long s_count(const char *szName)
{
    const char *szValue = std::getenv(szName);
    unsigned long long n = 0;
    return szValue != nullptr && ReadNumbers(szValue, UINT_MAX, &n, 1) ? n : 0;
}

struct Counts {
    unsigned long long uFailedStarts;
    unsigned long long uEndedStarting;
    unsigned long long uCrashedStarts;
    unsigned long long uKilledChildren;
    unsigned long long uKilledAt;
};

Counts &s_counts()
{
    static Counts counts = {s_count("QV_PROCESS_FAILED_STARTS"),
                            s_count("QV_PROCESS_ENDED_STARTING"),
                            s_count("QV_PROCESS_CRASHED_STARTS"),
                            s_count("QV_PROCESS_KILLED_CHILDREN"), s_count("QV_PROCESS_KILLED_AT")};
    return counts;
}

/* One of the counts used up: true while it lasts. */
bool s_take(unsigned long long Counts::*pCount)
{
    unsigned long long &n = s_counts().*pCount;
    if (n == 0)
        return false;
    --n;
    return true;
}

/* As a kill from another program ends this one (under wine, and on Windows
 * for TerminateProcess(h, 0): status 0), nothing more written: what this
 * process's streams still hold is lost, as a kill loses it. */
[[noreturn]] void s_endAsKilled()
{
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 0);
#endif
    std::_Exit(0);
}

[[noreturn]] void s_crash()
{
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 0xC0000005u); /* an access violation's code */
#else
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
#endif
    std::_Exit(127);
}

/* The moment a child started for a verdict is to end at, as a kill ends
 * it (0: none); a child told to crash crashes here, and one told to end
 * before it runs ends here. */
unsigned long long s_childEnd()
{
    const char *szEnd = StartedForVerdict() ? std::getenv(kChildEnd) : nullptr;
    unsigned long long at = 0;
    if (szEnd != nullptr && std::strcmp(szEnd, kCrash) == 0)
        s_crash();
    if (szEnd == nullptr || !ReadNumbers(szEnd, UINT_MAX, &at, 1))
        return 0;
    if (at == 0)
        s_endAsKilled();
    return at;
}

/* Read before main, so that a child told to crash or to end before it runs
 * does so before any code of its own. */
const unsigned long long s_childEndsAt = s_childEnd();

} // namespace

namespace Seam {

Start TakeStart(const Command &command)
{
    Start start;
    const bool bFail = s_take(&Counts::uFailedStarts);
    const bool bEndStarting = !bFail && s_take(&Counts::uEndedStarting);
    start.bRefused = bFail || bEndStarting;
    if (start.bRefused)
        start.refusal = {bFail ? Outcome::kNotStarted : Outcome::kEndedStarting,
                         bFail ? kRefusedStartCode : kEndedStartingCode};
    if (start.bRefused || !command.bForVerdict)
        return start;
    std::string end = "none";
    if (s_take(&Counts::uKilledChildren))
        end = std::to_string(s_counts().uKilledAt);
    else if (s_take(&Counts::uCrashedStarts))
        end = kCrash;
    start.environment.push_back(std::string(kChildEnd) + "=" + end);
    return start;
}

bool RefusesJob()
{
    return s_count("QV_PROCESS_NO_JOB") != 0;
}

void AfterVerdict()
{
    /* The child that ends otherwise than its word says, as an exit-time
     * hook may make it. */
    if (const char *szStatus = std::getenv("QV_PROCESS_STATUS_AFTER_VERDICT")) {
        unsigned long long status = 0;
        if (ReadNumbers(szStatus, 255, &status, 1))
            std::_Exit(static_cast<int>(status));
    }
}

} // namespace Seam

void PassMoment()
{
    static unsigned long long passed = 0;
    if (s_childEndsAt != 0 && ++passed == s_childEndsAt)
        s_endAsKilled();
}

} // namespace QvProcess
