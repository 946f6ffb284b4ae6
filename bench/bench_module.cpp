// The plug-in module as a host sees it: how long a second instance takes to initialise, and
// the whole process call on a held 10-key chord at 48 kHz beside the bare engine.
#include "basictools/math/IndexConversions.h"
#include "bench/ChordEvents.h"
#include "bench/HostedProcessor.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/TessolyProcessor/ContentLoader.h"
#include "wrapperlib/src/TessolyProcessor/ProcessDataManager.h"
#include "wrapperlib/src/TessolyProcessor/TessolyProcessorInterface.h"

#include "platform/vst3/host/ParameterChanges.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include <xmmintrin.h>

using namespace Steinberg;

namespace {

std::string BundleFolder()
{
    // The benchmark program lies in <tree>/bench; the bundle in <tree>/Zem V.vst3.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "Zem V.vst3" / "Contents" / "x86_64-linux").string();
}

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

// The module on the held chord, one second in: past the key contacts and the glides. With
// moved controllers, mapped MIDI controllers move in every block, as a host that delivers them
// to the processor sends them: the controller is connected, so the processor has its mapping
// table and applies every move itself (the swell and an upper drawbar sweep, a relative
// controller on the percussion level), with output changes for the host.
class ModuleChord {
public:
    explicit ModuleChord(bool movedControllers = false) : mMovesControllers(movedControllers) {}
    ~ModuleChord()
    {
        if (mConnected)
            Connect(false);
        if (mController != nullptr) {
            mController->terminate();
            mController->release();
        }
    }
    bool Start(int32 block)
    {
        // With a controller, a host context: both sides allocate their messages through it.
        if (!mPlugin.Start(Factory(), kRate, block, &mEvents, mMovesControllers ? &mChanges : nullptr,
                           mMovesControllers ? &mOutputs : nullptr, mMovesControllers ? &mHost : nullptr))
            return false;
        if (mMovesControllers && !StartController())
            return false;
        Block();
        mEvents.mSend = false;
        for (int i = 0; i < mPlugin.BlocksIn(1.0); ++i)
            Block();
        return true;
    }
    void Block()
    {
        if (mMovesControllers)
            MoveControllers();
        mPlugin.Block();
    }
    int32 OutputCount() { return mOutputs.getParameterCount(); }
    const std::vector<float>& Left() const { return mPlugin.Left(); }
    const std::vector<float>& Right() const { return mPlugin.Right(); }

private:
    static constexpr double kRate = 48000.0;
    static constexpr size_t kMoved = 3;
    // The default assignments of the swell and the upper 8' drawbar, and one left free.
    static constexpr Vst::CtrlNumber kControllers[kMoved] = {11, 12, 20};

    bool StartController()
    {
        PClassInfo info;
        Factory()->getClassInfo(1, &info);
        Factory()->createInstance(info.cid, Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
        if (mController == nullptr || mController->initialize(&mHost) != kResultOk)
            return false;
        Connect(true);
        FUnknownPtr<Vst::IMidiMapping> mapping(mController);
        for (size_t i = 0; i < kMoved; ++i)
            if (!mapping || mapping->getMidiControllerAssignment(0, 0, kControllers[i], mHelpers[i]) != kResultOk)
                return false;
        return true;
    }
    // Four moves of each controller, spread over the block.
    void MoveControllers()
    {
        mChanges.Clear();
        mOutputs.Clear();
        ++mRound;
        for (size_t i = 0; i < kMoved; ++i)
            for (int32 p = 0; p < 4; ++p)
                mChanges.AddChange(mHelpers[i], p * mPlugin.BlockSize() / 4,
                                   static_cast<double>((mRound * 4 + p + 17 * i) % 128) / 127.0);
    }
    void Connect(bool on)
    {
        FUnknownPtr<Vst::IConnectionPoint> a(mPlugin.Component());
        FUnknownPtr<Vst::IConnectionPoint> b(mController);
        if (!a || !b)
            return;
        if (on) {
            a->connect(b);
            b->connect(a);
        } else {
            a->disconnect(b);
            b->disconnect(a);
        }
        mConnected = on;
    }

    const bool mMovesControllers;
    Vst::HostApplication mHost;
    ZemBench::HostedProcessor mPlugin;
    Vst::IEditController* mController = nullptr;
    bool mConnected = false;
    Vst::ParamID mHelpers[kMoved] = {};
    uint64_t mRound = 0;
    ZemBench::ChordEvents mEvents;
    Tessoly::Vst3::Host::ParameterChanges mChanges{16, 16};
    Tessoly::Vst3::Host::ParameterChanges mOutputs{16, 16};
};

class QuietHandler : public Tessoly::Processor::IProcessorHandler {
public:
    void Log(const char*, int32_t) override {}
    void DumpData(const void*, uint64_t) override {}
};

// Gives the bare engine the values the module starts with (the content description's
// defaults, scaled as the module scales them), so both render the same sound. False when
// the description is unreadable or names none of the engine's parameters.
bool ApplyModuleDefaults(Tessoly::Processor::IProcessor& engine)
{
    using namespace Tessoly::WrapperLib;
    ContentLoader loader;
    if (loader.Load(BundleFolder() + "/Zem V.xml") == Tessoly::MultiThreadLoader::kLoadFailed)
        return false;
    const auto* descriptors = ParameterDescriptors::GetInstance();
    const uint32_t count = engine.GetInfo()->mParameterNumber;
    uint32_t applied = 0;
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
                const int32_t item = Tessoly::MappingTools::NormalizedToIndex(desc.mDefaultValNorm, n);
                const int32_t values = info.mValuesNb == 0 && n == 2 ? 2 : info.mValuesNb;
                const int32_t mapped = desc.mDiscreteProcessorValues[static_cast<size_t>(item)];
                value = values > 1 ? static_cast<float>(mapped) / static_cast<float>(values - 1) : 0.f;
            }
            engine.SetParameter(index, value);
            ++applied;
            break;
        }
    }
    return applied > 0;
}

// The engine library driven directly, on the same chord one second in. Its notes are the
// module's own conversion of the host's events, and it renders with denormals flushed as the
// module renders it, so the two can agree sample for sample.
class BareChord {
public:
    ~BareChord()
    {
        if (mEngine)
            mEngine->Terminate();
        mEngine.reset();
        mFactory.reset();
    }
    // Null when ready, otherwise why not.
    const char* Start(uint32_t block, bool moduleDefaults)
    {
        using namespace Tessoly::Processor;
        // Kept loaded: the module holds the same library.
        void* handle = dlopen((BundleFolder() + "/ZemProcessor.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        auto get = handle != nullptr
                       ? reinterpret_cast<GetProcessorFactoryFunc>(dlsym(handle, kGetProcessorFactoryName))
                       : nullptr;
        if (get == nullptr)
            return "engine not loadable";
        mFactory.reset(get());
        mEngine.reset(mFactory->CreateProcessor());
        mEngine->Initialize(&mHandler);
        const float rate = 48000.f;
        mEngine->SetUpProcessing(&rate);
        if (moduleDefaults && !ApplyModuleDefaults(*mEngine))
            return "content description not readable";

        ZemBench::ChordEvents events;
        for (int32 i = 0; i < events.getEventCount(); ++i) {
            Vst::Event e{};
            events.getEvent(i, e);
            Tessoly::WrapperLib::ProcessDataManager::SteinbergToTessolyMIDIPacket(e, mNotes[i], false);
        }
        mLeft.assign(block, 0.f);
        mRight.assign(block, 0.f);
        mChannels[0] = mLeft.data();
        mChannels[1] = mRight.data();
        mData.mOutputs = mChannels;
        mData.mOutputBusCount = 2;
        mData.mNumSamples = block;
        Block(true);
        for (uint32_t i = 0; i < 48000 / block; ++i)
            Block(false);
        return nullptr;
    }
    void Block(bool withNotes = false)
    {
        mData.mMidiInCount = withNotes ? 10 : 0;
        mData.mMidiIn = mNotes;
        mData.mMidiOutCount = 0;
        mData.mMidiOut = mMidiOut;
        mData.mParamOutCount = 0;
        mData.mParamOut = nullptr;
        mData.mMessageOutCount = 0;
        mData.mMessageOut = mMessagesOut;
        const unsigned int saved = _mm_getcsr();
        _mm_setcsr(saved | 0x8040);
        mEngine->Process(&mData);
        _mm_setcsr(saved);
    }
    const std::vector<float>& Left() const { return mLeft; }
    const std::vector<float>& Right() const { return mRight; }

private:
    std::unique_ptr<Tessoly::Processor::IProcessorFactory> mFactory;
    std::unique_ptr<Tessoly::Processor::IProcessor> mEngine;
    QuietHandler mHandler;
    std::vector<float> mLeft, mRight;
    float* mChannels[2] = {nullptr, nullptr};
    Tessoly::Processor::TessolyMIDIPacket mNotes[10] = {};
    Tessoly::Processor::TessolyMIDIPacket mMidiOut[Tessoly::Processor::kMidiOutCapacity];
    Tessoly::Processor::ProcessorMessage mMessagesOut[Tessoly::Processor::kMessagesOutCapacity];
    Tessoly::Processor::TessolyProcessData mData{};
};

void BM_ModuleSecondInstanceInitialize(benchmark::State& state)
{
    ZemBench::HostedProcessor first;
    if (!first.Start(Factory(), 48000.0, 512, nullptr)) {
        state.SkipWithError("module not loadable");
        return;
    }
    for (auto _ : state) {
        ZemBench::HostedProcessor second;
        second.Create(Factory());
        const tresult r = second.Component()->initialize(nullptr);
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        second.Release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModuleSecondInstanceInitialize)->Unit(benchmark::kMillisecond)->Iterations(10);

// The held chord's blocks; with moved controllers the moves must reach the host as output
// changes, or the figure measures nothing.
void RunModuleChord(benchmark::State& state, bool movedControllers)
{
    const auto block = static_cast<int32>(state.range(0));
    ModuleChord chord(movedControllers);
    if (!chord.Start(block)) {
        state.SkipWithError("module not loadable");
        return;
    }
    if (movedControllers && chord.OutputCount() < 2) {
        state.SkipWithError("the mapped controllers reached no parameter");
        return;
    }
    for (auto _ : state) {
        chord.Block();
        benchmark::DoNotOptimize(chord.Left().data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void BM_ModuleProcessChord(benchmark::State& state) { RunModuleChord(state, false); }
BENCHMARK(BM_ModuleProcessChord)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

void BM_BareEngineProcessChord(benchmark::State& state)
{
    const auto block = static_cast<uint32_t>(state.range(0));
    BareChord bare;
    if (const char* error = bare.Start(block, state.range(1) != 0)) {
        state.SkipWithError(error);
        return;
    }
    for (auto _ : state) {
        bare.Block();
        benchmark::DoNotOptimize(bare.Left().data());
    }
    state.SetItemsProcessed(state.iterations() * block);
}
// Second argument 0: the engine's own defaults; 1: the module's defaults (the fair comparison).
BENCHMARK(BM_BareEngineProcessChord)
    ->Args({64, 0})
    ->Args({512, 0})
    ->Args({64, 1})
    ->Args({512, 1})
    ->Unit(benchmark::kMicrosecond);

double Median(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The goal's own figure. The two benchmarks above run one after the other, and on a machine
// whose load changes (builds beside the run) they can differ by half without any cost of the
// module's. Here the module and the bare engine take turns of about 1000 samples each, so a
// change of load weighs on both alike, and the medians of the turns are compared. Both must
// end on the same samples, or they did not render the same sound and the figure means nothing.
void BM_ModuleOverBareEngineProcessChord(benchmark::State& state)
{
    const auto block = static_cast<int32>(state.range(0));
    ModuleChord module;
    BareChord bare;
    if (!module.Start(block)) {
        state.SkipWithError("module not loadable");
        return;
    }
    if (const char* error = bare.Start(static_cast<uint32_t>(block), true)) {
        state.SkipWithError(error);
        return;
    }
    const int turn = std::max(1, 1024 / block);
    std::vector<double> moduleTimes, bareTimes;
    const auto expected = static_cast<size_t>(std::min<benchmark::IterationCount>(state.max_iterations, 1 << 20));
    moduleTimes.reserve(expected);
    bareTimes.reserve(expected);
    using Clock = std::chrono::steady_clock;
    auto timedTurn = [turn](auto& engine, std::vector<double>& times) {
        const auto start = Clock::now();
        for (int i = 0; i < turn; ++i)
            engine.Block();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / turn);
    };
    auto moduleTurn = [&] { timedTurn(module, moduleTimes); };
    auto bareTurn = [&] { timedTurn(bare, bareTimes); };
    // The turn that opens a round comes out slower, whoever takes it (two bare engines show
    // it too): the order changes every round.
    bool moduleFirst = true;
    for (auto _ : state) {
        if (moduleFirst) {
            moduleTurn();
            bareTurn();
        } else {
            bareTurn();
            moduleTurn();
        }
        moduleFirst = !moduleFirst;
    }
    if (module.Left() != bare.Left() || module.Right() != bare.Right()) {
        state.SkipWithError("the module and the bare engine rendered different samples");
        return;
    }
    const double moduleUs = Median(moduleTimes);
    const double bareUs = Median(bareTimes);
    state.counters["module_us"] = moduleUs;
    state.counters["bare_us"] = bareUs;
    state.counters["overhead_pct"] = bareUs > 0.0 ? 100.0 * (moduleUs / bareUs - 1.0) : 0.0;
}
BENCHMARK(BM_ModuleOverBareEngineProcessChord)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

// The held chord with three mapped controllers moving four times a block, applied by the
// processor; beside BM_ModuleProcessChord it gives their cost.
void BM_ModuleProcessChordWithMappedControllers(benchmark::State& state) { RunModuleChord(state, true); }
BENCHMARK(BM_ModuleProcessChordWithMappedControllers)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

} // namespace
