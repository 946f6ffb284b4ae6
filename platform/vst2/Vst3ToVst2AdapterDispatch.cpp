// The effect's entry points and its opcode dispatcher: every host call comes in here, and no
// exception goes back out.
#include "platform/vst2/Vst3ToVst2Adapter.h"

#include "platform/vst2/Vst2Text.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst2 {

namespace {
// The limit is 1,048,576 samples and is itself accepted. It also keeps the cast to VstInt32 and
// the scratch buffer in Resume within bounds.
constexpr VstIntPtr kMaxHostBlockSize = 1 << 20; // larger block sizes are refused as nonsense
} // namespace

// ---- entry points -----------------------------------------------------------------------------

Vst3ToVst2Adapter* Vst3ToVst2Adapter::FromEffect(AEffect* effect)
{
    // The object pointer is used only if both the magic number and the dispatcher address match,
    // so an AEffect made by other code gives null and not a wrong cast.
    if (!effect || effect->magic != kEffectMagic || effect->dispatcher != &DispatcherProc)
        return nullptr;
    return static_cast<Vst3ToVst2Adapter*>(effect->object);
}

VstIntPtr Vst3ToVst2Adapter::DispatcherProc(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt)
{
    Vst3ToVst2Adapter* adapter = FromEffect(effect);
    if (!adapter)
        return 0;
    // Handled ahead of Dispatch because the adapter is gone afterwards: no member and no lock
    // scope may be in use when it is deleted.
    if (opcode == effClose) {
        delete adapter; // the teardown catches what the wrapped objects throw
        return 0;
    }
    // The host calls through a C function pointer, where an exception has no one to catch it. A
    // failed opcode answers 0, the same as one that is not handled.
    try {
        return adapter->Dispatch(opcode, index, value, ptr, opt);
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "VST2 opcode ", opcode, " failed: ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "VST2 opcode ", opcode, " failed");
    }
    return 0;
}

void Vst3ToVst2Adapter::ProcessReplacingProc(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    try {
        // False means the rendered samples replace what is in the outputs. The catch stays silent,
        // as a log call would cost time on the audio thread.
        if (Vst3ToVst2Adapter* adapter = FromEffect(effect))
            adapter->Render(inputs, outputs, frames, false);
    } catch (...) {}
}

void Vst3ToVst2Adapter::ProcessAccumulatingProc(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    try {
        // True makes Render add to the outputs. It also leaves them alone when there is nothing to
        // render, because silence adds nothing.
        if (Vst3ToVst2Adapter* adapter = FromEffect(effect))
            adapter->Render(inputs, outputs, frames, true);
    } catch (...) {}
}

// 64-bit processing is not offered (no effFlagsCanDoubleReplacing); a host that calls it anyway
// gets silence.
void Vst3ToVst2Adapter::ProcessDoubleProc(AEffect* effect, double** /*inputs*/, double** outputs, VstInt32 frames)
{
    if (!outputs || frames <= 0 || !effect)
        return;
    // The channel count comes from the effect itself, so no adapter is needed. Channels passed as
    // null are skipped.
    for (VstInt32 c = 0; c < effect->numOutputs; ++c)
        if (outputs[c])
            std::fill(outputs[c], outputs[c] + frames, 0.0);
}

void Vst3ToVst2Adapter::SetParameterProc(AEffect* effect, VstInt32 index, float value)
{
    // Goes past Dispatch and so takes no controller lock, which lets a host set values from its
    // audio thread.
    if (Vst3ToVst2Adapter* adapter = FromEffect(effect))
        adapter->SetParameter(index, value);
}

float Vst3ToVst2Adapter::GetParameterProc(AEffect* effect, VstInt32 index)
{
    Vst3ToVst2Adapter* adapter = FromEffect(effect);
    // Reads the cached value only; the controller is not asked.
    return adapter ? adapter->GetParameter(index) : 0.f;
}

// ---- opcodes ----------------------------------------------------------------------------------

VstIntPtr Vst3ToVst2Adapter::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // The optional tells "handled, and the answer is 0" from "not handled here". effOpen returns 0
    // and ends at this line, while effGetProgram gives an empty optional and goes on to the locked
    // half.
    if (const std::optional<VstIntPtr> result = DispatchOutsideController(opcode, value, ptr, opt))
        return *result;
    return DispatchUnderController(opcode, index, value, ptr);
}

// Edits made while the effect was built are no news to the host; from now on they are.
void Vst3ToVst2Adapter::Open()
{
    {
        // The list is emptied before the flag is set. The other way round, a flush in between
        // could send old entries.
        std::lock_guard<std::mutex> lock(mHostCallMutex);
        mHostCalls.clear();
    }
    mHostNotifications = true;
}

// The opcodes that need neither the controller nor its lock; nothing for any other.
std::optional<VstIntPtr> Vst3ToVst2Adapter::DispatchOutsideController(VstInt32 opcode, VstIntPtr value, void* ptr,
                                                                      float opt)
{
    // MIDI events and start and stop are in this half so that they never wait for a thread that
    // holds the controller lock.
    switch (opcode) {
    case effProcessEvents: ProcessEvents(static_cast<const VstEvents*>(ptr)); return 1;
    case effOpen: Open(); return 0;
    // Any value other than 0 resumes. Both calls do nothing if the effect is already in that
    // state.
    case effMainsChanged:
        if (value)
            Resume();
        else
            Suspend();
        return 0;
    case effSetSampleRate:
        // Resume passes the rate to the processor, so it is changed through ChangeSuspended and
        // not written directly. Zero, negative and NaN rates fail the comparison and leave the old
        // rate in place.
        if (opt > 0.f)
            ChangeSuspended([&] { mSampleRate = opt; });
        return 0;
    case effSetBlockSize:
        // Render cuts its slices by this number and Resume sizes the scratch buffer with it, so it
        // has to be positive and must not change under a running block.
        if (value > 0 && value <= kMaxHostBlockSize)
            ChangeSuspended([&] { mMaxBlockSize = static_cast<VstInt32>(value); });
        return 0;
    case effGetEffectName: CopyToHostBuffer(static_cast<char*>(ptr), kVstMaxEffectNameLen, mName); return ptr ? 1 : 0;
    case effGetProductString:
        CopyToHostBuffer(static_cast<char*>(ptr), kVstMaxProductStrLen, mName);
        return ptr ? 1 : 0;
    case effGetVendorString:
        CopyToHostBuffer(static_cast<char*>(ptr), kVstMaxVendorStrLen, mVendor);
        return ptr ? 1 : 0;
    case effGetVendorVersion: return mEffect.version;
    case effGetVstVersion: return kVstVersion;
    case effGetPlugCategory: return (mEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategEffect;
    case effCanDo: return CanDo(static_cast<const char*>(ptr));
    case effIdentify: return FourCharCode('N', 'v', 'E', 'f');
    case effGetNumMidiInputChannels: return mHasEventInput ? 16 : 0;
    case effGetNumMidiOutputChannels: return 0;
    // Only 32 bits are accepted, which matches the kSample32 that Resume and Render use.
    case effSetProcessPrecision: return value == kVstProcessPrecision32 ? 1 : 0;
    case effGetTailSize: return 0;
    // No editor: the rectangle is null and opening fails.
    case effEditGetRect:
        // The pointer is set to null so that a host which ignores the return value does not read
        // an old rectangle.
        if (ptr)
            *static_cast<ERect**>(ptr) = nullptr;
        return 0;
    case effEditOpen:
    case effEditClose: return 0;
    default: return std::nullopt;
    }
}

// Everything else may touch the controller: under its lock, after what waits for it.
VstIntPtr Vst3ToVst2Adapter::DispatchUnderController(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr)
{
    // The lock lasts until the return value is made. The destructor then unlocks and sends the
    // host what the pump or the opcode has queued.
    ControllerScope scope(*this);
    // Pumping first means that the texts, states and values read below include what the audio side
    // reported before this call. True marks this as the host's thread.
    PumpControllerLocked(true);
    switch (opcode) {
    case effEditIdle:
    // Nothing is left to do here: the pump above was the work, and idle calls keep it going when
    // the host asks for nothing else.
    case effIdle: return 0;
    case effSetProgram: SetProgram(static_cast<VstInt32>(value)); return 0;
    case effGetProgram: return mCurrentProgram;
    case effSetProgramName:
        // A name can be set only when there is no program list, since GetProgramName reads
        // mOwnProgramName only then. The local buffer shortens the name to the length the host can
        // get back.
        if (ptr && mProgramCount == 0) {
            char name[kVstMaxProgNameLen];
            CopyToHostBuffer(name, sizeof(name),
                             std::string(static_cast<const char*>(ptr), strnlen(static_cast<const char*>(ptr), 256)));
            mOwnProgramName = name;
        }
        return 0;
    case effGetProgramName:
        CopyToHostBuffer(static_cast<char*>(ptr), kVstMaxProgNameLen, GetProgramName(mCurrentProgram));
        return ptr ? 1 : 0;
    case effGetProgramNameIndexed:
        // The index is checked here because GetProgramName passes it on to the plug-in's program
        // list as it is.
        if (!ptr || index < 0 || index >= mEffect.numPrograms)
            return 0;
        CopyToHostBuffer(static_cast<char*>(ptr), kVstMaxProgNameLen, GetProgramName(index));
        return 1;
    case effGetParamName:
    case effGetParamLabel:
    case effGetParamDisplay: return GetParamText(opcode, index, static_cast<char*>(ptr));
    case effString2Parameter: return StringToParameter(index, static_cast<const char*>(ptr));
    case effCanBeAutomated:
        // The range is tested first, so the parameter list is not read with an index outside it.
        return (index >= 0 && index < mEffect.numParams &&
                (mParameters[static_cast<size_t>(index)].flags & ParameterInfo::kCanAutomate))
                   ? 1
                   : 0;
    // VST2 uses the index to tell a bank chunk from a program chunk. It is not looked at here, so
    // both kinds carry the whole state.
    case effGetChunk: return GetChunk(static_cast<void**>(ptr));
    case effSetChunk: return SetChunk(ptr, value);
    case effSetBypass:
        if (mBypassId == kNoParamId)
            return 0;
        // Any value other than 0 becomes 1.0. The processor gets it through the queue, while the
        // controller can be called at once because its lock is held.
        QueueForProcessor(mBypassId, value ? 1.0 : 0.0);
        if (mController)
            mController->setParamNormalized(mBypassId, value ? 1.0 : 0.0);
        return 1;
    default: return 0;
    }
}

VstIntPtr Vst3ToVst2Adapter::CanDo(const char* text) const
{
    if (!text)
        return 0;
    const std::string what(text, strnlen(text, 64));
    // The answers are 1 for yes, -1 for no and 0 for "not known". Events are promised only if the
    // component has an event input, the same test ProcessEvents makes.
    if (what == "receiveVstEvents" || what == "receiveVstMidiEvent")
        return mHasEventInput ? 1 : -1;
    if (what == "receiveVstTimeInfo")
        return 1;
    if (what == "bypass")
        return mBypassId != kNoParamId ? 1 : -1;
    if (what == "midiProgramNames" || what == "sendVstEvents" || what == "sendVstMidiEvent" || what == "offline" ||
        what == "noRealTime")
        return -1;
    // A question that is not listed above gets 0, so the host can tell it from a firm no.
    return 0;
}

} // namespace Tessoly::Vst2
