/*
 * Builds each class id from its four words on first call, so the ids can also be used during
 * another file's static initialisation, and returns the same object from then on.
 */
#include "wrapperlib/src/VST3/PluginIds.h"

namespace Tessoly {
namespace WrapperLib {

const Steinberg::FUID& ProcessorUID()
{
    static const Steinberg::FUID id(kProcessorUidWords[0], kProcessorUidWords[1], kProcessorUidWords[2],
                                    kProcessorUidWords[3]);
    return id;
}

const Steinberg::FUID& ControllerUID()
{
    static const Steinberg::FUID id(kControllerUidWords[0], kControllerUidWords[1], kControllerUidWords[2],
                                    kControllerUidWords[3]);
    return id;
}

} // namespace WrapperLib
} // namespace Tessoly
