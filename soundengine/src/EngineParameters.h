// The engine's parameter table: 233 parameters exchanged as normalised floats, with their
// names (the key by which the plug-in binds them), value counts, reset values and glide
// times, plus the decoding rules and knob curves shared by every setter.
//
// The effect section (kParamReverb..kParamVerbModel and kParamSwell..kParamAmpMic) is decoded
// by the effect chain; the engine stores every value and hands those indexes on unchanged (see
// OrganProcessor.h).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Tessoly {
namespace Processor {

constexpr uint32_t kParameterCount = 233;

enum ParameterIndex : uint32_t {
    kParamReserved = 0,
    kParamMidiMode = 1,
    kParamMidiCh = 2,
    kParamUpperCh = 3,
    kParamLowerCh = 4,
    kParamBassCh = 5,
    kParamUpperSplit = 6,
    kParamLowerSplit = 7,
    kParamUpperTranspose = 8,
    kParamLowerTranspose = 9,
    kParamBassTranspose = 10,
    kParamBassFlute = 11,
    kParamBassReed = 12,
    kParamBassSaw = 13,
    kParamLowerFt1 = 14, // .. 21 LowerFt8
    kParamLowerFlute = 22,
    kParamLowerReed = 23,
    kParamLowerSaw = 24,
    kParamUpperFt1 = 25, // .. 32 UpperFt8
    kParamUpperFlute = 33,
    kParamUpperReed = 34,
    kParamUpperSaw = 35,
    kParamBass = 36,
    kParamBassFt = 37,
    kParamBassDecay = 38,
    kParamReverb = 39,
    kParamVerbMix = 40,
    kParamVerbModel = 41,
    kParamVibrato = 42,
    kParamVibRate = 43,
    kParamVibDepth = 44,
    kParamTremolo = 45,
    kParamTremRate = 46,
    kParamTremDepth = 47,
    kParamPercFt1 = 48, // .. 51 PercFt4
    kParamPercLong = 52,
    kParamExtMode = 53,
    kParamVoiceModel = 54,
    kParamNoiseFloor = 55,
    kParamContactAge = 56,
    kParamTuningC = 57, // .. 68 TuningB
    kParamSwell = 69,
    kParamFxType = 70,
    kParamFlanger = 71,
    kParamFlangRate = 72,
    kParamFlangDepth = 73,
    kParamFlangRes = 74,
    kParamFlangDelay = 75,
    kParamPhaser = 76,
    kParamPhaserRate = 77,
    kParamPhaserDepth = 78,
    kParamPhaserFeedback = 79,
    kParamPhaserStereo = 80,
    kParamChorus = 81,
    kParamChorusType = 82,
    kParamChorusRate = 83,
    kParamChorusAmount = 84,
    kParamChorusStereoRate = 85,
    kParamChorusStereoWidth = 86,
    kParamChorusDelay = 87,
    kParamChorusMix = 88,
    kParamDelay = 89,
    kParamDelayTime = 90,
    kParamDelayFeedback = 91,
    kParamDelayTone = 92,
    kParamDelayDepth = 93,
    kParamDelayRate = 94,
    kParamDelayMix = 95,
    kParamOverdrive = 96,
    kParamOverdriveDrive = 97,
    kParamOverdriveTone = 98,
    kParamOverdriveGain = 99,
    kParamWahPedal = 100,
    kParamAmpType = 101,
    kParamLesSpeed = 102,
    kParamLesRate = 103,
    kParamLesLowWidth = 104,
    kParamLesLowShape = 105,
    kParamLesHighWidth = 106,
    kParamLesHighShape = 107,
    kParamLesHighDepth = 108,
    kParamLesOutput = 109,
    kParamAmpDrive = 110,
    kParamAmpVol = 111,
    kParamAmpReverb = 112,
    kParamAmpLow = 113,
    kParamAmpMid = 114,
    kParamAmpHigh = 115,
    kParamAmpCab = 116,
    kParamAmpMic = 117,
    kParamPanic = 118,
    kParamAllNotesOff = 119,
    kParamPrevPreset = 120,
    kParamNextPreset = 121,
    kParamUpperKey1 = 122, // .. 170 UpperKey49
    kParamLowerKey1 = 171, // .. 219 LowerKey49
    kParamBassKey1 = 220,  // .. 232 BassKey13
};

struct ParameterSpec {
    const char* mName; // null for the key parameters, whose names are numbered
    int32_t mValues;   // discrete value count reported to the plug-in; 0: continuous
    float mReset;      // value applied by Initialize
    double mGlideTime; // seconds a timed change glides over; 0: no glide
};

namespace EngineParameters {

const ParameterSpec& Spec(uint32_t index);

// Writes the parameter's name ("UpperKey1", "MidiMode", ...) into `out`, zero-terminated.
void FormatName(uint32_t index, char* out, std::size_t size);

inline bool IsKey(uint32_t index) { return index >= kParamUpperKey1 && index < kParameterCount; }
inline bool IsEffect(uint32_t index)
{
    return (index >= kParamReverb && index <= kParamVerbModel) || (index >= kParamSwell && index <= kParamAmpMic);
}

// NaN and values below 0 give 0, values above 1 give 1.
inline float Clamp(float value)
{
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

// Integer part of v x count, the top value for v = 1.
inline int Discrete(float value, int count)
{
    const int n = static_cast<int>(Clamp(value) * static_cast<float>(count));
    return n < count ? n : count - 1;
}

inline bool Switch(float value) { return value >= 0.5f; }

// (e^(a x) - 1) / (e^a - 1): rises from 0 at x = 0 to 1 at x = 1.
inline double ExpCurve(double x, double a) { return (std::exp(a * x) - 1.0) / (std::exp(a) - 1.0); }
inline double Curve1(double x) { return ExpCurve(x, 1.0); }
inline double Curve3(double x) { return ExpCurve(x, 3.0); }

// 10^(dB / 20).
inline double DecibelGain(double decibels) { return std::pow(10.0, decibels / 20.0); }

} // namespace EngineParameters
} // namespace Processor
} // namespace Tessoly
