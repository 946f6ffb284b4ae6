#pragma once
// The one hosted plug-in of the standalone program: component and edit controller from the
// loader, their component handler, the two queueing connection proxies, the last saved states,
// the editor view inside the main window (this object is the view's frame) and the path of MIDI
// controllers to parameters. The controller is used from the message thread only; the audio
// side reaches this object through GetParameterChanges and OnMidiController.
#include "standalonevst3/src/Vst3PluginHandler.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly::Standalone {

class Vst3PluginLoader;
class Vst3ConnectionPointProxy;
class StateAutosaver;
struct StatePair;

// What the plug-in needs of the window that shows its editor.
class PluginWindowSite {
public:
    virtual ~PluginWindowSite() = default;
    // The X11 window the editor embeds into; 0 when there is none.
    virtual unsigned long GetSubWindowHandle() = 0;
    // Sizes the window so that its editor area is width × height.
    virtual void SetEditorSize(int width, int height) = 0;
    virtual void ShowPluginWindow() = 0;
    virtual void SetPlugin(class Vst3Plugin* plugin) = 0;
};

class Vst3Plugin : public Steinberg::IPlugFrame {
public:
    // Bytes of the buffer every state stream lives in: the largest state saved or restored.
    static constexpr int kStateBufferSize = 983040;
    static constexpr int kMidiChannels = 16;
    // Controller numbers 0..127, 128 channel pressure, 129 pitch bend.
    static constexpr int kMidiControllers = 130;
    // Period of the message-thread pump: connection messages and MIDI controller values.
    static constexpr int kPumpIntervalMs = 10;
    // Quiet time after the last edit before the states are saved in the background.
    static constexpr int kAutosaveDelayMs = 3000;

    // Takes ownership of the loader and creates the instances through it. `runLoop` (may be null)
    // is what the frame offers the editor. Without `saving` the last states are read but never
    // written (another copy of the program owns the files).
    Vst3Plugin(std::unique_ptr<Vst3PluginLoader> loader, Steinberg::Linux::IRunLoop* runLoop, std::string stateFolder,
               bool saving = true);
    virtual ~Vst3Plugin();

    bool isValid() const { return mProcessor != nullptr && mController != nullptr && mAudioProcessor != nullptr; }
    // Handler, connection and the last states; true when the handler and both connections took.
    // `beforeRestore` runs between the connection and the restore of the last states.
    bool initController(const std::function<void()>& beforeRestore = {});
    // Creates the editor and embeds it into the site's window, then shows the window.
    void SetPluginWindow(PluginWindowSite* site);
    // Takes the editor out of its window (once; later calls do nothing). Before the window goes.
    void DetachView();
    bool HasView() const { return mView != nullptr; }

    Steinberg::Vst::IComponent* GetComponent() const { return mProcessor; }
    Steinberg::Vst::IAudioProcessor* GetAudioProcessor() const { return mAudioProcessor; }
    Steinberg::Vst::IEditController* GetController() const { return mController; }
    Vst3PluginHandler* GetHandler() const { return mHandler; }

    // Audio thread, once per block before OnMidiController: the changes for this block.
    Steinberg::Vst::IParameterChanges* GetParameterChanges();
    // Audio thread: an assigned controller's value reaches the processor in this block and the
    // controller at the next pump. Unassigned controllers do nothing.
    void OnMidiController(int channel, int number, float value, Steinberg::int32 sampleOffset);
    // Message thread: reads the controller's MIDI controller assignments again.
    void RefreshMidiMapping();
    // Message thread: delivers queued connection messages and controller values. Also run by the
    // pump timer.
    void processParameterMessages();

    void SetKnobMode(int mode);
    void OpenAboutBox();
    // Writes both state files; false (old files kept) when any state cannot be taken or written,
    // or when this copy does not save.
    bool SaveStates();
    // Message thread: both states as bytes; false when either cannot be taken.
    bool TakeStates(StatePair& pair);
    // Message thread, from the pump: a few seconds after the last edit, states that differ from
    // the saved ones go to the background writer.
    void CheckAutosave();
    // Background saves written so far.
    Steinberg::uint64 AutosaveWrites() const;
    bool IsSaving() const { return mSaving; }
    std::string ComponentStatePath() const;
    std::string ControllerStatePath() const;

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    class PumpTimer;
    bool ConnectComponentAndController();
    void DisconnectComponentAndController();
    void RestoreStates();
    bool ApplyComponentState(Steinberg::int64 size);
    bool ApplyControllerState(Steinberg::int64 size);
    Steinberg::uint64 ChangeCount() const;

    std::atomic<Steinberg::int32> mRefCount{1};
    std::unique_ptr<Vst3PluginLoader> mLoader;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IComponent* mProcessor = nullptr;
    Steinberg::Vst::IAudioProcessor* mAudioProcessor = nullptr;
    Vst3PluginHandler* mHandler = nullptr;
    bool mHandlerSet = false;
    Steinberg::IPlugView* mView = nullptr;
    PluginWindowSite* mSite = nullptr;
    Steinberg::Linux::IRunLoop* mRunLoop;
    std::string mStateFolder;
    Vst3ConnectionPointProxy* mProxyToComponent = nullptr;
    Vst3ConnectionPointProxy* mProxyToController = nullptr;
    Steinberg::Vst::IConnectionPoint* mComponentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* mControllerConnection = nullptr;
    std::vector<unsigned char> mStateBuffer;
    std::unique_ptr<PumpTimer> mPump;
    bool mSaving;
    std::unique_ptr<StateAutosaver> mAutosaver;
    // What the files hold as far as this copy knows: read at start or last handed to the writer.
    std::unique_ptr<StatePair> mLastSaved;
    Steinberg::uint64 mSeenChanges = 0;
    Steinberg::uint32 mLastChangeMs = 0;
    bool mChangePending = false;
    // MIDI controller values handed to the controller (edits that bypass the handler).
    Steinberg::uint64 mMidiDeliveries = 0;

    // Per (channel, controller): the assigned parameter, written by the message thread and read by
    // the audio thread; and the newest value the controller has not been told yet.
    std::array<std::atomic<Steinberg::Vst::ParamID>, kMidiChannels * kMidiControllers> mMidiMapping;
    std::array<std::atomic<float>, kMidiChannels * kMidiControllers> mMidiValue;
    std::array<std::atomic<bool>, kMidiChannels * kMidiControllers> mMidiPending;
};

} // namespace Tessoly::Standalone
