/*
 * Maps a normalised value to one of count equal slots, and an index back to its share of count -
 * 1.
 */
#include "basictools/math/IndexConversions.h"

#include "basictools/math/MappingTools.h"

namespace Tessoly {
namespace MappingTools {

int32_t NormalizedToIndex(float normalised, int32_t count)
{
    if (count < 1 || !(normalised > 0.f))
        return 0;
    const float scaled = static_cast<float>(count) * normalised;
    // With count 4, 0.5 gives 2, but 1.0 scales to 4, past the last index 3.
    if (scaled >= static_cast<float>(count))
        return count - 1;
    return static_cast<int32_t>(scaled);
}

float IndexToNormalized(uint32_t index, int32_t count)
{
    return Normalize(static_cast<float>(index), 0.f, static_cast<float>(count - 1));
}

} // namespace MappingTools
} // namespace Tessoly
