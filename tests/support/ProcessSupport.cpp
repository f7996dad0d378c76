/*
 * Runs child programs with their output sent to scratch files, and points this process's own
 * descriptor 2 at such a file to capture it. Both paths read the text back while the ScratchFile
 * that owns the name is still alive, because its destructor deletes the file. Names combine a
 * stem, the process id and one counter shared by all stems.
 */
#include "ProcessSupport.h"

#include "process.h"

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
#include <unistd.h>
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
    // The first file with stem "stdout" in process 1234 becomes qv_stdout_1234_0. The atomic
    // increment gives concurrent callers different numbers.
    return ProcessScratchPath("qv_" + stem + "_").string() + "_" + std::to_string(counter++);
}

} // namespace

std::filesystem::path ProcessScratchPath(const std::string& prefix)
{
#ifdef _WIN32
    const unsigned long pid = GetCurrentProcessId();
#else
    const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
    return std::filesystem::temp_directory_path() / (prefix + std::to_string(pid));
}

ProgramResult RunProgram(const std::vector<std::string>& argv)
{
    ScratchFile out("stdout");
    ScratchFile err("stderr");
    ProgramResult result;
    result.exitCode = RunForStatus(argv, out.Path(), err.Path());
    result.out = ReadText(out.Path());
    result.err = ReadText(err.Path());
    return result;
}

int RunForStatus(const std::vector<std::string>& argv, const std::string& outPath,
                 const std::string& errPath)
{
    const QvProcess::Outcome outcome = QvProcess::RunChild(argv, outPath, errPath);
    if (outcome.eKind == QvProcess::Outcome::kExited) {
        return static_cast<int>(outcome.uCode);
    }
    if (outcome.eKind != QvProcess::Outcome::kCrashed) {
        std::fprintf(stderr, "%s %s\n", argv.empty() ? "(no program)" : argv[0].c_str(),
                     QvProcess::Describe(outcome).c_str());
    }
    return -1;
}

ScratchFile::ScratchFile(const std::string& stem) : m_sPath(UniqueName(stem)) {}

ScratchFile::~ScratchFile()
{
    // The error_code overload keeps the destructor from throwing when the file cannot be removed;
    // a file that was never created is no error either.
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
        // getline splits at LF only, so a CR LF ending leaves a CR here. "a\r\nb\n" gives "a" and
        // "b", with no empty line after the last LF.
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
    // Text still buffered from before the capture must reach the old stream, not the file.
    std::fflush(stderr);
    m_iSaved = QV_DUP(2);
    FILE* file = std::fopen(m_file.Path().c_str(), "wb");
    // A constructor that throws gets no destructor call, so whichever of the two was opened is
    // released here.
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
    // Descriptor 2 is now a duplicate that keeps the file open, so this closes only the spare one.
    std::fclose(file);
}

std::string StderrCapture::Text()
{
    if (!m_bDone) {
        // Flushing has to precede the restore, or buffered text would go to the original stream
        // and be missing from the result.
        std::fflush(stderr);
        QV_DUP2(m_iSaved, 2);
        QV_CLOSE(m_iSaved);
        m_bDone = true;
        m_sText = ReadText(m_file.Path());
    }
    return m_sText;
}

StderrCapture::~StderrCapture()
{
    // Restores the stream if Text() was not called before; otherwise m_bDone makes this harmless.
    // m_file is destroyed afterwards, once descriptor 2 no longer refers to it.
    Text();
}

} // namespace QvTest
