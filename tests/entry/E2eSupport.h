// Helpers of the end-to-end tests: run a program (the host) with its output
// captured, and scratch files that go away with the test.
#ifndef QUORVELIX_E2ESUPPORT_H
#define QUORVELIX_E2ESUPPORT_H

#include <string>
#include <vector>

namespace E2e {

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

} // namespace E2e

#endif
