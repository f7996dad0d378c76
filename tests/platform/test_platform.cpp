// The entry points' `long` arguments, the message counters and the random
// seeds follow the platform's `long`: 64 bits on Linux, 32 bits on Windows.
#include <gtest/gtest.h>
#include <climits>

TEST(Platform, LongWidthFollowsTheTarget)
{
#ifdef _WIN32
    EXPECT_EQ(sizeof(long), 4u);
    EXPECT_EQ(LONG_MAX, 2147483647L);
#else
    EXPECT_EQ(sizeof(long), 8u);
#endif
    EXPECT_EQ(sizeof(int), 4u);
    EXPECT_EQ(sizeof(double), 8u);
}
