/*
 * Builds both halves from the base class's one-sided exponential at half size, the lower half
 * being the upper one turned about the centre.
 */
#include "basictools/math/mapping/BipolarExpPotardMapping.h"

#include <utility>

namespace Tessoly {
namespace MappingTools {

BipolarExpPotardMapping::BipolarExpPotardMapping(std::string name, float order)
    : ExponentialPotardMapping(std::move(name), order)
{}

float BipolarExpPotardMapping::Map(float x) const
{
    // At 0.5 the lower branch gives 0.5 - 0.5 * Forward(0) = 0.5.
    if (x > 0.5f)
        return 0.5f + 0.5f * Forward(2.0f * x - 1.0f);
    return 0.5f - 0.5f * Forward(1.0f - 2.0f * x);
}

float BipolarExpPotardMapping::InverseMap(float y) const
{
    if (y > 0.5f)
        return 0.5f + 0.5f * Backward(2.0f * y - 1.0f);
    return 0.5f - 0.5f * Backward(1.0f - 2.0f * y);
}

} // namespace MappingTools
} // namespace Tessoly
