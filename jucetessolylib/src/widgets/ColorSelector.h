#pragma once
// A design aid for tuning colours: a window with a list of named colours, a colour chooser for
// the current one (Space and Backspace step through the list) and a text file on the desktop
// that receives the whole list after every change. "ColorChanged" tells a connected widget.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/TColour.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {

class ColorSelector : public juce::DocumentWindow, public DeclarativeUI::Signals, public juce::ChangeListener {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 200;
    static constexpr const char* kFileName = "color.txt";

    // With a target, "ColorChanged" is connected to its slot "UpdateOnColorChanged"; a refused
    // connection throws Tessoly::CException.
    explicit ColorSelector(DeclarativeUI::SmartComponent* target);
    ~ColorSelector() override;

    // Replaces the entries; the first becomes current (none for an empty list).
    void SetColours(const std::vector<ColourEntry>& colours);
    std::vector<ColourEntry> GetColours() const { return mColours; }
    int32_t GetCurrentIndex() const { return mCurrentIndex; }

    // Shows the window with the chooser, 400 x 200, resizable.
    void Open();
    // Names the window after the current entry and shows its colour in the chooser.
    void UpdateTitle();
    // Writes the list to the colour file: "color.txt" on the desktop, unless a file of that name
    // was there before this selector wrote one, which is kept; then a free sibling name is used.
    // False when nothing could be written.
    bool SaveColours();
    // The file SaveColours writes to next (empty before the first save).
    juce::File GetColourFile() const { return mColourFile; }

    juce::ColourSelector& GetChooser() { return mChooser; }
    DeclarativeUI::SignalVoid& GetColorChangedSignal() { return mColorChangedSignal; }

    bool keyStateChanged(bool isKeyDown) override;
    void closeButtonPressed() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    juce::File ChooseColourFile();
    void Step(int delta);

    juce::ColourSelector mChooser;
    std::vector<ColourEntry> mColours;
    int32_t mCurrentIndex = -1;
    DeclarativeUI::SignalVoid mColorChangedSignal;
    juce::File mColourFile;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
