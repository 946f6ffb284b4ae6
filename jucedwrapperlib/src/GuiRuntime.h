#pragma once
// The process-wide GUI runtime shared by every editor view: JUCE's GUI, the look-and-feel and
// the image cache's JUCE images start with the first live view and end after the last one; the
// decoded pixels under the images stay while the module is loaded. Views register and
// unregister on the host's UI thread, which is JUCE's message thread.
#include <cstddef>

namespace Tessoly {
namespace JucedWrapperLib {

class JucedBaseView;

namespace GuiRuntime {

// Starts the runtime when no view is live yet. Call before constructing the view.
void StartIfFirst();
// Adds a constructed view to the live views / removes a view being destroyed.
void AddView(JucedBaseView* view);
void RemoveView(JucedBaseView* view);
// Ends the runtime when no view is live any more.
void ReleaseIfLast();

size_t LiveViewCount();
bool IsRunning();
// How often the runtime has been started in this process (for tests).
size_t StartCount();

} // namespace GuiRuntime
} // namespace JucedWrapperLib
} // namespace Tessoly
