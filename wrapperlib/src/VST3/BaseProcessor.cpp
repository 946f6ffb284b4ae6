/*
 * Runs the audio side of the plug-in: it holds the parameter values, feeds the blocks to the
 * engines and trades messages with the edit controller. initialize builds the values, engines,
 * runner and exchange and wires them together, and ReleaseEngines takes them down again. In
 * process, the host's changes pass through mMapped, are joined with those held from empty blocks
 * and reach the engines through mRunner. Values from messages or a restored state are stored first
 * and then pushed through mExchange. Several threads meet here, so host values are atomics and
 * mPeerMutex guards the connection.
 */
#include "wrapperlib/src/VST3/BaseProcessor.h"

#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/RegularFile.h"
#include "basictools/Resources.h"
#include "jucetessolylib/src/Preset/PresetArchive.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/InternalParamMessage.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/Preset/PresetParamWrapper.h"
#include "wrapperlib/src/Preset/StateChunk.h"
#include "wrapperlib/src/TessolyProcessor/ContentLoader.h"
#include "wrapperlib/src/TessolyProcessor/PlugInsManager.h"
#include "wrapperlib/src/TessolyProcessor/PlugInsRunner.h"
#include "wrapperlib/src/TessolyProcessor/ProcessDataManager.h"
#include "wrapperlib/src/VST3/MappedControllers.h"
#include "wrapperlib/src/VST3/MidiMappingMessages.h"
#include "wrapperlib/src/VST3/PluginIds.h"
#include "wrapperlib/src/VST3/StartFailure.h"

#include <cmath>
#include <sstream>

using namespace Steinberg;

namespace Tessoly {
namespace WrapperLib {

namespace {

using namespace InternalParamIds;

// A channel whose sampled magnitudes stay at or below this level (about -77.6 dB below full
// scale) counts as silent; only every tenth sample is looked at.
constexpr double kSilenceThreshold = 0.000132184039;
constexpr int32 kSilenceSampleStep = 10;
constexpr int32 kSilenceFlagBits = 64; // one bit per channel in AudioBusBuffers::silenceFlags

// Takes null for an exception that is not a std::exception and so has no text to log.
void LogException(const char* category, const char* function, const std::exception* e)
{
    if (e != nullptr)
        CLog::GetInstance()->Error(category, "exception catched in ", function, " what : ", e->what());
    else
        CLog::GetInstance()->Error(category, "unknown exception catched in ", function);
}

} // namespace

// The factory entry. The new object is handed to the caller with its first reference, and a failed
// construction gives null instead of an exception in the host.
FUnknown* BaseProcessor::createInstance(void* /*context*/)
{
    try {
        // A log configuration in the data folder (the user's own, which the log engine read at its
        // start) wins over the one the bundle ships.
        std::string conf = CLog::DefaultConfPath();
        // FindFile writes the path it finds into conf. If neither place has a file, conf is
        // emptied, because it may still hold the default path, and the log keeps its present
        // configuration.
        if (!IsReadableRegularFile(conf) && !Resources::GetInstance()->FindFile("log.conf", conf))
            conf.clear();
        if (!conf.empty())
            CLog::GetInstance()->LoadConf(conf);
        CLog::GetInstance()->Debug("init", ZEM_LOG_IN);
        // The class reaches FUnknown through several bases, so the cast names the one to go
        // through; without it the conversion would be ambiguous.
        return static_cast<Vst::IAudioProcessor*>(new BaseProcessor());
    } catch (...) {
        CLog::GetInstance()->Error("parameters", "could not create instance of processor\n");
        return nullptr;
    }
}

BaseProcessor::BaseProcessor() : mMapped(std::make_unique<MappedControllers>())
{
    CLog::GetInstance()->Debug("init", ZEM_LOG_IN);
    // Paired with LastDtor at the end of the destructor.
    FirstCtor();
    setControllerClass(ControllerUID());
    // The description is named after the module: Example.vst3 looks for Example.xml.
    const std::string filename = RemoveExtension(GetFileName(GetModulePath())) + ".xml";
    // A missing file does not stop the construction. The failure reaches the host later, when
    // initialize cannot load the description.
    if (!Resources::GetInstance()->FindFile(filename, mParamXML)) {
        CLog::GetInstance()->Notice("description", "[XML] File not found, unlock and exit.", ZEM_LOG_VALUE(filename),
                                    ZEM_LOG_VALUE(mParamXML));
        ReportMissingFile("the content description", filename);
    }
}

BaseProcessor::~BaseProcessor()
{
    CLog::GetInstance()->Debug("exit", ZEM_LOG_IN, " FirstCtorLastDtor::Id ", FirstCtorLastDtor::Id.load());
    // An exception leaving a destructor would end the host process, so it is swallowed here.
    try {
        ReleaseEngines();
    } catch (...) {}
    // The log thread stops after the engines are released, so what they log on their way out still
    // finds it running.
    CLog::GetInstance()->StopThread();
    LastDtor("Last Destructor BaseProcessor");
}

// Called from initialize, terminate and the destructor, so it must cope with members that are
// already empty.
void BaseProcessor::ReleaseEngines()
{
    // The working thread writes the values: it stops first, before anything it uses goes.
    if (mExchange)
        mExchange->StopWorkingThread();
    mExchange.reset();
    mRunner.reset();
    mEngines.reset();
    mInternalValues.Clear();
    mHostValues.reset();
    // The count goes to zero together with the array: the setters and getters check ids against it
    // and then refuse all of them.
    mHostParamCount = 0;
}

// Builds everything in dependency order: description, values, engines, exchange, runner. It can be
// called again, and then starts from fresh values.
tresult PLUGIN_API BaseProcessor::initialize(FUnknown* context)
{
    try {
        CLog::GetInstance()->Debug("init", ZEM_LOG_IN);
        // A failure of the base class does not end the call here; it is counted into the final
        // result.
        const tresult base = AudioEffect::initialize(context);
        // Buses are added only when there are none, so a repeated call does not add them twice.
        if (audioOutputs.empty())
            AddAudioOutput(STR16("Stereo Out"), Vst::SpeakerArr::kStereo);
        if (eventInputs.empty())
            AddEventInput(STR16("Midi In"), 0);

        ContentLoader loader;
        if (loader.Load(mParamXML) == MultiThreadLoader::kLoadFailed) {
            // An empty path means that the constructor did not find the file and has already
            // reported it.
            if (!mParamXML.empty())
                ReportUnloadableFile("the content description", mParamXML);
            return kResultFalse;
        }
        if (Resources::GetInstance()->GetResourcesFolder().empty())
            Resources::GetInstance()->SetResourcesFolder(GetParentFolder(mParamXML));
        // Engines and values of an earlier initialize go first.
        ReleaseEngines();
        // Must follow ReleaseEngines: an array that still existed would be kept with its old
        // values instead of the defaults.
        if (!InitParameterValues())
            return kResultFalse;
        mEngines = std::make_unique<PlugInsManager>();
        mRunner = std::make_unique<PlugInsRunner>();
        mExchange = std::make_unique<ProcessDataManager>();
        // The size is signed in the SDK. A negative one becomes 0 here, where a plain cast would
        // turn -1 into 4294967295.
        mExchange->SetMaxBlockSize(static_cast<uint32_t>(std::max<int32>(mProcessSetup.maxSamplesPerBlock, 0)));

        bool ok = mEngines->CreateHandlers() && base == kResultOk;
        // LoadEngines stands on the left so that it runs even when an earlier step failed.
        ok = mEngines->LoadEngines() && ok;
        // Needs the count that InitParameterValues has just set.
        mHeldChanges.Reset(mHostParamCount);
        // Before SetUp: from then on the working thread reads the mapped controllers' tables,
        // which Reset replaces.
        mMapped->Reset(ParameterDescriptors::GetInstance()->GetFirstMIDICCHelperVstIndex());
        mExchange->SetUp(this);
        // The runner gets plain pointers; the exchange and the engines stay owned by the
        // processor.
        mRunner->SetProcessDataManager(mExchange.get());
        mRunner->SetPlugInsManager(mEngines.get());
        CLog::GetInstance()->Debug("init", ZEM_LOG_OUT);
        return ok ? kResultOk : kResultFalse;
    } catch (const std::exception& e) {
        LogException("init", "BaseProcessor::initialize", &e);
    } catch (...) {
        LogException("init", "BaseProcessor::initialize", nullptr);
    }
    return kResultFalse;
}

// Prepares both value stores from the descriptors. It fails when the description has brought no
// parameters at all, and keeps a store that is already there.
bool BaseProcessor::InitParameterValues()
{
    ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
    if (descriptors->GetVstParamCount() == 0 && descriptors->GetInternalParamCount() == 0)
        return false;
    if (!mInternalValues.IsInitialised() && !mInternalValues.Init())
        return false;
    if (!mHostValues) {
        mHostParamCount = descriptors->GetVstParamCount();
        // Atomics created this way may start with no defined value, so the loop below must fill
        // each one before it is read.
        mHostValues.reset(new std::atomic<float>[mHostParamCount]);
        for (uint32_t i = 0; i < mHostParamCount; ++i)
            mHostValues[i].store(descriptors->GetVstDescriptorAt(i).mDefaultValNorm);
    }
    return true;
}

// The engines go before the base class shuts down, while the processor is still whole.
tresult PLUGIN_API BaseProcessor::terminate()
{
    try {
        CLog::GetInstance()->Debug("exit", ZEM_LOG_IN);
        ReleaseEngines();
        return AudioEffect::terminate();
    } catch (const std::exception& e) {
        LogException("exit", "BaseProcessor::terminate", &e);
    } catch (...) {
        LogException("exit", "BaseProcessor::terminate", nullptr);
    }
    return kResultFalse;
}

// Accepts stereo only, judged by the first bus on each side; a mono bus with one channel is
// refused. A side without buses passes, and nothing is stored.
tresult PLUGIN_API BaseProcessor::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                     Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0)
        return kResultFalse;
    if (numIns > 0 && (inputs == nullptr || Vst::SpeakerArr::getChannelCount(inputs[0]) != 2))
        return kResultFalse;
    if (numOuts > 0 && (outputs == nullptr || Vst::SpeakerArr::getChannelCount(outputs[0]) != 2))
        return kResultFalse;
    return kResultOk;
}

tresult PLUGIN_API BaseProcessor::setupProcessing(Vst::ProcessSetup& setup)
{
    try {
        // The base class stores the setup, which setActive reads back later, so it must run first.
        const tresult base = AudioEffect::setupProcessing(setup);
        if (base != kResultOk)
            return base;
        // Before initialize there is no exchange yet; initialize then takes the block size from
        // the stored setup.
        if (mExchange && setup.maxSamplesPerBlock > 0)
            mExchange->SetMaxBlockSize(static_cast<uint32_t>(setup.maxSamplesPerBlock));
        // The engines build their tables for a rate in setActive: hosts set up more than once
        // before they play (JUCE's hosting first at 44.1 kHz), and only the last rate is used.
        if (mActive && mRunner)
            mRunner->SetSampleRate(static_cast<float>(setup.sampleRate));
        return kResultOk;
    } catch (...) {
        LogException("init", "BaseProcessor::setupProcessing", nullptr);
        return kResultFalse;
    }
}

tresult PLUGIN_API BaseProcessor::setActive(TBool state)
{
    try {
        mActive = state != 0;
        // The rate is passed on before the base class switches over, so the engines have their
        // tables before the first block.
        if (mActive && mRunner)
            mRunner->SetSampleRate(static_cast<float>(GetProcessSetup().sampleRate));
        return AudioEffect::setActive(state);
    } catch (...) {
        return kResultFalse;
    }
}

tresult PLUGIN_API BaseProcessor::setProcessing(TBool /*state*/) { return kResultOk; }

// Turns the host's changes into the block's changes, then either stores them for later or runs the
// engines. Each Map has its EndBlock on both of these paths. Exceptions end here and become
// kResultFalse.
tresult PLUGIN_API BaseProcessor::process(Vst::ProcessData& data)
{
    try {
        try {
            // Reads and clears the flag in one step. Changes held from before a restored state
            // would otherwise overwrite it in the next block. The acquire side pairs with the
            // release in setState, so the restored values are visible here too.
            if (mStateSupersedesHeld.exchange(false, std::memory_order_acq_rel))
                mHeldChanges.Clear();
            // Mapped controllers become changes of their parameters, whoever delivered them.
            Vst::IParameterChanges* hostChanges = data.inputParameterChanges;
            Vst::IParameterChanges* blockChanges =
                mMapped->Map(hostChanges, data.outputParameterChanges, mHostValues.get(), mHostParamCount);
            if (data.numSamples <= 0) {
                // Hosts flush parameters with empty blocks: the values are kept and reach the
                // engine with the next block that has samples.
                if (Vst::IParameterChanges* changes = blockChanges) {
                    // Kept with their queues for the engines; the loop below only brings the
                    // stored values up to date.
                    mHeldChanges.Hold(changes);
                    const int32 queues = changes->getParameterCount();
                    for (int32 q = 0; q < queues; ++q) {
                        Vst::IParamValueQueue* queue = changes->getParameterData(q);
                        int32 offset = 0;
                        Vst::ParamValue value = 0.0;
                        // The last point is the value the parameter ends on: of three points,
                        // index 2 is read. An empty queue is skipped, since its last index would
                        // be -1.
                        if (queue != nullptr && queue->getPointCount() > 0 &&
                            queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk &&
                            queue->getParameterId() < mHostParamCount)
                            SetVstValue(queue->getParameterId(), static_cast<float>(value), kNotifyProcessing);
                    }
                }
                mMapped->EndBlock();
                return kResultOk;
            }
            // The engines see held and new changes as one list. The host owns the structure, so
            // its own pointer is put back after the run.
            data.inputParameterChanges = mHeldChanges.Present(blockChanges);
            ProcessEngines(data);
            data.inputParameterChanges = hostChanges;
            // Only now have the engines received the held changes; clearing them earlier would
            // lose them.
            mHeldChanges.Clear();
            mMapped->EndBlock();
            // A zero flag tells the host that no channel is known to be silent, so it does not
            // skip the output.
            for (int32 b = 0; b < data.numOutputs && data.outputs != nullptr; ++b)
                data.outputs[b].silenceFlags = 0;
        } catch (...) {
            ZEM_ASSERT(false, "internal", "Unknown error in BaseProcessr process");
            return kResultFalse;
        }
    } catch (...) {
        ZEM_ASSERT_LOG_ONLY(false, "internal", "Unknown error in BaseProcessr process");
        return kResultFalse;
    }
    return kResultOk;
}

// Without a runner, before initialize or after terminate, the output buffers stay as the host
// passed them.
void BaseProcessor::ProcessEngines(Vst::ProcessData& data)
{
    if (mRunner)
        mRunner->Process(data);
}

void BaseProcessor::UpdateSilenceFlags(Vst::ProcessData& data)
{
    if (data.outputs == nullptr)
        return;
    for (int32 b = 0; b < data.numOutputs; ++b) {
        Vst::AudioBusBuffers& bus = data.outputs[b];
        bus.silenceFlags = 0;
        auto* info = b < static_cast<int32>(audioOutputs.size()) ? audioOutputs[static_cast<size_t>(b)].get() : nullptr;
        // A bus that is unknown or inactive keeps its flags at zero.
        if (info == nullptr || !info->isActive())
            continue;
        // Stops at 64 channels, because shifting a 64-bit one by 64 or more is undefined.
        for (int32 k = 0; k < bus.numChannels && k < kSilenceFlagBits; ++k) {
            bool silent = true;
            const float* samples = bus.channelBuffers32 != nullptr ? bus.channelBuffers32[k] : nullptr;
            // A block of 512 samples has 52 of them looked at, from 0 to 510. The first loud one
            // settles the channel. With no samples or no buffer the channel stays silent.
            if (data.numSamples > 0 && samples != nullptr)
                for (int32 i = 0; i < data.numSamples; i += kSilenceSampleStep)
                    if (std::fabs(static_cast<double>(samples[i])) > kSilenceThreshold) {
                        silent = false;
                        break;
                    }
            // Channel k owns bit k, so a stereo bus with both channels silent ends up with the
            // value 3.
            if (silent)
                bus.silenceFlags |= (uint64)1 << k;
        }
    }
}

// Returns -1 for an unknown id or before the values exist. Relaxed order is enough, because each
// value stands for itself and guards no other data.
float BaseProcessor::GetVstValue(uint32_t id)
{
    return id < mHostParamCount && mHostValues ? mHostValues[id].load(std::memory_order_relaxed) : -1.f;
}

// Stores a host value and, unless the call comes from a block, pushes it to the engines. With
// kNotifyProcessing it neither logs nor pushes, which keeps the audio thread short and avoids
// sending the engines what the block already carries.
bool BaseProcessor::SetVstValue(uint32_t inParamId, float value, int32_t notifyType)
{
    const ParameterDescriptor* desc = ParameterDescriptors::GetInstance()->FindDescriptor(inParamId);
    if (desc == nullptr || !desc->IsInitialised()) {
        if (notifyType != kNotifyProcessing)
            CLog::GetInstance()->Error("parameters", "descriptor is not initialized ", ZEM_LOG_VALUE(inParamId));
        return false;
    }
    // The id is checked against the size of the array it indexes, not only against the
    // descriptors.
    if (inParamId >= mHostParamCount || !mHostValues) {
        if (notifyType != kNotifyProcessing)
            CLog::GetInstance()->Error("parameters", "bad paramid ", ZEM_LOG_VALUE(inParamId));
        return false;
    }
    // A value that is no number never reaches the engine.
    if (!std::isfinite(value))
        return false;
    mHostValues[inParamId].store(value, std::memory_order_relaxed);
    if (notifyType == kNotifyProcessing)
        return true;
    // The value is already stored, so this still counts as success; only the delivery to the
    // engines is left out.
    if (!mEngines || !mExchange) {
        CLog::GetInstance()->Error("parameters", "Processor: could not process vst paramdata (id:", inParamId,
                                   ") PluginManager or ProcessDataMgr not initialized");
        return true;
    }
    // The 4 is the size of the float in bytes.
    if (!mExchange->PushParamDataFromProcessorNotify(inParamId, &value, 4, *mEngines))
        CLog::GetInstance()->Error("parameters", "Processor: could not process vst paramdata (id:", inParamId, ")");
    return true;
}

// Works on a copy of the bytes, so the store can change while the value is being built.
bool BaseProcessor::GetInternalValue(uint32_t id, ParamValue& value)
{
    std::vector<uint8_t> bytes;
    if (!mInternalValues.Get(id, bytes) || bytes.empty())
        return false;
    const ParameterDescriptor* desc = ParameterDescriptors::GetInstance()->FindDescriptor(id);
    // The value is typed as a float only if the descriptor says so and exactly four bytes are
    // held. Anything else is handed out as plain data.
    const uint32_t type =
        desc != nullptr && desc->mDataType == ParameterDescriptors::kDataTypeFloat && bytes.size() == 4
            ? ParamValue::kTypeFloat
            : ParamValue::kTypeData;
    return value.Set(bytes.data(), type, bytes.size());
}

bool BaseProcessor::SetInternalValue(uint32_t inParamId, uint32_t inByteSize, const void* data, int32_t notifyType)
{
    CLog::GetInstance()->Debug("parameters", "BaseProcessor::Set internal param : idx=", GetParamIndex(inParamId),
                               " id=", inParamId);
    if (!IsInternalParam(inParamId)) {
        CLog::GetInstance()->Error("parameters", "Not an internal param : id=", inParamId);
        return false;
    }
    const ParameterDescriptor* desc = ParameterDescriptors::GetInstance()->FindDescriptor(inParamId);
    if (desc == nullptr || !desc->IsInitialised()) {
        CLog::GetInstance()->Error("parameters", "descriptor is not initialized");
        return false;
    }
    // The size must match the descriptor before anything is stored. The 64-bit comparison keeps a
    // negative descriptor size from matching a large unsigned one.
    if (static_cast<int64_t>(inByteSize) != desc->mDataSize) {
        const int32_t size = desc->mDataSize;
        CLog::GetInstance()->Error("parameters", ZEM_LOG_VALUE(inByteSize), "\n[LOG] ## desc.mDataSize = ", size,
                                   ZEM_LOG_VALUE(inParamId));
        return false;
    }
    // The index is checked first, so the store is never asked for an id beyond the described
    // parameters.
    if (GetParamIndex(inParamId) >= ParameterDescriptors::GetInstance()->GetInternalParamCount() ||
        !mInternalValues.Set(inParamId, static_cast<int32_t>(inByteSize), data)) {
        CLog::GetInstance()->Error("parameters", "bad paramid ", ZEM_LOG_VALUE(inParamId));
        return false;
    }
    if (notifyType == kNotifyProcessing)
        return false;
    if (!mEngines || !mExchange) {
        CLog::GetInstance()->Error("parameters", "Processor: could not process internal paramdata (id:", inParamId,
                                   ") PluginManager or ProcessDataMgr not initialized");
        return false;
    }
    // Comes after storing, so a value the engines refuse is still held here.
    return mExchange->PushParamDataFromProcessorNotify(inParamId, data, inByteSize, *mEngines);
}

// Stores the bytes and nothing more: unlike SetInternalValue it neither logs nor pushes to the
// engines.
bool BaseProcessor::StoreInternalData(const void* data, uint32_t size, uint32_t id)
{
    const ParameterDescriptor* desc = ParameterDescriptors::GetInstance()->FindDescriptor(id);
    if (!IsInternalParam(id) || desc == nullptr || static_cast<int64_t>(size) != desc->mDataSize)
        return false;
    return mInternalValues.Set(id, static_cast<int32_t>(size), data);
}

// Every message to the controller goes through here. The lock keeps another thread from
// disconnecting the peer in the middle of a send. It is recursive because a delivery can call back
// into this object on the same thread, where notify may send an answer.
tresult BaseProcessor::SendToController(Vst::IMessage* message)
{
    std::lock_guard<std::recursive_mutex> lock(mPeerMutex);
    return sendMessage(message);
}

// Takes the same lock as SendToController, so the peer does not change while a message is on its
// way.
tresult PLUGIN_API BaseProcessor::connect(Vst::IConnectionPoint* other)
{
    std::lock_guard<std::recursive_mutex> lock(mPeerMutex);
    return AudioEffect::connect(other);
}

tresult PLUGIN_API BaseProcessor::disconnect(Vst::IConnectionPoint* other)
{
    // Waits for a send in progress, and a later one then finds no peer.
    std::lock_guard<std::recursive_mutex> lock(mPeerMutex);
    return AudioEffect::disconnect(other);
}

bool BaseProcessor::SendMessageToController(const void* data, uint32_t size, uint32_t id)
{
    // owned takes over the reference that allocateMessage returns, so the message is released on
    // every way out.
    IPtr<Vst::IMessage> message = owned(allocateMessage());
    if (!message) {
        CLog::GetInstance()->Error("message", "could not allocate message");
        return false;
    }
    if (!WriteInternalParamMessage(id, data, size, message)) {
        CLog::GetInstance()->Error("message", "could not process message to steinberg message");
        return false;
    }
    if (SendToController(message) != kResultOk) {
        CLog::GetInstance()->Error("message", "could not send message to the controller");
        return false;
    }
    return true;
}

// Returns true for any message of the mapping protocol, even a refused one, so notify does not go
// on to read it as a parameter.
bool BaseProcessor::ReceiveMidiMappingMessage(Vst::IMessage* message)
{
    using namespace MidiMappingMessages;
    if (IsMidiMappingMessage(message, kTable)) {
        const void* data = nullptr;
        uint32_t size = 0;
        if (!ReadTable(message, data, size) || !mMapped->TakeTable(data, size)) {
            CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "MIDI mapping table refused, the old one is kept");
            return true;
        }
        IPtr<Vst::IMessage> taken = owned(allocateMessage());
        if (taken) {
            // The answer is sent only after the table has been taken, so the controller can rely
            // on it; a refused table gets none.
            taken->setMessageID(kTableTaken);
            SendToController(taken);
        }
        return true;
    }
    if (IsMidiMappingMessage(message, kHelperMove)) {
        uint32_t helper = 0;
        // Starts at zero and is used only when ReadHelperMove succeeds.
        float value = 0.f;
        if (!ReadHelperMove(message, helper, value))
            CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "malformed MIDI controller move refused");
        else if (!mMapped->Forward(helper, value))
            CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "MIDI controller move dropped: too many waiting");
        return true;
    }
    return false;
}

// The working thread: what mapped controllers moved since the last pass, as one message.
void BaseProcessor::OnWorkingPass()
{
    MidiMappingMessages::Moves moves;
    std::vector<uint32_t> targets;
    std::vector<float> values;
    // With nothing to report the pass ends before a message is allocated.
    if (!mMapped->TakeReports(moves.mFromHost, moves.mHelpers, targets, values))
        return;
    // The two lists run in parallel: entry i of values belongs to entry i of targets.
    for (size_t i = 0; i < targets.size(); ++i)
        moves.mTargets.push_back({targets[i], values[i]});
    IPtr<Vst::IMessage> message = owned(allocateMessage());
    // The steps run from left to right and stop at the first failure, so a missing message is
    // neither written nor sent.
    if (!message || !MidiMappingMessages::WriteMoves(message, moves) || SendToController(message) != kResultOk)
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "could not tell the controller of MIDI controller moves");
}

// Offers a message to the mapping protocol first, then reads it as an internal parameter, and
// leaves the rest to the base class.
tresult PLUGIN_API BaseProcessor::notify(Vst::IMessage* message)
{
    if (message == nullptr) {
        CLog::GetInstance()->Error("message", "input message ptr is null");
        return kResultFalse;
    }
    tresult result = kResultFalse;
    try {
        if (ReceiveMidiMappingMessage(message))
            return kResultOk;
        uint32_t id = 0;
        uint32_t size = 0;
        const void* data = nullptr;
        if (ReadInternalParamMessage(message, id, data, size)) {
            // kNotifyRefresh makes SetInternalValue push the value on to the engines after storing
            // it.
            if (SetInternalValue(id, size, data, kNotifyRefresh)) {
                result = kResultOk;
            } else {
                CLog::GetInstance()->Error("message", "could not process the paramdata (id:", id,
                                           ", name:", ParameterDescriptors::GetInstance()->GetDescriptor(id).mName,
                                           ")");
                // A parameter message that could not be used still gets its chance with the base
                // class, whose answer becomes the result.
                result = AudioEffect::notify(message);
            }
        } else {
            result = AudioEffect::notify(message);
        }
        if (result != kResultOk)
            ZEM_ASSERT_LOG_ONLY(result == kResultOk, "message", "could not convert message");
        return result;
    } catch (...) {
        CLog::GetInstance()->Error("message", "exception in notify");
        return kResultFalse;
    }
}

tresult PLUGIN_API BaseProcessor::getState(IBStream* state)
{
    try {
        CLog::GetInstance()->Debug("state", ZEM_LOG_IN);
        if (state == nullptr)
            return kResultFalse;
        // The manager lives for this call only and reads the values through this processor.
        PresetManager manager(this);
        // The selection must be made before StoreCurrentPreset, which collects by it.
        manager.GetWrapper()->Select(kSavedInState | kTransmittedToProcessor, kNotifyState);
        const JuceTessolyLib::PresetData preset = manager.GetWrapper()->StoreCurrentPreset();
        if (!WriteStateChunk(state, preset))
            return kResultFalse;
        if (CLog::GetInstance()->IsEnabled("state", CLog::kDebug)) {
            std::ostringstream dump;
            JuceTessolyLib::WritePresetToStream(dump, preset);
            WriteRegularFile(Resources::GetInstance()->GetUserFolder() + "debug_lastprocessorstate.bin", dump.str());
        }
        CLog::GetInstance()->Debug("state", ZEM_LOG_OUT);
        return kResultOk;
    } catch (const std::exception& e) {
        ZEM_ASSERT_LOG_ONLY(false, "state", e.what());
    } catch (...) {
        ZEM_ASSERT_LOG_ONLY(false, "state");
    }
    return kResultFalse;
}

// Restores the values from a chunk. A missing stream counts as nothing to do, and a chunk that
// cannot be read ends as kResultFalse.
tresult PLUGIN_API BaseProcessor::setState(IBStream* state)
{
    try {
        if (state == nullptr)
            return kResultOk;
        JuceTessolyLib::PresetData preset;
        // Read in full before any value is set, so an exception here leaves the present values
        // alone.
        ReadStateChunk(preset, state);
        PresetManager manager(this);
        // Any type other than kNotifyProcessing makes the setters of this class push to the
        // engines as well as store.
        manager.GetWrapper()->Select(kTransmittedToProcessor, kNotifyHost);
        const bool applied = manager.GetWrapper()->ApplyPreset(preset);
        // Set after the values are in place, so the next block drops the changes it still holds
        // from before. A state that was not applied leaves them standing.
        if (applied)
            mStateSupersedesHeld.store(true, std::memory_order_release);
        return applied ? kResultOk : kResultFalse;
    } catch (const std::exception& e) {
        ZEM_ASSERT_LOG_ONLY(false, "state", e.what());
    } catch (...) {
        ZEM_ASSERT_LOG_ONLY(false, "state");
    }
    return kResultFalse;
}

} // namespace WrapperLib
} // namespace Tessoly
