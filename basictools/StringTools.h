#pragma once
// Number-to-text conversions whose output never depends on the process locale.
#include <cstdint>
#include <string>

namespace Tessoly {

// Fixed notation with six decimals: 0.5 gives "0.500000".
std::string FloatToString(float value);
// Plain decimal digits.
std::string UIntToString(std::uint32_t value);

} // namespace Tessoly
