// Counts every allocation of the process: once Initialize and SetUpProcessing have run, the
// chain allocates nothing, neither while processing nor when effects, speakers and the reverb
// model are chosen inside a block.
#include <gtest/gtest.h>

#include <random>

#include "basictools/tests/support/AllocationCounter.h"
#include "soundengine/tests/effects_support.h"

using namespace EffectsTest;
using Tessoly::Testing::AllocationScope;

TEST(EffectsAllocation, NothingIsAllocatedAfterSetUp)
{
    for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        auto chain = MakeChain(rate, {{Fx::kParamReverb, 1.0f}, {Fx::kParamVerbMix, 0.5f}});
        // Both effects must already hold their lines, or the count below would say nothing about
        // using them.
        ASSERT_TRUE(chain->GetChorus().HasLines());
        ASSERT_TRUE(chain->GetDelay().HasLine());
        // The buffers have the size of the largest block drawn below and are made before counting
        // starts.
        std::vector<float> left(4096), right(4096);
        std::mt19937 rng(3);
        // Counting begins here, so whatever the test itself allocates has to stand above this
        // line.
        const AllocationScope allocations;
        for (int round = 0; round < 200; ++round) {
            // The selectors step at different paces, so the first 21 rounds meet every pair of
            // effect and speaker. Round 15, for example, takes effect 1, speaker 2 and reverb
            // model 4 with the reverb off.
            chain->GlideParameter(Fx::kParamFxType, Item(round % 7, 7));
            chain->ApplyParameter(Fx::kParamAmpType, Item((round / 7) % 3, 3));
            chain->ApplyParameter(Fx::kParamVerbModel, Item(round % 11, 11));
            chain->ApplyParameter(Fx::kParamReverb, (round % 5) ? 1.0f : 0.0f);
            for (uint32_t index :
                 {Fx::kParamSwell, Fx::kParamFlanger, Fx::kParamChorus, Fx::kParamChorusMix, Fx::kParamDelay,
                  Fx::kParamDelayMix, Fx::kParamPhaser, Fx::kParamVerbMix, Fx::kParamAmpCab, Fx::kParamLesSpeed})
                chain->GlideParameter(index, static_cast<float>(rng() % 100) / 99.0f);
            // Gives 1 to 4096 samples, never an empty block.
            const int n = static_cast<int>(rng() % 4096) + 1;
            for (int i = 0; i < n; ++i)
                left[i] = static_cast<float>(rng() % 200) / 100.0f - 1.0f;
            chain->Process(left.data(), right.data(), n);
        }
        EXPECT_EQ(allocations.Calls(), 0);
    }
}
