/*
 * Builds the main window: a menu bar, a status label laid over its right part, and below them a
 * native child surface for the plug-in's editor. Menu items and commands lead to the same actions,
 * the settings dialog and the plug-in's about box, and commands also set the knob mode. The device
 * manager and the plug-in may be absent, so their pointers are tested before use. The plug-in's
 * view must be detached before the native window it sits in is destroyed, which both closing and
 * the destructor see to.
 */
#include "standalonevst3/src/HostWindow.h"

#include "standalonevst3/src/DeviceSelector.h"
#include "standalonevst3/src/HostIOManager.h"

#include "basictools/CLog.h"

namespace Tessoly::Standalone {

namespace {
const char* const kPrefKnobsMode = "KnobsMode";
const char* const kSettingsTitle = "Audio MIDI Settings";
// The index is the knob mode. These words are also what the preferences store, and GetKnobsMode
// compares against its own copies, so both places must change together.
const char* const kKnobModeNames[] = {"Circular", "RelativeCircular", "Linear"};
const char* const kNotSavingText = "Not saving: another copy runs";
// Room the menu names keep at the left of the status line.
constexpr int kMenuNamesWidth = 110;
} // namespace

// Given a parent handle, addToDesktop makes a native child window inside it, and so the editor
// gets a handle of its own to attach to. The surface stays hidden until that is done.
void HostWindow::SubWindowComponent::AttachToParentWindow(void* parent)
{
    setVisible(false);
    setTopLeftPosition(0, 0);
    addToDesktop(0, parent);
    setVisible(true);
}

HostWindow::HostWindow(const juce::String& title, juce::PropertiesFile* preferences)
    : juce::DocumentWindow(title, juce::Colour(0xffffffff),
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      mPreferences(preferences)
{
    setResizable(false, false);
    setUsingNativeTitleBar(true);
    setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    if (auto* app = juce::JUCEApplication::getInstance())
        mCommandManager.registerAllCommandsForTarget(app);
    mCommandManager.registerAllCommandsForTarget(this);
    // The window serves its commands whichever window has the focus (the settings dialog, or none).
    mCommandManager.setFirstCommandTarget(this);
    addKeyListener(mCommandManager.getKeyMappings());
    setApplicationCommandManagerToWatch(&mCommandManager);

    setMenuBar(this, MenuBarHeight());
    mStatus.setJustificationType(juce::Justification::centredRight);
    // The label covers part of the menu bar, so clicks must pass through it.
    mStatus.setInterceptsMouseClicks(false, false);
    mStatus.setColour(juce::Label::textColourId, juce::Colours::black);
    // Above the menu bar, which fills the whole width.
    juce::Component::addAndMakeVisible(mStatus);
    setSize(kDefaultEditorWidth, kDefaultEditorHeight + MenuBarHeight() + getTitleBarHeight());
    mContent.setSize(kDefaultEditorWidth, kDefaultEditorHeight);
    // The native handle exists only once the window has a peer. Without one, neither the editor
    // surface nor the key grab is set up.
    if (auto* peer = getPeer()) {
        mContent.AttachToParentWindow(peer->getNativeHandle());
        mKeys.Grab(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(peer->getNativeHandle())), mCommandManager);
    }
    // Attaching moved the surface to the top left corner; this puts it back below the menu bar.
    resized();
}

HostWindow::~HostWindow()
{
    CLog::GetInstance()->Debug("exit", ZEM_LOG_IN);
    // The grab was given mCommandManager, so it ends before the command handling is taken apart.
    mKeys.Release();
    if (mIOManager != nullptr)
        mIOManager->removeChangeListener(this);
    // The editor leaves its parent window before that window goes.
    if (mPlugin != nullptr)
        mPlugin->DetachView();
    // The dialog owns its DeviceSelector, which was given mIOManager and mPreferences, so it must
    // not outlive the window by staying open on its own.
    if (auto* dialog = mSettingsDialog.getComponent())
        delete dialog;
    removeKeyListener(mCommandManager.getKeyMappings());
    setMenuBar(nullptr);
    // The menu model outlives the command manager member: stop watching it first.
    setApplicationCommandManagerToWatch(nullptr);
    // The child surface leaves the desktop while its native parent still exists.
    mContent.removeFromDesktop();
    CLog::GetInstance()->Debug("exit", ZEM_LOG_OUT);
}

int HostWindow::MenuBarHeight() { return getLookAndFeel().getDefaultMenuBarHeight(); }

void HostWindow::SetIOManager(HostIOManager* manager)
{
    if (mIOManager != nullptr)
        mIOManager->removeChangeListener(this);
    mIOManager = manager;
    if (mIOManager != nullptr)
        mIOManager->addChangeListener(this);
    // Shown at once rather than at the manager's next change. If no device is open, the settings
    // dialog then comes up so that one can be chosen.
    UpdateStatus();
    if (mIOManager != nullptr && !mIOManager->IsDeviceOpen())
        ShowAudioMidiSettings();
}

void HostWindow::ShowAudioMidiSettings()
{
    if (mIOManager == nullptr)
        return;
    // Only one settings dialog exists at a time: a second request brings the open one to the
    // front.
    if (auto* open = mSettingsDialog.getComponent()) {
        open->toFront(true);
        return;
    }
    auto panel = std::make_unique<DeviceSelector>(mIOManager, mPreferences);
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = kSettingsTitle;
    // The dialog takes ownership of the panel and deletes it, hence the release.
    options.content.setOwned(panel.release());
    options.componentToCentreAround = this;
    options.dialogBackgroundColour = juce::Colour(0xff202020);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // Modal for input, without a nested message loop: start-up and the quit paths go on.
    mSettingsDialog = options.launchAsync();
}

void HostWindow::SetNotSaving()
{
    mNotSaving = true;
    UpdateStatus();
}

void HostWindow::UpdateStatus()
{
    juce::String text = mIOManager != nullptr ? mIOManager->DescribeOutput() : juce::String();
    // The note is appended to the device description, or stands alone when there is none.
    if (mNotSaving)
        text = text.isEmpty() ? juce::String(kNotSavingText) : text + "  |  " + kNotSavingText;
    if (text == mStatus.getText())
        return;
    mStatus.setText(text, juce::dontSendNotification);
    // Red marks a manager that is not playing. With no manager at all the text stays black.
    mStatus.setColour(juce::Label::textColourId, mIOManager != nullptr && !mIOManager->IsPlaying()
                                                     ? juce::Colour(0xffb00000)
                                                     : juce::Colours::black);
}

// Returns 0 while the surface has no native window, so a caller must check before it attaches an
// editor.
unsigned long HostWindow::GetSubWindowHandle()
{
    auto* peer = mContent.getPeer();
    return peer != nullptr ? static_cast<unsigned long>(reinterpret_cast<uintptr_t>(peer->getNativeHandle())) : 0;
}

// Sizes of zero or below are ignored. The window is made taller by the same menu and title heights
// that resized takes off again, so the editor gets exactly the size it asked for.
void HostWindow::SetEditorSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    mContent.setSize(width, height);
    setSize(width, height + MenuBarHeight() + getTitleBarHeight());
}

void HostWindow::ShowPluginWindow()
{
    setVisible(true);
    toFront(true);
    // A settings dialog opened at start stays in front of the window it belongs to.
    if (auto* dialog = mSettingsDialog.getComponent())
        dialog->toFront(true);
}

void HostWindow::resized()
{
    juce::DocumentWindow::resized();
    const int top = MenuBarHeight() + getTitleBarHeight();
    mContent.setBounds(0, top, getWidth(), juce::jmax(0, getHeight() - top));
    // Leaves the menu names free on the left and 4 pixels on the right: a window 900 wide gives a
    // label of 900 - 110 - 4 = 786. The lower limit of 0 covers a window narrower than that.
    mStatus.setBounds(kMenuNamesWidth, getTitleBarHeight(), juce::jmax(0, getWidth() - kMenuNamesWidth - 4),
                      MenuBarHeight());
    mStatus.toFront(false);
}

void HostWindow::closeButtonPressed()
{
    // Detached before the close action or the quit request, either of which may bring the window
    // down. The destructor calls DetachView again if mPlugin is still set, so a second call must
    // do no harm.
    if (mPlugin != nullptr)
        mPlugin->DetachView();
    if (mCloseAction)
        mCloseAction();
    else if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

juce::StringArray HostWindow::getMenuBarNames() { return {"Setup", "About"}; }

juce::PopupMenu HostWindow::getMenuForIndex(int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    // A disabled window offers empty menus.
    if (!isEnabled())
        return menu;
    if (menuIndex == 0) {
        menu.addItem(kItemSettings, kSettingsTitle, true, false);
        menu.addSeparator();
    } else if (menuIndex == 1) {
        menu.addItem(kItemAbout, "About", true, false);
    } else {
        ZEM_ASSERT_LOG_ONLY(false, "deprecated_printf ", "menu ", menuIndex);
    }
    return menu;
}

void HostWindow::menuItemSelected(int itemId, int menuIndex)
{
    if (menuIndex == 0) {
        if (itemId == kItemSettings)
            ShowAudioMidiSettings();
    } else if (menuIndex == 1 || menuIndex == -1) {
        if (itemId == kItemAbout && mPlugin != nullptr)
            mPlugin->OpenAboutBox();
    } else {
        ZEM_ASSERT_LOG_ONLY(false, "deprecated_printf ", "menu ", menuIndex);
    }
}

void HostWindow::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    // Mode 1, RelativeCircular, has a name and can be read from the preferences, but no command
    // selects it.
    commands.addArray({kCmdPreferences, kCmdAbout, kCmdCircular, kCmdLinear});
}

void HostWindow::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    switch (id) {
    case kCmdPreferences:
        info.setInfo("Preferences", "Show Audio MIDI Settings Dialog", "Settings", 0);
        // commandModifier is Command on macOS and Ctrl elsewhere.
        info.addDefaultKeypress(',', juce::ModifierKeys::commandModifier);
        break;
    case kCmdAbout: info.setInfo("About", "About", "About", 0); break;
    case kCmdCircular: info.setInfo("Circular", "Circular", "Circular", 0); break;
    case kCmdLinear: info.setInfo("Linear", "Linear", "Linear", 0); break;
    default: break;
    }
}

bool HostWindow::perform(const InvocationInfo& info)
{
    switch (info.commandID) {
    case kCmdPreferences: ShowAudioMidiSettings(); break;
    case kCmdAbout:
        if (mPlugin != nullptr)
            mPlugin->OpenAboutBox();
        break;
    case kCmdCircular: SetKnobsMode(0); break;
    case kCmdLinear: SetKnobsMode(2); break;
    default: break;
    }
    // Unknown ids also report true, so the command manager does not pass them on to another
    // target.
    return true;
}

void HostWindow::SetKnobsMode(int mode)
{
    if (mPlugin != nullptr)
        mPlugin->SetKnobMode(mode);
    juce::String text;
    // A mode out of range has no name: it is logged and an empty text is stored, which
    // GetKnobsMode reads back as 2.
    if (mode >= 0 && mode <= 2)
        text = kKnobModeNames[mode];
    else
        ZEM_ASSERT_LOG_ONLY(false, "deprecated_printf ", "knob mode ", mode);
    if (mPreferences != nullptr)
        mPreferences->setValue(kPrefKnobsMode, text);
    menuItemsChanged();
}

int HostWindow::GetKnobsMode() const
{
    const juce::String text = mPreferences != nullptr ? mPreferences->getValue(kPrefKnobsMode) : juce::String();
    if (text == "Circular")
        return 0;
    if (text == "RelativeCircular")
        return 1;
    // Linear is the fallback for a missing, empty or unknown entry, and when there are no
    // preferences.
    return 2;
}

} // namespace Tessoly::Standalone
