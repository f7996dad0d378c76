// A GoogleTest case that writes through a null pointer: under the tree's
// wine, CTest must read it as failed every run. Its program is not one of
// the tree's discovered tests, which must pass.
#include <gtest/gtest.h>

TEST(Crash, WritesThroughANullPointer)
{
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
}
