#pragma once
// The handshake of a module's VST2 entry: ask the host's version, initialise the module, let the
// module's instance hook build the effect.
#include "platform/vst2/Vst2Abi.h"

namespace Tessoly::Vst2 {

class Vst3ToVst2Adapter;

using ModuleInitFunction = bool (*)();
using InstanceHook = Vst3ToVst2Adapter* (*)(audioMasterCallback host);

// Null when the host answers the version query (audioMasterVersion) with 0, when `init` fails or
// when the hook makes no effect; never throws.
AEffect* RunVst2PluginMain(audioMasterCallback host, ModuleInitFunction init, InstanceHook hook);

} // namespace Tessoly::Vst2
