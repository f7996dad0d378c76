/*
 * process.h - the one way this project starts a program and waits for it:
 * the checking program starts a child per file through it, and the tests
 * start the programs they check through it. No shell in between: every
 * argument travels as one argument of its own, so no character of it can
 * change what runs.
 *
 * A started program never outlives the one that started it, however that
 * one ends: on Linux it is started with a parent-death signal (SIGKILL),
 * on Windows it runs in a job object that ends its processes when the
 * starting program's last handle to it closes, at its end (where the system
 * will not make one, standard error says so, once, and a console stop, see
 * EndChildWithThisProcess, still ends the child).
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
        kExited,        /* uCode: its exit status */
        kNotStarted,    /* uCode: the system's error number (Windows: GetLastError) */
        kCrashed,       /* uCode: Linux, the signal that ended it; Windows, the
                      * exception code (0x80000000 and above) it ended with */
        kNotWaited,     /* started, but its end could not be waited for; uCode: as
                      * for kNotStarted */
        kEndedStarting, /* ended while it was starting, before the start was
                         * complete (wine's CreateProcess fails with
                         * ERROR_INTERNAL_ERROR for a program killed then):
                         * it ran, if only the system's part of a start;
                         * uCode: as for kNotStarted */
    };
    Kind eKind = kNotStarted;
    unsigned int uCode = 0;
};

/* What to start: argv[0] with argv[1...] as its arguments. Standard output
 * and standard error go to the files named (created or emptied), or to this
 * process's own streams where a name is empty; standard output may go to a
 * pipe instead (Child::ReadOutput reads it), or to a pipe whose reading end
 * is closed before the start, so that the program's first write to it
 * fails. Each "NAME=value" of environment is set in the program's
 * environment over this process's own. bForVerdict: the program is started
 * for a verdict (Child::ReadVerdict, SayVerdict). */
struct Command {
    enum OutputPipe { kNoPipe, kReadPipe, kClosedPipe };
    std::vector<std::string> argv;
    std::string outPath;
    std::string errPath;
    OutputPipe eOutputPipe = kNoPipe;
    std::vector<std::string> environment;
    bool bForVerdict = false;
};

/* A program started from a Command. It is waited for when the object goes
 * (its pipes closed first), unless Wait did so already. */
class Child {
public:
    explicit Child(const Command &command);
    ~Child();
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    /* False when it could not be started: Wait then gives why. */
    bool Started() const;
    /* Its process id (0 when not started). */
    unsigned long Id() const;
    /* What it wrote to the output pipe, from where the last read ended:
     * everything to the pipe's end, or the first most bytes of it (fewer
     * only at the pipe's end). */
    std::string ReadOutput(size_t most = std::string::npos);
    /* What it said through SayVerdict, read until its end of the pipe closes
     * (at its end, however it came); empty when it said nothing. */
    std::string ReadVerdict();
    /* Ends it as another program ends one (Linux: SIGKILL; Windows:
     * TerminateProcess(h, 0)); false when that failed or it was not
     * started. */
    bool End();
    /* Waits for it: how it ended (the same again on a later call). */
    Outcome Wait();

    struct State;

private:
    State *m_pState;
};

/* Starts argv and waits for it (Command says the rest). With pVerdict, the
 * program is started for a verdict: what it says through SayVerdict lands
 * in *pVerdict, which stays empty when it ended without saying anything.
 * How it ended is no verdict: under wine, and on Windows for a program
 * another ends with TerminateProcess(h, 0), a killed program exits with
 * status 0 as one that finished does. */
Outcome RunChild(const std::vector<std::string> &argv, const std::string &outPath = std::string(),
                 const std::string &errPath = std::string(),
                 const std::vector<std::string> &environment = {}, std::string *pVerdict = nullptr);

/* Makes a stop end the program a Child of this process is running (the one
 * started last) before it ends this process, so that nothing of the child
 * is written after this process's end, and nothing more of this process is
 * written once the stop has begun. On Linux: SIGINT, SIGTERM and SIGHUP,
 * where they are not ignored, then end this process as they would have
 * (its status the signal's); the first decides, the others wait while it
 * ends the child and are then ignored. On Windows: a console stop (Ctrl-C,
 * unless it is ignored, Ctrl-Break, the console closed, log-off, shutdown;
 * under wine, SIGINT) ends this process with status 130 (Ctrl-C,
 * Ctrl-Break), 129 (console closed) or 143 (log-off, shutdown), the status
 * a Linux shell shows for SIGINT, SIGHUP and SIGTERM. */
void EndChildWithThisProcess();

/* True in a program that another started for a verdict: the channel its
 * environment names is a pipe that program set up for it. */
bool StartedForVerdict();

/* How a stop ends this program, set as its first act in main, so that no
 * stop that comes once main has begun finds the system's default handling
 * (under wine, a Ctrl-C then ends the program with status 0): in a program
 * started for a verdict, a console stop (which reaches every program of
 * the console) is left to the program that started it, which ends it
 * (Windows; on Linux the stop signals keep their defaults); in any other,
 * EndChildWithThisProcess. Which of the two is known from the start: it
 * takes nothing but the environment and the pipe it names. */
void HandleStops();

/* Says word to the program that started this one for a verdict, once, as
 * this program's last act: what it says afterwards is not heard. Does
 * nothing in a program started otherwise. */
void SayVerdict(const char *szWord);

/* Marks a moment of a program started for a verdict, at which the tests'
 * seam may end it as a kill would. Does nothing outside the tests' own
 * build of a program (process_seams.h). */
void PassMoment();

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
