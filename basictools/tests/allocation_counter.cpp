// The counting operator new the allocation tests rely on: if it were not the one linked, every
// "allocates nothing" test would pass without counting anything.
#include "basictools/tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using Tessoly::Testing::AllocationScope;
using Tessoly::Testing::LiveBytes;
using Tessoly::Testing::ThreadAllocationScope;

namespace {

// Kept out of the optimiser's reach, so new and delete are really called.
volatile std::size_t gSize = 1000;

TEST(AllocationCounter, CountsCallsBytesAndTheLargestOfThisThread)
{
    const AllocationScope all;
    const ThreadAllocationScope mine;
    const long liveBefore = LiveBytes();
    {
        std::vector<char> small(gSize / 10);
        std::vector<char> large(gSize);
        EXPECT_GE(LiveBytes() - liveBefore, static_cast<long>(gSize + gSize / 10));
    }
    EXPECT_EQ(mine.Calls(), 2);
    EXPECT_EQ(all.Calls(), 2);
    EXPECT_EQ(mine.Bytes(), gSize + gSize / 10);
    EXPECT_EQ(all.Bytes(), static_cast<long>(gSize + gSize / 10));
    EXPECT_EQ(mine.Largest(), gSize);
    EXPECT_EQ(LiveBytes(), liveBefore);
}

TEST(AllocationCounter, AnotherThreadCountsForAllThreadsOnly)
{
    const ThreadAllocationScope mine;
    std::thread other([] { std::unique_ptr<char[]> block(new char[gSize]); });
    const long beforeJoin = mine.Calls(); // starting the thread may allocate here
    const AllocationScope all;
    std::thread again([] { std::unique_ptr<char[]> block(new char[gSize]); });
    again.join();
    other.join();
    EXPECT_GE(all.Calls(), 1);
    EXPECT_LE(mine.Calls() - beforeJoin, all.Calls());
    EXPECT_LT(mine.Largest(), gSize);
}

} // namespace
