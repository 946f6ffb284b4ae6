// The adapter's parameters and programs both ways: the host's values, texts and program changes
// passed on to the processor and the controller, and the controller's edits reported to the host.
#include "platform/vst2/Vst3ToVst2Adapter.h"

#include "platform/vst2/Vst2Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst2 {

// ---- parameters -------------------------------------------------------------------------------

VstInt32 Vst3ToVst2Adapter::IndexOf(ParamID id) const
{
    // The map covers just the parameters the host can address by index. Testing for -1 is the
    // callers' duty before they use the result on mValues or mParameters.
    const auto it = mIndexOfId.find(id);
    return it == mIndexOfId.end() ? -1 : it->second;
}

void Vst3ToVst2Adapter::QueueForProcessor(ParamID id, double value)
{
    // Storing to a slot replaces a value that has not been fetched yet, so a fast run of changes
    // ends with the newest one and does not pile up.
    const auto it = mSlotOfId.find(id);
    if (it != mSlotOfId.end())
        mToProcessor.Store(it->second, value);
}

void Vst3ToVst2Adapter::QueueForController(ParamID id, double value)
{
    if (!mController)
        return;
    // The value waits in its slot until a dispatcher call pumps it, so this can be called without
    // the controller lock.
    const auto it = mSlotOfId.find(id);
    if (it != mSlotOfId.end())
        mToControllerValues.Store(it->second, value);
}

void Vst3ToVst2Adapter::MappedChangeToController(void* context, ParamID id, double value)
{
    // The context must be the adapter that was registered with the callback, as nothing here can
    // check it.
    static_cast<Vst3ToVst2Adapter*>(context)->QueueForController(id, value);
}

// Any thread, the audio thread included: nothing but atomics and the two lock-free slot lists.
void Vst3ToVst2Adapter::SetParameter(VstInt32 index, float value)
{
    // These tests come before the list is indexed, and NaN has to go here because no later step
    // would stop it.
    if (index < 0 || index >= mEffect.numParams || std::isnan(value))
        return;
    const Parameter& parameter = mParameters[static_cast<size_t>(index)];
    if (parameter.flags & ParameterInfo::kIsReadOnly)
        return;
    value = std::clamp(value, 0.f, 1.f);
    // Relaxed order is enough: each value stands alone, and no other data is published through it.
    mValues[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
    QueueForProcessor(parameter.id, value);
    QueueForController(parameter.id, value);
}

float Vst3ToVst2Adapter::GetParameter(VstInt32 index) const
{
    // An index outside the list answers 0, since this call has no way to report an error.
    if (index < 0 || index >= mEffect.numParams)
        return 0.f;
    return mValues[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

void Vst3ToVst2Adapter::RefreshValues()
{
    // mValues and mParameters share their index, so the two must keep the same order and length.
    // The controller's double is narrowed to the float that VST2 uses.
    for (size_t i = 0; i < mParameters.size(); ++i)
        mValues[i].store(mController ? static_cast<float>(mController->getParamNormalized(mParameters[i].id)) : 0.f,
                         std::memory_order_relaxed);
}

VstIntPtr Vst3ToVst2Adapter::GetParamText(VstInt32 opcode, VstInt32 index, char* text)
{
    if (!text || index < 0 || index >= mEffect.numParams)
        return 0;
    const Parameter& parameter = mParameters[static_cast<size_t>(index)];
    std::string result;
    if (opcode == effGetParamName) {
        result = parameter.title;
    } else if (opcode == effGetParamLabel) {
        result = parameter.units;
    } else {
        // The value the host set last, even if the controller has not been told yet.
        String128 display{};
        // The text is made from the cached value and not from the controller's current one, so it
        // fits what getParameter returns.
        if (mController && mController->getParamStringByValue(parameter.id, mValues[static_cast<size_t>(index)].load(),
                                                              display) == kResultOk)
            result = Utf16ToUtf8(display, 128);
    }
    CopyToHostBuffer(text, kVstExtMaxParamStrLen, result);
    return 1;
}

VstIntPtr Vst3ToVst2Adapter::StringToParameter(VstInt32 index, const char* text)
{
    // Only the controller can turn text into a value, so without one the answer is 0.
    if (!text || !mController || index < 0 || index >= mEffect.numParams)
        return 0;
    String128 wide{};
    Utf8ToUtf16(std::string(text, strnlen(text, 256)), wide, 128);
    ParamValue value = 0;
    // The result is a normalized value, which SetParameter can take as it is. If the text is not
    // understood, nothing changes.
    if (mController->getParamValueByString(mParameters[static_cast<size_t>(index)].id, wide, value) != kResultOk)
        return 0;
    SetParameter(index, static_cast<float>(value));
    return 1;
}

// ---- programs ---------------------------------------------------------------------------------

void Vst3ToVst2Adapter::SetProgram(VstInt32 program)
{
    if (program < 0 || program >= mEffect.numPrograms)
        return;
    mCurrentProgram = program;
    if (mProgramChangeId == kNoParamId || mProgramCount < 2 || !mController)
        return;
    // Program 0 maps to 0 and the last one to 1. With 128 programs, number 1 gives 1 / 127, about
    // 0.0079. The divisor is one less than the count because there is one step fewer than there
    // are programs.
    const double value = static_cast<double>(program) / (mProgramCount - 1);
    mController->setParamNormalized(mProgramChangeId, value);
    QueueForProcessor(mProgramChangeId, value);
    // The program parameter may or may not be among the host's parameters. If it is, its cached
    // value follows, so getParameter and the current program agree.
    const VstInt32 index = IndexOf(mProgramChangeId);
    if (index >= 0)
        mValues[static_cast<size_t>(index)].store(static_cast<float>(value));
}

std::string Vst3ToVst2Adapter::GetProgramName(VstInt32 program)
{
    if (mProgramCount == 0)
        return mOwnProgramName;
    String128 name{};
    // The name is fetched anew for each request. If there is no unit interface, or the list does
    // not know the program, the name is empty.
    if (mUnitInfo && mUnitInfo->getProgramName(mProgramListId, program, name) == kResultOk)
        return Utf16ToUtf8(name, 128);
    return {};
}

// ---- edits from the controller ----------------------------------------------------------------

void Vst3ToVst2Adapter::OnBeginEdit(ParamID id)
{
    // Begin, perform and end find the index in the same way, so a gesture on a parameter the host
    // does not know is left out as a whole.
    const VstInt32 index = IndexOf(id);
    if (index >= 0)
        SendToHost(audioMasterBeginEdit, index, 0.f);
}

void Vst3ToVst2Adapter::OnPerformEdit(ParamID id, ParamValue value)
{
    if (std::isnan(value))
        return;
    value = std::clamp(value, 0.0, 1.0);
    // This stands above the index test on purpose: the processor has to follow the controller's
    // edit even when the host has no index for it.
    QueueForProcessor(id, value);
    const VstInt32 index = IndexOf(id);
    if (index < 0)
        return;
    // Has to come before the host call below, which may lead the host to read the value back.
    mValues[static_cast<size_t>(index)].store(static_cast<float>(value), std::memory_order_relaxed);
    SendToHost(audioMasterAutomate, index, static_cast<float>(value));
}

void Vst3ToVst2Adapter::OnEndEdit(ParamID id)
{
    const VstInt32 index = IndexOf(id);
    if (index >= 0)
        SendToHost(audioMasterEndEdit, index, 0.f);
}

void Vst3ToVst2Adapter::OnRestart(int32 flags)
{
    if (flags & kMidiCCAssignmentChanged)
        RebuildMidiTable();
    if (flags & kParamValuesChanged)
        RefreshValues();
    // The delay is written before audioMasterIOChanged goes out, because that call makes the host
    // read the effect's fields again.
    if (flags & kLatencyChanged)
        mEffect.initialDelay = static_cast<VstInt32>(mProcessor->getLatencySamples());
    // Values and titles share one call: with both flags set the host is asked to update its
    // display once.
    if (flags & (kParamValuesChanged | kParamTitlesChanged))
        SendToHost(audioMasterUpdateDisplay, 0, 0.f);
    if (flags & kLatencyChanged)
        SendToHost(audioMasterIOChanged, 0, 0.f);
}

} // namespace Tessoly::Vst2
