#include "jucetessolylib/src/widgets/CallbackGuard.h"

#include "basictools/CLog.h"

namespace Tessoly {
namespace JuceTessolyLib {

void LogCallbackException(const juce::Component::SafePointer<juce::Component>& component, const char* callback,
                          const char* what) noexcept
{
    try {
        const std::string name =
            component != nullptr ? component->getName().toStdString() : std::string("(a deleted component)");
        CLog::GetInstance()->Error("gui", "Exception in ", callback, " of ", name, ": ", what);
    } catch (...) {
        // Nothing may leave a JUCE callback, not even a failure to log.
    }
}

} // namespace JuceTessolyLib
} // namespace Tessoly
