/*
 * Builds an effect in fixed steps, each run only if the one before succeeded, and turns any
 * failure or exception into a null result.
 */
#include "platform/vst2/Vst2PluginMain.h"

#include "platform/vst2/Vst3ToVst2Adapter.h"

namespace Tessoly::Vst2 {

AEffect* RunVst2PluginMain(audioMasterCallback host, ModuleInitFunction init, InstanceHook hook)
{
    if (!host || !hook)
        return nullptr;
    try {
        // No effect exists yet, so the query names none.
        if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.f) == 0)
            return nullptr;
        if (init && !init())
            return nullptr;
        Vst3ToVst2Adapter* adapter = hook(host);
        return adapter ? adapter->GetEffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

} // namespace Tessoly::Vst2
