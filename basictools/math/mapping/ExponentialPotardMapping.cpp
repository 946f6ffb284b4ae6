/*
 * Evaluates a one-sided exponential and its logarithmic inverse, scaled so that 1 maps to 1.
 */
#include "basictools/math/mapping/ExponentialPotardMapping.h"

#include <cmath>
#include <utility>

namespace Tessoly {
namespace MappingTools {

// Order 0 would divide by zero here; CreatePotardMapping refuses such a curve after building it.
ExponentialPotardMapping::ExponentialPotardMapping(std::string name, float order)
    : IPotardMapping(std::move(name), order), mScale(1.0f / (std::exp(order) - 1.0f))
{}

float ExponentialPotardMapping::Forward(float x) const { return mScale * (std::exp(mOrder * x) - 1.0f); }

float ExponentialPotardMapping::Backward(float y) const { return std::log(y / mScale + 1.0f) / mOrder; }

float ExponentialPotardMapping::Map(float x) const { return Forward(x); }

float ExponentialPotardMapping::InverseMap(float y) const { return Backward(y); }

} // namespace MappingTools
} // namespace Tessoly
