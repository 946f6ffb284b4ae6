/*
 * Builds the texts a descriptor gives of itself.
 */
#include "wrapperlib/src/Params/ParameterDescriptor.h"

#include "basictools/SharedConstants.h"

#include <string>

namespace Tessoly {
namespace WrapperLib {

std::string ParameterDescriptor::ShownUnit() const { return mUnit == kUnitNone ? std::string() : mUnitName; }

std::string ParameterDescriptor::ToString() const
{
    // A descriptor named Gain with all other fields at their defaults gives "Name Gain , Bind {-1,
    // : -1}".
    return "Name " + mName + " , Bind {" + std::to_string(mProcessorId) + ", " + mProcessorParamName + ": " +
           std::to_string(mProcessorParamIndex.Get()) + "}";
}

} // namespace WrapperLib
} // namespace Tessoly
