/*
 * child_process.h - runs this program again on one file, without a shell,
 * and waits for it. The child writes straight to our standard output and
 * error streams.
 */
#ifndef QV_CHILD_PROCESS_H
#define QV_CHILD_PROCESS_H

#include <string>
#include <vector>

/* Path of the running executable; empty when it cannot be found. */
std::string SelfExecutablePath();

/* Runs the program with the arguments (argv[0] is added) and returns its
 * exit status, or -1 when it could not be started or did not exit. */
int RunChild(const std::string &program, const std::vector<std::string> &args);

/* The command-line form of one argument that the Windows C runtime splits
 * back into exactly that argument (quotes and backslashes escaped). */
std::string QuoteWindowsArgument(const std::string &arg);

#endif /* QV_CHILD_PROCESS_H */
