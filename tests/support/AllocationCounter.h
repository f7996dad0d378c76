// Counts calls of the global allocation functions, which a program replaces
// by linking qv_program_allocation_counter (or qv_allocation_counter). On
// Linux a loaded model library shares them with the program, so its
// allocations are counted too (a Windows DLL carries its own).
#ifndef QUORVELIX_ALLOCATIONCOUNTER_H
#define QUORVELIX_ALLOCATIONCOUNTER_H

namespace QvTest {

// Allocations made so far by the process.
long AllocationCount();

} // namespace QvTest

#endif
