// The plug-in core's audio-thread exchange (one block's set-up and tear-down with 64 parameter
// points and 32 events; goal: 5 us or less) and the content description's load (goal: 20 ms).
// Both run from the build tree: the test engine and the product description lie beside it.
#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/Resources.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/TessolyProcessor/ContentLoader.h"
#include "wrapperlib/src/TessolyProcessor/PlugInsManager.h"
#include "wrapperlib/src/TessolyProcessor/PlugInsRunner.h"
#include "wrapperlib/src/TessolyProcessor/ProcessDataManager.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace Tessoly::WrapperLib;

namespace {

// Strips two levels from the module's path, so /b/bench/prog gives /b. Callers append names that
// begin with a slash.
std::string BuildFolder() { return GetParentFolder(GetParentFolder(GetModulePath())); }

// Keeps a developer's own log configuration out of the figures.
void QuietLog()
{
    // A function-local static is initialised once per process, so the rig and the content
    // benchmark can both call this and only the first call does the work.
    static const bool done = [] {
        const std::string folder = "/tmp/zem_bench_exchange_data";
        // The result is ignored because the folder may remain from an earlier run, and mkdir then
        // fails without changing anything.
        mkdir(folder.c_str(), 0700);
        // The temporary stream closes at the end of this statement, so the empty file is on disk
        // before LoadConf reads it.
        std::ofstream(folder + "/log.conf") << "";
        // Set ahead of the GetInstance call below, so whatever reads the variable from there on
        // sees the bench folder. The 1 replaces a value the developer's shell already exported.
        setenv("TESSOLY_DATA_DIR", (folder + "/").c_str(), 1);
        CLog::GetInstance()->LoadConf(folder + "/log.conf");
        return true;
    }();
    (void)done;
}

// One parameter's automation points as a host would hand them over, read from a plain vector. It
// is input only: addPoint refuses, and queryInterface offers no other interface.
class Queue : public Steinberg::Vst::IParamValueQueue {
public:
    Steinberg::Vst::ParamID mId = 0;
    std::vector<std::pair<Steinberg::int32, double>> mPoints;
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 i, Steinberg::int32& offset,
                                           Steinberg::Vst::ParamValue& v) override
    {
        // The index is not checked, so a caller must stay below getPointCount.
        offset = mPoints[static_cast<size_t>(i)].first;
        v = mPoints[static_cast<size_t>(i)].second;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void**) override
    {
        return Steinberg::kNoInterface;
    }
    // The rig owns these objects by value, so the count is a constant 1 and release never deletes
    // anything.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

class Changes : public Steinberg::Vst::IParameterChanges {
public:
    std::vector<Queue> mQueues;
    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mQueues.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 i) override
    {
        // The pointer leads into the vector and would dangle if mQueues grew. The rig adds all its
        // queues before the first block is processed.
        return &mQueues[static_cast<size_t>(i)];
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                  Steinberg::int32&) override
    {
        return nullptr;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void**) override
    {
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

class Events : public Steinberg::Vst::IEventList {
public:
    std::vector<Steinberg::Vst::Event> mEvents;
    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 i, Steinberg::Vst::Event& e) override
    {
        e = mEvents[static_cast<size_t>(i)];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void**) override
    {
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// Stands in for the plug-in's processor with calls that do no work, so the figures hold the
// exchange's own cost. Writes and messages report success, while GetInternalValue reports false
// and leaves its output untouched.
class Processor : public IExchangeProcessor {
public:
    float GetVstValue(uint32_t) override { return 0.f; }
    bool SetVstValue(uint32_t, float, int32_t) override { return true; }
    bool GetInternalValue(uint32_t, ParamValue&) override { return false; }
    bool SetInternalValue(uint32_t, uint32_t, const void*, int32_t) override { return true; }
    bool SendMessageToController(const void*, uint32_t, uint32_t) override { return true; }
};

// The test engine with a description of four parameters, bound once for all iterations.
struct Rig {
    // QuietLog comes first because it creates the folder that the description is written into
    // further down.
    Rig()
    {
        QuietLog();
        const std::string wrapperlib = BuildFolder() + "/wrapperlib";
        Tessoly::Resources::GetInstance()->InitSearchFolders(wrapperlib + "/bench", "/tmp/zem_bench_exchange_data/");
        const std::string path = "/tmp/zem_bench_exchange_data/fake.xml";
        std::ofstream(path) << R"(<rootnode version="1.0.0">
  <processor instance="fake" libname="FakeEngine" libpath="." libpath64="."/>
  <vst>
    <param name="Volume" processor_instance="fake" processor_paramname="Volume" paramid="0"/>
    <param name="Mode" processor_instance="fake" processor_paramname="Mode" paramid="1">
      <item text="A"/><item text="B"/><item text="C"/></param>
    <param name="Switch" processor_instance="fake" processor_paramname="Switch" paramid="2">
      <item text="Off"/><item text="On"/></param>
    <param name="Dup" processor_instance="fake" processor_paramname="Dup" paramid="3"/>
  </vst>
  <internal>
    <param name="Zero" processor_instance="fake" paramid="0"/>
    <param name="MIDI Assign" processor_instance="fake" paramid="1"/>
    <param name="CurrentParamIdSelectedForMidiCCAssignment" processor_instance="fake" paramid="2"/>
    <param name="MIDI Channel" processor_instance="fake" paramid="3"/>
    <param name="ParamIdMidiAssignmentChanged" processor_instance="fake" transmittedtoprocessor="0" paramid="4"/>
    <param name="CPU" processor_instance="fake" paramid="5"/>
  </internal>
</rootnode>)";
        ContentLoader loader;
        // The steps depend on each other and stop at the first failure: the description must load
        // (0 means success), then handlers are created, then engines loaded. On failure mReady
        // stays false and the benchmarks skip themselves.
        mReady = loader.Load(path) == 0 && mEngines.CreateHandlers() && mEngines.LoadEngines();
        mExchange.SetUp(&mProcessor);
        mRunner.SetProcessDataManager(&mExchange);
        mRunner.SetPlugInsManager(&mEngines);

        // Four queues of 16 points make the 64 points. Their ids 0 to 3 match the paramids in the
        // description's vst section. Offsets rise from 0 to 480, inside the 512-sample block, and
        // the values run from 0 to 0.875 twice.
        for (uint32_t id = 0; id < 4; ++id) {
            Queue q;
            q.mId = id;
            for (int p = 0; p < 16; ++p)
                q.mPoints.push_back({p * 32, (p % 8) / 8.0});
            mChanges.mQueues.push_back(q);
        }
        // Events lie 16 samples apart, the last at 496. Each odd one releases the note started
        // just before it: e = 2 starts pitch 42 at sample 32, and e = 3 gives 39 + 3 = 42 and ends
        // it at sample 48. No note is left held when the same block is played again.
        for (int e = 0; e < 32; ++e) {
            Steinberg::Vst::Event ev{};
            ev.sampleOffset = e * 16;
            if (e % 2 == 0) {
                ev.type = Steinberg::Vst::Event::kNoteOnEvent;
                ev.noteOn.pitch = static_cast<Steinberg::int16>(40 + e);
                ev.noteOn.velocity = 0.8f;
            } else {
                ev.type = Steinberg::Vst::Event::kNoteOffEvent;
                ev.noteOff.pitch = static_cast<Steinberg::int16>(39 + e);
            }
            mEvents.mEvents.push_back(ev);
        }
        // These addresses stay valid because the rig is never copied and the two vectors are never
        // resized.
        mPointers[0] = mLeft.data();
        mPointers[1] = mRight.data();
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mPointers;
        mData.numSamples = 512;
        mData.numOutputs = 1;
        mData.outputs = &mBus;
        mData.inputParameterChanges = &mChanges;
        mData.inputEvents = &mEvents;
    }

    bool mReady = false;
    PlugInsManager mEngines;
    Processor mProcessor;
    ProcessDataManager mExchange;
    PlugInsRunner mRunner;
    Changes mChanges;
    Events mEvents;
    // Written with parentheses to get 512 zeroed samples; braces around 512 would make a single
    // element. The size must match numSamples.
    std::vector<float> mLeft = std::vector<float>(512), mRight = std::vector<float>(512);
    float* mPointers[2];
    Steinberg::Vst::AudioBusBuffers mBus;
    Steinberg::Vst::ProcessData mData;
};

Rig& TheRig()
{
    // Built on first use, before the timed loops begin, and shared by both exchange benchmarks.
    static Rig rig;
    return rig;
}

void BM_ExchangeBlockSetUpAndTearDown(benchmark::State& state)
{
    Rig& rig = TheRig();
    if (!rig.mReady) {
        state.SkipWithError("the test engine is not in the build tree");
        return;
    }
    // No audio is rendered here, as no engine is run between set-up and tear-down, so null
    // channels are enough.
    float* channels[2] = {nullptr, nullptr};
    for (auto _ : state) {
        // A fresh zeroed structure for each block, so nothing carries over from the last one;
        // clearing it is part of the timed cost.
        Tessoly::Processor::TessolyProcessData pd{};
        pd.mOutputs = channels;
        rig.mExchange.SetUpTessolyProcessData(rig.mData, pd, 0, rig.mEngines);
        benchmark::DoNotOptimize(pd.mParamInCount);
        rig.mExchange.TearDownTessolyProcessData(pd, 0);
    }
    // Fixed figures that must follow the rig's loops: 4 queues of 16 points, and 32 events.
    state.counters["points"] = 64;
    state.counters["events"] = 32;
}
BENCHMARK(BM_ExchangeBlockSetUpAndTearDown);

// Sends the same block through the runner, so the time covers the engine as well as the exchange.
// The inputs are only read, which gives every iteration the same points and events.
void BM_RunnerBlockWithTestEngine(benchmark::State& state)
{
    Rig& rig = TheRig();
    if (!rig.mReady) {
        state.SkipWithError("the test engine is not in the build tree");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.mRunner.Process(rig.mData));
}
BENCHMARK(BM_RunnerBlockWithTestEngine);

// Reads the product description again on every iteration (no once-per-process shortcut).
class RepeatedLoader : public ContentLoader {
public:
    int32_t Read(const std::string& path)
    {
        // The overload without arguments takes no path, so the member has to be set before the
        // call.
        mPath = path;
        return ContentLoader::Load();
    }
};

void BM_ContentDescriptionLoad(benchmark::State& state)
{
    QuietLog();
    const std::string path = BuildFolder() + "/Zem V.vst3/Contents/x86_64-linux/Zem V.xml";
    for (auto _ : state) {
        state.PauseTiming();
        // Dropped outside the timing so that each load starts without the descriptors of the one
        // before.
        ParameterDescriptors::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        state.ResumeTiming();
        RepeatedLoader loader;
        if (loader.Read(path) != 0) {
            // SkipWithError does not leave the loop by itself; the break does, and the clean-up
            // below still runs.
            state.SkipWithError("Zem V.xml did not load");
            break;
        }
    }
    ParameterDescriptors::DestroyInstance();
    ProcessorDescriptors::DestroyInstance();
    state.SetLabel("Zem V.xml");
}
BENCHMARK(BM_ContentDescriptionLoad)->Unit(benchmark::kMillisecond);

} // namespace
