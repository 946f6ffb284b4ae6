/*
 * Checks the per-rate reverb slots against what they are built from: the stored responses at 96
 * kHz, and an independent conversion at 48 kHz. The tests go from the pure calculations, slot
 * length and segment layout, to complete sets, then to rates that give empty or tiny slots, and
 * last to the sets shared through ForRate. Sets built with kResponsesToo keep their samples for
 * comparison, while a shared set holds only spectra and direct taps and has to recompute a
 * response on request.
 */
#include "soundengine/src/effects/ReverbSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "soundengine/src/data/RoomResponses.h"
#include "soundengine/src/effects/SampleRateConverter.h"

using Tessoly::Processor::ReverbSlots;
using Tessoly::Processor::RoomResponses;
using Tessoly::Processor::SampleRateConverter;

namespace {

// Which stored response fills channel 0 and channel 1 of each slot (-1: none).
constexpr int kSource[ReverbSlots::kSlotCount][2] = {{0, -1}, {1, -1}, {2, -1}, {4, -1}, {6, -1}, {8, -1},
                                                     {9, -1}, {3, 4},  {5, 6},  {7, 8},  {9, 10}};

} // namespace

TEST(ReverbSlots, SlotLengthIsTheNearestWholeSampleCount)
{
    struct Case {
        double rate;
        int length;
    };
    // Lengths scale from 262144 samples at 96000 Hz: 44100 Hz gives 262144 * 44100 / 96000 =
    // 120422.4, so 120422. One hertz above 1536000, zero, negative rates and NaN all give 0.
    for (const Case& c :
         {Case{44100.0, 120422}, Case{48000.0, 131072}, Case{96000.0, 262144}, Case{192000.0, 524288},
          Case{1536000.0, 4194304}, Case{1536001.0, 0}, Case{40.0, 109}, Case{0.0, 0}, Case{-48000.0, 0}, Case{NAN, 0}})
        EXPECT_EQ(ReverbSlots::SlotLength(c.rate), c.length) << c.rate;
}

TEST(ReverbSlots, LayoutGrowsFromDirectTapsToTheLargestTransform)
{
    using L = ReverbSlots::SegmentLayout;
    const std::vector<ReverbSlots::SegmentLayout> layout = ReverbSlots::Layout(131072);
    // Each row starts where the one before ends, as in 256 + 768 = 1024, and the last ends at 4096
    // + 126976 = 131072. A partition covers half its transform, so the last row needs 126976 /
    // 4096 = 31 of them.
    const std::vector<L> want = {{0, 64, 0, 1, 0},
                                 {64, 192, 128, 3, 16},
                                 {256, 768, 512, 3, 64},
                                 {1024, 3072, 2048, 3, 256},
                                 {4096, 126976, 8192, 31, 0}};
    // Fatal on a mismatch, because the loop below indexes both vectors by the size of one.
    ASSERT_EQ(layout.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(layout[i].mOffset, want[i].mOffset) << i;
        EXPECT_EQ(layout[i].mLength, want[i].mLength) << i;
        EXPECT_EQ(layout[i].mFftSize, want[i].mFftSize) << i;
        EXPECT_EQ(layout[i].mPartitions, want[i].mPartitions) << i;
        EXPECT_EQ(layout[i].mLeadIn, want[i].mLeadIn) << i;
    }
    // Short responses: all direct up to 128 taps (every tap stored), else direct 64 and the rest.
    EXPECT_TRUE(ReverbSlots::Layout(0).empty());
    EXPECT_EQ(ReverbSlots::Layout(128).size(), 1u);
    EXPECT_EQ(ReverbSlots::Layout(128)[0].mLength, 128);
    // One tap over the limit shortens the direct part from 128 to 64 taps and leaves the other 65
    // to transform segments.
    EXPECT_EQ(ReverbSlots::Layout(129)[0].mLength, 64);

    // Any length: the segments tile the response, and each block's result lands no earlier than
    // the block is complete (a segment starts at least one block in), so nothing is late.
    for (int length = 1; length < 40000; length = length * 5 / 4 + 1) {
        const auto segments = ReverbSlots::Layout(length);
        int covered = 0;
        for (size_t i = 0; i < segments.size(); ++i) {
            const auto& s = segments[i];
            EXPECT_EQ(s.mOffset, covered) << length;
            covered += s.mLength;
            // The first segment is the direct one with no transform, so the block rules below do
            // not apply to it.
            if (i == 0)
                continue;
            EXPECT_LE(s.mFftSize, ReverbSlots::kLargestFftSize);
            EXPECT_GE(s.mOffset, s.mFftSize / 2) << length;
            // The last partition may be only partly filled, hence at least rather than equal.
            EXPECT_GE(s.mPartitions * s.mFftSize / 2, s.mLength) << length;
        }
        EXPECT_EQ(covered, length);
        EXPECT_LE(segments[0].mLength, ReverbSlots::kMaxDirectTaps);
    }
}

TEST(ReverbSlots, At96KilohertzTheSlotsAreTheStoredResponses)
{
    const ReverbSlots slots(96000.0, ReverbSlots::Keep::kResponsesToo);
    EXPECT_TRUE(slots.Complete());
    // The handle stays in scope for the whole test because the reference and the sample pointers
    // below refer to what it holds.
    const auto held = RoomResponses::Acquire();
    const RoomResponses& stored = *held;
    for (int j = 0; j < ReverbSlots::kSlotCount; ++j) {
        const ReverbSlots::Slot& slot = slots.GetSlot(j);
        // Fatal on a mismatch: the channel count bounds the loop below, which would otherwise look
        // up response -1 for a one-channel slot.
        ASSERT_EQ(slot.mChannels, j < 7 ? 1 : 2) << j;
        EXPECT_TRUE(slots.Usable(j));
        EXPECT_EQ(slot.mStereo, j >= 7);
        for (int c = 0; c < slot.mChannels; ++c) {
            const float* want = stored.Response(kSource[j][c]);
            const std::vector<float>& got = slot.mSamples[c];
            ASSERT_EQ(got.size(), static_cast<size_t>(RoomResponses::kLength));
            EXPECT_TRUE(std::equal(got.begin(), got.end(), want)) << "slot " << j << " channel " << c;
        }
    }
    // Valid indices are 0 to 10; Usable has to answer false outside them.
    EXPECT_FALSE(slots.Usable(11));
    EXPECT_FALSE(slots.Usable(-1));
}

TEST(ReverbSlots, At48KilohertzTheSlotsAreConvertedAndScaledByTwo)
{
    const ReverbSlots slots(48000.0, ReverbSlots::Keep::kResponsesToo);
    ASSERT_TRUE(slots.Complete());
    // An independent conversion of response 6 (slot 4) with the same converter settings.
    SampleRateConverter converter;
    converter.SetUpConverter(64, 32);
    converter.SetConverterRates(96000.0, 48000.0);
    std::vector<double> converted;
    const auto held = RoomResponses::Acquire();
    const float* source = held->Response(6);
    std::vector<double> out(70000);
    // Four blocks of 65536 cover the whole response. Zeros follow for as long as the converter
    // still owes output, which pushes the tail out of its filter. The result may run past 131072
    // samples, and the comparison ignores the excess.
    for (int start = 0; converted.size() < 131072; start += 65536) {
        double* area = converter.InputArea(65536, 1);
        for (int i = 0; i < 65536; ++i)
            area[i] = start + i < RoomResponses::kLength ? source[start + i] : 0.0;
        const int got = converter.Convert(out.data(), 65536, static_cast<int>(out.size()), 1);
        converted.insert(converted.end(), out.begin(), out.begin() + got);
    }
    const std::vector<float>& slot = slots.GetSlot(4).mSamples[0];
    ASSERT_EQ(slot.size(), 131072u);
    // Half the rate leaves half as many taps, so each is scaled by 96000 / 48000 = 2 to keep the
    // gain of the response.
    for (size_t i = 0; i < slot.size(); ++i)
        ASSERT_NEAR(slot[i], 2.0 * converted[i], 1e-7) << i;

    // The two-channel slots share their partners' converted channels.
    for (int j = 7; j <= 10; ++j) {
        // Slots 7 to 9 have the partner's response in channel 1, slot 10 in channel 0: slot 7 is
        // made of responses 3 and 4, and slot 3 holds 4, while slot 10 starts with 9, which slot 6
        // holds.
        const int partnerChannel = j == 10 ? 0 : 1;
        EXPECT_EQ(slots.GetSlot(j).mSamples[partnerChannel], slots.GetSlot(j - 4).mSamples[0]) << j;
    }
}

TEST(ReverbSlots, RatesOutOfReachLeaveEverySlotEmpty)
{
    // 0.1 Hz is positive but still fails, since 262144 * 0.1 / 96000 is about 0.27 and rounds to
    // no samples.
    for (double rate : {1536001.0, 0.0, -1.0, 0.1}) {
        const ReverbSlots slots(rate);
        EXPECT_FALSE(slots.Complete()) << rate;
        for (int j = 0; j < ReverbSlots::kSlotCount; ++j)
            EXPECT_FALSE(slots.Usable(j)) << rate;
    }
}

TEST(ReverbSlots, VeryLowRatesGiveShortResponsesThatStayInsideTheirTaps)
{
    // 40 Hz: 109 samples, all of them direct taps.
    const ReverbSlots slots(40.0, ReverbSlots::Keep::kResponsesToo);
    ASSERT_TRUE(slots.Complete());
    ASSERT_EQ(slots.Length(), 109);
    const ReverbSlots::Slot& slot = slots.GetSlot(7);
    ASSERT_EQ(slot.mDirectLength, 109);
    EXPECT_TRUE(slot.mSegments.empty());
    // The direct taps are stored last sample first, so tap 0 is sample 108 and tap 108 is sample
    // 0.
    for (int k = 0; k < 109; ++k)
        EXPECT_EQ(slot.mDirectReversed[1][k], slot.mSamples[1][static_cast<size_t>(108 - k)]);
}

TEST(ReverbSlots, OneSetPerRateIsSharedWhileSomeoneHoldsIt)
{
    auto first = ReverbSlots::ForRate(44100.0);
    auto second = ReverbSlots::ForRate(44100.0);
    // Both handles are alive here, which is what makes the sharing observable.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_NE(ReverbSlots::ForRate(1536001.0), nullptr);
    // Rates that cannot be served share one empty set. NaN is included although it compares
    // unequal even to itself.
    EXPECT_EQ(ReverbSlots::ForRate(1536001.0).get(), ReverbSlots::ForRate(NAN).get());
    // 11 slots of 120,422 samples (15 channels): their spectra take about twice as much.
    EXPECT_LT(first->MemoryBytes(), 40u * 1024 * 1024);
    // Seven one-channel and four two-channel slots make 15 channels, or about 7.2 million bytes as
    // plain floats, which the spectra must exceed.
    EXPECT_GT(first->MemoryBytes(), 15u * 120422 * sizeof(float));
}

// The shared slots keep their spectra only; a response asked for is made again, the same as
// the one the spectra were made from, and the spectra do not depend on what was kept.
TEST(ReverbSlots, SharedSlotsKeepOnlyTheirSpectraAndMakeAResponseAgain)
{
    const auto shared = ReverbSlots::ForRate(44100.0);
    const ReverbSlots kept(44100.0, ReverbSlots::Keep::kResponsesToo);
    for (int j = 0; j < ReverbSlots::kSlotCount; ++j) {
        SCOPED_TRACE(j);
        const ReverbSlots::Slot& slot = shared->GetSlot(j);
        ASSERT_TRUE(shared->Usable(j));
        EXPECT_TRUE(slot.mSamples[0].empty() && slot.mSamples[1].empty());
        EXPECT_EQ(slot.mStereo, kept.GetSlot(j).mStereo);
        ASSERT_EQ(slot.mSegments.size(), kept.GetSlot(j).mSegments.size());
        // Compared exactly, without a tolerance: keeping the samples must not change the spectra
        // at all.
        for (size_t s = 0; s < slot.mSegments.size(); ++s)
            EXPECT_EQ(slot.mSegments[s].mSpectra, kept.GetSlot(j).mSegments[s].mSpectra);
    }
    EXPECT_EQ(shared->Response(9, 1), kept.GetSlot(9).mSamples[1]);
    EXPECT_EQ(shared->Response(2, 0), kept.GetSlot(2).mSamples[0]);
    EXPECT_TRUE(shared->Response(2, 1).empty()) << "a one-channel slot";
    // Index 11 is one past the last slot; the answer is an empty response, as for a missing
    // channel.
    EXPECT_TRUE(shared->Response(11, 0).empty());
}
