#pragma once
// A rotary knob with an on/off switch: an image button of exactly the knob's size lies over
// the knob while off and is all that shows. Pressing it switches on, hides it and starts
// turning the knob in the same gesture; while on, a plain click on the knob (no drag at all)
// switches off again. The matrix makes one for each of its connection knobs.
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/Slider.h"

#include <memory>

namespace Tessoly {
namespace JuceTessolyLib {

class SliderTogglable : public Slider, public DeclarativeUI::ISmartComponentListener {
public:
    // Takes ownership of `switchButton`. Throws Tessoly::CException when it is null, does not
    // act on mouse down, or is not exactly as wide as the strip and as high as one frame.
    SliderTogglable(const std::string& name, const juce::Image& filmStrip, int frameCount,
                    DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex, Button* switchButton);
    ~SliderTogglable() override;

    // Whether the last press came through the switch (which has just switched on) rather than
    // on the knob itself; listeners of the slider's clicks read it.
    bool IsSwitchClick() const { return mSwitchClick; }
    Button& GetSwitch() { return *mSwitch; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    // ---- events of the switch ----
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

private:
    // The release of a press that began on the switch goes to the (by then hidden) switch,
    // which reports it to nobody; this hears it so that the knob's gesture ends there.
    class SwitchReleaseListener : public juce::MouseListener {
    public:
        explicit SwitchReleaseListener(SliderTogglable& owner) : mOwner(owner) {}
        void mouseUp(const juce::MouseEvent& event) override;

    private:
        SliderTogglable& mOwner;
    };

    // The switch shows exactly while it is off.
    void ApplyVisibilityRule();

    std::unique_ptr<Button> mSwitch;
    SwitchReleaseListener mSwitchReleaseListener{*this};
    bool mPressed = false;
    bool mSwitchClick = false;
    bool mGestureFromSwitch = false;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
