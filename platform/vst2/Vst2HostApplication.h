#pragma once
// The host context given to a wrapped component and controller: the SDK's message and attribute
// factory, under the name of the VST2 host the adapter runs in.
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <string>

namespace Tessoly::Vst2 {

class Vst2HostApplication : public Steinberg::Vst::HostApplication {
public:
    explicit Vst2HostApplication(const std::string& name) : mName(name) {}

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;

private:
    std::string mName;
};

} // namespace Tessoly::Vst2
