/*
 * Keeps an image button and its parameter in step in both directions. UpdateFromParameter turns
 * the parameter's value into a toggle state, while the mouse handlers let the base button toggle
 * first and then have SendState write the resulting state inside an EditGesture. A press taken by
 * MIDI learn is remembered until its release, so neither half of that click reaches the button.
 */
#include "jucetessolylib/src/widgets/ButtonControlled.h"

#include "jucetessolylib/src/widgets/CallbackGuard.h"
#include "jucetessolylib/src/widgets/EditGesture.h"

#include "basictools/math/IndexConversions.h"

namespace Tessoly {
namespace JuceTessolyLib {

ButtonControlled::ButtonControlled(const std::string& name, DeclarativeUI::SkinnedImage on,
                                   DeclarativeUI::SkinnedImage hoverOn, DeclarativeUI::SkinnedImage off,
                                   DeclarativeUI::SkinnedImage hoverOff, bool bistable,
                                   DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex)
    : Button(name, std::move(on), std::move(hoverOn), std::move(off), std::move(hoverOff), bistable),
      IViewControlled(generator, paramIndex, this)
{
    // Shows the parameter's present value from the start. Both bases are already built here, so
    // the controller can be used.
    UpdateFromParameter(paramIndex);
}

ButtonControlled::ButtonControlled(const std::string& name, const juce::Image& on, const juce::Image& hoverOn,
                                   const juce::Image& off, const juce::Image& hoverOff, bool bistable,
                                   DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex)
    : Button(name, on, hoverOn, off, hoverOff, bistable), IViewControlled(generator, paramIndex, this)
{
    UpdateFromParameter(paramIndex);
}

ButtonControlled::~ButtonControlled() = default;

void ButtonControlled::UpdateFromParameter(uint32_t)
{
    IParameterController& controller = Controller();
    // Clamped first, so the item lookup and the signal get a value from 0 to 1.
    const float v = juce::jlimit(0.0f, 1.0f, controller.GetValue());
    bool on = v > 0.0f;
    // A parameter with items is on by its index, not its raw value: a small value above 0 that
    // still maps to item 0 shows as off, while a continuous 0.2 shows as on.
    if (controller.HasItems())
        on = MappingTools::NormalizedToIndex(v, controller.GetItemCount()) > 0;
    juce::Component::SafePointer<juce::Component> alive(this);
    // Sends the value itself before it is reduced to on or off. A slot may delete the button,
    // hence the check that follows.
    mValueChangedSignal(v);
    if (alive != nullptr)
        SetToggleState(on);
}

void ButtonControlled::SendState()
{
    const float v = GetToggleState() ? 1.0f : 0.0f;
    juce::Component::SafePointer<juce::Component> alive(this);
    {
        // The inner block limits the gesture to the write, so the edit is over before alive is
        // tested and the button repainted.
        EditGesture edit(*this, Controller());
        SetValueOnAllControllers(v, false);
    }
    if (alive != nullptr)
        repaint();
}

// Writes happen only at the moments the button acts, and only when it really acted: a press
// on a disabled button, a release outside and a press that MIDI learn takes write nothing, so a
// continuous parameter is never overwritten with a value derived from the state it merely shows.
void ButtonControlled::mouseDown(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseDown", [&] {
        juce::Component::SafePointer<juce::Component> alive(this);
        // Asked before SelectForMidiLearn, so the answer describes the controller as the press
        // found it.
        mLearnPress = Controller().LearnsOnPress();
        Controller().SelectForMidiLearn(event.mods.isRightButtonDown());
        if (mLearnPress)
            return;
        // Decided before HandleMouseDown, whose slots may change the enabled state or delete the
        // button.
        const bool acts = isEnabled() && GetClickOnMouseDown();
        HandleMouseDown(event);
        if (acts && alive != nullptr)
            SendState();
    });
}

void ButtonControlled::mouseUp(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseUp", [&] {
        if (mLearnPress) {
            // Cleared with the release, so the next click works normally.
            mLearnPress = false;
            return;
        }
        juce::Component::SafePointer<juce::Component> alive(this);
        // Taken before HandleMouseUp runs any slots, and it includes the position, so a release
        // outside writes nothing.
        const bool acts = isEnabled() && !GetClickOnMouseDown() && IsOverButton(event);
        HandleMouseUp(event);
        if (acts && alive != nullptr)
            SendState();
    });
}

void ButtonControlled::paint(juce::Graphics& g)
{
    Button::paint(g);
    GuardCallback(this, "paint", [&] {
        const juce::Image& image = GetCurrentImage();
        // The image is drawn once more as a mask in the context's current colour, so the overlay
        // follows the button's shape.
        if (Controller().PaintMidiOverlay(g) && image.isValid())
            g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight(), true);
    });
}

} // namespace JuceTessolyLib
} // namespace Tessoly
