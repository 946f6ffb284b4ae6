// Allocation counting for tests: the global operator new and delete replaced by counting ones.
// A test program that uses anything declared here links the replacements, and from then on
// every allocation of the program, on any thread, is counted.
#pragma once

#include <cstddef>

namespace Tessoly {
namespace Testing {

// Counts all threads' allocations from construction on.
class AllocationScope {
public:
    AllocationScope();
    long Calls() const;
    // Bytes asked for, freed or not.
    long Bytes() const;

private:
    long mStartCalls;
    long mStartBytes;
};

// Counts the calling thread's allocations from construction on; the scope must stay on it.
class ThreadAllocationScope {
public:
    ThreadAllocationScope();
    long Calls() const;
    std::size_t Bytes() const;
    // The largest single allocation since construction.
    std::size_t Largest() const;

private:
    long mStartCalls;
    std::size_t mStartBytes;
};

// Bytes allocated through operator new and not yet freed, by all threads.
long LiveBytes();

} // namespace Testing
} // namespace Tessoly
