// The two identity texts that differ between builds of the bridge.
#include "plugbridge/src/BridgeIdentity.h"

#ifndef ZEM_BRIDGE_HOSTED_EXTENSION
#error "the bridge's build names the hosted module's extension"
#endif
#ifndef ZEM_BRIDGE_REVISION
#define ZEM_BRIDGE_REVISION "plugbridge unknown"
#endif

namespace Tessoly::Plugbridge {
const char* const kHostedModuleExtension = ZEM_BRIDGE_HOSTED_EXTENSION;
const char* const kBuildRevision = ZEM_BRIDGE_REVISION;
} // namespace Tessoly::Plugbridge
