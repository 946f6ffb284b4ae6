// The adapter's creation and teardown: the class's component and controller made, connected and
// read into the effect, and released again each on its own.
#include "platform/vst2/Vst3ToVst2Adapter.h"

#include "platform/vst2/Vst2HostApplication.h"
#include "platform/vst2/Vst2QueuedConnection.h"
#include "platform/vst2/Vst2Text.h"

#include "basictools/CLog.h"

#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst2 {

namespace {

// A successful queryInterface hands over a reference, so each non-null result has to be released
// by the caller. A null object is allowed and gives null.
template <class Interface>
Interface* Query(FUnknown* object)
{
    void* result = nullptr;
    if (object && object->queryInterface(Interface::iid, &result) == kResultOk)
        return static_cast<Interface*>(result);
    return nullptr;
}

// Takes the pointer by reference and clears it, so a later teardown step sees that the object is
// gone.
template <class Interface>
void Release(Interface*& object)
{
    if (object)
        object->release();
    object = nullptr;
}

// The length is bounded by the field's size because a factory may fill a field completely and
// leave no terminator.
std::string ClassText(const char* text, std::size_t capacity) { return std::string(text, strnlen(text, capacity)); }
} // namespace

// ---- creation ---------------------------------------------------------------------------------

Vst3ToVst2Adapter* Vst3ToVst2Adapter::Create(IPluginFactory* factory, const TUID classId, VstInt32 uniqueId,
                                             audioMasterCallback host)
{
    if (!factory)
        return nullptr;
    Vst3ToVst2Adapter* adapter = nullptr;
    try {
        adapter = new Vst3ToVst2Adapter(factory, classId, uniqueId, host);
    } catch (...) {
        // When construction throws, the destructor does not run, so the factory reference is given
        // back here. Once the adapter exists, Teardown releases it instead.
        factory->release();
        return nullptr;
    }
    bool built = false;
    try {
        built = adapter->Build();
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("init", ZEM_LOG_LOCATION, "VST2 effect could not be built: ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("init", ZEM_LOG_LOCATION, "VST2 effect could not be built");
    }
    if (!built) {
        // Also cleans up a half-built adapter: Teardown checks the pointers, so it handles a Build
        // that stopped at any stage.
        delete adapter;
        return nullptr;
    }
    return adapter;
}

Vst3ToVst2Adapter::Vst3ToVst2Adapter(IPluginFactory* factory, const TUID classId, VstInt32 uniqueId,
                                     audioMasterCallback host)
    : mHost(host), mFactory(factory)
{
    // Only fills in the effect's identity and entry points; no factory or plug-in call is made
    // before Build. The channel, parameter and program counts stay zero until FillEffect.
    std::memcpy(mClassId, classId, sizeof(TUID));
    mEffect.magic = kEffectMagic;
    mEffect.object = this;
    mEffect.uniqueID = uniqueId;
    mEffect.ioRatio = 1.f;
    mEffect.dispatcher = &DispatcherProc;
    mEffect.process = &ProcessAccumulatingProc;
    mEffect.processReplacing = &ProcessReplacingProc;
    mEffect.processDoubleReplacing = &ProcessDoubleProc;
    mEffect.setParameter = &SetParameterProc;
    mEffect.getParameter = &GetParameterProc;
}

Vst3ToVst2Adapter::~Vst3ToVst2Adapter()
{
    // A destructor is noexcept by default, so an exception leaving Teardown would end the process.
    try {
        Teardown();
    } catch (...) {}
    mEffect.magic = 0;
    mEffect.object = nullptr;
}

bool Vst3ToVst2Adapter::Build()
{
    ReadClassInfo();

    // Some hosts name themselves only through their vendor string.
    char hostName[256] = {};
    // Both a zero result and an empty string count as no product name. The buffer is wiped before
    // the second query so that no remains of the first can show through.
    if (mHost && (!mHost(nullptr, audioMasterGetProductString, 0, 0, hostName, 0.f) || !hostName[0])) {
        std::memset(hostName, 0, sizeof(hostName));
        mHost(nullptr, audioMasterGetVendorString, 0, 0, hostName, 0.f);
    }
    // Ends the string even if the host used all 256 bytes.
    hostName[sizeof(hostName) - 1] = '\0';
    mHostContext = std::make_unique<Vst2HostApplication>(hostName[0] ? hostName : "VST2 Host");

    // Held until Build returns, because the steps below enter the controller. Their order counts:
    // the component and controller must exist before they are synchronised, and the buses,
    // parameters and programs must be read before FillEffect copies their counts.
    ControllerScope scope(*this);
    if (!CreateComponentAndController())
        return false;
    ConnectAndSync();
    SetUpBuses();
    ReadParameters();
    ReadPrograms();
    RebuildMidiTable();
    FillEffect();
    PumpControllerLocked(true);
    // Comes last, so the pump thread starts on filled tables and a completed effect.
    StartPump();
    return true;
}

void Vst3ToVst2Adapter::ReadClassInfo()
{
    PFactoryInfo factoryInfo;
    // The factory's vendor is the default; a class that names its own replaces it below.
    if (mFactory->getFactoryInfo(&factoryInfo) == kResultOk)
        mVendor = ClassText(factoryInfo.vendor, PFactoryInfo::kNameSize);

    const FUID wanted = FUID::fromTUID(mClassId);
    const int32 count = mFactory->countClasses();
    // Only the second factory interface tells a class's vendor, version and sub-categories.
    // Without it the loop below finds just the name, mVersion stays empty and packs to 0, and
    // mIsInstrument stays false.
    if (auto* factory2 = Query<IPluginFactory2>(mFactory)) {
        for (int32 i = 0; i < count; ++i) {
            PClassInfo2 info;
            if (factory2->getClassInfo2(i, &info) != kResultOk || FUID::fromTUID(info.cid) != wanted)
                continue;
            mName = ClassText(info.name, PClassInfo::kNameSize);
            const std::string vendor = ClassText(info.vendor, PClassInfo2::kVendorSize);
            if (!vendor.empty())
                mVendor = vendor;
            mVersion = ClassText(info.version, PClassInfo2::kVersionSize);
            // Sub-categories are one string joined by bars, such as "Instrument|Synth", hence the
            // search for a substring.
            mIsInstrument =
                ClassText(info.subCategories, PClassInfo2::kSubCategoriesSize).find("Instrument") != std::string::npos;
            break;
        }
        factory2->release();
    }
    if (mName.empty()) {
        for (int32 i = 0; i < count; ++i) {
            PClassInfo info;
            if (mFactory->getClassInfo(i, &info) == kResultOk && FUID::fromTUID(info.cid) == wanted) {
                mName = ClassText(info.name, PClassInfo::kNameSize);
                break;
            }
        }
    }
}

bool Vst3ToVst2Adapter::CreateComponentAndController()
{
    void* object = nullptr;
    if (mFactory->createInstance(mClassId, IComponent::iid, &object) != kResultOk || !object) {
        CLog::GetInstance()->Error("init", ZEM_LOG_LOCATION, "VST2 effect: the factory could not create the class ",
                                   mName);
        return false;
    }
    mComponent = static_cast<IComponent*>(object);
    if (mComponent->initialize(mHostContext.get()) != kResultOk) {
        CLog::GetInstance()->Error("init", ZEM_LOG_LOCATION, "VST2 effect: the component did not initialise");
        // Released and cleared at once, so that Teardown does not call terminate on a component
        // whose initialize failed. The failure below differs: that component is initialised and is
        // left for Teardown to terminate.
        mComponent->release();
        mComponent = nullptr;
        return false;
    }
    mProcessor = Query<IAudioProcessor>(mComponent);
    if (!mProcessor) {
        CLog::GetInstance()->Error("init", ZEM_LOG_LOCATION, "VST2 effect: the component is no audio processor");
        return false;
    }

    // A class may implement the controller in the same object. The flag then keeps that object
    // from being initialised or terminated twice and from being connected to itself.
    mController = Query<IEditController>(mComponent);
    mControllerIsComponent = mController != nullptr;
    if (!mController) {
        TUID controllerId;
        // A separate controller is optional: if it is not named, not created or does not
        // initialise, the effect is still built, with an empty parameter list.
        if (mComponent->getControllerClassId(controllerId) == kResultOk &&
            mFactory->createInstance(controllerId, IEditController::iid, &object) == kResultOk && object) {
            mController = static_cast<IEditController*>(object);
            if (mController->initialize(mHostContext.get()) != kResultOk) {
                CLog::GetInstance()->Error("init", ZEM_LOG_LOCATION,
                                           "VST2 effect: the controller did not initialise; no parameters");
                mController->release();
                mController = nullptr;
            }
        }
    }
    if (!mController)
        return true;

    // The adapter keeps the creation reference until Teardown. The two interfaces queried next are
    // optional and may stay null, which ReadPrograms and RebuildMidiTable check.
    mHandler = new Vst2ComponentHandler(this);
    mController->setComponentHandler(mHandler);
    mMidiMapping = Query<IMidiMapping>(mController);
    mUnitInfo = Query<IUnitInfo>(mController);
    return true;
}

// The controller follows the component's state before the two are connected, so that what the
// connection sets up (a default preset, say) is not undone by the older component state.
void Vst3ToVst2Adapter::ConnectAndSync()
{
    if (!mController || mControllerIsComponent)
        return;
    MemoryStream state;
    if (mComponent->getState(&state) == kResultOk) {
        // Writing left the position at the end of the stream; without the rewind the controller
        // would find nothing to read.
        state.seek(0, IBStream::kIBSeekSet, nullptr);
        mController->setComponentState(&state);
    }
    mComponentConnection = Query<IConnectionPoint>(mComponent);
    mControllerConnection = Query<IConnectionPoint>(mController);
    if (!mComponentConnection || !mControllerConnection)
        return;
    // The two directions differ: the component talks to the queue, while the controller is given
    // the component itself and so reaches it directly. Teardown has to disconnect the same pairs.
    mToController = new Vst2QueuedConnection;
    mComponentConnection->connect(mToController);
    mControllerConnection->connect(mComponentConnection);
    mConnected = true;
}

void Vst3ToVst2Adapter::SetUpBuses()
{
    for (BusDirection dir : {kInput, kOutput}) {
        auto& channels = dir == kInput ? mInputBusChannels : mOutputBusChannels;
        const int32 count = mComponent->getBusCount(kAudio, dir);
        for (int32 i = 0; i < count; ++i) {
            BusInfo info{};
            // A bus that cannot be read still gets an entry, with zero channels, so that positions
            // in the vector keep matching the component's bus indices.
            const int32 n = mComponent->getBusInfo(kAudio, dir, i, info) == kResultOk ? info.channelCount : 0;
            channels.push_back(std::max<int32>(n, 0));
            mComponent->activateBus(kAudio, dir, i, true);
        }
    }
    // Only the first event bus is switched on, whatever the count.
    if (mComponent->getBusCount(kEvent, kInput) > 0) {
        mHasEventInput = true;
        mComponent->activateBus(kEvent, kInput, 0, true);
    }
    // VST2 knows one flat row of channels, not buses: inputs of 2 and 1 channels add up to 3.
    for (int32 n : mInputBusChannels)
        mNumInputs += n;
    for (int32 n : mOutputBusChannels)
        mNumOutputs += n;
    mInputBuses.resize(mInputBusChannels.size());
    mOutputBuses.resize(mOutputBusChannels.size());
    mInputPointers.resize(static_cast<size_t>(mNumInputs));
    mOutputPointers.resize(static_cast<size_t>(mNumOutputs));
}

void Vst3ToVst2Adapter::ReadParameters()
{
    const int32 count = mController ? mController->getParameterCount() : 0;
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        if (mController->getParameterInfo(i, info) != kResultOk)
            continue;
        // The slot is the id's position in mSlotIds, taken before the push. A repeated id fails to
        // insert and keeps its first slot, so map and vector stay in step.
        if (mSlotOfId.emplace(info.id, mSlotIds.size()).second)
            mSlotIds.push_back(info.id);
        // Bypass and program change are noted before hidden parameters are skipped, so they are
        // found even when hidden. The first match wins.
        if ((info.flags & ParameterInfo::kIsBypass) && mBypassId == kNoParamId)
            mBypassId = info.id;
        // Limited to the root unit because ReadPrograms takes its program list from that unit too.
        if ((info.flags & ParameterInfo::kIsProgramChange) && info.unitId == kRootUnitId &&
            mProgramChangeId == kNoParamId)
            mProgramChangeId = info.id;
        // Hidden parameters (the controller's own helpers) are nothing a VST2 host should list.
        if (info.flags & ParameterInfo::kIsHidden)
            continue;
        // Host indices count listed parameters only: if the second of three is hidden, the third
        // gets index 1. They therefore differ from the slot numbers.
        mIndexOfId.emplace(info.id, static_cast<VstInt32>(mParameters.size()));
        mParameters.push_back({info.id, info.flags, Utf16ToUtf8(info.title, 128), Utf16ToUtf8(info.units, 128)});
    }
    mToProcessor.Reset(mSlotIds.size());
    mToControllerValues.Reset(mSlotIds.size());
    mToHostAutomation.Reset(mSlotIds.size());
    mValues = std::make_unique<std::atomic<float>[]>(std::max<size_t>(mParameters.size(), 1));
    RefreshValues();

    // 100 listed parameters give 356; from 3840 on the upper bound of 4096 applies.
    const auto queues = static_cast<int32>(std::min<size_t>(mParameters.size() + 256, 4096));
    mInputChanges = std::make_unique<Tessoly::Vst3::Host::ParameterChanges>(queues, 32);
    mSliceChanges = std::make_unique<Tessoly::Vst3::Host::ParameterChanges>(queues, 32);
    mOutputChanges = std::make_unique<Tessoly::Vst3::Host::ParameterChanges>(256, 16);
}

void Vst3ToVst2Adapter::ReadPrograms()
{
    if (!mUnitInfo)
        return;
    for (int32 i = 0, n = mUnitInfo->getUnitCount(); i < n; ++i) {
        UnitInfo unit{};
        // The root unit names the list, and the second loop looks up that list's length. If either
        // search finds nothing, mProgramCount stays 0 and FillEffect reports a single program.
        if (mUnitInfo->getUnitInfo(i, unit) == kResultOk && unit.id == kRootUnitId) {
            mProgramListId = unit.programListId;
            break;
        }
    }
    if (mProgramListId == kNoProgramListId)
        return;
    for (int32 i = 0, n = mUnitInfo->getProgramListCount(); i < n; ++i) {
        ProgramListInfo list{};
        if (mUnitInfo->getProgramListInfo(i, list) == kResultOk && list.id == mProgramListId) {
            mProgramCount = std::max<int32>(list.programCount, 0);
            break;
        }
    }
}

void Vst3ToVst2Adapter::RebuildMidiTable()
{
    for (int channel = 0; channel < Vst2MidiInput::kChannels; ++channel)
        for (int controller = 0; controller < Vst2MidiInput::kControllers; ++controller) {
            ParamID id = kNoParamId;
            // Each pair is written, also without a mapping, so a rebuild clears assignments that
            // no longer exist. The id is reset after a failed query because the call may have
            // changed it.
            if (!mMidiMapping ||
                mMidiMapping->getMidiControllerAssignment(0, static_cast<int16>(channel),
                                                          static_cast<CtrlNumber>(controller), id) != kResultOk)
                id = kNoParamId;
            mMidiInput.SetAssignment(channel, controller, id);
        }
}

void Vst3ToVst2Adapter::FillEffect()
{
    mEffect.numPrograms = std::max<VstInt32>(mProgramCount, 1);
    mEffect.numParams = static_cast<VstInt32>(mParameters.size());
    mEffect.numInputs = mNumInputs;
    mEffect.numOutputs = mNumOutputs;
    mEffect.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    // A class not labelled an instrument still counts as a synth when it takes events and has no
    // audio input.
    if (mIsInstrument || (mHasEventInput && mNumInputs == 0))
        mEffect.flags |= effFlagsIsSynth;
    // mProcessor cannot be null here, since Build gives up earlier without one.
    mEffect.initialDelay = static_cast<VstInt32>(mProcessor->getLatencySamples());
    mEffect.version = PackVersion(mVersion);
}

// ---- teardown ---------------------------------------------------------------------------------

void Vst3ToVst2Adapter::Teardown()
{
    // Each step on its own: a wrapped object that throws must not keep the others alive.
    const auto guarded = [](auto&& step) {
        try {
            step();
        } catch (...) {}
    };
    // Processing ends first, while the component and its buffers are still whole.
    if (mResumed)
        guarded([&] { Suspend(); });
    // Done before the lock is taken: the pump enters the controller under that lock, so waiting
    // for its thread while holding it could hang.
    StopPump();
    {
        ControllerScope scope(*this);
        mHostNotifications = false;
        // Set only once both connect calls were made, so a partly finished setup skips this.
        if (mConnected) {
            guarded([&] { mComponentConnection->disconnect(mToController); });
            guarded([&] { mControllerConnection->disconnect(mComponentConnection); });
            mConnected = false;
        }
        // The component stops its own threads here, so whatever it sent reaches the controller
        // below and nothing more arrives.
        if (mComponent)
            guarded([&] { mComponent->terminate(); });
        // Has to come before the controller's terminate, while it can still take messages.
        if (mToController)
            guarded([&] { mToController->Deliver(mController ? mControllerConnection : nullptr); });
        if (mController) {
            // The controller may hold a reference to the handler for longer than we do, so it is
            // told to let go and the handler is then detached from this adapter.
            guarded([&] { mController->setComponentHandler(nullptr); });
            if (!mControllerIsComponent)
                guarded([&] { mController->terminate(); });
        }
        if (mHandler)
            mHandler->Detach();
        // Each pointer holds its own reference, also when several lead to the same object, so each
        // is released once, the extra interfaces before the controller and component.
        guarded([&] { Release(mMidiMapping); });
        guarded([&] { Release(mUnitInfo); });
        guarded([&] { Release(mComponentConnection); });
        guarded([&] { Release(mControllerConnection); });
        guarded([&] { Release(mController); });
        guarded([&] { Release(mProcessor); });
        guarded([&] { Release(mComponent); });
        // Drops the references of undelivered messages explicitly; our release need not be the
        // last one on the queue.
        if (mToController)
            mToController->Discard();
        Release(mToController);
        Release(mHandler);
    }
    {
        // The list of host calls has its own mutex, separate from the controller lock released
        // above.
        std::lock_guard<std::mutex> lock(mHostCallMutex);
        mHostCalls.clear();
    }
    // Goes last, after the objects it created.
    guarded([&] { Release(mFactory); });
}

} // namespace Tessoly::Vst2
