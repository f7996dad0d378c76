// The FRL model tests' harness: the shared one (ModelHarness.h), bound to the
// FRL library by FrlHarness.cpp, under the names the tests use.
#ifndef QUORVELIX_FRLHARNESS_H
#define QUORVELIX_FRLHARNESS_H

#include "ModelHarness.h"
#include "ProcessSupport.h"

namespace FrlTest {

using namespace QvTest;

// Bit time of the FRL link (6 Gb/s) used by every test.
constexpr double kBitTime = 1.0 / 6e9;

} // namespace FrlTest

#endif
