// Counts every allocation of the process, so the reverb's processing can be shown to allocate
// nothing across model changes and resets, and a further instance's memory can be measured.
#include "soundengine/src/effects/ReverbConvolver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "basictools/tests/support/AllocationCounter.h"
#include "soundengine/src/data/RoomResponses.h"

using Tessoly::Processor::ReverbConvolver;
using Tessoly::Processor::RoomResponses;
using Tessoly::Testing::AllocationScope;
using Tessoly::Testing::LiveBytes;

TEST(ReverbAllocation, ProcessingAllocatesNothingAcrossModelChangesAndResets)
{
    for (double rate : {48000.0, 192000.0}) {
        SCOPED_TRACE(rate);
        ReverbConvolver reverb;
        ASSERT_TRUE(reverb.SetUpProcessing(rate));
        std::vector<float> left(20000), right(20000);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        std::uniform_int_distribution<int> size(1, 2000), model(0, ReverbConvolver::kModelCount);

        const AllocationScope allocations;
        for (int call = 0; call < 400; ++call) {
            if (call % 9 == 0)
                reverb.SelectModel(model(random)); // 11 unbinds
            if (call % 23 == 0)
                reverb.Reset();
            const int n = call % 50 == 0 ? 20000 : size(random);
            for (int i = 0; i < n; ++i)
                left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = sample(random);
            if (call % 2 == 0) {
                const float* channels[2] = {left.data(), right.data()};
                const int fed = reverb.Feed(channels, n, reverb.Model() > 6 ? 2 : 1);
                reverb.Consume(reverb.Available(fed));
            } else {
                reverb.ProcessAdding(left.data(), reverb.Model() > 6 ? right.data() : nullptr, left.data(),
                                     right.data(), n, 0.5f);
            }
        }
        EXPECT_EQ(allocations.Calls(), 0);
    }
}

TEST(ReverbAllocation, AFurtherInstanceAtTheSameRateCostsLittle)
{
    const long beforeResponses = LiveBytes();
    auto rooms = RoomResponses::Acquire(); // held here, so that they are counted apart
    const long responseBytes = LiveBytes() - beforeResponses;

    const long start = LiveBytes();
    ReverbConvolver first;
    ASSERT_TRUE(first.SetUpProcessing(48000.0));
    const long firstBytes = LiveBytes() - start;

    ReverbConvolver second;
    ASSERT_TRUE(second.SetUpProcessing(48000.0));
    const long secondBytes = LiveBytes() - start - firstBytes;

    // The first holds the slots' spectra for the rate (of their audible pieces only); the second
    // only its own history.
    EXPECT_GT(firstBytes, 10L * 1024 * 1024);
    EXPECT_LT(firstBytes, 40L * 1024 * 1024);
    EXPECT_LT(secondBytes, 8L * 1024 * 1024);
    std::printf("reverb memory held at 48 kHz: room responses %.1f MB (if built here), first instance %.1f MB, "
                "a further one %.1f MB\n",
                responseBytes / 1048576.0, firstBytes / 1048576.0, secondBytes / 1048576.0);
}
