#include "wrapperlib/src/Params/ParameterDescriptor.h"

#include <string>

namespace Tessoly {
namespace WrapperLib {

std::string ParameterDescriptor::ToString() const
{
    return "Name " + mName + " , Bind {" + std::to_string(mProcessorId) + ", " + mProcessorParamName + ": " +
           std::to_string(mProcessorParamIndex.Get()) + "}";
}

} // namespace WrapperLib
} // namespace Tessoly
