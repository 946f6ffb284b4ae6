// Parameter access of the edit controller: the one path every value change takes.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/InternalParam.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/VST3/IBaseView.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

using namespace Steinberg;

namespace Tessoly {
namespace WrapperLib {

namespace {

using namespace InternalParamIds;

// Shared by every controller of the process: one short pause per 52 preset-load edits gives
// hosts that queue edits on their UI thread room to breathe.
std::atomic<uint32_t> gPresetEditCounter{0};

// Only parameters kept in the state, a preset or the preferences file can mark the preset
// modified. kNotSetModified takes a stored parameter out again.
bool MarksModified(const ParameterDescriptor& desc)
{
    const bool stored = (desc.mStorageFlags & (kSavedInState | kSavedInPreset | kSavedInPrefFile)) != 0;
    return stored && !desc.HasStorageFlag(kNotSetModified);
}

// Compares by content. Two values of different type or size are never the same, even if their
// bytes would match.
bool SameValue(const ParamValue& a, const ParamValue& b)
{
    if (a.GetType() != b.GetType() || a.GetSize() != b.GetSize())
        return false;
    // Floats get a tolerance, so a value that went through the host and came back slightly rounded
    // does not count as a change.
    if (a.GetType() == ParamValue::kTypeFloat)
        return std::fabs(a.mFloatValue - b.mFloatValue) <= ParamValue::kSameFloatTolerance;
    const ParamValue::Block& x = a.GetBlock();
    const ParamValue::Block& y = b.GetBlock();
    // The pointer test comes first: it covers a shared block and two missing blocks, and it keeps
    // the content comparison from following a null pointer.
    return x == y || (x != nullptr && y != nullptr && *x == *y);
}

} // namespace

// Tries the id as an index first, so id 12 is looked for at position 12 and taken only if the
// parameter there really has id 12. Any other layout falls back to the lookup by id, so the
// shortcut changes the speed and not the result.
Vst::Parameter* BaseController::HostParameter(Vst::ParamID id) const
{
    if (id < static_cast<Vst::ParamID>(parameters.getParameterCount())) {
        Vst::Parameter* placed = parameters.getParameterByIndex(static_cast<int32>(id));
        if (placed != nullptr && placed->getInfo().id == id)
            return placed;
    }
    return parameters.getParameter(id);
}

// The common lookup behind the typed finders and the setters. It returns null for an unknown id
// after logging it, and the controller keeps ownership of what it returns.
BaseParameter* BaseController::FindParameter(uint32_t inParamId)
{
    BaseParameter* found = nullptr;
    if (IsInternalParam(inParamId)) {
        const uint32_t index = GetParamIndex(inParamId);
        // The index comes out of the id itself, so it is checked against the list before use.
        if (index < mInternalParameters.size())
            found = mInternalParameters[index].get();
    } else if (Vst::Parameter* p = HostParameter(inParamId)) {
        // A host parameter of another class gives null here and is treated as not found.
        // FindVstParam relies on this check.
        found = dynamic_cast<VstParam*>(p);
    }
    if (found == nullptr) {
        const size_t internalCount = mInternalParameters.size();
        const int32 hostCount = parameters.getParameterCount();
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "Error on read parameters ", ZEM_LOG_VALUE(inParamId),
                                   ZEM_LOG_VALUE(InternalParamIds::GetParamIndex(inParamId)), "\n[LOG] ## ",
                                   "mInternalParameters.size()", " = ", internalCount, "\n[LOG] ## ",
                                   "parameters.getParameterCount()", " = ", hostCount);
    }
    return found;
}

// Refuses internal ids, because FindParameter would return an InternalParam for them and the cast
// below would then be wrong.
VstParam* BaseController::FindVstParam(uint32_t id)
{
    if (IsInternalParam(id)) {
        CLog::GetInstance()->AssertLogOnly(false, "This id is Not a vst ParamId", __LINE__, CLog::FileName(__FILE__),
                                           "internal");
        return nullptr;
    }
    // No check at run time is needed: for a host id FindParameter returns either null or the
    // result of a dynamic_cast to VstParam.
    return static_cast<VstParam*>(FindParameter(id));
}

InternalParam* BaseController::FindInternalParam(uint32_t id)
{
    if (!IsInternalParam(id)) {
        CLog::GetInstance()->Error("internal", "This id is Not a Internal ParamId");
        return nullptr;
    }
    // The cast relies on mInternalParameters holding InternalParam objects only.
    return static_cast<InternalParam*>(FindParameter(id));
}

// Checks the value against its descriptor, compares it with the held one, stores it and then
// decides by notify type and kind of id who else must hear of it. False can come from a failed
// check, with nothing stored, or from a failed delivery, with the new value already in place.
bool BaseController::SetParamValue(int32_t type, uint32_t id, const ParamValue& value)
{
    const ParameterDescriptor& desc = ParameterDescriptors::GetInstance()->GetDescriptor(id);
    // Type and size must match exactly. Both sides are widened to 64 bits before the comparison,
    // so a negative descriptor size cannot equal a large unsigned one.
    if (static_cast<int64_t>(value.GetType()) != desc.mDataType ||
        value.GetSize() != static_cast<uint64_t>(desc.mDataSize))
        return false;
    BaseParameter* param = FindParameter(id);
    if (param == nullptr)
        return false;
    // Only a change is an edit: a host handing back the value it was just told, or a state
    // restore followed by the host's copy of every value, leaves the sound as it was.
    const ParamValue* current = param->GetValue();
    // This must be worked out before SetValue below, since current points at the value that the
    // call replaces. A parameter without a value counts as changed.
    const bool changed = current == nullptr || !SameValue(*current, value);
    const auto utype = static_cast<uint32_t>(type);
    // The unsigned copy of the type puts negative types at the top of the range: -1 becomes
    // 4294967295 and passes the second test. Refresh, preset and state types that fail both tests
    // leave the modified mark alone.
    if (changed && (utype == kNotifyHost || utype >= kNotifyMidiController) && MarksModified(desc) && mPresetManager)
        mPresetManager->SetParameterModified(id);
    // Runs for an unchanged value too; the changed flag only steers the modified mark and the
    // preset edits to the host.
    param->SetValue(value, type);

    // These types end here for both kinds of parameter. A value that came from the host is not
    // sent back to it, and an internal one is not passed on to the processor.
    if (type == kNotifyHost || type == kNotifyProcessing || type < 0)
        return true;
    if (!IsInternalParam(id)) {
        // A restored state reaches the host through restartComponent, never as an edit: an
        // edit would be written as automation while a project loads.
        if (type == kNotifyState)
            return true;
        // A preset load tells the host only what it changes: the host holds the rest already,
        // and at connection (the default preset) it is not ready to take edits at all.
        if (type == kNotifyPreset && !changed)
            return true;
        const float f = value.GetFloat();
        CLog::GetInstance()->Debug("parameters", "send vst ", id, " to host ", f);
        // A refused edit is reported to the caller, but the value stored above is not rolled back.
        if (performEdit(id, f) != kResultOk) {
            CLog::GetInstance()->Error("message", "could not send vst param perform edit");
            return false;
        }
        if (type == kNotifyPreset) {
            // fetch_add returns the count before the addition: the first 51 edits see 0 to 50 and
            // go straight on, the 52nd sees 51, sleeps for a millisecond and starts the count
            // again.
            const uint32_t old = gPresetEditCounter.fetch_add(1);
            if (old > 50) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                gPresetEditCounter.store(0);
            }
        }
        return true;
    }
    // Internal parameters without this flag live in the controller alone, so storing them above
    // was all there was to do.
    if (desc.HasStorageFlag(kTransmittedToProcessor)) {
        const void* data = nullptr;
        uint64_t size = 0;
        if (!value.GetData(data, size)) {
            CLog::GetInstance()->Error("internal", "type is wrong");
            return true;
        }
        // The processor checks the size against its own descriptor again when the message arrives,
        // and refuses a mismatch.
        if (!SendInternalParamToProcessor(data, static_cast<uint32_t>(size), id))
            return false;
    }
    return true;
}

void BaseController::BeginEdit(int32_t /*notifyType*/, uint32_t id)
{
    // Internal ids are no host parameters: the host is never asked to edit one.
    if (!IsInternalParam(id))
        beginEdit(id);
}

// Uses the same id test as BeginEdit, so the host sees a matching end for each begin it was given.
void BaseController::EndEdit(int32_t /*notifyType*/, uint32_t id)
{
    if (!IsInternalParam(id))
        endEdit(id);
}

// The hooks are passed on only while a view exists; without one the call has no effect.
void BaseController::ViewHook1(int32_t a, int32_t b, void* c)
{
    if (mPlugView != nullptr)
        mPlugView->ViewHook1(a, b, c);
}

void BaseController::ViewHook2(int32_t a, int32_t b, void* c)
{
    if (mPlugView != nullptr)
        mPlugView->ViewHook2(a, b, c);
}

void BaseController::ViewHook3(int32_t a, int32_t b, void* c)
{
    if (mPlugView != nullptr)
        mPlugView->ViewHook3(a, b, c);
}

// Registers the listener if the id is known and hands out a number for the caller. The number is
// taken from the counter in either case.
uint32_t BaseController::AddParamListener(uint32_t id, IParamListener* listener, void* /*context*/)
{
    if (BaseParameter* param = FindParameter(id))
        param->AddListener(listener);
    // The current value is kept before the counter moves on. Each step adds two, for example 7
    // gives (7 - 5) + 7 = 9, and the modulo brings the counter back to 7 once it has passed the
    // top of the 32-bit range.
    const uint32_t token = mNextNotifyType;
    // Tokens never fall back onto the fixed notify types 0 to 5.
    mNextNotifyType = ((mNextNotifyType - 5u) % 4294967289u) + 7u;
    return token;
}

// The listener must be removed under the same id it was added with, since each parameter keeps its
// own listeners.
void BaseController::RemoveParamListener(uint32_t inParamId, IParamListener* listener)
{
    BaseParameter* param = FindParameter(inParamId);
    if (param == nullptr) {
        CLog::GetInstance()->AssertLogOnly(false, "param != nullptr", __LINE__, CLog::FileName(__FILE__), "internal",
                                           ZEM_LOG_VALUE(inParamId),
                                           ZEM_LOG_VALUE(InternalParamIds::GetParamIndex(inParamId)));
        return;
    }
    param->RemoveListener(listener);
}

// Unlike the finders, this one throws for an unknown id and so never returns null. Callers that
// cannot be sure of the id must be ready for std::out_of_range.
ParamInterface* BaseController::GetParamInterface(uint32_t inParamId)
{
    BaseParameter* param = FindParameter(inParamId);
    if (param == nullptr) {
        CLog::GetInstance()->Error("internal", "paraminterface is null ", ZEM_LOG_VALUE(inParamId),
                                   ZEM_LOG_VALUE(static_cast<int>(InternalParamIds::IsInternalParam(inParamId))));
        throw std::out_of_range(std::to_string(inParamId) + " not found");
    }
    return param;
}

// Reads the normalized value, which lies between 0 and 1. The result -1 therefore cannot be
// mistaken for a value and stands for an internal or unknown id.
float BaseController::GetVstValue(uint32_t id)
{
    if (IsInternalParam(id))
        return -1.f;
    Vst::Parameter* p = HostParameter(id);
    return p != nullptr ? static_cast<float>(p->getNormalized()) : -1.f;
}

// The entry for host parameters only: descriptor, id and number are checked before SetParamValue
// is called. True means that these checks passed; the result of SetParamValue is not handed on.
bool BaseController::SetVstValue(uint32_t id, float value, int32_t notifyType)
{
    const ParameterDescriptor& desc = ParameterDescriptors::GetInstance()->GetDescriptor(id);
    if (!desc.IsInitialised()) {
        CLog::GetInstance()->Error("internal", "descriptor is not initialized");
        return false;
    }
    if (IsInternalParam(id) || HostParameter(id) == nullptr) {
        CLog::GetInstance()->Error("internal", "local value not initialized");
        return false;
    }
    // Infinity and NaN stop here. NaN would also defeat the comparison in SameValue, because it is
    // never within the tolerance of anything.
    if (!std::isfinite(value))
        return false;
    SetParamValue(notifyType, id, ParamValue::FromFloat(value));
    return true;
}

// Copies the held value out. The caller's value stays untouched whenever the result is false.
bool BaseController::GetInternalValue(uint32_t id, ParamValue& value)
{
    if (!IsInternalParam(id) || GetParamIndex(id) >= mInternalParameters.size())
        return false;
    const ParamValue* v = mInternalParameters[GetParamIndex(id)]->GetValue();
    if (v == nullptr)
        return false;
    if (v->GetType() != ParamValue::kTypeFloat && v->GetType() != ParamValue::kTypeData) {
        CLog::GetInstance()->Error("internal", "type is wrong");
        return false;
    }
    value = *v;
    return true;
}

// The entry for raw bytes: it builds a typed value from them with the descriptor's data type and
// leaves storing and sending to SetParamValue.
bool BaseController::SetInternalValue(uint32_t inParamId, uint32_t inByteSize, const void* data, int32_t notifyType)
{
    const ParameterDescriptor& desc = ParameterDescriptors::GetInstance()->GetDescriptor(inParamId);
    if (!desc.IsInitialised()) {
        CLog::GetInstance()->Error("internal", "descriptor is not initialized");
        return false;
    }
    // The size must be the descriptor's exact one, as the bytes are read with that length. The
    // 64-bit comparison keeps 4294967295 from matching a descriptor size of -1.
    if (static_cast<int64_t>(inByteSize) != desc.mDataSize || data == nullptr) {
        const int32_t size = desc.mDataSize;
        CLog::GetInstance()->Error("state", ZEM_LOG_LOCATION, ZEM_LOG_VALUE(inByteSize), "\n[LOG] ## ",
                                   "desc.mDataSize", " = ", size, ZEM_LOG_VALUE(inParamId));
        return false;
    }
    ParamValue value;
    if (!value.Set(data, static_cast<uint32_t>(desc.mDataType), inByteSize))
        return false;
    return SetParamValue(notifyType, inParamId, value);
}

Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Vst::ParamID id)
{
    try {
        // Moves queued by setParamNormalized on other threads are taken in first, so the host
        // reads back what it last sent.
        ApplyPendingChanges();
        if (IsInternalParam(id)) {
            CLog::GetInstance()->AssertLogOnly(false, "This id is Not a vst ParamId", __LINE__,
                                               CLog::FileName(__FILE__), "internal");
            return 0.0;
        }
        Vst::Parameter* p = HostParameter(id);
        return p != nullptr ? p->getNormalized() : 0.0;
    } catch (...) {
        // No exception may cross into the host, so a failure reads as 0.
        return 0.0;
    }
}

// The host's way in. The order matters: thread, then range, then MIDI helper parameters, then the
// controller assigned to the parameter, and only then the value itself.
tresult PLUGIN_API BaseController::setParamNormalized(Vst::ParamID id, Vst::ParamValue value)
{
    try {
        // Nothing but the queue is touched off the UI thread. The host gets kResultOk at once, and
        // the value takes effect at the next ApplyPendingChanges.
        if (!OnUiThread()) {
            // Controller moves delivered on another thread wait for the UI thread.
            if (value >= 0.0 && value <= 1.0)
                Queue(PendingChange{PendingChange::Kind::kHostValue, id, value, {}});
            return kResultOk;
        }
        ApplyPendingChanges();
        CLog::GetInstance()->Info("parameters", "receive id : ", id, " - value : ", value);
        // Written as a negated range test so that NaN, which fails every comparison, lands here as
        // well. -1 and NaN are accepted without effect, while a value such as 1.5 is answered with
        // kResultFalse.
        if (!(value >= 0.0 && value <= 1.0))
            return (value == -1.0 || std::isnan(value)) ? kResultOk : kResultFalse;

        const int32_t firstHelper = ParameterDescriptors::GetInstance()->GetFirstMIDICCHelperVstIndex();
        // The helper parameters form one run of ids with 128 for each channel. If the first is
        // 100, controller 7 on channel 2 has id 100 + 2 * 128 + 7 = 363.
        if (firstHelper >= 0 && !IsInternalParam(id) && id >= static_cast<uint32_t>(firstHelper) &&
            id < static_cast<uint32_t>(firstHelper) + kNbChannels * 128u)
            return SetMidiHelperValue(id, value);

        int32_t cc = -1;
        int32_t channel = -1;
        GetMIDICCAssignedToParam(static_cast<int32_t>(id), cc, channel);
        // Numbers from 128 up are not plain controllers in VST3 (aftertouch and pitch bend start
        // there) and have no place in a block of 128 helpers.
        if (cc != -1 && cc < 128 && firstHelper >= 0) {
            CLog::GetInstance()->Info("midi", "Unassigned param id ", id, " cc ", cc, " chan ", channel);
            // The helper gets -1, which is outside the normalized range. The value is set on the
            // parameter directly, so the host receives no edit for it.
            if (BaseParameter* helper = FindParameter(static_cast<uint32_t>(firstHelper + channel * 128 + cc)))
                helper->SetValue(ParamValue::FromFloat(-1.f), kNotifyRefresh);
        }
        // Checked here because the result of SetParamValue below is not looked at, and the host
        // should still learn that the id is unknown.
        if (HostParameter(id) == nullptr)
            return kResultFalse;
        // SetParamValue stores the value itself, after comparing it with the one held: only a
        // change marks the preset modified.
        SetParamValue(kNotifyHost, id, ParamValue::FromFloat(static_cast<float>(value)));
        return kResultOk;
    } catch (...) {
        CLog::GetInstance()->AssertLogOnly(false, "false", __LINE__, CLog::FileName(__FILE__), "internal");
        return kResultFalse;
    }
}

// Has the listeners of each host parameter told again, without touching a value or the host. An
// entry of another class is logged and skipped, and the rest still get their call.
void BaseController::NotifyAllVstParams()
{
    const int32 count = parameters.getParameterCount();
    for (int32 param_id = 0; param_id < count; ++param_id) {
        auto* p = dynamic_cast<VstParam*>(parameters.getParameterByIndex(param_id));
        if (p == nullptr) {
            CLog::GetInstance()->Error("parameters", "Vst parameter notification failed ", ZEM_LOG_VALUE(param_id));
            continue;
        }
        p->NotifyListeners(kNotifyRefresh);
    }
}

void BaseController::NotifyAllInternalParams()
{
    for (uint32_t param_idx = 0; param_idx < mInternalParameters.size(); ++param_idx) {
        // The id is rebuilt from the position only for the log, since a missing parameter cannot
        // name itself.
        const uint32_t internal_param_id = MakeInternalId(param_idx);
        if (mInternalParameters[param_idx] == nullptr) {
            CLog::GetInstance()->Error("parameters", "Internal parameter notification failed ",
                                       ZEM_LOG_VALUE(param_idx), ZEM_LOG_VALUE(internal_param_id));
            continue;
        }
        mInternalParameters[param_idx]->NotifyListeners(kNotifyRefresh);
    }
}

std::string BaseController::GetVstParametersText()
{
    std::string text = "Vst Parameters :\n";
    // Leaves out the MIDI helper parameters, which are taken to be the last ones. With fewer
    // parameters than that the count is negative, the loop does not run and only the heading is
    // returned.
    const int32 count = parameters.getParameterCount() - kNbChannels * 128;
    for (int32 i = 0; i < count; ++i) {
        auto* p = dynamic_cast<VstParam*>(parameters.getParameterByIndex(i));
        if (p == nullptr)
            continue;
        Vst::String128 value{};
        p->toString(p->getNormalized(), value);
        std::string narrow;
        // Ends at the terminator or after 128 characters. Only ASCII is kept: a character such as
        // U+00E9 is written as a question mark.
        for (int k = 0; k < 128 && value[k] != 0; ++k)
            narrow.push_back(value[k] < 0x80 ? static_cast<char>(value[k]) : '?');
        text += "    Name:" + p->GetName() + " Id:" + std::to_string(p->GetId()) + " Val:" + narrow + "\n";
    }
    return text;
}

} // namespace WrapperLib
} // namespace Tessoly
