// The edit controller's VST3 state: one preset archive of the "savedinstate" parameters,
// through the preset manager the controller owns.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "basictools/RegularFile.h"
#include "basictools/Resources.h"
#include "jucetessolylib/src/Preset/PresetArchive.h"
#include "wrapperlib/src/Params/ParameterDescriptor.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/Preset/PresetParamWrapper.h"
#include "wrapperlib/src/Preset/StateChunk.h"

#include <cmath>
#include <sstream>

using namespace Steinberg;

namespace Tessoly {
namespace WrapperLib {

namespace {

// True when a value both presets hold differs: the restored sound is not the stored one.
bool DiffersFromStored(const JuceTessolyLib::PresetData& restored, const JuceTessolyLib::PresetData& stored)
{
    // Only names found in both presets are compared, so a parameter that one of them lacks does
    // not count as a difference.
    for (const auto& [name, value] : restored.mHostValues) {
        const auto it = stored.mHostValues.find(name);
        if (it != stored.mHostValues.end() && std::fabs(it->second - value) > ParamValue::kSameFloatTolerance)
            return true;
    }
    // Internal values are compared as text and must match exactly; the tolerance applies to host
    // values alone.
    for (const auto& [name, text] : restored.mInternalValues) {
        const auto it = stored.mInternalValues.find(name);
        if (it != stored.mInternalValues.end() && it->second != text)
            return true;
    }
    return false;
}

} // namespace

tresult PLUGIN_API BaseController::getState(IBStream* state)
{
    try {
        CLog::GetInstance()->Debug("state", "BaseController::getState");
        // Moves still waiting from other threads go in first, otherwise the saved state would miss
        // them.
        ApplyPendingChanges();
        if (!mPresetManager || state == nullptr)
            return kResultFalse;
        PresetParamWrapper* wrapper = mPresetManager->GetWrapper();
        // The selection decides which parameters StoreCurrentPreset collects, so it must come
        // first. The wrapper's present origin is passed back in unchanged.
        wrapper->Select(kSavedInState, wrapper->GetOrigin());
        const JuceTessolyLib::PresetData preset = wrapper->StoreCurrentPreset();
        if (!WriteStateChunk(state, preset))
            return kResultFalse;
        // The dump is written only after the host's stream has been filled, and only with debug
        // logging of this category on.
        if (CLog::GetInstance()->IsEnabled("state", CLog::kDebug)) {
            std::ostringstream dump;
            JuceTessolyLib::WritePresetToStream(dump, preset);
            WriteRegularFile(Resources::GetInstance()->GetUserFolder() + "debug_lastcontrollerstate.bin", dump.str());
        }
        return kResultOk;
    } catch (const std::exception& e) {
        CLog::GetInstance()->AssertLogOnly(false, "false", __LINE__, CLog::FileName(__FILE__), "state", e.what());
    } catch (...) {
        CLog::GetInstance()->AssertLogOnly(false, "false", __LINE__, CLog::FileName(__FILE__), "state");
    }
    return kResultFalse;
}

// The shared body of both restore calls; makeCurrent decides whether the preset named in the chunk
// also becomes the current one. A missing stream is accepted as nothing to restore, while an
// exception becomes kResultFalse.
tresult BaseController::ApplyState(IBStream* state, bool makeCurrent, const char* what)
{
    try {
        CLog::GetInstance()->Debug("state", what);
        // Older queued moves must land before the restored values. Applied later, they would
        // overwrite them.
        ApplyPendingChanges();
        if (state == nullptr)
            return kResultOk;
        if (!mPresetManager)
            return kResultFalse;
        // Read whole before anything changes: a broken chunk leaves every value as it was.
        JuceTessolyLib::PresetData preset;
        ReadStateChunk(preset, state);
        PresetParamWrapper* wrapper = mPresetManager->GetWrapper();
        wrapper->SelectForState();
        wrapper->ApplyPreset(preset);
        if (makeCurrent) {
            // The current preset has to be set before the comparison, which needs the stored
            // values of that very preset.
            mPresetManager->SetCurrentPreset(preset.mId);
            // A session saved after edits comes back with its mark.
            const JuceTessolyLib::IPresetManager::SPresetState& current = mPresetManager->GetCurrentPreset();
            // Without a named current preset there is nothing to compare with, so no mark is set.
            if (!current.mId.mName.empty() && DiffersFromStored(preset, current))
                mPresetManager->MarkCurrentModified();
        }
        // Comes after the values are in place, because the host may read them back at once.
        NotifyHostOfRestoredValues();
        return kResultOk;
    } catch (const std::exception& e) {
        CLog::GetInstance()->AssertLogOnly(false, "false", __LINE__, CLog::FileName(__FILE__), "state", e.what());
    } catch (...) {
        CLog::GetInstance()->AssertLogOnly(false, "false", __LINE__, CLog::FileName(__FILE__), "state");
    }
    return kResultFalse;
}

void BaseController::NotifyHostOfRestoredValues()
{
    // Restored values are no edits: the host rereads them instead of recording automation.
    if (componentHandler != nullptr)
        componentHandler->restartComponent(Vst::kParamValuesChanged);
}

// The controller's own chunk: besides the values, it brings back the current preset and its
// modified mark.
tresult PLUGIN_API BaseController::setState(IBStream* state)
{
    return ApplyState(state, true, "BaseController::setState");
}

// In VST3 the host passes the processor's state here. It updates the values only and leaves the
// current preset to setState.
tresult PLUGIN_API BaseController::setComponentState(IBStream* state)
{
    return ApplyState(state, false, "BaseController::setComponentState");
}

} // namespace WrapperLib
} // namespace Tessoly
