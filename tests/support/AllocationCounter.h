// Counts calls of the global allocation functions, which a program replaces
// by linking qv_program_allocation_counter (or qv_allocation_counter). On
// Linux a loaded model library shares them with the program, so its
// allocations are counted too (a Windows DLL carries its own).
#ifndef QUORVELIX_ALLOCATIONCOUNTER_H
#define QUORVELIX_ALLOCATIONCOUNTER_H

namespace QvTest {

// Allocations made so far by the process.
long AllocationCount();

// Exhausted memory on demand: from the n-th allocation after this call on
// (1: the next one), every allocation throws std::bad_alloc, until
// StopFailingAllocations. AllocationsRefused tells how many were refused
// since FailAllocationsFrom.
void FailAllocationsFrom(long n);
void StopFailingAllocations();
long AllocationsRefused();

} // namespace QvTest

#endif
