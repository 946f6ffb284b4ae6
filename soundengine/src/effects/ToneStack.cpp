/*
 * Maps the three tone controls to the coefficients ProcessSample runs on: the constructor, the
 * rate setter and the control setters store their value and end in Recompute, which limits the
 * controls and rebuilds the whole set.
 */
#include "soundengine/src/effects/ToneStack.h"

#include <algorithm>
#include <cmath>

namespace Tessoly {
namespace Processor {
namespace {
// Limits a control to 0..1; a NaN counts as 0 so no coefficient can become NaN.
double Limit(double v) { return v >= 0.0 ? std::min(v, 1.0) : 0.0; }
} // namespace

ToneStack::ToneStack(double rate) : mC(2.0 * rate) { Recompute(); }

void ToneStack::SetSampleRate(double rate)
{
    mC = 2.0 * rate;
    // The states were built up at the old rate, so they are dropped here; a control change keeps
    // them and the signal runs on.
    Reset();
    Recompute();
}

void ToneStack::SetLow(double low)
{
    mLow = low;
    Recompute();
}

void ToneStack::SetMid(double mid)
{
    mMid = mid;
    Recompute();
}

void ToneStack::SetTreble(double treble)
{
    mTreble = treble;
    Recompute();
}

void ToneStack::Reset() { mS[0] = mS[1] = mS[2] = 0.0; }

void ToneStack::Recompute()
{
    const double l = Limit(mLow), t = Limit(mTreble);
    // The mid control acts logarithmically: 1 gives m = 1, 0.5 gives about 0.018 and 0 about
    // 0.0003.
    const double m = std::pow(10.0, (Limit(mMid) - 1.0) * 3.5);

    // Continuous-time polynomials of the passive network (values of its parts folded in).
    const double b1 = 6.25e-5 * t + 3.2e-4 * m + 2.5625e-3 * l + 1.64e-4;
    const double b2 = 1.875e-7 * t - 5.248e-8 * m * m + 7.248e-8 * m + 3.4375e-7 * l + 8.2e-7 * l * m + 2.2e-8;
    const double b3 =
        7.0e-11 * l * m - 4.48e-12 * m * m + 4.48e-12 * m + 2.0e-11 * t - 2.0e-11 * t * m + 3.125e-10 * t * l;
    const double a1 = 3.2265e-3 + 3.2e-4 * m + 2.5625e-3 * l;
    const double a2 = 8.2e-7 * l * m - 2.4752e-7 * m - 5.248e-8 * m * m + 5.34375e-6 * l + 5.295e-7;
    const double a3 = 7.0e-11 * l * m - 4.48e-12 * m * m - 1.552e-11 * m + 3.125e-10 * l + 2.0e-11;

    const double c = mC, c2 = c * c, c3 = c2 * c;
    // Numerator and denominator both carry a flipped sign, which cancels in the divisions by A0.
    // B0 to B3 sum to zero, so a constant input settles to no output.
    const double B0 = -b1 * c - b2 * c2 - b3 * c3;
    const double B1 = -b1 * c + b2 * c2 + 3 * b3 * c3;
    const double B2 = b1 * c + b2 * c2 - 3 * b3 * c3;
    const double B3 = b1 * c - b2 * c2 + b3 * c3;
    const double A0 = -1 - a1 * c - a2 * c2 - a3 * c3;
    const double A1 = -3 - a1 * c + a2 * c2 + 3 * a3 * c3;
    const double A2 = -3 + a1 * c + a2 * c2 - 3 * a3 * c3;
    const double A3 = -1 + a1 * c - a2 * c2 + a3 * c3;

    mB[0] = B0 / A0;
    mB[1] = B1 / A0;
    mB[2] = B2 / A0;
    mB[3] = B3 / A0;
    mA[0] = A1 / A0;
    mA[1] = A2 / A0;
    mA[2] = A3 / A0;
}

} // namespace Processor
} // namespace Tessoly
