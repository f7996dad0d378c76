/*
 * verdict_channel.h - the pipe a program started for a verdict says it
 * through (SayVerdict): how the starting program names it in the child's
 * environment, and how the child finds it there and proves that it is that
 * pipe. process.cpp and the tests' seam (process_seams.cpp) both stand on
 * it: the seam reads its own settings with ReadNumbers and asks
 * StartedForVerdict before main. verdict_channel.cpp defines
 * StartedForVerdict, which process.h declares for the programs (it
 * includes process.h for that declaration alone), and calls nothing of
 * process.cpp, the part of the library the seam stands in for.
 */
#ifndef QV_VERDICT_CHANNEL_H
#define QV_VERDICT_CHANNEL_H

#include <cstddef>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace QvProcess {

/* One end of a pipe: a handle on Windows, a descriptor on Linux. */
#ifdef _WIN32
using PipeEnd = HANDLE;
const PipeEnd kNoPipeEnd = nullptr;
#else
using PipeEnd = int;
const PipeEnd kNoPipeEnd = -1;
#endif

/* Plain decimal numbers, each after one blank but the first, each at most
 * max, and nothing else: true with values[0..n) set. */
bool ReadNumbers(const char *szText, unsigned long long max, unsigned long long *values, size_t n);

/* The variable of a child's environment that names its channel. A user
 * who sets it changes nothing: a value that does not name such a pipe makes
 * an ordinary run. */
extern const char kChannelVariable[];

/* The value of kChannelVariable for a child that takes write, the writing
 * end of a pipe this program made: write's number and what proves it is
 * this very pipe. */
std::string ChannelSetting(PipeEnd write);

/* This program's end of the pipe to the program that started it for a
 * verdict, found at first use. */
struct Channel {
    bool bGiven = false;
    unsigned long long id = 0; /* the descriptor (Windows: the handle) */
    bool bSaid = false;
};

Channel &OwnChannel();

} // namespace QvProcess

#endif /* QV_VERDICT_CHANNEL_H */
