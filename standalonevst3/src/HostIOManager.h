#pragma once
// The audio and MIDI devices of the standalone program: JUCE's device manager, the streamer that
// drives the hosted plug-in, and the device part of the preferences. Every operation runs on the
// message thread; each device change disconnects the plug-in, changes the device and connects it
// again with the device's actual rate and block size. While nothing plays, the chosen device
// type is looked at again every few seconds (a JACK server is probed on a thread of its own, so
// a server that hangs never holds up the window) and the plug-in connects when a device opens.
// MIDI inputs that appear later are offered, and opened when the preferences enable them.
// Listeners hear of every change of what plays or which MIDI inputs exist.
#include "standalonevst3/src/HostStreamer.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace Tessoly::Standalone {

class Vst3Plugin;

// Keys of the preferences file that belong to the devices.
extern const char* const kPrefDeviceType;       // "AudioDeviceOutputType"
extern const char* const kPrefDeviceName;       // "AudioDeviceOutputName"
extern const char* const kPrefSampleRate;       // "AudioDeviceOutputSampleRate"
extern const char* const kPrefBufferSize;       // "AudioDeviceOutputBufferSize"
extern const char* const kPrefMidiDevicePrefix; // "MidiDevice"

class HostIOManager : public juce::ChangeBroadcaster,
                      private juce::ChangeListener,
                      private juce::Timer,
                      private juce::AsyncUpdater {
public:
    static constexpr int kDefaultSampleRate = 44100;
    static constexpr int kDefaultBufferSize = 32768;
    // How often the chosen device type (while nothing plays) and the MIDI inputs are looked at.
    static constexpr int kWatchIntervalMs = 2000;

    // Which MIDI inputs exist, and opening or closing one (true when it is open afterwards).
    // JUCE's by default; tests give their own.
    using MidiInputLister = std::function<juce::Array<juce::MidiDeviceInfo>()>;
    using MidiInputOpener = std::function<bool(const juce::MidiDeviceInfo&, bool open)>;
    struct MidiInputs {
        MidiInputLister list;
        MidiInputOpener open;
    };

    // Registers the streamer, reads the preferences and opens the MIDI inputs they enable; opens
    // no audio device. `extraTypes` (may be empty) are device types added before JUCE's own, for
    // tests without sound hardware; `midiInputs` replace JUCE's when both are given.
    HostIOManager(juce::PropertiesFile* preferences, Vst3Plugin* plugin,
                  std::vector<std::unique_ptr<juce::AudioIODeviceType>> extraTypes = {}, MidiInputs midiInputs = {});
    ~HostIOManager() override;
    HostIOManager(const HostIOManager&) = delete;
    HostIOManager& operator=(const HostIOManager&) = delete;

    void LoadPreferences();
    bool StartDefault();
    bool ConnectPlugin();

    juce::String SetNewDeviceType(const juce::String& type);
    juce::String SetDeviceOutput(const juce::String& name);
    int SetNewSampleRate(int rate);
    int SetNewBufferSize(int size);
    bool EnableMidiDevice(const juce::String& name, bool enable);
    juce::Array<juce::MidiDeviceInfo> AvailableMidiInputs() const;
    bool IsMidiInputEnabled(const juce::String& identifier) const { return mOpenMidi.count(identifier) > 0; }
    // The names of the inputs to open, present or not: what the preferences keep.
    const juce::StringArray& EnabledMidiNames() const { return mEnabledMidiNames; }

    // True while a device is open and calls back.
    bool IsPlaying();
    // One line for the window: what the program plays through, or that it plays through nothing.
    juce::String DescribeOutput();
    // What is missing and what to do while nothing plays; empty while a device plays.
    juce::String NoDeviceAdvice();
    // The device type to look for: the one in the preferences, else the current one.
    juce::String ChosenType();
    // One look at the devices: the watch timer's work (tests call it directly).
    void WatchDevices();

    void PrintCurrentDeviceSetup();
    bool ShowCurrentDeviceControlPanel();
    bool HasControlPanel();
    bool IsDeviceOpen();
    bool IsAnyMidiInputEnabled();
    void PlayTestSound();
    void ProcessStreamerCommands() { mStreamer.processCommands(); }

    juce::AudioDeviceManager& GetDeviceManager() { return mAudioDeviceManager; }
    HostStreamer& GetStreamer() { return mStreamer; }
    juce::String PreferredType() const { return mPreferredType; }
    juce::String PreferredOutput() const { return mPreferredOutput; }
    int PreferredSampleRate() const { return mPreferredRate; }
    int PreferredBufferSize() const { return mPreferredSize; }

    // The leading decimal integer of a preference value; 0 when it does not start with one.
    static int LeadingInteger(const juce::String& text);

private:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void WatchMidiInputs();
    bool TryOpenChosenDevice();
    // Deletes a device that stopped on its own (its JACK server went away).
    void ForgetStoppedDevice();
    void StartJackProbe();
    void JoinJackProbe();
    // The streamer's setup copy := the open device's actual rate and block size.
    void TakeDeviceSetup();
    // DISCONNECT, change, RECONNECT, all executed before returning.
    void Disconnect();
    void Reconnect();
    juce::String ApplySetup(juce::AudioDeviceManager::AudioDeviceSetup setup);

    juce::AudioDeviceManager mAudioDeviceManager;
    juce::PropertiesFile* mPreferences;
    HostStreamer mStreamer;
    juce::String mPreferredType;
    juce::String mPreferredOutput;
    int mPreferredRate = kDefaultSampleRate;
    int mPreferredSize = kDefaultBufferSize;
    bool mChanging = false;

    MidiInputLister mListMidi;
    MidiInputOpener mOpenMidiInput;
    juce::StringArray mEnabledMidiNames;
    juce::Array<juce::MidiDeviceInfo> mKnownMidi;
    std::set<juce::String> mOpenMidi;

    std::thread mJackProbe;
    std::atomic<bool> mProbeRunning{false};
    std::atomic<bool> mJackFound{false};
};

} // namespace Tessoly::Standalone
