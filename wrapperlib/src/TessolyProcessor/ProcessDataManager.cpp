/*
 * Moves parameter values, data blocks and MIDI between the thread that sets values, the audio
 * thread and a working thread, using a separate exchange for each engine. For a block, the audio
 * thread calls SetUpTessolyProcessData, runs the engine, then calls TearDownTessolyProcessData to
 * queue its outputs. The working thread delivers those to the processor and releases message
 * bytes. When a parameter ring is full, the latest value of an index that has a slot waits there,
 * so intermediate values may be lost. SetUp has to supply the processor before outputs can be
 * delivered.
 */
#include "wrapperlib/src/TessolyProcessor/ProcessDataManager.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/TessolyProcessor/CLogLock.h"
#include "wrapperlib/src/TessolyProcessor/MessageBytes.h"
#include "wrapperlib/src/TessolyProcessor/PlugInsManager.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cmath>
#include <cstring>

namespace Tessoly {
namespace WrapperLib {

using Processor::ParameterPacket;
using Processor::ProcessorMessage;
using Processor::TessolyMIDIPacket;
using Processor::TessolyProcessData;

namespace {

// Limits how much one pass takes from an output queue of one engine, so a flood from one engine
// cannot hold up the others; the rest stays queued for the next pass.
constexpr uint32_t kMaxOutputsPerPass = 256;

bool ValidEngine(int32_t engine) { return engine >= 0 && engine < ProcessDataManager::kEngines; }

// MIDI data bytes must keep their top bit clear, so values are clamped to 0..127 and never
// wrapped.
uint8_t Clamp7(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 127 ? 127 : v)); }

// Truncates rather than rounds: 0.5 gives 63.5 and so 63, while 1.0 and above give 127.
uint8_t Scale127(float v)
{
    if (!(v > 0.f))
        return 0; // negative and NaN
    return static_cast<uint8_t>((v >= 1.f ? 1.f : v) * 127.f);
}

// Clamped to four bits so that the OR into a status byte cannot alter the message type in its
// upper half: channel 16 becomes 15.
uint8_t Channel(int32_t channel) { return static_cast<uint8_t>(channel < 0 ? 0 : (channel > 15 ? 15 : channel)); }

} // namespace

ProcessDataManager::ProcessDataManager(std::chrono::milliseconds period)
    : mExchange(new EngineExchange[kEngines]), mPeriod(period)
{
    // The thread starts last, when the buffers and all other members exist. It may run passes
    // before SetUp is called; these drain the queues without delivering.
    SetMaxBlockSize(kDefaultScratchSamples);
    mThread = std::thread([this] { RunWorkingThread(); });
}

ProcessDataManager::~ProcessDataManager()
{
    CLog::GetInstance()->Debug("exit", ZEM_LOG_IN);
    // The working thread pops from these queues too, so it has to be joined before they are
    // emptied here. No other thread may be using the object by now.
    StopWorkingThread();
    for (int32_t e = 0; e < kEngines; ++e) {
        EngineExchange& x = mExchange[e];
        ProcessorMessage m{};
        while (x.mMessageInRing.pop(m))
            MessageBytes::Release(m.mData);
        while (x.mConsumedMessages.pop(m))
            MessageBytes::Release(m.mData);
        while (x.mMessageOutputQueue.pop(m))
            MessageBytes::Release(m.mData);
        // The slots own their bytes just as the rings do, so they are emptied as well.
        for (auto& pending : x.mPendingMessage)
            MessageBytes::Release(pending.exchange(nullptr));
    }
    CLog::GetInstance()->Debug("exit", ZEM_LOG_OUT);
}

void ProcessDataManager::StopWorkingThread()
{
    {
        // The flag changes under the mutex the thread waits with. Otherwise the thread could test
        // it, miss the notification and sleep on for a whole period.
        std::lock_guard<std::mutex> lock(mWakeMutex);
        mStop.store(true);
    }
    mWake.notify_all();
    // A second call finds the thread no longer joinable and does nothing.
    if (mThread.joinable())
        mThread.join();
}

// Taking mPassMutex means the processor changes between two passes, so once SetUp(nullptr) returns
// the working thread no longer uses the old one. The audio thread reads the pointer without this
// lock, so the processor must outlive any block still being assembled.
void ProcessDataManager::SetUp(IExchangeProcessor* processor)
{
    std::lock_guard<std::mutex> pass(mPassMutex);
    if (mSetUp.load())
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION,
                                   "second call to this function processDataManager::SetUp should not happen");
    // Stored before the flag, so a thread that sees mSetUp as true also sees the pointer.
    mProcessor.store(processor);
    mSetUp.store(processor != nullptr);
}

// Resizing may move the buffers, so the channel pointers are renewed and this must not run while a
// block is being processed. A size of 0 keeps the present buffers.
void ProcessDataManager::SetMaxBlockSize(uint32_t samples)
{
    if (samples == 0)
        return;
    for (int c = 0; c < 2; ++c) {
        mScratch[c].assign(samples, 0.f);
        mChannels[c] = mScratch[c].data();
    }
}

// ---- audio thread ---------------------------------------------------------------------------

void ProcessDataManager::AppendPacket(TessolyProcessData& pd, EngineExchange& x, const ParameterPacket& p)
{
    x.mParamIn[pd.mParamInCount++] = p;
}

// Fills the engine's block from the queues and the host. The arrays belong to the exchange and are
// reused by the next block, and each successful call needs a matching TearDownTessolyProcessData,
// which passes the taken messages on for release.
bool ProcessDataManager::SetUpTessolyProcessData(Steinberg::Vst::ProcessData& host, TessolyProcessData& pd,
                                                 int32_t engine, const PlugInsManager& engines)
{
    // A missing SetUp is just reported; the engine still gets its block, but host values are not
    // passed to a processor.
    if (!mSetUp.load(std::memory_order_acquire))
        mIssues.Report(AudioThreadIssues::kNotSetUp);
    if (!ValidEngine(engine)) {
        mIssues.Report(AudioThreadIssues::kBadEngine, 0, engine);
        return false;
    }
    EngineExchange& x = mExchange[engine];

    pd.mMidiInCount = 0;
    pd.mMidiOutCount = 0;
    pd.mParamInCount = 0;
    pd.mParamOutCount = 0;
    // Messages and MIDI get output arrays from the exchange, whereas this pointer starts out null
    // and is read back after the engine has run.
    pd.mParamOut = nullptr;
    pd.mMessageInCount = 0;
    pd.mMessageOutCount = 0;
    pd.mParamIn = x.mParamIn;
    pd.mMessageIn = x.mMessageIn;
    pd.mMessageOut = x.mMessageOut;
    pd.mMidiOut = x.mMidiOut;
    pd.mMidiIn = x.mMidiIn;

    // Queued and carried values go in ahead of the host's changes for this block. All of them
    // share mParamIn, so what is taken first leaves less room for the host's points.
    TakeQueuedMessages(pd, x);
    TakeQueuedValues(pd, x);
    AddHostChanges(host.inputParameterChanges, pd, engine, x, engines);
    AddHostEvents(host.inputEvents, pd, x);

    pd.mNumSamples = host.numSamples > 0 ? static_cast<uint32_t>(host.numSamples) : 0;
    pd.mOutputBusCount = host.numOutputs > 0 ? static_cast<uint32_t>(host.numOutputs) : 0;
    pd.mInputBusCount = host.numInputs > 0 ? static_cast<uint32_t>(host.numInputs) : 0;
    SetUpOutputs(host, pd);
    return true;
}

// Queued data blocks, then the ones kept aside when their ring was full.
void ProcessDataManager::TakeQueuedMessages(TessolyProcessData& pd, EngineExchange& x)
{
    ProcessorMessage message{};
    // The count is tested before the pop, so a message that finds no room stays in the ring and is
    // not lost.
    while (pd.mMessageInCount < EngineExchange::kInputs && x.mMessageInRing.pop(message))
        x.mMessageIn[pd.mMessageInCount++] = message;
    // Lowered before the slots are scanned: a block stored during the scan raises it again and is
    // found next time. Lowering it afterwards could hide that block.
    if (!x.mPendingMessageAny.exchange(false, std::memory_order_acq_rel))
        return;
    for (uint32_t i = 0; i < EngineExchange::kPendingIndexes; ++i) {
        if (x.mPendingMessage[i].load(std::memory_order_relaxed) == nullptr)
            continue;
        // The ring loop ends with the ring empty or the array full, and a full array stops here,
        // so a slot's newer block does not overtake older ones in the ring.
        if (pd.mMessageInCount >= EngineExchange::kInputs) {
            x.mPendingMessageAny.store(true); // the rest waits for the next block
            break;
        }
        // Swapping in null takes ownership in one step, even if the setting thread is replacing
        // the block at the same moment.
        const void* data = x.mPendingMessage[i].exchange(nullptr, std::memory_order_acq_rel);
        if (data != nullptr)
            x.mMessageIn[pd.mMessageInCount++] = ProcessorMessage{i, MessageBytes::SizeOf(data), data};
    }
}

// Queued values, the ones kept aside, then host values that did not fit the last block.
void ProcessDataManager::TakeQueuedValues(TessolyProcessData& pd, EngineExchange& x)
{
    ParameterPacket packet{};
    while (pd.mParamInCount < EngineExchange::kInputs && x.mParamInRing.pop(packet))
        AppendPacket(pd, x, packet);
    if (x.mPendingAny.exchange(false, std::memory_order_acq_rel)) {
        for (uint32_t i = 0; i < EngineExchange::kPendingIndexes; ++i) {
            if (!x.mPendingFlag[i].load(std::memory_order_relaxed))
                continue;
            if (pd.mParamInCount >= EngineExchange::kInputs) {
                x.mPendingAny.store(true);
                break;
            }
            // The flag is lowered before the value is read. If a newer value arrives in between,
            // it is used now and the raised flag merely sends it once more in the next block.
            if (x.mPendingFlag[i].exchange(false, std::memory_order_acq_rel))
                AppendPacket(pd, x, ParameterPacket{i, 0, x.mPendingValue[i].load(std::memory_order_acquire)});
        }
    }
    uint32_t carried = 0;
    // These values missed their own block, so they are sent at offset 0. Clearing the flag lets
    // the index be listed again.
    for (; carried < x.mCarryCount && pd.mParamInCount < EngineExchange::kInputs; ++carried) {
        const uint32_t index = x.mCarryIndexes[carried];
        x.mCarryFlag[index] = false;
        AppendPacket(pd, x, ParameterPacket{index, 0, x.mCarryValue[index]});
    }
    if (carried > 0) {
        const uint32_t rest = x.mCarryCount - carried;
        // Closes the gap at the front while keeping the order: with five waiting and room for
        // three, the last two move to the start. The ranges can overlap, hence memmove.
        std::memmove(x.mCarryIndexes, x.mCarryIndexes + carried, rest * sizeof(uint32_t));
        x.mCarryCount = rest;
    }
}

// Host events in the host's order.
void ProcessDataManager::AddHostEvents(Steinberg::Vst::IEventList* events, TessolyProcessData& pd, EngineExchange& x)
{
    if (events == nullptr)
        return;
    int32_t n = events->getEventCount();
    // Events past the array's capacity are dropped for this block and reported, while the earliest
    // ones are kept.
    if (n > static_cast<int32_t>(EngineExchange::kInputs)) {
        mIssues.Report(AudioThreadIssues::kMidiOverflow);
        n = static_cast<int32_t>(EngineExchange::kInputs);
    }
    for (int32_t i = 0; i < n; ++i) {
        Steinberg::Vst::Event event{};
        if (events->getEvent(i, event) != Steinberg::kResultOk) {
            mIssues.Report(AudioThreadIssues::kReadError);
            continue;
        }
        TessolyMIDIPacket midi{};
        // Logging is switched off here because this runs on the audio thread; event types without
        // a translation are skipped.
        if (SteinbergToTessolyMIDIPacket(event, midi, false))
            x.mMidiIn[pd.mMidiInCount++] = midi;
    }
}

void ProcessDataManager::AddHostChanges(Steinberg::Vst::IParameterChanges* changes, TessolyProcessData& pd,
                                        int32_t engine, EngineExchange& x, const PlugInsManager& engines)
{
    if (changes == nullptr)
        return;
    const ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
    // Without a processor the values still reach the engine; they are just not stored on the
    // plug-in side.
    IExchangeProcessor* processor = mSetUp.load(std::memory_order_acquire) ? mProcessor.load() : nullptr;
    const PlugInHandler* handler = engines.GetHandler(engine);
    const int32_t queues = changes->getParameterCount();
    for (int32_t q = 0; q < queues; ++q) {
        Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr)
            continue;
        const uint32_t id = queue->getParameterId();
        const ParameterDescriptor* desc = descriptors->FindDescriptor(id);
        // Internal parameters are refused too: the host may change VST parameters only.
        if (desc == nullptr || !desc->IsInitialised() || InternalParamIds::IsInternalParam(id)) {
            mIssues.Report(AudioThreadIssues::kUnknownParam, id);
            continue; // one unknown id never costs the rest of the block
        }
        const int32_t points = queue->getPointCount();
        if (points <= 0)
            continue;

        // The host's last value is the parameter's value, bound to an engine or not.
        Steinberg::int32 lastOffset = 0;
        Steinberg::Vst::ParamValue lastValue = 0.0;
        // A queue lists its points by rising sample offset, so the last one is the value in force
        // when the block ends.
        const bool haveLast = queue->getPoint(points - 1, lastOffset, lastValue) == Steinberg::kResultOk;
        if (haveLast && processor != nullptr)
            processor->SetVstValue(id, static_cast<float>(lastValue), kNotifyProcessing);

        // Tested after the value was stored, so parameters that belong to another engine are still
        // recorded by the processor.
        if (desc->mProcessorId != engine)
            continue;
        const int32_t index = desc->mProcessorParamIndex.Get();
        if (index < 0 || handler == nullptr) {
            mIssues.Report(AudioThreadIssues::kNotConnected, id);
            continue;
        }

        // With room for 4 and 10 points, take becomes 3: points 0, 1 and 2 are added, then point
        // 9. The curve loses detail, but the engine ends on the host's final value.
        const uint32_t room = EngineExchange::kInputs - pd.mParamInCount;
        int32_t take = points;
        bool keepLast = false;
        if (static_cast<uint32_t>(points) > room) {
            mIssues.Report(AudioThreadIssues::kParamOverflow);
            // The points that fit, with the last of them replaced by the host's last value.
            take = room > 0 ? static_cast<int32_t>(room) - 1 : 0;
            keepLast = room > 0;
            // With no room at all, the final value is carried to the next block. It is mapped
            // first because the carry holds engine values, which TakeQueuedValues sends on
            // unchanged.
            if (room == 0 && haveLast && static_cast<uint32_t>(index) < EngineExchange::kPendingIndexes) {
                ParameterPacket p{};
                if (handler->MakeParameterPacket(*desc, static_cast<float>(lastValue), p) ==
                    PlugInHandler::PacketResult::kOk) {
                    // The flag keeps an index in the list once, however often it overflows, so the
                    // list cannot outgrow the number of slots. A repeated overflow just replaces
                    // the value.
                    if (!x.mCarryFlag[index]) {
                        x.mCarryFlag[index] = true;
                        x.mCarryIndexes[x.mCarryCount++] = static_cast<uint32_t>(index);
                    }
                    x.mCarryValue[index] = p.mValue;
                }
            }
        }
        // Adds one point at its own sample offset. A point that cannot be read or mapped is
        // reported and skipped, and the others still go through.
        auto addPoint = [&](int32_t i) {
            Steinberg::int32 offset = 0;
            Steinberg::Vst::ParamValue value = 0.0;
            if (queue->getPoint(i, offset, value) != Steinberg::kResultOk) {
                mIssues.Report(AudioThreadIssues::kReadError);
                return;
            }
            ParameterPacket p{};
            if (handler->MakeParameterPacket(*desc, static_cast<float>(value), p) != PlugInHandler::PacketResult::kOk) {
                mIssues.Report(AudioThreadIssues::kCannotMap, id);
                return;
            }
            AppendPacket(pd, x, ParameterPacket{static_cast<uint32_t>(index), offset, p.mValue});
        };
        for (int32_t i = 0; i < take; ++i)
            addPoint(i);
        if (keepLast)
            addPoint(points - 1);
    }
}

// Chooses where the engine renders. A first bus with exactly two usable 32-bit channels is written
// directly, without a copy; a missing bus, or one with any other channel count, takes the fallback
// below.
void ProcessDataManager::SetUpOutputs(Steinberg::Vst::ProcessData& host, TessolyProcessData& pd)
{
    // The array supplied by the caller must have two entries, since both are written here.
    if (pd.mOutputs == nullptr)
        pd.mOutputs = mChannels;
    pd.mOutputs[0] = nullptr;
    pd.mOutputs[1] = nullptr;

    Steinberg::Vst::AudioBusBuffers* bus = host.numOutputs > 0 ? host.outputs : nullptr;
    if (bus != nullptr && bus->numChannels == 2 && bus->channelBuffers32 != nullptr &&
        bus->channelBuffers32[0] != nullptr && bus->channelBuffers32[1] != nullptr) {
        pd.mOutputs[0] = bus->channelBuffers32[0];
        pd.mOutputs[1] = bus->channelBuffers32[1];
        return;
    }
    if (bus == nullptr)
        mIssues.Report(AudioThreadIssues::kNoOutputBus);
    else
        mIssues.Report(AudioThreadIssues::kChannels, 0, bus->numChannels);

    // Fewer than two usable channels: the engine renders into our own buffers and the host
    // gets silence, never a write through a missing pointer.
    if (bus != nullptr && host.outputs != nullptr)
        for (int32_t b = 0; b < host.numOutputs; ++b) {
            Steinberg::Vst::AudioBusBuffers& out = host.outputs[b];
            if (out.channelBuffers32 == nullptr)
                continue;
            for (int32_t c = 0; c < out.numChannels; ++c)
                if (out.channelBuffers32[c] != nullptr)
                    std::memset(out.channelBuffers32[c], 0, sizeof(float) * pd.mNumSamples);
        }
    // SetMaxBlockSize gives both buffers the same length, so checking one is enough.
    if (pd.mNumSamples <= mScratch[0].size()) {
        pd.mOutputs[0] = mScratch[0].data();
        pd.mOutputs[1] = mScratch[1].data();
    } else {
        // Too long for our buffers: the engine takes the block's events without rendering.
        mIssues.Report(AudioThreadIssues::kBlockTooLong, 0, pd.mNumSamples);
        pd.mOutputs = nullptr;
    }
}

// Runs after the engine has returned and before the next block is set up, since it reads arrays
// that the next block overwrites. The counts are reset on the way, so a repeated call finds
// nothing to do.
bool ProcessDataManager::TearDownTessolyProcessData(TessolyProcessData& pd, int32_t engine)
{
    if (!ValidEngine(engine)) {
        mIssues.Report(AudioThreadIssues::kBadEngine, 0, engine);
        return false;
    }
    EngineExchange& x = mExchange[engine];

    uint32_t n = pd.mMessageOutCount;
    // The count was written by the engine, so it is limited before it serves as a loop bound.
    if (n > EngineExchange::kOutputs) {
        mIssues.Report(AudioThreadIssues::kOutputOverflow);
        n = EngineExchange::kOutputs;
    }
    if (pd.mMessageOut != nullptr)
        for (uint32_t i = 0; i < n; ++i) {
            const ProcessorMessage& m = pd.mMessageOut[i];
            // The engine's bytes live only until it returns; engines rarely send any.
            const void* copy = MessageBytes::Copy(m.mData, m.mData != nullptr ? m.mSize : 0);
            // A successful push hands the copy to the queue, and the working thread releases it
            // later. If the push is refused, the copy still belongs to this method and is released
            // here.
            if (copy == nullptr ||
                !x.mMessageOutputQueue.push(ProcessorMessage{m.mId, MessageBytes::SizeOf(copy), copy})) {
                MessageBytes::Release(copy);
                mIssues.Report(AudioThreadIssues::kOutputQueueFull);
            }
        }
    pd.mMessageOutCount = 0;

    n = pd.mParamOutCount;
    if (n > EngineExchange::kOutputs) {
        mIssues.Report(AudioThreadIssues::kOutputOverflow);
        n = EngineExchange::kOutputs;
    }
    if (pd.mParamOut != nullptr)
        for (uint32_t i = 0; i < n; ++i)
            QueueOutput(x, pd.mParamOut[i]);
    pd.mParamOutCount = 0;

    // Input bytes are normally released by the working thread, which spares the audio thread the
    // work. They are released here only when the queue to that thread is full.
    for (uint32_t i = 0; i < pd.mMessageInCount; ++i)
        if (!x.mConsumedMessages.push(x.mMessageIn[i]))
            MessageBytes::Release(x.mMessageIn[i].mData);
    pd.mMessageInCount = 0;
    return true;
}

// Feeds the same queue as the engine's own outputs, so it belongs on the audio thread, like
// TearDownTessolyProcessData. An invalid engine is ignored.
void ProcessDataManager::PushParamOutput(const ParameterPacket& packet, int32_t engine)
{
    if (ValidEngine(engine))
        QueueOutput(mExchange[engine], packet);
}

// An index whose latest value already waits aside takes newer ones there too, or the older
// one would be delivered after them.
void ProcessDataManager::QueueOutput(EngineExchange& x, const ParameterPacket& p)
{
    const bool aside = p.mIndex < EngineExchange::kPendingIndexes;
    if (!(aside && x.mOutputPendingFlag[p.mIndex].load(std::memory_order_acquire)) && x.mParamOutputQueue.push(p))
        return;
    // An index beyond the slots has nowhere to wait, so its value is dropped and reported.
    if (!aside) {
        mIssues.Report(AudioThreadIssues::kOutputQueueFull);
        return;
    }
    // Value first, then its flag, then the summary flag. The reader tests them in reverse, so a
    // raised flag guarantees that the value is visible.
    x.mOutputPendingValue[p.mIndex].store(p.mValue, std::memory_order_relaxed);
    x.mOutputPendingFlag[p.mIndex].store(true, std::memory_order_release);
    x.mOutputPendingAny.store(true, std::memory_order_release);
}

// Translates one host event; callers on the audio thread pass false for log. The status byte joins
// message type and channel, so a note-on for channel 2 becomes 0x92, and a velocity of 0.5 becomes
// 63.
bool ProcessDataManager::SteinbergToTessolyMIDIPacket(const Steinberg::Vst::Event& event, TessolyMIDIPacket& packet,
                                                      bool log)
{
    using Steinberg::Vst::Event;
    packet.mSampleOffset = event.sampleOffset;
    switch (event.type) {
    case Event::kNoteOnEvent:
        packet.mStatus = static_cast<uint8_t>(0x90 | Channel(event.noteOn.channel));
        packet.mData1 = Clamp7(event.noteOn.pitch);
        packet.mData2 = Scale127(event.noteOn.velocity);
        packet.mLength = Processor::kMidiActLength;
        if (log)
            CLog::GetInstance()->Notice("midi", ZEM_LOG_LOCATION, "send note ON ", event.noteOn.pitch, " vel ",
                                        event.noteOn.velocity);
        return true;
    case Event::kNoteOffEvent:
        packet.mStatus = static_cast<uint8_t>(0x80 | Channel(event.noteOff.channel));
        packet.mData1 = Clamp7(event.noteOff.pitch);
        packet.mData2 = Scale127(event.noteOff.velocity);
        packet.mLength = Processor::kMidiActLength;
        if (log)
            CLog::GetInstance()->Notice("midi", ZEM_LOG_LOCATION, "send note OFF");
        return true;
    case Event::kDataEvent:
        // Masking off the channel accepts control changes on all sixteen, 0xB0 to 0xBF. Their
        // bytes are copied as they are.
        if (event.data.size == 3 && event.data.bytes != nullptr && (event.data.bytes[0] & 0xF0) == 0xB0) {
            packet.mStatus = event.data.bytes[0];
            packet.mData1 = event.data.bytes[1];
            packet.mData2 = event.data.bytes[2];
            packet.mLength = Processor::kMidiActLength;
        } else if (log) {
            CLog::GetInstance()->Notice("midi", ZEM_LOG_LOCATION, "send data event not implemented");
        }
        return true;
    case Event::kPolyPressureEvent:
        packet.mStatus = static_cast<uint8_t>(0xA0 | Channel(event.polyPressure.channel));
        packet.mData1 = Clamp7(event.polyPressure.pitch);
        packet.mData2 = Scale127(event.polyPressure.pressure);
        packet.mLength = Processor::kMidiActLength;
        return true;
    default:
        if (log)
            CLog::GetInstance()->Info("midi", ZEM_LOG_LOCATION,
                                      "This case is not handled here, steinberg event type is ",
                                      static_cast<int32_t>(event.type));
        return false;
    }
}

// ---- the thread that sets values on the processor ------------------------------------------

bool ProcessDataManager::PushParamDataFromProcessorNotify(uint32_t id, const void* data, uint32_t size,
                                                          const PlugInsManager& engines)
{
    // Logged without stopping, because the steps below need the descriptor and the engine handler
    // but not the processor.
    if (!mSetUp.load())
        CLog::GetInstance()->Error("message", ZEM_LOG_LOCATION,
                                   "you need to call setup first to use the base processor ptr");
    const ParameterDescriptor& desc = ParameterDescriptors::GetInstance()->GetDescriptor(id);
    if (!desc.IsInitialised()) {
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION,
                                   "message could not be delivered because descriptor does not exist for param ", id);
        return false;
    }
    if (!desc.HasStorageFlag(kTransmittedToProcessor)) {
        CLog::GetInstance()->Warning("internal", ZEM_LOG_LOCATION,
                                     "this message should not be transmitted to the processor for param ", desc.mName);
        return false;
    }
    // Nothing has to be delivered for such a parameter, so the caller gets success.
    if (desc.mHasNoProcessorParam) {
        CLog::GetInstance()->Info("internal", ZEM_LOG_LOCATION, "this message is not handled yet for param ",
                                  desc.mName);
        return true;
    }
    // The size must match the declared one exactly, because the copies below trust it.
    if (data == nullptr || static_cast<int64_t>(size) != desc.mDataSize) {
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "message and data size are not coherent for param ",
                                   desc.mName);
        return false;
    }
    if (!ValidEngine(desc.mProcessorId)) {
        CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION, "Processor id not defined ", desc.mProcessorId);
        return false;
    }
    EngineExchange& x = mExchange[desc.mProcessorId];
    const PlugInHandler* handler = engines.GetHandler(desc.mProcessorId);
    const int32_t index = desc.mProcessorParamIndex.Get();
    if (handler == nullptr || index < 0) {
        CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION, "can't forward parameter ", desc.mName,
                                   " as it was not connected to a processor param");
        return false;
    }

    if (desc.mDataType == ParameterDescriptors::kDataTypeFloat) {
        float value = 0.f;
        // Copied bytewise because the caller's pointer need not be aligned for a float.
        std::memcpy(&value, data, sizeof(float));
        ParameterPacket packet{Processor::kNoParameter, 0, 0.f};
        if (!handler->CreateParameterPacket(desc, value, packet))
            return false;
        // A value already kept aside means newer ones must follow it there, or they would
        // reach the engine before it.
        if (static_cast<uint32_t>(index) < EngineExchange::kPendingIndexes) {
            if (!x.mPendingFlag[index].load(std::memory_order_acquire) && x.mParamInRing.push(packet))
                return true;
            // Overwrites a value still waiting, so the engine gets the latest one. As for outputs,
            // the value is stored before the flags that announce it.
            x.mPendingValue[index].store(packet.mValue, std::memory_order_release);
            x.mPendingFlag[index].store(true, std::memory_order_release);
            x.mPendingAny.store(true, std::memory_order_release);
            return true;
        }
        // Without a slot, a full ring means the value is lost, and the caller learns this from the
        // result.
        return x.mParamInRing.push(packet);
    }

    // The engine reads the bytes in a later block, when the caller's buffer may be gone, so the
    // queue gets its own copy.
    const void* copy = MessageBytes::Copy(data, size);
    if (copy == nullptr)
        return false;
    const ProcessorMessage message{static_cast<uint32_t>(index), size, copy};
    if (static_cast<uint32_t>(index) < EngineExchange::kPendingIndexes) {
        // This method alone fills the slot, so once it is seen empty nothing newer can be waiting
        // there, and the ring keeps the order.
        if (x.mPendingMessage[index].load(std::memory_order_acquire) == nullptr && x.mMessageInRing.push(message))
            return true;
        // The exchange returns an older block that the engine never took; it is released here, and
        // the audio thread can no longer reach it.
        MessageBytes::Release(x.mPendingMessage[index].exchange(copy, std::memory_order_acq_rel));
        x.mPendingMessageAny.store(true, std::memory_order_release);
        return true;
    }
    if (x.mMessageInRing.push(message))
        return true;
    // Neither ring nor slot took the copy, so it is still owned here.
    MessageBytes::Release(copy);
    return false;
}

// ---- working thread -------------------------------------------------------------------------

void ProcessDataManager::RunWorkingThread()
{
    if (!mSetUp.load())
        CLog::GetInstance()->Error("message", ZEM_LOG_LOCATION, "you need to call setup first");
    CLogLock watchdog("Locked in ProcessDataManager::RunWorkingThread", 2000);
    while (!mStop.load()) {
        CLogLock::Pass guarded(watchdog);
        CLog::GetInstance()->Debug("message", ZEM_LOG_LOCATION, "run working thread");
        // An exception leaving a thread function would end the whole process, so it is logged and
        // the loop goes on with the next pass.
        try {
            // Held for the pass alone and released before the wait, so SetUp is not blocked for a
            // whole period.
            std::lock_guard<std::mutex> pass(mPassMutex);
            RunPass();
        } catch (const std::exception& e) {
            CLog::GetInstance()->Error("message", ZEM_LOG_LOCATION, "exception in the working thread: ", e.what());
        } catch (...) {
            CLog::GetInstance()->Error("message", ZEM_LOG_LOCATION, "unknown exception in the working thread");
        }
        ++mPasses;
        std::unique_lock<std::mutex> lock(mWakeMutex);
        // The predicate lets a stop request end the wait at once and ignores spurious wake-ups.
        // There is no final pass after a stop; the destructor releases what is left.
        mWake.wait_for(lock, mPeriod, [this] { return mStop.load(); });
    }
}

// Finds the internal parameter an engine output belongs to, or returns false when it must not be
// delivered.
bool ProcessDataManager::ResolveOutput(int32_t engine, uint32_t index, uint32_t& id)
{
    const ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
    // The index is already a parameter id here, as with the load value the runner queues, so no
    // binding is looked up.
    if (InternalParamIds::IsInternalParam(index)) {
        id = index;
        CLog::GetInstance()->Debug("parameters", ZEM_LOG_LOCATION, "Parameters send on our side (Internal param ",
                                   descriptors->GetDescriptor(index).mName, ":", InternalParamIds::GetParamIndex(index),
                                   ")");
        return true;
    }
    // The engine fills the upper half and the index the lower, so engine 1 with index 7 gives
    // 0x100000007. Each such pair is logged once, not on every pass.
    const uint64_t key = (static_cast<uint64_t>(engine) << 32) | index;
    if (!descriptors->FindBoundParameter(engine, static_cast<int32_t>(index), id)) {
        if (mReportedOutputs.insert(key).second)
            CLog::GetInstance()->Error("parameters", ZEM_LOG_LOCATION,
                                       "Audio Engine parameter not found on processor (ProcessorParamId =", index, ")");
        return false;
    }
    // An output bound to a VST parameter is refused: engines may write internal parameters only.
    if (!InternalParamIds::IsInternalParam(id)) {
        if (mReportedOutputs.insert(key).second)
            CLog::GetInstance()->Error("parameters", ZEM_LOG_LOCATION,
                                       "Audio Engine cannot send vst parameter to processor (ParamId = ", id, ")");
        return false;
    }
    CLog::GetInstance()->Debug("parameters", ZEM_LOG_LOCATION, "Parameters send on audio engine side (id ", index,
                               " Internal param ", descriptors->GetDescriptor(id).mName, ":",
                               InternalParamIds::GetParamIndex(id), ")");
    return true;
}

// One round of the working thread, run under mPassMutex. The queues are drained even without a
// processor, so they do not fill up and message bytes are still released.
void ProcessDataManager::RunPass()
{
    // Problems noted on the audio thread are written to the log here, away from the time-critical
    // code.
    mIssues.LogReported();
    const bool setUp = mSetUp.load();
    IExchangeProcessor* processor = mProcessor.load();
    if (setUp && processor != nullptr)
        processor->OnWorkingPass();
    for (int32_t e = 0; e < kEngines; ++e) {
        EngineExchange& x = mExchange[e];
        ProcessorMessage m{};
        // The engine has finished with these input blocks, which TearDownTessolyProcessData passed
        // on.
        while (x.mConsumedMessages.pop(m))
            MessageBytes::Release(m.mData);

        uint32_t taken = 0;
        while (taken < kMaxOutputsPerPass && x.mMessageOutputQueue.pop(m)) {
            ++taken;
            uint32_t id = 0;
            if (setUp && processor != nullptr && ResolveOutput(e, m.mId, id)) {
                const auto size = static_cast<uint32_t>(m.mSize);
                processor->SetInternalValue(id, size, m.mData, kNotifyProcessing);
                processor->SendMessageToController(m.mData, size, id);
            }
            // Released right after both calls, so neither may hold on to the pointer once it
            // returns.
            MessageBytes::Release(m.mData);
        }
        // A pass that stops exactly at the limit with an empty queue is not reported; the message
        // needs entries left over.
        if (taken == kMaxOutputsPerPass && x.mMessageOutputQueue.read_available() > 0)
            CLog::GetInstance()->AssertLogOnly(false, "nb_messages_max != 0", __LINE__, CLog::FileName(__FILE__),
                                               "message",
                                               "too many messages pushed on mMessageOutputQueue by audioengine");

        taken = 0;
        ParameterPacket p{};
        while (taken < kMaxOutputsPerPass && x.mParamOutputQueue.pop(p)) {
            ++taken;
            if (setUp && processor != nullptr)
                DeliverOutput(*processor, e, p);
        }
        if (taken == kMaxOutputsPerPass && x.mParamOutputQueue.read_available() > 0)
            CLog::GetInstance()->AssertLogOnly(false, "nb_output_max != 0", __LINE__, CLog::FileName(__FILE__),
                                               "message",
                                               "too many messages pushed on mParamOutputQueue by audioengine");
        // The latest values kept aside come after the ring's, which are older.
        if (x.mOutputPendingAny.exchange(false, std::memory_order_acq_rel))
            for (uint32_t i = 0; i < EngineExchange::kPendingIndexes; ++i) {
                // Lowered before the value is read, so a value stored meanwhile raises it again
                // for the next pass. Acquiring the flag makes the value visible, which is why the
                // load below can be relaxed.
                if (!x.mOutputPendingFlag[i].exchange(false, std::memory_order_acq_rel))
                    continue;
                const ParameterPacket aside{i, 0, x.mOutputPendingValue[i].load(std::memory_order_relaxed)};
                if (setUp && processor != nullptr)
                    DeliverOutput(*processor, e, aside);
            }
    }
}

// Stores one engine value under its internal parameter and forwards it to the controller, provided
// it differs from the stored one.
void ProcessDataManager::DeliverOutput(IExchangeProcessor& processor, int32_t engine, const ParameterPacket& p)
{
    uint32_t id = 0;
    if (!ResolveOutput(engine, p.mIndex, id))
        return;
    ParamValue stored;
    const bool known = processor.GetInternalValue(id, stored);
    // The comparison is exact: a second 0.25 is dropped, while the slightest change goes through.
    // NaN never equals itself, so it is delivered each time, and a parameter with no stored float
    // is always written.
    if (known && stored.GetType() == ParamValue::kTypeFloat && stored.GetFloat() == p.mValue)
        return; // unchanged values are neither stored nor sent
    processor.SetInternalValue(id, sizeof(float), &p.mValue, kNotifyProcessing);
    processor.SendMessageToController(&p.mValue, sizeof(float), id);
}

} // namespace WrapperLib
} // namespace Tessoly
