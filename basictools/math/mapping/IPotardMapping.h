#pragma once
// A knob curve: maps a position 0..1 onto a curve value 0..1 and back. Immutable once built;
// instances are owned by the curve cache of PotardMappingUtils and shared by every Mapping.
#include <string>

namespace Tessoly {
namespace MappingTools {

class IPotardMapping {
public:
    IPotardMapping(std::string name, float order);
    virtual ~IPotardMapping();

    virtual float Map(float x) const = 0;
    virtual float InverseMap(float y) const = 0;

    // The whole spec text the curve was made from, e.g. "BipolarX(3)".
    const std::string& GetName() const { return mName; }
    float GetOrder() const { return mOrder; }

    IPotardMapping(const IPotardMapping&) = delete;
    IPotardMapping& operator=(const IPotardMapping&) = delete;

protected:
    const std::string mName;
    const float mOrder;
};

} // namespace MappingTools
} // namespace Tessoly
