/*
 * Hosts one VST3 plug-in: creates its processor and controller, wires them together, feeds them
 * audio and parameter changes, and passes the plug-in's edits to the owner. The constructor does
 * the whole set-up and the destructor undoes it. On the audio thread a block goes through
 * BeginBlock, SetBuffers, Process and EndBlock in that order, while the main thread calls OnTimer.
 * The two sides meet in three parameter rings, the published MIDI tables and a few atomics. Once
 * constructed, changes to the process setup or the buses run with the owner's audio gate closed,
 * if there is an owner.
 */
#include "plugbridge/src/vst3/CVST3Loader.h"

#include "plugbridge/src/Plugbridge_Parameters.h"

#include "basictools/CLog.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Tessoly::Plugbridge {

using namespace Steinberg;

namespace {
constexpr int32 kMaxPointsPerQueue = 64;
constexpr int32 kProgramChangeFlag = Vst::ParameterInfo::kIsProgramChange;
constexpr int32 kDefaultActiveFlag = Vst::BusInfo::kDefaultActive;
// Width of the bus mask and the silence flags. Shifting a 64-bit value by 64 or more is undefined,
// so the shifts below are guarded by it.
constexpr int kMaskBits = 64;

// A successful query adds a reference that the caller must give back. A null object or an
// unsupported interface gives null.
template <class I>
I* QueryFace(FUnknown* object)
{
    I* face = nullptr;
    if (object != nullptr && object->queryInterface(I::iid, reinterpret_cast<void**>(&face)) != kResultOk)
        face = nullptr;
    return face;
}

template <class I>
void ReleaseFace(I*& face)
{
    if (face != nullptr)
        face->release();
    face = nullptr;
}
} // namespace

// Takes over the caller's reference to the factory and releases it after the set-up. The
// program-change table is filled before the null test, so it reads as unmapped even when nothing
// is created.
CVST3Loader::CVST3Loader(IPluginFactory* factory, const PClassInfo& classInfo, Plugbridge_Parameters* owner)
    : mOwner(owner)
{
    mProgramChange.fill(kNoParameter);
    if (factory == nullptr)
        return;
    CreateInstances(factory, classInfo);
    Init();
    factory->release();
}

// Looks for the controller first on the processor object itself, for plug-ins that are both in
// one, then creates the class the component names. The controller may stay null, and the plug-in
// then runs without one.
void CVST3Loader::CreateInstances(IPluginFactory* factory, const PClassInfo& classInfo)
{
    if (factory->createInstance(classInfo.cid, Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor)) !=
        kResultOk)
        mProcessor = nullptr;
    if (mProcessor == nullptr)
        return;
    mController = QueryFace<Vst::IEditController>(mProcessor);
    if (mController != nullptr)
        return;
    if (auto* component = QueryFace<Vst::IComponent>(mProcessor)) {
        TUID controllerId;
        if (component->getControllerClassId(controllerId) == kResultOk &&
            factory->createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&mController)) !=
                kResultOk)
            mController = nullptr;
        component->release();
    }
}

// Brings the plug-in up in a fixed order: initialize, connect, hand over the state, set up
// processing, arrange the buses, activate. After an early false return, the flags set so far tell
// the destructor what to undo.
bool CVST3Loader::Init()
{
    std::printf("Init\n");
    mComponent = QueryFace<Vst::IComponent>(mProcessor);
    if (mComponent == nullptr)
        return false;
    if (mController != nullptr) {
        mUnitInfo = QueryFace<Vst::IUnitInfo>(mController);
        mMidiMapping = QueryFace<Vst::IMidiMapping>(mController);
    }
    mComponentInitialised = true;
    if (mComponent->initialize(static_cast<Vst::IHostApplication*>(this)) != kResultOk)
        return false;
    if (mController != nullptr) {
        auto* ownFace = QueryFace<Vst::IEditController>(mComponent);
        // When component and controller are one object the two pointers are equal. Such an object
        // must not be initialized twice, connected to itself or, in the destructor, terminated
        // twice.
        const bool separate = ownFace != mController;
        ReleaseFace(ownFace);
        if (separate) {
            mControllerInitialised = true;
            if (mController->initialize(static_cast<Vst::IHostApplication*>(this)) != kResultOk)
                return false;
        }
        mController->setComponentHandler(this);
        auto* a = QueryFace<Vst::IConnectionPoint>(mComponent);
        auto* b = QueryFace<Vst::IConnectionPoint>(mController);
        if (a != nullptr && b != nullptr && separate) {
            a->connect(b);
            b->connect(a);
            mConnected = true;
        }
        ReleaseFace(a);
        ReleaseFace(b);
        // The controller learns the component's current values through this stream. Writing leaves
        // the position at the end, so it must go back to 0 before the controller reads.
        auto* stream = new MemoryStream();
        if (mComponent->getState(stream) == kResultOk) {
            stream->seek(0, IBStream::kIBSeekSet, nullptr);
            mController->setComponentState(stream);
        }
        stream->release();
    }
    ApplyProcessSetup(kInitialSampleRate, kInitialMaxBlock);
    // Must come before BuildMidiMappingTables, which checks ids against the parameter count set
    // here.
    BuildProgramChangeTable();
    SetupBuses();
    mComponent->setActive(true);
    mActive = true;
    BuildMidiMappingTables();
    return true;
}

// Stops processing, deactivates, disconnects, terminates and only then releases, because each
// earlier step still calls through the interface pointers. The controller loses its component
// handler before it is terminated, since this object is going away.
CVST3Loader::~CVST3Loader()
{
    if (mProcessor != nullptr && mProcessing.load())
        mProcessor->setProcessing(false);
    if (mComponent != nullptr && mActive)
        mComponent->setActive(false);
    mActive = false;
    std::printf("Delete\n");
    mInputBuses = {};
    mOutputBuses = {};
    if (mConnected) {
        auto* a = QueryFace<Vst::IConnectionPoint>(mComponent);
        auto* b = QueryFace<Vst::IConnectionPoint>(mController);
        if (a != nullptr && b != nullptr) {
            a->disconnect(b);
            b->disconnect(a);
        }
        ReleaseFace(a);
        ReleaseFace(b);
    }
    if (mController != nullptr) {
        mController->setComponentHandler(nullptr);
        if (mControllerInitialised)
            mController->terminate();
    }
    if (mComponent != nullptr && mComponentInitialised)
        mComponent->terminate();
    ReleaseFace(mUnitInfo);
    ReleaseFace(mMidiMapping);
    ReleaseFace(mController);
    ReleaseFace(mComponent);
    ReleaseFace(mProcessor);
}

// ---- set-up -------------------------------------------------------------------------------

void CVST3Loader::ApplyProcessSetup(double sampleRate, int32 maxBlock)
{
    // The negated comparison refuses a NaN rate along with zero and negative ones.
    if (mProcessor == nullptr || !(sampleRate > 0) || maxBlock <= 0)
        return;
    // VST3 allows setupProcessing only while the component is inactive, so an active one is
    // stopped, reconfigured and activated again. Processing stays off until the next Process turns
    // it on.
    const bool wasActive = mActive;
    if (wasActive) {
        if (mProcessing.exchange(false))
            mProcessor->setProcessing(false);
        mComponent->setActive(false);
        mActive = false;
    }
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate};
    mProcessor->setupProcessing(setup);
    // SetBuffers hands these out for channels without a host buffer, so each must span a full
    // block. Resizing may move them, so SetBuffers has to run again before the next Process.
    mSilentInput.assign(static_cast<size_t>(maxBlock), 0.f);
    mDiscardedOutput.assign(static_cast<size_t>(maxBlock), 0.f);
    mSetupRate.store(sampleRate);
    mSetupMaxBlock.store(maxBlock);
    if (wasActive) {
        mComponent->setActive(true);
        mActive = true;
    }
}

void CVST3Loader::SetupProcessing(double sampleRate, int32 maxBlock)
{
    // An unchanged setup returns here, which spares the plug-in a needless stop and restart.
    if (sampleRate == mSetupRate.load() && maxBlock == mSetupMaxBlock.load())
        return;
    CLog::GetInstance()->Info("fakehost", "setupProcessing ", sampleRate, " Hz, at most ", maxBlock, " samples");
    if (mOwner == nullptr) {
        ApplyProcessSetup(sampleRate, maxBlock);
        return;
    }
    AudioGate::Closed closed(mOwner->Gate());
    ApplyProcessSetup(sampleRate, maxBlock);
}

// Only leaves a note for OnTimer. Of several requests between two ticks, the last one wins.
void CVST3Loader::RequestSampleRate(double sampleRate) { mRequestedRate.store(sampleRate); }

// Sizes the rings and change lists by the parameter count, then follows each MIDI channel to its
// unit and on to the unit's first program-change parameter. If channel 3 belongs to unit 7, which
// has a program list, and parameter 120 is the program change of unit 7, entry 3 becomes 120.
void CVST3Loader::BuildProgramChangeTable()
{
    mParameterCount = mController != nullptr ? std::max(mController->getParameterCount(), 0) : 0;
    mProcessorRing.Resize(mParameterCount);
    mOutputRing.Resize(mParameterCount);
    mControllerRing.Resize(mParameterCount);
    mInputChanges = Vst3::Host::ParameterChanges(std::max(mParameterCount, 1), kMaxPointsPerQueue);
    mOutputChanges = Vst3::Host::ParameterChanges(std::max(mParameterCount, 1), kMaxPointsPerQueue);

    std::vector<Vst::ParameterInfo> programChanges;
    for (int32 i = 0; i < mParameterCount; ++i) {
        Vst::ParameterInfo info{};
        if (mController->getParameterInfo(i, info) == kResultOk && (info.flags & kProgramChangeFlag) != 0)
            programChanges.push_back(info);
    }
    for (int c = 0; c < kMidiChannels; ++c) {
        mProgramChange[static_cast<size_t>(c)] = kNoParameter;
        Vst::UnitID unit = 0;
        if (mUnitInfo == nullptr || mUnitInfo->getUnitByBus(Vst::kEvent, Vst::kInput, 0, c, unit) != kResultOk)
            continue;
        for (int32 u = 0; u < mUnitInfo->getUnitCount(); ++u) {
            Vst::UnitInfo info{};
            if (mUnitInfo->getUnitInfo(u, info) != kResultOk || info.id != unit)
                continue;
            if (info.programListId != Vst::kNoProgramListId)
                for (const auto& p : programChanges)
                    if (p.unitId == unit) {
                        mProgramChange[static_cast<size_t>(c)] = static_cast<int32>(p.id);
                        break;
                    }
            // The channel's unit has been found, so the search ends even without a program list or
            // a matching parameter; the entry then stays kNoParameter.
            break;
        }
    }
}

void CVST3Loader::BuildMidiMappingTables()
{
    if (mMidiMapping == nullptr)
        return;
    // Each entry is written before Publish, unmapped ones as kNoParameter, so no assignment from
    // an earlier build is left. BeginBlock acquires the tables for a whole block.
    MidiTable& table = mMidiTables.BeginUpdate();
    for (int c = 0; c < kMidiChannels; ++c)
        for (int k = 0; k < kMidiTableEntries; ++k) {
            Vst::ParamID id = 0;
            const bool mapped = mMidiMapping->getMidiControllerAssignment(
                                    0, static_cast<int16>(c), static_cast<Vst::CtrlNumber>(k), id) == kResultOk;
            // Only ids the controller publishes reach the tables.
            table[static_cast<size_t>(c)][static_cast<size_t>(k)] =
                mapped && id < static_cast<Vst::ParamID>(mParameterCount) ? static_cast<int32>(id) : kNoParameter;
        }
    mMidiTables.Publish();
}

// Activates the main buses of one direction and turns off auxiliary ones that are on by default.
// The mask marks the buses that take host channels: main, auxiliary, main gives bits 0 and 2, so
// 5. A main bus at index 64 or above is activated but has no bit, and SetBuffers treats it as
// unbound.
void CVST3Loader::ActivateMainBuses(Vst::BusDirection direction, BusSet& set)
{
    set.mask = 0;
    const int32 count = mComponent->getBusCount(Vst::kAudio, direction);
    set.buffers.assign(static_cast<size_t>(std::max(count, 0)), Vst::AudioBusBuffers{});
    set.channels.assign(set.buffers.size(), {});
    for (int32 i = 0; i < count; ++i) {
        Vst::BusInfo info{};
        if (mComponent->getBusInfo(Vst::kAudio, direction, i, info) != kResultOk)
            continue;
        auto& channels = set.channels[static_cast<size_t>(i)];
        channels.assign(static_cast<size_t>(std::max(info.channelCount, 0)), nullptr);
        set.buffers[static_cast<size_t>(i)].numChannels = static_cast<int32>(channels.size());
        // The bus keeps a pointer into this vector. SetBuffers may rewrite the entries, but
        // resizing the vector would require setting the pointer again.
        set.buffers[static_cast<size_t>(i)].channelBuffers32 = channels.empty() ? nullptr : channels.data();
        if (info.busType == Vst::kMain) {
            mComponent->activateBus(Vst::kAudio, direction, i, true);
            if (i < kMaskBits)
                set.mask |= uint64_t{1} << i;
        } else if ((info.flags & kDefaultActiveFlag) != 0) {
            mComponent->activateBus(Vst::kAudio, direction, i, false);
        }
    }
}

void CVST3Loader::SetupBuses()
{
    if (mComponent == nullptr)
        return;
    ActivateMainBuses(Vst::kInput, mInputBuses);
    ActivateMainBuses(Vst::kOutput, mOutputBuses);
    // The process data points into the vectors just rebuilt, so it is filled anew; the old
    // pointers would dangle.
    mProcessData = Vst::ProcessData{};
    mProcessData.processMode = Vst::kRealtime;
    mProcessData.symbolicSampleSize = Vst::kSample32;
    mProcessData.numInputs = static_cast<int32>(mInputBuses.buffers.size());
    mProcessData.inputs = mInputBuses.buffers.empty() ? nullptr : mInputBuses.buffers.data();
    mProcessData.numOutputs = static_cast<int32>(mOutputBuses.buffers.size());
    mProcessData.outputs = mOutputBuses.buffers.empty() ? nullptr : mOutputBuses.buffers.data();
    mProcessData.processContext = &mContext;
    const bool eventInput = mComponent->getBusCount(Vst::kEvent, Vst::kInput) > 0;
    const bool eventOutput = mComponent->getBusCount(Vst::kEvent, Vst::kOutput) > 0;
    if (eventInput && mInputEvents == nullptr)
        mInputEvents = std::make_unique<Vst3::Host::EventList>(kMaxEvents);
    else if (!eventInput)
        mInputEvents.reset();
    if (eventOutput && mOutputEvents == nullptr)
        mOutputEvents = std::make_unique<Vst3::Host::EventList>(kMaxEvents);
    else if (!eventOutput)
        mOutputEvents.reset();
}

// The bus layout is rebuilt with the component inactive. The lambda lets the same steps run with
// the gate closed or, without an owner, directly.
void CVST3Loader::RebuildBuses()
{
    auto rebuild = [this] {
        const bool wasActive = mActive;
        if (wasActive) {
            if (mProcessing.exchange(false))
                mProcessor->setProcessing(false);
            mComponent->setActive(false);
        }
        SetupBuses();
        if (wasActive)
            mComponent->setActive(true);
    };
    if (mOwner == nullptr) {
        rebuild();
        return;
    }
    AudioGate::Closed closed(mOwner->Gate());
    rebuild();
}

// ---- audio thread -------------------------------------------------------------------------

bool CVST3Loader::OnAudioThread() const { return mAudioThread.load() == std::this_thread::get_id(); }

// Opens a block. The stored thread id lets restartComponent recognise calls made during the block,
// and queued changes move from the ring to the input list for the next Process. EndBlock must
// follow, to release the tables and clear the id.
void CVST3Loader::BeginBlock()
{
    mAudioThread.store(std::this_thread::get_id());
    mBlockTables = mMidiTables.Acquire();
    ParameterChange change;
    while (mProcessorRing.Pop(change))
        if (change.id < static_cast<uint32>(mParameterCount))
            mInputChanges.AddChange(change.id, change.offset, change.value);
}

void CVST3Loader::EndBlock()
{
    mBlockTables = nullptr;
    mMidiTables.Release();
    mAudioThread.store(std::thread::id{});
}

// Deals the host's flat channel list out to the main buses in bus order; channels left over get
// the silent or the discard buffer. With one host input and a stereo main bus, channel 0 reads
// inputs[0] + offset, channel 1 reads silence, and silenceFlags becomes 2.
void CVST3Loader::SetBuffers(float* const* inputs, int inputCount, float* const* outputs, int outputCount, int32 offset)
{
    int next = 0;
    for (size_t i = 0; i < mInputBuses.buffers.size(); ++i) {
        const bool bound = i < kMaskBits && (mInputBuses.mask >> i & 1u) != 0;
        auto& bus = mInputBuses.buffers[i];
        bus.silenceFlags = 0;
        for (size_t c = 0; c < mInputBuses.channels[i].size(); ++c) {
            float* source = bound && inputs != nullptr && next < inputCount ? inputs[next++] : nullptr;
            // The silent buffer is not shifted by the offset: it is one maximum block long, so a
            // later start could run past its end.
            mInputBuses.channels[i][c] = source != nullptr ? source + offset : mSilentInput.data();
            if (source == nullptr && c < kMaskBits)
                bus.silenceFlags |= uint64_t{1} << c;
        }
    }
    next = 0;
    for (size_t i = 0; i < mOutputBuses.buffers.size(); ++i) {
        const bool bound = i < kMaskBits && (mOutputBuses.mask >> i & 1u) != 0;
        mOutputBuses.buffers[i].silenceFlags = 0;
        for (size_t c = 0; c < mOutputBuses.channels[i].size(); ++c) {
            float* target = bound && outputs != nullptr && next < outputCount ? outputs[next++] : nullptr;
            mOutputBuses.channels[i][c] = target != nullptr ? target + offset : mDiscardedOutput.data();
        }
    }
}

void CVST3Loader::Process(int32 samples)
{
    if (mProcessor == nullptr || !mActive)
        return;
    samples = std::clamp(samples, 0, mSetupMaxBlock.load());
    // The exchange sends setProcessing(true) only on the first block after a stop, not on each
    // one.
    if (!mProcessing.exchange(true))
        mProcessor->setProcessing(true);
    mProcessData.numSamples = samples;
    mProcessData.inputEvents = mInputEvents.get();
    mProcessData.outputEvents = mOutputEvents.get();
    mProcessData.inputParameterChanges = &mInputChanges;
    mProcessData.outputParameterChanges = &mOutputChanges;
    mOutputChanges.Clear();
    mProcessor->process(mProcessData);
    // The plug-in's parameter output goes into a ring because the controller is set in OnTimer,
    // not on the audio thread.
    for (int32 q = 0; q < mOutputChanges.getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = mOutputChanges.getParameterData(q);
        if (queue == nullptr)
            continue;
        for (int32 p = 0; p < queue->getPointCount(); ++p) {
            int32 offset = 0;
            Vst::ParamValue value = 0;
            if (queue->getPoint(p, offset, value) == kResultOk)
                mOutputRing.Push({queue->getParameterId(), value, offset});
        }
    }
    // Cleared after use so that the next call does not replay the same input. Output events are
    // dropped here.
    mInputChanges.Clear();
    if (mInputEvents != nullptr)
        mInputEvents->Clear();
    if (mOutputEvents != nullptr)
        mOutputEvents->Clear();
}

// ---- main thread --------------------------------------------------------------------------

void CVST3Loader::AddInputChange(Vst::ParamID id, double value, int32 offset)
{
    // Each change has two readers: OnTimer takes this copy for the controller, BeginBlock the
    // other for the processor.
    mControllerRing.Push({id, value, offset});
    mProcessorRing.Push({id, value, offset});
}

void CVST3Loader::OnTimer()
{
    // Reading and clearing in one step keeps a request that arrives meanwhile for the next tick.
    // Zero means no request.
    const double rate = mRequestedRate.exchange(0.0);
    if (rate > 0)
        SetupProcessing(rate, mSetupMaxBlock.load());
    const int32 restart = mPendingRestart.exchange(0);
    if (restart != 0)
        restartComponent(restart);
    if (mController == nullptr)
        return;
    ParameterChange change;
    // Output values go first, so an edit wins within a tick: with 0.3 from the processor and 0.8
    // from an edit of the same parameter, the controller ends at 0.8.
    while (mOutputRing.Pop(change))
        mController->setParamNormalized(change.id, change.value);
    while (mControllerRing.Pop(change))
        mController->setParamNormalized(change.id, change.value);
}

std::string CVST3Loader::DecimalId(Vst::ParamID id) const { return std::to_string(id); }

tresult PLUGIN_API CVST3Loader::getName(Vst::String128) { return kResultFalse; }

// Offers just the two host objects plug-ins use to exchange messages, and only when class and
// interface ids agree. For other ids the result pointer is null.
tresult PLUGIN_API CVST3Loader::createInstance(TUID cid, TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    const FUID classId = FUID::fromTUID(cid);
    const FUID interfaceId = FUID::fromTUID(iid);
    if (classId == Vst::IMessage::iid && interfaceId == Vst::IMessage::iid) {
        *obj = static_cast<Vst::IMessage*>(new Vst::HostMessage());
        return kResultTrue;
    }
    if (classId == Vst::IAttributeList::iid && interfaceId == Vst::IAttributeList::iid) {
        *obj = static_cast<Vst::IAttributeList*>(new Vst::HostAttributeList());
        return kResultTrue;
    }
    return kResultFalse;
}

tresult PLUGIN_API CVST3Loader::beginEdit(Vst::ParamID id)
{
    if (mOwner != nullptr)
        mOwner->TouchParameter(DecimalId(id).c_str());
    return kResultOk;
}

tresult PLUGIN_API CVST3Loader::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
    // The owner knows its parameters by the decimal text of the id, so 42 becomes "42".
    if (mOwner != nullptr)
        mOwner->SetParameterNormalizedValue(DecimalId(id).c_str(), value);
    // Offset 0 places the edit at the start of the block that picks it up.
    AddInputChange(id, value, 0);
    return kResultOk;
}

tresult PLUGIN_API CVST3Loader::endEdit(Vst::ParamID id)
{
    if (mOwner != nullptr)
        mOwner->ReleaseParameter(DecimalId(id).c_str());
    return kResultOk;
}

// Bus and MIDI-assignment changes are rebuilt at once, unless the call comes from inside a block.
// The flags are then collected in mPendingRestart until OnTimer calls this again, and the caller
// gets kResultOk either way. Value and title changes are acknowledged without further work here; a
// call with none of the tested flags gets kResultFalse.
tresult PLUGIN_API CVST3Loader::restartComponent(int32 flags)
{
    const int32 rebuilds = flags & (Vst::kIoChanged | Vst::kMidiCCAssignmentChanged);
    if (rebuilds != 0 && OnAudioThread()) {
        // Never in the middle of a block: the next timer tick applies it.
        mPendingRestart.fetch_or(rebuilds);
    } else {
        if ((flags & Vst::kIoChanged) != 0)
            RebuildBuses();
        if ((flags & Vst::kMidiCCAssignmentChanged) != 0)
            BuildMidiMappingTables();
    }
    if ((flags & Vst::kMidiCCAssignmentChanged) != 0)
        return kResultOk;
    if ((flags & (Vst::kIoChanged | Vst::kParamValuesChanged | Vst::kParamTitlesChanged)) != 0)
        return kResultOk;
    if ((flags & Vst::kLatencyChanged) != 0 && mProcessor != nullptr)
        return kResultOk;
    return kResultFalse;
}

tresult PLUGIN_API CVST3Loader::notifyUnitSelection(Vst::UnitID) { return kResultOk; }
tresult PLUGIN_API CVST3Loader::notifyProgramListChange(Vst::ProgramListID, int32) { return kResultOk; }

tresult PLUGIN_API CVST3Loader::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // Each interface is a different base of this object, so each cast names its own; FUnknown is
    // answered through IHostApplication.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid)) {
        *obj = static_cast<Vst::IHostApplication*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid)) {
        *obj = static_cast<Vst::IComponentHandler*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Vst::IUnitHandler::iid)) {
        *obj = static_cast<Vst::IUnitHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Tessoly::Plugbridge
