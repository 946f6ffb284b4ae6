#pragma once
// The power curve mirrored through the centre (0.5, 0.5) ("BipolarX"): flat around the centre for k > 1.
#include <string>

#include "basictools/math/mapping/IPotardMapping.h"

namespace Tessoly {
namespace MappingTools {

class BipolarPolynomialPotardMapping : public IPotardMapping {
public:
    BipolarPolynomialPotardMapping(std::string name, float order);
    float Map(float x) const override;
    float InverseMap(float y) const override;
};

} // namespace MappingTools
} // namespace Tessoly
