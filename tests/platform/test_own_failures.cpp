// GoogleTest cases that fail by their own fault, each in a way that under
// wine once read as passed or as wine's own failure: the Windows phase's
// runner must fail every one of them at once, and never run one again
// (own_failures_under_wine.sh). Its program is not one of the tree's
// discovered tests, which must pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Recurses until the stack is gone: the bound, read at each call, is never
// reached, and the array read after the call keeps each frame.
volatile int g_deepest = 1 << 30;

int Deeper(int depth)
{
    if (depth >= g_deepest)
        return 0;
    volatile char frame[16];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    return Deeper(depth + 1) + frame[0];
}

void OwnMessageThenStatus3()
{
    std::fflush(stdout);
    std::fputs("own_failures: a message of the case's own at its exit\n", stderr);
    std::fflush(stderr);
    std::_Exit(3);
}

void CrashAtExit()
{
    std::fflush(stdout);
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

} // namespace

TEST(OwnFailure, FailedCheck)
{
    EXPECT_EQ(1 + 1, 3);
}

TEST(OwnFailure, FailedCheckThenStackOverflow)
{
    EXPECT_EQ(1 + 1, 3);
    EXPECT_EQ(Deeper(0), 0);
}

TEST(OwnFailure, StackOverflow)
{
    EXPECT_EQ(Deeper(0), 0);
}

// Passes, then writes a line of its own to standard error as the program
// ends and ends it with the status 3.
TEST(OwnFailure, OwnMessageAtExit)
{
    std::atexit(OwnMessageThenStatus3);
}

// Passes with more than 8 KB of output (more than a pipe's buffer of stdio
// holds back), then crashes as the program ends.
TEST(OwnFailure, LongOutputThenCrashAtExit)
{
    for (int line = 0; line < 400; ++line)
        std::printf("line %04d of the case's passing output, long enough to fill a buffer\n", line);
    std::atexit(CrashAtExit);
}
