/*
 * Keeps a toggle, a name field and a warning line in step. A click on the toggle, or a call to
 * Activate(), ends in UpdateState(), which swaps the field's text between the typed and the stored
 * name, shows or hides the field, sends the state signal and lays the row out again. Typing,
 * Return and Escape skip the swap and send the same signal. That signal carries only the
 * component's name, so a receiver has to read the toggle and GetNewName() itself.
 */
#include "jucetessolylib/src/PresetBrowser/ChangeNameComponent.h"

#include "basictools/CLog.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/TessolyImageManager.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"

namespace Tessoly::JuceTessolyLib {

namespace {
constexpr juce::uint32 kCommentColour = 0xFFFF0000;

// The row's LED image from the skin, or one drawn here when the skin has none.
juce::Image LedImage(const std::string& path, bool on, bool hover)
{
    juce::Image image = TessolyImageManager::GetInstance()->GetImage(path, "");
    if (image.isValid())
        return image;
    constexpr int size = ChangeNameComponent::kLedSize;
    // The last argument clears the image, so the corners outside the circle stay transparent.
    juce::Image drawn(juce::Image::ARGB, size, size, true);
    juce::Graphics g(drawn);
    const juce::Colour base = on ? juce::Colour(0xFF3CD070) : juce::Colour(0xFF3A3F44);
    g.setColour(hover ? base.brighter(0.3f) : base);
    // The inset of 3 leaves a circle of 14 in the 20 pixel image, with room for the outline drawn
    // over its edge.
    g.fillEllipse(3.0f, 3.0f, size - 6.0f, size - 6.0f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawEllipse(3.0f, 3.0f, size - 6.0f, size - 6.0f, 1.2f);
    return drawn;
}
} // namespace

ChangeNameComponent::ChangeNameComponent(const std::string& name, const std::string& presetName,
                                         const std::string& initialText)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetName(presetName)
{
    mToggle = std::make_unique<Button>("ChangeNameComponent_Button", LedImage("bitmap/basics/LEDOn.png", true, false),
                                       LedImage("bitmap/basics/LEDHoverOn.png", true, true),
                                       LedImage("bitmap/basics/LEDOff.png", false, false),
                                       LedImage("bitmap/basics/LEDHoverOff.png", false, true), true);
    mLabel.SetText("Save Preset " + presetName + " as...");
    mLabel.SetJustification(juce::Justification::centredLeft);
    // The false suppresses the change message, as the text is set here by code and not by the
    // user.
    mNameField.setText(juce::String::fromUTF8(initialText.c_str()), false);
    mNameField.addListener(this);
    mComment.SetJustification(juce::Justification::centredLeft);
    mComment.SetTextColour(juce::Colour(kCommentColour));
    addAndMakeVisible(*mToggle);
    addAndMakeVisible(mLabel);
    addAndMakeVisible(mNameField);
    addAndMakeVisible(mComment);
    mToggle->AddListener(this);
    RegisterSignal(Layout::kChangeNameStateChanged, DeclarativeUI::SignalType::kString, &mStateChangedSignal);
    // The toggle is set first because UpdateState() reads its state from there. mTypedName is
    // still empty at this point, so the initial text stays in the field.
    mToggle->SetToggleState(true);
    UpdateState();
}

ChangeNameComponent::~ChangeNameComponent()
{
    mToggle->RemoveListener(this);
    mNameField.removeListener(this);
}

bool ChangeNameComponent::GetToggleState() const { return mToggle->GetToggleState(); }

// Can be called repeatedly in the same state: while the row is off the field already equals the
// stored name, so mTypedName is not overwritten. With the preset "Bass" and "Bass 2" typed,
// switching off stores "Bass 2" and shows "Bass"; switching on puts "Bass 2" back.
void ChangeNameComponent::UpdateState()
{
    const bool on = GetToggleState();
    CLog::GetInstance()->Notice("gui", on ? "Activate" : "Disable", " button for ChangeNameComponent ", mPresetName);
    // The field changes quietly: the state signal below reports it once, and a second report
    // from the field would raise the overwrite warning twice.
    if (!on && mNameField.getText().toStdString() != mPresetName) {
        mTypedName = mNameField.getText().toStdString();
        mNameField.setText(juce::String::fromUTF8(mPresetName.c_str()), false);
    } else if (on && !mTypedName.empty() && mNameField.getText().toStdString() == mPresetName) {
        mNameField.setText(juce::String::fromUTF8(mTypedName.c_str()), false);
    }
    mNameField.setEnabled(on);
    mNameField.setVisible(on);
    // JUCE expects a component to be on screen before it takes the focus, which is not yet so when
    // the constructor calls this.
    if (on && isShowing())
        mNameField.grabKeyboardFocus();
    // Sent after the text was swapped, so a receiver that calls GetNewName() gets the name that
    // belongs to the new toggle state.
    EmitStateChanged();
    // The component's own size has not changed, so JUCE would not call this by itself, but the
    // number of lines may have.
    resized();
}

void ChangeNameComponent::Activate()
{
    mToggle->SetToggleState(true);
    UpdateState();
}

// Sends no state signal itself, so a receiver of that signal can set a warning from its handler
// without starting a loop.
void ChangeNameComponent::SetComment(const std::string& text)
{
    mCommentText = text;
    mComment.SetText(text);
    resized();
}

std::string ChangeNameComponent::GetNewName() const { return mNameField.getText().toStdString(); }

int ChangeNameComponent::GetLineCount() const
{
    // The label line is there in both states; the field and the comment add one each. On with a
    // warning gives 3, off without one gives 1.
    return 2 + (mCommentText.empty() ? 0 : 1) - (GetToggleState() ? 0 : 1);
}

void ChangeNameComponent::EmitStateChanged()
{
    const std::string name = getName().toStdString();
    mStateChangedSignal(name);
}

void ChangeNameComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    GuardCallback(this, "onSmartComponentClicked", [&] {
        if (component == mToggle.get())
            UpdateState();
    });
}

void ChangeNameComponent::textEditorTextChanged(juce::TextEditor&)
{
    GuardCallback(this, "textEditorTextChanged", [&] { EmitStateChanged(); });
}

void ChangeNameComponent::textEditorReturnKeyPressed(juce::TextEditor&)
{
    GuardCallback(this, "textEditorReturnKeyPressed", [&] { EmitStateChanged(); });
}

void ChangeNameComponent::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    GuardCallback(this, "textEditorEscapeKeyPressed", [&] { EmitStateChanged(); });
}

void ChangeNameComponent::resized()
{
    const int h = getHeight();
    // At a height of 60, switched on with a warning, each line gets 20: label at 0, field at 20,
    // comment at 40. Switched off with the warning there are two lines of 30, the field shrinks to
    // 0 and the comment moves up to 30.
    const int lineHeight = h / std::max(1, GetLineCount());
    const int toggleWidth = mToggle->getWidth();
    mToggle->setTopLeftPosition(0, 0);
    mLabel.setBounds(toggleWidth, 0, std::max(0, getWidth() - toggleWidth), lineHeight);
    const int fieldHeight = GetToggleState() ? lineHeight : 0;
    mNameField.setBounds(0, lineHeight, getWidth(), fieldHeight);
    mComment.setBounds(0, lineHeight + fieldHeight, getWidth(), mCommentText.empty() ? 0 : lineHeight);
}

} // namespace Tessoly::JuceTessolyLib
