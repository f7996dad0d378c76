// Counts calls of the global allocation functions, which this program
// replaces. On Linux a loaded model library shares them with the program,
// so its allocations are counted too (a Windows DLL carries its own).
#ifndef QUORVELIX_ALLOCATIONCOUNTER_H
#define QUORVELIX_ALLOCATIONCOUNTER_H

namespace FrlTest {

// Allocations made so far by the process.
long AllocationCount();

} // namespace FrlTest

#endif
