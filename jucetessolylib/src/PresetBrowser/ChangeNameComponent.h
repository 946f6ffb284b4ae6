#pragma once
// One row of the multi-save component: for one modified single of a multi, a toggle that
// chooses between saving the single under the name typed below (on) and overwriting the stored
// single (off), with a red comment line for warnings.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

namespace Tessoly::JuceTessolyLib {

class Button;

class ChangeNameComponent : public DeclarativeUI::SmartComponent,
                            public DeclarativeUI::ISmartComponentListener,
                            public juce::TextEditor::Listener {
public:
    static constexpr int kLedSize = 20;

    ChangeNameComponent(const std::string& name, const std::string& presetName, const std::string& initialText);
    ~ChangeNameComponent() override;

    void UpdateState();
    void Activate();
    void SetComment(const std::string& text);
    const std::string& GetComment() const { return mCommentText; }
    std::string GetNewName() const;
    const std::string& GetPresetName() const { return mPresetName; }
    int GetLineCount() const;
    bool GetToggleState() const;

    Button& GetToggle() { return *mToggle; }
    juce::TextEditor& GetNameField() { return mNameField; }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor&) override {}
    void resized() override;

private:
    void EmitStateChanged();

    std::string mPresetName;
    std::unique_ptr<Button> mToggle;
    DeclarativeUI::SmartComponent mLabel{"ChangeNameComponent_Label"};
    juce::TextEditor mNameField;
    DeclarativeUI::SmartComponent mComment{"ChangeNameComponent_Comment"};
    std::string mCommentText;
    // The new name typed before the row was switched off, given back when it is switched on.
    std::string mTypedName;
    DeclarativeUI::SignalString mStateChangedSignal;
};

} // namespace Tessoly::JuceTessolyLib
