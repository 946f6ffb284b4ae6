#pragma once
// The parameter binding of a widget: one parameter controller per bound parameter, created
// through the editor's controller generator and owned here. A widget bound to a list of
// parameters may address each by id or make one of them current; the owner component gets
// the signal "ParameterValueChanged" and the slots "SwitchParam", "Parameter_NotifyAll" and
// "Parameter_NotifyIdx".
#include "jucetessolylib/src/DeclarativeUI/IParameterController.h"
#include "jucetessolylib/src/DeclarativeUI/IParameterControllerGenerator.h"
#include "jucetessolylib/src/DeclarativeUI/Signals.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

class SmartComponent;

class IViewControlled {
public:
    // GetParamId's answer for a position that is not bound.
    static constexpr uint32_t kNoParamId = 0xFFFFFFFFu;

    // Binds `paramIds` (list positions follow ascending id order). Throws Tessoly::CException
    // without a generator or with an empty list. `owner` may be null: then no signal or slot
    // is registered.
    IViewControlled(IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
                    SmartComponent* owner);
    IViewControlled(IParameterControllerGenerator* generator, uint32_t paramId, SmartComponent* owner);
    IViewControlled(const IViewControlled&) = delete;
    IViewControlled& operator=(const IViewControlled&) = delete;
    virtual ~IViewControlled();

    // The widget re-reads its parameter and redraws. Called on the message thread after a
    // change, at once when the widget set a value with notify, and with 0 on a switch.
    virtual void UpdateFromParameter(uint32_t paramId) = 0;
    virtual std::string GetParamName(uint32_t paramId);
    virtual std::string GetParamValueText(uint32_t paramId);
    // The controller's value in fixed notation with six decimals; widgets with units override it.
    virtual std::string GetValueAsText(uint32_t paramId);
    virtual bool IsParamDiscrete(uint32_t paramId);
    // The current parameter's controller when one is current, else the controller of `paramId`,
    // else that of the lowest bound id. Throws Tessoly::CException when there is none.
    virtual IParameterController* GetParameterController(uint32_t paramId);
    // Writes `value` to every parameter whose notify flag is set, in ascending id order.
    virtual void SetValueOnAllControllers(float value, bool notify);
    virtual void SetValueFromGui(uint32_t paramId, float value);

    // Creates the controllers of `paramIds`; only the first one given is notified.
    void Init(const std::vector<uint32_t>& paramIds);
    // Rebinds a widget bound to one (default) parameter to a list holding it, and makes the
    // default parameter current. Throws Tessoly::CException when more than one parameter is
    // bound (nothing changed) or the list lacks the default parameter.
    void AttachMultipleParamId(const std::vector<uint32_t>& paramIds);
    // kNoParamId, logged, for a position outside 0 .. count - 1.
    uint32_t GetParamId(int32_t index) const;
    // -1, logged, for an id that is not bound.
    int32_t GetParamIndex(uint32_t paramId) const;
    void SetParamNotified(int32_t index, int32_t on);
    bool IsParamNotified(int32_t index) const;
    // Makes the parameter at `index` (clamped to the list) current and the only notified one,
    // then refreshes the widget.
    void SetCurrentParamIndex(int32_t index);
    int32_t GetCurrentParamIndex() const { return mCurrentParamIndex; }
    int32_t GetParamCount() const { return static_cast<int32_t>(mParamControllers.size()); }
    SmartComponent* GetOwnerComponent() const { return mOwnerComponent; }
    SignalDouble& GetValueChangedSignal() { return mValueChangedSignal; }

protected:
    void RegisterSignalsAndSlots();

    struct ParamControllerEntry {
        bool notify = false;
        std::unique_ptr<IParameterController> controller;
    };

    SignalDouble mValueChangedSignal;
    int32_t mCurrentParamIndex = -1;
    std::map<uint32_t, ParamControllerEntry> mParamControllers;
    IParameterControllerGenerator* mControllerGenerator;
    SmartComponent* mOwnerComponent;

private:
    std::string OwnerName() const;
    void LogBadIndex(int32_t index) const;
    // Slots on the owner hold only a weak handle of this binding, so a slot run after the
    // binding is gone (its widget half-destroyed) does nothing.
    std::shared_ptr<IViewControlled*> mLifeToken;
};

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
