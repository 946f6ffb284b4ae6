#pragma once
// The standalone program's only window: a JUCE document window with a native title bar, the
// menus "Setup" and "About", and below them a native child window that receives the plug-in's
// editor. It opens the "Audio MIDI Settings" dialog and forwards About and the knob modes. At the
// right of the menu bar it says what the program plays through (or that it plays through nothing)
// and when this copy saves nothing. Its command keys work wherever the focus is in the window.
#include "standalonevst3/src/Vst3Plugin.h"
#include "standalonevst3/src/WindowKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Tessoly::Standalone {

class HostIOManager;

class HostWindow : public juce::DocumentWindow,
                   public juce::MenuBarModel,
                   public juce::ApplicationCommandTarget,
                   public PluginWindowSite,
                   private juce::ChangeListener {
public:
    enum CommandId { kCmdPreferences = 1, kCmdAbout = 2, kCmdCircular = 3, kCmdLinear = 4 };
    enum MenuItemId { kItemSettings = 1, kItemAbout = 2 };
    // The editor area before (or without) an editor.
    static constexpr int kDefaultEditorWidth = 600;
    static constexpr int kDefaultEditorHeight = 300;

    HostWindow(const juce::String& title, juce::PropertiesFile* preferences);
    ~HostWindow() override;

    // Stores the manager; with no open device the settings dialog opens at once (without
    // blocking: start-up goes on while the dialog is shown).
    void SetIOManager(HostIOManager* manager);
    void ShowAudioMidiSettings();
    juce::Component* GetSettingsDialog() const { return mSettingsDialog.getComponent(); }
    // Says in the window that this copy saves nothing (another copy owns the files).
    void SetNotSaving();
    // The line at the right of the menu bar.
    juce::String GetStatusText() const { return mStatus.getText(); }
    const WindowKeys& GetWindowKeys() const { return mKeys; }
    void SetKnobsMode(int mode);
    int GetKnobsMode() const;
    // Called by the close button instead of asking the application to quit (tests).
    void SetCloseAction(std::function<void()> action) { mCloseAction = std::move(action); }
    juce::ApplicationCommandManager& GetCommandManager() { return mCommandManager; }
    juce::Component& GetEditorArea() { return mContent; }

    unsigned long GetSubWindowHandle() override;
    void SetEditorSize(int width, int height) override;
    void ShowPluginWindow() override;
    void SetPlugin(Vst3Plugin* plugin) override { mPlugin = plugin; }

    void paint(juce::Graphics&) override {}
    void resized() override;
    void closeButtonPressed() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int menuIndex, const juce::String& menuName) override;
    void menuItemSelected(int itemId, int menuIndex) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform(const InvocationInfo& info) override;

private:
    // The editor's parent: a native window of its own, child of the document window.
    class SubWindowComponent : public juce::Component {
    public:
        SubWindowComponent() : juce::Component("Standalone_SubWindow") { setOpaque(true); }
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff000000)); }
        void resized() override {}
        void AttachToParentWindow(void* parent);
    };

    int MenuBarHeight();
    void changeListenerCallback(juce::ChangeBroadcaster*) override { UpdateStatus(); }
    void UpdateStatus();

    Vst3Plugin* mPlugin = nullptr;
    HostIOManager* mIOManager = nullptr;
    juce::PropertiesFile* mPreferences;
    SubWindowComponent mContent;
    juce::ApplicationCommandManager mCommandManager;
    juce::Component::SafePointer<juce::DialogWindow> mSettingsDialog;
    std::function<void()> mCloseAction;
    juce::Label mStatus;
    bool mNotSaving = false;
    WindowKeys mKeys;
};

} // namespace Tessoly::Standalone
