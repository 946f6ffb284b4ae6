// The circle constants every stage of the engine shares.
#pragma once

namespace Tessoly {
namespace Processor {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

} // namespace Processor
} // namespace Tessoly
