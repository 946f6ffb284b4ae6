/*
 * Turns gestures, single or scripted, into events for the window's peer. The driver holds the
 * buttons, keyboard modifiers, pointer position and clock; mouse gestures change that state and
 * pass through Send, which reports it to the peer, while wheel and key events go to the peer
 * directly. Once the window is gone, events still update the driver's state but are delivered
 * nowhere.
 */
#include "jucetessolylib/tests/harness/InputDriver.h"

#include <stdexcept>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

namespace {
// Far enough outside any test window that nothing is under the pointer.
const juce::Point<int> kOutside{-200, -200};

int FlagOf(InputDriver::MouseButton button)
{
    switch (button) {
    case InputDriver::MouseButton::kRight: return juce::ModifierKeys::rightButtonModifier;
    case InputDriver::MouseButton::kMiddle: return juce::ModifierKeys::middleButtonModifier;
    case InputDriver::MouseButton::kLeft: break;
    }
    return juce::ModifierKeys::leftButtonModifier;
}
} // namespace

// The clock starts at the real time and then moves only by event steps and pauses, however long
// the test really takes.
InputDriver::InputDriver(TestWindow& window) : mWindow(&window), mTime(juce::Time::currentTimeMillis()) {}

InputDriver::~InputDriver()
{
    // Ends a drag still in progress, so JUCE is not left believing a button is down.
    if (mButtons != 0)
        Release();
    // The current modifiers are global to JUCE and would otherwise carry over into whatever runs
    // next.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

void InputDriver::HoldKeys(int keyModifierFlags)
{
    // Button flags are stripped because they may come only from mButtons; one kept here would
    // outlast Release.
    mKeys = keyModifierFlags & ~juce::ModifierKeys::allMouseButtonModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(mKeys | mButtons);
    if (mWindow != nullptr)
        mWindow->GetPeer().handleModifierKeysChange();
}

juce::Point<int> InputDriver::PointOf(const juce::Component& component, juce::Point<int> local) const
{
    jassert(mWindow != nullptr);
    return mWindow->getLocalPoint(&component, local);
}

juce::Point<int> InputDriver::CentreOf(const juce::Component& component) const
{
    return PointOf(component, component.getLocalBounds().getCentre());
}

void InputDriver::Send(juce::Point<int> windowPoint)
{
    mTime += kEventStepMs;
    mPosition = windowPoint;
    const juce::ModifierKeys mods(mKeys | mButtons);
    juce::ModifierKeys::currentModifiers = mods;
    if (mWindow == nullptr)
        return;
    // There is no separate press or release event: JUCE works them out from how the button flags
    // differ from those of the previous event. That is why Press and Release change mButtons
    // before calling Send.
    mWindow->GetPeer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, windowPoint.toFloat(), mods,
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, mTime);
}

void InputDriver::MoveTo(juce::Point<int> windowPoint) { Send(windowPoint); }

void InputDriver::Press(juce::Point<int> windowPoint, MouseButton button)
{
    if (windowPoint != mPosition)
        Send(windowPoint); // the pointer arrives before it presses, as a hand's would
    mButtons |= FlagOf(button);
    Send(windowPoint);
}

void InputDriver::DragTo(juce::Point<int> windowPoint) { Send(windowPoint); }

// Each point is computed from the fixed start, so rounding does not build up and the last one
// lands exactly on the target. With dx 10 and 3 steps the offsets are 3, 6 and 10.
void InputDriver::DragBy(int dx, int dy, int steps)
{
    const auto start = mPosition;
    const int n = juce::jmax(1, steps);
    for (int i = 1; i <= n; ++i)
        Send(start + juce::Point<int>(dx * i / n, dy * i / n));
}

// Lets go of all held buttons at once, at the last position. With none held, it is just another
// move event.
void InputDriver::Release()
{
    mButtons = 0;
    Send(mPosition);
}

void InputDriver::Click(juce::Point<int> windowPoint, MouseButton button)
{
    Press(windowPoint, button);
    Release();
}

// The second click needs no move first, so its press follows the first press by two steps, 32 ms.
void InputDriver::DoubleClick(juce::Point<int> windowPoint)
{
    Click(windowPoint);
    Click(windowPoint);
}

void InputDriver::Wheel(juce::Point<int> windowPoint, float deltaY, float deltaX)
{
    if (windowPoint != mPosition)
        Send(windowPoint);
    // Wheel events bypass Send, so the clock has to be advanced here.
    mTime += kEventStepMs;
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    if (mWindow == nullptr)
        return;
    mWindow->GetPeer().handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, windowPoint.toFloat(), mTime,
                                        wheel);
}

// The position is now outside, so the next Press first moves the pointer back in.
void InputDriver::LeaveWindow() { Send(kOutside); }

void InputDriver::Play(const std::string& script, juce::Point<int> at)
{
    juce::StringArray steps;
    steps.addTokens(juce::String(script), ";", "");
    // Stays false until a step has placed the pointer; "keys" and "pause" do not count. In "keys
    // ctrl; press" the press therefore still lands on `at`.
    bool placed = false;
    for (const auto& rawStep : steps) {
        juce::StringArray words;
        words.addTokens(rawStep.trim(), " ", "");
        words.removeEmptyStrings();
        if (words.isEmpty())
            continue;
        const juce::String word = words[0];
        const auto number = [&](int i, int fallback) { return i < words.size() ? words[i].getIntValue() : fallback; };
        const juce::Point<int> here = placed ? mPosition : at;
        if (word == "press" || word == "rpress")
            Press(here, word == "rpress" ? MouseButton::kRight : MouseButton::kLeft);
        else if (word == "release")
            Release();
        else if (word == "click")
            Click(here);
        else if (word == "dclick")
            DoubleClick(here);
        else if (word == "move")
            MoveTo(at + juce::Point<int>(number(1, 0), number(2, 0)));
        else if (word == "drag") {
            // The target is relative to `at`, but DragBy wants a distance from the current
            // position. With `at` (50, 200) and the pointer at (50, 180), "drag 0 -125" aims at
            // (50, 75) and so moves by -105.
            const auto target = at + juce::Point<int>(number(1, 0), number(2, 0));
            const auto delta = target - mPosition;
            DragBy(delta.x, delta.y, number(3, 1));
        } else if (word == "wheel")
            Wheel(here, static_cast<float>(number(1, 1)));
        else if (word == "keys") {
            // Each "keys" step replaces the previous one: "keys ctrl; keys shift" holds Shift
            // alone. A word other than the three names releases the keys.
            const juce::String which = words[1];
            HoldKeys(which == "ctrl"    ? juce::ModifierKeys::ctrlModifier
                     : which == "shift" ? juce::ModifierKeys::shiftModifier
                     : which == "alt"   ? juce::ModifierKeys::altModifier
                                        : 0);
            continue; // not a position
        } else if (word == "pause") {
            Pause(number(1, kNewClickPauseMs));
            continue;
        } else if (word == "leave")
            LeaveWindow();
        else
            throw std::invalid_argument("unknown input step: " + rawStep.toStdString());
        placed = true;
    }
}

bool InputDriver::Key(const juce::KeyPress& key)
{
    // The key's own modifiers join the held ones for this event without changing mKeys, so the
    // next mouse event drops them again.
    const juce::ModifierKeys mods(mKeys | key.getModifiers().getRawFlags() | mButtons);
    juce::ModifierKeys::currentModifiers = mods;
    return mWindow != nullptr && mWindow->GetPeer().handleKeyPress(key);
}

bool InputDriver::Type(const juce::String& text)
{
    bool used = false;
    // Key is called on the left of ||, so characters after the first used one are still sent.
    for (auto c : text)
        used = Key(juce::KeyPress(static_cast<int>(c), juce::ModifierKeys(mKeys), c)) || used;
    return used;
}

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
