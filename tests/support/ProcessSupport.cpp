#include "ProcessSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define QV_DUP _dup
#define QV_DUP2 _dup2
#define QV_CLOSE _close
#define QV_FILENO _fileno
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#define QV_DUP dup
#define QV_DUP2 dup2
#define QV_CLOSE close
#define QV_FILENO fileno
#endif

namespace QvTest {

namespace {

std::string UniqueName(const std::string& stem)
{
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long pid = GetCurrentProcessId();
#else
    const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
    return "qv_" + stem + "_" + std::to_string(pid) + "_" + std::to_string(counter++);
}

#ifdef _WIN32
// Quotes one argument so that the program's C runtime splits it back out
// unchanged (backslashes before a quote are doubled, quotes escaped).
std::string QuoteArgument(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        return arg;
    }
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char ch : arg) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(ch == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += ch;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

HANDLE OpenInheritable(const std::string& path)
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

int Spawn(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errPath)
{
    std::string commandLine;
    for (const std::string& arg : argv) {
        commandLine += (commandLine.empty() ? "" : " ") + QuoteArgument(arg);
    }
    HANDLE out = OpenInheritable(outPath);
    HANDLE err = OpenInheritable(errPath);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &si, &pi);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        return -1;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return static_cast<int>(code);
}
#else
int Spawn(const std::vector<std::string>& argv, const std::string& outPath, const std::string& errPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}
#endif

} // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv)
{
    ScratchFile out("stdout");
    ScratchFile err("stderr");
    ProgramResult result;
    result.exitCode = Spawn(argv, out.Path(), err.Path());
    result.out = ReadText(out.Path());
    result.err = ReadText(err.Path());
    return result;
}

ScratchFile::ScratchFile(const std::string& stem)
    : m_sPath((std::filesystem::temp_directory_path() / UniqueName(stem)).string())
{
}

ScratchFile::~ScratchFile()
{
    std::error_code ignored;
    std::filesystem::remove(m_sPath, ignored);
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

bool HasLine(const std::string& text, const std::string& line)
{
    const std::vector<std::string> lines = Lines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

StderrCapture::StderrCapture() : m_file("stderr_capture")
{
    std::fflush(stderr);
    m_iSaved = QV_DUP(2);
    FILE* file = std::fopen(m_file.Path().c_str(), "wb");
    if (file == nullptr || m_iSaved < 0) {
        if (file != nullptr) {
            std::fclose(file);
        }
        if (m_iSaved >= 0) {
            QV_CLOSE(m_iSaved);
        }
        throw std::runtime_error("cannot capture the standard error stream");
    }
    QV_DUP2(QV_FILENO(file), 2);
    std::fclose(file);
}

std::string StderrCapture::Text()
{
    if (!m_bDone) {
        std::fflush(stderr);
        QV_DUP2(m_iSaved, 2);
        QV_CLOSE(m_iSaved);
        m_bDone = true;
        m_sText = ReadText(m_file.Path());
    }
    return m_sText;
}

StderrCapture::~StderrCapture() { Text(); }

} // namespace QvTest
