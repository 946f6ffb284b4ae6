/*
 * Runs a VST3 plug-in for an AAX one through a loader object that stands for the live instance:
 * null until Create builds it and null again after Quit. The constructor opens the module and
 * picks the class to host; setup, parameter, state and editor calls then go through the loader. On
 * the audio side Process fills the time context, opens a block on the loader and lets ProcessParts
 * feed MIDI and run the plug-in. Parameter indices double as VST3 parameter ids. Without a loader
 * these calls do nothing or return a fallback.
 */
#include "plugbridge/src/vst3/CFakeHostVST3.h"

#include "plugbridge/src/AlgorithmContext.h"
#include "plugbridge/src/ChunkFormat.h"
#include "plugbridge/src/vst3/CHandleMidi.h"
#include "plugbridge/src/vst3/CVST3Loader.h"

#include "basictools/CLog.h"
#include "platform/aax/AAX_IHost.h"
#include "platform/vst3/host/ModuleLoader.h"

#include "pluginterfaces/gui/iplugview.h"
#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <cstring>

namespace Tessoly::Plugbridge {

using namespace Steinberg;

namespace {

constexpr const char* kAudioModuleClass = "Audio Module Class";
// AAX tick positions count 960000 to the quarter note, so 1440000 ticks become 1.5 quarters.
constexpr double kTicksToQuarters = 1.0 / 960000.0;
// A plug-in reads musical position, tempo and meter only when they are flagged. The position in
// samples needs no flag, since VST3 defines it as valid in any context.
constexpr uint32 kTransportValid =
    Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid;

// Converts a fixed-size UTF-16 field to UTF-8, stopping at the first zero or at capacity, so a
// title without a terminator is not read past its end. A surrogate pair is first joined into one
// code point: D83C DFB9 gives 1F3B9, which comes out as the four bytes F0 9F 8E B9.
std::string Utf8(const Vst::TChar* text, size_t capacity)
{
    std::string out;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i) {
        uint32_t c = static_cast<uint16_t>(text[i]);
        // The second half is examined only if it lies inside the field, and the ++i below consumes
        // it so that the loop does not encode it again.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(text[++i]) - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The SDK's text fields are fixed arrays, so strnlen bounds the length when one is filled to its
// last byte without a terminator.
std::string Text(const char* field, size_t capacity) { return std::string(field, strnlen(field, capacity)); }

// Reads a state the plug-in writes into a stream of its own.
bool CaptureState(FUnknown* object, bool component, MemoryStream& stream)
{
    // These casts are unchecked, so the flag has to match the interface the pointer came from:
    // GetState passes true with the component and false with the controller.
    if (component)
        return static_cast<Vst::IComponent*>(object)->getState(&stream) == kResultOk;
    return static_cast<Vst::IEditController*>(object)->getState(&stream) == kResultOk;
}

// Null means a container type with no VST3 counterpart; CreateGUI tests for it before using the
// name.
const char* PlatformType(int32_t containerType)
{
    switch (containerType) {
    case AAX_eViewContainer_Type_X11: return kPlatformTypeX11EmbedWindowID;
    case AAX_eViewContainer_Type_HWND: return kPlatformTypeHWND;
    case AAX_eViewContainer_Type_NSView: return kPlatformTypeNSView;
    case AAX_eViewContainer_Type_HIView: return kPlatformTypeHIView;
    default: return nullptr;
    }
}

} // namespace

// A failed load returns early with mFactory still null, so Create does nothing later on and the
// object can still be queried and destroyed.
CFakeHostVST3::CFakeHostVST3(Plugbridge_Parameters* owner, const std::string& modulePath) : IFakeHost(owner)
{
    CLog* log = CLog::GetInstance();
    log->Info("fakehost", ZEM_LOG_IN);
    if (log->IsEnabled("bundle", CLog::kDebug))
        log->Debug("bundle", "vstvalidator is not part of this build; ", modulePath, " is not validated");
    log->Info("bundle", "Load Bundle ", modulePath);
    mModule = std::make_unique<Vst3::Host::ModuleLoader>();
    std::string error;
    // Only an absolute path: the loader would look a relative one up from the working folder.
    if (modulePath.empty() || modulePath.front() != '/' || !mModule->Load(modulePath, error)) {
        log->Error("process", "Library not loaded - Path = ", modulePath, error.empty() ? "" : " : ", error);
        return;
    }
    log->Notice("process", "Loaded.");
    // The reference obtained here is held until the destructor releases it.
    mFactory = mModule->CreateFactory();
    if (mFactory == nullptr) {
        log->Error("bundle", ZEM_LOG_LOCATION, "Invalid Module ", modulePath);
        return;
    }
    FindHostedClass();
}

// Takes the first class in factory order whose category is an audio module, then finds its
// extended record with the same test, because the version text is part of PClassInfo2. If the
// factory lacks IPluginFactory2, mClassInfo2 stays zeroed and GetVendorVersion returns an empty
// string.
void CFakeHostVST3::FindHostedClass()
{
    for (int32 i = 0; i < mFactory->countClasses(); ++i) {
        PClassInfo info{};
        if (mFactory->getClassInfo(i, &info) != kResultOk ||
            std::strncmp(info.category, kAudioModuleClass, PClassInfo::kCategorySize) != 0)
            continue;
        mClassInfo = info;
        mHasClass = true;
        break;
    }
    IPluginFactory2* factory2 = nullptr;
    if (mFactory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)) != kResultOk ||
        factory2 == nullptr) {
        CLog::GetInstance()->Info("fakehost", "VST3 cast to IPluginFactory2 failed...");
        return;
    }
    for (int32 i = 0; i < factory2->countClasses(); ++i) {
        PClassInfo2 info{};
        if (factory2->getClassInfo2(i, &info) == kResultOk &&
            std::strncmp(info.category, kAudioModuleClass, PClassInfo::kCategorySize) == 0) {
            mClassInfo2 = info;
            break;
        }
    }
    // Gives back the reference queryInterface added; the one in mFactory is separate and stays.
    factory2->release();
}

// The order runs from the dependent to what it depends on: the editor view, the instance, the
// factory, then the module. The plug-in's code lives in the module, so unloading it earlier would
// leave the other releases calling into unmapped code.
CFakeHostVST3::~CFakeHostVST3()
{
    CLog::GetInstance()->Info("fakehost", ZEM_LOG_IN);
    CloseEditor();
    mLoader.reset();
    if (mFactory != nullptr)
        mFactory->release();
    mFactory = nullptr;
    mModule.reset();
}

void CFakeHostVST3::Create()
{
    if (mFactory == nullptr || !mHasClass)
        return;
    // The loader gives this reference back once it is constructed.
    mFactory->addRef();
    mLoader = std::make_unique<CVST3Loader>(mFactory, mClassInfo, Owner());
    ZEM_ASSERT(mLoader != nullptr, "bundle", "mVst3Loader!=0");
}

// Has no effect before Create, and the values are not remembered here, so the instance has to
// exist first.
void CFakeHostVST3::SetupProcessing(double sampleRate, int32_t maxBlock)
{
    if (mLoader != nullptr)
        mLoader->SetupProcessing(sampleRate, maxBlock);
}

// The editor closes before the loader because its view came from the loader's controller. The
// factory and module are kept, so Create can build a new instance afterwards.
void CFakeHostVST3::Quit()
{
    CLog::GetInstance()->Info("fakehost", ZEM_LOG_IN);
    CloseEditor();
    mLoader.reset();
}

std::string CFakeHostVST3::GetVendorString()
{
    if (mFactory == nullptr)
        return {};
    PFactoryInfo info{};
    // The struct starts zeroed, so a factory that fails the call yields an empty vendor name.
    mFactory->getFactoryInfo(&info);
    return Text(info.vendor, PFactoryInfo::kNameSize);
}

std::string CFakeHostVST3::GetVendorVersion()
{
    return mFactory != nullptr ? Text(mClassInfo2.version, PClassInfo2::kVersionSize) : std::string();
}

int32_t CFakeHostVST3::GetParameterCount()
{
    // The -1 tells a missing controller apart from a plug-in that has no parameters.
    return mLoader != nullptr && mLoader->Controller() != nullptr ? mLoader->Controller()->getParameterCount() : -1;
}

// False has two meanings: the parameter could not be read, or it is read-only or hidden. In the
// second case name and value have been filled in already.
bool CFakeHostVST3::GetParameterInfo(int32_t index, std::string& name, float& value)
{
    if (mLoader == nullptr || mLoader->Controller() == nullptr)
        return false;
    Vst::ParameterInfo info{};
    if (mLoader->Controller()->getParameterInfo(index, info) != kResultOk)
        return false;
    value = static_cast<float>(info.defaultNormalizedValue);
    name = Utf8(info.title, sizeof(info.title) / sizeof(info.title[0]));
    // The other methods cast the index straight to a parameter id, which holds only when the
    // plug-in numbers its parameters 0, 1, 2 and so on.
    ZEM_ASSERT(static_cast<Vst::ParamID>(index) == info.id, "fakehost", "Bad access to parameters info",
               ZEM_LOG_VALUE(index), ZEM_LOG_VALUE(info.id), ZEM_LOG_VALUE(name));
    return (info.flags & (Vst::ParameterInfo::kIsReadOnly | Vst::ParameterInfo::kIsHidden)) == 0;
}

bool CFakeHostVST3::GetCurrentValue(int32_t index, double& value)
{
    // Valid indices end at the count minus one. Refusing negative ones also keeps the cast below
    // from turning -1 into a huge unsigned id.
    if (mLoader == nullptr || mLoader->Controller() == nullptr || index < 0 || index >= GetParameterCount())
        return false;
    value = mLoader->Controller()->getParamNormalized(static_cast<Vst::ParamID>(index));
    return true;
}

// ---- audio thread -------------------------------------------------------------------------

void CFakeHostVST3::FillProcessContext(AlgorithmContext& context, double sampleRate)
{
    // The context belongs to the loader and is reused from block to block, so it is cleared first;
    // otherwise the playing flag or position of the last block could survive.
    Vst::ProcessContext& pc = mLoader->Context();
    pc = Vst::ProcessContext{};
    pc.state = kTransportValid;
    pc.sampleRate = sampleRate;
    AAX_ITransport* transport = context.mTransportNode != nullptr ? context.mTransportNode->GetTransport() : nullptr;
    // With no transport the block runs as stopped at position zero, with the sample rate already
    // set.
    if (transport == nullptr)
        return;
    bool playing = false;
    double tempo = 0;
    int32_t numerator = 0, denominator = 0;
    int64_t ticks = 0, sample = 0;
    transport->IsTransportPlaying(&playing);
    transport->GetCurrentTempo(&tempo);
    transport->GetCurrentMeter(&numerator, &denominator);
    transport->GetCurrentTickPosition(&ticks);
    transport->GetCurrentNativeSampleLocation(&sample);
    if (playing)
        pc.state |= Vst::ProcessContext::kPlaying;
    pc.tempo = tempo;
    pc.timeSigNumerator = numerator;
    pc.timeSigDenominator = denominator;
    pc.projectTimeMusic = static_cast<double>(ticks) * kTicksToQuarters;
    pc.projectTimeSamples = sample;
}

// Settles the sample rate and the time context before the block is opened, then hands the samples
// to ProcessParts. A null or non-positive length returns before the loader is touched.
void CFakeHostVST3::Process(AlgorithmContext& context)
{
    const int32_t samples = context.mBufferLength != nullptr ? *context.mBufferLength : 0;
    if (mLoader == nullptr || samples <= 0)
        return;
    // A missing or zero rate falls back to the one the plug-in was set up with, which also means
    // no rate change is requested below.
    const double rate = context.mSampleRate != nullptr && *context.mSampleRate > 0.f ? *context.mSampleRate
                                                                                     : mLoader->SetupSampleRate();
    if (rate != mLoader->SetupSampleRate())
        mLoader->RequestSampleRate(rate);
    FillProcessContext(context, rate);
    // The destructor pairs EndBlock with BeginBlock however ProcessParts is left, including by an
    // exception.
    struct Block {
        CVST3Loader& loader;
        explicit Block(CVST3Loader& l) : loader(l) { loader.BeginBlock(); }
        ~Block() { loader.EndBlock(); }
    } block(*mLoader);
    ProcessParts(context, samples, rate);
}

// Blocks longer than the plug-in was set up for are played in parts.
void CFakeHostVST3::ProcessParts(AlgorithmContext& context, int32_t samples, double rate)
{
    CVST3Loader& loader = *mLoader;
    MidiTargets targets;
    targets.events = loader.InputEvents();
    targets.changes = &loader.InputChanges();
    targets.controllerRing = &loader.OutputRing();
    targets.tables = loader.BlockMidiTables();
    // Looked up once for the whole block. The targets keep a bare pointer to this array, so it has
    // to live as long as the loop below.
    std::array<int32, kMidiChannels> programChange{};
    for (int c = 0; c < kMidiChannels; ++c)
        programChange[static_cast<size_t>(c)] = loader.ProgramChangeParameter(c);
    targets.programChange = programChange.data();
    targets.controller = loader.Controller();
    targets.parameterCount = loader.ParameterCount();
    const AAX_CMidiStream* midi = context.mMidiInput != nullptr ? context.mMidiInput->GetNodeBuffer() : nullptr;
    // At least one sample, because a maximum of 0 would leave start where it is and the loop would
    // not end. With 1100 samples and a maximum of 512 the parts are 512, 512 and 76.
    const int32_t part = std::max(loader.MaxBlock(), 1);
    Vst::ProcessContext& pc = loader.Context();
    for (int32_t start = 0; start < samples; start += part) {
        const int32_t length = std::min(part, samples - start);
        // Each part picks its own packets by time: one stamped 600 falls in 512 to 1024 and
        // arrives at offset 88.
        CHandleMidi::PushInputMidiEvents(midi, targets, static_cast<uint32_t>(start),
                                         static_cast<uint32_t>(start + length), static_cast<uint32_t>(samples));
        loader.SetBuffers(context.mInputs, kInputChannels, context.mOutputs, kOutputChannels, start);
        loader.Process(length);
        // The context was filled for the start of the block, so it moves on for the next part: 512
        // samples at 48000 Hz and 120 BPM add about 0.0213 quarters.
        pc.projectTimeSamples += length;
        pc.projectTimeMusic += length / rate * pc.tempo / 60.0;
    }
}

// ---- main thread --------------------------------------------------------------------------

void CFakeHostVST3::AddInputChangeForProcessing(int32_t index, double value)
{
    // The change is queued for the processor at offset 0; the controller's own value is set
    // through SetControllerParameter.
    if (mLoader != nullptr && index >= 0)
        mLoader->AddInputChange(static_cast<Vst::ParamID>(index), value, 0);
}

void CFakeHostVST3::SetControllerParameter(int32_t index, double value)
{
    if (mLoader != nullptr && mLoader->Controller() != nullptr && index >= 0)
        mLoader->Controller()->setParamNormalized(static_cast<Vst::ParamID>(index), value);
}

void CFakeHostVST3::Idle()
{
    if (mLoader != nullptr)
        mLoader->OnTimer();
}

// With null data this reports the size alone; otherwise it also writes the chunk. Both states are
// captured afresh in each call, so a size from an earlier call may no longer fit if the plug-in's
// state has changed since.
bool CFakeHostVST3::GetState(uint32_t& size, void* data, uint64_t capacity)
{
    Vst::IComponent* component = mLoader != nullptr ? mLoader->Component() : nullptr;
    Vst::IEditController* controller = mLoader != nullptr ? mLoader->Controller() : nullptr;
    auto* componentState = new MemoryStream();
    auto* controllerState = new MemoryStream();
    if (component != nullptr && controller != nullptr) {
        CLog::GetInstance()->Debug("fakehost", "GetState ", "\n[LOG] ## outpData = ", data);
        // A failed capture may have written part of a state; emptying the stream stores none
        // instead of a fragment.
        if (!CaptureState(component, true, *componentState))
            componentState->setSize(0);
        if (!CaptureState(controller, false, *controllerState))
            controllerState->setSize(0);
    }
    const auto n = static_cast<uint32_t>(componentState->getSize());
    const auto m = static_cast<uint32_t>(controllerState->getSize());
    size = Vst3ChunkSize(n, m);
    CLog::GetInstance()->Debug("fakehost", "GetState ", "\n[LOG] ## controller_size = ", m,
                               "\n[LOG] ## component_size = ", n);
    const bool written =
        data == nullptr || WriteVst3Chunk(componentState->getData(), n, controllerState->getData(), m, data, capacity);
    componentState->release();
    controllerState->release();
    return size != 0 && written;
}

bool CFakeHostVST3::SetState(uint32_t size, const void* data)
{
    CLog::GetInstance()->Debug("fakehost", "SetState ", "\n[LOG] ## inSize = ", size, "\n[LOG] ## inpData = ", data);
    Vst::IComponent* component = mLoader != nullptr ? mLoader->Component() : nullptr;
    Vst::IEditController* controller = mLoader != nullptr ? mLoader->Controller() : nullptr;
    // Having no instance to restore into counts as success, and the chunk is not examined.
    if (component == nullptr || controller == nullptr)
        return true;
    // Checked whole before the first setState: a damaged chunk changes nothing.
    Vst3ChunkView view;
    if (!ReadVst3Chunk(data, size, view)) {
        CLog::GetInstance()->Error("fakehost", "SetState refused: the chunk of ", size,
                                   " bytes does not hold the two states it announces");
        return false;
    }
    // The stream works on the caller's bytes without copying them; the cast is there because its
    // constructor takes a mutable pointer.
    auto* componentStream = new MemoryStream(const_cast<uint8_t*>(view.component), view.componentBytes);
    component->setState(componentStream);
    // The component's read moved the stream position, so it is rewound before the controller reads
    // the same bytes. The controller learns the component's state first and its own afterwards,
    // the order VST3 expects.
    componentStream->seek(0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState(componentStream);
    componentStream->release();
    auto* controllerStream = new MemoryStream(const_cast<uint8_t*>(view.controller), view.controllerBytes);
    controller->setState(controllerStream);
    controllerStream->release();
    CLog::GetInstance()->Debug("fakehost", "SetState ", "\n[LOG] ## component_size = ", view.componentBytes,
                               "\n[LOG] ## controller_size = ", view.controllerBytes);
    return true;
}

// ---- editor -------------------------------------------------------------------------------

void CFakeHostVST3::CreateGUI(AAX_IViewContainer* container)
{
    if (container == nullptr || mLoader == nullptr || mLoader->Controller() == nullptr)
        return;
    const int32_t type = container->GetType();
    const char* platform = PlatformType(type);
    // The view embeds only in the platform's own windows: X11 here.
    if (platform == nullptr || type != AAX_eViewContainer_Type_X11) {
        CLog::GetInstance()->Error("fakehost", "view container type ", type, " is not supported here");
        return;
    }
    // A view that already exists is used again, so repeated calls do not ask the controller for a
    // second one.
    if (!mEditor.HasView())
        mEditor.Adopt(mLoader->Controller()->createView(Vst::ViewType::kEditor));
    if (!mEditor.HasView() || container->GetPtr() == nullptr) {
        CLog::GetInstance()->Error("gui", "Standard View not created by Controller");
        return;
    }
    // A failed attach closes the editor at once instead of keeping a view that has no parent
    // window.
    if (!mEditor.Attach(container, platform))
        mEditor.Close();
}

void CFakeHostVST3::CloseEditor() { mEditor.Close(); }

void CFakeHostVST3::GetViewSize(float& width, float& height) { mEditor.GetSize(width, height); }

AAX_Result CFakeHostVST3::TimerWakeup()
{
    mEditor.Pump();
    return AAX_SUCCESS;
}

} // namespace Tessoly::Plugbridge
