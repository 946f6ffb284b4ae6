#include "soundengine/src/data/CabinetResponses.h"

#include "soundengine/src/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace Tessoly {
namespace Processor {
namespace {

// Two-pole section in transposed direct form II; the designs are the usual audio-cookbook ones.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    double Run(double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    static Biquad Normalised(double b0, double b1, double b2, double a0, double a1, double a2)
    {
        Biquad q;
        q.b0 = b0 / a0;
        q.b1 = b1 / a0;
        q.b2 = b2 / a0;
        q.a1 = a1 / a0;
        q.a2 = a2 / a0;
        return q;
    }

    static Biquad HighPass(double f, double Q, double fs)
    {
        const double w = 2 * kPi * f / fs, c = std::cos(w), al = std::sin(w) / (2 * Q);
        return Normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al);
    }

    static Biquad LowPass(double f, double Q, double fs)
    {
        const double w = 2 * kPi * f / fs, c = std::cos(w), al = std::sin(w) / (2 * Q);
        return Normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al);
    }

    static Biquad Peak(double f, double dB, double Q, double fs)
    {
        const double A = std::pow(10.0, dB / 40), w = 2 * kPi * f / fs, c = std::cos(w);
        const double al = std::sin(w) / (2 * Q);
        return Normalised(1 + al * A, -2 * c, 1 - al * A, 1 + al / A, -2 * c, 1 - al / A);
    }
};

// A loudspeaker in its box: low end limited by the box, a body resonance, the cone's resonant
// roll-off with its break-up bump, the sound bouncing inside the box and one discrete
// reflection (the rear wave of an open back arrives inverted).
struct Cabinet {
    double highPass, highPassQ;
    double bodyFreq, bodyGain, bodyQ;
    double coneFreq, coneQ;
    double breakupFreq, breakupGain, breakupQ;
    double boxDecay, boxLevel;              // seconds, relative level
    double reflectionDelay, reflectionGain; // seconds after the direct sound
};

// A microphone at some distance: the distance sets the arrival time, then the capsule's
// proximity lift, presence region and top-end limit, and how much of the room it hears.
struct Microphone {
    double distance;
    double proximityFreq, proximityGain;
    double presenceFreq, presenceGain, presenceQ;
    double airFreq, airQ;
    double roomLevel, roomDecay;
};

const Cabinet kCabinets[4] = {
    // open-back combo, one 12" speaker: lean low end, lively upper mids
    {95, 0.6, 140, 2.0, 1.0, 5200, 1.2, 2500, 3.0, 1.4, 0.0009, 0.10, 0.00090, -0.25},
    // closed box, two 12" speakers
    {80, 0.8, 110, 3.5, 1.2, 4600, 1.5, 2200, 4.0, 1.6, 0.0016, 0.12, 0.00055, 0.18},
    // closed box, four 12" speakers: deep thump, darker top
    {70, 1.0, 95, 5.0, 1.4, 3900, 1.8, 1900, 3.0, 1.2, 0.0024, 0.15, 0.00042, 0.22},
    // small vintage box, one 10" speaker: thin and bright, nasal peak
    {140, 0.7, 220, 2.0, 0.9, 5200, 0.9, 3200, 5.0, 2.0, 0.0007, 0.08, 0.00120, -0.15},
};

const Microphone kMicrophones[4] = {
    // dynamic, close and on axis: strong presence, proximity lift
    {0.00026, 160, 3.0, 4800, 5.0, 1.3, 11000, 0.7, 0.00, 0.0015},
    // dynamic, off axis: softer top
    {0.00031, 160, 2.0, 3200, 1.5, 1.0, 6500, 0.6, 0.02, 0.0020},
    // condenser a hand away: open, extended top
    {0.00037, 200, 0.5, 6500, 2.5, 0.9, 14000, 0.7, 0.04, 0.0025},
    // ribbon further back: dark, round, more room
    {0.00047, 120, 1.0, 2500, -2.0, 0.8, 5000, 0.55, 0.07, 0.0030},
};

// Band-limited unit impulse at a fractional position (Hann-windowed sinc, same width in time
// at either rate so both sets carry the same band).
void AddImpulse(std::vector<double>& x, double at, double gain, double fs)
{
    const double cutoff = 0.9 * 22050.0 / fs; // of the sampling rate, for both sets
    const double halfWidth = 0.00018 * fs;
    const int first = std::max(0, static_cast<int>(std::ceil(at - halfWidth)));
    const int last = std::min(static_cast<int>(x.size()) - 1, static_cast<int>(std::floor(at + halfWidth)));
    for (int n = first; n <= last; ++n) {
        const double t = n - at;
        const double window = 0.5 + 0.5 * std::cos(kPi * t / halfWidth);
        const double arg = 2 * cutoff * t;
        const double sinc = std::abs(arg) < 1e-12 ? 1.0 : std::sin(kPi * arg) / (kPi * arg);
        x[n] += gain * 2 * cutoff * sinc * window;
    }
}

// A dense field of small reflections at seeded times (continuous, so both rates carry the same
// field) with seeded signs and sizes, decaying exponentially. Raw engine output only, so the result
// does not depend on the library's distributions.
void AddDiffuse(std::vector<double>& x, double start, double level, double decay, double fs, uint32_t seed)
{
    constexpr double kPerSecond = 12000.0;
    constexpr double kEnd = 0.0085; // a little past either set's length, the same draws for both
    std::mt19937 rng(seed);
    const auto uniform = [&rng] { return static_cast<double>(rng()) / 4294967295.0; };
    for (double t = start / fs; t < kEnd;) {
        t += -std::log(1.0 - 0.999 * uniform()) / kPerSecond;
        const double size = level * (0.25 + 0.75 * uniform()) * (rng() & 1u ? 1.0 : -1.0);
        AddImpulse(x, t * fs, size * std::exp(-(t - start / fs) / decay), fs);
    }
}

std::vector<double> Synthesise(int slot, double fs, int length)
{
    const Cabinet& cab = kCabinets[slot / 4];
    const Microphone& mic = kMicrophones[slot % 4];
    const uint32_t seed = 0x2F6E3A1u + 7919u * static_cast<uint32_t>(slot);

    std::vector<double> x(static_cast<size_t>(length), 0.0);
    const double arrival = mic.distance * fs;
    AddImpulse(x, arrival, 1.0, fs);
    AddImpulse(x, arrival + cab.reflectionDelay * fs, cab.reflectionGain, fs);
    AddDiffuse(x, arrival + 0.0001 * fs, cab.boxLevel, cab.boxDecay, fs, seed);
    if (mic.roomLevel > 0) {
        AddImpulse(x, arrival + 0.0018 * fs, 0.3 * mic.roomLevel / 0.07, fs);
        AddDiffuse(x, arrival + 0.0012 * fs, mic.roomLevel, mic.roomDecay, fs, seed ^ 0x9E3779B9u);
    }

    Biquad chain[] = {
        Biquad::HighPass(cab.highPass, cab.highPassQ, fs),
        Biquad::Peak(cab.bodyFreq, cab.bodyGain, cab.bodyQ, fs),
        Biquad::LowPass(cab.coneFreq, cab.coneQ, fs),
        Biquad::Peak(cab.breakupFreq, cab.breakupGain, cab.breakupQ, fs),
        Biquad::Peak(mic.proximityFreq, mic.proximityGain, 0.8, fs),
        Biquad::Peak(mic.presenceFreq, mic.presenceGain, mic.presenceQ, fs),
        Biquad::LowPass(mic.airFreq, mic.airQ, fs),
    };
    for (double& v : x)
        for (Biquad& q : chain)
            v = q.Run(v);

    // The recording ends with a fade, so the response stops at an exact zero without a click.
    const int fade = length / 4;
    for (int i = 0; i < fade; ++i) {
        const double k = static_cast<double>(fade - 1 - i) / fade;
        x[static_cast<size_t>(length - fade + i)] *= 0.5 - 0.5 * std::cos(kPi * k);
    }
    return x;
}

// Scales to the stored peak; the peak sample is written exactly so rounding cannot move it.
void StoreNormalised(const std::vector<double>& x, float* out)
{
    size_t peakAt = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (std::abs(x[i]) > std::abs(x[peakAt]))
            peakAt = i;
    const double scale = CabinetResponses::kPeak / std::abs(x[peakAt]);
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = static_cast<float>(x[i] * scale);
    out[peakAt] = x[peakAt] < 0 ? -CabinetResponses::kPeak : CabinetResponses::kPeak;
}

} // namespace

const CabinetResponses& CabinetResponses::Get()
{
    static const CabinetResponses responses;
    return responses;
}

int CabinetResponses::RecordOfSlot(int slot)
{
    static constexpr int kRecord[kSlotCount] = {4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 12, 13, 14, 15};
    return kRecord[std::clamp(slot, 0, kSlotCount - 1)];
}

int CabinetResponses::ShortLength(int slot) { return slot == 8 ? kShortLength - 1 : kShortLength; }

const float* CabinetResponses::ShortResponse(int slot) const
{
    return mRecords.data() + static_cast<size_t>(RecordOfSlot(slot)) * kRecordLength;
}

const float* CabinetResponses::LongResponse(int slot) const { return ShortResponse(slot) + kLongOffset; }

CabinetResponses::CabinetResponses() : mRecords(static_cast<size_t>(kSlotCount) * kRecordLength, 0.0f)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        float* record = mRecords.data() + static_cast<size_t>(RecordOfSlot(slot)) * kRecordLength;
        StoreNormalised(Synthesise(slot, kShortRate, ShortLength(slot)), record);
        StoreNormalised(Synthesise(slot, kLongRate, kLongLength), record + kLongOffset);
    }
}

} // namespace Processor
} // namespace Tessoly
