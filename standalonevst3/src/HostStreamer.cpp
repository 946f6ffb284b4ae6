/*
 * Runs a VST3 plug-in from the audio callback and hands it over between the message thread and the
 * audio thread. SetPlugin and SetDeviceSetup only record what to use; connectPlugin, called
 * directly or through the command queue, prepares the plug-in and its buffers and sets mConnected
 * last. From then on a callback drains the MIDI ring into note events and controller calls, then
 * has the plug-in process the block in one or more chunks. DisconnectNow clears mConnected and
 * waits for mInCallback to drop before it touches anything the callback uses.
 */
#include "standalonevst3/src/HostStreamer.h"

#include "standalonevst3/src/Vst3Plugin.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cstring>
#include <thread>

using namespace Steinberg;

namespace Tessoly::Standalone {

namespace {

constexpr float kInv127 = 1.f / 127.f;
constexpr float kInv16383 = 1.f / 16383.f;
constexpr double kDefaultTempo = 120.0;

// A plug-in may leave an optional call such as setProcessing unimplemented, so that answer counts
// as success.
bool Succeeded(tresult r) { return r == kResultOk || r == kNotImplemented; }

// In MIDI a note-on with velocity 0 means note-off: 90 3C 00 counts here, 90 3C 40 does not. The
// size test comes first because a shorter message has no third byte to read.
bool IsNoteOff(const uint8* bytes, int size)
{
    const int status = bytes[0] & 0xF0;
    return status == 0x80 || (status == 0x90 && size >= 3 && bytes[2] == 0);
}

void Zero(float* const* outputs, int numOutputs, int start, int length)
{
    for (int c = 0; c < numOutputs; ++c)
        if (outputs[c] != nullptr)
            std::memset(outputs[c] + start, 0, sizeof(float) * static_cast<size_t>(length));
}

} // namespace

HostStreamer::HostStreamer()
{
    mData.processMode = Vst::kRealtime;
    mData.symbolicSampleSize = Vst::kSample32;
}

// DisconnectNow calls into a connected plug-in, so that plug-in object must outlive the streamer
// or be disconnected before it goes.
HostStreamer::~HostStreamer() { DisconnectNow(); }

const char* HostStreamer::commandName(int command)
{
    switch (command) {
    case kConnect: return "CONNECT";
    case kDisconnect: return "DISCONNECT";
    case kReconnect: return "RECONNECT";
    default: return "ERROR";
    }
}

void HostStreamer::SetDeviceSetup(const juce::String& outputName, double sampleRate, int bufferSize)
{
    mSetupOutputName = outputName;
    // Values of zero or below leave the previous setup in place. A plug-in already connected keeps
    // its own setup until connectPlugin runs again.
    if (sampleRate > 0)
        mSetupRate = sampleRate;
    if (bufferSize > 0)
        mSetupBlock = bufferSize;
}

void HostStreamer::PostCommand(int command)
{
    CLog::GetInstance()->Notice("fakehost", "HOST command posted: ", commandName(command));
    // One slot stays empty so that equal indexes can only mean an empty queue: 33 slots hold 32
    // commands. A command that finds the queue full is logged and dropped.
    const int next = (mCommandWrite + 1) % kCommandSlots;
    if (next == mCommandRead) {
        ZEM_ASSERT_LOG_ONLY(false, "init", "Cmd:", commandName(command));
        return;
    }
    mCommands[static_cast<size_t>(mCommandWrite)] = command;
    mCommandWrite = next;
}

void HostStreamer::processCommands()
{
    while (mCommandRead != mCommandWrite) {
        const int command = mCommands[static_cast<size_t>(mCommandRead)];
        // The slot is released before the command runs, so a command that posts another has room
        // for it, and this same loop then picks it up.
        mCommandRead = (mCommandRead + 1) % kCommandSlots;
        CLog::GetInstance()->Notice("fakehost", "Process Cmd:", commandName(command));
        switch (command) {
        case kConnect: connectPlugin(); break;
        case kDisconnect: DisconnectNow(); break;
        case kReconnect: ReconnectNow(); break;
        default: ZEM_ASSERT_LOG_ONLY(false, "midi", "unknown command ", command); break;
        }
    }
}

// Both sides store their own flag and then load the other's. With sequentially consistent order at
// least one of them must see the other's store; a weaker order would let the callback enter the
// plug-in while this thread believes it is outside.
void HostStreamer::WaitUntilOutOfCallback() const
{
    // The audio thread marks itself in the callback before it reads mConnected, so once this
    // sees it outside, no block uses the plug-in any more.
    while (mInCallback.load(std::memory_order_seq_cst))
        std::this_thread::yield();
}

void HostStreamer::DisconnectNow()
{
    if (mPlugin == nullptr)
        return;
    mConnected.store(false, std::memory_order_seq_cst);
    WaitUntilOutOfCallback();
    // Remembered for ReconnectNow. A successful connectPlugin clears it again, while a failed one
    // leaves it, so a reconnect can be tried once more.
    mLastDisconnected = mPlugin;
    // An invalid plug-in gets no more calls, but the pointer and the buffers are still dropped
    // below.
    if (mPlugin->isValid()) {
        FlushParameterChanges();
        mPlugin->GetAudioProcessor()->setProcessing(false);
        mPlugin->GetComponent()->setActive(false);
    }
    mPlugin = nullptr;
    mBuffers.Reset();
}

// Edits the audio thread has not taken yet reach the processor before it stops, so a state saved
// next holds them: a block of no samples carries only parameter changes. The audio thread is out
// of the plug-in here, so this thread is the changes' only reader.
void HostStreamer::FlushParameterChanges()
{
    Vst::IParameterChanges* changes = mPlugin->GetParameterChanges();
    if (changes == nullptr || changes->getParameterCount() == 0)
        return;
    Vst::ProcessData data{};
    data.processMode = mProcessSetup.processMode;
    data.symbolicSampleSize = mProcessSetup.symbolicSampleSize;
    data.numSamples = 0;
    data.inputParameterChanges = changes;
    data.processContext = &mContext;
    // An exception must not leave here, or DisconnectNow would skip setProcessing(false) and
    // setActive(false) and keep mPlugin set.
    try {
        if (mPlugin->GetAudioProcessor()->process(data) != kResultOk)
            CLog::GetInstance()->Warning("parameters", "HOST the last parameter changes were refused");
    } catch (...) {
        CLog::GetInstance()->Error("parameters", "HOST the last parameter changes failed");
    }
}

void HostStreamer::ReconnectNow()
{
    if (mLastDisconnected == nullptr)
        return;
    mPluginToConnect = mLastDisconnected;
    connectPlugin();
}

bool HostStreamer::connectPlugin()
{
    Vst3Plugin* plugin = mPluginToConnect;
    if (plugin == nullptr)
        return false;
    // Exact comparison of the rates works because mProcessSetup is filled from these same members.
    // Asking again with nothing changed therefore does not interrupt the sound, while a new rate
    // or block size goes through a full disconnect.
    const bool sameSetup = mProcessSetup.sampleRate == mSetupRate && mProcessSetup.maxSamplesPerBlock == mSetupBlock;
    if (plugin == mPlugin && IsConnected() && sameSetup)
        return true;
    // The processing setup changes only while the component is inactive.
    DisconnectNow();
    if (!plugin->isValid() || mSetupRate <= 0 || mSetupBlock <= 0)
        return false;
    CLog::GetInstance()->Debug("init", "HOST Connecting to ", mSetupOutputName.toStdString(),
                               "\n\tsample rate: ", mSetupRate, "\n\tbuffer size: ", mSetupBlock);
    Vst::IComponent* component = plugin->GetComponent();
    Vst::IAudioProcessor* processor = plugin->GetAudioProcessor();
    if (!mBuffers.Build(component, mSetupBlock))
        return false;
    // Written while the audio thread is kept out, since ProcessBlock reads the maximum block from
    // it. After a refusal the values remain, but sameSetup counts only together with IsConnected,
    // so the next attempt is not skipped.
    mProcessSetup = {Vst::kRealtime, Vst::kSample32, mSetupBlock, mSetupRate};
    if (processor->setupProcessing(mProcessSetup) != kResultOk) {
        CLog::GetInstance()->Error("init", "HOST setupProcessing refused ", mSetupRate, " Hz, ", mSetupBlock,
                                   " samples");
        mBuffers.Reset();
        return false;
    }
    if (component->setActive(true) != kResultOk) {
        CLog::GetInstance()->Error("init", "HOST setActive refused");
        mBuffers.Reset();
        return false;
    }
    // Unlike a refused setupProcessing or setActive, a refusal here is only logged and the
    // connection goes on.
    if (!Succeeded(processor->setProcessing(true)))
        CLog::GetInstance()->Warning("init", "HOST setProcessing refused");
    // Notes left from an earlier connection must not sound in the new one.
    mEvents.Clear();
    // These pointers lead into mBuffers and hold only until its Reset, which DisconnectNow calls
    // after the audio thread has left.
    mData.numInputs = mBuffers.NumInputs();
    mData.inputs = mBuffers.Inputs();
    mData.numOutputs = mBuffers.NumOutputs();
    mData.outputs = mBuffers.Outputs();
    mData.inputEvents = &mEvents;
    mData.processContext = &mContext;
    mContext = {};
    mContext.sampleRate = mSetupRate;
    mContext.tempo = kDefaultTempo;
    // Only the tempo is flagged as valid, so the plug-in has no claim on the other optional fields
    // of the context.
    mContext.state = Vst::ProcessContext::kTempoValid;
    mPlugin = plugin;
    mLastDisconnected = nullptr;
    // Stored last: an audio thread that sees true also sees the plain members written above.
    mConnected.store(true, std::memory_order_seq_cst);
    return true;
}

void HostStreamer::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    // This rate only turns MIDI age into samples. An unknown rate keeps the previous one.
    if (device != nullptr && device->getCurrentSampleRate() > 0)
        mDeviceRate.store(device->getCurrentSampleRate(), std::memory_order_relaxed);
}

void HostStreamer::audioDeviceStopped()
{
    // The update is delivered later on the message thread, so the thread that stopped the device
    // does not run the reaction itself.
    if (juce::AsyncUpdater* notice = mStoppedNotice.load())
        notice->triggerAsyncUpdate();
}

void HostStreamer::audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputChannelData,
                                                    int numOutputChannels, int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    if (outputChannelData == nullptr || numSamples <= 0)
        return;
    mInCallback.store(true, std::memory_order_seq_cst);
    if (mConnected.load(std::memory_order_seq_cst)) {
        // No exception may reach the device's thread, and the final store below must run, or
        // WaitUntilOutOfCallback would spin forever.
        try {
            ProcessBlock(outputChannelData, numOutputChannels, numSamples);
        } catch (...) {
            Zero(outputChannelData, numOutputChannels, 0, numSamples);
            mFailedBlocks.fetch_add(1, std::memory_order_relaxed);
        }
    } else {
        Zero(outputChannelData, numOutputChannels, 0, numSamples);
    }
    mInCallback.store(false, std::memory_order_seq_cst);
}

void HostStreamer::ProcessBlock(float* const* outputs, int numOutputs, int numSamples)
{
    // Silence comes first, so a channel that gets no sound from the plug-in does not play what the
    // device left in its buffer.
    Zero(outputs, numOutputs, 0, numSamples);
    const int maxBlock = mProcessSetup.maxSamplesPerBlock;
    mData.numSamples = numSamples;
    mData.inputParameterChanges = mPlugin->GetParameterChanges();
    // Parameter changes go with the first chunk only, so their offsets must stay inside it. With a
    // maximum of 512 and a block of 1024, a controller at offset 900 is moved to 511, while a note
    // keeps 900 and reaches the second chunk.
    processMidiInput(numSamples, maxBlock - 1);
    // The loop below calls ProcessChunk before it looks at ok, so one failed chunk does not stop
    // the later ones. The whole device block still counts as failed.
    bool ok = true;
    // A device block above the maximum the plug-in was prepared for goes in pieces.
    for (int start = 0; start < numSamples; start += maxBlock)
        ok = ProcessChunk(outputs, numOutputs, start, std::min(maxBlock, numSamples - start), start == 0) && ok;
    mEvents.Clear();
    if (ok)
        mProcessedBlocks.fetch_add(1, std::memory_order_relaxed);
    else
        mFailedBlocks.fetch_add(1, std::memory_order_relaxed);
}

bool HostStreamer::ProcessChunk(float* const* outputs, int numOutputs, int start, int length, bool first)
{
    // Channels above kMaxDeviceChannels are not handed over and keep the silence written by
    // ProcessBlock.
    const int channels = std::min(numOutputs, kMaxDeviceChannels);
    for (int c = 0; c < channels; ++c)
        mChunkOutputs[static_cast<size_t>(c)] = outputs[c] != nullptr ? outputs[c] + start : nullptr;
    if (!mBuffers.Bind(mChunkOutputs.data(), channels, length))
        return false;
    // A block that fits in one piece passes mEvents on directly, without the copying below.
    const bool whole = first && length == mData.numSamples;
    Vst::IEventList* events = &mEvents;
    if (!whole) {
        mChunkEvents.Clear();
        for (int32 i = 0; i < mEvents.getEventCount(); ++i) {
            Vst::Event e{};
            if (mEvents.getEvent(i, e) == kResultOk && e.sampleOffset >= start && e.sampleOffset < start + length) {
                // Offsets count from the start of the chunk: for the chunk starting at 512, an
                // event at 900 becomes 388.
                e.sampleOffset -= start;
                mChunkEvents.addEvent(e);
            }
        }
        events = &mChunkEvents;
    }
    Vst::IParameterChanges* changes = mData.inputParameterChanges;
    Vst::ProcessData data = mData;
    data.numSamples = length;
    data.inputEvents = events;
    // Later chunks get the empty list, otherwise the same changes would be applied again in every
    // piece.
    data.inputParameterChanges = first ? changes : &mNoChanges;
    tresult result = kResultFalse;
    // Caught per chunk, so only this stretch goes silent and the rest of the block is still
    // processed.
    try {
        result = mPlugin->GetAudioProcessor()->process(data);
    } catch (...) {
        result = kInternalError;
    }
    if (result != kResultOk) {
        Zero(outputs, numOutputs, start, length);
        return false;
    }
    return true;
}

void HostStreamer::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    // A ring slot holds three bytes, so longer messages such as system exclusive are refused here.
    if (size < 1 || size > 3)
        return;
    const uint8* raw = message.getRawData();
    std::lock_guard<std::mutex> lock(mMidiWriteMutex);
    const int write = mMidiWrite.load(std::memory_order_relaxed);
    const int read = mMidiRead.load(std::memory_order_acquire);
    const int slots = kMidiCapacity + 1;
    // Adding slots keeps the difference from going negative after a wrap. With 4097 slots, write 5
    // and read 4090 give 12 used and 4084 free.
    const int used = (write - read + slots) % slots;
    const int free = kMidiCapacity - used;
    // The last 256 free places take note-offs only, so a flood of other messages does not leave
    // notes hanging. Refused messages are counted.
    if (free == 0 || (free <= kNoteOffReserve && !IsNoteOff(raw, size))) {
        mDroppedMidi.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    RawMidi& slot = mMidiRing[static_cast<size_t>(write)];
    // Cleared because processMidiInput reads all three bytes, even for a message that has only
    // two.
    std::memset(slot.bytes, 0, sizeof(slot.bytes));
    std::memcpy(slot.bytes, raw, static_cast<size_t>(size));
    slot.size = static_cast<uint8>(size);
    slot.timeStamp = message.getTimeStamp();
    // The release store publishes the filled slot; the audio thread's acquire load of mMidiWrite
    // pairs with it.
    mMidiWrite.store((write + 1) % slots, std::memory_order_release);
}

bool HostStreamer::ConvertMidiMessage(const uint8* data, int size, Vst::Event& event)
{
    if (data == nullptr || size < 2 || size > 3)
        return false;
    const int status = data[0] & 0xF0;
    const auto channel = static_cast<int16>(data[0] & 0x0F);
    const auto pitch = static_cast<int16>(data[1] & 0x7F);
    // A two-byte message counts as having a zero here, so a note-on without velocity becomes a
    // note-off.
    const int d2 = size == 3 ? (data[2] & 0x7F) : 0;
    event = Vst::Event{};
    switch (status) {
    case 0x90:
        if (d2 > 0) {
            event.type = Vst::Event::kNoteOnEvent;
            // Velocity is scaled to 0..1, so 64 becomes about 0.504. The -1 is the note id VST3
            // uses for "none given"; hosts and plug-ins then match notes by channel and pitch.
            event.noteOn = {channel, pitch, 0.f, static_cast<float>(d2) * kInv127, 0, -1};
            return true;
        }
        event.type = Vst::Event::kNoteOffEvent;
        event.noteOff = {channel, pitch, 0.f, -1, 0.f};
        return true;
    case 0x80:
        event.type = Vst::Event::kNoteOffEvent;
        event.noteOff = {channel, pitch, static_cast<float>(d2) * kInv127, -1, 0.f};
        return true;
    case 0xA0:
        event.type = Vst::Event::kPolyPressureEvent;
        event.polyPressure = {channel, pitch, static_cast<float>(d2) * kInv127, -1};
        return true;
    default: return false;
    }
}

void HostStreamer::HandleController(int channel, int number, float value, int32 offset)
{
    mPlugin->OnMidiController(channel, number, value, offset);
}

void HostStreamer::processMidiInput(int numSamples, int32 maxOffset)
{
    const int slots = kMidiCapacity + 1;
    // Read once, so messages that arrive during the loop wait for the next block and the work here
    // stays bounded.
    const int write = mMidiWrite.load(std::memory_order_acquire);
    int read = mMidiRead.load(std::memory_order_relaxed);
    if (read == write)
        return;
    const double rate = mDeviceRate.load(std::memory_order_relaxed);
    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    for (; read != write; read = (read + 1) % slots) {
        const RawMidi& m = mMidiRing[static_cast<size_t>(read)];
        // Spread over the block by arrival: the newest lands at its end, anything older than
        // the block at its start.
        const double age = (now - m.timeStamp) * rate;
        // At 48000 Hz a message 5 ms old has an age of 240 samples, so in a block of 512 it lands
        // at 511 - 240 = 271. The clamp also catches a time stamp slightly ahead of now, which
        // would otherwise fall behind the end of the block.
        const auto offset =
            static_cast<int32>(std::clamp(numSamples - 1 - age, 0.0, static_cast<double>(numSamples - 1)));
        const int status = m.bytes[0] & 0xF0;
        const int channel = m.bytes[0] & 0x0F;
        const int d1 = m.bytes[1] & 0x7F;
        const int d2 = m.bytes[2] & 0x7F;
        // One-byte messages, stray data bytes and system messages are passed over. The loop step
        // still advances, so their slots are freed.
        if (m.size < 2 || m.size > 3 || status < 0x80 || status == 0xF0)
            continue;
        Vst::Event event{};
        if (ConvertMidiMessage(m.bytes, m.size, event)) {
            event.sampleOffset = offset;
            mEvents.addEvent(event);
            continue;
        }
        const int32 ccOffset = std::min(offset, maxOffset);
        if (status == 0xB0) {
            // Controllers 1 and 33 are the high and low seven bits of the modulation wheel. Each
            // half is kept per channel and joined with the other, and both are reported as
            // controller 1: high 64 and low 0 give 8192 / 16383, about 0.5.
            if (d1 == 1) {
                mCc1[static_cast<size_t>(channel)] = static_cast<uint8>(d2);
                HandleController(channel, 1,
                                 static_cast<float>(d2 * 128 + mCc33[static_cast<size_t>(channel)]) * kInv16383,
                                 ccOffset);
            } else if (d1 == 33) {
                mCc33[static_cast<size_t>(channel)] = static_cast<uint8>(d2);
                HandleController(channel, 1,
                                 static_cast<float>(mCc1[static_cast<size_t>(channel)] * 128 + d2) * kInv16383,
                                 ccOffset);
            } else {
                HandleController(channel, d1, static_cast<float>(d2) * kInv127, ccOffset);
            }
        } else if (status == 0xD0) {
            // VST3 numbers channel pressure 128 and pitch bend 129, after the 128 MIDI
            // controllers. Pressure has its value in the first data byte.
            HandleController(channel, 128, static_cast<float>(d1) * kInv127, ccOffset);
        } else if (status == 0xE0) {
            // Pitch bend sends its low seven bits first, hence d2 * 128 + d1. The centre position,
            // 0 and 64, gives 8192, about 0.5.
            HandleController(channel, 129, static_cast<float>(d2 * 128 + d1) * kInv16383, ccOffset);
        }
    }
    // The slots go back to the producers only now, after the last one has been read.
    mMidiRead.store(read, std::memory_order_release);
}

} // namespace Tessoly::Standalone
