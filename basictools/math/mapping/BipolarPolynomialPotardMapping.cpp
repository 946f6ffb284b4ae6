/*
 * Applies the power to the distance from the centre, scaled to 0..1, and undoes it with the
 * reciprocal order.
 */
#include "basictools/math/mapping/BipolarPolynomialPotardMapping.h"

#include <cmath>
#include <utility>

namespace Tessoly {
namespace MappingTools {

BipolarPolynomialPotardMapping::BipolarPolynomialPotardMapping(std::string name, float order)
    : IPotardMapping(std::move(name), order)
{}

float BipolarPolynomialPotardMapping::Map(float x) const
{
    // Splitting here keeps the base of pow at 0 or above, since a negative base with a fractional
    // order gives NaN.
    if (x > 0.5f)
        return 0.5f + 0.5f * std::pow(2.0f * x - 1.0f, mOrder);
    return 0.5f - 0.5f * std::pow(1.0f - 2.0f * x, mOrder);
}

float BipolarPolynomialPotardMapping::InverseMap(float y) const
{
    const float inv = 1.0f / mOrder;
    if (y > 0.5f)
        return 0.5f + 0.5f * std::pow(2.0f * y - 1.0f, inv);
    return 0.5f - 0.5f * std::pow(1.0f - 2.0f * y, inv);
}

} // namespace MappingTools
} // namespace Tessoly
