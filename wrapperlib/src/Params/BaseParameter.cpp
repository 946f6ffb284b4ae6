/*
 * Carries a parameter change from SetValue to everyone who has to know: the value is stored,
 * handed to the derived class through SetHostValue, then passed to the listeners in the order they
 * were added. Name and unit are not kept here; each call looks them up by id in the shared
 * ParameterDescriptors.
 */
#include "wrapperlib/src/Params/BaseParameter.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>

namespace Tessoly {
namespace WrapperLib {

BaseParameter::BaseParameter(const uint32_t& id, bool discrete, const std::vector<std::string>& itemTexts)
    : mId(id), mDiscrete(discrete), mItemTexts(itemTexts)
{}

BaseParameter::~BaseParameter() = default;

// Duplicates are not filtered: a listener added twice is called twice per change and needs two
// removals.
void BaseParameter::AddListener(IParamListener* listener) { mListeners.push_back(listener); }

bool BaseParameter::RemoveListener(IParamListener* listener)
{
    const auto it = std::find(mListeners.begin(), mListeners.end(), listener);
    if (it == mListeners.end()) {
        CLog::GetInstance()->Warning("internal", ZEM_LOG_LOCATION, "could not find listener to remove ");
        return false;
    }
    mListeners.erase(it);
    return true;
}

void BaseParameter::NotifyListeners(int32_t notifyType)
{
    // A listener may remove itself while being told; walk a copy.
    const std::vector<IParamListener*> listeners = mListeners;
    // GetValue() is asked again for each listener, so if one of them sets the parameter, the later
    // ones are given the newer value.
    for (IParamListener* listener : listeners)
        listener->OnParamChanged(mId, GetValue(), notifyType);
}

void BaseParameter::SetValue(const ParamValue& value, int32_t notifyType)
{
    mValue = value;
    SetHostValue(value, notifyType);
    NotifyListeners(notifyType);
}

const ParameterDescriptor& BaseParameter::GetDescriptor() const
{
    return ParameterDescriptors::GetInstance()->GetDescriptor(mId);
}

const std::string& BaseParameter::GetName() const { return GetDescriptor().mName; }

const std::string& BaseParameter::GetUnitName() const { return GetDescriptor().mUnitName; }

} // namespace WrapperLib
} // namespace Tessoly
