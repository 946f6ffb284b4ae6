/*
 * Applies the power to the distance from the end of the travel; with order 2, 0.5 maps to 1 - 0.25
 * = 0.75, and 0.75 maps back to 0.5.
 */
#include "basictools/math/mapping/InvPolynomialPotardMapping.h"

#include <cmath>
#include <utility>

namespace Tessoly {
namespace MappingTools {

InvPolynomialPotardMapping::InvPolynomialPotardMapping(std::string name, float order)
    : IPotardMapping(std::move(name), order)
{}

float InvPolynomialPotardMapping::Map(float x) const { return 1.0f - std::pow(1.0f - x, mOrder); }

float InvPolynomialPotardMapping::InverseMap(float y) const { return 1.0f - std::pow(1.0f - y, 1.0f / mOrder); }

} // namespace MappingTools
} // namespace Tessoly
