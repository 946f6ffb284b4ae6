#pragma once
// The power curve x^k ("X"; "linear" is this curve with k = 1).
#include <string>

#include "basictools/math/mapping/IPotardMapping.h"

namespace Tessoly {
namespace MappingTools {

class PolynomialPotardMapping : public IPotardMapping {
public:
    PolynomialPotardMapping(std::string name, float order);
    float Map(float x) const override;
    float InverseMap(float y) const override;
};

} // namespace MappingTools
} // namespace Tessoly
