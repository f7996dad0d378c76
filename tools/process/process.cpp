/*
 * process.cpp - starting a program and waiting for it, on Linux through
 * posix_spawn, on Windows through CreateProcess with a command line that the
 * program's C runtime splits back into the same arguments.
 */
#include "process.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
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

/* A seam for the tests of a program that starts children, read from its
 * environment at its first start: QV_PROCESS_FAILED_STARTS=N makes its first
 * N starts fail as a start that the system refuses does (nothing runs), and
 * QV_PROCESS_CRASHED_STARTS=N makes the first N children it starts end as an
 * access violation ends a program (Linux: signal SIGSEGV; Windows: exception
 * code 0xC0000005) before they run any code of their own.
 * QV_PROCESS_KILLED_CHILDREN=N makes the first N children it starts for a
 * verdict end as wine reports a killed program, with exit status 0 and
 * nothing more written or said, at the moment QV_PROCESS_KILLED_AT=K names:
 * 0 (or unset), before they run any code of their own; K, at the K-th moment
 * they pass (PassMoment). Nothing else sets them, and a value that is not a
 * plain count counts as 0. */
struct Seam {
    unsigned int uFailedStarts;
    unsigned int uCrashedStarts;
    unsigned int uKilledChildren;
    unsigned int uKilledAt;
};

unsigned int s_seamCount(const char *szName)
{
    const char *szValue = std::getenv(szName);
    if (szValue == nullptr || *szValue < '0' || *szValue > '9')
        return 0;
    char *pEnd = nullptr;
    const unsigned long n = std::strtoul(szValue, &pEnd, 10);
    return *pEnd == '\0' ? static_cast<unsigned int>(n < UINT_MAX ? n : UINT_MAX) : 0;
}

Seam &s_seam()
{
    static Seam seam = {
        s_seamCount("QV_PROCESS_FAILED_STARTS"), s_seamCount("QV_PROCESS_CRASHED_STARTS"),
        s_seamCount("QV_PROCESS_KILLED_CHILDREN"), s_seamCount("QV_PROCESS_KILLED_AT")};
    return seam;
}

/* One of the seam's counts used up: true while it lasts. */
bool s_takeSeam(unsigned int Seam::*pCount)
{
    unsigned int &n = s_seam().*pCount;
    if (n == 0)
        return false;
    --n;
    return true;
}

/* A program started for a verdict finds its end of the pipe in this
 * variable, "ID K": ID the pipe's descriptor (Windows: its handle), K the
 * moment at which the seam ends it (0: none). */
const char kChannelVariable[] = "QV_PROCESS_VERDICT";

/* A verdict is a word: more than this is not one, and is not kept. */
const size_t kLongestVerdict = 64;

std::string s_channelSetting(unsigned long long id, unsigned int uKillAt)
{
    return std::string(kChannelVariable) + "=" + std::to_string(id) + " " + std::to_string(uKillAt);
}

/* This program's end of the pipe to the program that started it for a
 * verdict, read from its environment at first use. */
struct Channel {
    bool bGiven = false;
    unsigned long long id = 0;
    unsigned long uKillAt = 0;
    unsigned long uPassed = 0;
    bool bSaid = false;
};

Channel s_readChannel()
{
    Channel channel;
    const char *szValue = std::getenv(kChannelVariable);
    if (szValue == nullptr || *szValue < '0' || *szValue > '9')
        return channel;
    char *pEnd = nullptr;
    channel.id = std::strtoull(szValue, &pEnd, 10);
    if (*pEnd != ' ' || pEnd[1] < '0' || pEnd[1] > '9')
        return channel;
    channel.uKillAt = std::strtoul(pEnd + 1, &pEnd, 10);
    channel.bGiven = *pEnd == '\0';
    return channel;
}

Channel &s_channel()
{
    static Channel channel = s_readChannel();
    return channel;
}

/* True when the seam kills this child, started for a verdict when pVerdict
 * is given; *puAt receives the moment it dies at (0: before it starts). */
bool s_takeKill(const std::string *pVerdict, unsigned int *puAt)
{
    *puAt = 0;
    if (pVerdict == nullptr || !s_takeSeam(&Seam::uKilledChildren))
        return false;
    *puAt = s_seam().uKilledAt;
    return true;
}

/* The variables of this process (NAME=value each) with those of additions
 * set over them: a variable of the same name is replaced, the names compared
 * as the system compares them. */
std::vector<std::string> s_mergedEnvironment(const std::vector<std::string> &current,
                                             const std::vector<std::string> &additions,
                                             bool bIgnoreCase)
{
    auto nameOf = [bIgnoreCase](const std::string &entry) {
        /* A leading '=' belongs to the name (Windows' per-drive folders). */
        std::string name = entry.substr(0, entry.find('=', 1));
        if (bIgnoreCase)
            for (char &c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    };
    std::vector<std::string> merged;
    for (const std::string &entry : current) {
        bool bReplaced = false;
        for (const std::string &addition : additions)
            bReplaced = bReplaced || nameOf(addition) == nameOf(entry);
        if (!bReplaced)
            merged.push_back(entry);
    }
    merged.insert(merged.end(), additions.begin(), additions.end());
    return merged;
}

} // namespace

int Run(const std::vector<std::string> &argv, const std::string &outPath,
        const std::string &errPath, int *piSignal)
{
    const Outcome outcome = RunChild(argv, outPath, errPath);
    if (piSignal)
#ifdef _WIN32
        *piSignal = 0; /* no signals here: a crash is an exception code */
#else
        *piSignal = outcome.eKind == Outcome::kCrashed ? static_cast<int>(outcome.uCode) : 0;
#endif
    if (outcome.eKind == Outcome::kExited)
        return static_cast<int>(outcome.uCode);
    if (outcome.eKind != Outcome::kCrashed)
        fprintf(stderr, "%s %s\n", argv.empty() ? "(no program)" : argv[0].c_str(),
                Describe(outcome).c_str());
    return -1;
}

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
/* The code of an access violation, with which the seam ends a child. */
const DWORD kAccessViolation = 0xC0000005u;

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

/* The child's handle for one output stream; *pOwned is set when the caller
 * must close it after the start. */
HANDLE s_outputHandle(const std::string &path, DWORD which, bool *pOwned)
{
    *pOwned = !path.empty();
    return path.empty() ? s_inheritedStd(which) : s_inheritedFile(path);
}

/* The environment block of a child (NAME=value entries, each ended by a NUL,
 * and a NUL after the last): this process's with the additions set over it.
 * Empty when there is nothing to add: the child inherits ours. */
std::vector<char> s_environmentBlock(const std::vector<std::string> &additions)
{
    std::vector<char> block;
    if (additions.empty())
        return block;
    std::vector<std::string> current;
    if (LPCH pStrings = GetEnvironmentStringsA()) {
        for (const char *p = pStrings; *p != '\0'; p += std::strlen(p) + 1)
            current.push_back(p);
        FreeEnvironmentStringsA(pStrings);
    }
    for (const std::string &entry : s_mergedEnvironment(current, additions, true))
        block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    block.push_back('\0');
    return block;
}

/* The pipe a child says its verdict through: the child inherits the write
 * end only. */
struct VerdictPipe {
    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
};

bool s_openVerdictPipe(VerdictPipe *pPipe)
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    if (!CreatePipe(&pPipe->hRead, &pPipe->hWrite, &sa, 0))
        return false;
    SetHandleInformation(pPipe->hRead, HANDLE_FLAG_INHERIT, 0);
    return true;
}

/* What the child said, read until its end of the pipe closes: at its end,
 * however it came. */
std::string s_readVerdict(HANDLE hRead)
{
    std::string said;
    char buffer[64];
    DWORD n = 0;
    while (ReadFile(hRead, buffer, sizeof buffer, &n, nullptr) && n > 0)
        if (said.size() <= kLongestVerdict)
            said.append(buffer, n);
    CloseHandle(hRead);
    return said;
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

/* As another program's TerminateProcess(h, 0) ends this one. */
[[noreturn]] void s_endAsKilled()
{
    TerminateProcess(GetCurrentProcess(), 0);
    std::_Exit(0);
}

} // namespace

Outcome RunChild(const std::vector<std::string> &argv, const std::string &outPath,
                 const std::string &errPath, const std::vector<std::string> &environment,
                 std::string *pVerdict)
{
    Outcome outcome;
    if (pVerdict)
        pVerdict->clear();
    if (argv.empty()) {
        outcome.uCode = ERROR_INVALID_PARAMETER;
        return outcome;
    }
    if (s_takeSeam(&Seam::uFailedStarts)) {
        outcome.uCode = ERROR_NO_SYSTEM_RESOURCES;
        return outcome;
    }
    /* The seam's children that end before they run are started suspended
     * and ended there. */
    unsigned int uKillAt = 0;
    const bool bKilled = s_takeKill(pVerdict, &uKillAt);
    const bool bCrash = !bKilled && s_takeSeam(&Seam::uCrashedStarts);
    const bool bEndAtStart = bCrash || (bKilled && uKillAt == 0);
    VerdictPipe verdict;
    std::vector<std::string> childEnvironment = environment;
    if (pVerdict && !bEndAtStart) {
        if (!s_openVerdictPipe(&verdict)) {
            outcome.uCode = GetLastError();
            return outcome;
        }
        childEnvironment.push_back(
            s_channelSetting(reinterpret_cast<uintptr_t>(verdict.hWrite), uKillAt));
    }
    std::string commandLine;
    for (const std::string &arg : argv)
        commandLine += (commandLine.empty() ? "" : " ") + QuoteWindowsArgument(arg);
    bool bOwnOut = false;
    bool bOwnErr = false;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = s_inheritedStd(STD_INPUT_HANDLE);
    si.hStdOutput = s_outputHandle(outPath, STD_OUTPUT_HANDLE, &bOwnOut);
    si.hStdError = s_outputHandle(errPath, STD_ERROR_HANDLE, &bOwnErr);
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    std::vector<char> block = s_environmentBlock(childEnvironment);
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        bEndAtStart ? CREATE_SUSPENDED : 0,
                                        block.empty() ? nullptr : block.data(), nullptr, &si, &pi);
    const DWORD startError = started ? 0 : GetLastError();
    if (bOwnOut && si.hStdOutput != INVALID_HANDLE_VALUE)
        CloseHandle(si.hStdOutput);
    if (bOwnErr && si.hStdError != INVALID_HANDLE_VALUE)
        CloseHandle(si.hStdError);
    /* Only the child holds the write end now: its end closes the pipe. */
    if (verdict.hWrite)
        CloseHandle(verdict.hWrite);
    if (!started) {
        if (verdict.hRead)
            CloseHandle(verdict.hRead);
        outcome.uCode = startError;
        return outcome;
    }
    if (bEndAtStart)
        TerminateProcess(pi.hProcess, bCrash ? kAccessViolation : 0);
    if (verdict.hRead)
        *pVerdict = s_readVerdict(verdict.hRead);
    DWORD code = 0;
    const bool bWaited = WaitForSingleObject(pi.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                         GetExitCodeProcess(pi.hProcess, &code);
    const DWORD waitError = bWaited ? 0 : GetLastError();
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (!bWaited)
        outcome = {Outcome::kNotWaited, waitError};
    else
        outcome = {code >= kFirstExceptionCode ? Outcome::kCrashed : Outcome::kExited, code};
    return outcome;
}

void Pause(unsigned int ms)
{
    Sleep(ms);
}

std::string Describe(const Outcome &outcome)
{
    char text[64];
    switch (outcome.eKind) {
    case Outcome::kExited:
        return "exited with status " + std::to_string(outcome.uCode);
    case Outcome::kCrashed:
        std::snprintf(text, sizeof text, "crashed: exception code 0x%08X", outcome.uCode);
        return text;
    case Outcome::kNotWaited:
        return "could not be waited for: " + s_reason(outcome.uCode);
    default:
        return "could not be started: " + s_reason(outcome.uCode);
    }
}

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

/* Waits for the child. Only an interrupted wait is repeated: any other
 * failure (ECHILD when SIGCHLD is ignored and the child was reaped by the
 * system) would fail again on every retry. */
Outcome s_wait(pid_t pid)
{
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, 0) == pid) {
            if (WIFSIGNALED(status))
                return {Outcome::kCrashed, static_cast<unsigned int>(WTERMSIG(status))};
            if (WIFEXITED(status))
                return {Outcome::kExited, static_cast<unsigned int>(WEXITSTATUS(status))};
            continue; /* stopped or continued: not its end */
        }
        if (errno != EINTR)
            return {Outcome::kNotWaited, static_cast<unsigned int>(errno)};
    }
}

/* The pipe a child says its verdict through: the read end stays here
 * (closed on exec), the write end goes to the child at a descriptor above
 * the standard three, so that no stream given to the child takes its
 * place. */
struct VerdictPipe {
    int read = -1;
    int write = -1;
};

bool s_openVerdictPipe(VerdictPipe *pPipe)
{
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pPipe->read = fds[0];
    pPipe->write = fcntl(fds[1], F_DUPFD, 3); /* without close-on-exec: inherited */
    const int err = errno;
    close(fds[1]);
    if (pPipe->write < 0) {
        close(pPipe->read);
        errno = err;
        return false;
    }
    return true;
}

/* What the child said, read until its end of the pipe closes: at its end,
 * however it came. */
std::string s_readVerdict(int fd)
{
    std::string said;
    char buffer[64];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0 && said.size() <= kLongestVerdict)
            said.append(buffer, static_cast<size_t>(n));
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        break;
    }
    close(fd);
    return said;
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

/* As wine reports a killed program: status 0, nothing more written (what
 * this process's streams still hold is lost, as a kill loses it). */
[[noreturn]] void s_endAsKilled()
{
    _exit(0);
}

/* The seam's crash: a child that ends by SIGSEGV before it runs anything,
 * leaving no core file. The child's id, or -1 with errno set. */
pid_t s_startCrashing()
{
    const pid_t pid = fork();
    if (pid == 0) {
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
        _exit(127);
    }
    return pid;
}

/* The seam's child that ends before it runs anything: crashed, or killed
 * as wine reports it. */
Outcome s_runEndingAtStart(bool bCrash)
{
    const pid_t pid = bCrash ? s_startCrashing() : fork();
    if (pid == 0)
        s_endAsKilled();
    if (pid < 0)
        return {Outcome::kNotStarted, static_cast<unsigned int>(errno)};
    return s_wait(pid);
}

/* posix_spawn of argv with the output streams and environment given: 0 and
 * *pPid set, or the error number. */
int s_spawn(const std::vector<std::string> &argv, const std::string &outPath,
            const std::string &errPath, const std::vector<std::string> &environment, pid_t *pPid)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (!outPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), flags, 0600);
    if (!errPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), flags, 0600);
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> merged;
    std::vector<char *> envp;
    if (!environment.empty()) {
        std::vector<std::string> current;
        for (char **pp = environ; *pp != nullptr; ++pp)
            current.push_back(*pp);
        merged = s_mergedEnvironment(current, environment, false);
        for (std::string &entry : merged)
            envp.push_back(&entry[0]);
        envp.push_back(nullptr);
    }
    const int failed = posix_spawn(pPid, args[0], &actions, nullptr, args.data(),
                                   envp.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed;
}

} // namespace

Outcome RunChild(const std::vector<std::string> &argv, const std::string &outPath,
                 const std::string &errPath, const std::vector<std::string> &environment,
                 std::string *pVerdict)
{
    Outcome outcome;
    if (pVerdict)
        pVerdict->clear();
    if (argv.empty()) {
        outcome.uCode = EINVAL;
        return outcome;
    }
    if (s_takeSeam(&Seam::uFailedStarts)) {
        outcome.uCode = EAGAIN; /* what fork gives when the system is short of processes */
        return outcome;
    }
    unsigned int uKillAt = 0;
    const bool bKilled = s_takeKill(pVerdict, &uKillAt);
    if (bKilled && uKillAt == 0)
        return s_runEndingAtStart(false);
    if (!bKilled && s_takeSeam(&Seam::uCrashedStarts))
        return s_runEndingAtStart(true);
    VerdictPipe verdict;
    std::vector<std::string> childEnvironment = environment;
    if (pVerdict) {
        if (!s_openVerdictPipe(&verdict)) {
            outcome.uCode = static_cast<unsigned int>(errno);
            return outcome;
        }
        childEnvironment.push_back(
            s_channelSetting(static_cast<unsigned long long>(verdict.write), uKillAt));
    }
    pid_t pid = 0;
    const int failed = s_spawn(argv, outPath, errPath, childEnvironment, &pid);
    /* Only the child holds the write end now: its end closes the pipe. */
    if (verdict.write >= 0)
        close(verdict.write);
    if (failed != 0) {
        if (verdict.read >= 0)
            close(verdict.read);
        outcome.uCode = static_cast<unsigned int>(failed);
        return outcome;
    }
    if (verdict.read >= 0)
        *pVerdict = s_readVerdict(verdict.read);
    return s_wait(pid);
}

void Pause(unsigned int ms)
{
    const struct timespec pause = {static_cast<time_t>(ms / 1000),
                                   static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

std::string Describe(const Outcome &outcome)
{
    const int iCode = static_cast<int>(outcome.uCode);
    switch (outcome.eKind) {
    case Outcome::kExited:
        return "exited with status " + std::to_string(outcome.uCode);
    case Outcome::kCrashed:
        return "crashed: signal " + std::to_string(outcome.uCode) + " (" + strsignal(iCode) + ")";
    case Outcome::kNotWaited:
        return std::string("could not be waited for: ") + strerror(iCode);
    default:
        return std::string("could not be started: ") + strerror(iCode);
    }
}

#endif

bool StartedForVerdict()
{
    return s_channel().bGiven;
}

void SayVerdict(const char *szWord)
{
    Channel &channel = s_channel();
    if (!channel.bGiven || channel.bSaid)
        return;
    channel.bSaid = true;
    s_sendWord(channel.id, szWord);
}

void PassMoment()
{
    Channel &channel = s_channel();
    if (channel.bGiven && channel.uKillAt != 0 && ++channel.uPassed == channel.uKillAt)
        s_endAsKilled();
}

} // namespace QvProcess
