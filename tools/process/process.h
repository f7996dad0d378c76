/*
 * process.h - starting a program and waiting for it, with no shell in
 * between: every argument travels as one argument of its own, so no
 * character of it can change what runs.
 */
#ifndef QV_PROCESS_H
#define QV_PROCESS_H

#include <string>
#include <vector>

namespace QvProcess {

/* Runs argv[0] with argv[1...] as its arguments and waits for it. Standard
 * output and standard error go to the files named (created or emptied), or
 * to this process's own streams where a name is empty. Returns the exit
 * status; -1 when the program could not be started, did not exit normally,
 * or could not be waited for (the reason is on standard error then, except
 * for a signal: *piSignal, when given, receives the number of the signal
 * that ended the program, and 0 in every other case). */
int Run(const std::vector<std::string> &argv, const std::string &outPath = std::string(),
        const std::string &errPath = std::string(), int *piSignal = nullptr);

/* Path of the running executable; empty when it cannot be found. */
std::string SelfExecutablePath();

/* The command-line form of one argument that the Windows C runtime splits
 * back into exactly that argument (quotes and backslashes escaped). */
std::string QuoteWindowsArgument(const std::string &arg);

} // namespace QvProcess

#endif /* QV_PROCESS_H */
