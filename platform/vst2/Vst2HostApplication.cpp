/*
 * Answers a plug-in's question for the host's name by converting the stored text into its 128-unit
 * UTF-16 buffer.
 */
#include "platform/vst2/Vst2HostApplication.h"

#include "platform/vst2/Vst2Text.h"

namespace Tessoly::Vst2 {

Steinberg::tresult PLUGIN_API Vst2HostApplication::getName(Steinberg::Vst::String128 name)
{
    if (!name)
        return Steinberg::kInvalidArgument;
    Utf8ToUtf16(mName, name, 128);
    return Steinberg::kResultTrue;
}

} // namespace Tessoly::Vst2
