/*
 * Binds one widget to one or more parameters and routes the widget's reads and edits to their
 * controllers. Construction obtains the controllers from the generator, then registers a signal
 * and the slots with the owner component. A current index picks the controller that
 * single-parameter calls reach, while a notify flag on each entry picks the receivers of a group
 * write. The slots let the layout change both at run time.
 */
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/StringTools.h"

#include <algorithm>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace {
constexpr const char* kGui = "gui";
} // namespace

IViewControlled::IViewControlled(IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
                                 SmartComponent* owner)
    : mControllerGenerator(generator), mOwnerComponent(owner), mLifeToken(std::make_shared<IViewControlled*>(this))
{
    // The generator receives this object while it is still under construction, so a virtual call
    // made on it from there does not reach a derived override.
    Init(paramIds);
    RegisterSignalsAndSlots();
}

IViewControlled::IViewControlled(IParameterControllerGenerator* generator, uint32_t paramId, SmartComponent* owner)
    : IViewControlled(generator, std::vector<uint32_t>{paramId}, owner)
{}

// Controllers go first (they stop listening to their parameters), then the signal.
IViewControlled::~IViewControlled()
{
    // The slots hold only weak references to this token, so once it is gone a late call from the
    // owner does nothing.
    mLifeToken.reset();
    mParamControllers.clear();
}

std::string IViewControlled::OwnerName() const
{
    return mOwnerComponent ? mOwnerComponent->getName().toStdString() : std::string();
}

void IViewControlled::Init(const std::vector<uint32_t>& paramIds)
{
    const std::string name = OwnerName();
    if (mControllerGenerator == nullptr)
        throw CException("Init failed, ParameterController Generator is null for component " + name, __FILE__,
                         __LINE__);
    if (paramIds.empty())
        throw CException("Init failed, no param id defined for component" + name, __FILE__, __LINE__);
    for (size_t i = 0; i < paramIds.size(); ++i) {
        ParamControllerEntry& entry = mParamControllers[paramIds[i]];
        // Only the first id given starts out receiving group writes.
        entry.notify = (i == 0);
        entry.controller = mControllerGenerator->CreateParameterController(paramIds[i], mOwnerComponent, this);
    }
}

// Swaps the single controller for a set that must contain the same parameter, which then becomes
// the current one. The old id and name are read first because clearing destroys their controller.
// If the id is absent from the new set, the exception leaves the new controllers in place.
void IViewControlled::AttachMultipleParamId(const std::vector<uint32_t>& paramIds)
{
    if (mParamControllers.size() != 1)
        throw CException("AttachMultipleParamId can be done only for controller with one parameter defined", __FILE__,
                         __LINE__);
    const uint32_t defaultId = mParamControllers.begin()->first;
    const std::string defaultName = GetParamName(defaultId);
    mParamControllers.clear();
    Init(paramIds);
    const int32_t position = GetParamIndex(defaultId);
    if (position == -1)
        throw CException("Default Parameter (" + defaultName + ") not found ", __FILE__, __LINE__);
    SetCurrentParamIndex(position);
}

void IViewControlled::LogBadIndex(int32_t index) const
{
    CLog::GetInstance()->Error(kGui, "Cannot found index ", index,
                               " on the parameter controller list (size:", mParamControllers.size(), ")");
}

uint32_t IViewControlled::GetParamId(int32_t index) const
{
    if (index < 0 || index >= GetParamCount()) {
        LogBadIndex(index);
        return kNoParamId;
    }
    // An index counts positions in the container, not in the id list passed to Init.
    return std::next(mParamControllers.begin(), index)->first;
}

int32_t IViewControlled::GetParamIndex(uint32_t paramId) const
{
    const auto found = mParamControllers.find(paramId);
    if (found == mParamControllers.end()) {
        CLog::GetInstance()->Error(kGui, "Cannot found param id ", paramId,
                                   " on the parameter controller list (size:", mParamControllers.size(), ")");
        return -1;
    }
    return static_cast<int32_t>(std::distance(mParamControllers.begin(), found));
}

void IViewControlled::SetParamNotified(int32_t index, int32_t on)
{
    if (index < 0 || index >= GetParamCount()) {
        LogBadIndex(index);
        return;
    }
    std::next(mParamControllers.begin(), index)->second.notify = on > 0;
}

// Unlike the setter, a bad index is answered with false and not logged.
bool IViewControlled::IsParamNotified(int32_t index) const
{
    if (index < 0 || index >= GetParamCount())
        return false;
    return std::next(mParamControllers.begin(), index)->second.notify;
}

// Makes one parameter both the current one and the sole receiver of group writes. With three
// controllers, index 5 is logged and leaves no entry notified, yet the current index becomes 2.
void IViewControlled::SetCurrentParamIndex(int32_t index)
{
    for (auto& [id, entry] : mParamControllers)
        entry.notify = false;
    SetParamNotified(index, 1);
    // Without entries the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    if (!mParamControllers.empty())
        mCurrentParamIndex = std::clamp(index, 0, GetParamCount() - 1);
    UpdateFromParameter(0);
}

// A current index other than -1 overrides the id asked for: with ids 10 and 20 at positions 0 and
// 1 and current index 1, asking for 10 returns the controller of 20. An unknown id falls back to
// the first entry, so it throws only when there is no entry or the chosen one holds no controller.
IParameterController* IViewControlled::GetParameterController(uint32_t paramId)
{
    if (mCurrentParamIndex != -1)
        paramId = GetParamId(mCurrentParamIndex);
    auto found = mParamControllers.find(paramId);
    if (found == mParamControllers.end())
        found = mParamControllers.begin();
    if (found == mParamControllers.end() || !found->second.controller)
        throw CException("An IViewControlled does not have its IParameterController param_id " + UIntToString(paramId),
                         __FILE__, __LINE__);
    return found->second.controller.get();
}

std::string IViewControlled::GetParamName(uint32_t paramId) { return GetParameterController(paramId)->GetName(); }

std::string IViewControlled::GetParamValueText(uint32_t paramId)
{
    return GetParameterController(paramId)->GetValueText();
}

std::string IViewControlled::GetValueAsText(uint32_t paramId)
{
    return FloatToString(GetParameterController(paramId)->GetValue());
}

bool IViewControlled::IsParamDiscrete(uint32_t paramId) { return GetParameterController(paramId)->HasItems(); }

void IViewControlled::SetValueFromGui(uint32_t paramId, float value)
{
    // Passing false keeps the edit from refreshing the widget at once.
    GetParameterController(paramId)->SetValueFromGui(value, false);
}

// The entry's flag selects who is written; the argument only decides whether the widget is
// refreshed.
void IViewControlled::SetValueOnAllControllers(float value, bool notify)
{
    for (auto& [id, entry] : mParamControllers)
        if (entry.notify && entry.controller)
            entry.controller->SetValueFromGui(value, notify);
}

void IViewControlled::RegisterSignalsAndSlots()
{
    if (mOwnerComponent == nullptr)
        return;
    mOwnerComponent->RegisterSignal(Layout::kSignalParameterValueChanged, SignalType::kDouble, &mValueChangedSignal);
    const std::weak_ptr<IViewControlled*> self = mLifeToken;
    mOwnerComponent->RegisterSlot(Layout::kSlotSwitchParam, SignalType::kInt, [self](int index) {
        if (const auto binding = self.lock())
            (*binding)->SetCurrentParamIndex(index);
    });
    // Widens group writes to every entry but keeps the current index, so single reads still come
    // from one parameter.
    mOwnerComponent->RegisterSlot(Layout::kSlotParameterNotifyAll, SignalType::kVoid, [self]() {
        if (const auto binding = self.lock())
            for (auto& [id, entry] : (*binding)->mParamControllers)
                entry.notify = true;
    });
    mOwnerComponent->RegisterSlot(Layout::kSlotParameterNotifyIdx, SignalType::kIntInt, [self](int index, int on) {
        if (const auto binding = self.lock())
            (*binding)->SetParamNotified(index, on);
    });
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
