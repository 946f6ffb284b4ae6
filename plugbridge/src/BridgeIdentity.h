#pragma once
// Who the bridge is and what it hosts: fixed at build time, the same in every part of the bridge.
#include "platform/aax/AAX.h"

#include <cstdint>

namespace Tessoly::Plugbridge {

constexpr const char* kProductName = "Zem V";
constexpr const char* kMakerName = "Tessoly";
constexpr const char* kEffectIdentifier = "com.tessoly.zemv";
constexpr const char* kBridgeVersion = "1.1";
constexpr AAX_CTypeID kManufacturerCode = AAX_FourCC('T', 'e', 's', 's');
constexpr AAX_CTypeID kProductCode = AAX_FourCC('Z', 'e', 'm', 'A');
constexpr uint32_t kPackageVersion = 1;

// The hosted plug-in must name this maker (any letter case) and report this VST2 unique id
// (or 0, which every VST3 plug-in reports): the module's own VST2 id.
constexpr const char* kExpectedVendor = "tessoly";
constexpr int32_t kExpectedUniqueId = static_cast<int32_t>(AAX_FourCC('Y', 'b', 'o', 'S'));

// "vst3" or "vst": chooses the hosting path. Set by the build of each bridge.
extern const char* const kHostedModuleExtension;
// One line naming the bridge's components and their source revisions.
extern const char* const kBuildRevision;

} // namespace Tessoly::Plugbridge
