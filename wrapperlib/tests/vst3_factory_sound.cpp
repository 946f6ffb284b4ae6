// Every factory preset, loaded as the processor's and the controller's state, plays a chord
// that sounds: finite, audible, and not clipping far beyond full scale.
#include "Vst3TestHost.h"

#include <cmath>
#include <fstream>
#include <iterator>

using namespace TestHost;

namespace {

// Holds the figures for one channel. finite starts true and turns false for good at the first NaN
// or infinite sample.
struct Level {
    double rms = 0, peak = 0;
    bool finite = true;
};

// Skips the samples before from. It must be below samples.size(), since the mean square divides by
// the difference of the two.
Level Measure(const std::vector<float>& samples, size_t from)
{
    Level l;
    double sum = 0;
    for (size_t i = from; i < samples.size(); ++i) {
        const float s = samples[i];
        l.finite = l.finite && std::isfinite(s);
        sum += double(s) * s;
        // std::max keeps the old peak when the sample is NaN, so the peak alone would hide one;
        // finite is tracked separately for that reason.
        l.peak = std::max(l.peak, double(std::fabs(s)));
    }
    l.rms = std::sqrt(sum / double(samples.size() - from));
    return l;
}

} // namespace

TEST(FactoryPresetSound, EveryPresetPlaysAChord)
{
    Module module;
    ASSERT_TRUE(module.mLoaded) << module.mError;
    const fs::path factoryRoot = fs::path(PrivateBundle()) / "Contents" / "preset" / "Factory";
    ASSERT_TRUE(fs::exists(factoryRoot));
    Vst::HostApplication host;
    int presets = 0;
    for (const auto& bank : fs::directory_iterator(factoryRoot)) {
        for (const auto& file : fs::directory_iterator(bank.path())) {
            SCOPED_TRACE(file.path().string());
            std::ifstream in(file.path(), std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A fresh instance for each preset, so no held note or earlier state colours the next
            // measurement.
            Instance instance(module.mFactory, &host);
            ASSERT_TRUE(instance.Ok());
            ASSERT_EQ(instance.SetComponentState(bytes), kResultOk);
            ASSERT_EQ(instance.SetControllerState(bytes), kResultOk);
            std::vector<float> left, right;
            instance.Render(4800, 480, left, &right); // the state reaches the engine
            for (int16 pitch : {48, 55, 60, 64, 67, 72})
                instance.mEvents.AddNoteOn(0, 0, pitch, 0.8f);
            // Drops what was rendered before the notes, so that index 14400 below counts from the
            // start of the chord.
            left.clear();
            right.clear();
            instance.Render(28800, 480, left, &right); // 0.6 s: past the contacts and the glides
            // Skips the first half of the 28800 samples, 0.3 s, so the attack is not measured.
            const Level l = Measure(left, 14400), r = Measure(right, 14400);
            EXPECT_TRUE(l.finite && r.finite);
            // The louder channel decides, so a preset that sounds on one side only still passes.
            EXPECT_GT(std::max(l.rms, r.rms), 0.003) << "silent";
            EXPECT_LT(std::max(l.peak, r.peak), 4.0) << "far beyond full scale";
            std::printf("%-40s rms %.3f / %.3f  peak %.3f / %.3f\n",
                        (bank.path().filename().string() + "/" + file.path().filename().string()).c_str(), l.rms, r.rms,
                        l.peak, r.peak);
            ++presets;
        }
    }
    // Without this count, an empty factory folder would run no check in the loop and pass.
    EXPECT_GE(presets, 33);
}
