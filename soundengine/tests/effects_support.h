// Shared helpers of the effect tests: an effect chain set up as the engine sets it up, and
// measurements made from outside on the signals it returns.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "soundengine/src/MathConstants.h"
#include "soundengine/src/effects/EffectChain.h"

namespace EffectsTest {

using Tessoly::Processor::EffectChain;
namespace Fx = Tessoly::Processor;

using Tessoly::Processor::kPi;

// The normalised value that selects item `item` of a discrete parameter with `count` values.
inline float Item(int item, int count) { return (item + 0.5f) / static_cast<float>(count); }

// A chain after Initialize and SetUpProcessing(rate), with the swell fully open. The reverb's
// slots for the rate are held for the whole test program, so each further chain at that rate
// shares them instead of building them again.
inline std::unique_ptr<EffectChain> MakeChain(float rate, std::initializer_list<std::pair<uint32_t, float>> values = {})
{
    static std::map<float, std::shared_ptr<const Fx::ReverbSlots>> held;
    if (held.find(rate) == held.end())
        held[rate] = Fx::ReverbSlots::ForRate(rate);
    auto chain = std::make_unique<EffectChain>();
    chain->Initialize();
    chain->SetUpProcessing(rate);
    chain->ApplyParameter(Fx::kParamSwell, 1.0f);
    for (const auto& v : values)
        chain->ApplyParameter(v.first, v.second);
    return chain;
}

struct Stereo {
    std::vector<float> left, right;
};

// Runs `mono` through the chain in calls of `block` samples (the left input is the organ's
// mono signal; the right buffer starts as garbage, as the engine leaves it).
inline Stereo RunChain(EffectChain& chain, const std::vector<float>& mono, int block = 512)
{
    Stereo out{mono, std::vector<float>(mono.size(), 12345.0f)};
    for (size_t done = 0; done < mono.size();) {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), mono.size() - done));
        chain.Process(out.left.data() + done, out.right.data() + done, n);
        done += static_cast<size_t>(n);
    }
    return out;
}

inline std::vector<float> Sine(double hz, double rate, size_t count, float level = 0.5f)
{
    std::vector<float> v(count);
    for (size_t i = 0; i < count; ++i)
        v[i] = level * static_cast<float>(std::sin(2.0 * kPi * hz * static_cast<double>(i) / rate));
    return v;
}

inline std::vector<float> Impulse(size_t count, size_t at = 0, float level = 1.0f)
{
    std::vector<float> v(count, 0.0f);
    v[at] = level;
    return v;
}

// White noise from a small linear congruential generator, -level..level.
inline std::vector<float> Noise(size_t count, float level = 0.5f, uint32_t seed = 1)
{
    std::vector<float> v(count);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = level * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

inline double Energy(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    double e = 0.0;
    for (size_t i = from; i < std::min(to, v.size()); ++i)
        e += static_cast<double>(v[i]) * v[i];
    return e;
}

inline double Rms(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    const size_t n = std::min(to, v.size()) - from;
    return std::sqrt(Energy(v, from, to) / static_cast<double>(n));
}

// Magnitude of the DFT of v[from, to) at `hz`.
inline double Magnitude(const std::vector<float>& v, double hz, double rate, size_t from = 0, size_t to = SIZE_MAX)
{
    double re = 0.0, im = 0.0;
    const double w = 2.0 * kPi * hz / rate;
    for (size_t i = from; i < std::min(to, v.size()); ++i) {
        const double phase = w * static_cast<double>(i - from);
        re += v[i] * std::cos(phase);
        im -= v[i] * std::sin(phase);
    }
    return std::hypot(re, im);
}

// The frequency between lo and hi (on a log grid of `steps`) where v's spectrum peaks.
inline double PeakFrequency(const std::vector<float>& v, double rate, double lo, double hi, int steps = 400)
{
    double best = lo, bestMagnitude = -1.0;
    for (int s = 0; s <= steps; ++s) {
        const double hz = lo * std::pow(hi / lo, s / static_cast<double>(steps));
        const double m = Magnitude(v, hz, rate);
        if (m > bestMagnitude) {
            bestMagnitude = m;
            best = hz;
        }
    }
    return best;
}

inline bool AllFinite(const std::vector<float>& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

} // namespace EffectsTest
