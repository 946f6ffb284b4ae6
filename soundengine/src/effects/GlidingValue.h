// A level that timed parameter changes move along the engine's glide: an exponential approach
// with time constant T, stretched to arrive exactly after 5 T. The stages advance it once per
// call by the call's length and ramp linearly across the call, so that a large block does not
// step.
#pragma once

#include <cmath>

namespace Tessoly {
namespace Processor {

class GlidingValue {
public:
    // At once, ending any glide.
    void Set(float value)
    {
        mValue = value;
        mEnd = value;
        mRunning = false;
    }

    // From the present value to `value`. A glide already running keeps its coefficient.
    void GlideTo(float value, double seconds, double rate)
    {
        if (!mRunning) {
            mCoefficient = 1.0 / (seconds * rate + 1.0);
            mRunning = true;
        }
        mStart = mValue;
        mEnd = value;
        mProgress = 0.0;
    }

    // Moves `count` samples on and returns the value reached. Closed form of `count` steps of
    // t = t + (kStretch - t) * coefficient.
    float Advance(int count)
    {
        if (!mRunning || count <= 0)
            return mValue;
        mProgress = kStretch - (kStretch - mProgress) * std::pow(1.0 - mCoefficient, count);
        if (mProgress >= 1.0) {
            mValue = mEnd;
            mRunning = false;
        } else {
            mValue = static_cast<float>(mStart + (static_cast<double>(mEnd) - mStart) * mProgress);
        }
        return mValue;
    }

    float Value() const { return mValue; }
    float Target() const { return mEnd; }
    bool Running() const { return mRunning; }

private:
    static constexpr double kStretch = 1.0067836549063043; // 1 / (1 - e^-5)

    float mValue = 0.0f;
    float mStart = 0.0f;
    float mEnd = 0.0f;
    double mProgress = 0.0;
    double mCoefficient = 1.0;
    bool mRunning = false;
};

// A linear ramp across one call: sample i (0-based) gets from + step * (i + 1), so the last
// sample reaches `to`; a steady value stays exact.
struct LinearRamp {
    LinearRamp(float from, float to, int count)
        : mFrom(from), mTo(to), mStep(count > 0 ? (to - from) / static_cast<float>(count) : 0.0f), mCount(count),
          mSteady(to == from)
    {}
    float At(int i) const
    {
        if (mSteady)
            return mFrom;
        return i + 1 >= mCount ? mTo : mFrom + mStep * static_cast<float>(i + 1);
    }
    bool Steady() const { return mSteady; }

    float mFrom;
    float mTo;
    float mStep;
    int mCount;
    bool mSteady;
};

} // namespace Processor
} // namespace Tessoly
