#pragma once
// The standalone program's host: owns the preferences, the device manager, the main window,
// the plug-in module and the hosted plug-in, and is the VST3 host-application context handed to
// the plug-in. It starts them in order, quits on its deadline, and tears them down in reverse.
#include "platform/vst3/host/JuceRunLoop.h"
#include "platform/vst3/host/ModuleLoader.h"
#include "standalonevst3/src/HostIOManager.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "pluginterfaces/vst/ivsthostapplication.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly::Standalone {

class HostWindow;
class Vst3Plugin;

class Vst3Host : public juce::MultiTimer, public Steinberg::Vst::IHostApplication {
public:
    static constexpr int kQuitTimer = 0;
    // The program's exit status for each way start-up ends.
    static constexpr int kExitOk = 0;
    static constexpr int kExitStartFailed = 1;
    static constexpr int kExitUsage = 2;

    Vst3Host();
    ~Vst3Host() override;
    Vst3Host(const Vst3Host&) = delete;
    Vst3Host& operator=(const Vst3Host&) = delete;

    // kExitOk when start-up succeeded; kExitUsage for a command line that is not understood,
    // kExitStartFailed when the program cannot start. GetStartError then says why.
    int commandLineRun(const std::string& commandLine);
    // 0 when start-up succeeded, -1 when it failed.
    int run(const std::string& pluginPath);
    // 0 on success; non-zero when no usable plug-in could be created.
    int startup(const std::string& pluginPath);
    // Tears everything down in reverse order; each step skips what was never created.
    void quit();

    void timerCallback(int timerId) override;

    // Device types added before JUCE's own (tests without sound hardware); before startup.
    void AddDeviceType(std::unique_ptr<juce::AudioIODeviceType> type) { mExtraDeviceTypes.push_back(std::move(type)); }
    // MIDI inputs in place of JUCE's (tests without a MIDI system); before startup.
    void SetMidiInputs(HostIOManager::MidiInputs inputs) { mMidiInputs = std::move(inputs); }
    // What the quit timer does; by default it asks the JUCE application to quit.
    void SetQuitAction(std::function<void()> action) { mQuitAction = std::move(action); }
    // When false, no window is created (tests of the audio path).
    void SetWithWindow(bool withWindow) { mWithWindow = withWindow; }

    int GetDeadline() const { return mDeadline; }
    bool IsValgrindTest() const { return mValgrindTest; }
    const std::string& GetPluginPath() const { return mPluginPath; }
    // Why start-up failed, with the paths searched; empty when it did not.
    const std::string& GetStartError() const { return mStartError; }
    // False when another copy of the program holds the state folder: this one saves nothing.
    bool IsSaving() const { return mSaving; }
    Vst3Plugin* GetPlugin() const { return mPlugin.get(); }
    HostIOManager* GetIOManager() const { return mIOManager.get(); }
    HostWindow* GetWindow() const { return mWindow.get(); }
    juce::PropertiesFile* GetPreferences() const { return mPreferences.get(); }
    Vst3::Host::JuceRunLoop& GetRunLoop() { return mRunLoop; }

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    bool LoadModule(const std::string& pluginPath);
    void OpenPreferences(const std::string& folder);

    std::atomic<Steinberg::int32> mRefCount{1};
    std::unique_ptr<juce::PropertiesFile> mPreferences;
    std::unique_ptr<HostIOManager> mIOManager;
    Vst3::Host::ModuleLoader mModule;
    Steinberg::IPluginFactory* mFactory = nullptr;
    std::string mPluginPath;
    std::string mStartError;
    int mStateLock = -1;
    bool mSaving = true;
    int mDeadline = 0;
    bool mValgrindTest = false;
    bool mWithWindow = true;
    bool mLookInstalled = false;
    std::unique_ptr<HostWindow> mWindow;
    std::unique_ptr<Vst3Plugin> mPlugin;
    Vst3::Host::JuceRunLoop mRunLoop;
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> mExtraDeviceTypes;
    HostIOManager::MidiInputs mMidiInputs;
    std::function<void()> mQuitAction;
};

// The system report logged at start.
juce::String buildSystemReport();

} // namespace Tessoly::Standalone
