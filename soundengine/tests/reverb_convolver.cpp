#include "soundengine/src/effects/ReverbConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "soundengine/src/data/RoomResponses.h"

using Tessoly::Processor::ReverbConvolver;
using Tessoly::Processor::ReverbSlots;
using Tessoly::Processor::RoomResponses;

namespace {

using Signal = std::vector<float>;

// The plain convolution in double precision: the first `length` samples of x * h.
Signal Reference(const Signal& x, const std::vector<float>& h, size_t length)
{
    std::vector<double> y(length, 0.0);
    for (size_t i = 0; i < x.size() && i < length; ++i) {
        if (x[i] == 0.0f)
            continue;
        const size_t n = std::min(h.size(), length - i);
        for (size_t k = 0; k < n; ++k)
            y[i + k] += static_cast<double>(x[i]) * h[k];
    }
    return Signal(y.begin(), y.end());
}

// Sparse test input: a burst of noise, then single clicks spread over the response's length,
// so that every segment and every partition sees signal without an all too slow reference.
Signal SparseInput(size_t length, size_t burst, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    Signal x(length, 0.0f);
    for (size_t i = 0; i < burst && i < length; ++i)
        x[i] = uniform(random);
    if (burst + 1 < length) {
        std::uniform_int_distribution<size_t> where(burst, length - 1);
        for (int c = 0; c < 24; ++c)
            x[where(random)] = uniform(random);
    }
    return x;
}

struct Wet {
    Signal left;
    Signal right;
};

// Through Feed / Available / Outputs / Consume with random call sizes from 1 to maxCall.
Wet RunBlocks(ReverbConvolver& reverb, const Signal& in0, const Signal* in1, int maxCall, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> size(1, maxCall);
    Wet wet;
    for (size_t at = 0; at < in0.size();) {
        const int n = std::min<int>(size(random), static_cast<int>(in0.size() - at));
        const float* channels[2] = {in0.data() + at, in1 != nullptr ? in1->data() + at : nullptr};
        const int taken = reverb.Feed(channels, n, in1 != nullptr ? 2 : 1);
        EXPECT_EQ(taken, n);
        const int ready = reverb.Available(n);
        EXPECT_EQ(ready, n); // zero latency: every sample fed is ready at once
        wet.left.insert(wet.left.end(), reverb.Outputs()[0], reverb.Outputs()[0] + ready);
        wet.right.insert(wet.right.end(), reverb.Outputs()[1], reverb.Outputs()[1] + ready);
        reverb.Consume(ready);
        at += static_cast<size_t>(n);
    }
    return wet;
}

// Through ProcessAdding, in place, with calls longer than kMaxBlock as well.
Wet RunAdding(ReverbConvolver& reverb, const Signal& in0, const Signal* in1, int maxCall, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> size(1, maxCall);
    Wet wet{in0, in1 != nullptr ? *in1 : in0};
    for (size_t at = 0; at < in0.size();) {
        const int n = std::min<int>(size(random), static_cast<int>(in0.size() - at));
        float* l = wet.left.data() + at;
        float* r = wet.right.data() + at;
        reverb.ProcessAdding(l, in1 != nullptr ? r : nullptr, l, r, n, 1.0f);
        at += static_cast<size_t>(n);
    }
    for (size_t i = 0; i < in0.size(); ++i) { // leave only the wet part
        wet.left[i] -= in0[i];
        wet.right[i] -= in1 != nullptr ? (*in1)[i] : in0[i];
    }
    return wet;
}

void ExpectClose(const Signal& got, const Signal& want, double relative, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    double peak = 0.0, worst = 0.0;
    size_t worstAt = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        peak = std::max(peak, std::fabs(static_cast<double>(want[i])));
        const double e = std::fabs(static_cast<double>(got[i]) - want[i]);
        if (e > worst) {
            worst = e;
            worstAt = i;
        }
    }
    EXPECT_LE(worst, relative * peak) << what << ": worst error at sample " << worstAt << " of " << want.size();
}

std::vector<float> Channel(const ReverbConvolver& reverb, int model, int c)
{
    return reverb.Slots()->Response(model, c);
}

class ReverbConvolverAtRate : public testing::TestWithParam<double> {};

} // namespace

TEST_P(ReverbConvolverAtRate, EqualsTheReferenceConvolutionWithZeroLatency)
{
    ReverbConvolver reverb;
    ASSERT_TRUE(reverb.SetUpProcessing(GetParam()));
    const size_t n = static_cast<size_t>(reverb.Slots()->Length());
    const size_t length = n + 5000;
    const Signal x = SparseInput(length, 300, 5u);

    // A one-channel model, fed one input, in small random blocks.
    ASSERT_TRUE(reverb.SelectModel(2));
    const Wet mono = RunBlocks(reverb, x, nullptr, 700, 1u);
    ExpectClose(mono.left, Reference(x, Channel(reverb, 2, 0), length), 2e-5, "model 2");

    // A two-channel model, the same signal on both inputs as the effect chain feeds it, in blocks
    // up to twice the largest single feed.
    ASSERT_TRUE(reverb.SelectModel(9));
    const Wet stereo = RunAdding(reverb, x, &x, 2 * ReverbConvolver::kMaxBlock, 2u);
    ExpectClose(stereo.left, Reference(x, Channel(reverb, 9, 0), length), 2e-5, "model 9 left");
    ExpectClose(stereo.right, Reference(x, Channel(reverb, 9, 1), length), 2e-5, "model 9 right");
}

INSTANTIATE_TEST_SUITE_P(Rates, ReverbConvolverAtRate, testing::Values(44100.0, 48000.0, 96000.0, 192000.0));

TEST(ReverbConvolver, AnImpulseComesOutAsTheResponseFromTheSameSample)
{
    ReverbConvolver reverb;
    ASSERT_TRUE(reverb.SetUpProcessing(96000.0));
    Signal impulse(RoomResponses::kLength + 1000, 0.0f);
    impulse[0] = 1.0f;
    // Model 0: one channel; model 7 with the same signal on both inputs: response 3 left, 4 right.
    ASSERT_TRUE(reverb.SelectModel(0));
    const Wet mono = RunBlocks(reverb, impulse, nullptr, 512, 3u);
    ASSERT_TRUE(reverb.SelectModel(7));
    const Wet stereo = RunBlocks(reverb, impulse, &impulse, 512, 4u);
    struct Case {
        const Signal* got;
        int response;
    };
    for (const Case& c : {Case{&mono.left, 0}, Case{&stereo.left, 3}, Case{&stereo.right, 4}}) {
        const auto held = RoomResponses::Acquire();
        const float* h = held->Response(c.response);
        for (int i = 0; i < RoomResponses::kLength; ++i)
            ASSERT_NEAR((*c.got)[static_cast<size_t>(i)], h[i], 2e-6) << "response " << c.response << " sample " << i;
        for (size_t i = RoomResponses::kLength; i < c.got->size(); ++i)
            ASSERT_NEAR((*c.got)[i], 0.0f, 1e-6) << "response " << c.response << " sample " << i;
    }
}

TEST(ReverbConvolver, DifferentInputsReachTheirOwnChannels)
{
    ReverbConvolver reverb;
    ASSERT_TRUE(reverb.SetUpProcessing(48000.0));
    const size_t length = 12000;
    const Signal a = SparseInput(length, 2000, 8u);
    const Signal b = SparseInput(length, 1500, 9u);
    // Two-channel model: left input with the left response, right with the right. One-channel
    // model fed two inputs: each input with the one response.
    struct Case {
        int model;
        int rightChannel;
    };
    for (const Case& c : {Case{10, 1}, Case{4, 0}}) {
        ASSERT_TRUE(reverb.SelectModel(c.model));
        EXPECT_EQ(reverb.OutputChannels(2), 2);
        const Wet wet = RunBlocks(reverb, a, &b, 300, 10u);
        ExpectClose(wet.left, Reference(a, Channel(reverb, c.model, 0), length), 2e-5, "left");
        ExpectClose(wet.right, Reference(b, Channel(reverb, c.model, c.rightChannel), length), 2e-5, "right");
    }
    EXPECT_EQ(reverb.OutputChannels(1), 1);
}

TEST(ReverbConvolver, NearSilentInputOnlyPassesTheDirectTaps)
{
    ReverbConvolver reverb;
    ASSERT_TRUE(reverb.SetUpProcessing(48000.0));
    ASSERT_TRUE(reverb.SelectModel(3));
    // Within 1e-6 everywhere: the frequency-domain segments take it for silence.
    Signal x = SparseInput(20000, 20000, 12u);
    for (float& v : x)
        v *= 0.9e-6f;
    const Wet wet = RunBlocks(reverb, x, nullptr, 1000, 13u);
    const std::vector<float> response = Channel(reverb, 3, 0);
    const std::vector<float> direct(response.begin(), response.begin() + 64);
    ExpectClose(wet.left, Reference(x, direct, x.size()), 1e-5, "direct taps only");
}

TEST(ReverbConvolver, ModelChangesAndResetsForgetThePast)
{
    ReverbConvolver reverb;
    ASSERT_TRUE(reverb.SetUpProcessing(48000.0));
    const Signal noise = SparseInput(30000, 30000, 14u);
    Signal impulse(140000, 0.0f);
    impulse[0] = 0.5f;
    auto expectCleanImpulse = [&](int model, const char* what) {
        const Wet wet = RunBlocks(reverb, impulse, nullptr, 4096, 15u);
        ExpectClose(wet.left, Reference(impulse, Channel(reverb, model, 0), impulse.size()), 2e-5, what);
    };

    ASSERT_TRUE(reverb.SelectModel(1));
    RunBlocks(reverb, noise, nullptr, 512, 16u);
    ASSERT_TRUE(reverb.SelectModel(5)); // mid-stream: nothing of model 1's tail may remain
    expectCleanImpulse(5, "after a model change");

    RunBlocks(reverb, noise, nullptr, 512, 17u);
    reverb.Reset(); // the reverb switched on again
    expectCleanImpulse(5, "after a reset");

    EXPECT_FALSE(reverb.SelectModel(ReverbConvolver::kNoModel));
    EXPECT_FALSE(reverb.SelectModel(-3));
    const Wet none = RunBlocks(reverb, noise, nullptr, 512, 18u);
    EXPECT_TRUE(std::all_of(none.left.begin(), none.left.end(), [](float v) { return v == 0.0f; }));
}

TEST(ReverbConvolver, SetUpKeepsTheModelAcrossRateChanges)
{
    ReverbConvolver reverb;
    EXPECT_FALSE(reverb.SelectModel(6)); // not set up yet: nothing usable
    EXPECT_FALSE(reverb.SlotUsable(6));
    ASSERT_TRUE(reverb.SetUpProcessing(44100.0));
    EXPECT_EQ(reverb.Model(), 6);
    EXPECT_TRUE(reverb.SlotUsable(6));

    // Beyond the highest rate every slot is empty: set-up reports it and the reverb stays silent.
    EXPECT_FALSE(reverb.SetUpProcessing(1536001.0));
    for (int model = 0; model < ReverbConvolver::kModelCount; ++model)
        EXPECT_FALSE(reverb.SlotUsable(model)) << model;
    EXPECT_FALSE(reverb.SelectModel(6));
    const Signal noise = SparseInput(5000, 5000, 19u);
    const Wet wet = RunBlocks(reverb, noise, nullptr, 512, 20u);
    EXPECT_TRUE(std::all_of(wet.left.begin(), wet.left.end(), [](float v) { return v == 0.0f; }));

    ASSERT_TRUE(reverb.SetUpProcessing(48000.0));
    EXPECT_TRUE(reverb.SelectModel(6));
}

TEST(ReverbConvolver, FeedTakesNoMoreThanItCanHold)
{
    ReverbConvolver reverb;
    const float* channels[2] = {nullptr, nullptr};
    Signal x(3 * ReverbConvolver::kMaxBlock, 0.25f);
    channels[0] = x.data();
    EXPECT_EQ(reverb.Feed(channels, 100, 1), 0); // not set up
    ASSERT_TRUE(reverb.SetUpProcessing(48000.0));
    reverb.SelectModel(0);
    EXPECT_EQ(reverb.Feed(channels, 3 * ReverbConvolver::kMaxBlock, 1), ReverbConvolver::kMaxBlock);
    EXPECT_EQ(reverb.Feed(channels, 10, 1), 0);
    EXPECT_EQ(reverb.Available(100), 100);
    EXPECT_EQ(reverb.Available(-1), 0);
    reverb.Consume(ReverbConvolver::kMaxBlock - 5);
    EXPECT_EQ(reverb.Available(100), 5);
    EXPECT_EQ(reverb.Feed(channels, 10, 1), 10);
    EXPECT_EQ(reverb.Available(100), 15);
    reverb.Consume(1000);
    EXPECT_EQ(reverb.Available(100), 0);
    EXPECT_EQ(reverb.Feed(channels, 10, 3), 0);
    EXPECT_EQ(reverb.Feed(channels, 10, 2), 0); // second channel missing
}

TEST(ReverbConvolver, WetLoudnessIsTheSameAt48And96Kilohertz)
{
    // Thirty partials from 100 Hz to 8 kHz, the same continuous signal at both rates.
    std::mt19937 random(21u);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
    std::vector<std::pair<double, double>> partials;
    for (int p = 0; p < 30; ++p)
        partials.emplace_back(100.0 * std::pow(80.0, p / 29.0), phase(random));
    auto render = [&](double rate, double seconds) {
        Signal x(static_cast<size_t>(rate * seconds));
        for (size_t i = 0; i < x.size(); ++i) {
            double v = 0.0;
            for (const auto& [f, ph] : partials)
                v += std::sin(2.0 * M_PI * f * i / rate + ph);
            x[i] = static_cast<float>(v / 30.0);
        }
        return x;
    };
    ReverbConvolver at48, at96;
    ASSERT_TRUE(at48.SetUpProcessing(48000.0));
    ASSERT_TRUE(at96.SetUpProcessing(96000.0));
    const Signal x48 = render(48000.0, 3.4), x96 = render(96000.0, 3.4);
    auto rms = [](const Signal& s, size_t from) {
        double sum = 0.0;
        for (size_t i = from; i < s.size(); ++i)
            sum += static_cast<double>(s[i]) * s[i];
        return std::sqrt(sum / (s.size() - from));
    };
    for (int model = 0; model < ReverbConvolver::kModelCount; ++model) {
        at48.SelectModel(model);
        at96.SelectModel(model);
        // Past 2.9 s the wet signal is steady: the whole response is filled with input.
        const Wet w48 = RunAdding(at48, x48, &x48, 8192, 22u);
        const Wet w96 = RunAdding(at96, x96, &x96, 8192, 23u);
        const double db = 20.0 * std::log10(rms(w48.left, 139200) / rms(w96.left, 278400));
        EXPECT_LT(std::fabs(db), 0.5) << "model " << model;
        const double dbRight = 20.0 * std::log10(rms(w48.right, 139200) / rms(w96.right, 278400));
        EXPECT_LT(std::fabs(dbRight), 0.5) << "model " << model;
    }
}

TEST(ReverbConvolver, InstancesAtOneRateShareTheirSlots)
{
    ReverbConvolver first, second;
    ASSERT_TRUE(first.SetUpProcessing(48000.0));
    ASSERT_TRUE(second.SetUpProcessing(48000.0));
    EXPECT_EQ(first.Slots(), second.Slots());
    // What an instance holds on its own: its history, a few megabytes.
    EXPECT_LT(second.InstanceBytes(), 8u * 1024 * 1024);
    ReverbConvolver other;
    ASSERT_TRUE(other.SetUpProcessing(44100.0));
    EXPECT_NE(other.Slots(), first.Slots());
}
