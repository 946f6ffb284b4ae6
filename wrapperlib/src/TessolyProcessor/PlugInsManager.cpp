/*
 * Builds one engine host per processor description, then loads, initialises and connects the
 * engines. CreateHandlers has to run first, because LoadEngines walks the handlers and file names
 * it stored under the processor id. Once an engine is up, LoadEngines offers it each VST and
 * internal parameter through BindDescriptor, which records the engine's index in the shared
 * descriptor and pushes the default value. That recorded index is what the exchange later uses to
 * address the engine.
 */
#include "wrapperlib/src/TessolyProcessor/PlugInsManager.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"

namespace Tessoly {
namespace WrapperLib {

// Stops at the first bad description and returns false; handlers made before that point stay in
// the map.
bool PlugInsManager::CreateHandlers()
{
    const ProcessorDescriptors* processors = ProcessorDescriptors::GetInstance();
    for (uint32_t i = 0; i < processors->GetCount(); ++i) {
        const ProcessorDescriptor& desc = processors->GetDescriptor(static_cast<int32_t>(i));
        // An id must equal its position in the list, so the keys run 0, 1, 2 and so on, and the
        // runner can ask for engine 0.
        if (desc.mProcessorInstanceName.empty() || desc.mProcessorId != static_cast<int32_t>(i)) {
            CLog::GetInstance()->Error("description", ZEM_LOG_LOCATION, "one of the processor is bad");
            return false;
        }
        // Ids equal to their position cannot repeat within one run of this loop, so this triggers
        // when the map was already filled, as on a second call.
        if (mHandlers.count(desc.mProcessorId) != 0) {
            CLog::GetInstance()->Error("description", ZEM_LOG_LOCATION, "twice the same ",
                                       ZEM_LOG_VALUE(desc.mProcessorId), ZEM_LOG_VALUE(desc.mProcessorInstanceName),
                                       " ProcessorDescriptor state:\n ", processors->ToString());
            return false;
        }
        mHandlers[desc.mProcessorId] = std::make_unique<PlugInHandler>(desc.mLibraryPath);
        mLibraryFileNames[desc.mProcessorId] = desc.mLibraryFileName;
    }
    return true;
}

// A failing engine does not stop the loop: the others are still loaded and bound, and the failure
// shows in the result.
bool PlugInsManager::LoadEngines()
{
    const ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
    bool allOk = true;
    for (auto& e : mHandlers) {
        PlugInHandler& handler = *e.second;
        // Code is looked for in the module's own folder only.
        std::string libPath;
        bool ok = Resources::GetInstance()->FindLibrary(mLibraryFileNames[e.first], libPath);
        if (!ok) {
            CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "could not find the engine ", handler.GetName());
            allOk = false;
            continue;
        }
        if (!handler.LoadEngine(libPath)) {
            CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "could not load the engine ", '\n', "[LOG] ## ",
                                       "e.second.GetName()", " = ", handler.GetName(), '\n', "[LOG] ## ",
                                       "libPath.c_str()", " = ", libPath);
            ok = false;
        }
        if (!handler.Initialize(nullptr)) {
            CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "could not init the engine ", libPath);
            ok = false;
        } else if (ok) {
            // BindDescriptor stands left of the && so that it runs even after an earlier failure;
            // one missing parameter then does not leave the following ones unbound.
            for (uint32_t p = 0; p < descriptors->GetVstParamCount(); ++p)
                ok = BindDescriptor(e.first, p) && ok;
            for (uint32_t i = 0; i < descriptors->GetInternalParamCount(); ++i)
                ok = BindDescriptor(e.first, InternalParamIds::MakeInternalId(i)) && ok;
        }
        allOk = allOk && ok;
    }
    return allOk;
}

bool PlugInsManager::BindDescriptor(int32_t processorId, uint32_t parameterId)
{
    ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
    const ParameterDescriptor& desc = descriptors->GetDescriptor(parameterId);
    // Every engine is offered all descriptors, so one that belongs elsewhere, or has no engine
    // counterpart, counts as success.
    if (desc.mProcessorId != processorId || desc.mHasNoProcessorParam)
        return true;
    if (desc.mProcessorParamName.empty()) {
        CLog::GetInstance()->Error("parameters", ZEM_LOG_LOCATION, "the parameter ", desc.mName,
                                   " did not provide processor_paramname informations and can't be connected");
        return true;
    }
    PlugInHandler* handler = GetHandler(processorId);
    uint32_t index = 0;
    if (handler == nullptr || !handler->FindParameterIndex(desc.mProcessorParamName, index)) {
        CLog::GetInstance()->Error("parameters", ZEM_LOG_LOCATION, "param ", desc.mProcessorParamName,
                                   " not found in the engine ",
                                   handler != nullptr ? handler->GetName() : std::string());
        return false;
    }
    // Stored before the default is sent, because the index is needed for non-float parameters too,
    // which leave this method just below without an initial value.
    if (!descriptors->SetDescriptorPlugInsBinding(parameterId, processorId, static_cast<int32_t>(index))) {
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "could not set bindinginfo of the descriptor ");
        return false;
    }
    if (desc.mDataType != ParameterDescriptors::kDataTypeFloat) {
        CLog::GetInstance()->Warning("parameters", ZEM_LOG_LOCATION,
                                     "could not init engines value of this param because not float ", desc.mName,
                                     " param id ", parameterId);
        return true;
    }
    // The normalised default is converted to the engine's own range first, then set directly on
    // the engine instead of passing through the exchange's queues.
    Processor::ParameterPacket packet{};
    if (!handler->CreateParameterPacket(desc, desc.mDefaultValNorm, packet) ||
        !handler->SetParameter(index, packet.mValue)) {
        CLog::GetInstance()->Warning("parameters", ZEM_LOG_LOCATION, "set parameter failed for param ", desc.mName,
                                     " param id ", parameterId);
        return false;
    }
    return true;
}

bool PlugInsManager::SetUpProcessing(const float* sampleRate)
{
    bool result = true;
    for (auto& e : mHandlers) {
        if (result && e.second->SetUpProcessing(sampleRate))
            continue;
        CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION,
                                   "error when setting processor::setup on plug in handler ", e.first);
        result = false;
    }
    return result;
}

// Returns null for an unknown id. The map keeps ownership, so callers must not delete the handler.
PlugInHandler* PlugInsManager::GetHandler(int32_t processorId) const
{
    const auto it = mHandlers.find(processorId);
    return it == mHandlers.end() ? nullptr : it->second.get();
}

} // namespace WrapperLib
} // namespace Tessoly
