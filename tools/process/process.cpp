/*
 * process.cpp - starting a program and waiting for it: on Linux through
 * fork and execve (the child sets its parent-death signal between the two,
 * which posix_spawn cannot), on Windows through CreateProcess, inside a job
 * object that ends the program with this one, with a command line that the
 * program's C runtime splits back into the same arguments.
 *
 * The tests' seam (process_seams.h) is asked at three points: at each
 * start, when the job object is made, and after a verdict. A shipped
 * program links the seam that does nothing there. How a verdict's pipe is
 * named to the child and found by it is verdict_channel.cpp's.
 */
#include "process.h"
#include "process_seams.h"
#include "verdict_channel.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
extern char **environ;
#endif

namespace QvProcess {

std::string QuoteWindowsArgument(const std::string &arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char ch : arg) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
        /* Backslashes before a quote are doubled and the quote escaped;
         * elsewhere they stand for themselves. */
        quoted.append(ch == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += ch;
    }
    /* Backslashes before the closing quote are doubled. */
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

namespace {

/* A verdict is a word: more than this is not one, and is not kept. */
const size_t kLongestVerdict = 64;

/* The name of a NAME=value entry: its length up to the '=' (a leading '='
 * belongs to the name: Windows' per-drive folders). */
size_t s_nameLength(const char *szEntry)
{
    const char *pEquals = szEntry[0] == '\0' ? nullptr : std::strchr(szEntry + 1, '=');
    return pEquals ? static_cast<size_t>(pEquals - szEntry) : std::strlen(szEntry);
}

/* Whether two entries name the same variable, compared as the system
 * compares names. */
bool s_sameName(const char *a, const char *b, bool bIgnoreCase)
{
    const size_t n = s_nameLength(a);
    if (n != s_nameLength(b))
        return false;
    for (size_t i = 0; i < n; ++i) {
        const int ca = static_cast<unsigned char>(a[i]);
        const int cb = static_cast<unsigned char>(b[i]);
        if (ca != cb && (!bIgnoreCase || std::toupper(ca) != std::toupper(cb)))
            return false;
    }
    return true;
}

/* The entries of current (NAME=value each) that no addition replaces, then
 * the additions: pointers only, nothing copied. */
std::vector<const char *> s_mergedEnvironment(const std::vector<const char *> &current,
                                              const std::vector<std::string> &additions,
                                              bool bIgnoreCase)
{
    std::vector<const char *> merged;
    merged.reserve(current.size() + additions.size() + 1);
    for (const char *szEntry : current) {
        bool bReplaced = false;
        for (const std::string &addition : additions)
            bReplaced = bReplaced || s_sameName(addition.c_str(), szEntry, bIgnoreCase);
        if (!bReplaced)
            merged.push_back(szEntry);
    }
    for (const std::string &addition : additions)
        merged.push_back(addition.c_str());
    return merged;
}

/* The additions of a command with those of the start itself: the channel,
 * and the seam's. */
std::vector<std::string> s_additions(const Command &command, const std::string &channel,
                                     const Seam::Start &seam)
{
    std::vector<std::string> additions = command.environment;
    if (!channel.empty())
        additions.push_back(std::string(kChannelVariable) + "=" + channel);
    additions.insert(additions.end(), seam.environment.begin(), seam.environment.end());
    return additions;
}

} // namespace

struct Child::State {
    Outcome outcome;
    bool bDone = false;   /* outcome is final: not started, or waited for */
    unsigned long id = 0; /* the process id, once started */
    PipeEnd output = kNoPipeEnd;
    PipeEnd verdict = kNoPipeEnd;
#ifdef _WIN32
    HANDLE hProcess = nullptr;
#endif
    void Fail(unsigned int uCode)
    {
        outcome = {Outcome::kNotStarted, uCode};
        bDone = true;
    }
};

namespace {

/* Each platform's own (below). */
void s_leaveStopsToParent();
size_t s_readPipe(PipeEnd end, char *buffer, size_t size);
bool s_pipe(PipeEnd *pRead, PipeEnd *pWrite);
void s_close(PipeEnd *pEnd);

/* The seam's refusal of a start, when it refuses: true with the outcome
 * set. */
bool s_seamRefuses(const Seam::Start &seam, Child::State *pState)
{
    if (seam.bRefused) {
        pState->outcome = seam.refusal;
        pState->bDone = true;
    }
    return seam.bRefused;
}

/* The pipes of a start: standard output's (when asked for; its reading end
 * closed at once for kClosedPipe) and the verdict's (for a verdict), their
 * reading ends in the state, the ends the child takes in *pOutWrite and
 * *pVerdictWrite, the channel's setting in *pChannel. False, with the
 * system's error, when one could not be made. */
bool s_makePipes(const Command &command, Child::State *pState, PipeEnd *pOutWrite,
                 PipeEnd *pVerdictWrite, std::string *pChannel)
{
    if (command.eOutputPipe != Command::kNoPipe) {
        if (!s_pipe(&pState->output, pOutWrite))
            return false;
        if (command.eOutputPipe == Command::kClosedPipe)
            s_close(&pState->output);
    }
    if (command.bForVerdict) {
        if (!s_pipe(&pState->verdict, pVerdictWrite))
            return false;
        *pChannel = ChannelSetting(*pVerdictWrite);
    }
    return true;
}

} // namespace

#ifdef _WIN32

std::string SelfExecutablePath()
{
    char path[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return std::string();
    return std::string(path, n);
}

namespace {

/* A program that ends with an exception code (0x80000000 and above: an
 * access violation is 0xC0000005) crashed; smaller codes are exit statuses. */
const DWORD kFirstExceptionCode = 0x80000000u;

void s_close(HANDLE *pHandle)
{
    if (*pHandle != nullptr && *pHandle != INVALID_HANDLE_VALUE)
        CloseHandle(*pHandle);
    *pHandle = nullptr;
}

std::string s_reason(unsigned int uCode);

/* This program's name, for a message: its file's, without ".exe". */
std::string s_programName()
{
    std::string name = SelfExecutablePath();
    name.erase(0, name.find_last_of("/\\") + 1);
    if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0)
        name.resize(name.size() - 4);
    return name.empty() ? "program" : name;
}

/* The job object that holds this process and so every program it starts
 * (a child is in its parent's job from its creation on): when this process
 * ends, however it ends, its handle closes, and the job ends what is left
 * in it. Made at the first start. Where it cannot be made (a system that
 * refuses a job inside another), programs are started without it, and
 * standard error says so, once: the promise that no child outlives this
 * process then rests on its own ends (a console stop) alone. */
bool s_makeEndingJob()
{
    if (Seam::RefusesJob()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    HANDLE hJob = CreateJobObjectA(nullptr, nullptr); /* not inherited */
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    const bool bOk =
        hJob != nullptr &&
        SetInformationJobObject(hJob, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
        AssignProcessToJobObject(hJob, GetCurrentProcess());
    if (!bOk && hJob != nullptr) {
        const DWORD err = GetLastError();
        CloseHandle(hJob);
        SetLastError(err);
    }
    return bOk; /* the handle stays open for as long as this process lives */
}

void s_joinEndingJob()
{
    static const bool bJoined = [] {
        if (s_makeEndingJob())
            return true;
        std::fprintf(stderr, "%s: no job object to end its child processes with it (%s)\n",
                     s_programName().c_str(), s_reason(GetLastError()).c_str());
        std::fflush(stderr);
        return false;
    }();
    (void)bJoined;
}

/* A console stop (EndChildWithThisProcess) and the main thread meet here.
 * The handler runs on a thread of its own: it takes the lock and never
 * gives it back, ends the running child and then this process. The main
 * thread takes the lock to start a child (and make it the running one) and
 * once a child has ended (to let it go): after a stop has begun it waits
 * there for its end, so that it neither starts another child nor says a
 * word about the one the stop ended. */
SRWLOCK s_stopLock = SRWLOCK_INIT;
HANDLE s_hRunningChild = nullptr; /* the one started last, while it runs */

/* The status a console stop ends the checker with: what a Linux shell
 * shows for the signal that stands for it there (SIGINT for Ctrl-C and
 * Ctrl-Break, SIGHUP for a closed console, SIGTERM at log-off and
 * shutdown). */
UINT s_stopStatus(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return 130;
    case CTRL_CLOSE_EVENT:
        return 129;
    default:
        return 143;
    }
}

BOOL WINAPI s_onConsoleStop(DWORD event)
{
    AcquireSRWLockExclusive(&s_stopLock);
    const UINT status = s_stopStatus(event);
    if (s_hRunningChild != nullptr) {
        TerminateProcess(s_hRunningChild, status);
        WaitForSingleObject(s_hRunningChild, INFINITE);
    }
    /* Not ExitProcess: nothing of this process runs after the child's end,
     * no exit-time code either, which could wait for a lock the main thread
     * holds. */
    TerminateProcess(GetCurrentProcess(), status);
    return TRUE;
}

/* A console stop reaches every program of the console, the children too:
 * a child started for a verdict leaves it to the program that started it,
 * which ends it (and, were that program gone, the job does). */
BOOL WINAPI s_awaitParentsEnd(DWORD)
{
    Sleep(INFINITE);
    return TRUE;
}

void s_leaveStopsToParent()
{
    SetConsoleCtrlHandler(s_awaitParentsEnd, TRUE);
}

/* One of this process's standard handles, made inheritable. */
HANDLE s_inheritedStd(DWORD which)
{
    HANDLE h = GetStdHandle(which);
    if (h != nullptr && h != INVALID_HANDLE_VALUE)
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return h;
}

/* A file opened for the child's output, or INVALID_HANDLE_VALUE. */
HANDLE s_inheritedFile(const std::string &path)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

/* A pipe whose writing end the child inherits; false with the error. */
bool s_pipe(HANDLE *phRead, HANDLE *phWrite)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    if (!CreatePipe(phRead, phWrite, &sa, 0))
        return false;
    SetHandleInformation(*phRead, HANDLE_FLAG_INHERIT, 0);
    return true;
}

/* The environment block of a child (NAME=value entries, each ended by a NUL,
 * and a NUL after the last): this process's with the additions set over it.
 * Empty when there is nothing to add: the child inherits ours. */
std::vector<char> s_environmentBlock(const std::vector<std::string> &additions)
{
    std::vector<char> block;
    if (additions.empty())
        return block;
    LPCH pStrings = GetEnvironmentStringsA();
    std::vector<const char *> current;
    for (const char *p = pStrings; p != nullptr && *p != '\0'; p += std::strlen(p) + 1)
        current.push_back(p);
    for (const char *szEntry : s_mergedEnvironment(current, additions, true))
        block.insert(block.end(), szEntry, szEntry + std::strlen(szEntry) + 1);
    block.push_back('\0');
    if (pStrings != nullptr)
        FreeEnvironmentStringsA(pStrings);
    return block;
}

/* What one read of a pipe gives: 0 at its end (every writer's handle
 * closed). */
size_t s_readPipe(HANDLE hRead, char *buffer, size_t size)
{
    DWORD n = 0;
    const DWORD most = static_cast<DWORD>(size < 65536 ? size : 65536);
    return hRead != nullptr && ReadFile(hRead, buffer, most, &n, nullptr) ? n : 0;
}

/* The system's text for an error number, without its line end. */
std::string s_reason(unsigned int uCode)
{
    char text[512] = "";
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, uCode, 0, text, sizeof text, nullptr);
    std::string reason(text, n);
    while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back())))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(uCode) : reason;
}

void s_sendWord(unsigned long long id, const char *szWord)
{
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id));
    DWORD n = 0;
    WriteFile(h, szWord, static_cast<DWORD>(std::strlen(szWord)), &n, nullptr);
    CloseHandle(h);
}

/* Starts the command; the outcome is set when it could not be. */
void s_start(const Command &command, Child::State *pState)
{
    if (command.argv.empty())
        return pState->Fail(ERROR_INVALID_PARAMETER);
    const Seam::Start seam = Seam::TakeStart(command);
    if (s_seamRefuses(seam, pState))
        return;
    s_joinEndingJob();
    HANDLE hOutWrite = nullptr;
    HANDLE hVerdictWrite = nullptr;
    std::string channel;
    const bool bPipes = s_makePipes(command, pState, &hOutWrite, &hVerdictWrite, &channel);
    const DWORD pipeError = bPipes ? 0 : GetLastError();
    std::string commandLine;
    for (const std::string &arg : command.argv)
        commandLine += (commandLine.empty() ? "" : " ") + QuoteWindowsArgument(arg);
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    std::vector<char> block = s_environmentBlock(s_additions(command, channel, seam));
    HANDLE hOut = command.eOutputPipe != Command::kNoPipe ? hOutWrite
                  : command.outPath.empty()               ? s_inheritedStd(STD_OUTPUT_HANDLE)
                                                          : s_inheritedFile(command.outPath);
    /* A file that cannot be opened fails the start, as on Linux. */
    const DWORD outError = hOut == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    HANDLE hErr = command.errPath.empty() ? s_inheritedStd(STD_ERROR_HANDLE)
                                          : s_inheritedFile(command.errPath);
    const DWORD errError = hErr == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = s_inheritedStd(STD_INPUT_HANDLE);
    si.hStdOutput = hOut;
    si.hStdError = hErr;
    PROCESS_INFORMATION pi = {};
    const bool bFiles = (command.outPath.empty() || hOut != INVALID_HANDLE_VALUE) &&
                        (command.errPath.empty() || hErr != INVALID_HANDLE_VALUE);
    AcquireSRWLockExclusive(&s_stopLock);
    const BOOL started = bPipes && bFiles &&
                         CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0,
                                        block.empty() ? nullptr : block.data(), nullptr, &si, &pi);
    if (started)
        s_hRunningChild = pi.hProcess;
    ReleaseSRWLockExclusive(&s_stopLock);
    const DWORD startError = !bPipes         ? pipeError
                             : outError != 0 ? outError
                             : errError != 0 ? errError
                             : started       ? 0
                                             : GetLastError();
    /* Only the child holds the writing ends now: its end closes the pipes. */
    if (!command.outPath.empty() && command.eOutputPipe == Command::kNoPipe)
        s_close(&hOut);
    if (!command.errPath.empty())
        s_close(&hErr);
    s_close(&hOutWrite);
    s_close(&hVerdictWrite);
    if (!started) {
        s_close(&pState->output);
        s_close(&pState->verdict);
        pState->Fail(startError);
        if (startError == ERROR_INTERNAL_ERROR)
            pState->outcome.eKind = Outcome::kEndedStarting;
        return;
    }
    CloseHandle(pi.hThread);
    pState->hProcess = pi.hProcess;
    pState->id = pi.dwProcessId;
}

} // namespace

bool Child::End()
{
    return m_pState->hProcess != nullptr && !m_pState->bDone &&
           TerminateProcess(m_pState->hProcess, 0);
}

Outcome Child::Wait()
{
    State &s = *m_pState;
    if (s.bDone)
        return s.outcome;
    DWORD code = 0;
    const bool bEnded = WaitForSingleObject(s.hProcess, INFINITE) == WAIT_OBJECT_0;
    AcquireSRWLockExclusive(&s_stopLock);
    if (s_hRunningChild == s.hProcess)
        s_hRunningChild = nullptr;
    ReleaseSRWLockExclusive(&s_stopLock);
    const bool bWaited = bEnded && GetExitCodeProcess(s.hProcess, &code);
    if (!bWaited)
        s.outcome = {Outcome::kNotWaited, GetLastError()};
    else
        s.outcome = {code >= kFirstExceptionCode ? Outcome::kCrashed : Outcome::kExited, code};
    s_close(&s.hProcess);
    s.bDone = true;
    return s.outcome;
}


void EndChildWithThisProcess()
{
    /* Ctrl-C ignored by whoever started this process (inherited) stays
     * ignored: the system does not call the handler for it then. */
    SetConsoleCtrlHandler(s_onConsoleStop, TRUE);
}

void Pause(unsigned int ms)
{
    Sleep(ms);
}

namespace {

/* What a crash's code says: the exception code. */
std::string s_crash(unsigned int uCode)
{
    char text[32];
    std::snprintf(text, sizeof text, "exception code 0x%08X", uCode);
    return text;
}

} // namespace

#else

std::string SelfExecutablePath()
{
    char path[PATH_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0)
        return std::string();
    return std::string(path, static_cast<size_t>(n));
}

namespace {

/* The child that SIGINT, SIGTERM and SIGHUP end before they end this
 * process (EndChildWithThisProcess): the one started last, while it runs. */
volatile sig_atomic_t s_runningChild = 0;

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

/* The stop signals, blocked around a start: the handler then never runs
 * between the fork and the child's id being known, nor in the child before
 * it has put the signals back to their defaults. */
sigset_t s_stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals)
        sigaddset(&set, sig);
    return set;
}

/* Runs with every stop signal blocked (EndChildWithThisProcess), so that a
 * second stop cannot enter it while the first ends the child. */
void s_onStop(int sig)
{
    const pid_t child = s_runningChild;
    if (child > 0) {
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR)
            continue;
        s_runningChild = 0;
    }
    /* The first stop decides how the process ends: the others, pending or
     * to come, are ignored from here on. Blocked while this handler runs,
     * the signal ends the process at its return, as it would have without
     * the handler. */
    for (int other : kStopSignals)
        if (other != sig)
            signal(other, SIG_IGN);
    signal(sig, SIG_DFL);
    raise(sig);
}

/* Waits for the child. Only an interrupted wait is repeated: any other
 * failure (ECHILD when SIGCHLD is ignored and the child was reaped by the
 * system) would fail again on every retry. The child is waited for first
 * without being reaped, and is no longer the one the stop signals end
 * before it is: once reaped, its id may be another process's. */
Outcome s_wait(pid_t pid)
{
    siginfo_t info = {};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0)
        if (errno != EINTR)
            return {Outcome::kNotWaited, static_cast<unsigned int>(errno)};
    if (s_runningChild == pid)
        s_runningChild = 0;
    int status = 0;
    while (waitpid(pid, &status, 0) != pid)
        if (errno != EINTR)
            return {Outcome::kNotWaited, static_cast<unsigned int>(errno)};
    if (WIFSIGNALED(status))
        return {Outcome::kCrashed, static_cast<unsigned int>(WTERMSIG(status))};
    return {Outcome::kExited, static_cast<unsigned int>(WEXITSTATUS(status))};
}

void s_close(int *pFd)
{
    if (*pFd >= 0)
        close(*pFd);
    *pFd = -1;
}

/* fd moved above the standard three (closed on exec, as every descriptor
 * here is until the child takes it), so that no stream given to the child
 * takes its place; -1 with errno set when that fails. */
int s_aboveStandard(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int err = errno;
    close(fd);
    errno = err;
    return moved;
}

int s_openOutput(const std::string &path)
{
    return s_aboveStandard(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
}

bool s_pipe(int *pRead, int *pWrite)
{
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    *pRead = fds[0];
    *pWrite = s_aboveStandard(fds[1]);
    if (*pWrite < 0)
        s_close(pRead);
    return *pWrite >= 0;
}

/* On Linux a stop signal is sent to one process (or a process group), not
 * to every program of a console: a child keeps its defaults. */
void s_leaveStopsToParent() {}

/* What one read of a pipe gives: 0 at its end (every writer's descriptor
 * closed). */
size_t s_readPipe(int fd, char *buffer, size_t size)
{
    ssize_t n = -1;
    while (fd >= 0 && (n = read(fd, buffer, size)) < 0 && errno == EINTR)
        continue;
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void s_sendWord(unsigned long long id, const char *szWord)
{
    const int fd = static_cast<int>(id);
    for (size_t done = 0, size = std::strlen(szWord); done < size;) {
        const ssize_t n = write(fd, szWord + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
}

/* Everything the child needs between fork and execve, made before the
 * fork: after it, the child calls only what is safe there. */
struct Start {
    std::vector<char *> argv;
    std::vector<const char *> envp;
    int out = -1;         /* to become standard output, or -1 */
    int err = -1;         /* to become standard error, or -1 */
    int verdict = -1;     /* to stay open across execve, or -1 */
    int execFailure = -1; /* where an execve that fails writes its errno */
    pid_t parent = 0;
    sigset_t mask; /* the mask to put back */
};

/* The forked child: never returns. */
[[noreturn]] void s_inChild(const Start &start)
{
    /* The stop signals' handler is this process's, not the child's. */
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : kStopSignals) {
        struct sigaction current = {};
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == s_onStop)
            sigaction(sig, &dfl, nullptr);
    }
    sigprocmask(SIG_SETMASK, &start.mask, nullptr);
    /* Ended with the parent from here on; a parent that ended before the
     * signal was set is no longer the parent, and the child goes at once. A
     * parent-death signal follows the thread that forked: every program
     * here starts its children from its one thread. */
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != start.parent)
        _exit(127);
    if ((start.out >= 0 && dup2(start.out, 1) < 0) || (start.err >= 0 && dup2(start.err, 2) < 0) ||
        (start.verdict >= 0 && fcntl(start.verdict, F_SETFD, 0) != 0)) {
        const int err = errno;
        (void)!write(start.execFailure, &err, sizeof err);
        _exit(127);
    }
    execve(start.argv[0], start.argv.data(), const_cast<char *const *>(start.envp.data()));
    const int err = errno;
    (void)!write(start.execFailure, &err, sizeof err);
    _exit(127);
}

/* The error number an execve that failed wrote, or 0 once the child runs
 * its program. */
int s_execFailure(int fd)
{
    int err = 0;
    ssize_t n = 0;
    while ((n = read(fd, &err, sizeof err)) < 0 && errno == EINTR)
        continue;
    return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

/* Starts the command; the outcome is set when it could not be. */
void s_start(const Command &command, Child::State *pState)
{
    if (command.argv.empty())
        return pState->Fail(EINVAL);
    const Seam::Start seam = Seam::TakeStart(command);
    if (s_seamRefuses(seam, pState))
        return;
    Start start;
    int outWrite = -1;
    int execFailureRead = -1;
    std::string channel;
    bool bOk = s_makePipes(command, pState, &outWrite, &start.verdict, &channel);
    start.out = !bOk || command.eOutputPipe != Command::kNoPipe ? outWrite
                : command.outPath.empty()                       ? -1
                                                                : s_openOutput(command.outPath);
    start.err = !bOk || command.errPath.empty() ? -1 : s_openOutput(command.errPath);
    bOk = bOk &&
          (command.outPath.empty() || command.eOutputPipe != Command::kNoPipe || start.out >= 0);
    bOk = bOk && (command.errPath.empty() || start.err >= 0);
    bOk = bOk && s_pipe(&execFailureRead, &start.execFailure);
    const int err = errno;
    pid_t pid = -1;
    if (bOk) {
        for (const std::string &arg : command.argv)
            start.argv.push_back(const_cast<char *>(arg.c_str()));
        start.argv.push_back(nullptr);
        const std::vector<std::string> additions = s_additions(command, channel, seam);
        std::vector<const char *> current;
        for (char **pp = environ; *pp != nullptr; ++pp)
            current.push_back(*pp);
        start.envp = s_mergedEnvironment(current, additions, false);
        start.envp.push_back(nullptr);
        start.parent = getpid();
        const sigset_t stops = s_stopSignals();
        sigprocmask(SIG_BLOCK, &stops, &start.mask);
        pid = fork();
        if (pid == 0)
            s_inChild(start);
        const int forkError = errno;
        if (pid > 0)
            s_runningChild = pid;
        sigprocmask(SIG_SETMASK, &start.mask, nullptr);
        errno = forkError;
    }
    const int startError = !bOk ? err : pid < 0 ? errno : 0;
    /* Only the child holds the writing ends now: its end closes the pipes. */
    for (int *pFd : {&outWrite, &start.err, &start.verdict, &start.execFailure})
        s_close(pFd);
    if (command.eOutputPipe == Command::kNoPipe)
        s_close(&start.out);
    const int execError = pid > 0 ? s_execFailure(execFailureRead) : 0;
    s_close(&execFailureRead);
    if (pid > 0 && execError != 0) {
        s_wait(pid);
    }
    if (pid < 0 || execError != 0) {
        s_close(&pState->output);
        s_close(&pState->verdict);
        return pState->Fail(static_cast<unsigned int>(pid < 0 ? startError : execError));
    }
    pState->id = static_cast<unsigned long>(pid);
}

} // namespace

bool Child::End()
{
    return m_pState->id != 0 && !m_pState->bDone &&
           kill(static_cast<pid_t>(m_pState->id), SIGKILL) == 0;
}

Outcome Child::Wait()
{
    State &s = *m_pState;
    if (s.bDone)
        return s.outcome;
    s.outcome = s_wait(static_cast<pid_t>(s.id));
    s.bDone = true;
    return s.outcome;
}


void EndChildWithThisProcess()
{
    struct sigaction handler = {};
    handler.sa_handler = s_onStop;
    handler.sa_mask = s_stopSignals();
    for (int sig : kStopSignals) {
        struct sigaction current = {};
        /* A signal ignored by whoever started this process stays ignored. */
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaction(sig, &handler, nullptr);
    }
}

void Pause(unsigned int ms)
{
    const struct timespec pause = {static_cast<time_t>(ms / 1000),
                                   static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

namespace {

/* The system's text for an error number. */
std::string s_reason(unsigned int uCode)
{
    return strerror(static_cast<int>(uCode));
}

/* What a crash's code says: the signal, by number and name. */
std::string s_crash(unsigned int uCode)
{
    return "signal " + std::to_string(uCode) + " (" + strsignal(static_cast<int>(uCode)) + ")";
}

} // namespace

#endif

std::string Describe(const Outcome &outcome)
{
    switch (outcome.eKind) {
    case Outcome::kExited:
        return "exited with status " + std::to_string(outcome.uCode);
    case Outcome::kCrashed:
        return "crashed: " + s_crash(outcome.uCode);
    case Outcome::kNotWaited:
        return "could not be waited for: " + s_reason(outcome.uCode);
    case Outcome::kEndedStarting:
        return "ended while starting (" + s_reason(outcome.uCode) + ")";
    default:
        return "could not be started: " + s_reason(outcome.uCode);
    }
}

void HandleStops()
{
    if (StartedForVerdict())
        s_leaveStopsToParent();
    else
        EndChildWithThisProcess();
}

Child::Child(const Command &command) : m_pState(new State)
{
    s_start(command, m_pState);
}

namespace {

/* Reads a pipe to its end, keeping at most limit bytes, and closes it. */
std::string s_readToEnd(PipeEnd *pEnd, size_t limit)
{
    std::string said;
    char buffer[4096];
    for (size_t n = 0; (n = s_readPipe(*pEnd, buffer, sizeof buffer)) > 0;)
        if (said.size() < limit)
            said.append(buffer, n < limit - said.size() ? n : limit - said.size());
    s_close(pEnd);
    return said;
}

/* Reads a pipe until most bytes are read or it ends; closes it at its end. */
std::string s_readUpTo(PipeEnd *pEnd, size_t most)
{
    std::string got;
    char buffer[4096];
    while (got.size() < most) {
        const size_t want = most - got.size() < sizeof buffer ? most - got.size() : sizeof buffer;
        const size_t n = s_readPipe(*pEnd, buffer, want);
        if (n == 0) {
            s_close(pEnd);
            break;
        }
        got.append(buffer, n);
    }
    return got;
}

} // namespace

Child::~Child()
{
    s_close(&m_pState->output);
    s_close(&m_pState->verdict);
    Wait();
    delete m_pState;
}

unsigned long Child::Id() const
{
    return m_pState->id;
}

std::string Child::ReadOutput(size_t most)
{
    return s_readUpTo(&m_pState->output, most);
}

std::string Child::ReadVerdict()
{
    return s_readToEnd(&m_pState->verdict, kLongestVerdict);
}

bool Child::Started() const
{
    return !m_pState->bDone || m_pState->outcome.eKind != Outcome::kNotStarted;
}

Outcome RunChild(const std::vector<std::string> &argv, const std::string &outPath,
                 const std::string &errPath, const std::vector<std::string> &environment,
                 std::string *pVerdict)
{
    Command command;
    command.argv = argv;
    command.outPath = outPath;
    command.errPath = errPath;
    command.environment = environment;
    command.bForVerdict = pVerdict != nullptr;
    Child child(command);
    if (pVerdict)
        *pVerdict = child.ReadVerdict();
    return child.Wait();
}

void SayVerdict(const char *szWord)
{
    Channel &channel = OwnChannel();
    if (!channel.bGiven || channel.bSaid)
        return;
    channel.bSaid = true;
    s_sendWord(channel.id, szWord);
    Seam::AfterVerdict();
}

} // namespace QvProcess
