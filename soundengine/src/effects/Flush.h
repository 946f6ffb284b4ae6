// Zeroes a recursive state once it has decayed far below anything audible, so a ringing-out
// filter reaches exactly 0 instead of crawling through denormal numbers (which cost many times
// a normal operation when flush-to-zero is off). A threshold, not the add-and-subtract trick,
// which leaves some decays stuck at a tiny value one step above the rounding.
#pragma once

#include <cmath>

namespace Tessoly {
namespace Processor {

inline float Flushed(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }
inline double Flushed(double v) { return std::fabs(v) < 1e-20 ? 0.0 : v; }

} // namespace Processor
} // namespace Tessoly
