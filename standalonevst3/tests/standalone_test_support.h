#pragma once
// Helpers of the standalone program's tests: a private data folder, an audio device type of our
// own that drives the audio callback in process and keeps what it was given, and a pitch
// reader over the rendered samples.
#include "standalonevst3/src/HostIOManager.h"
#include "standalonevst3/src/HostPaths.h"

#include "null_audio_device.h"

#include "basictools/tests/support/TempFolder.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace StandaloneTest {

// A fresh folder below the system's temporary folder, removed when the test program ends.
inline std::string MakeTempFolder(const std::string& tag)
{
    const std::string made = Tessoly::Testing::MakeProgramTempFolder("zem_standalone_" + tag + "_");
    if (made.empty())
        throw std::runtime_error("no temporary folder for " + tag);
    return made;
}

// Points the data folder at a fresh private one; call before the host starts.
inline std::string UsePrivateDataFolder()
{
    const std::string folder = MakeTempFolder("data");
    setenv("TESSOLY_DATA_DIR", (folder + "/").c_str(), 1);
    return folder;
}

// The module of the bundle this tree built, which the tests play.
inline std::string BundleModule() { return std::string(ZEM_BUNDLE_PATH) + "/Contents/x86_64-linux/Zem V.so"; }
inline bool BundleBuilt() { return std::filesystem::exists(BundleModule()); }

inline std::string StateFolder() { return Tessoly::Standalone::GetStateFolder(); }

// Writes the device keys of the preferences file the program reads at start.
inline void WriteDevicePreferences(const juce::String& type, const juce::String& output, int rate, int size)
{
    juce::PropertiesFile prefs(juce::File(StateFolder() + Tessoly::Standalone::kPreferencesName), {});
    prefs.setValue(Tessoly::Standalone::kPrefDeviceType, type);
    prefs.setValue(Tessoly::Standalone::kPrefDeviceName, output);
    prefs.setValue(Tessoly::Standalone::kPrefSampleRate, juce::String(rate));
    prefs.setValue(Tessoly::Standalone::kPrefBufferSize, juce::String(size));
    prefs.saveIfNeeded();
}

// Runs the JUCE message loop for a while (timers, posted messages).
inline void Pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

template <class Predicate>
bool PumpUntil(Predicate done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Pump(10);
    }
    return true;
}

// The frequency in [low, high] Hz with the most energy (Hann window, 0.5 Hz steps).
inline double DominantFrequency(const std::vector<float>& samples, double rate, double low = 60.0, double high = 3000.0)
{
    const size_t n = samples.size();
    std::vector<double> windowed(n);
    for (size_t i = 0; i < n; ++i)
        windowed[i] =
            samples[i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1)));
    double best = 0.0;
    double bestPower = -1.0;
    for (double f = low; f <= high; f += 0.5) {
        // Goertzel at f.
        const double w = 2.0 * M_PI * f / rate;
        const double c = 2.0 * std::cos(w);
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double s0 = windowed[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

inline double Rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// True when f is a whole multiple of half the note's frequency (the organ's sub-octave counts),
// within 1 %.
inline bool IsHarmonicOf(double f, int midiNote)
{
    const double base = 440.0 * std::pow(2.0, (midiNote - 69) / 12.0) / 2.0;
    const double k = std::round(f / base);
    return k >= 1 && std::abs(f - k * base) < 0.01 * f;
}

} // namespace StandaloneTest
