// The standalone program's host: how long a start takes until the first audio block, and the
// audio callback at 64-sample blocks on a held 10-key chord beside the bare module's process call
// on the same chord.
#include "bench/ChordEvents.h"
#include "bench/HostedProcessor.h"
#include "standalonevst3/src/HostIOManager.h"
#include "standalonevst3/src/HostPaths.h"
#include "standalonevst3/src/HostStreamer.h"
#include "standalonevst3/src/Vst3Host.h"
#include "standalonevst3/src/Vst3Plugin.h"
#include "standalonevst3/tests/null_audio_device.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "pluginterfaces/vst/ivstevents.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Tessoly::Standalone;
using namespace Steinberg;

namespace {

using ZemBench::kChord;
constexpr int kBlock = 64;
constexpr double kRate = 48000.0;

std::string BundlePath()
{
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "Zem V.vst3").string();
}

// A private data folder for the duration of one benchmark; the previous one comes back after.
class PrivateData {
public:
    PrivateData()
    {
        if (const char* old = std::getenv("TESSOLY_DATA_DIR"))
            mOld = old;
        mHad = std::getenv("TESSOLY_DATA_DIR") != nullptr;
        char pattern[] = "/tmp/zem_bench_standalone_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            throw std::runtime_error("no temporary data folder");
        mFolder = made;
        setenv("TESSOLY_DATA_DIR", (mFolder + "/").c_str(), 1);
        juce::PropertiesFile prefs(juce::File(GetStateFolder() + kPreferencesName), {});
        prefs.setValue(kPrefDeviceType, "Null");
        prefs.setValue(kPrefSampleRate, juce::String(static_cast<int>(kRate)));
        prefs.setValue(kPrefBufferSize, juce::String(kBlock));
        prefs.saveIfNeeded();
    }
    ~PrivateData()
    {
        if (mHad)
            setenv("TESSOLY_DATA_DIR", mOld.c_str(), 1);
        else
            unsetenv("TESSOLY_DATA_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

private:
    std::string mFolder;
    std::string mOld;
    bool mHad = false;
};

std::unique_ptr<Vst3Host> StartHost()
{
    auto host = std::make_unique<Vst3Host>();
    host->SetWithWindow(false);
    host->AddDeviceType(std::make_unique<StandaloneTest::NullAudioIODeviceType>());
    if (host->commandLineRun("--plugin-path \"" + BundlePath() + "\"") != 0)
        return nullptr;
    return host;
}

void BM_StandaloneStartToFirstBlock(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    PrivateData data;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<Vst3Host> host = StartHost();
        if (host == nullptr) {
            state.SkipWithError("the plug-in bundle did not start");
            return;
        }
        HostStreamer& streamer = host->GetIOManager()->GetStreamer();
        while (streamer.ProcessedBlocks() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        host->quit();
    }
}
// The first start loads the files into the cache; the figure is for warm starts.
BENCHMARK(BM_StandaloneStartToFirstBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// A started host with a private data folder, whose own device stream is idle, and a streamer of
// our own that the benchmark calls as a device would, with the chord held for a second.
class HeldChord {
public:
    bool Start()
    {
        mHost = StartHost();
        if (mHost == nullptr)
            return false;
        mHost->GetIOManager()->GetStreamer().DisconnectNow();
        mStreamer.SetPlugin(mHost->GetPlugin());
        mStreamer.SetDeviceSetup("bench", kRate, kBlock);
        if (!mStreamer.connectPlugin())
            return false;
        for (int note : kChord)
            mStreamer.handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(1, note, 0.8f));
        for (int i = 0; i < static_cast<int>(kRate) / kBlock; ++i)
            Callback();
        return true;
    }
    ~HeldChord()
    {
        mStreamer.DisconnectNow();
        if (mHost != nullptr)
            mHost->quit();
    }
    void Callback() { mStreamer.audioDeviceIOCallbackWithContext(nullptr, 0, mOut, 2, kBlock, {}); }
    Vst3Plugin& Plugin() { return *mHost->GetPlugin(); }
    float Left(int i) const { return mLeft[static_cast<size_t>(i)]; }

private:
    juce::ScopedJuceInitialiser_GUI mJuceRuntime;
    PrivateData mData;
    std::unique_ptr<Vst3Host> mHost;
    HostStreamer mStreamer;
    std::vector<float> mLeft = std::vector<float>(kBlock), mRight = std::vector<float>(kBlock);
    float* mOut[2] = {mLeft.data(), mRight.data()};
};

void BM_StandaloneCallback64(benchmark::State& state)
{
    HeldChord chord;
    if (!chord.Start()) {
        state.SkipWithError("the plug-in bundle did not start");
        return;
    }
    for (auto _ : state) {
        chord.Callback();
        benchmark::DoNotOptimize(chord.Left(kBlock - 1));
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_StandaloneCallback64);

// The same module instance called directly: the process call the host's callback wraps.
void BM_StandaloneBareModule64(benchmark::State& state)
{
    HeldChord chord;
    if (!chord.Start()) {
        state.SkipWithError("the plug-in bundle did not start");
        return;
    }
    Vst::IAudioProcessor* processor = chord.Plugin().GetAudioProcessor();
    ZemBench::ChordEvents events;
    ZemBench::StereoProcessData block;
    block.Prepare(kBlock, &events);
    processor->process(block.Data());
    events.mSend = false;
    for (int i = 0; i < static_cast<int>(kRate) / kBlock; ++i)
        processor->process(block.Data());
    for (auto _ : state) {
        processor->process(block.Data());
        benchmark::DoNotOptimize(block.Left()[kBlock - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_StandaloneBareModule64);

} // namespace
