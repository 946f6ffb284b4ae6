#include "soundengine/src/data/RoomResponses.h"

#include "soundengine/src/MathConstants.h"
#include "soundengine/src/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Tessoly {
namespace Processor {
namespace {

constexpr double kFs = RoomResponses::kRate;

// How one response is made. A room is a peak pulse (the direct sound, or for the pre-delayed
// rooms the first strong reflection), a cluster of early reflections, and a diffuse tail of
// band-limited noise that builds up and decays exponentially, its highs faster than its lows.
struct Design {
    const char* mName;
    uint64_t mSeed;
    int mPeakIndex;
    float mPeakValue;
    double mGapMs;       // peak to the first early reflection
    double mEarlySpanMs; // early reflections spread over this time after the gap
    int mEarlyCount;
    double mBuildUpMs;      // the diffuse tail rises over this time after the gap
    double mTailEnergy;     // energy of the diffuse tail (sum of squares)
    double mHighDecayRatio; // high-band decay time relative to the low band's
    double mDampingHz;      // low-pass of the tail: the room's absorption of highs
    double mDecaySeconds;   // every sample from here on is below 1e-4
};

// Three pre-delayed large rooms, then four stereo pairs (left, right) of smaller rooms.
// Left and right of a pair share the room's shape but not their reflections or noise.
const Design kDesigns[RoomResponses::kCount] = {
    {"Concert hall", 0x5eedc0de0001ull, 5200, 0.25f, 9.0, 70.0, 28, 60.0, 0.055, 0.50, 8500.0, 2.20},
    {"Church", 0x5eedc0de0002ull, 5230, 0.24f, 14.0, 90.0, 22, 80.0, 0.065, 0.45, 6500.0, 2.15},
    {"Chamber", 0x5eedc0de0003ull, 5170, 0.27f, 6.0, 40.0, 24, 35.0, 0.045, 0.55, 11000.0, 1.60},
    {"Studio left", 0x5eedc0de0004ull, 3, 0.30f, 3.0, 22.0, 18, 18.0, 0.030, 0.60, 12000.0, 1.15},
    {"Studio right", 0x5eedc0de0005ull, 5, 0.29f, 3.5, 22.0, 18, 18.0, 0.030, 0.60, 12000.0, 1.17},
    {"Club left", 0x5eedc0de0006ull, 2, 0.30f, 4.0, 28.0, 20, 22.0, 0.035, 0.55, 10000.0, 1.30},
    {"Club right", 0x5eedc0de0007ull, 4, 0.28f, 4.5, 28.0, 20, 22.0, 0.035, 0.55, 10000.0, 1.32},
    {"Theatre left", 0x5eedc0de0008ull, 4, 0.28f, 7.0, 45.0, 24, 40.0, 0.043, 0.50, 9000.0, 1.70},
    {"Theatre right", 0x5eedc0de0009ull, 6, 0.27f, 8.0, 45.0, 24, 40.0, 0.043, 0.50, 9000.0, 1.72},
    {"Ballroom left", 0x5eedc0de000aull, 3, 0.26f, 10.0, 60.0, 26, 50.0, 0.050, 0.48, 8000.0, 1.90},
    {"Ballroom right", 0x5eedc0de000bull, 7, 0.26f, 11.0, 60.0, 26, 50.0, 0.050, 0.48, 8000.0, 1.92},
};

constexpr double kFadeSeconds = 0.2;       // after the decay point the tail fades to exact zero
constexpr double kSplitHz = 800.0;         // low and high band of the tail
constexpr double kRumbleHz = 45.0;         // the tail carries no DC or rumble
constexpr double kTailRmsAtDecay = 3.0e-5; // the slowest band's RMS at the decay point: its peaks reach about 1e-4

int SilentFrom(const Design& d) { return static_cast<int>(std::ceil((d.mDecaySeconds + kFadeSeconds) * kFs)); }

// splitmix64: small, fast and the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : mState(seed) {}
    uint64_t Next()
    {
        uint64_t z = (mState += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double Uniform() { return (Next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double Bipolar() { return 2.0 * Uniform() - 1.0; }

private:
    uint64_t mState;
};

// Second-order section (audio cookbook low- and high-pass, Butterworth Q).
class Biquad {
public:
    static Biquad LowPass(double hz) { return Make(hz, true); }
    static Biquad HighPass(double hz) { return Make(hz, false); }
    double Run(double x)
    {
        const double y = mB0 * x + mB1 * mX1 + mB2 * mX2 - mA1 * mY1 - mA2 * mY2;
        mX2 = mX1;
        mX1 = x;
        mY2 = mY1;
        mY1 = y;
        return y;
    }

private:
    static Biquad Make(double hz, bool low)
    {
        const double w = 2.0 * kPi * hz / kFs;
        const double alpha = std::sin(w) / (2.0 * std::sqrt(0.5));
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        Biquad f;
        if (low) {
            f.mB0 = f.mB2 = (1.0 - c) / 2.0 / a0;
            f.mB1 = (1.0 - c) / a0;
        } else {
            f.mB0 = f.mB2 = (1.0 + c) / 2.0 / a0;
            f.mB1 = -(1.0 + c) / a0;
        }
        f.mA1 = -2.0 * c / a0;
        f.mA2 = (1.0 - alpha) / a0;
        return f;
    }
    double mB0 = 1.0, mB1 = 0.0, mB2 = 0.0, mA1 = 0.0, mA2 = 0.0;
    double mX1 = 0.0, mX2 = 0.0, mY1 = 0.0, mY2 = 0.0;
};

// Band noises of unit RMS: the low band is the low-passed white noise, the high band the rest.
struct BandNoise {
    std::vector<double> mLow, mHigh;
    double mLowNorm = 1.0, mHighNorm = 1.0;
};

BandNoise MakeBandNoise(Random& random, int count)
{
    BandNoise n;
    n.mLow.resize(static_cast<size_t>(count));
    n.mHigh.resize(static_cast<size_t>(count));
    Biquad split = Biquad::LowPass(kSplitHz);
    double lowPower = 0.0;
    double highPower = 0.0;
    for (int i = 0; i < count; ++i) {
        const double white = random.Bipolar();
        n.mLow[i] = split.Run(white);
        n.mHigh[i] = white - n.mLow[i];
        lowPower += n.mLow[i] * n.mLow[i];
        highPower += n.mHigh[i] * n.mHigh[i];
    }
    n.mLowNorm = 1.0 / std::sqrt(lowPower / count);
    n.mHighNorm = 1.0 / std::sqrt(highPower / count);
    return n;
}

// Where the parts of a response begin and end, in samples.
struct RoomTimes {
    int mTailStart;
    int mDecayIndex;
    int mSilentFrom;
};

// The diffuse tail from the end of the gap: start level a and low-band decay time tau are
// chosen so that the low band reaches kTailRmsAtDecay at the decay point and the tail carries
// its energy a^2 fs (tau + tau_high) / 4.
void AddDiffuseTail(const Design& d, const BandNoise& noise, const RoomTimes& t, std::vector<double>& h)
{
    const double decaySpan = (t.mDecayIndex - t.mTailStart) / kFs;
    double a = 0.005;
    double tau = 0.2;
    for (int iteration = 0; iteration < 30; ++iteration) {
        tau = decaySpan / std::log(a / kTailRmsAtDecay);
        a = std::sqrt(4.0 * d.mTailEnergy / (kFs * tau * (1.0 + d.mHighDecayRatio)));
    }
    const double tauHigh = tau * d.mHighDecayRatio;
    const int buildUp = std::max(1, static_cast<int>(d.mBuildUpMs * 1e-3 * kFs));

    Biquad damping = Biquad::LowPass(d.mDampingHz);
    Biquad rumble = Biquad::HighPass(kRumbleHz);
    const double lowStep = std::exp(-1.0 / (tau * kFs));
    const double highStep = std::exp(-1.0 / (tauHigh * kFs));
    double lowEnvelope = a * noise.mLowNorm;
    double highEnvelope = a * noise.mHighNorm;
    for (int i = t.mTailStart; i < t.mSilentFrom; ++i) {
        double rise = 1.0;
        if (i - t.mTailStart < buildUp) {
            const double u = static_cast<double>(i - t.mTailStart) / buildUp;
            rise = u * u * (3.0 - 2.0 * u);
        }
        const double x = rise * (lowEnvelope * noise.mLow[i] + highEnvelope * noise.mHigh[i]);
        lowEnvelope *= lowStep;
        highEnvelope *= highStep;
        h[i] = rumble.Run(damping.Run(x));
    }
}

// Fade from the decay point to exact zero; nothing after it.
void FadeOut(const RoomTimes& t, std::vector<double>& h)
{
    const int fade = t.mSilentFrom - t.mDecayIndex;
    for (int i = t.mDecayIndex; i < t.mSilentFrom; ++i) {
        const double u = static_cast<double>(i - t.mDecayIndex) / fade;
        h[i] *= 0.5 + 0.5 * std::cos(kPi * u);
    }
    for (size_t i = static_cast<size_t>(t.mSilentFrom); i < h.size(); ++i)
        h[i] = 0.0;
    // The noise is random: should one of its peaks still reach 1e-4 after the decay point, hold
    // it just below (at -80 dB nobody hears it, but the stated decay must hold).
    for (int i = t.mDecayIndex; i < t.mSilentFrom; ++i)
        h[i] = std::clamp(h[i], -0.99e-4, 0.99e-4);
}

// Early reflections: short band-limited pulses, sparse at first and denser later, weaker
// with time, never near the peak's level and never on top of each other.
void AddEarlyReflections(const Design& d, Random& random, int earlyStart, std::vector<double>& h)
{
    const int earlySpan = static_cast<int>(d.mEarlySpanMs * 1e-3 * kFs);
    std::vector<int> times;
    for (int r = 0; r < d.mEarlyCount; ++r) {
        const double u = std::sqrt(random.Uniform());
        int at = earlyStart + static_cast<int>(u * earlySpan);
        const bool crowded =
            std::any_of(times.begin(), times.end(), [at](int other) { return std::abs(other - at) < 4; });
        if (crowded)
            continue;
        times.push_back(at);
        const double age = (at - earlyStart) / static_cast<double>(earlySpan);
        const double gain = d.mPeakValue * 0.5 * (0.35 + 0.65 * random.Uniform()) * std::exp(-2.0 * age);
        const double sign = random.Uniform() < 0.5 ? -1.0 : 1.0;
        h[at - 1] += 0.5 * sign * gain;
        h[at] += sign * gain;
        h[at + 1] += 0.5 * sign * gain;
    }
}

void SynthesiseRoom(const Design& d, float* out)
{
    const int length = RoomResponses::kLength;
    std::vector<double> h(static_cast<size_t>(length), 0.0);
    Random random(d.mSeed);
    const RoomTimes times{d.mPeakIndex + static_cast<int>(d.mGapMs * 1e-3 * kFs),
                          static_cast<int>(d.mDecaySeconds * kFs), SilentFrom(d)};

    const BandNoise noise = MakeBandNoise(random, times.mSilentFrom);
    AddDiffuseTail(d, noise, times, h);
    FadeOut(times, h);
    AddEarlyReflections(d, random, times.mTailStart, h);

    // The peak: a short pulse whose centre is the largest sample of the response.
    h[d.mPeakIndex - 1] += 0.5 * d.mPeakValue;
    h[d.mPeakIndex + 1] += 0.5 * d.mPeakValue;
    for (int i = 0; i < length; ++i)
        out[i] = static_cast<float>(h[i]);
    out[d.mPeakIndex] = d.mPeakValue;
}

} // namespace

RoomResponses::RoomResponses() : mSamples(static_cast<size_t>(kCount) * kLength)
{
    ParallelFor(kCount, [this](int k) { Synthesise(k, mSamples.data() + static_cast<size_t>(k) * kLength); });
}

void RoomResponses::Synthesise(int k, float* out)
{
    if (k >= 0 && k < kCount && out != nullptr)
        SynthesiseRoom(kDesigns[k], out);
}

std::shared_ptr<const RoomResponses> RoomResponses::Acquire()
{
    static std::mutex mutex;
    static std::weak_ptr<const RoomResponses> held;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<const RoomResponses> responses = held.lock();
    if (!responses) {
        responses = std::make_shared<const RoomResponses>();
        held = responses;
    }
    return responses;
}

const float* RoomResponses::Response(int k) const
{
    if (k < 0 || k >= kCount)
        return nullptr;
    return mSamples.data() + static_cast<size_t>(k) * kLength;
}

const RoomResponses::Room& RoomResponses::Describe(int k)
{
    static const auto rooms = [] {
        std::vector<Room> list;
        for (const Design& d : kDesigns)
            list.push_back({d.mName, d.mPeakIndex, d.mPeakValue, d.mDecaySeconds, SilentFrom(d)});
        return list;
    }();
    return rooms[static_cast<size_t>(std::clamp(k, 0, kCount - 1))];
}

} // namespace Processor
} // namespace Tessoly
