// The VST2 entry of the plug-in module: the processor class behind the VST2 adapter.
#include "platform/vst2/Vst2PluginMain.h"
#include "platform/vst2/Vst3ToVst2Adapter.h"
#include "wrapperlib/src/VST3/PluginIds.h"

#include "pluginterfaces/base/fplatform.h"

extern "C" bool InitDll();
extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace {

// The module's VST2 instance hook.
Tessoly::Vst2::Vst3ToVst2Adapter* CreateVst2Instance(Tessoly::Vst2::audioMasterCallback host)
{
    Steinberg::TUID processorId;
    Tessoly::WrapperLib::ProcessorUID().toTUID(processorId);
    return Tessoly::Vst2::Vst3ToVst2Adapter::Create(GetPluginFactory(), processorId, Tessoly::WrapperLib::kVst2UniqueId,
                                                    host);
}

} // namespace

extern "C" SMTG_EXPORT_SYMBOL Tessoly::Vst2::AEffect* VSTPluginMain(Tessoly::Vst2::audioMasterCallback host)
{
    return Tessoly::Vst2::RunVst2PluginMain(host, &InitDll, &CreateVst2Instance);
}
