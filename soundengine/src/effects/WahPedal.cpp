/*
 * Runs the summed channels through a two-pole resonator whose coefficients chase the targets set
 * by SetPedal, with histories and coefficients kept between calls so that a block boundary leaves
 * no step.
 */
#include "soundengine/src/effects/WahPedal.h"

#include <cmath>

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/MathConstants.h"
#include "soundengine/src/effects/Flush.h"

namespace Tessoly {
namespace Processor {

double WahPedal::CentreHz(float x)
{
    return 440.0 * std::exp(1.617343421306539 * EngineParameters::Clamp(x)); // 440 * 2^(7x / 3)
}

void WahPedal::SetPedal(float x)
{
    x = EngineParameters::Clamp(x);
    mPedal = x;
    // The targets use the rate known at this moment, so the rate has to be set before the pedal.
    // At 44.1 kHz the pole radius r falls from about 0.996 at x = 0 to 0.923 at x = 1.
    const double w = kPi * CentreHz(x) / mRate;
    // The band widens as the pedal opens (the constant is e / 2).
    const double r = 1.0 - w / (8.0 * std::exp(-1.3591409142295225 * x));
    mTarget1 = -2.0 * r * std::cos(2.0 * w);
    mTarget2 = r * r;
    mTargetGain = 0.1f * std::exp(1.4142135f * x);
}

void WahPedal::Reset()
{
    mX1 = mX2 = 0.0f;
    mY1 = mY2 = 0.0;
    // Starts at the targets without a glide, so the pedal has to be set first.
    mC1 = mTarget1;
    mC2 = mTarget2;
    mGain = mTargetGain;
}

void WahPedal::Process(float* left, float* right, int count)
{
    double c1 = mC1, c2 = mC2, g = mGain, y1 = mY1, y2 = mY2;
    float x1 = mX1, x2 = mX2;
    const double t1 = mTarget1, t2 = mTarget2, tg = mTargetGain;
    for (int n = 0; n < count; ++n) {
        c1 += (t1 - c1) * 0.001;
        c2 += (t2 - c2) * 0.001;
        g += (tg - g) * 0.001;
        const float x0 = (left[n] + right[n]) * 0.5f;
        // Two poles with a zero at 0 Hz.
        const double y0 = Flushed(x0 - x1 - c1 * y1 - c2 * y2);
        x2 = x1;
        x1 = x0;
        y2 = y1;
        y1 = y0;
        const float out = static_cast<float>(y0 * g);
        left[n] = out;
        right[n] = out;
    }
    mC1 = c1;
    mC2 = c2;
    mGain = g;
    mX1 = x1;
    mX2 = x2;
    mY1 = y1;
    mY2 = y2;
}

} // namespace Processor
} // namespace Tessoly
