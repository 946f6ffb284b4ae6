// The amplifier's preamp: saturates the mid (sum) signal in three bands, split by a low-pass and a
// cascade of two more, and passes the side (difference) signal.
#pragma once

#include <cmath>

namespace Tessoly {
namespace Processor {

class Preamp {
public:
    Preamp() { SetDriveLevel(0.5f, 0.5f); }

    // Drive d and level q give the hardness m and the gain e (two powers, once per call).
    void SetDriveLevel(float drive, float level);
    void Reset() { mP = mF = mA = 0.0f; }

    void ProcessSample(float& left, float& right)
    {
        constexpr float h = 0.0630957344f; // 10^-1.2
        constexpr float k = 0.2818383f;    // 10^-0.55
        const float mid = (right + 2e-5f) + left;
        const float side = (left - right) * 0.5f;
        mP = mid * k + mP * (1.0f - k);
        mF = (1.0f - h) * mF + mP * h;
        mA = (1.0f - h) * mA + mF * h;
        const float y = mGain * (Saturate(mP - mA) + Saturate(mA) + Saturate(mid - mP));
        left = 2.0f * (y + side);
        right = 2.0f * (y - side);
    }

    float Hardness() const { return mHardness; }
    float Gain() const { return mGain; }

private:
    float Saturate(float v) const { return v / (1.0f + mHardness * std::fabs(v)); }

    float mHardness = 0.0f, mGain = 0.0f;
    float mP = 0.0f, mF = 0.0f, mA = 0.0f;
};

} // namespace Processor
} // namespace Tessoly
