#pragma once
// Chooses one item of a discrete parameter: shows the current item's text over its background
// image, opens a pop-up menu of all items when pressed and writes the chosen item as one edit.
// The current item goes out as "TextChanged" (its text) and "SwitchIdx" (its index).
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include <functional>
#include <string>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {

// The menu of one parameter's items: a section header with the parameter's name, then item i
// with the result id i + 1 (0 stays "dismissed"), the current one ticked.
class ControllerPopupMenu : public juce::PopupMenu {
public:
    class EntryEnableDecider {
    public:
        virtual ~EntryEnableDecider() = default;
        virtual bool IsEntryEnabled(int itemIndex) = 0;
    };

    // Every entry enabled.
    ControllerPopupMenu(IParameterController& controller, int currentIndex);
    ControllerPopupMenu(IParameterController& controller, int currentIndex, EntryEnableDecider& decider);

private:
    void Build(IParameterController& controller, int currentIndex, EntryEnableDecider& decider);
};

class Combobox : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
public:
    // Throws Tessoly::CException when no controller can be made for the parameter.
    Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex);
    ~Combobox() override;

    // Shows the current item as the text and emits "TextChanged" and "SwitchIdx"; an index
    // outside the items is reported and changes nothing.
    void UpdateText();
    int GetCurrentIndex() const { return mIntValue; }
    const std::vector<std::string>& GetItemTexts() const { return mTextValues; }

    DeclarativeUI::SignalString& GetTextChangedSignal() { return mTextSignal; }
    DeclarativeUI::SignalInt& GetIndexSignal() { return mIndexSignal; }

    void UpdateFromParameter(uint32_t paramId) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    IParameterController& Controller() { return *GetParameterController(0); }
    void HandleMouseDown(const juce::MouseEvent& event);
    // Writes item `index` as one edit, then shows it.
    void Choose(int index);

    int32_t mIntValue = 0;
    std::vector<std::string> mTextValues;
    DeclarativeUI::SignalString mTextSignal;
    DeclarativeUI::SignalInt mIndexSignal;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
