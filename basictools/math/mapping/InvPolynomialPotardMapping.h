#pragma once
// The inverted power curve 1 - (1 - x)^k ("InvX"): steep at the start, flat at the end.
#include <string>

#include "basictools/math/mapping/IPotardMapping.h"

namespace Tessoly {
namespace MappingTools {

class InvPolynomialPotardMapping : public IPotardMapping {
public:
    InvPolynomialPotardMapping(std::string name, float order);
    float Map(float x) const override;
    float InverseMap(float y) const override;
};

} // namespace MappingTools
} // namespace Tessoly
