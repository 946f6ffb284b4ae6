#pragma once
// The exponential curve mirrored through the centre (0.5, 0.5) ("BipolarExp").
#include <string>

#include "basictools/math/mapping/ExponentialPotardMapping.h"

namespace Tessoly {
namespace MappingTools {

class BipolarExpPotardMapping : public ExponentialPotardMapping {
public:
    BipolarExpPotardMapping(std::string name, float order);
    float Map(float x) const override;
    float InverseMap(float y) const override;
};

} // namespace MappingTools
} // namespace Tessoly
