#pragma once
// The audio and MIDI devices of the standalone program: JUCE's device manager, the streamer that
// drives the hosted plug-in, and the device part of the preferences. Every operation runs on the
// message thread; each device change disconnects the plug-in, changes the device and connects it
// again with the device's actual rate and block size.
#include "standalonevst3/src/HostStreamer.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

namespace Tessoly::Standalone {

class Vst3Plugin;

// Keys of the preferences file that belong to the devices.
extern const char* const kPrefDeviceType;       // "AudioDeviceOutputType"
extern const char* const kPrefDeviceName;       // "AudioDeviceOutputName"
extern const char* const kPrefSampleRate;       // "AudioDeviceOutputSampleRate"
extern const char* const kPrefBufferSize;       // "AudioDeviceOutputBufferSize"
extern const char* const kPrefMidiDevicePrefix; // "MidiDevice"

class HostIOManager : private juce::ChangeListener {
public:
    static constexpr int kDefaultSampleRate = 44100;
    static constexpr int kDefaultBufferSize = 32768;

    // Registers the streamer and reads the preferences; opens no device. `extraTypes` (may be
    // empty) are device types added before JUCE's own, for tests without sound hardware.
    HostIOManager(juce::PropertiesFile* preferences, Vst3Plugin* plugin,
                  std::vector<std::unique_ptr<juce::AudioIODeviceType>> extraTypes = {});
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
};

} // namespace Tessoly::Standalone
