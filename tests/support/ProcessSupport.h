// Helpers of the tests around the process: run a program (the host, the
// checker) with its output captured, scratch paths of this process and
// scratch files that go away with the test, and the standard error stream of
// this process captured around calls that write to it.
#ifndef QUORVELIX_PROCESSSUPPORT_H
#define QUORVELIX_PROCESSSUPPORT_H

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace QvTest {

struct ProgramResult {
    int exitCode = -1; // -1 when the program could not be started
    std::string out;   // standard output
    std::string err;   // standard error
};

// A test that reads a program's exit status from these relies on what the
// platform gives: the status the program ended with, and a non-zero one
// for a crash (an access violation; under wine too, which platform_crash
// holds). Under wine a stack overflow can end with a status that a Windows
// parent reads as 0, so the tests also hold what the program wrote.

// Runs argv[0] with the arguments, no shell in between; waits for it.
ProgramResult RunProgram(const std::vector<std::string>& argv);

// Runs argv through QvProcess::RunChild (output and error to the files named,
// or this process's own streams) and returns its exit status: -1 when it did
// not exit normally, with the reason on standard error unless it crashed.
int RunForStatus(const std::vector<std::string>& argv, const std::string& outPath = std::string(),
                 const std::string& errPath = std::string());

// A path under the temporary directory named by the prefix and this
// process's id: the id keeps runs in several build trees at once (and several
// users of one wine prefix) out of each other's files.
std::filesystem::path ProcessScratchPath(const std::string& prefix);

// A file name in the temporary directory, removed when the object goes.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& stem);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& Path() const { return m_sPath; }

private:
    std::string m_sPath;
};

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// Lines of a text, without their line ends (CR LF or LF).
std::vector<std::string> Lines(const std::string& text);
// Whether the text holds this line (line ends differ between the platforms).
bool HasLine(const std::string& text, const std::string& line);

// Captures what the process writes to its standard error stream (file
// descriptor 2) between construction and Text().
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // Restores the stream and returns everything written meanwhile.
    std::string Text();

private:
    ScratchFile m_file;
    int m_iSaved = -1;
    bool m_bDone = false;
    std::string m_sText;
};

// Everything the callable writes to the standard error stream.
template <typename F>
std::string StderrOf(F&& f)
{
    StderrCapture capture;
    std::forward<F>(f)();
    return capture.Text();
}

} // namespace QvTest

#endif
