/*
 * Runs a modal dialog: rows of widgets are added one by one, laid out in a column, shown in a
 * temporary window and read back by name. The Add methods take ownership of each widget, register
 * the dialog as listener and lay everything out again. OpenComponent lends the dialog to a window
 * and blocks in a modal loop; a button click runs its callback, and Close ends the loop with the
 * button's index. Callbacks can destroy the dialog during that loop, so the code that continues
 * after them checks a SafePointer before touching members.
 */
#include "jucetessolylib/src/dialogs/TessolyDialog.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/TColour.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr const char* kGui = "gui";
constexpr const char* kMessageLabelName = "DialogDescription";
const juce::Colour kErrorColour(0xffff0000);
// JUCE's label font height.
constexpr float kMessageFontHeight = 15.0f;

// juce::String's plain char constructor expects ASCII, so texts that may hold other characters are
// converted explicitly.
juce::String Utf8(const std::string& text) { return juce::String::fromUTF8(text.c_str()); }

template <class Widget>
Widget* FindNamed(const std::vector<std::unique_ptr<Widget>>& widgets, const std::string& name)
{
    for (const auto& widget : widgets)
        if (widget->getName().toStdString() == name)
            return widget.get();
    return nullptr;
}

// "comp-h": a decimal number truncated toward zero; unreadable, or beyond any layout, gives 0.
int32_t ReadComponentHeight(const char* text)
{
    const double value = std::strtod(text, nullptr);
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too. It must precede the cast, which is undefined for values out of range. "12.9" gives 12,
    // "-3.7" gives -3 and "nan" gives 0.
    if (!(std::fabs(value) <= DeclarativeUI::kMaxLayoutExtent))
        return 0;
    return static_cast<int32_t>(value);
}
} // namespace

// ---- window -------------------------------------------------------------------------------

TempDialog::TempDialog(const juce::String& title, juce::Colour background)
    : juce::DialogWindow(title, background, true, true)
{
    // Inside a host no application keeps our window above the host's.
    if (!juce::JUCEApplicationBase::isStandaloneApp())
        setAlwaysOnTop(true);
}

TempDialog::~TempDialog() = default;

void TempDialog::closeButtonPressed()
{
    // Only ends the modal state; the window object belongs to OpenComponent, which destroys it
    // after the loop.
    exitModalState(0);
    setVisible(false);
}

void TempDialog::paint(juce::Graphics& g)
{
    // Calls the ResizableWindow version directly, passing over DocumentWindow's own painting,
    // because the title bar is drawn below with its own text position.
    juce::ResizableWindow::paint(g);
    const juce::Rectangle<int> titleBar = getTitleBarArea();
    // Clipping comes before the origin moves, since the rectangle is in window coordinates and
    // would be shifted twice afterwards. The title bar drawing then starts at (0, 0).
    g.reduceClipRegion(titleBar);
    g.setOrigin(titleBar.getTopLeft());
    // The text keeps 6 pixels free on both sides: a bar 400 wide leaves 388. The lower bound of 1
    // keeps the width positive in a very narrow window.
    getLookAndFeel().drawDocumentWindowTitleBar(*this, g, titleBar.getWidth(), titleBar.getHeight(), kTitleTextX,
                                                std::max(1, titleBar.getWidth() - 2 * kTitleTextX), nullptr, true);
}

// ---- dialog -------------------------------------------------------------------------------

void TessolyDialog::CentringWatch::componentBeingDeleted(juce::Component& component)
{
    // After the deletion mCentring reads as null, so a later SetCentringComponent has nothing left
    // to unregister.
    component.removeComponentListener(this);
    CLog::GetInstance()->Notice(kGui, "Dialog ", mDialog.getName().toStdString(),
                                " closed: the component it was opened over is gone");
    mDialog.Close(0);
}

TessolyDialog::TessolyDialog(const std::string& name, int width, int height, juce::Component* centring)
    : SmartComponent(name), mTitle(name), mMessageLabel(kMessageLabelName, juce::String())
{
    // The title starts as the dialog's name and stays so until SetTitle. Setting a size can
    // already call resized(), which copes with there being no buttons or fields yet.
    setSize(width, height);
    addAndMakeVisible(mMessageLabel);
    SetCentringComponent(centring);
}

TessolyDialog::~TessolyDialog()
{
    // The watch is a member of this object; a centring component that lives longer would otherwise
    // notify a destroyed listener.
    SetCentringComponent(nullptr);
    // Destroyed while open (its editor went): end the loop; OpenComponent sees we are gone.
    if (mWindow != nullptr) {
        mWindow->exitModalState(0);
        // The window still exists in OpenComponent's stack frame, so it must let go of this
        // content before the dialog's memory is released.
        mWindow->clearContentComponent();
    }
    for (auto& entry : mButtons)
        entry.widget->removeListener(this);
    for (auto& entry : mToggleButtons)
        entry.widget->removeListener(this);
    for (auto& entry : mTextFields)
        entry.widget->removeListener(this);
    for (auto& comboBox : mComboBoxes)
        comboBox->removeListener(this);
}

std::unique_ptr<TessolyDialog> TessolyDialog::CreateFromXML(const XmlNode* node, const std::string& name,
                                                            const DeclarativeUI::ConstantsAndMacros&,
                                                            juce::Component* centring)
{
    const XmlAttribute* title = DeclarativeUI::RequireAttribute(node, Layout::kAttrWindowTitle);
    // Created with size 0 by 0. The name identifies the dialog, while the window title comes from
    // its own attribute.
    auto dialog = std::make_unique<TessolyDialog>(name, 0, 0, centring);
    dialog->SetTitle(title->value());
    if (const XmlAttribute* padding = DeclarativeUI::FindAttribute(node, Layout::kAttrPaddingW))
        dialog->SetPadding(
            DeclarativeUI::ReadIntegerAttribute(padding, name, static_cast<int64_t>(DeclarativeUI::kMaxLayoutExtent)));
    // Without the attribute the stored height stays at -1, whereas an unreadable value stores 0.
    if (const XmlAttribute* height = DeclarativeUI::FindAttribute(node, Layout::kAttrCompH))
        dialog->SetComponentHeight(ReadComponentHeight(height->value()));
    return dialog;
}

void TessolyDialog::SetCentringComponent(juce::Component* centring)
{
    // The old component is released before the new one is registered, so at most one is watched
    // and passing the same one twice leaves a single registration. Null just ends the watching.
    if (mCentring != nullptr)
        mCentring->removeComponentListener(&mCentringWatch);
    mCentring = centring;
    if (centring != nullptr)
        centring->addComponentListener(&mCentringWatch);
}

void TessolyDialog::AddButton(const std::string& text, Callback callback)
{
    auto button = std::make_unique<juce::TextButton>(Utf8(text), juce::String());
    button->addListener(this);
    addAndMakeVisible(*button);
    // The position in this vector is the result OpenComponent returns for the button and also its
    // place in the row from left to right, so the order of AddButton calls matters to callers.
    mButtons.push_back({std::move(button), std::move(callback)});
    resized();
}

void TessolyDialog::AddLabelledRow(juce::Component& field, const std::string& labelText, int height)
{
    // Only the height lasts, because resized() sets the width again from the current dialog size.
    field.setSize(getWidth() - 2 * mFieldMargin, height);
    auto label = std::make_unique<juce::Label>(Utf8(labelText), Utf8(labelText));
    // The attached label follows the field by itself and takes the space to its left, which is the
    // field margin. The field must already be a child of the dialog, as both callers ensure.
    label->attachToComponent(&field, true);
    addAndMakeVisible(*label);
    mFieldLabels.push_back(std::move(label));
    mBody.push_back(&field);
    resized();
}

void TessolyDialog::AddTextEditor(const std::string& name, const std::string& labelText, const std::string& initialText,
                                  int height, int32_t maxLength, Callback callback)
{
    auto editor = std::make_unique<juce::TextEditor>(Utf8(name));
    juce::TextEditor& field = *editor;
    addAndMakeVisible(field);
    field.setWantsKeyboardFocus(true);
    // Replaces the limit of any field added before; the dialog remembers only the last one.
    mMaxTextLength = maxLength;
    // JUCE takes 0 as no limit, so a zero or negative maxLength leaves typing unrestricted. The
    // limit here counts characters, not UTF-8 bytes.
    field.setInputRestrictions(std::max(maxLength, 0), juce::String());
    field.addListener(this);
    // Passing true reports the initial text as a change, which is why the listener is registered
    // first.
    field.setText(Utf8(initialText), true);
    // Typing after the field gains focus replaces the proposed text at once.
    field.setSelectAllWhenFocused(true);
    mTextFields.push_back({std::move(editor), std::move(callback)});
    AddLabelledRow(field, labelText, height);
}

void TessolyDialog::AddComboBox(const std::string& name, const std::string& labelText,
                                const std::set<std::string>& items, const std::string& selectedText, int height,
                                int32_t maxLength)
{
    auto owned = std::make_unique<juce::ComboBox>(Utf8(name));
    juce::ComboBox& comboBox = *owned;
    mComboBoxes.push_back(std::move(owned));
    addAndMakeVisible(comboBox);
    // The box itself does not enforce this limit; it is only stored for GetMaxTextLength.
    mMaxTextLength = maxLength;
    comboBox.setEditableText(true);
    comboBox.addListener(this);
    comboBox.clear(juce::dontSendNotification);
    // Ids start at 1 because JUCE reserves 0 for "nothing selected".
    int id = 1;
    for (const std::string& item : items)
        comboBox.addItem(Utf8(item), id++);
    // No notification: an initial text is the caller's proposal, not something to correct.
    comboBox.setText(Utf8(selectedText), juce::dontSendNotification);
    AddLabelledRow(comboBox, labelText, height);
}

void TessolyDialog::AddToggleButton(const std::string& name, const std::string& text, bool initialState, int height,
                                    Callback callback)
{
    auto toggle = std::make_unique<juce::ToggleButton>(Utf8(text));
    // The constructor used the visible text as the name too; this sets the separate name by which
    // GetToggleButton searches.
    toggle->setName(Utf8(name));
    toggle->setToggleState(initialState, juce::dontSendNotification);
    addAndMakeVisible(*toggle);
    toggle->addListener(this);
    toggle->setSize(getWidth() - 2 * mFieldMargin, height);
    // The raw pointer has to be taken before the next line moves the toggle away and leaves the
    // local pointer null.
    mBody.push_back(toggle.get());
    mToggleButtons.push_back({std::move(toggle), std::move(callback)});
    resized();
}

void TessolyDialog::SetCustomComponent(juce::Component* component, std::function<void()> callback)
{
    // Only the pointer is kept, and resized() uses it, so the caller must keep the component alive
    // or pass null here before it goes.
    mCustomComponent = component;
    mCustomCallback = std::move(callback);
    if (component == nullptr)
        return;
    const int widest = getWidth() - 2 * mSideMargin;
    // In a dialog 400 wide the widest is 400 - 2 * 10 = 380: a component 300 wide keeps its width,
    // while one of 0 or 500 gets 380.
    const int width = component->getWidth() > 0 && component->getWidth() <= widest ? component->getWidth() : widest;
    component->setSize(width, component->getHeight());
    addAndMakeVisible(component);
    setSize(getWidth(), getHeight() + component->getHeight());
    resized(); // also when the size did not change
}

void TessolyDialog::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int n = static_cast<int>(mButtons.size());
    int buttonWidth = kButtonWidth;
    // Shrinks the buttons when the row is too narrow. Two buttons need (80 + 20) * 2 = 200; at a
    // width of 150 each becomes 150 / 2 - 20 = 55.
    if (n > 0 && w < (kButtonWidth + mButtonGap) * n)
        buttonWidth = w / n - mButtonGap;
    for (int i = 0; i < n; ++i)
        mButtons[static_cast<size_t>(i)].widget->setBounds(w - (n - i) * (buttonWidth + mButtonGap),
                                                           h + mVerticalGap - mButtonRowHeight, buttonWidth,
                                                           mButtonRowHeight - 2 * mVerticalGap);
    // The column starts below the message, so its height moves every field. Each field keeps its
    // own height and gets the width between the margins.
    int y = mMessageLabel.getY() + mMessageLabel.getHeight() + mVerticalGap;
    for (juce::Component* field : mBody) {
        field->setBounds(mFieldMargin, y, w - 2 * mFieldMargin, field->getHeight());
        y += field->getHeight() + mVerticalGap;
    }
    if (mCustomComponent != nullptr)
        mCustomComponent->setTopLeftPosition(mSideMargin, y);
}

void TessolyDialog::SetMessage(const std::string& text, int height)
{
    mMessageLabel.setText(Utf8(text), juce::dontSendNotification);
    // A message replaces an error shown before, with the error's look.
    mMessageLabel.setFont(juce::Font(kMessageFontHeight));
    mMessageLabel.removeColour(juce::Label::textColourId);
    if (height == kFullHeight)
        height = getHeight() - mButtonRowHeight - mVerticalGap;
    mMessageLabel.setBounds(mSideMargin, mVerticalGap, getWidth() - 2 * mSideMargin, height);
    // Drops the height just set but keeps the position, so the fields move up to y = 5 + 0 + 5 =
    // 10.
    if (text.empty())
        mMessageLabel.setSize(0, 0);
    // Changing the label's bounds does not resize the dialog, so the fields below must be placed
    // again explicitly.
    resized();
}

void TessolyDialog::ShowError(const std::string& text, bool)
{
    mMessageLabel.setText(Utf8(text), juce::dontSendNotification);
    // Only the look and the text change; the label keeps its bounds, so showing an error does not
    // move the fields.
    mMessageLabel.setFont(mMessageLabel.getFont().boldened());
    mMessageLabel.setColour(juce::Label::textColourId, kErrorColour);
    mMessageLabel.setVisible(true);
}

void TessolyDialog::OnTextChanged(juce::TextEditor& editor)
{
    for (auto& entry : mTextFields)
        if (entry.widget.get() == &editor && entry.callback)
            entry.callback(*this);
}

// Combo boxes have no callback of their own; their texts are collected by SaveFieldValues, and
// subclasses can override this to react earlier.
void TessolyDialog::comboBoxChanged(juce::ComboBox*) {}

void TessolyDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    GuardCallback(this, "textEditorTextChanged", [&] { OnTextChanged(editor); });
}

void TessolyDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // Return, like Escape below, runs the same callback as a change of text, so the callback
    // cannot tell the three apart. OkCancelDialog overrides them to press its buttons.
    GuardCallback(this, "textEditorReturnKeyPressed", [&] { OnTextChanged(editor); });
}

void TessolyDialog::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    GuardCallback(this, "textEditorEscapeKeyPressed", [&] { OnTextChanged(editor); });
}

void TessolyDialog::buttonClicked(juce::Button* button)
{
    GuardCallback(this, "buttonClicked", [&] { HandleButtonClicked(button); });
}

void TessolyDialog::HandleButtonClicked(juce::Button* button)
{
    // A callback may destroy the dialog and with it the vectors being walked, so this is checked
    // before going on after each one.
    juce::Component::SafePointer<juce::Component> alive(this);
    for (auto& entry : mToggleButtons) {
        if (entry.widget.get() == button && entry.callback) {
            entry.callback(*this);
            if (alive == nullptr)
                return;
        }
    }
    for (size_t i = 0; i < mButtons.size(); ++i) {
        if (mButtons[i].widget.get() != button)
            continue;
        // A button without a callback just closes. A callback returning false keeps the dialog
        // open, for instance after it has shown an error.
        const bool close = !mButtons[i].callback || mButtons[i].callback(*this);
        if (close && alive != nullptr)
            Close(static_cast<int32_t>(i));
        return;
    }
}

void TessolyDialog::Close(int32_t result)
{
    // Without a window of its own the dialog may sit inside another component, and then that
    // parent's modal state is ended.
    if (mWindow != nullptr)
        mWindow->exitModalState(result);
    else if (juce::Component* parent = getParentComponent())
        parent->exitModalState(result);
}

int32_t TessolyDialog::OpenComponent(const std::string&)
{
    // One dialog can be the content of only one window at a time, so a nested call returns 0
    // without disturbing the open one.
    if (mWindow != nullptr) {
        CLog::GetInstance()->Warning(kGui, "Dialog ", getName().toStdString(), " is already open");
        return 0;
    }
    juce::Component::SafePointer<juce::Component> alive(this);
    auto window =
        std::make_unique<TempDialog>(juce::String(), TColour::GetInstance()->GetColour(Layout::kColourWindowBg));
    // Borrowed from the local unique_ptr, so it is valid only during this call and must be reset
    // before returning.
    mWindow = window.get();
    // The window takes its size from the dialog but does not own it. This has to come before
    // centring, which uses the window's size.
    window->setContentNonOwned(this, true);
    window->setName(Utf8(mTitle));
    window->centreAroundComponent(mCentring.getComponent(), window->getWidth(), window->getHeight());
    window->addToDesktop(window->getDesktopWindowStyleFlags());
    window->setVisible(true);
    // The last argument keeps JUCE from deleting the window when it is dismissed, as the
    // unique_ptr does that.
    window->enterModalState(true, nullptr, false);
    // Asked for only now because a component must be showing to take keyboard focus; the user can
    // then type without clicking first.
    if (!mTextFields.empty())
        grabKeyboardFocus();
    int32_t result = 0;
#if JUCE_MODAL_LOOPS_PERMITTED
    result = window->runModalLoop();
#endif
    if (alive == nullptr)
        return 0; // destroyed while open: nothing of ours is left to touch
    window->exitModalState(0);
    window->removeFromDesktop();
    // From here IsOpen() is false and the dialog can be opened again.
    mWindow = nullptr;
    // Runs whichever way the dialog was closed, Cancel included, so callers should look at the
    // result before using the texts.
    SaveFieldValues();
    // Takes the dialog out of the window before the window is destroyed at the end of this scope.
    window->clearContentComponent();
    return result;
}

void TessolyDialog::SaveFieldValues()
{
    for (const auto& comboBox : mComboBoxes)
        mFieldValues[comboBox->getName().toStdString()] = comboBox->getText().toStdString();
    // Text fields come last, so one that shares its name with a combo box overwrites that box's
    // text. Toggle states are not stored.
    for (const auto& entry : mTextFields)
        mFieldValues[entry.widget->getName().toStdString()] = entry.widget->getText().toStdString();
}

std::string TessolyDialog::GetDialogAttribute(const std::string& name) const
{
    // Reads the stored copy, not the live widget, so edits made since the last SaveFieldValues do
    // not show.
    const auto found = mFieldValues.find(name);
    if (found != mFieldValues.end())
        return found->second;
    CLog::GetInstance()->Error(kGui, "Attribute ", name, " not found for dialog ", getName().toStdString());
    return std::string();
}

juce::TextButton* TessolyDialog::GetButton(const std::string& text) const
{
    for (const auto& entry : mButtons)
        if (entry.widget->getButtonText().toStdString() == text)
            return entry.widget.get();
    return nullptr;
}

juce::TextEditor* TessolyDialog::GetTextEditor(const std::string& name) const
{
    // The widgets sit inside Entry pairs here, so FindNamed, which takes plain unique_ptrs, serves
    // only the combo boxes.
    for (const auto& entry : mTextFields)
        if (entry.widget->getName().toStdString() == name)
            return entry.widget.get();
    return nullptr;
}

juce::ComboBox* TessolyDialog::GetComboBox(const std::string& name) const { return FindNamed(mComboBoxes, name); }

juce::ToggleButton* TessolyDialog::GetToggleButton(const std::string& name) const
{
    for (const auto& entry : mToggleButtons)
        if (entry.widget->getName().toStdString() == name)
            return entry.widget.get();
    return nullptr;
}

} // namespace JuceTessolyLib
} // namespace Tessoly
