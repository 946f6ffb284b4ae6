/*
 * Builds an internal parameter that starts out with the given value and its own name.
 */
#include "wrapperlib/src/Params/InternalParam.h"

namespace Tessoly {
namespace WrapperLib {

InternalParam::InternalParam(const uint32_t& id, bool discrete, const std::string& name, const ParamValue& initial,
                             const std::vector<std::string>& itemTexts)
    : BaseParameter(id, discrete, itemTexts), mName(name)
{
    // mValue is a member of the base class, so it cannot go in the initialiser list.
    mValue = initial;
}

} // namespace WrapperLib
} // namespace Tessoly
