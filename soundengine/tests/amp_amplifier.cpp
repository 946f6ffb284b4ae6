/*
 * Tests the whole amplifier from outside, through its settings, its getters and the audio it
 * returns. Most tests build a Rig, set targets, run enough calls for the glides to settle, clear
 * the meters and then measure a second run. Glides advance per call and not per sample, so the
 * number of calls decides how far a setting has moved. The reverb is also tested alone with an
 * impulse, and the last test checks that amplifiers built in parallel threads share one set of
 * cabinet spectra.
 */
#include "soundengine/src/effects/Amplifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using Tessoly::Processor::Amplifier;
using Tessoly::Processor::AmplifierReverb;
using Setting = Tessoly::Processor::Amplifier::Setting;

namespace {

// An amplifier as the engine's Initialize leaves it: cabinet on, one convolver per channel.
struct Rig {
    explicit Rig(float rate = 44100.0f) : amp(rate)
    {
        amp.SetCabinetEnabled(true);
        amp.SetCabinetStereo(true);
    }

    // Runs calls of `block` samples; `source` fills left and right.
    template <typename Source>
    void Run(int calls, int block, Source source)
    {
        // The amplifier works in place, so after Run these buffers hold the output of the last
        // call, which some tests compare directly.
        left.resize(static_cast<size_t>(block));
        right.resize(static_cast<size_t>(block));
        for (int c = 0; c < calls; ++c) {
            for (int i = 0; i < block; ++i)
                source(left[static_cast<size_t>(i)], right[static_cast<size_t>(i)]);
            amp.ProcessAmplifier(left.data(), right.data(), block);
            for (int i = 0; i < block; ++i) {
                // Peaks and energies keep adding up over several Runs until ResetMeters is called,
                // so a measurement has to clear what the warm-up left behind.
                peakLeft = std::max(peakLeft, std::fabs(left[static_cast<size_t>(i)]));
                peakRight = std::max(peakRight, std::fabs(right[static_cast<size_t>(i)]));
                energyLeft += left[static_cast<size_t>(i)] * left[static_cast<size_t>(i)];
                energyRight += right[static_cast<size_t>(i)] * right[static_cast<size_t>(i)];
            }
        }
    }

    void ResetMeters() { peakLeft = peakRight = 0.0f, energyLeft = energyRight = 0.0; }

    Amplifier amp;
    std::vector<float> left, right;
    float peakLeft = 0.0f, peakRight = 0.0f;
    double energyLeft = 0.0, energyRight = 0.0;
};

// The generator lives inside the returned closure, so a seed gives a repeatable signal. With
// rightToo false the right channel is 0 and draws no number, which leaves the left sequence
// different from the stereo one of the same seed.
auto Noise(unsigned seed, float level, bool rightToo = true)
{
    return [rng = std::mt19937(seed), dist = std::uniform_real_distribution<float>(-level, level),
            rightToo](float& l, float& r) mutable {
        l = dist(rng);
        r = rightToo ? dist(rng) : 0.0f;
    };
}

auto Silence()
{
    return [](float& l, float& r) { l = r = 0.0f; };
}

} // namespace

TEST(AmpAmplifier, SettledSettingsReachTheirStages)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Setting setting;
        float value;
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        double (*read)(const Amplifier&);
        double expect;
    };
    // Volume doubles into the output gain after limiting, so 0.5 gives 1, 3.0 gives 2 and a NaN
    // gives 0. Full drive counts as d = 0.8: the hardness uses d squared, 0.64, for about 692, and
    // the preamp gain uses d cubed, 0.512, for about 13.3. Mid spans just 0.6 to 1.
    const Case cases[] = {
        {Setting::Volume, 0.5f, "output gain", [](const Amplifier& a) { return double(a.OutputGain()); }, 1.0},
        {Setting::Volume, 3.0f, "output gain", [](const Amplifier& a) { return double(a.OutputGain()); }, 2.0},
        {Setting::Volume, nan, "output gain", [](const Amplifier& a) { return double(a.OutputGain()); }, 0.0},
        {Setting::Drive, 0.0f, "input gain", [](const Amplifier& a) { return double(a.InputGain()); }, 0.0},
        {Setting::Drive, 1.0f, "preamp hardness", [](const Amplifier& a) { return double(a.PreampStage().Hardness()); },
         std::pow(10.0, 6 * 0.64 - 1)},
        {Setting::Drive, 1.0f, "preamp gain", [](const Amplifier& a) { return double(a.PreampStage().Gain()); },
         0.3 * std::pow(10.0, 4 * 0.512) * std::pow(10.0, 2 * 0.3 - 1)},
        {Setting::Mid, 0.0f, "left mid", [](const Amplifier& a) { return a.Stack(0).Mid(); }, 0.6},
        {Setting::Mid, 0.0f, "right mid", [](const Amplifier& a) { return a.Stack(1).Mid(); }, 0.6},
        {Setting::Mid, 1.0f, "left mid", [](const Amplifier& a) { return a.Stack(0).Mid(); }, 1.0},
        {Setting::Low, 0.2f, "right low", [](const Amplifier& a) { return a.Stack(1).Low(); }, 0.2},
        {Setting::High, 1.0f, "left treble", [](const Amplifier& a) { return a.Stack(0).Treble(); }, 1.0},
        {Setting::Reverb, 0.0f, "reverb wet", [](const Amplifier& a) { return double(a.Reverb().Wet()); }, 0.0},
        {Setting::Reverb, 0.0f, "reverb dry", [](const Amplifier& a) { return double(a.Reverb().Dry()); }, 1.0},
        {Setting::Reverb, 1.0f, "reverb wet", [](const Amplifier& a) { return double(a.Reverb().Wet()); },
         std::sqrt(0.35)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " from " << c.value);
        Rig rig;
        rig.amp.SetAmplifierSetting(c.setting, c.value);
        // Very short calls suffice since only their number matters: after 600 steps the remainder
        // is (10/11)^600, far below the tolerance.
        rig.Run(600, 4, Silence());
        // The tolerance is absolute up to an expected value of 1 and relative above it, so a
        // hardness near 692 may be off by about 0.007.
        EXPECT_NEAR(c.read(rig.amp), c.expect, 1e-5 * std::max(1.0, c.expect));
    }
}

// Each step covers 1/11 of the remaining distance. One call therefore takes the left treble from 0
// to 0.0909, while the right stack already sees the second step, 1 - (10/11)^2 = 0.1736.
TEST(AmpAmplifier, SettingsGlidePerCallAndTheRightStackIsOneStepAhead)
{
    Rig rig;
    rig.amp.SetAmplifierSetting(Setting::High, 1.0f);
    rig.amp.SetAmplifierSetting(Setting::Drive, 1.0f);
    rig.Run(1, 8, Silence());
    EXPECT_NEAR(rig.amp.Stack(0).Treble(), 1.0 / 11.0, 1e-6);
    EXPECT_NEAR(rig.amp.Stack(1).Treble(), 1.0 - std::pow(10.0 / 11.0, 2), 1e-6);
    // The drive takes three steps per call: input gain, then preamp drive, then level.
    EXPECT_NEAR(rig.amp.InputGain(), 1.0 / 11.0, 1e-6);
    // The preamp reads the drive after its second step: d = 0.8 * 0.1736 = 0.139, which gives a
    // hardness of about 0.13.
    const double d = 0.8 * (1.0 - std::pow(10.0 / 11.0, 2));
    EXPECT_NEAR(rig.amp.PreampStage().Hardness(), std::pow(10.0, 6 * d * d - 1), 1e-5);
    // About two thirds of a change after 11 calls.
    rig.amp.SetAmplifierSetting(Setting::Volume, 1.0f);
    // The volume takes one step per call and starts from 0, so 11 calls reach 1 - (10/11)^11 =
    // 0.65 of the target; dividing by 2 removes the factor between volume and output gain.
    rig.Run(11, 8, Silence());
    EXPECT_NEAR(rig.amp.OutputGain() / 2.0, 1.0 - std::pow(10.0 / 11.0, 11), 1e-5);
}

// The drive is left untouched on purpose of the check: its starting value must already mute
// full-scale noise although the volume is fully open.
TEST(AmpAmplifier, DriveZeroSilencesTheAmplifier)
{
    Rig rig;
    rig.amp.SetAmplifierSetting(Setting::Volume, 1.0f);
    rig.Run(100, 64, Noise(1, 1.0f));
    rig.ResetMeters();
    rig.Run(200, 64, Noise(2, 1.0f));
    EXPECT_LT(rig.peakLeft, 1e-5f);
    EXPECT_LT(rig.peakRight, 1e-5f);
}

TEST(AmpAmplifier, LeftOnlyInputReachesBothOutputs)
{
    Rig rig;
    rig.amp.SetAmplifierSetting(Setting::Drive, 0.5f);
    rig.amp.SetAmplifierSetting(Setting::Volume, 0.5f);
    rig.Run(100, 64, Noise(3, 0.5f, false));
    rig.ResetMeters();
    rig.Run(100, 64, Noise(4, 0.5f, false));
    EXPECT_GT(rig.energyLeft, 1.0);
    // The right input is silent, so this energy has to come from the left signal. The buffers must
    // still differ, which rules out a plain copy.
    EXPECT_GT(rig.energyRight, 0.01 * rig.energyLeft);
    EXPECT_NE(rig.left, rig.right);
}

TEST(AmpAmplifier, MonoCabinetGivesBothChannelsTheLeftResult)
{
    Rig rig;
    rig.amp.SetCabinetStereo(false);
    rig.amp.SetAmplifierSetting(Setting::Drive, 0.5f);
    rig.amp.SetAmplifierSetting(Setting::Volume, 0.5f);
    // With noise on the left and nothing on the right, equal outputs show that the left result is
    // used for both channels.
    rig.Run(50, 64, Noise(5, 0.5f, false));
    EXPECT_GT(rig.energyLeft, 1.0);
    EXPECT_EQ(rig.left, rig.right); // reverb 0: its dry path is the same for both
}

TEST(AmpAmplifier, LimiterHoldsASteadyLoudSignalAtFullScale)
{
    struct Case {
        float level;
        bool limits;
    };
    for (const Case& c : {Case{20.0f, true}, Case{0.1f, false}}) {
        SCOPED_TRACE(c.level);
        Rig rig;
        rig.amp.SetAmplifierSetting(Setting::Drive, 0.3f);
        rig.amp.SetAmplifierSetting(Setting::Volume, 0.5f); // output gain 1
        for (Setting tone : {Setting::Low, Setting::Mid, Setting::High})
            rig.amp.SetAmplifierSetting(tone, 1.0f);
        // The phase lives outside the lambda and is captured by reference, so the second Run
        // continues the sine where the first stopped. A phase copied with the lambda would restart
        // and put a jump into the measured part.
        double phase = 0;
        auto sine = [&phase, &c](float& l, float& r) {
            l = r = static_cast<float>(c.level * std::sin(phase));
            phase += 2 * M_PI * 220.0 / 44100.0;
        };
        rig.Run(1000, 64, sine);
        rig.ResetMeters();
        // 300 calls of 64 samples cover about 96 periods of the 220 Hz sine, enough for the peak
        // to be met closely.
        rig.Run(300, 64, sine);
        if (c.limits) {
            EXPECT_GE(rig.amp.LimiterEnvelope(), 0.9999);
            EXPECT_LE(rig.peakLeft, 1.03f); // only the 0.1 ms attack lets a rise through
            EXPECT_GE(rig.peakLeft, 0.97f);
        } else {
            // The quiet case must stay below the limiting point and yet be audible, so a muted
            // amplifier can't pass.
            EXPECT_LT(rig.amp.LimiterEnvelope(), 0.9999);
            EXPECT_GT(rig.peakLeft, 0.01f);
        }
    }
}

TEST(AmpAmplifier, CabinetParametersPickTheirSlot)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float cab, mic;
        int slot;
    };
    // Cabinet and microphone each pick one of four steps, and the slot is 4 * cabinet +
    // microphone: 0.5 and 0.75 give 4 * 2 + 3 = 11. Values outside 0 to 1 are limited, so -2 and 5
    // give 3, and a NaN counts as 0.
    const Case cases[] = {
        {0.0f, 0.0f, 0},    {1.0f, 1.0f, 15}, {0.25f, 0.0f, 4}, {0.5f, 0.75f, 11},
        {0.99f, 0.24f, 12}, {-2.0f, 5.0f, 3}, {nan, nan, 0},    {0.74f, 0.5f, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Amplifier::CabinetSlot(c.cab, c.mic), c.slot) << c.cab << " " << c.mic;

    Rig rig;
    for (int slot = 0; slot < 16; ++slot) {
        const float s = Amplifier::CabinetSetting(slot);
        // The conversion truncates, so a setting even slightly below slot / 15 would land one slot
        // too low.
        EXPECT_EQ(static_cast<int>(15.0f * s), slot);
        rig.amp.SetAmplifierSetting(Setting::Cabinet, s);
        EXPECT_EQ(rig.amp.Cabinet(0).Slot(), slot);
        EXPECT_EQ(rig.amp.Cabinet(1).Slot(), slot);
    }
    rig.amp.SetAmplifierSetting(Setting::Cabinet, Amplifier::CabinetSetting(0));
    EXPECT_FLOAT_EQ(rig.amp.Cabinet(0).Gain(), 0.08f / 512);
    rig.amp.SetAmplifierSetting(Setting::Cabinet, Amplifier::CabinetSetting(15));
    EXPECT_FLOAT_EQ(rig.amp.Cabinet(1).Gain(), 0.12f / 512);
    // The new rate keeps the slot but changes both parts of the gain: the level halves from 0.12
    // to 0.06 and the transform size doubles from 512 to 1024.
    rig.amp.SetAmplifierRate(96000.0f);
    EXPECT_EQ(rig.amp.Cabinet(1).Slot(), 15);
    EXPECT_FLOAT_EQ(rig.amp.Cabinet(1).Gain(), 0.06f / 1024);
}

TEST(AmpAmplifierReverb, CombsEchoAfterTheirLengthAndPassTheDrySignalAtZeroMix)
{
    struct Case {
        float rate;
        int lengths[2][4];
    };
    // A rate of 0 must give the same lengths as 44.1 kHz.
    const Case cases[] = {
        {44100.0f, {{1115, 1217, 1490, 1618}, {1137, 1300, 1512, 1640}}},
        {0.0f, {{1115, 1217, 1490, 1618}, {1137, 1300, 1512, 1640}}},
        {96000.0f, {{2428, 2649, 3244, 3523}, {2476, 2832, 3292, 3571}}},
        {384000.0f, {{9715, 10598, 12979, 14092}, {9907, 11328, 13171, 14284}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        AmplifierReverb reverb(c.rate);
        reverb.SetMix(1.0f);
        for (int ch = 0; ch < 2; ++ch) {
            // Long enough for the longest comb, 14284 samples at 384 kHz.
            std::vector<float> y(16000);
            // A second pass through the shortest comb takes over 2 * 1115 = 2230 samples, past the
            // longest first echo at 1641, so the first echoes stay apart from repeats; the other
            // rates keep the same proportions.
            for (size_t i = 0; i < y.size(); ++i)
                y[i] = reverb.ProcessSample(ch, i == 0 ? 1.0f : 0.0f);
            for (int k = 0; k < 4; ++k) {
                const int length = c.lengths[ch][k];
                EXPECT_EQ(reverb.CombLength(ch, k), length);
                EXPECT_GE(reverb.CombCapacity(ch, k), static_cast<size_t>(length) + 1);
                if (length + 1 < static_cast<int>(y.size())) {
                    EXPECT_NEAR(y[static_cast<size_t>(length) + 1], 0.25f, 1e-6f) << "comb " << k;
                }
            }
            // One sample before the shortest comb's echo the output must still be silent, which
            // pins the delay to length + 1 exactly.
            EXPECT_NEAR(y[static_cast<size_t>(c.lengths[ch][0])], 0.0f, 1e-12f);
        }
    }

    AmplifierReverb dry;
    dry.SetMix(0.0f);
    // The tiny offset shows only for x = 0; next to the other inputs it vanishes in float
    // rounding.
    for (float x : {0.0f, 0.5f, -0.25f, 1.0f})
        EXPECT_EQ(dry.ProcessSample(0, x), x + 1e-18f);
}

TEST(AmpAmplifier, ResetClearsTheCombTailAndHighRatesStayInsideTheCombs)
{
    // Two amplifiers with one history; only one is reset.
    Rig kept(192000.0f), reset(192000.0f);
    for (Rig* rig : {&kept, &reset}) {
        rig->amp.SetAmplifierSetting(Setting::Drive, 0.6f);
        rig->amp.SetAmplifierSetting(Setting::Volume, 0.5f);
        rig->amp.SetAmplifierSetting(Setting::Reverb, 1.0f);
        // Noise is created anew for each rig with the same seed, so both amplifiers receive
        // identical input.
        rig->Run(1500, 128, Noise(6, 0.5f));
        // Down to a rate whose combs are shorter than the positions reached, then far up.
        rig->amp.SetAmplifierRate(44100.0f);
        rig->Run(400, 128, Noise(7, 0.5f));
        rig->amp.SetAmplifierRate(384000.0f);
        rig->Run(400, 128, Noise(8, 0.5f));
    }
    reset.amp.ResetAmplifier();
    for (Rig* rig : {&kept, &reset}) {
        // At 384 kHz the shortest comb holds 9715 samples. The 32 calls skip 4096 of silence and
        // the measured run goes on to 12288, so the kept combs still return old signal inside the
        // window.
        rig->Run(32, 128, Silence()); // past the cabinet's tail
        rig->ResetMeters();
        rig->Run(64, 128, Silence());
    }
    // The kept combs replay the old signal; the reset ones are silent but for the filters' settling.
    EXPECT_GT(kept.peakLeft, 1e-3f);
    EXPECT_LT(reset.peakLeft, 0.01f * kept.peakLeft);
    EXPECT_LT(reset.peakRight, 0.01f * kept.peakRight);
}

TEST(AmpAmplifier, ConcurrentInstancesShareTheirResponses)
{
    // Sized before the threads start, so each one writes its own element and nothing is
    // reallocated; the joins come before the elements are read.
    std::vector<const kiss_fft_cpx*> spectra(6, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < spectra.size(); ++i)
        threads.emplace_back([&spectra, i] {
            // Half of the amplifiers start in the other rate set and then move to 48 kHz, so the
            // shared spectra are reached by both routes at once.
            Amplifier amp(i % 2 ? 48000.0f : 96000.0f);
            amp.SetAmplifierRate(48000.0f);
            spectra[i] = amp.Cabinet(1).SlotSpectrum(4);
        });
    for (std::thread& t : threads)
        t.join();
    // The amplifiers are gone by now, so the pointers are compared and not followed.
    for (const kiss_fft_cpx* p : spectra)
        EXPECT_EQ(p, spectra[0]);
}
