#pragma once
// The plug-in's VST3 class factory: the processor and the controller classes, built once per
// process and handed out with an added reference on every request.
#include "pluginterfaces/base/ipluginbase.h"

namespace Tessoly {
namespace WrapperLib {

constexpr const char* kVendor = "Tessoly";
constexpr const char* kVendorUrl = "https://www.tessoly.com";
constexpr const char* kVendorEmail = "mailto:support@tessoly.com";
constexpr const char* kPlugInName = "Zem V";
constexpr const char* kPlugInVersion = "1.0.0";
constexpr const char* kSdkVersion = "VST 3.5.2";
constexpr const char* kProcessorSubCategories = "Instrument|Synth";

// The process-wide factory with one reference for the caller; null when it cannot be built.
Steinberg::IPluginFactory* GetOrCreatePluginFactory();

} // namespace WrapperLib
} // namespace Tessoly
