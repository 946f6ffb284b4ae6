/*
 * Replaces the global allocation operators with ones that keep running totals, which the scopes
 * read as differences. Every form of new goes through Counted and every form of delete through
 * Release. Program-wide totals are atomics, while the figures of one thread are thread_local and
 * need no synchronization. Totals are not reset when a scope opens, except the thread's largest
 * size.
 */
#include "basictools/tests/support/AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements pair malloc with free; the compiler cannot tell that they replace both.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long> gCalls{0};
std::atomic<long> gBytes{0};
std::atomic<long> gLiveBytes{0};
thread_local long tCalls = 0;
thread_local std::size_t tBytes = 0;
thread_local std::size_t tLargest = 0;

// Requests are counted before malloc runs, so a failed one still adds to calls and bytes, but not
// to live bytes.
void* Counted(std::size_t size) noexcept
{
    gCalls.fetch_add(1, std::memory_order_relaxed);
    gBytes.fetch_add(static_cast<long>(size), std::memory_order_relaxed);
    ++tCalls;
    tBytes += size;
    if (size > tLargest)
        tLargest = size;
    // malloc(0) may return null, which would look like a failure, so an empty request takes one
    // byte.
    void* p = std::malloc(size ? size : 1);
    if (p != nullptr)
        gLiveBytes.fetch_add(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void* CountedOrThrow(std::size_t size)
{
    if (void* p = Counted(size))
        return p;
    throw std::bad_alloc();
}

void Release(void* p) noexcept
{
    if (p == nullptr)
        return;
    // Release is not told the requested size, so both sides use the usable size and cancel out. It
    // must be read before the block is freed.
    gLiveBytes.fetch_sub(static_cast<long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) { return CountedOrThrow(size); }
void* operator new[](std::size_t size) { return CountedOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace Tessoly {
namespace Testing {

AllocationScope::AllocationScope() : mStartCalls(gCalls.load()), mStartBytes(gBytes.load()) {}
long AllocationScope::Calls() const { return gCalls.load() - mStartCalls; }
long AllocationScope::Bytes() const { return gBytes.load() - mStartBytes; }

// A maximum cannot be had by subtraction, so it starts again from zero here, for every scope open
// on this thread.
ThreadAllocationScope::ThreadAllocationScope() : mStartCalls(tCalls), mStartBytes(tBytes) { tLargest = 0; }
long ThreadAllocationScope::Calls() const { return tCalls - mStartCalls; }
std::size_t ThreadAllocationScope::Bytes() const { return tBytes - mStartBytes; }
std::size_t ThreadAllocationScope::Largest() const { return tLargest; }

long LiveBytes() { return gLiveBytes.load(); }

} // namespace Testing
} // namespace Tessoly
