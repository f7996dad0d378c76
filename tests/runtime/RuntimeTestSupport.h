// Helpers shared by the runtime tests.
#ifndef QUORVELIX_RUNTIME_TEST_SUPPORT_H
#define QUORVELIX_RUNTIME_TEST_SUPPORT_H

#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "CircularBuffer.h"

namespace QuorvelixTest {

// Everything the callable writes to the standard error stream.
template <typename F>
std::string StderrOf(F&& f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// One-item connection storage, the way the generated models wire blocks:
// each Bind gives a fresh zeroed item bound with (storage, 1, 1, 0), and all
// items live as long as the wiring object.
template <typename T>
class Wiring {
public:
    T& Bind(QuorvelixModelBuilder::CircularBuffer<T>& port)
    {
        m_items.emplace_back();
        port.SetBuffer(&m_items.back(), 1, 1, 0);
        return m_items.back();
    }
    // Producer and consumer ports sharing one item.
    T& Connect(QuorvelixModelBuilder::CircularBuffer<T>& from, QuorvelixModelBuilder::CircularBuffer<T>& to)
    {
        T& item = Bind(from);
        to.SetBuffer(&item, 1, 1, 0);
        return item;
    }

private:
    std::deque<T> m_items; // deque: growing never moves the bound items
};

} // namespace QuorvelixTest

#endif
