#include "platform/vst2/Vst3ToVst2Adapter.h"

#include "platform/vst2/Vst2HostApplication.h"
#include "platform/vst2/Vst2QueuedConnection.h"
#include "platform/vst2/Vst2Text.h"

#include "basictools/CLog.h"

#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst2 {

namespace {
constexpr auto kPumpInterval = std::chrono::milliseconds(10);
constexpr VstIntPtr kMaxHostBlockSize = 1 << 20; // larger block sizes are refused as nonsense

template <class Interface>
Interface* Query(FUnknown* object)
{
    void* result = nullptr;
    if (object && object->queryInterface(Interface::iid, &result) == kResultOk)
        return static_cast<Interface*>(result);
    return nullptr;
}

template <class Interface>
void Release(Interface*& object)
{
    if (object)
        object->release();
    object = nullptr;
}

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
        delete adapter;
        return nullptr;
    }
    return adapter;
}

Vst3ToVst2Adapter::Vst3ToVst2Adapter(IPluginFactory* factory, const TUID classId, VstInt32 uniqueId,
                                     audioMasterCallback host)
    : mHost(host), mFactory(factory)
{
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
    try {
        Teardown();
    } catch (...) {}
    mEffect.magic = 0;
    mEffect.object = nullptr;
}

Vst3ToVst2Adapter* Vst3ToVst2Adapter::FromEffect(AEffect* effect)
{
    if (!effect || effect->magic != kEffectMagic || effect->dispatcher != &DispatcherProc)
        return nullptr;
    return static_cast<Vst3ToVst2Adapter*>(effect->object);
}

bool Vst3ToVst2Adapter::Build()
{
    ReadClassInfo();

    // Some hosts name themselves only through their vendor string.
    char hostName[256] = {};
    if (mHost && (!mHost(nullptr, audioMasterGetProductString, 0, 0, hostName, 0.f) || !hostName[0])) {
        std::memset(hostName, 0, sizeof(hostName));
        mHost(nullptr, audioMasterGetVendorString, 0, 0, hostName, 0.f);
    }
    hostName[sizeof(hostName) - 1] = '\0';
    mHostContext = std::make_unique<Vst2HostApplication>(hostName[0] ? hostName : "VST2 Host");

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
    StartPump();
    return true;
}

void Vst3ToVst2Adapter::ReadClassInfo()
{
    PFactoryInfo factoryInfo;
    if (mFactory->getFactoryInfo(&factoryInfo) == kResultOk)
        mVendor = ClassText(factoryInfo.vendor, PFactoryInfo::kNameSize);

    const FUID wanted = FUID::fromTUID(mClassId);
    const int32 count = mFactory->countClasses();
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
        mComponent->release();
        mComponent = nullptr;
        return false;
    }
    mProcessor = Query<IAudioProcessor>(mComponent);
    if (!mProcessor) {
        CLog::GetInstance()->Error("init", ZEM_LOG_LOCATION, "VST2 effect: the component is no audio processor");
        return false;
    }

    mController = Query<IEditController>(mComponent);
    mControllerIsComponent = mController != nullptr;
    if (!mController) {
        TUID controllerId;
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
        state.seek(0, IBStream::kIBSeekSet, nullptr);
        mController->setComponentState(&state);
    }
    mComponentConnection = Query<IConnectionPoint>(mComponent);
    mControllerConnection = Query<IConnectionPoint>(mController);
    if (!mComponentConnection || !mControllerConnection)
        return;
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
            const int32 n = mComponent->getBusInfo(kAudio, dir, i, info) == kResultOk ? info.channelCount : 0;
            channels.push_back(std::max<int32>(n, 0));
            mComponent->activateBus(kAudio, dir, i, true);
        }
    }
    if (mComponent->getBusCount(kEvent, kInput) > 0) {
        mHasEventInput = true;
        mComponent->activateBus(kEvent, kInput, 0, true);
    }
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
        if (mSlotOfId.emplace(info.id, mSlotIds.size()).second)
            mSlotIds.push_back(info.id);
        if ((info.flags & ParameterInfo::kIsBypass) && mBypassId == kNoParamId)
            mBypassId = info.id;
        if ((info.flags & ParameterInfo::kIsProgramChange) && info.unitId == kRootUnitId &&
            mProgramChangeId == kNoParamId)
            mProgramChangeId = info.id;
        // Hidden parameters (the controller's own helpers) are nothing a VST2 host should list.
        if (info.flags & ParameterInfo::kIsHidden)
            continue;
        mIndexOfId.emplace(info.id, static_cast<VstInt32>(mParameters.size()));
        mParameters.push_back({info.id, info.flags, Utf16ToUtf8(info.title, 128), Utf16ToUtf8(info.units, 128)});
    }
    mToProcessor.Reset(mSlotIds.size());
    mToControllerValues.Reset(mSlotIds.size());
    mToHostAutomation.Reset(mSlotIds.size());
    mValues = std::make_unique<std::atomic<float>[]>(std::max<size_t>(mParameters.size(), 1));
    RefreshValues();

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
    if (mIsInstrument || (mHasEventInput && mNumInputs == 0))
        mEffect.flags |= effFlagsIsSynth;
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
    if (mResumed)
        guarded([&] { Suspend(); });
    StopPump();
    {
        ControllerScope scope(*this);
        mHostNotifications = false;
        if (mConnected) {
            guarded([&] { mComponentConnection->disconnect(mToController); });
            guarded([&] { mControllerConnection->disconnect(mComponentConnection); });
            mConnected = false;
        }
        // The component stops its own threads here, so whatever it sent reaches the controller
        // below and nothing more arrives.
        if (mComponent)
            guarded([&] { mComponent->terminate(); });
        if (mToController)
            guarded([&] { mToController->Deliver(mController ? mControllerConnection : nullptr); });
        if (mController) {
            guarded([&] { mController->setComponentHandler(nullptr); });
            if (!mControllerIsComponent)
                guarded([&] { mController->terminate(); });
        }
        if (mHandler)
            mHandler->Detach();
        guarded([&] { Release(mMidiMapping); });
        guarded([&] { Release(mUnitInfo); });
        guarded([&] { Release(mComponentConnection); });
        guarded([&] { Release(mControllerConnection); });
        guarded([&] { Release(mController); });
        guarded([&] { Release(mProcessor); });
        guarded([&] { Release(mComponent); });
        if (mToController)
            mToController->Discard();
        Release(mToController);
        Release(mHandler);
    }
    {
        std::lock_guard<std::mutex> lock(mHostCallMutex);
        mHostCalls.clear();
    }
    guarded([&] { Release(mFactory); });
}

// ---- pump -------------------------------------------------------------------------------------

void Vst3ToVst2Adapter::StartPump()
{
    mPumpStop = false;
    mPump = std::thread([this] { PumpLoop(); });
}

void Vst3ToVst2Adapter::StopPump()
{
    if (!mPump.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mPumpMutex);
        mPumpStop = true;
    }
    mPumpWake.notify_all();
    mPump.join();
}

void Vst3ToVst2Adapter::PumpLoop()
{
    std::unique_lock<std::mutex> lock(mPumpMutex);
    while (!mPumpStop) {
        mPumpWake.wait_for(lock, kPumpInterval, [this] { return mPumpStop; });
        if (mPumpStop)
            break;
        const bool work = mToControllerValues.HasChanged() || mToHostAutomation.HasChanged() ||
                          (mToController && mToController->Pending() > 0) || mDroppedEvents.load() > 0;
        if (!work)
            continue;
        lock.unlock();
        try {
            ControllerScope scope(*this);
            PumpControllerLocked(false);
        } catch (...) {
            // A failing controller must not end the process; the next pass tries again.
        }
        lock.lock();
    }
}

// ---- entry points -----------------------------------------------------------------------------

VstIntPtr Vst3ToVst2Adapter::DispatcherProc(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt)
{
    Vst3ToVst2Adapter* adapter = FromEffect(effect);
    if (!adapter)
        return 0;
    if (opcode == effClose) {
        delete adapter; // the teardown catches what the wrapped objects throw
        return 0;
    }
    try {
        return adapter->Dispatch(opcode, index, value, ptr, opt);
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "VST2 opcode ", opcode, " failed: ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "VST2 opcode ", opcode, " failed");
    }
    return 0;
}

void Vst3ToVst2Adapter::ProcessReplacingProc(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    try {
        if (Vst3ToVst2Adapter* adapter = FromEffect(effect))
            adapter->Render(inputs, outputs, frames, false);
    } catch (...) {}
}

void Vst3ToVst2Adapter::ProcessAccumulatingProc(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    try {
        if (Vst3ToVst2Adapter* adapter = FromEffect(effect))
            adapter->Render(inputs, outputs, frames, true);
    } catch (...) {}
}

// 64-bit processing is not offered (no effFlagsCanDoubleReplacing); a host that calls it anyway
// gets silence.
void Vst3ToVst2Adapter::ProcessDoubleProc(AEffect* effect, double** /*inputs*/, double** outputs, VstInt32 frames)
{
    if (!outputs || frames <= 0 || !effect)
        return;
    for (VstInt32 c = 0; c < effect->numOutputs; ++c)
        if (outputs[c])
            std::fill(outputs[c], outputs[c] + frames, 0.0);
}

void Vst3ToVst2Adapter::SetParameterProc(AEffect* effect, VstInt32 index, float value)
{
    if (Vst3ToVst2Adapter* adapter = FromEffect(effect))
        adapter->SetParameter(index, value);
}

float Vst3ToVst2Adapter::GetParameterProc(AEffect* effect, VstInt32 index)
{
    Vst3ToVst2Adapter* adapter = FromEffect(effect);
    return adapter ? adapter->GetParameter(index) : 0.f;
}

VstIntPtr Vst3ToVst2Adapter::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (const std::optional<VstIntPtr> result = DispatchOutsideController(opcode, value, ptr, opt))
        return *result;
    return DispatchUnderController(opcode, index, value, ptr);
}

// Edits made while the effect was built are no news to the host; from now on they are.
void Vst3ToVst2Adapter::Open()
{
    {
        std::lock_guard<std::mutex> lock(mHostCallMutex);
        mHostCalls.clear();
    }
    mHostNotifications = true;
}

// The opcodes that need neither the controller nor its lock; nothing for any other.
std::optional<VstIntPtr> Vst3ToVst2Adapter::DispatchOutsideController(VstInt32 opcode, VstIntPtr value, void* ptr,
                                                                      float opt)
{
    switch (opcode) {
    case effProcessEvents: ProcessEvents(static_cast<const VstEvents*>(ptr)); return 1;
    case effOpen: Open(); return 0;
    case effMainsChanged:
        if (value)
            Resume();
        else
            Suspend();
        return 0;
    case effSetSampleRate:
        if (opt > 0.f)
            ChangeSuspended([&] { mSampleRate = opt; });
        return 0;
    case effSetBlockSize:
        if (value > 0 && value <= kMaxHostBlockSize)
            ChangeSuspended([&] { mMaxBlockSize = static_cast<VstInt32>(value); });
        return 0;
    case effGetEffectName: CopyToHostBuffer(static_cast<char*>(ptr), kVstMaxEffectNameLen, mName); return ptr ? 1 : 0;
    case effGetProductString:
        CopyToHostBuffer(static_cast<char*>(ptr), kVstMaxProductStrLen, mName);
        return ptr ? 1 : 0;
    case effGetVendorString:
        CopyToHostBuffer(static_cast<char*>(ptr), kVstMaxVendorStrLen, mVendor);
        return ptr ? 1 : 0;
    case effGetVendorVersion: return mEffect.version;
    case effGetVstVersion: return kVstVersion;
    case effGetPlugCategory: return (mEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategEffect;
    case effCanDo: return CanDo(static_cast<const char*>(ptr));
    case effIdentify: return FourCharCode('N', 'v', 'E', 'f');
    case effGetNumMidiInputChannels: return mHasEventInput ? 16 : 0;
    case effGetNumMidiOutputChannels: return 0;
    case effSetProcessPrecision: return value == kVstProcessPrecision32 ? 1 : 0;
    case effGetTailSize: return 0;
    // No editor: the rectangle is null and opening fails.
    case effEditGetRect:
        if (ptr)
            *static_cast<ERect**>(ptr) = nullptr;
        return 0;
    case effEditOpen:
    case effEditClose: return 0;
    default: return std::nullopt;
    }
}

// Everything else may touch the controller: under its lock, after what waits for it.
VstIntPtr Vst3ToVst2Adapter::DispatchUnderController(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr)
{
    ControllerScope scope(*this);
    PumpControllerLocked(true);
    switch (opcode) {
    case effEditIdle:
    case effIdle: return 0;
    case effSetProgram: SetProgram(static_cast<VstInt32>(value)); return 0;
    case effGetProgram: return mCurrentProgram;
    case effSetProgramName:
        if (ptr && mProgramCount == 0) {
            char name[kVstMaxProgNameLen];
            CopyToHostBuffer(name, sizeof(name),
                             std::string(static_cast<const char*>(ptr), strnlen(static_cast<const char*>(ptr), 256)));
            mOwnProgramName = name;
        }
        return 0;
    case effGetProgramName:
        CopyToHostBuffer(static_cast<char*>(ptr), kVstMaxProgNameLen, GetProgramName(mCurrentProgram));
        return ptr ? 1 : 0;
    case effGetProgramNameIndexed:
        if (!ptr || index < 0 || index >= mEffect.numPrograms)
            return 0;
        CopyToHostBuffer(static_cast<char*>(ptr), kVstMaxProgNameLen, GetProgramName(index));
        return 1;
    case effGetParamName:
    case effGetParamLabel:
    case effGetParamDisplay: return GetParamText(opcode, index, static_cast<char*>(ptr));
    case effString2Parameter: return StringToParameter(index, static_cast<const char*>(ptr));
    case effCanBeAutomated:
        return (index >= 0 && index < mEffect.numParams &&
                (mParameters[static_cast<size_t>(index)].flags & ParameterInfo::kCanAutomate))
                   ? 1
                   : 0;
    case effGetChunk: return GetChunk(static_cast<void**>(ptr));
    case effSetChunk: return SetChunk(ptr, value);
    case effSetBypass:
        if (mBypassId == kNoParamId)
            return 0;
        QueueForProcessor(mBypassId, value ? 1.0 : 0.0);
        if (mController)
            mController->setParamNormalized(mBypassId, value ? 1.0 : 0.0);
        return 1;
    default: return 0;
    }
}

VstIntPtr Vst3ToVst2Adapter::CanDo(const char* text) const
{
    if (!text)
        return 0;
    const std::string what(text, strnlen(text, 64));
    if (what == "receiveVstEvents" || what == "receiveVstMidiEvent")
        return mHasEventInput ? 1 : -1;
    if (what == "receiveVstTimeInfo")
        return 1;
    if (what == "bypass")
        return mBypassId != kNoParamId ? 1 : -1;
    if (what == "midiProgramNames" || what == "sendVstEvents" || what == "sendVstMidiEvent" || what == "offline" ||
        what == "noRealTime")
        return -1;
    return 0;
}

} // namespace Tessoly::Vst2
