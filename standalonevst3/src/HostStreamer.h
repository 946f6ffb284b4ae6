#pragma once
// Drives the hosted plug-in from the audio device: per block it turns the MIDI that arrived into
// VST3 events and controller values, points the plug-in's output bus at the device's buffers and
// calls process. Connecting and disconnecting (setupProcessing, activation, bus buffers) happen
// on the message thread, the only consumer of the command queue; the audio thread only reads
// which plug-in is connected. The audio callback never allocates, locks or logs, and a block the
// plug-in did not process leaves silence.
#include "platform/vst3/host/EventList.h"
#include "platform/vst3/host/ParameterChanges.h"
#include "platform/vst3/host/ProcessBuffers.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <array>
#include <atomic>
#include <mutex>

namespace Tessoly::Standalone {

class Vst3Plugin;

class HostStreamer : public juce::AudioIODeviceCallback, public juce::MidiInputCallback {
public:
    enum Command { kConnect = 0, kDisconnect = 1, kReconnect = 2 };
    static constexpr int kCommandSlots = 33;
    // Raw MIDI messages that wait for the next block; the event list holds as many, so nothing
    // drained is ever dropped.
    static constexpr int kMidiCapacity = 4096;
    // Room kept for note-offs: other messages are refused once fewer slots than this are free.
    static constexpr int kNoteOffReserve = 256;
    // Device channels one block can hand the plug-in.
    static constexpr int kMaxDeviceChannels = 64;

    HostStreamer();
    ~HostStreamer() override;

    static const char* commandName(int command);

    // Message thread.
    void SetPlugin(Vst3Plugin* plugin) { mPluginToConnect = plugin; }
    // The setup the next connection uses: the device's actual rate and block size.
    void SetDeviceSetup(const juce::String& outputName, double sampleRate, int bufferSize);
    double SetupSampleRate() const { return mSetupRate; }
    int SetupBufferSize() const { return mSetupBlock; }
    void PostCommand(int command);
    void processCommands();
    bool connectPlugin();
    void DisconnectNow();
    void ReconnectNow();
    bool IsConnected() const { return mConnected.load(std::memory_order_acquire); }
    // The setup the connected plug-in was prepared with.
    const Steinberg::Vst::ProcessSetup& CurrentProcessSetup() const { return mProcessSetup; }

    // Audio thread.
    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    // Triggered (from the thread that stopped the device) each time the device stops; null for none.
    void SetStoppedNotice(juce::AsyncUpdater* notice) { mStoppedNotice.store(notice); }

    // MIDI input thread (or any thread): queues the message for the next block.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;

    // Event for a note message (note-on, note-off, poly pressure); false for anything else.
    static bool ConvertMidiMessage(const Steinberg::uint8* data, int size, Steinberg::Vst::Event& event);

    // Counters, readable from any thread.
    Steinberg::uint64 ProcessedBlocks() const { return mProcessedBlocks.load(std::memory_order_relaxed); }
    Steinberg::uint64 FailedBlocks() const { return mFailedBlocks.load(std::memory_order_relaxed); }
    Steinberg::uint64 DroppedMidi() const { return mDroppedMidi.load(std::memory_order_relaxed); }

private:
    struct RawMidi {
        Steinberg::uint8 bytes[3];
        Steinberg::uint8 size;
        double timeStamp;
    };

    void ProcessBlock(float* const* outputs, int numOutputs, int numSamples);
    void processMidiInput(int numSamples, Steinberg::int32 maxOffset);
    void HandleController(int channel, int number, float value, Steinberg::int32 offset);
    bool ProcessChunk(float* const* outputs, int numOutputs, int start, int length, bool first);
    void WaitUntilOutOfCallback() const;
    void FlushParameterChanges();

    // Commands: one producer, one consumer, both the message thread.
    std::array<int, kCommandSlots> mCommands{};
    int mCommandWrite = 0;
    int mCommandRead = 0;

    std::atomic<juce::AsyncUpdater*> mStoppedNotice{nullptr};
    Vst3Plugin* mPluginToConnect = nullptr;
    Vst3Plugin* mPlugin = nullptr;
    Vst3Plugin* mLastDisconnected = nullptr;
    juce::String mSetupOutputName;
    double mSetupRate = 44100.0;
    int mSetupBlock = 32768;

    std::atomic<bool> mConnected{false};
    std::atomic<bool> mInCallback{false};
    std::atomic<double> mDeviceRate{44100.0};

    Steinberg::Vst::ProcessSetup mProcessSetup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 32768, 44100.0};
    Steinberg::Vst::ProcessData mData{};
    Steinberg::Vst::ProcessContext mContext{};
    Vst3::Host::ProcessBuffers mBuffers;
    Vst3::Host::EventList mEvents{kMidiCapacity};
    Vst3::Host::EventList mChunkEvents{kMidiCapacity};
    Vst3::Host::ParameterChanges mNoChanges{1, 1};
    std::array<float*, kMaxDeviceChannels> mChunkOutputs{};

    // MIDI ring: producers serialise on the mutex (never the audio thread); the audio thread reads
    // without locking.
    std::mutex mMidiWriteMutex;
    std::array<RawMidi, kMidiCapacity + 1> mMidiRing{};
    std::atomic<int> mMidiWrite{0};
    std::atomic<int> mMidiRead{0};
    std::array<Steinberg::uint8, 16> mCc1{};
    std::array<Steinberg::uint8, 16> mCc33{};

    std::atomic<Steinberg::uint64> mProcessedBlocks{0};
    std::atomic<Steinberg::uint64> mFailedBlocks{0};
    std::atomic<Steinberg::uint64> mDroppedMidi{0};
};

} // namespace Tessoly::Standalone
