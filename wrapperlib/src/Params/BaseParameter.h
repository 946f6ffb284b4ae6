#pragma once
// The part every live parameter object shares: its id, its current value and the listeners
// told of each change.
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/ParameterDescriptor.h"

#include <string>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

class BaseParameter : public ParamInterface {
public:
    BaseParameter(const uint32_t& id, bool discrete, const std::vector<std::string>& itemTexts);
    virtual ~BaseParameter();

    void AddListener(IParamListener* listener) override;
    // Removes the first occurrence; false (logged) when the listener is not there.
    bool RemoveListener(IParamListener* listener) override;

    virtual void NotifyListeners(int32_t notifyType);
    virtual void RegisterListener(IParamListener* listener) { AddListener(listener); }
    virtual bool UnregisterListener(IParamListener* listener) { return RemoveListener(listener); }
    virtual void SetHostValue(const ParamValue& value, int32_t notifyType) = 0;
    virtual uint32_t GetId() const { return mId; }

    // Takes the value, hands it to the host side, then tells the listeners.
    void SetValue(const ParamValue& value, int32_t notifyType);

    const ParameterDescriptor& GetDescriptor() const;
    const std::string& GetName() const;
    const std::string& GetUnitName() const;
    bool IsDiscrete() const { return mDiscrete; }
    const std::vector<std::string>& GetItemTexts() const { return mItemTexts; }

protected:
    uint32_t mId;
    bool mDiscrete;
    std::vector<IParamListener*> mListeners;
    std::vector<std::string> mItemTexts;
    ParamValue mValue;
};

} // namespace WrapperLib
} // namespace Tessoly
