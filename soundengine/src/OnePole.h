// The engine's one-pole section s = s + (x - s) k. The tiny offset added before and removed
// after the update keeps the state clear of denormal numbers even without FTZ.
#pragma once

namespace Tessoly {
namespace Processor {

// Coefficient of a one-pole with time constant `seconds` at `rate`.
inline double OnePoleCoefficient(double rate, double seconds) { return 1.0 / (rate * seconds + 1.0); }

inline double OnePole(double& state, double input, double k)
{
    state = (state + ((input - state) * k + 1e-100)) - 1e-100;
    return state;
}

} // namespace Processor
} // namespace Tessoly
