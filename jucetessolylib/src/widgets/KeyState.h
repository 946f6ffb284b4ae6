#pragma once
// Whether a key is held down at this moment, as widgets that act on key-state changes (the
// component list, the colour selector) ask it. A process-wide reader, so a test can answer the
// question that the X server would otherwise answer; the default asks JUCE.
#include <juce_gui_basics/juce_gui_basics.h>

namespace Tessoly {
namespace JuceTessolyLib {

class KeyStateReader {
public:
    virtual ~KeyStateReader() = default;

    // `keyCode` is a juce::KeyPress key code (KeyPress::upKey, a character, ...).
    virtual bool IsKeyDown(int keyCode) = 0;

    static KeyStateReader& Get();
    // nullptr restores the default reader. The reader is not owned.
    static void Set(KeyStateReader* reader);
};

} // namespace JuceTessolyLib
} // namespace Tessoly
