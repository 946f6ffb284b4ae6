#include "soundengine/src/effects/RotarySpeaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/MathConstants.h"
#include "soundengine/src/effects/Flush.h"

namespace Tessoly {
namespace Processor {
namespace {

struct ModeSpeeds {
    double mDrum, mHorn;         // Hz at "LesRate" 0.5
    double mDrumTime, mHornTime; // seconds of inertia
};
constexpr ModeSpeeds kModes[3] = {
    {0.0, 0.0, 0.12, 0.10},   // stop
    {0.49, 0.66, 0.27, 0.18}, // slow
    {5.31, 6.4, 0.14, 0.09},  // fast
};

// At full "LesHighDepth" the horn's Doppler delay swings by rate / kDopplerDivisor samples
// (about 1.3 ms) either way.
constexpr double kDopplerDivisor = 760.0;
// "LesLowShape" and "LesHighShape" reach this much of the full shape.
constexpr float kMaxShape = 0.9f;

// The Doppler delay reaches 2 * rate / 760 samples at full depth; the ring in use holds that
// plus the two samples an interpolated read needs, and never less than the classic 201.
int RingLengthFor(double rate)
{
    const int needed = static_cast<int>(2.0 * rate / kDopplerDivisor) + 3;
    return std::clamp(needed, RotarySpeaker::kMinRing, RotarySpeaker::kRingCapacity);
}

} // namespace

RotarySpeaker::RotarySpeaker() : mCrossover(static_cast<float>(1.0 - std::pow(10.0, -0.558087468))) {}

void RotarySpeaker::SetSampleRate(float rate)
{
    if (mPreviousRate > 0.0) {
        const double ratio = mPreviousRate / rate;
        mDrumRamp = std::pow(mDrumRamp, ratio);
        mHornRamp = std::pow(mHornRamp, ratio);
        mDrumTarget *= ratio;
        mHornTarget *= ratio;
        mRateFactor *= ratio;
    }
    mRate = rate;
    mPreviousRate = rate;
    mRingLength = RingLengthFor(rate);
    if (mWrite >= mRingLength)
        mWrite = 0;
    SetHighDepth(mHighDepthValue);
}

void RotarySpeaker::UpdateTargets()
{
    mDrumTarget = kModes[mMode].mDrum * mRateFactor;
    mHornTarget = kModes[mMode].mHorn * mRateFactor;
}

void RotarySpeaker::UpdateRamps()
{
    mDrumRamp = std::pow(10.0, -1.0 / (kModes[mMode].mDrumTime * mRate));
    mHornRamp = std::pow(10.0, -1.0 / (kModes[mMode].mHornTime * mRate));
}

void RotarySpeaker::SetSpeed(float x)
{
    mMode = EngineParameters::Discrete(x, 3);
    UpdateTargets();
    UpdateRamps();
}

void RotarySpeaker::SetRate(float x)
{
    mRateFactor = 4.0 * kPi * EngineParameters::Clamp(x) / mRate;
    UpdateTargets();
}

void RotarySpeaker::SetLowWidth(float x)
{
    x = EngineParameters::Clamp(x);
    mLowWidth = x * x;
}
void RotarySpeaker::SetLowShape(float x)
{
    x = EngineParameters::Clamp(x);
    mLowShape = kMaxShape * x * x;
}
void RotarySpeaker::SetHighWidth(float x)
{
    x = EngineParameters::Clamp(x);
    mHighWidth = x * x;
}
void RotarySpeaker::SetHighShape(float x)
{
    x = EngineParameters::Clamp(x);
    mHighShape = kMaxShape * x * x;
}

void RotarySpeaker::SetHighDepth(float x)
{
    mHighDepthValue = EngineParameters::Clamp(x);
    const double depth = static_cast<double>(mHighDepthValue) * mHighDepthValue * mRate / kDopplerDivisor;
    // Only far above 1.5 MHz does the ring hold less than the full swing.
    mDopplerDepth = std::min(depth, (mRingLength - 2) / 2.0);
}

void RotarySpeaker::SetOutput(float x)
{
    mOutput = static_cast<float>(0.4 * std::pow(10.0, 2.0 * EngineParameters::Clamp(x) - 1.0));
}

void RotarySpeaker::Reset()
{
    mC1 = mC2 = 0.0f;
    std::memset(mRing, 0, sizeof(mRing));
    mWrite = 0;
    mDrumSpeed = mDrumPhase = 0.0;
    mHornSpeed = 0.0;
    mHornPhase = 1.6;
    mCounter = 0;
    mFresh = true;
}

void RotarySpeaker::StartSegment()
{
    mDrumSpeed = mDrumRamp * mDrumSpeed + (1.0 - mDrumRamp) * mDrumTarget;
    mHornSpeed = mHornRamp * mHornSpeed + (1.0 - mHornRamp) * mHornTarget;
    // Reduced here rather than at the end of a call, so the result does not depend on where
    // the calls end.
    mHornPhase = std::fmod(mHornPhase, kTwoPi);
    mDrumPhase = std::fmod(mDrumPhase, kTwoPi);
    if (mFresh) {
        const double c = std::cos(mHornPhase);
        mModulation[kHornCube] = static_cast<float>(c * c * c);
        mModulation[kDrumCos] = static_cast<float>(std::cos(mDrumPhase));
        mModulation[kHornSin] = static_cast<float>(std::sin(mHornPhase));
        mModulation[kDrumSin] = static_cast<float>(std::sin(mDrumPhase));
        mFresh = false;
    } else {
        // Where the last segment's ramps arrived, without their rounding.
        std::memcpy(mModulation, mAhead, sizeof(mModulation));
    }
    const double horn = mHornPhase + kSegment * mHornSpeed;
    const double drum = mDrumPhase + kSegment * mDrumSpeed;
    const double c = std::cos(horn);
    mAhead[kHornCube] = static_cast<float>(c * c * c);
    mAhead[kDrumCos] = static_cast<float>(std::cos(drum));
    mAhead[kHornSin] = static_cast<float>(std::sin(horn));
    mAhead[kDrumSin] = static_cast<float>(std::sin(drum));
    for (int m = 0; m < kModulations; ++m)
        mIncrement[m] = (mAhead[m] - mModulation[m]) / kSegment;
    mCounter = kSegment;
}

void RotarySpeaker::Process(float* left, float* right, int count)
{
    if (count <= 0)
        return;
    const float k = mCrossover;
    const float g = mOutput, al = mLowShape, ah = mHighShape, wl = mLowWidth, wh = mHighWidth;
    const float dh = static_cast<float>(mDopplerDepth);
    const int length = mRingLength;
    float c1 = mC1, c2 = mC2;
    int w = mWrite;

    for (int n = 0; n < count; ++n) {
        // The segments run on across calls, so the inertia and the rotation do not depend on
        // how the engine splits its blocks.
        if (mCounter == 0)
            StartSegment();
        const float ch = mModulation[kHornCube], cd = mModulation[kDrumCos];
        const float sh = mModulation[kHornSin], sd = mModulation[kDrumSin];

        const float x = left[n] + right[n];
        c1 = Flushed((c1 - x) * k + x);
        c2 = Flushed((c2 - c1) * k + c1);
        const float low = c2;
        const float high = x - c2;
        const float lowAM = g * (1.0f - al * cd) * low;
        const float highAM = g * (1.0f - ah * ch) * high;

        w = w == 0 ? length - 1 : w - 1;
        mRing[w] = highAM;
        const float position = (ch + 1.0f) * dh + static_cast<float>(w);
        int i = static_cast<int>(position);
        const float f = position - static_cast<float>(i);
        int j = i + 1;
        if (i >= length)
            i -= length;
        if (j >= length)
            j -= length;
        const float delayed = mRing[i] + (mRing[j] - mRing[i]) * f;
        const float s = highAM + delayed;

        left[n] = lowAM + s + s * wh * sh - lowAM * wl * sd;
        right[n] = lowAM + s - s * wh * sh + lowAM * wl * sd;

        for (int m = 0; m < kModulations; ++m)
            mModulation[m] += mIncrement[m];
        mHornPhase += mHornSpeed;
        mDrumPhase += mDrumSpeed;
        --mCounter;
    }
    mC1 = c1;
    mC2 = c2;
    mWrite = w;
}

} // namespace Processor
} // namespace Tessoly
