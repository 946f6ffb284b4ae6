#pragma once
// The system's modal dialog: a message, a column of labelled input fields (text fields, toggle
// buttons, combo boxes), an optional caller's component and a row of push buttons whose
// callbacks decide whether it closes. OpenComponent shows it in a temporary window, runs a
// modal loop and returns the index of the closing button; the fields' texts can be read back
// by field name afterwards.
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/xml_tools.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {

class TessolyDialog;

// The temporary window a dialog is shown in: closes on its close button and on Escape.
class TempDialog : public juce::DialogWindow {
public:
    TempDialog(const juce::String& title, juce::Colour background);
    ~TempDialog() override;

    // Hides the window, which ends the modal loop with 0.
    void closeButtonPressed() override;
    void paint(juce::Graphics& g) override;

    static constexpr int kTitleTextX = 6;
};

class TessolyDialog : public DeclarativeUI::SmartComponent,
                      public juce::ComboBox::Listener,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener {
public:
    // Runs when its button, toggle or field acts; for push buttons true closes the dialog.
    using Callback = std::function<bool(TessolyDialog&)>;

    static constexpr int32_t kDefaultMaxTextLength = 128;
    // Button width when the row has room for it.
    static constexpr int kButtonWidth = 80;
    // SetMessage's height for "all the height above the button row".
    static constexpr int kFullHeight = -1;

    // `centring` (not owned, may be null) is the component the window is centred on; should it
    // be destroyed while the dialog is open, the dialog closes with 0.
    TessolyDialog(const std::string& name, int width, int height, juce::Component* centring);
    ~TessolyDialog() override;

    // Factory of the layout tag "dialog": "window-title" required, "padding-w" and "comp-h"
    // optional. The dialog has no buttons; the generic attributes give it its size.
    static std::unique_ptr<TessolyDialog> CreateFromXML(const XmlNode* node, const std::string& name,
                                                        const DeclarativeUI::ConstantsAndMacros& constants,
                                                        juce::Component* centring);

    void AddButton(const std::string& text, Callback callback);
    void AddTextEditor(const std::string& name, const std::string& labelText, const std::string& initialText,
                       int height, int32_t maxLength, Callback callback);
    void AddToggleButton(const std::string& name, const std::string& text, bool initialState, int height,
                         Callback callback);
    // Items in ascending byte order without duplicates; the box's text is editable and starts as
    // `selectedText`.
    void AddComboBox(const std::string& name, const std::string& labelText, const std::set<std::string>& items,
                     const std::string& selectedText, int height, int32_t maxLength);
    // `component` (not owned) goes below the fields, at most as wide as the dialog allows; the
    // dialog grows by its height. `callback` runs when "Ok" of an OK/Cancel dialog is pressed.
    void SetCustomComponent(juce::Component* component, std::function<void()> callback);

    // `height` kFullHeight: all the height above the button row. An empty text takes no space.
    virtual void SetMessage(const std::string& text, int height);
    // Shows `text` in bold red in the message label; the base ignores `enable`.
    virtual void ShowError(const std::string& text, bool enable);
    // Runs the callback of the text field `editor`.
    virtual void OnTextChanged(juce::TextEditor& editor);

    // Shows the dialog modally; the index of the button whose callback closed it, or 0 for the
    // window's close button, Escape, or the dialog's or its centring component's destruction.
    int32_t OpenComponent(const std::string& argument) override;
    bool IsOpen() const { return mWindow != nullptr; }
    // The window while the dialog is open, else null.
    TempDialog* GetWindow() const { return mWindow; }

    // Copies the texts of the combo boxes, then of the text fields, by field name.
    void SaveFieldValues();
    // The stored text of a field; empty (and logged) for a name never stored.
    std::string GetDialogAttribute(const std::string& name) const;

    void SetTitle(const std::string& title) { mTitle = title; }
    const std::string& GetTitle() const { return mTitle; }
    void SetComponentHeight(int32_t height) { mComponentHeight = static_cast<float>(height); }
    int32_t GetComponentHeight() const { return static_cast<int32_t>(mComponentHeight); }
    // The left and right margin of the fields ("padding-w"), used by fields added afterwards.
    void SetPadding(int32_t padding) { mFieldMargin = padding; }
    int32_t GetPadding() const { return mFieldMargin; }
    void SetCentringComponent(juce::Component* centring);
    int32_t GetMaxTextLength() const { return mMaxTextLength; }

    juce::Label& GetMessageLabel() { return mMessageLabel; }
    // The push button with that text, or null.
    juce::TextButton* GetButton(const std::string& text) const;
    juce::TextEditor* GetTextEditor(const std::string& name) const;
    juce::ComboBox* GetComboBox(const std::string& name) const;
    juce::ToggleButton* GetToggleButton(const std::string& name) const;

    void resized() override;
    void comboBoxChanged(juce::ComboBox* comboBox) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor&) override {}
    void buttonClicked(juce::Button* button) override;

protected:
    template <class Widget>
    struct Entry {
        std::unique_ptr<Widget> widget;
        Callback callback;
    };

    // Ends the modal loop with `result` (nothing when the dialog is not open).
    void Close(int32_t result);
    void HandleButtonClicked(juce::Button* button);
    // A labelled field row: label on the left of `field`, which joins the body.
    void AddLabelledRow(juce::Component& field, const std::string& labelText, int height);

    const std::vector<Entry<juce::TextEditor>>& TextFields() const { return mTextFields; }
    const std::vector<std::unique_ptr<juce::ComboBox>>& ComboBoxes() const { return mComboBoxes; }
    const std::function<void()>& CustomCallback() const { return mCustomCallback; }

private:
    // Closes the dialog when the centring component goes.
    class CentringWatch : public juce::ComponentListener {
    public:
        explicit CentringWatch(TessolyDialog& dialog) : mDialog(dialog) {}
        void componentBeingDeleted(juce::Component& component) override;

    private:
        TessolyDialog& mDialog;
    };

    int32_t mSideMargin = 10;
    int32_t mButtonGap = 20;
    int32_t mFieldMargin = 100;
    int32_t mVerticalGap = 5;
    int32_t mButtonRowHeight = 32;
    std::string mTitle;
    std::vector<Entry<juce::TextButton>> mButtons;
    juce::Label mMessageLabel;
    int32_t mMaxTextLength = kDefaultMaxTextLength;
    std::vector<Entry<juce::ToggleButton>> mToggleButtons;
    std::vector<std::unique_ptr<juce::ComboBox>> mComboBoxes;
    std::vector<Entry<juce::TextEditor>> mTextFields;
    std::vector<std::unique_ptr<juce::Label>> mFieldLabels;
    juce::Component* mCustomComponent = nullptr;
    std::function<void()> mCustomCallback;
    juce::Component::SafePointer<juce::Component> mCentring;
    float mComponentHeight = -1.0f;
    std::vector<juce::Component*> mBody;
    std::unordered_map<std::string, std::string> mFieldValues;
    TempDialog* mWindow = nullptr;
    CentringWatch mCentringWatch{*this};
};

} // namespace JuceTessolyLib
} // namespace Tessoly
