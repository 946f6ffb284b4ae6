/*
 * Checks the block convolver against a slow reference and against the stored cabinet responses.
 * NaiveCabinet repeats the whole path in the time domain, including the slot in use at each
 * sample, and the first test feeds both the same noise in calls of uneven length. The other tests
 * look at single properties: the impulse response, size and gain for each rate and slot, the
 * 32-sample block boundary, clearing, and the sharing of spectra between instances.
 */
#include "soundengine/src/data/CabinetResponses.h"
#include "soundengine/src/effects/CabinetConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using Tessoly::Processor::CabinetConvolver;
using Tessoly::Processor::CabinetResponses;

namespace {

// The convolver written out sample by sample: input halved, each 32-sample block convolved in the
// time domain with the slot that was current when the block completed, the sum delayed by one block
// and scaled by the gain of the slot current at output time, then the treble lift.
class NaiveCabinet {
public:
    // Wet and dry are doubled to make up for the halved input, so a dry of 0.5 passes the signal
    // at half level.
    NaiveCabinet(float rate, float wet, float dry) : mRate(rate), mWet(2.0 * wet), mDry(2.0 * dry) {}

    std::vector<double> Run(const std::vector<float>& x, const std::vector<int>& slotAt) const
    {
        const size_t n = x.size();
        // The extra room takes the response tails that run past the end of the input.
        std::vector<double> wet(n + 2048, 0.0);
        // Only full blocks count. Of 6000 samples the last 16 fill none, and with the delay of 32
        // their wet part would fall after the end anyway.
        for (size_t block = 0; (block + 1) * 32 <= n; ++block) {
            // The slot at the block's last sample decides the response for the whole block, even
            // if it changed halfway through.
            const int slot = slotAt[block * 32 + 31];
            const bool longSet = mRate >= 76000.0f;
            const CabinetResponses& r = CabinetResponses::Get();
            const float* h = longSet ? r.LongResponse(slot) : r.ShortResponse(slot);
            const int length = longSet ? CabinetResponses::kLongLength : CabinetResponses::ShortLength(slot);
            for (size_t j = block * 32; j < block * 32 + 32; ++j)
                for (int k = 0; k < length; ++k)
                    wet[j + 32 + static_cast<size_t>(k)] += 0.5 * x[j] * h[k];
        }
        std::vector<double> y(n);
        double lp = 0;
        const double u = 1.0 - std::exp(-10000.0 / 44100.0);
        for (size_t i = 0; i < n; ++i) {
            double level = CabinetConvolver::SlotLevel(slotAt[i]);
            // The response set changes at 76000 Hz itself but the level halves only above it, so
            // exactly 76000 Hz pairs the long responses with the full level.
            if (mRate > 76000.0f)
                level *= 0.5;
            const double v = 0.5 * x[i] * mDry + wet[i] * level * mWet;
            // A one-pole low-pass with a fixed u of about 0.203 at every rate. The next line
            // boosts what lies above it: a steady v ends at 1.45 * v because v - lp goes to 0.
            lp += (v - lp) * u;
            y[i] = ((v - lp) * 1.89 + v) * 1.45;
        }
        return y;
    }

private:
    float mRate;
    double mWet, mDry;
};

struct ReferenceCase {
    float rate;
    float wet, dry;
    bool changeSlots;
};

} // namespace

TEST(AmpCabinetConvolver, EqualsTimeDomainConvolutionWithOneBlockLatency)
{
    const ReferenceCase cases[] = {
        {44100.0f, 0.8f, 0.0f, false},
        {48000.0f, 0.8f, 0.3f, true},
        {76000.0f, 0.8f, 0.0f, false},
        {96000.0f, 0.5f, 0.1f, true},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, slot changes " << c.changeSlots);
        std::mt19937 rng(1234u + static_cast<unsigned>(c.rate));
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        std::uniform_int_distribution<int> callSize(1, 100), slotDraw(0, 15);

        const size_t total = 6000;
        std::vector<float> x(total);
        for (float& v : x)
            v = sample(rng);

        CabinetConvolver conv(c.rate);
        conv.SetCabinetMix(c.wet, c.dry);
        conv.SelectCabinetSlot(7);
        std::vector<float> y = x;
        std::vector<int> slotAt(total);
        for (size_t at = 0; at < total;) {
            // Calls of 1 to 100 samples end at arbitrary places within the 32-sample blocks, so
            // the carried-over block position is tested too.
            const size_t n = std::min<size_t>(static_cast<size_t>(callSize(rng)), total - at);
            if (c.changeSlots && at > 0)
                conv.SelectCabinetSlot(slotDraw(rng));
            // Records the slot for each sample of the call, since the reference needs it both when
            // a block completes and when its output is scaled.
            std::fill(slotAt.begin() + static_cast<long>(at), slotAt.begin() + static_cast<long>(at + n), conv.Slot());
            conv.ProcessCabinet(y.data() + at, static_cast<int>(n));
            at += n;
        }

        const std::vector<double> ref = NaiveCabinet(c.rate, c.wet, c.dry).Run(x, slotAt);
        double peak = 0, worst = 0;
        for (size_t i = 0; i < total; ++i) {
            peak = std::max(peak, std::fabs(ref[i]));
            worst = std::max(worst, std::fabs(ref[i] - y[i]));
        }
        // Guards the relative comparison below: with a silent reference it would prove nothing.
        EXPECT_GT(peak, 0.1);
        EXPECT_LE(worst, 1e-5 * peak);
    }
}

TEST(AmpCabinetConvolver, ImpulseComesOutOneBlockLateAsTheScaledResponse)
{
    CabinetConvolver conv(44100.0f);
    conv.SelectCabinetSlot(3);
    std::vector<float> y(512, 0.0f);
    y[0] = 1.0f;
    conv.ProcessCabinet(y.data(), static_cast<int>(y.size()));

    // Undo the treble lift to see the bare wet path.
    const double u = 1.0 - std::exp(-10000.0 / 44100.0);
    double lp = 0;
    std::vector<double> bare(y.size());
    // Solves the lift equation for v sample by sample. The low-pass state has to be advanced with
    // the recovered v, or the following samples would come out wrong.
    for (size_t i = 0; i < y.size(); ++i) {
        // y = (v * 2.89 - 1.89 * lp_new) * 1.45 with lp_new = lp + (v - lp) * u
        const double v = (y[i] / 1.45 + 1.89 * lp * (1 - u)) / (2.89 - 1.89 * u);
        lp += (v - lp) * u;
        bare[i] = v;
    }
    const float* h = CabinetResponses::Get().ShortResponse(3);
    // The factors are the halved input, the slot gain and the doubled default wet level, 2 * 0.8 =
    // 1.6. Gain() already contains a division by the transform size, which the last factor takes
    // out again.
    const double scale = 0.5 * conv.Gain() * 1.6 * conv.FftSize();
    for (size_t i = 0; i < 32; ++i)
        EXPECT_NEAR(bare[i], 0.0, 1e-12) << i;
    for (size_t i = 32; i < 32 + 371; ++i)
        EXPECT_NEAR(bare[i], scale * h[i - 32], 1e-6) << i;
}

TEST(AmpCabinetConvolver, SlotsAndRatesSetSizeAndGain)
{
    struct Case {
        float rate;
        int slot;
        int expectSlot;
        int fft;
        float level;
    };
    // Gain is level / transform size, so slot 2 at 76001 Hz expects 0.05 / 1024. Slots are limited
    // to 0 to 15, and rates of 0 or below use the short set.
    const Case cases[] = {
        {44100.0f, 0, 0, 512, 0.08f},  {44100.0f, 15, 15, 512, 0.12f}, {44100.0f, 5, 5, 512, 0.08f},
        {44100.0f, 9, 9, 512, 0.08f},  {44100.0f, 13, 13, 512, 0.12f}, {48000.0f, 1, 1, 512, 0.1f},
        {44100.0f, -4, 0, 512, 0.08f}, {44100.0f, 99, 15, 512, 0.12f}, {75999.0f, 2, 2, 512, 0.1f},
        {76000.0f, 2, 2, 1024, 0.1f},  {76001.0f, 2, 2, 1024, 0.05f},  {192000.0f, 14, 14, 1024, 0.06f},
        {0.0f, 1, 1, 512, 0.1f},       {-5.0f, 1, 1, 512, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz slot " << c.slot);
        CabinetConvolver conv(c.rate);
        conv.SelectCabinetSlot(c.slot);
        EXPECT_EQ(conv.Slot(), c.expectSlot);
        EXPECT_EQ(conv.FftSize(), c.fft);
        EXPECT_FLOAT_EQ(conv.Gain(), c.level / static_cast<float>(c.fft));
    }
    // A rate change keeps the slot and moves it to the other set.
    CabinetConvolver conv(44100.0f);
    // Slot 13 goes from 0.12 / 512 to 0.06 / 1024 and back, so nothing of the high rate may stick.
    conv.SelectCabinetSlot(13);
    conv.SetCabinetRate(96000.0f);
    EXPECT_EQ(conv.Slot(), 13);
    EXPECT_EQ(conv.FftSize(), 1024);
    EXPECT_FLOAT_EQ(conv.Gain(), 0.06f / 1024);
    conv.SetCabinetRate(44100.0f);
    EXPECT_EQ(conv.FftSize(), 512);
    EXPECT_FLOAT_EQ(conv.Gain(), 0.12f / 512);
}

TEST(AmpCabinetConvolver, ShortCallsCompleteNoBlockAndClearDropsTheTail)
{
    CabinetConvolver conv(44100.0f);
    std::vector<float> y(31, 0.25f);
    // One sample short of a block, so no convolution has run; the single sample that follows
    // completes it.
    conv.ProcessCabinet(y.data(), 31);
    EXPECT_FALSE(conv.Started());
    for (float v : y)
        EXPECT_NEAR(v, 0.0f, 1e-15f); // nothing ready yet, dry 0
    float one = 0.25f;
    conv.ProcessCabinet(&one, 1);
    EXPECT_TRUE(conv.Started());

    // Feed noise, clear, then silence: nothing of the old signal may come out.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> noise(300);
    for (float& v : noise)
        v = sample(rng);
    // With the 32 samples before, 332 have gone in: ten full blocks and 12 samples of the next.
    // The clear must drop the pending input as well as the tail.
    conv.ProcessCabinet(noise.data(), 300);
    conv.ClearCabinet();
    std::vector<float> silence(1200, 0.0f);
    // The low-pass state shrinks by about 0.797 per sample, so after the 100 skipped samples some
    // 1e-10 of it is left.
    conv.ProcessCabinet(silence.data(), 1200);
    // Only the treble lift's state may still ring for a few samples.
    for (size_t i = 100; i < silence.size(); ++i)
        ASSERT_NEAR(silence[i], 0.0f, 1e-6f) << i;
}

TEST(AmpCabinetConvolver, InstancesShareTheResponseSpectra)
{
    // 44.1 and 48 kHz use the short set, 88.2 and 96 kHz the long one, so pointers must match
    // within a pair and differ between the pairs.
    CabinetConvolver a(48000.0f), b(44100.0f), c(96000.0f), d(88200.0f);
    for (int slot = 0; slot < 16; ++slot) {
        EXPECT_EQ(a.SlotSpectrum(slot), b.SlotSpectrum(slot));
        EXPECT_EQ(c.SlotSpectrum(slot), d.SlotSpectrum(slot));
    }
    EXPECT_NE(a.SlotSpectrum(0), c.SlotSpectrum(0));
}
