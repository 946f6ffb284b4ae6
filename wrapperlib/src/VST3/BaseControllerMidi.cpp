// MIDI controller assignment and MIDI learn of the edit controller: the host maps every
// controller to a hidden helper parameter; the current MIDI configuration maps the helper to
// the assigned parameter.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/MidiMappingTable.h"
#include "wrapperlib/src/Params/InternalParam.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/VST3/MidiMappingMessages.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Steinberg;

namespace Tessoly {
namespace WrapperLib {

namespace {

using namespace InternalParamIds;

// Helpers are laid out channel after channel, with this many ids for each.
// getMidiControllerAssignment, SetMidiHelperValue and the processor's reports all count this way,
// so they have to change together.
constexpr uint32_t kHelperControllers = 128;

// Gives the fallback for a null value and for one of another type, so callers need no check before
// reading a parameter that may be missing.
float FloatOf(const ParamValue* value, float fallback)
{
    return value != nullptr && value->GetType() == ParamValue::kTypeFloat ? value->GetFloat() : fallback;
}

} // namespace

tresult PLUGIN_API BaseController::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                               Vst::CtrlNumber midiControllerNumber, Vst::ParamID& id)
{
    // An exception must not cross the plug-in boundary into the host, so whatever is thrown below
    // ends as kResultFalse.
    try {
        CLog::GetInstance()->Info("midi", "BaseController::getMidiControllerAssignment : Move a midi controller");
        const ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
        // Controllers reserved for a parameter are looked up on the first bus only, and before the
        // helpers, so a reserved one never gets a helper id.
        if (busIndex == 0) {
            uint32_t reserved = 0;
            if (descriptors->GetReservedControllerParam(midiControllerNumber, reserved) == kResultOk) {
                id = reserved;
                return kResultOk;
            }
        }
        // The unsigned casts turn negative numbers into large ones, so the single upper limit
        // below refuses them too. The numbers above 127 that VST3 uses for aftertouch and pitch
        // bend have no helper either.
        const auto cc = static_cast<uint16>(midiControllerNumber);
        const auto ch = static_cast<uint16>(channel);
        const int32_t firstHelper = descriptors->GetFirstMIDICCHelperVstIndex();
        if (cc > 127 || ch > 15 || firstHelper < 0)
            return kResultFalse;
        // With the first helper at 1000, channel 2 and controller 7 give 1000 + 2 * 128 + 7 =
        // 1263. The bus plays no part, so the same controller on another bus shares the helper.
        id = static_cast<Vst::ParamID>(firstHelper) + ch * kHelperControllers + cc;
        return kResultOk;
    } catch (...) {
        return kResultFalse;
    }
}

// Takes a move of a helper parameter through the channel filter and the bank select check, then
// either leaves it to the processor or applies it here. The id must not lie below the first
// helper, since the unsigned subtraction would wrap.
tresult BaseController::SetMidiHelperValue(uint32_t id, double value)
{
    // Undoes the id arithmetic of getMidiControllerAssignment: an offset of 263 gives controller
    // 263 % 128 = 7 on channel 263 / 128 = 2.
    const uint32_t k = id - static_cast<uint32_t>(ParameterDescriptors::GetInstance()->GetFirstMIDICCHelperVstIndex());
    const auto c = static_cast<int32_t>(k % kHelperControllers);
    const auto ch = static_cast<int32_t>(k / kHelperControllers);
    const float v = static_cast<float>(value);
    CLog::GetInstance()->Info("midi", "MidiAssignment Parameter: midi cc ", c, " chan ", ch, " val ", v);

    const ParameterDescriptor& channelDesc = ParameterDescriptors::GetInstance()->GetDescriptor(kParamIdMidiChannel);
    const auto n = static_cast<int32_t>(channelDesc.mItemTexts.size());
    if (n > 0) {
        InternalParam* filter = FindInternalParam(kParamIdMidiChannel);
        const float f = filter != nullptr ? FloatOf(filter->GetValue(), 0.f) : 0.f;
        // The filter's 0..1 value picks one of n items: with n = 17, 0.2 gives floor(3.4) = 3, and
        // 1.0 gives 17, held to the last item, 16.
        int32_t i =
            f > 0.f ? static_cast<int32_t>(std::min(static_cast<double>(n - 1), std::floor(static_cast<double>(n) * f)))
                    : 0;
        // Item 0 lets all channels pass. The other items count from 1 while ch counts from 0, so
        // item 3 admits only ch 2. A filtered move is neither learnt nor forwarded, yet counts as
        // handled.
        if (i != 0 && i != ch + 1) {
            CLog::GetInstance()->Warning("midi", "MidiChannel not enabled : received = ", ch,
                                         " midichannel activated : ", i);
            return kResultOk;
        }
    }
    // Bank select stops here, before learning, so these two controllers cannot be assigned by
    // moving them through this method.
    if (IsBankSelectController(c, 0)) {
        CLog::GetInstance()->Notice("midi", " Midi message catch to select a bank ", c, " chan ", ch, " val ", v);
        return kResultOk;
    }
    // The processor applies every move once (a host that delivers them there too needs no
    // copy); learning stays here, at once, while the learn mode is what the user sees.
    if (mProcessorMapsControllers.load()) {
        mHostTellsController.store(true);
        MIDICCAssignmentParamChanged(c, ch);
        if (!mHostDeliversToProcessor.load())
            ForwardHelperMove(k, v);
        return kResultOk;
    }
    // Range and target are read before the learning step, which may replace the configuration. The
    // move that teaches an assignment thus still goes to the controller's earlier target, and if
    // it had none, the move changes no value.
    const MidiAssignment* entry = GetCurrentMIDIConfig().GetEntry(c, ch);
    const float m0 = entry != nullptr ? entry->mMin / 127.f : 0.f;
    const float m1 = entry != nullptr ? entry->mMax / 127.f : 0.f;
    const int32_t target = GetCurrentMIDIConfig().GetParamId(c, ch);

    MIDICCAssignmentParamChanged(c, ch);

    if (target == -1) {
        CLog::GetInstance()->Info("midi", " Param midi ", id, " not assigned");
        return kResultOk;
    }
    // The move is spread over the entry's range, given in 0..127 steps: with limits 0 and 127 it
    // passes unchanged, and with a minimum above the maximum it runs backwards.
    float value01 = m0 + v * (m1 - m0);
    // A relative controller shifts the present value by its distance from the middle, 0.5. With
    // the full range, a current value of 0.4 and v = 0.6 give 0.5; the result is then held within
    // the entry's limits.
    if (GetCurrentMIDIConfig().IsRelative(c, ch)) {
        BaseParameter* param = FindParameter(static_cast<uint32_t>(target));
        const ParamValue* current = param != nullptr ? param->GetValue() : nullptr;
        if (current == nullptr || current->GetType() != ParamValue::kTypeFloat)
            return kResultFalse;
        value01 = current->GetFloat() + (v - 0.5f) * (m1 - m0);
        if (value01 < m0)
            value01 = m0;
        if (value01 > m1)
            value01 = m1;
    }
    SetParamValue(kNotifyMidiController, static_cast<uint32_t>(target), ParamValue::FromFloat(value01));
    return kResultOk;
}

int32_t BaseController::GetParamIdAssignedToMIDICC(int32_t controller, int32_t channel)
{
    return GetCurrentMIDIConfig().GetParamId(controller, channel);
}

// Virtual, so a derived controller can exclude controllers from learning;
// MIDICCAssignmentParamChanged asks here before it assigns.
bool BaseController::IsMIDICCAssignable(int32_t /*controller*/, int32_t /*channel*/) { return true; }

bool BaseController::IsBankSelectController(int32_t controller, int32_t /*value*/)
{
    // In the MIDI standard, 0 and 32 are the coarse and fine halves of bank select.
    return controller == 0 || controller == 32;
}

bool BaseController::IsMidiAssignOn()
{
    InternalParam* assign = FindInternalParam(kParamIdMidiAssign);
    return assign != nullptr && FloatOf(assign->GetValue(), 0.f) > 0.f;
}

// The learning step, run for each move that gets this far: it gives the controller to the
// parameter selected by SetLastSelectedParameterId, provided the learn mode is on. Otherwise it
// leaves the configuration alone.
void BaseController::MIDICCAssignmentParamChanged(int32_t c, int32_t ch)
{
    InternalParam* selected = FindInternalParam(kParamIdCurrentSelectedForMidiCC);
    const ParamValue* value = selected != nullptr ? selected->GetValue() : nullptr;
    uint32_t s = 0;
    if (value != nullptr && value->GetType() == ParamValue::kTypeFloat) {
        const float f = value->GetFloat();
        // Converting a NaN or an infinity to an integer is undefined, so such a selection is
        // dropped first.
        if (!std::isfinite(f))
            return;
        // -1 (nothing selected) becomes 0xFFFFFFFF as the id's whole part.
        s = static_cast<uint32_t>(static_cast<int64_t>(std::trunc(f)));
    } else if (value != nullptr && value->GetSize() == 4) {
        ZEM_ASSERT_LOG_ONLY(false, "internal", "type is wrong");
        s = 0;
    } else {
        CLog::GetInstance()->Debug(
            "midi", "MIDICCAssignmentParamChanged - current id selected has a size which is different of 4");
        return;
    }
    if (!IsMidiAssignOn() || s == 0xFFFFFFFFu || !IsMIDICCAssignable(c, ch))
        return;
    if (IsInternalParam(s) || !IsAssignableParamId(static_cast<int32_t>(s)))
        return;
    const auto sid = static_cast<int32_t>(s);
    int32_t c0 = -1;
    int32_t ch0 = -1;
    GetMIDICCAssignedToParam(sid, c0, ch0);
    // A controller in motion sends many values. Stopping once the assignment stands keeps each of
    // them from rewriting the user's file and asking the host for a rescan.
    if (c == c0 && ch == ch0)
        return;
    // Say 5 is selected and sits on CC 10, and CC 11, held by 7, moves. First 7 loses CC 11, then
    // 5 loses CC 10, and last 5 receives CC 11.
    const int32_t g = GetParamIdAssignedToMIDICC(c, ch);
    if (g != sid && g != -1)
        RemoveAssignmentAt(g, c, ch);
    if ((c0 != -1 && c0 != c) || ch0 != ch)
        SetMIDICCAssigned(sid, -1, -1);
    SetMIDICCAssigned(sid, c, ch);
}

// Called with the parameter the user picked. It acts only in learn mode, and either clears that
// parameter's assignment or remembers it as the one the next controller move is given to.
void BaseController::SetLastSelectedParameterId(uint32_t id, bool unassign, void* context)
{
    const ParameterDescriptor& desc = ParameterDescriptors::GetInstance()->GetDescriptor(id);
    if (!desc.mIsMidiAssignable)
        return;
    if (IsInternalParam(id)) {
        CLog::GetInstance()->Error(
            "midi",
            "SetLastSelectedParameterId::Framework does not allow to perform MIDI assignement on a internal parameter ",
            desc.mName);
        return;
    }
    if (!IsMidiAssignOn())
        return;
    if (unassign) {
        SetMIDICCAssigned(static_cast<int32_t>(id), -1, -1);
        return;
    }
    // The selection is kept as a float, which holds whole ids exactly up to 16777216. It is stored
    // before the dialog opens, so a move arriving from then on finds it.
    if (InternalParam* selected = FindInternalParam(kParamIdCurrentSelectedForMidiCC))
        selected->SetValue(ParamValue::FromFloat(static_cast<float>(id)), kNotifyRefresh);
    OpenMidiAssignDialog(id, context);
}

// Searches channel by channel and returns the first match, so of several controllers on one
// parameter only the lowest channel, then the lowest controller, is reported. With no match, both
// outputs and the result are -1.
int32_t BaseController::GetMIDICCAssignedToParam(int32_t paramId, int32_t& controller, int32_t& channel)
{
    const MidiAssignmentConfig& config = GetCurrentMIDIConfig();
    for (int32_t ch = 0; ch < kNbChannels; ++ch)
        for (int32_t cc = 0; cc < kNbControllersPerChannel; ++cc) {
            const MidiAssignment& e = config.GetEntryAt(cc + ch * kNbControllersPerChannel);
            if (e.mAssigned && e.mParamId == paramId) {
                controller = cc;
                channel = ch;
                return paramId;
            }
        }
    controller = -1;
    channel = -1;
    return -1;
}

void BaseController::SetMIDICCAssignedFlag(bool assigned, int32_t controller, int32_t channel)
{
    // Changes are made on a copy and handed to SetMIDIConfig, because that call also updates the
    // user's file and the processor's table.
    MidiAssignmentConfig copy = GetCurrentMIDIConfig();
    copy.SetAssignedFlag(controller, channel, assigned);
    SetMIDIConfig(GetCurrentMIDIConfigName(), copy);
}

bool BaseController::SetMIDICCAssigned(int32_t paramId, int32_t c, int32_t ch)
{
    CLog::GetInstance()->Info("midi", "BaseController::SetMIDICCAssigned [CC ", c, ",Ch", ch, "]");
    if (IsInternalParam(static_cast<uint32_t>(paramId))) {
        CLog::GetInstance()->Error(
            "midi", "SetMIDICCAssigned::Framework does not allow to perform MIDI assignement on a internal parameter ",
            ParameterDescriptors::GetInstance()->GetDescriptor(static_cast<uint32_t>(paramId)).mName);
        return false;
    }
    InternalParam* changed = FindInternalParam(kParamIdMidiAssignmentChanged);
    // Controller -1 means unassign, and the channel is then ignored. Only the first assignment
    // found is cleared; having none still counts as success.
    if (c == -1) {
        int32_t c0 = -1;
        int32_t ch0 = -1;
        GetMIDICCAssignedToParam(paramId, c0, ch0);
        if (c0 != -1) {
            MidiAssignmentConfig copy = GetCurrentMIDIConfig();
            copy.ClearAssignment(c0, ch0);
            SetMIDIConfig(GetCurrentMIDIConfigName(), copy);
            // Set after the configuration is stored, so code reacting to this parameter already
            // reads the new assignment.
            if (changed != nullptr)
                changed->SetValue(ParamValue::FromFloat(static_cast<float>(paramId)), kNotifyRefresh);
        }
    } else if (MidiAssignmentConfig::IsInTable(c, ch)) {
        MidiAssignmentConfig copy = GetCurrentMIDIConfig();
        copy.SetAssignment(c, ch, paramId);
        SetMIDIConfig(GetCurrentMIDIConfigName(), copy);
        if (changed != nullptr)
            changed->SetValue(ParamValue::FromFloat(static_cast<float>(paramId)), kNotifyRefresh);
    } else {
        ZEM_ASSERT_LOG_ONLY(false, "internal");
        return false;
    }
    RequestMidiMappingRescan();
    return true;
}

void BaseController::RemoveAssignmentAt(int32_t paramId, int32_t c, int32_t ch)
{
    // Only the entry being learnt changes hands: the parameter that held it keeps its other
    // controllers (removing its first assignment instead would drop the wrong one).
    MidiAssignmentConfig copy = GetCurrentMIDIConfig();
    copy.ClearAssignment(c, ch);
    SetMIDIConfig(GetCurrentMIDIConfigName(), copy);
    if (InternalParam* changed = FindInternalParam(kParamIdMidiAssignmentChanged))
        changed->SetValue(ParamValue::FromFloat(static_cast<float>(paramId)), kNotifyRefresh);
    RequestMidiMappingRescan();
}

void BaseController::SetMIDIConfig(const std::string& name, const MidiAssignmentConfig& config)
{
    // The base class has to hold the new configuration before the next two steps, which write it
    // to the file and send it to the processor.
    MidiConfigManager::SetMIDIConfig(name, config);
    if (mPresetManager)
        MergeMIDIConfigIntoFile(UserMidiConfigPath(), name);
    PublishMidiMapping();
}

void BaseController::RemoveMIDIConfig(const std::string& name)
{
    MidiConfigManager::RemoveMIDIConfig(name);
    if (mPresetManager)
        MergeMIDIConfigIntoFile(UserMidiConfigPath(), name);
    PublishMidiMapping();
}

void BaseController::SetCurrentMIDIConfigName(const std::string& name)
{
    MidiConfigManager::SetCurrentMIDIConfigName(name);
    // The name is read back from the manager rather than taken from the argument, so the file
    // follows what is really current.
    if (mPresetManager)
        MergeMIDIConfigIntoFile(UserMidiConfigPath(), GetCurrentMIDIConfigName());
    PublishMidiMapping();
}

// The current configuration with the channel filter, as the processor applies it. Sent again
// whenever either changes; the filter is watched for that.
void BaseController::PublishMidiMapping()
{
    if (peerConnection == nullptr)
        return;
    InternalParam* filter = FindInternalParam(kParamIdMidiChannel);
    // Publishing happens again and again, so the remembered pointer keeps the watch from being
    // added twice to one filter. A different filter object gets its own.
    if (filter != nullptr && filter != mWatchedChannelFilter) {
        filter->AddListener(&mChannelFilterWatch);
        mWatchedChannelFilter = filter;
    }
    // Must pick the same item as SetMidiHelperValue, or the two sides would filter different
    // channels.
    int32_t item = 0;
    const auto n =
        static_cast<int32_t>(ParameterDescriptors::GetInstance()->GetDescriptor(kParamIdMidiChannel).mItemTexts.size());
    const float f = filter != nullptr ? FloatOf(filter->GetValue(), 0.f) : 0.f;
    if (n > 0 && f > 0.f)
        item = static_cast<int32_t>(std::min(static_cast<double>(n - 1), std::floor(static_cast<double>(n) * f)));
    auto table = std::make_unique<MidiMappingTable>();
    table->Build(GetCurrentMIDIConfig(), item);
    IPtr<Vst::IMessage> message = owned(allocateMessage());
    // Each step runs only if the one before it succeeded. As long as the processor has never
    // confirmed a table, SetMidiHelperValue keeps applying moves on this side.
    if (!message || !MidiMappingMessages::WriteTable(message, table->ToBytes()) || sendMessage(message) != kResultOk)
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "could not send the MIDI mapping to the processor");
}

// The helper is the offset from the first helper, not a parameter id, and the value is the raw
// move, before any range is applied.
void BaseController::ForwardHelperMove(uint32_t helper, float value)
{
    IPtr<Vst::IMessage> message = owned(allocateMessage());
    if (!message || !MidiMappingMessages::WriteHelperMove(message, helper, value) || sendMessage(message) != kResultOk)
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "could not forward a MIDI controller move");
}

// The processor's answers: it took a table, or controllers moved. Learning and the targets'
// values wait for the UI thread when they arrive elsewhere.
bool BaseController::ReceiveMidiMappingMessage(Vst::IMessage* message)
{
    using namespace MidiMappingMessages;
    if (IsMidiMappingMessage(message, kTableTaken)) {
        mProcessorMapsControllers.store(true);
        return true;
    }
    if (!IsMidiMappingMessage(message, kMoves))
        return false;
    Moves moves;
    // A malformed report is still answered with true: it was meant for this method, and false
    // would tell the caller to look for another handler.
    if (!ReadMoves(message, moves)) {
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "malformed report of MIDI controller moves refused");
        return true;
    }
    // From here on SetMidiHelperValue stops forwarding; otherwise the processor would get each
    // move twice.
    if (moves.mFromHost)
        mHostDeliversToProcessor.store(true);
    // On the UI thread, older queued changes go first, so they cannot overwrite the newer values
    // in this report.
    const bool here = OnUiThread();
    if (here)
        ApplyPendingChanges();
    // A host that tells this side of the moves has had them learnt here already.
    for (const uint16_t helper : moves.mHelpers) {
        if (helper >= MidiMappingTable::kHelpers || mHostTellsController.load())
            continue;
        if (here)
            MIDICCAssignmentParamChanged(helper % 128, helper / 128);
        else
            Queue(PendingChange{PendingChange::Kind::kMidiMoved, helper, 0.0, {}});
    }
    for (const TargetValue& t : moves.mTargets) {
        // The ids come from a message, so each is checked before it reaches a parameter.
        if (!IsAssignableParamId(static_cast<int32_t>(t.mId)))
            continue;
        if (here)
            setParamNormalized(t.mId, t.mValue);
        else
            Queue(PendingChange{PendingChange::Kind::kHostValue, t.mId, t.mValue, {}});
    }
    return true;
}

void BaseController::RequestMidiMappingRescan()
{
    // Asks the host to call getMidiControllerAssignment again. There is no handler until the host
    // has set one.
    if (componentHandler != nullptr)
        componentHandler->restartComponent(Vst::kMidiCCAssignmentChanged);
}

} // namespace WrapperLib
} // namespace Tessoly
