/*
 * process.cpp - starting a program and waiting for it, on Linux through
 * posix_spawn, on Windows through CreateProcess with a command line that the
 * program's C runtime splits back into the same arguments.
 */
#include "process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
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

} // namespace

int Run(const std::vector<std::string> &argv, const std::string &outPath,
        const std::string &errPath, int *piSignal)
{
    if (piSignal)
        *piSignal = 0; /* no signals here: a crash is an exit code */
    if (argv.empty())
        return -1;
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
    const BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    if (bOwnOut && si.hStdOutput != INVALID_HANDLE_VALUE)
        CloseHandle(si.hStdOutput);
    if (bOwnErr && si.hStdError != INVALID_HANDLE_VALUE)
        CloseHandle(si.hStdError);
    if (!started)
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    const BOOL ok = GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ok ? static_cast<int>(code) : -1;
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
int s_wait(pid_t pid, const char *szProgram, int *piSignal)
{
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, 0) == pid) {
            if (WIFSIGNALED(status) && piSignal)
                *piSignal = WTERMSIG(status);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (errno != EINTR) {
            fprintf(stderr, "cannot wait for %s: %s\n", szProgram, strerror(errno));
            return -1;
        }
    }
}

} // namespace

int Run(const std::vector<std::string> &argv, const std::string &outPath,
        const std::string &errPath, int *piSignal)
{
    if (piSignal)
        *piSignal = 0;
    if (argv.empty())
        return -1;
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
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return -1;
    return s_wait(pid, args[0], piSignal);
}

#endif

} // namespace QvProcess
