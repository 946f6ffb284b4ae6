/*
 * Hosts a VST2 effect inside the bridge: it loads the library, drives the effect through its
 * dispatcher and answers the calls the effect makes back. The order is constructor, Create,
 * SetupProcessing, then Process for each block, and Quit before destruction. A null mEffect, from
 * a failed load or after Quit, turns the methods into no-ops or fallback answers. UpdateTimeInfo
 * fills mTimeInfo per block, and the effect reads it through audioMasterGetTime. Editor sizes go
 * to mViewContainer, which is held between CreateGUI and CloseEditor.
 */
#include "plugbridge/src/vst2/CFakeHostVST2.h"

#include "plugbridge/src/AlgorithmContext.h"
#include "plugbridge/src/ChunkFormat.h"
#include "plugbridge/src/DynamicLibrary.h"
#include "plugbridge/src/Plugbridge_Parameters.h"

#include "basictools/CLog.h"
#include "platform/aax/AAX_IHost.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Tessoly::Plugbridge {

using namespace Vst2;

namespace {
constexpr size_t kTextBytes = 256;
constexpr VstIntPtr kHostVersion = 2400;
constexpr const char* kHostVendor = "Tessoly Oskel Bench";
constexpr VstInt32 kCheckBlock = 512;
constexpr int kCheckBlocks = 5;
// The tick position counts 960000 ticks to a quarter note and VST2 wants quarters, so 480000 ticks
// become a ppqPos of 0.5.
constexpr double kTicksToQuarters = 1.0 / 960000.0;
constexpr VstInt32 kTimeFlags = kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
} // namespace

Vst2PluginMainProc LoadVst2Module(std::unique_ptr<DynamicLibrary>& holder, const std::string& path)
{
    // The caller's holder takes the library before loading is tried, and the returned entry point
    // is valid only while the library stays loaded. A failed load, or a library with none of the
    // three names, gives nullptr.
    holder = std::make_unique<DynamicLibrary>();
    if (!holder->Load(path)) {
        CLog::GetInstance()->Error("process", "Library not loaded - Path = ", path, " : ", holder->GetError());
        return nullptr;
    }
    CLog::GetInstance()->Notice("process", "Loaded.");
    for (const char* name : {"VSTPluginMain", "main", "main_macho"})
        if (void* entry = holder->GetFunction(name))
            return reinterpret_cast<Vst2PluginMainProc>(entry);
    return nullptr;
}

CFakeHostVST2::CFakeHostVST2(Plugbridge_Parameters* owner, const std::string& modulePath) : IFakeHost(owner)
{
    CLog* log = CLog::GetInstance();
    log->Info("bundle", "HOST> Load library...");
    Vst2PluginMainProc entry = LoadVst2Module(mModule, modulePath);
    if (entry == nullptr) {
        log->Error("bundle", "VST Plugin main entry not found (", modulePath, ")");
        return;
    }
    log->Debug("bundle", "HOST> Create effect in progress...");
    // The effect may call the host callback from inside its entry point, before its user field
    // points to this object; HostVst2StaticCallback answers the basic requests without it.
    AEffect* effect = entry(&HostVst2StaticCallback);
    if (effect == nullptr || effect->magic != kEffectMagic || effect->dispatcher == nullptr) {
        log->Error("bundle", "Failed to create effect instance (", modulePath, ")");
        return;
    }
    mEffect = effect;
    log->Notice("bundle", "Audio Effect ok");
}

CFakeHostVST2::~CFakeHostVST2()
{
    CLog::GetInstance()->Info("bundle", "HOST> Unload library...");
    mEffect = nullptr;
    mModule.reset();
}

VstIntPtr CFakeHostVST2::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const
{
    return mEffect != nullptr ? mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt) : 0;
}

void CFakeHostVST2::Create()
{
    if (mEffect == nullptr)
        return;
    CLog* log = CLog::GetInstance();
    log->Debug("bundle", "HOST> Create effect done");
    // Set before effOpen, because the effect may already ask for time or sample rate while
    // opening, and the static callback finds this object through user.
    mEffect->user = this;
    Dispatch(effOpen);
    Dispatch(effMainsChanged, 0, 1);
    mResumed = true;
    // The check sequence runs only when debug logging is on, and it leaves the effect suspended
    // with mResumed false; SetupProcessing resumes it.
    if (log->IsEnabled("bundle", CLog::kDebug)) {
        log->Debug("init", "*** This is a 64 Bit Build! ***");
        log->Debug("init", "VstIntPtr = ", sizeof(VstIntPtr), " Bytes, VstInt32 = ", sizeof(VstInt32),
                   " Bytes, Pointer = ", sizeof(void*), " Bytes, AEffect = ", sizeof(AEffect), " Bytes");
        if (sizeof(VstIntPtr) != 8 || sizeof(VstInt32) != 4 || sizeof(AEffect) != 192)
            log->Error("fakehost", "Platform verification failed! Please check your Compiler Settings!");
        RunInitCheckSequence();
    }
    // Back to program 0, since the check sequence may have switched programs to read their names.
    Dispatch(effSetProgram, 0, 0);
    mMidiEvent = std::make_unique<VstMidiEvent>();
    std::memset(mMidiEvent.get(), 0, sizeof(VstMidiEvent));
}

void CFakeHostVST2::RunInitCheckSequence()
{
    CLog* log = CLog::GetInstance();
    log->Debug("init", "HOST> Init check sequence...");
    log->Debug("init", "HOST> Gathering properties...");
    char name[kTextBytes] = {}, vendor[kTextBytes] = {}, product[kTextBytes] = {};
    Dispatch(effGetEffectName, 0, 0, name);
    Dispatch(effGetVendorString, 0, 0, vendor);
    Dispatch(effGetProductString, 0, 0, product);
    log->Debug("init", "Name = ", name);
    log->Debug("init", "Vendor = ", vendor);
    log->Debug("init", "Product = ", product);
    log->Debug("init", "numPrograms = ", mEffect->numPrograms);
    log->Debug("init", "numParams = ", mEffect->numParams);
    log->Debug("init", "numInputs = ", mEffect->numInputs);
    log->Debug("init", "numOutputs = ", mEffect->numOutputs);
    for (VstInt32 i = 0; i < mEffect->numPrograms; ++i) {
        char program[kTextBytes] = {};
        if (Dispatch(effGetProgramNameIndexed, i, 0, program) == 0) {
            Dispatch(effSetProgram, 0, i);
            Dispatch(effGetProgramName, 0, 0, program);
        }
        log->Debug("init", "Program ", i, ": ", program);
    }
    log->Debug("init", "Iterate Program OK");
    for (VstInt32 i = 0; i < mEffect->numParams; ++i) {
        char param[kTextBytes] = {}, display[kTextBytes] = {}, label[kTextBytes] = {};
        Dispatch(effGetParamName, i, 0, param);
        Dispatch(effGetParamLabel, i, 0, label);
        Dispatch(effGetParamDisplay, i, 0, display);
        const float value = mEffect->getParameter != nullptr ? mEffect->getParameter(mEffect, i) : 0.f;
        log->Debug("init", "Param ", i, ": ", param, "[", display, ",", label, "] normalized = ", value);
    }
    log->Debug("init", "Iterate parameters OK");
    for (const char* can : {"receiveVstEvents", "receiveVstMidiEvent", "midiProgramNames"}) {
        log->Debug("init", "Can do ", can);
        const VstIntPtr answer = Dispatch(effCanDo, 0, 0, const_cast<char*>(can));
        log->Debug("init", answer == 1    ? "yes"
                           : answer == 0  ? "don't know"
                           : answer == -1 ? "definitely not!"
                                          : "?????");
        log->Debug("init", "");
    }
    log->Debug("init", "Can-Do OK");
    const size_t ins = static_cast<size_t>(std::max(mEffect->numInputs, 0));
    const size_t outs = static_cast<size_t>(std::max(mEffect->numOutputs, 0));
    // Inputs come first, then outputs, in one list: with 2 inputs and 2 outputs there are four
    // buffers, and the output pointers start at index 2. Each buffer holds 512 zero samples,
    // matching the kCheckBlock length passed below.
    std::vector<std::vector<float>> buffers(ins + outs, std::vector<float>(kCheckBlock, 0.f));
    std::vector<float*> pointers;
    for (auto& b : buffers)
        pointers.push_back(b.data());
    log->Debug("init", "HOST> Resume effect...");
    Dispatch(effMainsChanged, 0, 1);
    for (int i = 0; i < kCheckBlocks && mEffect->processReplacing != nullptr; ++i) {
        log->Debug("init", "HOST> Process Replacing...");
        mEffect->processReplacing(mEffect, pointers.data(), pointers.data() + ins, kCheckBlock);
    }
    log->Debug("init", "HOST> Suspend effect...");
    Dispatch(effMainsChanged, 0, 0);
    mResumed = false;
    log->Debug("init", "HOST> Done...");
}

void CFakeHostVST2::SetupProcessing(double sampleRate, int32_t maxBlock)
{
    if (mEffect == nullptr || maxBlock <= 0)
        return;
    // Announced while suspended, and never while a block runs.
    std::unique_ptr<AudioGate::Closed> closed;
    // The lock lives until the function returns, so the gate stays shut through the resume at the
    // end. A host without an owner has no gate to close.
    if (Owner() != nullptr)
        closed = std::make_unique<AudioGate::Closed>(Owner()->Gate());
    mMaxBlock = maxBlock;
    // VST2 expects block size and rate to be set while suspended. Testing mResumed avoids a second
    // suspend when the check sequence has already suspended the effect.
    if (mResumed)
        Dispatch(effMainsChanged, 0, 0);
    Dispatch(effSetBlockSize, 0, maxBlock);
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    // Recorded so that UpdateTimeInfo does not take the same rate for a change and restart the
    // effect in the first block.
    mTimeInfo.sampleRate = sampleRate;
    Dispatch(effMainsChanged, 0, 1);
    mResumed = true;
}

void CFakeHostVST2::Quit()
{
    if (mEffect == nullptr)
        return;
    CloseEditor();
    mMidiEvent.reset();
    CLog::GetInstance()->Info("fakehost", ZEM_LOG_IN);
    Dispatch(effMainsChanged, 0, 0);
    mResumed = false;
    // A VST2 effect frees itself on effClose, so mEffect must not be used afterwards. Clearing it
    // also makes a second Quit return at once.
    Dispatch(effClose);
    mEffect = nullptr;
}

std::string CFakeHostVST2::GetVendorString()
{
    if (mEffect == nullptr)
        return {};
    char text[kTextBytes] = {};
    Dispatch(effGetVendorString, 0, 0, text);
    // Ends the string even if the effect filled the buffer without a terminator.
    text[kTextBytes - 1] = '\0';
    return text;
}

std::string CFakeHostVST2::VersionText(uint32_t version)
{
    if (version == 0)
        return {};
    std::string text = "V";
    // The bytes are printed from the highest non-zero one down, zeros after it included:
    // 0x00010203 gives V1.2.3, 0x00000100 gives V1.0 and 5 gives V5. Version 0 was already
    // answered with an empty string.
    int top = 3;
    while (top > 0 && ((version >> (8 * top)) & 0xFF) == 0)
        --top;
    for (int b = top; b >= 0; --b) {
        text += std::to_string((version >> (8 * b)) & 0xFF);
        if (b > 0)
            text += ".";
    }
    return text;
}

std::string CFakeHostVST2::GetVendorVersion()
{
    const auto version = static_cast<uint32_t>(Dispatch(effGetVendorVersion));
    CLog::GetInstance()->Debug("fakehost", "Vendor version = _", version, "_");
    return VersionText(version);
}

// A missing effect gives -1 in both getters. CheckFakeHost lets an id of 0 pass, so 0 would not do
// here, and AddHostedParameters returns early for a count of 0 or less.
int32_t CFakeHostVST2::GetUniqueID() { return mEffect != nullptr ? mEffect->uniqueID : -1; }
int32_t CFakeHostVST2::GetParameterCount() { return mEffect != nullptr ? mEffect->numParams : -1; }

bool CFakeHostVST2::GetParameterInfo(int32_t index, std::string& name, float& value)
{
    ZEM_ASSERT(0 <= index && index < GetParameterCount(), "fakehost", "Bad access to parameters info",
               ZEM_LOG_VALUE(index), ZEM_LOG_VALUE(GetParameterCount()));
    if (mEffect == nullptr || index < 0 || index >= mEffect->numParams)
        return false;
    char text[kTextBytes] = {};
    Dispatch(effGetParamName, index, 0, text);
    text[kTextBytes - 1] = '\0';
    name = text;
    value = mEffect->getParameter != nullptr ? mEffect->getParameter(mEffect, index) : 0.f;
    return true;
}

bool CFakeHostVST2::GetCurrentValue(int32_t index, double& value)
{
    if (mEffect == nullptr || mEffect->getParameter == nullptr || index < 0 || index >= mEffect->numParams)
        return false;
    value = mEffect->getParameter(mEffect, index);
    return true;
}

// ---- audio thread -------------------------------------------------------------------------

void CFakeHostVST2::Process(AlgorithmContext& context)
{
    const int32_t samples = context.mBufferLength != nullptr ? *context.mBufferLength : 0;
    if (mEffect == nullptr || mEffect->processReplacing == nullptr || samples <= 0 || context.mOutputs == nullptr)
        return;
    CLog::GetInstance()->Debug("process", "VST2> Process Replacing...");
    UpdateTimeInfo(context);
    PushMidiEvents(context.mMidiInput);
    // The effect reads numInputs and writes numOutputs channels: only as many as AAX provides.
    float* inputs[kInputChannels + 1] = {};
    float* outputs[kOutputChannels + 1] = {};
    const int ins = std::min(std::max(mEffect->numInputs, 0), kInputChannels);
    const int outs = std::min(std::max(mEffect->numOutputs, 0), kOutputChannels);
    // An effect with more channels than AAX provides would reach past the arrays, so it is not
    // run. The outputs then stay as ProcessInstance zeroed them; an effect with fewer outputs
    // leaves the remaining ones silent in the same way.
    if (ins < mEffect->numInputs || outs < mEffect->numOutputs)
        return;
    for (int c = 0; c < ins; ++c)
        inputs[c] = context.mInputs != nullptr ? context.mInputs[c] : nullptr;
    for (int c = 0; c < outs; ++c)
        outputs[c] = context.mOutputs[c];
    // The effect was told to expect at most mMaxBlock samples per call, so longer blocks are
    // split: with a maximum of 512, a block of 1200 samples goes out as 512, 512 and 176. If
    // mMaxBlock is not positive the block goes out whole, which also keeps the loop step above
    // zero.
    const int32_t part = mMaxBlock > 0 ? mMaxBlock : samples;
    for (int32_t start = 0; start < samples; start += part) {
        const int32_t length = std::min(part, samples - start);
        float* in[kInputChannels + 1] = {};
        float* out[kOutputChannels + 1] = {};
        for (int c = 0; c < ins; ++c)
            in[c] = inputs[c] != nullptr ? inputs[c] + start : nullptr;
        for (int c = 0; c < outs; ++c)
            out[c] = outputs[c] + start;
        mEffect->processReplacing(mEffect, in, out, length);
    }
}

void CFakeHostVST2::UpdateTimeInfo(AlgorithmContext& context)
{
    // Assigned rather than or-ed, which clears the playing bit of the previous block.
    mTimeInfo.flags = kTimeFlags;
    const double rate = context.mSampleRate != nullptr ? *context.mSampleRate : 0.0;
    // The gate is not closed here, as the block already runs inside it on the audio thread. The
    // effect is suspended around the rate change as in SetupProcessing, and a missing or zero rate
    // leaves the old one in force.
    if (rate > 0 && rate != mTimeInfo.sampleRate) {
        mTimeInfo.sampleRate = rate;
        Dispatch(effMainsChanged, 0, 0);
        Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        Dispatch(effMainsChanged, 0, 1);
        mResumed = true;
    }
    AAX_ITransport* transport = context.mTransportNode != nullptr ? context.mTransportNode->GetTransport() : nullptr;
    if (transport == nullptr)
        return;
    bool playing = false;
    int64_t sample = 0, ticks = 0;
    int32_t numerator = 0, denominator = 0;
    transport->GetCurrentNativeSampleLocation(&sample);
    transport->GetCurrentTempo(&mTimeInfo.tempo);
    transport->GetCurrentMeter(&numerator, &denominator);
    transport->GetCurrentTickPosition(&ticks);
    transport->IsTransportPlaying(&playing);
    mTimeInfo.samplePos = static_cast<double>(sample);
    mTimeInfo.timeSigNumerator = numerator;
    mTimeInfo.timeSigDenominator = denominator;
    mTimeInfo.ppqPos = static_cast<double>(ticks) * kTicksToQuarters;
    if (playing)
        mTimeInfo.flags |= kVstTransportPlaying;
}

void CFakeHostVST2::PushMidiEvents(AAX_IMIDINode* node)
{
    const AAX_CMidiStream* stream = node != nullptr ? node->GetNodeBuffer() : nullptr;
    if (stream == nullptr || stream->mBuffer == nullptr || mMidiEvent == nullptr)
        return;
    for (uint32_t i = 0; i < stream->mBufferSize; ++i) {
        const AAX_CMidiPacket& packet = stream->mBuffer[i];
        CLog::GetInstance()->Debug("midi", "VST2 > Push Input Event... NdNode = ", stream->mBufferSize);
        VstMidiEvent& e = *mMidiEvent;
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = static_cast<VstInt32>(packet.mTimestamp);
        e.flags = packet.mIsImmediate ? kVstMidiEventIsRealtime : 0;
        e.noteLength = 0;
        e.noteOffset = 0;
        std::memcpy(e.midiData, packet.mData, sizeof e.midiData);
        e.detune = 0;
        e.noteOffVelocity = static_cast<char>(packet.mData[1]);
        mEvents.numEvents = 1;
        mEvents.events[0] = reinterpret_cast<VstEvent*>(mMidiEvent.get());
        // Each packet goes out in its own call, because the one event object is reused and the
        // next turn overwrites it.
        Dispatch(effProcessEvents, 0, 0, &mEvents);
    }
}

// ---- main thread --------------------------------------------------------------------------

void CFakeHostVST2::AddInputChangeForProcessing(int32_t index, double value)
{
    CLog::GetInstance()->Debug("process", "VST2> AddInputChangeForProcessing... ", index, " ", value);
    // The value is not queued for the next block: it is narrowed to float and set at once.
    if (mEffect != nullptr && mEffect->setParameter != nullptr && index >= 0 && index < mEffect->numParams)
        mEffect->setParameter(mEffect, index, static_cast<float>(value));
}

ERect* CFakeHostVST2::EditorRect() const
{
    // The effect stores the address of its own rectangle in rect and keeps ownership. The result
    // is null if there is no effect or it does not answer, so a caller that reads it must test it.
    ERect* rect = nullptr;
    Dispatch(effEditGetRect, 0, 0, &rect);
    return rect;
}

void CFakeHostVST2::SizeContainer(float width, float height)
{
    if (mViewContainer == nullptr)
        return;
    AAX_Point size;
    size.vert = height;
    size.horz = width;
    mViewContainer->SetViewSize(size);
}

void CFakeHostVST2::CreateGUI(AAX_IViewContainer* container)
{
    // Leaves the sizing to TimerWakeup, which applies it after the editor has been opened.
    mResizePending = true;
    mViewContainer = container;
    if (mEffect == nullptr || container == nullptr)
        return;
    EditorRect();
    Dispatch(effEditOpen, 0, 0, container->GetPtr());
}

void CFakeHostVST2::CloseEditor()
{
    // A non-null mViewContainer doubles as the sign that an editor is open, so a second call does
    // not send effEditClose again.
    if (mEffect != nullptr && mViewContainer != nullptr) {
        CLog::GetInstance()->Info("gui", ZEM_LOG_LOCATION, "HOST> Close editor...");
        Dispatch(effEditClose);
    }
    mViewContainer = nullptr;
    mResizePending = false;
}

void CFakeHostVST2::GetViewSize(float& width, float& height)
{
    if (mEffect == nullptr)
        return;
    CLog::GetInstance()->Info("gui", "Ask Get View Size...");
    const ERect* rect = EditorRect();
    ZEM_ASSERT_LOG_ONLY(rect != nullptr, "gui", "eRect != 0");
    if (rect == nullptr)
        return;
    width = static_cast<float>(rect->right - rect->left);
    height = static_cast<float>(rect->bottom - rect->top);
    CLog::GetInstance()->Info("gui", "VST2 Get View Size Width = ", width, " - Height = ", height);
    CLog::GetInstance()->Debug("gui", ZEM_LOG_VALUE(rect->bottom), ZEM_LOG_VALUE(rect->top), ZEM_LOG_VALUE(rect->right),
                               ZEM_LOG_VALUE(rect->left));
}

AAX_Result CFakeHostVST2::TimerWakeup()
{
    if (mEffect == nullptr)
        return AAX_SUCCESS;
    Dispatch(effEditIdle);
    if (mResizePending && mViewContainer != nullptr) {
        const ERect* rect = EditorRect();
        ZEM_ASSERT_LOG_ONLY(rect != nullptr, "gui", "eRect != 0");
        if (rect != nullptr) {
            const int width = rect->right - rect->left, height = rect->bottom - rect->top;
            CLog::GetInstance()->Info("gui", "VST2 - TimerWakeup set view size to ", width, "x", height);
            SizeContainer(static_cast<float>(width), static_cast<float>(height));
        }
        // Cleared even if no rectangle came, so the size is asked for once per opened editor.
        mResizePending = false;
    }
    return AAX_SUCCESS;
}

bool CFakeHostVST2::GetState(uint32_t& size, void* data, uint64_t capacity)
{
    size = 0;
    if (mEffect == nullptr)
        return true;
    void* chunk = nullptr;
    const VstIntPtr bytes = Dispatch(effGetChunk, 0, 0, &chunk);
    // The dispatcher returns the length and lends a pointer to memory the effect owns, which is
    // why the bytes are copied out below. A null pointer or a length of 0 or less counts as an
    // empty state.
    const uint64_t k = bytes > 0 && chunk != nullptr ? static_cast<uint64_t>(bytes) : 0;
    // A result of 0 is treated as failure. The size is set before the capacity test, so the caller
    // learns how much is needed even when it gets false.
    size = Vst2ChunkSize(k);
    if (size == 0)
        return false;
    if (data == nullptr)
        return true;
    if (size > capacity)
        return false;
    if (k > 0)
        std::memcpy(data, chunk, k);
    // What the stored size has beyond the effect's own k bytes is zeroed, so old buffer contents
    // do not end up in the saved state.
    std::memset(static_cast<char*>(data) + k, 0, size - k);
    return true;
}

bool CFakeHostVST2::SetState(uint32_t size, const void* data)
{
    if (mEffect == nullptr)
        return true;
    uint32_t k = 0;
    if (data == nullptr || !ReadVst2Chunk(size, k))
        return false;
    // Index 0 selects the whole bank, as in GetState; 1 would mean the current program only. The
    // const is cast away to fit the dispatcher's signature.
    Dispatch(effSetChunk, 0, static_cast<VstIntPtr>(k), const_cast<void*>(data));
    return true;
}

// ---- host callback ------------------------------------------------------------------------

VstIntPtr CFakeHostVST2::HostVst2StaticCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                                void* ptr, float opt)
{
    // An exception must not unwind through the effect's code that called here, so it is answered
    // with 0.
    try {
        switch (opcode) {
        // Answered without looking up an object, since effects can ask for the version from within
        // their entry point.
        case audioMasterVersion: return kHostVersion;
        case audioMasterIdle: return 1;
        case audioMasterGetVendorString:
            if (ptr != nullptr) {
                std::strncpy(static_cast<char*>(ptr), kHostVendor, kVstMaxVendorStrLen - 1);
                static_cast<char*>(ptr)[kVstMaxVendorStrLen - 1] = '\0';
            }
            return 1;
        default: break;
        }
        auto* host = effect != nullptr ? static_cast<CFakeHostVST2*>(effect->user) : nullptr;
        return host != nullptr ? host->HostVst2Callback(opcode, index, value, ptr, opt) : 0;
    } catch (...) {
        return 0;
    }
}

VstIntPtr CFakeHostVST2::HostVst2Callback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void*, float opt)
{
    CLog* log = CLog::GetInstance();
    switch (opcode) {
    case audioMasterAutomate:
        log->Debug("fakehost", "Plugin asked us to automate parameter ", index, " ", opt);
        // The id is the decimal index, as AddHostedParameters made it. If the value comes back
        // through UpdateParameterNormalizedValue unchanged and the effect already holds it, it is
        // not sent again, which ends the round trip.
        if (mEffect != nullptr && index >= 0 && index < mEffect->numParams)
            Owner()->SetParameterNormalizedValue(std::to_string(index).c_str(), opt);
        return 0;
    // The effect gets a pointer into this object, not a copy, and reads what UpdateTimeInfo last
    // wrote.
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&mTimeInfo);
    case audioMasterSizeWindow:
        log->Info("fakehost", "VST2 - staticHostCallback - audioMasterSizeWindow ", ZEM_LOG_VALUE(index),
                  ZEM_LOG_VALUE(value));
        // The width arrives in index and the height in value.
        if (mViewContainer != nullptr && index > 0 && value > 0)
            SizeContainer(static_cast<float>(index), static_cast<float>(value));
        return 1;
    case audioMasterGetSampleRate:
        log->Warning("fakehost", "VST2 - audioMasterGetSampleRate ");
        return static_cast<VstIntPtr>(mTimeInfo.sampleRate);
    default: log->Debug("fakehost", "VST2 - staticHostCallback - .. opcode = ", opcode); return 0;
    }
}

} // namespace Tessoly::Plugbridge
