// Small helpers shared by the block tests: one-item wires and captured
// block texts.
#ifndef QUORVELIX_BLOCKTESTSUPPORT_H
#define QUORVELIX_BLOCKTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "CircularBuffer.h"

namespace QuorvelixModelBuilder {
namespace test {

// One sample of connection storage, as the generated models give each port.
struct Wire {
    double value = 0.0;
    void Bind(CircularBuffer<double>& port) { port.SetBuffer(&value, 1, 1, 0); }
};

// Runs f and returns what the blocks wrote on the standard error stream.
template <typename F>
std::string CapturedText(F&& f)
{
    testing::internal::CaptureStderr();
    std::forward<F>(f)();
    return testing::internal::GetCapturedStderr();
}

} // namespace test
} // namespace QuorvelixModelBuilder

#endif
