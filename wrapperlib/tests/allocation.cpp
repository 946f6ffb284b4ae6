// In steady state a block allocates nothing on the audio thread: this program counts every
// heap allocation the test thread makes while blocks run.
#include "wrapperlib/tests/ExchangeFixture.h"

#include "basictools/tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace {

using namespace ExchangeTesting;

TEST(AllocationTest, BlocksWithPointsEventsQueuedValuesAndOutputsAllocateNothing)
{
    Host host;
    ASSERT_TRUE(host.mLoaded);
    // Four outputs per block for an internal parameter keep the way back from the engine busy too,
    // so an allocation there would be counted as well.
    host.mRecord->mConfig.mParamOutCount = 4;
    host.mRecord->mConfig.mParamOutIndex = 3;
    host.mRecord->mConfig.mParamOutIncrement = true;
    HostBlock block(512);
    const uint32_t ids[] = {
        TestSupport::ParamId("Volume"), TestSupport::ParamId("Mode"), TestSupport::ParamId("Switch"),
        TestSupport::ParamId("Dup"),    9999 /* unknown */,           TestSupport::ParamId("Unbound")};
    auto fill = [&](int round) {
        block.Clear();
        for (int p = 0; p < 64; ++p)
            block.mChanges.AddChange(ids[p % 6], p * 8, (p + round) % 10 / 10.0);
        // A note-off at an odd e releases the note before it: e = 1 gives pitch 39 + 1 = 40, that
        // of e = 0. The last offset is 31 * 16 = 496, inside the 512 samples.
        for (int e = 0; e < 32; ++e)
            if (e % 2 == 0)
                block.mEvents.AddNoteOn(e * 16, 0, 40 + e, 0.8f);
            else
                block.mEvents.AddNoteOff(e * 16, 0, 39 + e);
    };
    for (int round = 0; round < 8; ++round) { // warm up
        fill(round);
        ASSERT_TRUE(host.mRunner.Process(block.mData));
    }
    uint64_t allocations = 0;
    for (int round = 0; round < 200; ++round) {
        fill(round);
        const float v = round / 200.f;
        host.mExchange->PushParamDataFromProcessorNotify(TestSupport::ParamId("Volume"), &v, 4, host.mEngines);
        // Counting starts after fill and the push, whose allocations belong to the test, and Calls
        // is read before the assertion so that gtest's own work stays out.
        const Tessoly::Testing::ThreadAllocationScope counted;
        const bool ok = host.mRunner.Process(block.mData);
        allocations += static_cast<uint64_t>(counted.Calls());
        ASSERT_TRUE(ok);
    }
    EXPECT_EQ(allocations, 0u);
    // All 32 events of the last block arrived, so a zero count does not come from blocks that did
    // nothing.
    EXPECT_EQ(host.mRecord->mMidiCount, 32u);
}

} // namespace
