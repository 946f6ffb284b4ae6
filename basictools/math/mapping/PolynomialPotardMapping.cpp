/*
 * Raises the position to the order and undoes it with the reciprocal order: with order 2, 0.5
 * gives 0.25 and back.
 */
#include "basictools/math/mapping/PolynomialPotardMapping.h"

#include <cmath>
#include <utility>

namespace Tessoly {
namespace MappingTools {

PolynomialPotardMapping::PolynomialPotardMapping(std::string name, float order) : IPotardMapping(std::move(name), order)
{}

float PolynomialPotardMapping::Map(float x) const { return std::pow(x, mOrder); }

float PolynomialPotardMapping::InverseMap(float y) const { return std::pow(y, 1.0f / mOrder); }

} // namespace MappingTools
} // namespace Tessoly
