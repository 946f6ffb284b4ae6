// The exported entry points of the plug-in module "Zem V".
#include "wrapperlib/src/VST3/PluginEntry.h"

#include "pluginterfaces/base/fplatform.h"

extern "C" {

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return Tessoly::WrapperLib::GetOrCreatePluginFactory();
}

// Module initialisation and shutdown hold no state.
SMTG_EXPORT_SYMBOL bool InitDll() { return true; }

SMTG_EXPORT_SYMBOL bool ExitDll() { return true; }

} // extern "C"
