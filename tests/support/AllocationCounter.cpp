/*
 * Replaces the global operator new and delete with forms over malloc and free that number each
 * request. The array and nothrow forms of new end in the plain one, so counting and refusing
 * happen in one place. The control functions and the operators share three atomics, so threads can
 * allocate while a test changes the threshold.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
std::atomic<long> g_failFrom{0}; // the count from which allocations fail; 0: none
std::atomic<long> g_refused{0};
} // namespace

long QvTest::AllocationCount()
{
    return g_allocations.load();
}

void QvTest::FailAllocationsFrom(long n)
{
    g_refused = 0;
    // With 10 allocations counted and n = 1 the threshold is 11, the number the next request gets.
    g_failFrom = g_allocations.load() + n;
}

void QvTest::StopFailingAllocations()
{
    g_failFrom = 0;
}

long QvTest::AllocationsRefused()
{
    return g_refused.load();
}

void* operator new(std::size_t size)
{
    // Refused requests are counted too, so the count stays past the threshold until it is cleared.
    const long count = ++g_allocations;
    const long failFrom = g_failFrom.load();
    if (failFrom != 0 && count >= failFrom) {
        ++g_refused;
        throw std::bad_alloc();
    }
    // malloc may return null for zero bytes, which would pass for exhausted memory here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
// The forms that return null instead of throwing (std::stable_sort takes its
// buffer so) count and fail alike, and come from the same heap as the rest.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
