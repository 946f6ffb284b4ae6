// The adapter's processing side: suspend and resume, MIDI input and processReplacing.
#include "platform/vst2/Vst3ToVst2Adapter.h"

#include "basictools/CLog.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstring>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst2 {

namespace {
// Flush-to-zero and denormals-are-zero for the block, whatever the host had set.
class ScopedNoDenormals {
public:
    // The two bits, 0x8000 and 0x40, are added to the current register, so the host's rounding
    // mode and exception masks stay as they are.
    ScopedNoDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040); }
    // The whole saved register goes back, since the host's own code runs on this thread after the
    // block.
    ~ScopedNoDenormals() { _mm_setcsr(mSaved); }

private:
    unsigned int mSaved;
};

// Counts the Render calls that are under way, and counts down on each way out, early returns and
// exceptions included. Suspend waits for the count to reach 0.
class InProcessCount {
public:
    explicit InProcessCount(std::atomic<int>& count) : mCount(count) { mCount.fetch_add(1); }
    ~InProcessCount() { mCount.fetch_sub(1); }

private:
    std::atomic<int>& mCount;
};

void Zero(float** channels, VstInt32 count, VstInt32 start, VstInt32 frames)
{
    if (!channels)
        return;
    // `start` and `frames` count samples within each channel. Channels passed as null are skipped.
    for (VstInt32 c = 0; c < count; ++c)
        if (channels[c])
            std::fill(channels[c] + start, channels[c] + start + frames, 0.f);
}

// This is what the host is asked for. It may deliver less, so UpdateProcessContext tests each flag
// again in the answer.
constexpr VstInt32 kWantedTimeInfo = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                                     kVstCyclePosValid | kVstTimeSigValid | kVstClockValid;
} // namespace

// ---- suspend and resume -----------------------------------------------------------------------

bool Vst3ToVst2Adapter::Resume()
{
    if (mResumed)
        return true;
    // VST3 wants the setup before the component is activated, so rate and block size are passed on
    // here, and a later change needs another suspend and resume.
    ProcessSetup setup{kRealtime, kSample32, mMaxBlockSize, mSampleRate};
    if (mProcessor->setupProcessing(setup) != kResultOk) {
        CLog::GetInstance()->Error("init", ZEM_LOG_LOCATION, "VST2 effect: processing refused for ", mSampleRate,
                                   " Hz and ", mMaxBlockSize, " samples");
        return false;
    }
    // One block for each output channel, allocated here so that Render need not allocate. With 2
    // outputs and 512 samples that is 1024 floats, and channel 1 starts at 512.
    mScratch.assign(static_cast<size_t>(mNumOutputs) * static_cast<size_t>(mMaxBlockSize), 0.f);
    if (mComponent->setActive(true) != kResultOk) {
        CLog::GetInstance()->Error("init", ZEM_LOG_LOCATION, "VST2 effect: the component did not activate");
        return false;
    }
    mProcessor->setProcessing(true); // not every processor implements it
    mResumed = true;
    // Set last, because Render starts to use the processor and the scratch buffer as soon as it
    // reads true.
    mActive = true;
    return true;
}

void Vst3ToVst2Adapter::Suspend()
{
    if (!mResumed)
        return;
    // A block that is running finishes before the processor is stopped under it.
    mActive = false;
    // The flag is lowered first, so no new block gets past the test in Render, and the wait then
    // covers the blocks that did. The other way round, a block could start after the wait.
    while (mInProcess.load() > 0)
        std::this_thread::yield();
    // Stops in the reverse order of Resume: processing first, then the component.
    mProcessor->setProcessing(false);
    mComponent->setActive(false);
    mResumed = false;
}

// ---- MIDI -------------------------------------------------------------------------------------

void Vst3ToVst2Adapter::ProcessEvents(const VstEvents* events)
{
    if (!events || !mHasEventInput || events->numEvents <= 0)
        return;
    // Notes go to mEvents and mapped controllers to mInputChanges, where they wait for the next
    // Render. Mapped values are also reported through the callback, so that the controller
    // follows.
    const Vst2MidiInput::Result result =
        mMidiInput.Convert(*events, mEvents, *mInputChanges, &MappedChangeToController, this);
    // Only counted here; the next pump writes the log line.
    if (result.dropped)
        mDroppedEvents.fetch_add(result.dropped, std::memory_order_relaxed);
}

// ---- processing -------------------------------------------------------------------------------

void Vst3ToVst2Adapter::Render(float** inputs, float** outputs, VstInt32 frames, bool accumulate)
{
    // Counts itself before it reads mActive, while Suspend clears mActive before it reads the
    // count. Whichever comes first, either this call sees the flag down or Suspend sees the call
    // and waits.
    InProcessCount counting(mInProcess);
    // Events and mapped changes belong to this call, whether it renders or not.
    if (frames <= 0 || (!outputs && mNumOutputs > 0) || !mActive.load()) {
        // When replacing, the host expects the buffers to be filled, so they are silenced. When
        // accumulating, leaving them alone is already right.
        if (!accumulate && frames > 0)
            Zero(outputs, mNumOutputs, 0, frames);
        // Kept, these events would sound late, in the first block after a resume.
        mEvents.Clear();
        mInputChanges->Clear();
        return;
    }
    ScopedNoDenormals noDenormals;
    // The host is asked once for the whole call; the loop below then moves the time on slice by
    // slice.
    UpdateProcessContext();
    // Has to come before the first FillSlice: the values enter at offset 0, which only the first
    // slice covers.
    DrainProcessorQueue();

    ProcessData data;
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numInputs = static_cast<int32>(mInputBuses.size());
    data.numOutputs = static_cast<int32>(mOutputBuses.size());
    data.inputs = mInputBuses.empty() ? nullptr : mInputBuses.data();
    data.outputs = mOutputBuses.empty() ? nullptr : mOutputBuses.data();
    data.inputEvents = mHasEventInput ? &mSliceEvents : nullptr;
    data.inputParameterChanges = mSliceChanges.get();
    data.outputParameterChanges = mOutputChanges.get();
    data.processContext = &mContext;

    // The processor was set up for at most mMaxBlockSize samples, so a longer block is cut up.
    // With 1200 frames and a maximum of 512, the slices start at 0, 512 and 1024, and the last one
    // has 176 samples.
    for (VstInt32 start = 0; start < frames; start += mMaxBlockSize) {
        const VstInt32 length = std::min(mMaxBlockSize, frames - start);
        FillSlice(start, length, start + length >= frames);

        // Channel pointers of this slice, bus after bus.
        size_t channel = 0;
        // VST2 has one flat list of channels and VST3 has buses, so `channel` runs on across them:
        // buses of 2 and 1 channels use the entries 0 and 1, then 2.
        for (size_t b = 0; b < mInputBuses.size(); ++b) {
            AudioBusBuffers& bus = mInputBuses[b];
            // Filled in anew for each slice, because the processor may write to these structures.
            bus.numChannels = mInputBusChannels[b];
            bus.silenceFlags = 0;
            bus.channelBuffers32 = mInputPointers.data() + channel;
            for (int32 c = 0; c < bus.numChannels; ++c, ++channel)
                mInputPointers[channel] = (inputs && inputs[channel]) ? inputs[channel] + start : nullptr;
        }
        channel = 0;
        for (size_t b = 0; b < mOutputBuses.size(); ++b) {
            AudioBusBuffers& bus = mOutputBuses[b];
            bus.numChannels = mOutputBusChannels[b];
            bus.silenceFlags = 0;
            bus.channelBuffers32 = mOutputPointers.data() + channel;
            for (int32 c = 0; c < bus.numChannels; ++c, ++channel) {
                // Accumulating, or a channel the host left out: render aside.
                float* scratch = mScratch.data() + channel * static_cast<size_t>(mMaxBlockSize);
                // The scratch buffer holds one slice only, so its pointer does not move with
                // `start`, unlike the host's.
                mOutputPointers[channel] = (accumulate || !outputs[channel]) ? scratch : outputs[channel] + start;
            }
        }
        // Cleared for each slice, so ForwardOutputChanges does not report the changes of an
        // earlier slice again.
        mOutputChanges->Clear();
        data.numSamples = length;

        // Starts out as a failure, so an exception from process leaves it that way and the slice
        // is treated as silent.
        tresult result = kInternalError;
        try {
            result = mProcessor->process(data);
        } catch (...) {}
        channel = 0;
        for (const AudioBusBuffers& bus : mOutputBuses)
            for (int32 c = 0; c < bus.numChannels; ++c, ++channel) {
                float* rendered = mOutputPointers[channel];
                // The processor marks silent channels with one bit each: flags of binary 10 mean
                // that channel 1 is silent. The 64 flag bits end at channel 63, and a larger shift
                // would be undefined.
                const bool silent = result != kResultOk || (c < 64 && (bus.silenceFlags >> c) & 1);
                // A channel marked silent need not have been written by the processor, so the
                // zeros are put in here. Accumulating, such a channel is passed over.
                if (silent && !accumulate)
                    std::fill(rendered, rendered + length, 0.f);
                else if (!silent && accumulate && outputs[channel])
                    for (VstInt32 i = 0; i < length; ++i)
                        outputs[channel][start + i] += rendered[i];
            }
        ForwardOutputChanges();

        // Moves the time on for the next slice. In quarter notes, 512 samples at 48000 Hz and
        // tempo 120 make 512 / 48000 * 120 / 60, about 0.0213.
        mContext.projectTimeSamples += length;
        if (mContext.state & ProcessContext::kTempoValid)
            mContext.projectTimeMusic += length / mSampleRate * mContext.tempo / 60.0;
    }
    // Moves on by the whole call even when the host gives its own time, so the count can step in
    // whenever the host gives none.
    mSamplePosition += frames;
    mEvents.Clear();
    mInputChanges->Clear();
}

// The host's transport, or a running sample count when it gives none.
void Vst3ToVst2Adapter::UpdateProcessContext()
{
    // Starts from an empty state, so a field the host no longer reports is not taken as valid from
    // the block before.
    mContext = ProcessContext{};
    mContext.sampleRate = mSampleRate;
    mContext.projectTimeSamples = mSamplePosition;
    const VstTimeInfo* time = mHost ? reinterpret_cast<const VstTimeInfo*>(
                                          mHost(&mEffect, audioMasterGetTime, 0, kWantedTimeInfo, nullptr, 0.f))
                                    : nullptr;
    // With no answer, the processor gets just the sample rate and the running count, with no flag
    // set.
    if (!time)
        return;
    const VstInt32 flags = time->flags;
    mContext.projectTimeSamples = static_cast<int64>(time->samplePos);
    if (flags & kVstTransportPlaying)
        mContext.state |= ProcessContext::kPlaying;
    if (flags & kVstTransportCycleActive)
        mContext.state |= ProcessContext::kCycleActive;
    if (flags & kVstTransportRecording)
        mContext.state |= ProcessContext::kRecording;
    // VST2 and VST3 number these flags differently, so each is translated on its own, and a field
    // is marked valid only together with its value.
    if (flags & kVstNanosValid) {
        mContext.systemTime = static_cast<int64>(time->nanoSeconds);
        mContext.state |= ProcessContext::kSystemTimeValid;
    }
    if (flags & kVstPpqPosValid) {
        mContext.projectTimeMusic = time->ppqPos;
        mContext.state |= ProcessContext::kProjectTimeMusicValid;
    }
    // A tempo of 0 counts as not given, even if the host flags it as valid. The time signature
    // below is treated alike.
    if ((flags & kVstTempoValid) && time->tempo > 0) {
        mContext.tempo = time->tempo;
        mContext.state |= ProcessContext::kTempoValid;
    }
    if (flags & kVstBarsValid) {
        mContext.barPositionMusic = time->barStartPos;
        mContext.state |= ProcessContext::kBarPositionValid;
    }
    if (flags & kVstCyclePosValid) {
        mContext.cycleStartMusic = time->cycleStartPos;
        mContext.cycleEndMusic = time->cycleEndPos;
        mContext.state |= ProcessContext::kCycleValid;
    }
    if ((flags & kVstTimeSigValid) && time->timeSigNumerator > 0 && time->timeSigDenominator > 0) {
        mContext.timeSigNumerator = time->timeSigNumerator;
        mContext.timeSigDenominator = time->timeSigDenominator;
        mContext.state |= ProcessContext::kTimeSigValid;
    }
    if (flags & kVstClockValid) {
        mContext.samplesToNextClock = time->samplesToNextClock;
        mContext.state |= ProcessContext::kClockValid;
    }
}

// The newest values set from other threads enter the block at its start; what does not fit
// waits for the next block.
void Vst3ToVst2Adapter::DrainProcessorQueue()
{
    // The result of AddChange goes back to the queue: false leaves the slot marked as changed for
    // the next block.
    mToProcessor.TakeChanged(
        [this](std::size_t slot, double value) { return mInputChanges->AddChange(mSlotIds[slot], 0, value); });
}

// The events and changes of [start, start + length); the last slice also takes what lies beyond
// the block, at its last sample.
void Vst3ToVst2Adapter::FillSlice(VstInt32 start, VstInt32 length, bool last)
{
    const VstInt32 end = start + length;
    // In a slice from 512 with length 512, offset 600 belongs to it and becomes 88. In a last
    // slice from 1024 with length 176, an offset of 2000 is still taken and becomes 175. Without
    // that, late events would be lost, since Render clears the lists at its end.
    const auto inSlice = [&](int32 offset) { return offset >= start && (offset < end || last); };
    const auto local = [&](int32 offset) { return std::min(offset - start, length - 1); };

    mSliceEvents.Clear();
    for (int32 i = 0, n = mEvents.getEventCount(); i < n; ++i) {
        Event e;
        // getEvent fills a copy, so the new offset below does not alter the list that later slices
        // read.
        if (mEvents.getEvent(i, e) != kResultOk || !inSlice(e.sampleOffset))
            continue;
        e.sampleOffset = local(e.sampleOffset);
        mSliceEvents.addEvent(e);
    }
    mSliceChanges->Clear();
    // Each queue holds the points of one parameter. A queue with no point in this slice adds
    // nothing to mSliceChanges.
    for (int32 q = 0, n = mInputChanges->getParameterCount(); q < n; ++q) {
        IParamValueQueue* queue = mInputChanges->getParameterData(q);
        if (!queue)
            continue;
        for (int32 p = 0, points = queue->getPointCount(); p < points; ++p) {
            int32 offset = 0;
            ParamValue value = 0;
            if (queue->getPoint(p, offset, value) == kResultOk && inSlice(offset))
                mSliceChanges->AddChange(queue->getParameterId(), local(offset), value);
        }
    }
}

// What the processor reports goes to the controller (through the pump), to getParameter and,
// for parameters the host may automate, to the host's automation.
void Vst3ToVst2Adapter::ForwardOutputChanges()
{
    for (int32 q = 0, n = mOutputChanges->getParameterCount(); q < n; ++q) {
        IParamValueQueue* queue = mOutputChanges->getParameterData(q);
        const int32 points = queue ? queue->getPointCount() : 0;
        if (points <= 0)
            continue;
        // Only the last point is passed on. It is where the parameter stands at the end of the
        // slice, and the steps before it matter to neither the controller nor the host.
        int32 offset = 0;
        ParamValue value = 0;
        if (queue->getPoint(points - 1, offset, value) != kResultOk)
            continue;
        const ParamID id = queue->getParameterId();
        // Queued before the index test, so the controller also hears of parameters the host does
        // not list.
        QueueForController(id, value);
        const VstInt32 index = IndexOf(id);
        if (index < 0)
            continue;
        mValues[static_cast<size_t>(index)].store(static_cast<float>(value), std::memory_order_relaxed);
        // A change the processor made to a parameter the host may automate is recorded by it.
        const auto slot = mSlotOfId.find(id);
        // Read-only parameters only report something, such as a meter, so they are not automation.
        // The value is just stored here; the pump sends it later, away from the audio thread.
        if (!(mParameters[static_cast<size_t>(index)].flags & ParameterInfo::kIsReadOnly) && slot != mSlotOfId.end())
            mToHostAutomation.Store(slot->second, value);
    }
}

} // namespace Tessoly::Vst2
