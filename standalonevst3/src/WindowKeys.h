#pragma once
// The main window's command keys (Ctrl+, and the others the command manager maps) taken from
// the X server for the whole window: the editor lives in a native window of the plug-in's own
// toolkit, inside ours, and keys typed there would never reach our command manager. A passive
// grab on our top-level window delivers those keys to a display connection of our own, read on
// the message thread, whichever of the window's parts has the focus or the pointer.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Tessoly::Standalone {

class WindowKeys {
public:
    WindowKeys() = default;
    ~WindowKeys();
    WindowKeys(const WindowKeys&) = delete;
    WindowKeys& operator=(const WindowKeys&) = delete;

    // Grabs every key the manager maps to a command, on the X window `window`. Again for
    // another window or new mappings; false without an X server.
    bool Grab(unsigned long window, juce::ApplicationCommandManager& commands);
    void Release();
    // Keys taken so far (each with its lock-key variants counted once).
    int GrabbedKeys() const { return static_cast<int>(mKeys.size()); }

private:
    struct Key {
        int keycode;
        unsigned int modifiers;
        juce::CommandID command;
    };
    void ReadEvents();

    void* mDisplay = nullptr;
    unsigned long mWindow = 0;
    juce::ApplicationCommandManager* mCommands = nullptr;
    std::vector<Key> mKeys;
};

} // namespace Tessoly::Standalone
