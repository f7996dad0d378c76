// Helpers of the end-to-end tests around the process: run a program (the
// host) with its output captured, scratch files that go away with the test,
// and the standard error stream of this process captured around calls that
// write to it.
#ifndef QUORVELIX_PROCESSSUPPORT_H
#define QUORVELIX_PROCESSSUPPORT_H

#include <string>
#include <vector>

namespace QvTest {

struct ProgramResult {
    int exitCode = -1;   // -1 when the program could not be started
    std::string out;     // standard output
    std::string err;     // standard error
};

// Runs argv[0] with the arguments, no shell in between; waits for it.
ProgramResult RunProgram(const std::vector<std::string>& argv);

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

} // namespace QvTest

#endif
