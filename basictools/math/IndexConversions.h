#pragma once
// Conversions between a normalised value and an item index of a list of count items.
#include <cstdint>

namespace Tessoly {
namespace MappingTools {

// 0 for count < 1; otherwise the integer part of count x normalised, limited to 0..count - 1.
int32_t NormalizedToIndex(float normalised, int32_t count);
// index / (count - 1); a count of 1 logs the "math error" assertion and gives 0.
float IndexToNormalized(uint32_t index, int32_t count);

} // namespace MappingTools
} // namespace Tessoly
