#include "jucetessolylib/tests/harness/InputDriver.h"

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

namespace {
// Far enough outside any test window that nothing is under the pointer.
const juce::Point<int> kOutside{-200, -200};

int FlagOf(InputDriver::MouseButton button) {
    switch (button) {
        case InputDriver::MouseButton::kRight: return juce::ModifierKeys::rightButtonModifier;
        case InputDriver::MouseButton::kMiddle: return juce::ModifierKeys::middleButtonModifier;
        case InputDriver::MouseButton::kLeft: break;
    }
    return juce::ModifierKeys::leftButtonModifier;
}
} // namespace

InputDriver::InputDriver(TestWindow& window) : mWindow(window), mTime(juce::Time::currentTimeMillis()) {}

InputDriver::~InputDriver() {
    if (mButtons != 0)
        Release();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
}

void InputDriver::HoldKeys(int keyModifierFlags) {
    mKeys = keyModifierFlags & ~juce::ModifierKeys::allMouseButtonModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(mKeys | mButtons);
    mWindow.GetPeer().handleModifierKeysChange();
}

juce::Point<int> InputDriver::PointOf(const juce::Component& component, juce::Point<int> local) const {
    return mWindow.getLocalPoint(&component, local);
}

juce::Point<int> InputDriver::CentreOf(const juce::Component& component) const {
    return PointOf(component, component.getLocalBounds().getCentre());
}

void InputDriver::Send(juce::Point<int> windowPoint) {
    mTime += kEventStepMs;
    mPosition = windowPoint;
    const juce::ModifierKeys mods(mKeys | mButtons);
    juce::ModifierKeys::currentModifiers = mods;
    mWindow.GetPeer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, windowPoint.toFloat(), mods,
                                       juce::MouseInputSource::defaultPressure,
                                       juce::MouseInputSource::defaultOrientation, mTime);
}

void InputDriver::MoveTo(juce::Point<int> windowPoint) { Send(windowPoint); }

void InputDriver::Press(juce::Point<int> windowPoint, MouseButton button) {
    if (windowPoint != mPosition)
        Send(windowPoint); // the pointer arrives before it presses, as a hand's would
    mButtons |= FlagOf(button);
    Send(windowPoint);
}

void InputDriver::DragTo(juce::Point<int> windowPoint) { Send(windowPoint); }

void InputDriver::DragBy(int dx, int dy, int steps) {
    const auto start = mPosition;
    const int n = juce::jmax(1, steps);
    for (int i = 1; i <= n; ++i)
        Send(start + juce::Point<int>(dx * i / n, dy * i / n));
}

void InputDriver::Release() {
    mButtons = 0;
    Send(mPosition);
}

void InputDriver::Click(juce::Point<int> windowPoint, MouseButton button) {
    Press(windowPoint, button);
    Release();
}

void InputDriver::DoubleClick(juce::Point<int> windowPoint) {
    Click(windowPoint);
    Click(windowPoint);
}

void InputDriver::Wheel(juce::Point<int> windowPoint, float deltaY, float deltaX) {
    if (windowPoint != mPosition)
        Send(windowPoint);
    mTime += kEventStepMs;
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    mWindow.GetPeer().handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, windowPoint.toFloat(), mTime,
                                       wheel);
}

void InputDriver::LeaveWindow() { Send(kOutside); }

bool InputDriver::Key(const juce::KeyPress& key) {
    const juce::ModifierKeys mods(mKeys | key.getModifiers().getRawFlags() | mButtons);
    juce::ModifierKeys::currentModifiers = mods;
    return mWindow.GetPeer().handleKeyPress(key);
}

bool InputDriver::Type(const juce::String& text) {
    bool used = false;
    for (auto c : text)
        used = Key(juce::KeyPress(static_cast<int>(c), juce::ModifierKeys(mKeys), c)) || used;
    return used;
}

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
