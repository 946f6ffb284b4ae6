// In steady state a block allocates nothing on the audio thread: this program counts every
// heap allocation the test thread makes while blocks run.
#include "wrapperlib/tests/ExchangeFixture.h"

// The replacements below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
// Thread-local, so allocations by other threads are not counted while the test thread is inside a
// block.
thread_local bool tCounting = false;
std::atomic<uint64_t> gAllocations{0};
} // namespace

// Replaces the global operator for the whole program, so allocations inside linked library code
// that uses it are seen too.
void* operator new(std::size_t size)
{
    if (tCounting)
        gAllocations.fetch_add(1);
    // malloc(0) may return null, which would look like a failure, so a size of zero asks for one
    // byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    // Goes through the single-object form, which counts the allocation once.
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (tCounting)
        gAllocations.fetch_add(1);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    // Must stay free, because the operators above take their memory from malloc.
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

namespace {

using namespace ExchangeTesting;

TEST(AllocationTest, BlocksWithPointsEventsQueuedValuesAndOutputsAllocateNothing)
{
    Host host;
    ASSERT_TRUE(host.mLoaded);
    host.mRecord->mConfig.mParamOutCount = 4;
    host.mRecord->mConfig.mParamOutIndex = 3;
    host.mRecord->mConfig.mParamOutIncrement = true;
    HostBlock block(512);
    const uint32_t ids[] = {TestSupport::ParamId("Volume"), TestSupport::ParamId("Mode"), TestSupport::ParamId("Switch"),
                            TestSupport::ParamId("Dup"), 9999 /* unknown */, TestSupport::ParamId("Unbound")};
    // Refills the same block with 64 points at offsets 0 to 504 and 32 events at offsets 0 to 496,
    // all inside the 512 samples. Each note-off ends the note before it: e = 0 starts note 40 and
    // e = 1 stops 39 + 1 = 40. The round shifts the values, so they change from block to block.
    auto fill = [&](int round) {
        block.Clear();
        for (int p = 0; p < 64; ++p)
            block.mChanges.AddChange(ids[p % 6], p * 8, (p + round) % 10 / 10.0);
        for (int e = 0; e < 32; ++e)
            if (e % 2 == 0)
                block.mEvents.AddNoteOn(e * 16, 0, 40 + e, 0.8f);
            else
                block.mEvents.AddNoteOff(e * 16, 0, 39 + e);
    };
    // Buffers that grow on first use reach their size here, outside the counted rounds.
    for (int round = 0; round < 8; ++round) { // warm up
        fill(round);
        ASSERT_TRUE(host.mRunner.Process(block.mData));
    }
    uint64_t allocations = 0;
    for (int round = 0; round < 200; ++round) {
        fill(round);
        const float v = round / 200.f;
        // Queued before counting starts, so that just the work of Process is measured.
        host.mExchange->PushParamDataFromProcessorNotify(TestSupport::ParamId("Volume"), &v, 4, host.mEngines);
        const uint64_t before = gAllocations.load();
        tCounting = true;
        const bool ok = host.mRunner.Process(block.mData);
        // Switched off before the assertion, as the test framework may allocate.
        tCounting = false;
        allocations += gAllocations.load() - before;
        ASSERT_TRUE(ok);
    }
    EXPECT_EQ(allocations, 0u);
    // Shows that the last block's 32 events arrived, so the zero above does not come from blocks
    // that did nothing.
    EXPECT_EQ(host.mRecord->mMidiCount, 32u);
}

} // namespace
