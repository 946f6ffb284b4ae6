#pragma once
// Receives every change of a parameter: its id, the new value and where the change came from.
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>

namespace Tessoly {
namespace WrapperLib {

// Notify types: where a change comes from. From kNotifyFirstListenerToken up, one token per
// listener registration.
enum NotifyType : int32_t {
    kNotifyHost = 0,
    kNotifyState = 1,
    kNotifyRefresh = 2,
    kNotifyProcessing = 3,
    kNotifyPreset = 4,
    kNotifyMidiController = 5,
    kNotifyFirstListenerToken = 6,
};

class IParamListener {
public:
    virtual void OnParamChanged(uint32_t id, const ParamValue* value, int32_t notifyType) = 0;

protected:
    ~IParamListener() = default;
};

// What users of a parameter see of it.
class ParamInterface {
public:
    virtual void AddListener(IParamListener* listener) = 0;
    virtual bool RemoveListener(IParamListener* listener) = 0;
    virtual const ParamValue* GetValue() = 0;

protected:
    ~ParamInterface() = default;
};

} // namespace WrapperLib
} // namespace Tessoly
