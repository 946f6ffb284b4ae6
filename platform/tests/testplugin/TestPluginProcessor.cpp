/*
 * Plays a constant level while notes are held and writes what the host passed into the
 * process-wide BlockRecord. A block first takes the parameter changes, then walks samples and
 * events side by side, and last reports its final sample as the level parameter. Gain, mode and
 * bypass make up the saved state. Activation starts a thread that sends one message to the
 * controller; it is joined before the next change of activation, on terminate and in the
 * destructor, so it cannot outlive the object.
 */
#include "platform/tests/testplugin/TestPluginProcessor.h"

#include "platform/tests/testplugin/TestPlugin.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::TestPlugin {

namespace {
constexpr uint32 kStateMagic = 0x54535031; // "TSP1"
}

TestPluginProcessor::TestPluginProcessor()
{
    // Has to be the id under which the factory registers the controller.
    setControllerClass(FUID::fromTUID(ControllerClassId()));
    ++GetRecord().processors;
}

TestPluginProcessor::~TestPluginProcessor()
{
    // The thread uses this object, and destroying a std::thread that is still joinable ends the
    // process; so it is joined here even if terminate was not called.
    JoinSender();
    --GetRecord().processors;
}

FUnknown* TestPluginProcessor::Create(void*) { return static_cast<IAudioProcessor*>(new TestPluginProcessor); }

tresult PLUGIN_API TestPluginProcessor::initialize(FUnknown* context)
{
    const tresult result = AudioEffect::initialize(context);
    if (result != kResultOk)
        return result;
    // One event input with 16 channels, one stereo output and no audio input.
    AddEventInput(STR16("Midi In"), 16);
    AddAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo);
    return kResultOk;
}

tresult PLUGIN_API TestPluginProcessor::terminate()
{
    // Joined before the base class shuts down, because the thread may still be allocating or
    // sending a message through it.
    JoinSender();
    return AudioEffect::terminate();
}

void TestPluginProcessor::JoinSender()
{
    if (mSender.joinable())
        mSender.join();
}

// Activation sends one message from a thread of the component's own, as a working thread would.
tresult PLUGIN_API TestPluginProcessor::setActive(TBool state)
{
    // Assigning to a std::thread that is still joinable would end the process, so an earlier
    // sender is waited for first.
    JoinSender();
    if (state) {
        mSender = std::thread([this] {
            Record& record = GetRecord();
            {
                std::lock_guard<std::mutex> lock(record.mutex);
                // Noted before the message goes out, so whoever receives it can already compare
                // thread ids; the lock is the one the reader takes.
                record.senderThread = std::this_thread::get_id();
            }
            if (IMessage* message = allocateMessage()) {
                message->setMessageID("active");
                // The gain in percent: 0.5 is sent as 50.
                message->getAttributes()->setInt("gain", static_cast<int64>(mGain * 100));
                sendMessage(message);
                message->release();
                ++record.messagesSent;
            }
        });
    }
    return AudioEffect::setActive(state);
}

tresult PLUGIN_API TestPluginProcessor::setupProcessing(ProcessSetup& setup)
{
    // A test switch; refusing here leaves the recorded setup unchanged.
    if (GetRecord().failSetupProcessing)
        return kResultFalse;
    GetRecord().block.sampleRate = setup.sampleRate;
    GetRecord().block.setupMaxBlock = setup.maxSamplesPerBlock;
    return AudioEffect::setupProcessing(setup);
}

tresult PLUGIN_API TestPluginProcessor::process(ProcessData& data)
{
    BlockRecord& record = GetRecord().block;
    ++record.blocks;
    record.lastSamples = data.numSamples;
    record.maxSamples = std::max(record.maxSamples, data.numSamples);
    if (data.processContext) {
        record.tempo = data.processContext->tempo;
        record.contextState = data.processContext->state;
    }
    if (IParameterChanges* changes = data.inputParameterChanges) {
        for (int32 q = 0; q < changes->getParameterCount(); ++q) {
            IParamValueQueue* queue = changes->getParameterData(q);
            for (int32 p = 0; p < queue->getPointCount(); ++p) {
                int32 offset = 0;
                ParamValue value = 0;
                queue->getPoint(p, offset, value);
                // Beyond 64 entries changes are no longer recorded, but they still take effect
                // below.
                if (record.changeCount < BlockRecord::kMax)
                    record.changes[record.changeCount++] = {queue->getParameterId(), offset, value};
                // The offset is recorded but does not delay the change. With points 0.2 at sample
                // 0 and 0.8 at sample 100, the whole block plays at 0.8.
                if (queue->getParameterId() == kGainId)
                    mGain = static_cast<float>(value);
                if (queue->getParameterId() == kModeId)
                    mMode = static_cast<float>(value);
                if (queue->getParameterId() == kBypassId)
                    mBypass = static_cast<float>(value);
            }
        }
    }

    // A level of `gain` from each note-on to its note-off, sample accurately.
    IEventList* events = data.inputEvents;
    const int32 eventCount = events ? events->getEventCount() : 0;
    int32 next = 0;
    float last = 0.f;
    for (int32 i = 0; i < data.numSamples; ++i) {
        Event e;
        // Relies on events sorted by offset. Those with the same offset are taken at the same
        // sample, and one at offset 10 waits until i reaches 10.
        while (next < eventCount && events->getEvent(next, e) == kResultOk && e.sampleOffset <= i) {
            if (record.eventCount < BlockRecord::kMax)
                record.events[record.eventCount++] = e;
            if (e.type == Event::kNoteOnEvent)
                ++mHeld;
            // Notes are counted, not told apart by pitch: three note-ons and one note-off leave 2,
            // and the level goes on. A stray note-off cannot push the count below 0.
            if (e.type == Event::kNoteOffEvent && mHeld > 0)
                --mHeld;
            ++next;
        }
        // A bypass value of 0.5 or more mutes the output, while notes are still counted.
        last = (mHeld > 0 && mBypass < 0.5f) ? mGain : 0.f;
        for (int32 b = 0; b < data.numOutputs; ++b)
            for (int32 c = 0; c < data.outputs[b].numChannels; ++c)
                data.outputs[b].channelBuffers32[c][i] = last;
    }
    if (data.outputParameterChanges) {
        int32 index = 0;
        // Reports the last sample of the block, or 0 for a block without samples.
        if (IParamValueQueue* queue = data.outputParameterChanges->addParameterData(kLevelId, index))
            queue->addPoint(0, last, index);
    }
    return kResultOk;
}

tresult PLUGIN_API TestPluginProcessor::setState(IBStream* state)
{
    IBStreamer s(state, kLittleEndian);
    uint32 magic = 0;
    float gain = 0, mode = 0, bypass = 0;
    // The values go to locals first, so a refused state leaves the current one as it was.
    if (!s.readInt32u(magic) || magic != kStateMagic || !s.readFloat(gain) || !s.readFloat(mode) ||
        !s.readFloat(bypass))
        return kResultFalse;
    int8 extra = 0;
    if (s.readInt8(extra)) // exactly the bytes written, nothing behind
        return kResultFalse;
    mGain = gain;
    mMode = mode;
    mBypass = bypass;
    return kResultOk;
}

tresult PLUGIN_API TestPluginProcessor::getState(IBStream* state)
{
    // Sixteen bytes, the magic and three floats; the controller's setComponentState reads the same
    // order and byte order.
    IBStreamer s(state, kLittleEndian);
    s.writeInt32u(kStateMagic);
    s.writeFloat(mGain);
    s.writeFloat(mMode);
    s.writeFloat(mBypass);
    return kResultOk;
}

} // namespace Tessoly::TestPlugin
