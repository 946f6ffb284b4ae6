#pragma once
// Drives a TestWindow as a person would: mouse and key events go in through the window's
// component peer, exactly where the X11 event handlers hand them to JUCE, so JUCE does its
// own hit testing, enter/exit, drag, multiple-click and focus handling. Event times come from
// a clock of the driver's own (one step per event), which makes double-clicks deterministic.
//
// Modifier seam: HoldKeys sets the keyboard modifiers (Ctrl for fine drags, Shift, Alt) that
// the following events carry, also in juce::ModifierKeys::currentModifiers.
#include "jucetessolylib/tests/harness/GuiEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

class InputDriver {
public:
    enum class MouseButton { kLeft, kRight, kMiddle };

    // Milliseconds between two events; below JUCE's double-click timeout (400 ms).
    static constexpr juce::int64 kEventStepMs = 16;
    // A pause long enough that the next press starts a new click series.
    static constexpr int kNewClickPauseMs = 1000;

    explicit InputDriver(TestWindow& window);
    ~InputDriver();

    // Keyboard modifiers carried by the following events (juce::ModifierKeys flags without
    // mouse buttons, e.g. ModifierKeys::ctrlModifier).
    void HoldKeys(int keyModifierFlags);
    void ReleaseKeys() { HoldKeys(0); }

    // Window coordinates of a point given in `component`'s own coordinates.
    juce::Point<int> PointOf(const juce::Component& component, juce::Point<int> local) const;
    juce::Point<int> CentreOf(const juce::Component& component) const;

    void MoveTo(juce::Point<int> windowPoint);
    void Press(juce::Point<int> windowPoint, MouseButton button = MouseButton::kLeft);
    // With a button held these are drags; each call is one event.
    void DragTo(juce::Point<int> windowPoint);
    void DragBy(int dx, int dy, int steps = 1);
    void Release();
    void Click(juce::Point<int> windowPoint, MouseButton button = MouseButton::kLeft);
    void DoubleClick(juce::Point<int> windowPoint);
    void Wheel(juce::Point<int> windowPoint, float deltaY, float deltaX = 0.0f);
    // Moves the pointer out of the window (the window's components get their mouse exit).
    void LeaveWindow();
    // Advances the event clock, so the next press does not count as a double click.
    void Pause(int milliseconds = kNewClickPauseMs) { mTime += milliseconds; }

    // Plays a script of ';'-separated steps, positions relative to `at` (window coordinates):
    //   press | rpress | release | click | dclick      at the current position (first: `at`)
    //   move DX DY | drag DX DY [STEPS]                  relative to `at`
    //   wheel DY | keys ctrl|shift|alt|none | pause [MS] | leave
    // e.g. "press; drag 0 -125; release". An unknown step throws std::invalid_argument.
    void Play(const std::string& script, juce::Point<int> at);

    // Sends a key press to the focused component; returns whether someone used it.
    bool Key(const juce::KeyPress& key);
    bool Type(const juce::String& text);

    juce::Point<int> GetPosition() const { return mPosition; }
    bool IsButtonDown() const { return mButtons != 0; }

private:
    void Send(juce::Point<int> windowPoint);

    // A test may close the window while a button is held (an editor closing mid-drag).
    juce::Component::SafePointer<TestWindow> mWindow;
    juce::int64 mTime;
    int mKeys = 0;
    int mButtons = 0;
    juce::Point<int> mPosition{-100, -100};
};

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
