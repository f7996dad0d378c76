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
 * code 0xC0000005) before they run any code of their own. Nothing else sets
 * them, and a value that is not a plain count counts as 0. */
struct Seam {
    unsigned int uFailedStarts;
    unsigned int uCrashedStarts;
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
    static Seam seam = {s_seamCount("QV_PROCESS_FAILED_STARTS"),
                        s_seamCount("QV_PROCESS_CRASHED_STARTS")};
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

} // namespace

Outcome RunChild(const std::vector<std::string> &argv, const std::string &outPath,
                 const std::string &errPath, const std::vector<std::string> &environment)
{
    Outcome outcome;
    if (argv.empty()) {
        outcome.uCode = ERROR_INVALID_PARAMETER;
        return outcome;
    }
    if (s_takeSeam(&Seam::uFailedStarts)) {
        outcome.uCode = ERROR_NO_SYSTEM_RESOURCES;
        return outcome;
    }
    const bool bCrash = s_takeSeam(&Seam::uCrashedStarts);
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
    std::vector<char> block = s_environmentBlock(environment);
    const BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, bCrash ? CREATE_SUSPENDED : 0,
                       block.empty() ? nullptr : block.data(), nullptr, &si, &pi);
    const DWORD startError = started ? 0 : GetLastError();
    if (bOwnOut && si.hStdOutput != INVALID_HANDLE_VALUE)
        CloseHandle(si.hStdOutput);
    if (bOwnErr && si.hStdError != INVALID_HANDLE_VALUE)
        CloseHandle(si.hStdError);
    if (!started) {
        outcome.uCode = startError;
        return outcome;
    }
    if (bCrash)
        TerminateProcess(pi.hProcess, kAccessViolation);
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

} // namespace

Outcome RunChild(const std::vector<std::string> &argv, const std::string &outPath,
                 const std::string &errPath, const std::vector<std::string> &environment)
{
    Outcome outcome;
    if (argv.empty()) {
        outcome.uCode = EINVAL;
        return outcome;
    }
    if (s_takeSeam(&Seam::uFailedStarts)) {
        outcome.uCode = EAGAIN; /* what fork gives when the system is short of processes */
        return outcome;
    }
    pid_t pid = 0;
    if (s_takeSeam(&Seam::uCrashedStarts)) {
        pid = s_startCrashing();
        if (pid < 0) {
            outcome.uCode = static_cast<unsigned int>(errno);
            return outcome;
        }
        return s_wait(pid);
    }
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
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(),
                                   envp.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        outcome.uCode = static_cast<unsigned int>(failed);
        return outcome;
    }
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

} // namespace QvProcess
