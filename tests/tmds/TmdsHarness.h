// The TMDS model tests' harness: the shared one (ModelHarness.h), bound to
// the TMDS library by TmdsHarness.cpp, under the names the tests use.
#ifndef QUORVELIX_TMDSHARNESS_H
#define QUORVELIX_TMDSHARNESS_H

#include "ModelHarness.h"
#include "ProcessSupport.h"

namespace TmdsTest {

using namespace QvTest;

// Bit time of the 6 Gb/s TMDS link used by every test.
constexpr double kBitTime = 1.0 / 6e9;

} // namespace TmdsTest

#endif
