#include "basictools/math/mapping/BipolarInvPolynomialPotardMapping.h"

#include <cmath>
#include <utility>

namespace Tessoly {
namespace MappingTools {

BipolarInvPolynomialPotardMapping::BipolarInvPolynomialPotardMapping(std::string name, float order)
    : IPotardMapping(std::move(name), order)
{}

// The mirrored "InvX" halves, simplified: 0.5 + 0.5 * (1 - (2 - 2x)^k) above the centre and
// 0.5 - 0.5 * (1 - (2x)^k) below it.
float BipolarInvPolynomialPotardMapping::Map(float x) const
{
    if (x > 0.5f)
        return 1.0f - 0.5f * std::pow(2.0f - 2.0f * x, mOrder);
    return 0.5f * std::pow(2.0f * x, mOrder);
}

float BipolarInvPolynomialPotardMapping::InverseMap(float y) const
{
    const float inv = 1.0f / mOrder;
    if (y > 0.5f)
        return 1.0f - 0.5f * std::pow(2.0f - 2.0f * y, inv);
    return 0.5f * std::pow(2.0f * y, inv);
}

} // namespace MappingTools
} // namespace Tessoly
