/*
 * Keeps one GUI control in step with one parameter and with the MIDI assignment state around it.
 * Construction registers the object with the parameter manager for its own parameter and for a
 * fixed set of internal ones; destruction takes both back, so the manager has to outlive it.
 * Notifications come in through OnParamChanged, which sorts them by id and passes them to the
 * hooks for value, learn mode, selection and assignment. A null manager is allowed and leaves the
 * object idle.
 */
#include "wrapperlib/src/Gui/GuiParamController.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/IMidiAssignmentManager.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/VST3/IParamManager.h"

#include <cmath>

namespace Tessoly {
namespace WrapperLib {

namespace {

using namespace InternalParamIds;

// The internal parameters every controller follows, in registration order.
constexpr uint32_t kFollowed[] = {kParamIdCurrentSelectedForMidiCC, kParamIdMidiAssignmentChanged, kParamIdMidiAssign};

// A float value truncated to a whole number; NaN and out-of-range values give a number no
// parameter has.
int64_t WholeNumber(const ParamValue* value)
{
    const float f = value != nullptr ? value->GetFloat() : 0.f;
    // 9.0e18 lies just under 2^63, about 9.22e18, beyond which the cast is undefined. INT64_MIN
    // equals neither an unsigned 32-bit id nor the -1 that OnParamChanged looks for.
    if (!std::isfinite(f) || std::fabs(f) > 9.0e18f)
        return INT64_MIN;
    return static_cast<int64_t>(std::trunc(f));
}

// Adds or removes over the same list, so the two stay paired. The try sits inside the loop: one
// parameter that throws is logged and the rest are still handled.
void FollowInternal(IParamManager* manager, IParamListener* listener, bool add)
{
    for (uint32_t id : kFollowed) {
        try {
            ParamInterface* param = manager->GetParamInterface(id);
            if (param == nullptr)
                continue;
            if (add)
                param->AddListener(listener);
            else
                param->RemoveListener(listener);
        } catch (const std::exception& e) {
            CLog::GetInstance()->Error("gui", ZEM_LOG_LOCATION, e.what());
        }
    }
}

} // namespace

GuiParamController::GuiParamController(IParamManager* manager, uint32_t paramId, void* context)
    : mParamManager(manager), mParamId(paramId), mListenerToken(-1), mContext(context)
{
    if (mParamManager == nullptr)
        return;
    // The token is kept so that OnParamChanged can drop notifications that carry it.
    mListenerToken = static_cast<int32_t>(mParamManager->AddParamListener(mParamId, this, mContext));
    FollowInternal(mParamManager, this, true);
}

GuiParamController::~GuiParamController()
{
    if (mParamManager == nullptr)
        return;
    mParamManager->RemoveParamListener(mParamId, this);
    FollowInternal(mParamManager, this, false);
}

// Moves the registration from the old parameter to the new one; the internal parameters stay
// followed, as they do not depend on the id. The current value is then pushed by hand, because the
// switch itself changes no value that would be notified. If reading it throws, the error is logged
// and the object stays bound to newId.
void GuiParamController::ChangeParameter(uint32_t newId)
{
    if (mParamManager == nullptr)
        return;
    mParamManager->RemoveParamListener(mParamId, this);
    mListenerToken = static_cast<int32_t>(mParamManager->AddParamListener(newId, this, mContext));
    mParamId = newId;
    try {
        if (const ParamValue* value = mParamManager->GetParamInterface(newId)->GetValue())
            ValueChanged(*value);
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("gui", ZEM_LOG_LOCATION, e.what());
    }
}

void GuiParamController::SelectForMidiLearn(bool selected)
{
    if (mParamManager != nullptr)
        if (IMidiAssignmentManager* midi = mParamManager->GetMidiAssignmentManager())
            midi->SetLastSelectedParameterId(mParamId, selected, mContext);
}

bool GuiParamController::ReadMidiAssignment(int32_t& controller, int32_t& channel) const
{
    // Cleared first, so a missing manager or MIDI manager reads as unassigned. The controller
    // number alone decides the result, not the channel.
    controller = -1;
    channel = -1;
    if (mParamManager != nullptr)
        if (IMidiAssignmentManager* midi = mParamManager->GetMidiAssignmentManager())
            midi->GetMIDICCAssignedToParam(static_cast<int32_t>(mParamId), controller, channel);
    return controller != -1;
}

void GuiParamController::MidiAssignmentChanged()
{
    int32_t controller = -1;
    int32_t channel = -1;
    const bool assigned = ReadMidiAssignment(controller, channel);
    SetMidiAssignment(controller, channel, assigned);
}

void GuiParamController::OnParamChanged(uint32_t id, const ParamValue* value, int32_t notifyType)
{
    // Comes before the id is looked at, so a notification with this object's own token reaches
    // none of the hooks.
    if (notifyType == mListenerToken)
        return;
    if (id == mParamId) {
        if (value != nullptr)
            ValueChanged(*value);
        return;
    }
    using namespace InternalParamIds;
    switch (id) {
    case kParamIdMidiAssign: SetMidiLearnMode(value != nullptr && value->GetFloat() > 0.f); break;
    case kParamIdCurrentSelectedForMidiCC:
        // Compared as whole numbers: with mParamId 12, a value of 12 selects this control, and
        // another number deselects it.
        SetSelectedForMidiLearn(WholeNumber(value) == static_cast<int64_t>(mParamId));
        break;
    case kParamIdMidiAssignmentChanged: {
        const int64_t n = WholeNumber(value);
        // The value names the parameter whose assignment changed, and -1 addresses all of them.
        // With mParamId 12, both 12 and -1 refresh, while 13 or a NaN does nothing.
        if (n == -1 || n == static_cast<int64_t>(mParamId))
            MidiAssignmentChanged();
        break;
    }
    default: break;
    }
}

} // namespace WrapperLib
} // namespace Tessoly
