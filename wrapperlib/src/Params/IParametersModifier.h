#pragma once
// Read and write of host-visible and internal values by parameter id: what presets, states
// and the exchange's working thread use of the audio processor.
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>

namespace Tessoly {
namespace WrapperLib {

class IParametersModifier {
public:
    // The stored value; -1 for an id outside the host-visible list.
    virtual float GetVstValue(uint32_t id) = 0;
    // Stores the value (lock-free: the audio thread calls it with kNotifyProcessing) and, for
    // other notify types, queues it for the engine. True when the value was stored.
    virtual bool SetVstValue(uint32_t id, float value, int32_t notifyType) = 0;
    // A copy of the stored value; false when there is none.
    virtual bool GetInternalValue(uint32_t id, ParamValue& value) = 0;
    // Stores the bytes and, unless kNotifyProcessing, queues them for the engine. True when
    // stored (and, when queued, accepted by the exchange).
    virtual bool SetInternalValue(uint32_t id, uint32_t size, const void* data, int32_t notifyType) = 0;

protected:
    ~IParametersModifier() = default;
};

} // namespace WrapperLib
} // namespace Tessoly
