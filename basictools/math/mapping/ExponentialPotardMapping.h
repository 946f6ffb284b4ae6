#pragma once
// The exponential curve c * (e^(k x) - 1) with c = 1 / (e^k - 1) ("Exp"); a negative k bends it the
// other way.
#include <string>

#include "basictools/math/mapping/IPotardMapping.h"

namespace Tessoly {
namespace MappingTools {

class ExponentialPotardMapping : public IPotardMapping {
public:
    ExponentialPotardMapping(std::string name, float order);
    float Map(float x) const override;
    float InverseMap(float y) const override;

protected:
    // The unipolar curve and its inverse, shared with the bipolar form.
    float Forward(float x) const;
    float Backward(float y) const;

    const float mScale;
};

} // namespace MappingTools
} // namespace Tessoly
