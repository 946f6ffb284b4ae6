#pragma once
// The inverted power curve mirrored through the centre ("BipolarInvX"): steep around the centre for k > 1.
#include <string>

#include "basictools/math/mapping/IPotardMapping.h"

namespace Tessoly {
namespace MappingTools {

class BipolarInvPolynomialPotardMapping : public IPotardMapping {
public:
    BipolarInvPolynomialPotardMapping(std::string name, float order);
    float Map(float x) const override;
    float InverseMap(float y) const override;
};

} // namespace MappingTools
} // namespace Tessoly
