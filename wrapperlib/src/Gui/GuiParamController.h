#pragma once
// Base of the editor-side controllers that bind a widget to one parameter: follows the
// parameter and the MIDI-learn state, and ignores the changes it made itself.
#include "wrapperlib/src/Params/IParamListener.h"

#include <atomic>
#include <cstdint>

namespace Tessoly {
namespace WrapperLib {

class IParamManager;

class GuiParamController : public IParamListener {
public:
    GuiParamController(IParamManager* manager, uint32_t paramId, void* context);
    virtual ~GuiParamController();
    GuiParamController(const GuiParamController&) = delete;
    GuiParamController& operator=(const GuiParamController&) = delete;

    void OnParamChanged(uint32_t id, const ParamValue* value, int32_t notifyType) override;

    virtual void SelectForMidiLearn(bool selected);
    virtual void ValueChanged(const ParamValue& value) = 0;
    virtual void SetMidiLearnMode(bool on) = 0;
    virtual void SetSelectedForMidiLearn(bool selected) = 0;
    virtual void SetMidiAssignment(int32_t controller, int32_t channel, bool assigned) = 0;
    // The MIDI configuration changed for this parameter (any thread). By default the assignment
    // is read at once; a controller bound to a widget defers the read to its own thread.
    virtual void MidiAssignmentChanged();

    // Follows another parameter from now on and shows its current value.
    void ChangeParameter(uint32_t newId);

    uint32_t GetParamId() const { return mParamId; }
    int32_t GetListenerToken() const { return mListenerToken; }
    IParamManager* GetParamManager() const { return mParamManager; }
    void* GetContext() const { return mContext; }

protected:
    // Reads this parameter's assignment from the MIDI configuration; false (and -1s) if none.
    bool ReadMidiAssignment(int32_t& controller, int32_t& channel) const;

private:
    IParamManager* mParamManager;
    // Written on the editor's thread, compared in notifications from any thread.
    std::atomic<uint32_t> mParamId;
    std::atomic<int32_t> mListenerToken;
    void* mContext;
};

// A controller that only calls a method of its owner when the parameter changes.
template <class Owner>
class OwnableGuiParamController : public GuiParamController {
public:
    using Method = void (Owner::*)(uint32_t paramId, const ParamValue& value);

    OwnableGuiParamController(IParamManager* manager, uint32_t paramId, void* context, Owner* owner, Method method)
        : GuiParamController(manager, paramId, context), mOwner(owner), mMethod(method)
    {}

    void ValueChanged(const ParamValue& value) override
    {
        if (mOwner != nullptr && mMethod != nullptr)
            (mOwner->*mMethod)(GetParamId(), value);
    }
    void SetMidiLearnMode(bool) override {}
    void SetSelectedForMidiLearn(bool) override {}
    void SetMidiAssignment(int32_t, int32_t, bool) override {}

private:
    Owner* mOwner;
    Method mMethod;
};

} // namespace WrapperLib
} // namespace Tessoly
