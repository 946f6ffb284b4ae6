#pragma once
// The editor's access to parameters: edits with the notify type that says who made them,
// listener registration with a token of its own per registration, and the MIDI assignments.
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>

namespace Tessoly {
namespace WrapperLib {

class IMidiAssignmentManager;

class IParamManager {
public:
    virtual IMidiAssignmentManager* GetMidiAssignmentManager() = 0;
    virtual void BeginEdit(int32_t notifyType, uint32_t id) = 0;
    virtual void EndEdit(int32_t notifyType, uint32_t id) = 0;
    // Checks the value against the descriptor, marks the preset modified for user edits,
    // stores it (listeners are told) and forwards it to the host or the processor.
    virtual bool SetParamValue(int32_t notifyType, uint32_t id, const ParamValue& value) = 0;
    virtual void StartGroupEdit() = 0;
    virtual void FinishGroupEdit() = 0;
    // Passed unchanged to the open view.
    virtual void ViewHook1(int32_t, int32_t, void*) {}
    virtual void ViewHook2(int32_t, int32_t, void*) {}
    virtual void ViewHook3(int32_t, int32_t, void*) {}
    // Returns the token that changes made for this listener carry (6, 8, 10, ...).
    virtual uint32_t AddParamListener(uint32_t id, IParamListener* listener, void* context) = 0;
    virtual void RemoveParamListener(uint32_t id, IParamListener* listener) = 0;
    // Throws std::out_of_range for an id without a parameter.
    virtual ParamInterface* GetParamInterface(uint32_t id) = 0;
    virtual void Unused() {}

protected:
    ~IParamManager() = default;
};

} // namespace WrapperLib
} // namespace Tessoly
