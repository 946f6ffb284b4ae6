/*
 * Checks the generated room responses as data: peak, pre-delay, decay, silent end, loss of highs
 * and independence of the stereo pairs. Each test takes the shared set through Acquire and must
 * hold the pointer for as long as it reads samples, because the last two tests pin down that the
 * set is shared while held and freed afterwards. The expected figures come partly from Describe
 * and partly from fixed bounds here.
 */
#include "soundengine/src/data/RoomResponses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using Tessoly::Processor::RoomResponses;

namespace {

constexpr int kLength = RoomResponses::kLength;

// Sum of squares over [from, to), in double so that the faint tail samples still count.
double Energy(const float* h, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += static_cast<double>(h[i]) * h[i];
    return sum;
}

// Milliseconds to samples at 96 kHz, cut to a whole number: 120 ms gives 11520.
int Ms(double ms) { return static_cast<int>(ms * 96.0); }

} // namespace

TEST(ReverbRoomResponses, EachResponseHasItsStatedShape)
{
    const auto held = RoomResponses::Acquire();
    const RoomResponses& rooms = *held;
    EXPECT_EQ(rooms.Response(-1), nullptr);
    EXPECT_EQ(rooms.Response(RoomResponses::kCount), nullptr);
    for (int k = 0; k < RoomResponses::kCount; ++k) {
        SCOPED_TRACE(RoomResponses::Describe(k).mName);
        const RoomResponses::Room& room = RoomResponses::Describe(k);
        const float* h = rooms.Response(k);
        ASSERT_NE(h, nullptr);

        // One largest sample, where and as large as stated.
        int peak = 0;
        // The strict comparison keeps the first of equal peaks; the loop further down then rules
        // out a second one of the same size.
        for (int i = 1; i < kLength; ++i)
            if (std::fabs(h[i]) > std::fabs(h[peak]))
                peak = i;
        EXPECT_EQ(peak, room.mPeakIndex);
        // The stated value is compared with its sign, so the largest sample must also be positive.
        EXPECT_EQ(h[peak], room.mPeakValue);
        for (int i = 0; i < kLength; ++i) {
            if (i == peak)
                continue;
            ASSERT_LT(std::fabs(h[i]), room.mPeakValue) << i;
        }
        if (k <= 2) {
            // Pre-delayed rooms: silence, then the first strong reflection at about 5,200 samples.
            EXPECT_NEAR(peak, 5200, 100);
            // The sample right before the peak is left out and may already be non-zero. 5,200
            // samples are about 54 ms.
            for (int i = 0; i < peak - 1; ++i)
                ASSERT_EQ(h[i], 0.0f) << i;
        } else {
            EXPECT_LT(peak, 10);
        }

        // Below 1e-4 from a point between about 1.1 and 2.2 seconds, exact zeros at the end.
        int lastLoud = 0;
        for (int i = 0; i < kLength; ++i)
            if (std::fabs(h[i]) >= 1e-4f)
                lastLoud = i;
        EXPECT_LT(lastLoud, static_cast<int>(room.mDecaySeconds * RoomResponses::kRate));
        EXPECT_GE(room.mDecaySeconds, 1.1);
        EXPECT_LE(room.mDecaySeconds, 2.2);
        EXPECT_GT(lastLoud / RoomResponses::kRate, 1.05);
        // Ensures that at least one sample is left for the zero check.
        ASSERT_LT(room.mSilentFrom, kLength);
        for (int i = room.mSilentFrom; i < kLength; ++i)
            ASSERT_EQ(h[i], 0.0f) << i;

        // A room, not an echo: the energy falls steadily from one 100 ms window to the next.
        const int onset = peak + Ms(120.0);
        double previous = Energy(h, onset, onset + Ms(100.0));
        // Windows of 9600 samples follow each other without overlap, each compared with the one
        // before. They stop at 80 % of the stated decay: for 2.0 s, before sample 153600.
        for (int w = onset + Ms(100.0); w + Ms(100.0) < static_cast<int>(room.mDecaySeconds * 96000 * 0.8);
             w += Ms(100.0)) {
            const double now = Energy(h, w, w + Ms(100.0));
            EXPECT_LT(now, previous) << "window at " << w;
            previous = now;
        }
    }
}

TEST(ReverbRoomResponses, HighsDieAwayFasterThanLows)
{
    // First difference as a crude high-pass: its share of the energy shrinks along the tail.
    const auto held = RoomResponses::Acquire();
    const float* h = held->Response(0);
    // Dividing by the energy of the same stretch removes the decay itself, so only the spectrum
    // counts. A steady 1 kHz tone would give about 0.004, one of 10 kHz about 0.41.
    auto highShare = [h](int from, int to) {
        double high = 0.0;
        for (int i = from + 1; i < to; ++i)
            high += (h[i] - h[i - 1]) * static_cast<double>(h[i] - h[i - 1]);
        return high / Energy(h, from, to);
    };
    const int onset = RoomResponses::Describe(0).mPeakIndex + Ms(150.0);
    EXPECT_LT(highShare(onset + Ms(800.0), onset + Ms(1000.0)), 0.5 * highShare(onset, onset + Ms(200.0)));
}

TEST(ReverbRoomResponses, StereoPairsAreDecorrelated)
{
    const auto held = RoomResponses::Acquire();
    const RoomResponses& rooms = *held;
    // Left responses 3, 5, 7 and 9 pair with right responses 4, 6, 8 and 10.
    for (int left = 3; left <= 9; left += 2) {
        const float* l = rooms.Response(left);
        const float* r = rooms.Response(left + 1);
        const int from = Ms(20.0), to = Ms(600.0);
        double lr = 0.0;
        for (int i = from; i < to; ++i)
            lr += static_cast<double>(l[i]) * r[i];
        // Normalised, so level does not matter: 1 means identical, 0 unrelated. The absolute value
        // below also catches a channel that is merely the other one inverted.
        const double correlation = lr / std::sqrt(Energy(l, from, to) * Energy(r, from, to));
        EXPECT_LT(std::fabs(correlation), 0.1) << "pair " << left;
    }
}

TEST(ReverbRoomResponses, OneSetSharedWhileHeldEvenWhenAskedConcurrently)
{
    // Held to the end of the test, so the set cannot be freed and rebuilt between the threads'
    // requests.
    const auto held = RoomResponses::Acquire();
    std::vector<std::shared_ptr<const RoomResponses>> seen(6);
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back([&s] { s = RoomResponses::Acquire(); });
    for (auto& t : threads)
        t.join();
    for (const auto& s : seen)
        EXPECT_EQ(s.get(), held.get());
}

// Nobody keeps the 11.5 MB once the slots are made: the next request builds them again, alike.
TEST(ReverbRoomResponses, FreedWhenTheLastHolderLetsGo)
{
    // A weak pointer sees whether the set still lives without keeping it alive itself.
    std::weak_ptr<const RoomResponses> watch;
    std::vector<float> first;
    {
        const auto held = RoomResponses::Acquire();
        watch = held;
        // Copied out, because the set's own samples are gone once `held` leaves this scope.
        first.assign(held->Response(5), held->Response(5) + RoomResponses::kLength);
    }
    EXPECT_TRUE(watch.expired());
    const auto again = RoomResponses::Acquire();
    // Exact equality: building the set twice must give the same samples.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), again->Response(5)));
}
