#pragma once
// Read and write of host-visible and internal parameter values by id, with the notify type
// that says where a change comes from. The controller and the processor each implement it;
// presets, states and the exchange's working thread use it.
#include <cstdint>

namespace Tessoly::WrapperLib {

class IParametersModifier {
public:
    virtual ~IParametersModifier() = default;

    // The host-visible parameter's value; -1 when there is no such parameter.
    virtual float GetVstValue(uint32_t id) = 0;
    virtual void SetVstValue(uint32_t id, float value, uint32_t notifyType) = 0;
    // Float values give size 4 and a pointer to the float; data values their size and bytes;
    // an unknown id size 0 and null. The pointer stays valid until the value changes.
    virtual void GetInternalValue(uint32_t id, uint32_t& size, const void*& data) = 0;
    virtual bool SetInternalValue(uint32_t id, uint32_t size, const void* data, uint32_t notifyType) = 0;
};

} // namespace Tessoly::WrapperLib
