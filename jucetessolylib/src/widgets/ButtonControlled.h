#pragma once
// The image button bound to a parameter: its state shows whether the parameter is on, and a
// click writes 1 or 0 to the parameter as one complete edit (begin, value, end).
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/widgets/Button.h"

namespace Tessoly {
namespace JuceTessolyLib {

class ButtonControlled : public Button, public DeclarativeUI::IViewControlled {
public:
    // Throws Tessoly::CException when no controller can be made for the parameter.
    ButtonControlled(const std::string& name, DeclarativeUI::SkinnedImage on, DeclarativeUI::SkinnedImage hoverOn,
                     DeclarativeUI::SkinnedImage off, DeclarativeUI::SkinnedImage hoverOff, bool bistable,
                     DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex);
    ButtonControlled(const std::string& name, const juce::Image& on, const juce::Image& hoverOn, const juce::Image& off,
                     const juce::Image& hoverOff, bool bistable,
                     DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex);
    ~ButtonControlled() override;

    // Writes the toggle state (1.0 or 0.0) to the notified parameters as one edit.
    void SendState();

    // On when a discrete parameter's item is above 0, or a continuous one is above 0.
    void UpdateFromParameter(uint32_t paramId) override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

protected:
    IParameterController& Controller() { return *GetParameterController(0); }

private:
    // The press went to MIDI learn: its release does nothing either.
    bool mLearnPress = false;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
