// The plug-in module as a host sees it: how long a second instance takes to initialise, and
// the whole process call on a held 10-key chord at 48 kHz beside the bare engine.
#include "wrapperlib/src/TessolyProcessor/TessolyProcessorInterface.h"
#include "wrapperlib/src/Params/ParamConversions.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/TessolyProcessor/ContentLoader.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstevents.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Steinberg;

namespace {

constexpr int kChord[10] = {48, 52, 55, 60, 64, 67, 72, 76, 79, 84};

std::string BundleFolder()
{
    // The benchmark program lies in <tree>/bench; the bundle in <tree>/Zem V.vst3.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "Zem V.vst3" / "Contents" / "x86_64-linux").string();
}

class ChordEvents : public Vst::IEventList {
public:
    bool mSend = true;
    int32 PLUGIN_API getEventCount() override { return mSend ? 10 : 0; }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override
    {
        e = Vst::Event{};
        e.type = Vst::Event::kNoteOnEvent;
        e.noteOn.pitch = static_cast<int16>(kChord[index]);
        e.noteOn.velocity = 0.8f;
        e.noteOn.noteId = -1;
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The module, loaded once and kept.
IPluginFactory* Factory()
{
    static IPluginFactory* factory = [] {
        void* handle = dlopen((BundleFolder() + "/Zem V.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return static_cast<IPluginFactory*>(nullptr);
        if (auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry")))
            entry(handle);
        auto get = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
        return get != nullptr ? get() : nullptr;
    }();
    return factory;
}

struct Plugin {
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;

    bool Create()
    {
        IPluginFactory* f = Factory();
        if (f == nullptr)
            return false;
        PClassInfo info;
        f->getClassInfo(0, &info);
        f->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
        return component != nullptr;
    }
    bool Start(int32 block)
    {
        if (component->initialize(nullptr) != kResultOk)
            return false;
        component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, block, 48000.0};
        processor->setupProcessing(setup);
        component->setActive(true);
        processor->setProcessing(true);
        return true;
    }
    ~Plugin()
    {
        if (processor) {
            processor->setProcessing(false);
            component->setActive(false);
            processor->release();
        }
        if (component) {
            component->terminate();
            component->release();
        }
    }
};

void BM_ModuleSecondInstanceInitialize(benchmark::State& state)
{
    Plugin first;
    if (!first.Create() || !first.Start(512)) {
        state.SkipWithError("module not loadable");
        return;
    }
    for (auto _ : state) {
        Plugin second;
        second.Create();
        const tresult r = second.component->initialize(nullptr);
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        second.component->terminate();
        second.component->release();
        second.component = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModuleSecondInstanceInitialize)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ModuleProcessChord(benchmark::State& state)
{
    const auto block = static_cast<int32>(state.range(0));
    Plugin p;
    if (!p.Create() || !p.Start(block)) {
        state.SkipWithError("module not loadable");
        return;
    }
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    float* channels[2] = {left.data(), right.data()};
    Vst::AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = channels;
    ChordEvents events;
    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = block;
    data.numOutputs = 1;
    data.outputs = &out;
    data.inputEvents = &events;
    p.processor->process(data);
    events.mSend = false;
    for (int i = 0; i < 48000 / block; ++i)
        p.processor->process(data); // past the key contacts and the glides
    for (auto _ : state) {
        p.processor->process(data);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_ModuleProcessChord)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

class QuietHandler : public Tessoly::Processor::IProcessorHandler {
public:
    void Log(const char*, int32_t) override {}
    void DumpData(const void*, uint64_t) override {}
};

// Gives the bare engine the values the module starts with (the content description's
// defaults, scaled as the module scales them), so both render the same sound.
bool ApplyModuleDefaults(Tessoly::Processor::IProcessor& engine)
{
    using namespace Tessoly::WrapperLib;
    ContentLoader loader;
    if (loader.Load(BundleFolder() + "/Zem V.xml") == Tessoly::MultiThreadLoader::kLoadFailed)
        return false;
    const auto* descriptors = ParameterDescriptors::GetInstance();
    const uint32_t count = engine.GetInfo()->mParameterNumber;
    for (uint32_t i = 0; i < descriptors->GetVstParamCount(); ++i) {
        const ParameterDescriptor& desc = descriptors->GetVstDescriptorAt(i);
        for (uint32_t index = 0; index < count; ++index) {
            Tessoly::Processor::ProcessorParamInfo info{};
            info.mMaximum = 1.f;
            info.mFlag = 1;
            engine.GetParameterInfo(index, &info);
            if (desc.mProcessorParamName != info.mName)
                continue;
            float value = desc.mDefaultValNorm;
            if (desc.mIsDiscrete && !desc.mDiscreteProcessorValues.empty()) {
                const int32_t n = static_cast<int32_t>(desc.mItemTexts.size());
                const int32_t item = NormalizedToIndex(desc.mDefaultValNorm, n);
                const int32_t values = info.mValuesNb == 0 && n == 2 ? 2 : info.mValuesNb;
                const int32_t mapped = desc.mDiscreteProcessorValues[static_cast<size_t>(item)];
                value = values > 1 ? static_cast<float>(mapped) / static_cast<float>(values - 1) : 0.f;
            }
            engine.SetParameter(index, value);
            break;
        }
    }
    return true;
}

void BM_BareEngineProcessChord(benchmark::State& state)
{
    using namespace Tessoly::Processor;
    const auto block = static_cast<uint32_t>(state.range(0));
    void* handle = dlopen((BundleFolder() + "/ZemProcessor.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    auto get = handle != nullptr ? reinterpret_cast<GetProcessorFactoryFunc>(dlsym(handle, kGetProcessorFactoryName))
                                 : nullptr;
    if (get == nullptr) {
        state.SkipWithError("engine not loadable");
        return;
    }
    std::unique_ptr<IProcessorFactory> factory(get());
    std::unique_ptr<IProcessor> engine(factory->CreateProcessor());
    QuietHandler handler;
    engine->Initialize(&handler);
    const float rate = 48000.f;
    engine->SetUpProcessing(&rate);
    if (state.range(1) != 0 && !ApplyModuleDefaults(*engine)) {
        state.SkipWithError("content description not readable");
        return;
    }

    std::vector<float> left(block), right(block);
    float* channels[2] = {left.data(), right.data()};
    TessolyMIDIPacket notes[10] = {};
    for (int i = 0; i < 10; ++i)
        notes[i] = TessolyMIDIPacket{0x90, static_cast<uint8_t>(kChord[i]), 100, 0, 0, 3};
    TessolyMIDIPacket midiOut[64];
    ProcessorMessage messagesOut[16];
    TessolyProcessData d{};
    d.mOutputs = channels;
    d.mOutputBusCount = 2;
    d.mNumSamples = block;
    auto run = [&](bool withNotes) {
        d.mMidiInCount = withNotes ? 10 : 0;
        d.mMidiIn = notes;
        d.mMidiOutCount = 0;
        d.mMidiOut = midiOut;
        d.mParamOutCount = 0;
        d.mParamOut = nullptr;
        d.mMessageOutCount = 0;
        d.mMessageOut = messagesOut;
        engine->Process(&d);
    };
    run(true);
    for (uint32_t i = 0; i < 48000 / block; ++i)
        run(false);
    for (auto _ : state) {
        run(false);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * block);
    engine->Terminate();
    engine.reset();
    factory.reset();
}
// Second argument 0: the engine's own defaults; 1: the module's defaults (the fair comparison).
BENCHMARK(BM_BareEngineProcessChord)
    ->Args({64, 0})
    ->Args({512, 0})
    ->Args({64, 1})
    ->Args({512, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
