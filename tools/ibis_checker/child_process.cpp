/*
 * child_process.cpp - starting a copy of this program for one file.
 *
 * No shell is involved: the file name travels as one argument of its own,
 * so no character of it can change what runs.
 */
#include "child_process.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// Finds the running program's own path, and starts a program with given arguments, waits for it to
// end and returns its exit status, or -1 when it could not be started or gave no status. Windows
// takes one command line, so each argument is quoted there first; elsewhere the arguments go as an
// array, unquoted.
extern char **environ;
#endif

std::string QuoteWindowsArgument(const std::string &arg)
{
    // An empty argument must still be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos)
        return arg;
    std::string quoted = "\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < arg.size() && arg[i] == '\\') {
            ++i;
            ++backslashes;
        }
        if (i == arg.size()) {
            /* Backslashes before the closing quote are doubled. */
            quoted.append(backslashes * 2, '\\');
            break;
        }
        if (arg[i] == '"') {
            // One backslash before a quote becomes three: two read back as one, the third escapes
            // the quote.
            quoted.append(backslashes * 2 + 1, '\\');
            quoted += '"';
        } else {
            quoted.append(backslashes, '\\');
            quoted += arg[i];
        }
    }
    quoted += '"';
    return quoted;
}

#ifdef _WIN32

std::string SelfExecutablePath()
{
    char path[MAX_PATH + 1];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result that fills the buffer may be a truncated path, so it counts as a failure.
    if (n == 0 || n >= sizeof path)
        return std::string();
    return std::string(path, n);
}

namespace {

HANDLE s_inheritable(DWORD which)
{
    HANDLE h = GetStdHandle(which);
    // The child can use the standard handles only if they are inheritable.
    if (h != nullptr && h != INVALID_HANDLE_VALUE)
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return h;
}

} // namespace

int RunChild(const std::string &program, const std::vector<std::string> &args)
{
    std::string commandLine = QuoteWindowsArgument(program);
    for (const std::string &a : args)
        commandLine += " " + QuoteWindowsArgument(a);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = s_inheritable(STD_INPUT_HANDLE);
    si.hStdOutput = s_inheritable(STD_OUTPUT_HANDLE);
    si.hStdError = s_inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    // CreateProcessA wants a command line it may write to, hence the NUL-ended copy.
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    if (!CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &si, &pi))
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
    // readlink writes no terminating NUL, so the length must come from n.
    return std::string(path, static_cast<size_t>(n));
}

int RunChild(const std::string &program, const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    // The null pointer marks the end of argv for posix_spawn.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        /* Interrupted: wait again for the same child. */
    }
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif
