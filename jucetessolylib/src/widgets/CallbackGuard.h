#pragma once
// The boundary between JUCE and a widget: mouse, key, paint and timer callbacks run their
// work through GuardCallback, so an exception (a missing parameter controller, an assertion
// configured at "except", a throwing slot) becomes one logged error instead of unwinding
// through JUCE. Build-time code (constructors, factories, slots) is not guarded: an exception
// there must still end the build of the layout.
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace Tessoly {
namespace JuceTessolyLib {

// Logs "Exception in <callback> of <component name>: <what>" (category "gui", error).
// `component` may have been deleted by the work; it is only named when it still exists.
void LogCallbackException(const juce::Component::SafePointer<juce::Component>& component, const char* callback,
                          const char* what) noexcept;

template <class Work>
void GuardCallback(juce::Component* component, const char* callback, Work&& work) noexcept
{
    juce::Component::SafePointer<juce::Component> alive(component);
    try {
        work();
    } catch (const std::exception& e) {
        LogCallbackException(alive, callback, e.what());
    } catch (...) {
        LogCallbackException(alive, callback, "unknown exception");
    }
}

} // namespace JuceTessolyLib
} // namespace Tessoly
