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

/* How a program ended, or why it did not run: a start that failed (which a
 * busy machine may give for a while, and may not give again), a program that
 * crashed (which starting it again would not mend) and a normal end are told
 * apart. */
struct Outcome {
    enum Kind {
        kExited,     /* uCode: its exit status */
        kNotStarted, /* uCode: the system's error number (Windows: GetLastError) */
        kCrashed,    /* uCode: Linux, the signal that ended it; Windows, the
                      * exception code (0x80000000 and above) it ended with */
        kNotWaited,  /* started, but its end could not be waited for; uCode: as
                      * for kNotStarted */
    };
    Kind eKind = kNotStarted;
    unsigned int uCode = 0;
};

/* Runs argv[0] with argv[1...] as its arguments and waits for it. Standard
 * output and standard error go to the files named (created or emptied), or
 * to this process's own streams where a name is empty; each "NAME=value" of
 * environment is set in the program's environment besides this process's
 * own. With pVerdict, the program is started for a verdict: what it says
 * through SayVerdict lands in *pVerdict, which stays empty when it ended
 * without saying anything. How it ended is no verdict: under wine, and on
 * Windows for a program another ends with TerminateProcess(h, 0), a killed
 * program exits with status 0 as one that finished does. */
Outcome RunChild(const std::vector<std::string> &argv, const std::string &outPath = std::string(),
                 const std::string &errPath = std::string(),
                 const std::vector<std::string> &environment = {}, std::string *pVerdict = nullptr);

/* True in a program that RunChild started for a verdict. */
bool StartedForVerdict();

/* Says word to the program that started this one for a verdict, once, as
 * this program's last act: what it says afterwards is not heard. Does
 * nothing in a program started otherwise. */
void SayVerdict(const char *szWord);

/* Marks a moment of a program started for a verdict, at which the tests'
 * seam (process.cpp) may end it as a kill would; does nothing otherwise. */
void PassMoment();

/* RunChild's outcome as a number: the exit status; -1 when the program could
 * not be started, did not exit normally, or could not be waited for (the
 * reason is on standard error then, except for a crash: *piSignal, when
 * given, receives the number of the signal that ended the program on Linux,
 * and 0 in every other case). */
int Run(const std::vector<std::string> &argv, const std::string &outPath = std::string(),
        const std::string &errPath = std::string(), int *piSignal = nullptr);

/* What became of the program, for a message: "exited with status 1",
 * "crashed: signal 11 (Segmentation fault)", "crashed: exception code
 * 0xC0000005", or the system's reason why it could not be started or waited
 * for. */
std::string Describe(const Outcome &outcome);

/* Waits about ms milliseconds. */
void Pause(unsigned int ms);

/* Path of the running executable; empty when it cannot be found. */
std::string SelfExecutablePath();

/* The command-line form of one argument that the Windows C runtime splits
 * back into exactly that argument (quotes and backslashes escaped). */
std::string QuoteWindowsArgument(const std::string &arg);

} // namespace QvProcess

#endif /* QV_PROCESS_H */
