/*
 * Lays a toggle button over a rotary slider and carries one mouse gesture across from the button
 * to the knob. The constructor takes over the button and attaches to it in two ways: as a smart
 * component listener for press, drag and hover, and through a plain mouse listener for the
 * release. A press on the button is fed into mouseDown and its drags into mouseDrag, so both ways
 * of starting a turn share the same handlers. The button's toggle state decides whether the knob
 * is painted and follows drags, while mPressed tells a plain click from a drag.
 */
#include "jucetessolylib/src/widgets/SliderTogglable.h"

#include "jucetessolylib/src/widgets/CallbackGuard.h"

#include "basictools/CException.h"

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
// Checked before the switch is taken over, so a refused switch stays the caller's.
void CheckSwitch(const Button* button, int width, int frameHeight)
{
    if (button == nullptr)
        throw Tessoly::CException("Button cannot be null", __FILE__, __LINE__);
    if (!button->GetClickOnMouseDown())
        throw Tessoly::CException("Button should be triggered on mouse down for the slidertogglable", __FILE__,
                                  __LINE__);
    if (button->getWidth() != width)
        throw Tessoly::CException("Slider and Button should have the same width", __FILE__, __LINE__);
    if (button->getHeight() != frameHeight)
        throw Tessoly::CException("Slider and Button should have the same height", __FILE__, __LINE__);
}
} // namespace

SliderTogglable::SliderTogglable(const std::string& name, const juce::Image& filmStrip, int frameCount,
                                 DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex,
                                 Button* switchButton)
    : Slider(name, filmStrip, frameCount, generator, paramIndex, kRotaryKnob),
      ISmartComponentListener(name + "_Listener")
{
    // The base constructor has already run, so the knob's own width and frame height are there to
    // compare with.
    CheckSwitch(switchButton, getWidth(), GetFrameHeight());
    mSwitch.reset(switchButton);
    mSwitch->AddListener(this);
    mSwitch->addMouseListener(&mSwitchReleaseListener, false);
    addAndMakeVisible(*mSwitch);
    mSwitch->setTopLeftPosition(0, 0);
    setBounds(0, 0, mSwitch->getWidth(), mSwitch->getHeight());
}

SliderTogglable::~SliderTogglable()
{
    // The button is detached and destroyed by hand because the release listener, declared after
    // it, would otherwise be destroyed while still attached to it.
    mSwitch->removeMouseListener(&mSwitchReleaseListener);
    mSwitch->RemoveListener(this);
    removeChildComponent(mSwitch.get());
    mSwitch.reset();
}

void SliderTogglable::ApplyVisibilityRule()
{
    const bool off = !mSwitch->GetToggleState();
    if (mSwitch->isVisible() != off)
        mSwitch->setVisible(off);
}

void SliderTogglable::mouseDown(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseDown", [&] {
        mPressed = true;
        mSwitchClick = false;
        ApplyVisibilityRule();
        HandleMouseDown(event);
    });
}

void SliderTogglable::mouseDrag(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseDrag", [&] {
        // A drag turns the press into a turn of the knob, so the release no longer switches off.
        // The flag is cleared even while the switch is off and the drag itself is ignored.
        mPressed = false;
        if (mSwitch->GetToggleState())
            HandleMouseDrag(event);
    });
}

void SliderTogglable::mouseUp(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseUp", [&] {
        // Changing the toggle state can run listeners that delete this component; after that no
        // member may be touched.
        juce::Component::SafePointer<juce::Component> alive(this);
        if (mSwitch->GetToggleState() && mPressed) {
            mSwitch->SetToggleState(false);
            if (alive == nullptr)
                return;
            ApplyVisibilityRule();
        }
        HandleMouseUp(event);
    });
}

void SliderTogglable::paint(juce::Graphics& g)
{
    GuardCallback(this, "paint", [&] {
        ApplyVisibilityRule();
        if (mSwitch->GetToggleState())
            Slider::paint(g);
    });
}

void SliderTogglable::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    if (component != mSwitch.get())
        return;
    juce::Component::SafePointer<juce::Component> alive(this);
    mouseDown(event);
    if (alive == nullptr)
        return;
    // Set after mouseDown, which clears it, and before the listeners are told, since they may read
    // IsSwitchClick.
    mSwitchClick = true;
    // Remembers whether the press opened an edit, so that the release on the switch closes only a
    // gesture begun through it.
    mGestureFromSwitch = IsEditing();
    NotifyListeners([&](DeclarativeUI::ISmartComponentListener* l) { l->onSmartComponentClicked(this, event); });
}

void SliderTogglable::onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component,
                                                 const juce::MouseEvent& event)
{
    if (component == mSwitch.get())
        SmartComponent::mouseEnter(event);
}

void SliderTogglable::onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == mSwitch.get())
        SmartComponent::mouseExit(event);
}

void SliderTogglable::onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == mSwitch.get())
        mouseDrag(event);
}

void SliderTogglable::SwitchReleaseListener::mouseUp(const juce::MouseEvent&)
{
    GuardCallback(&mOwner, "mouseUp", [&] {
        if (!mOwner.mGestureFromSwitch)
            return;
        // Cleared first, so one press through the switch closes one gesture and a later release
        // finds nothing to do.
        mOwner.mGestureFromSwitch = false;
        mOwner.CloseGesture();
    });
}

} // namespace JuceTessolyLib
} // namespace Tessoly
