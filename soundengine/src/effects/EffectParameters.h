// Indexes of the effect section's engine parameters (the reverb, the swell, the effects, the
// rotary speaker and the amplifier) and the decoding rules their setters share.
#pragma once

#include <cmath>
#include <cstdint>

namespace Tessoly {
namespace Processor {

enum EffectParameter : uint32_t {
    kFxReverb = 39,
    kFxVerbMix = 40,
    kFxVerbModel = 41,
    kFxSwell = 69,
    kFxType = 70,
    kFxFlanger = 71,
    kFxFlangRate = 72,
    kFxFlangDepth = 73,
    kFxFlangRes = 74,
    kFxFlangDelay = 75,
    kFxPhaser = 76,
    kFxPhaserRate = 77,
    kFxPhaserDepth = 78,
    kFxPhaserFeedback = 79,
    kFxPhaserStereo = 80,
    kFxChorus = 81,
    kFxChorusType = 82,
    kFxChorusRate = 83,
    kFxChorusAmount = 84,
    kFxChorusStereoRate = 85,
    kFxChorusStereoWidth = 86,
    kFxChorusDelay = 87,
    kFxChorusMix = 88,
    kFxDelay = 89,
    kFxDelayTime = 90,
    kFxDelayFeedback = 91,
    kFxDelayTone = 92,
    kFxDelayDepth = 93,
    kFxDelayRate = 94,
    kFxDelayMix = 95,
    kFxOverdrive = 96,
    kFxOverdriveDrive = 97,
    kFxOverdriveTone = 98,
    kFxOverdriveGain = 99,
    kFxWahPedal = 100,
    kFxAmpType = 101,
    kFxLesSpeed = 102,
    kFxLesRate = 103,
    kFxLesLowWidth = 104,
    kFxLesLowShape = 105,
    kFxLesHighWidth = 106,
    kFxLesHighShape = 107,
    kFxLesHighDepth = 108,
    kFxLesOutput = 109,
    kFxAmpDrive = 110,
    kFxAmpVol = 111,
    kFxAmpReverb = 112,
    kFxAmpLow = 113,
    kFxAmpMid = 114,
    kFxAmpHigh = 115,
    kFxAmpCab = 116,
    kFxAmpMic = 117,
};

namespace EffectDecoding {

// The timed-change glide times of the gliding effect levels.
constexpr double kShortGlide = 0.0033;  // reverb mix, swell
constexpr double kLongGlide = 0.039;    // effect switches and mixes

inline bool IsEffectParameter(uint32_t index)
{
    return (index >= kFxReverb && index <= kFxVerbModel) || (index >= kFxSwell && index <= kFxAmpMic);
}

// NaN and values below 0 give 0, values above 1 give 1.
inline float Clamp(float x)
{
    if (!(x > 0.0f)) return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

inline bool Switch(float x) { return x >= 0.5f; }

// Integer part of x times count, the top value for x = 1.
inline int Discrete(float x, int count)
{
    const int n = static_cast<int>(Clamp(x) * static_cast<float>(count));
    return n < count ? n : count - 1;
}

// (e^(a x) - 1) / (e^a - 1): 0 at x = 0, 1 at x = 1.
inline double ExpCurve(double x, double a)
{
    return (std::exp(a * x) - 1.0) / (std::exp(a) - 1.0);
}

}  // namespace EffectDecoding
}  // namespace Processor
}  // namespace Tessoly
