// The program's host in process, without a window, over the null audio device: the real plug-in
// module (with its own JUCE beside ours) plays MIDI at the right pitch, follows device changes,
// keeps its state across starts and gets MIDI controllers.
#include "standalone_test_support.h"

#include "standalonevst3/src/HostIOManager.h"
#include "standalonevst3/src/Vst3Host.h"
#include "standalonevst3/src/Vst3Plugin.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <fstream>

using namespace Steinberg;
using namespace Tessoly::Standalone;
using namespace StandaloneTest;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostedPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BundleBuilt())
            GTEST_SKIP() << "the plug-in bundle is not built";
        UsePrivateDataFolder();
    }
    void TearDown() override { Stop(); }

    bool Start(int rate, int size)
    {
        WriteDevicePreferences("Null", NullAudioIODeviceType::kDeviceName, rate, size);
        mHost = std::make_unique<Vst3Host>();
        mHost->SetWithWindow(false);
        mHost->AddDeviceType(std::make_unique<NullAudioIODeviceType>());
        return mHost->commandLineRun("--plugin-path \"" ZEM_BUNDLE_PATH "\"") == 0;
    }
    void Stop()
    {
        if (mHost != nullptr)
            mHost->quit();
        mHost.reset();
    }
    HostIOManager& IO() { return *mHost->GetIOManager(); }
    Vst3Plugin& Plugin() { return *mHost->GetPlugin(); }
    NullAudioIODevice* Device()
    {
        return dynamic_cast<NullAudioIODevice*>(IO().GetDeviceManager().getCurrentAudioDevice());
    }
    void Send(const juce::MidiMessage& m) { IO().GetStreamer().handleIncomingMidiMessage(nullptr, m); }
    std::vector<float> Render(size_t samples)
    {
        NullAudioIODevice* device = Device();
        if (device == nullptr)
            return {};
        device->Record(samples);
        PumpUntil([device] { return device->Recorded(); }, 10000);
        return device->TakeRecording();
    }
    // Holds the note long enough for its onset to pass, then reads its pitch.
    double PitchOf(int note, double rate)
    {
        Send(juce::MidiMessage::noteOn(1, note, 0.8f));
        Pump(150);
        const std::vector<float> samples = Render(8192);
        Send(juce::MidiMessage::noteOff(1, note));
        EXPECT_GT(Rms(samples), 1e-3) << "note " << note << " is heard";
        return DominantFrequency(samples, rate);
    }

    juce::ScopedJuceInitialiser_GUI mJuce;
    std::unique_ptr<Vst3Host> mHost;
};

} // namespace

TEST_F(HostedPlugin, PlaysTheRightPitchFromMidiThroughTheNullDevice)
{
    ASSERT_TRUE(Start(48000, 256));
    ASSERT_TRUE(IO().GetStreamer().IsConnected());
    EXPECT_EQ(IO().GetStreamer().CurrentProcessSetup().sampleRate, 48000.0);
    EXPECT_EQ(IO().GetStreamer().CurrentProcessSetup().maxSamplesPerBlock, 256);
    // The device fills its buffers with garbage: without a note the host leaves silence.
    const std::vector<float> quiet = Render(4096);
    ASSERT_FALSE(quiet.empty());
    EXPECT_LT(*std::max_element(quiet.begin(), quiet.end()), 0.05f);
    EXPECT_LT(Rms(quiet), 1e-3);

    const double a4 = PitchOf(69, 48000.0);
    EXPECT_TRUE(IsHarmonicOf(a4, 69)) << a4;
    EXPECT_FALSE(IsHarmonicOf(a4, 60)) << a4;
    Pump(300);
    const double c4 = PitchOf(60, 48000.0);
    EXPECT_TRUE(IsHarmonicOf(c4, 60)) << c4;
    EXPECT_FALSE(IsHarmonicOf(c4, 69)) << c4;
    EXPECT_EQ(IO().GetStreamer().FailedBlocks(), 0u);
}

TEST_F(HostedPlugin, DeviceChangesReconnectWithTheDevicesActualSetup)
{
    ASSERT_TRUE(Start(44100, 128));
    auto& streamer = IO().GetStreamer();
    EXPECT_EQ(streamer.CurrentProcessSetup().sampleRate, 44100.0);
    EXPECT_EQ(streamer.CurrentProcessSetup().maxSamplesPerBlock, 128);

    EXPECT_EQ(IO().SetNewSampleRate(96000), 96000);
    EXPECT_TRUE(streamer.IsConnected());
    EXPECT_EQ(streamer.CurrentProcessSetup().sampleRate, 96000.0);
    EXPECT_EQ(IO().SetNewBufferSize(1024), 1024);
    EXPECT_TRUE(streamer.IsConnected());
    EXPECT_EQ(streamer.CurrentProcessSetup().maxSamplesPerBlock, 1024);
    EXPECT_LE(Device()->LargestBlock(), streamer.CurrentProcessSetup().maxSamplesPerBlock);

    const double a4 = PitchOf(69, 96000.0);
    EXPECT_TRUE(IsHarmonicOf(a4, 69)) << a4 << " Hz at 96 kHz";

    // A rate the device does not offer: it runs at one it does, and the plug-in is set up for
    // that one and keeps playing.
    const int inForce = IO().SetNewSampleRate(12345);
    EXPECT_TRUE(NullAudioIODevice::kRates.contains(inForce)) << inForce;
    EXPECT_TRUE(streamer.IsConnected());
    EXPECT_EQ(streamer.CurrentProcessSetup().sampleRate, Device()->getCurrentSampleRate());
    const auto before = streamer.ProcessedBlocks();
    Pump(100);
    EXPECT_GT(streamer.ProcessedBlocks(), before);
    // Another output of the same type.
    EXPECT_EQ(IO().SetDeviceOutput("Null Second"), "Null Second");
    EXPECT_TRUE(streamer.IsConnected());
}

TEST_F(HostedPlugin, StatePersistsAcrossStartsAndIsRewrittenIdentically)
{
    ASSERT_TRUE(Start(48000, 512));
    Vst::IEditController* controller = Plugin().GetController();
    ASSERT_GT(controller->getParameterCount(), 0);
    Vst::ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(0, info), kResultOk);
    const double value = controller->getParamNormalized(info.id) > 0.5 ? 0.125 : 0.875;
    // As the editor does: the controller's value and an edit to the processor.
    controller->setParamNormalized(info.id, value);
    Plugin().GetHandler()->performEdit(info.id, value);
    Pump(100);
    Stop();

    const std::string p = StateFolder() + kComponentStateName, c = StateFolder() + kControllerStateName;
    const std::string firstP = ReadAll(p), firstC = ReadAll(c);
    ASSERT_FALSE(firstP.empty());
    ASSERT_FALSE(firstC.empty());

    ASSERT_TRUE(Start(48000, 512));
    EXPECT_NEAR(Plugin().GetController()->getParamNormalized(info.id), value, 1e-6);
    Pump(100);
    Stop();
    EXPECT_EQ(ReadAll(p), firstP) << "an unchanged state is written back byte for byte";
    EXPECT_EQ(ReadAll(c), firstC);
}

TEST_F(HostedPlugin, MidiControllersReachProcessorAndControllerOnTheMessageThread)
{
    ASSERT_TRUE(Start(48000, 256));
    Vst::IEditController* controller = Plugin().GetController();
    // The factory MIDI configuration gives controller 11 on the first channel to parameter 68.
    const Vst::ParamID id = 68;
    Send(juce::MidiMessage::controllerEvent(1, 11, 100));
    ASSERT_TRUE(PumpUntil([&] { return std::abs(controller->getParamNormalized(id) - 100.0 / 127.0) < 1e-4; }, 2000))
        << controller->getParamNormalized(id);
    // Many values between two pumps: the controller ends on the newest.
    for (int v = 0; v <= 127; ++v)
        Send(juce::MidiMessage::controllerEvent(1, 11, v));
    Send(juce::MidiMessage::controllerEvent(1, 11, 33));
    EXPECT_TRUE(PumpUntil([&] { return std::abs(controller->getParamNormalized(id) - 33.0 / 127.0) < 1e-4; }, 2000));

    // Controllers 1 and 33 make one 14-bit value; the factory configuration maps controller 1 on
    // the first channel to parameter 101 over 64/127..1.
    const double low = 0.503937, v = (64.0 * 128.0 + 64.0) / 16383.0;
    Send(juce::MidiMessage::controllerEvent(1, 1, 64));
    Send(juce::MidiMessage::controllerEvent(1, 33, 64));
    EXPECT_TRUE(
        PumpUntil([&] { return std::abs(controller->getParamNormalized(101) - (low + v * (1.0 - low))) < 1e-3; }, 2000))
        << controller->getParamNormalized(101);
}

TEST_F(HostedPlugin, RestartComponentResendsEveryValueAndTestsFlagsAsBits)
{
    ASSERT_TRUE(Start(48000, 256));
    auto& streamer = IO().GetStreamer();
    streamer.DisconnectNow(); // the test reads the halves itself
    Vst3PluginHandler* handler = Plugin().GetHandler();
    handler->SwapParameterChanges();
    handler->SwapParameterChanges();
    EXPECT_EQ(handler->restartComponent(Vst::kParamValuesChanged), kResultOk);
    EXPECT_EQ(handler->SwapParameterChanges().changes.getParameterCount(),
              Plugin().GetController()->getParameterCount());
    EXPECT_EQ(handler->restartComponent(Vst::kParamValuesChanged | Vst::kMidiCCAssignmentChanged), kResultOk);
    EXPECT_EQ(handler->SwapParameterChanges().changes.getParameterCount(),
              Plugin().GetController()->getParameterCount());
    EXPECT_EQ(handler->restartComponent(Vst::kMidiCCAssignmentChanged), kResultOk);
    EXPECT_EQ(handler->restartComponent(Vst::kReloadComponent), kResultFalse);
    EXPECT_EQ(handler->SwapParameterChanges().changes.getParameterCount(), 0);
    streamer.ReconnectNow();
    EXPECT_TRUE(streamer.IsConnected());
}

TEST_F(HostedPlugin, BlocksAboveTheMaximumArePlayedInPiecesAndUnplayedBlocksAreSilent)
{
    ASSERT_TRUE(Start(48000, 256));
    // A second streamer driven by hand, the device's one idle.
    IO().GetStreamer().DisconnectNow();
    HostStreamer own;
    own.SetPlugin(&Plugin());
    std::vector<float> left(1000, 0.75f), right(1000, 0.75f);
    float* out[2] = {left.data(), right.data()};
    own.audioDeviceIOCallbackWithContext(nullptr, 0, out, 2, 1000, {});
    EXPECT_EQ(left[999], 0.f) << "not connected: silence";
    own.SetDeviceSetup("Null Output", 48000, 256);
    ASSERT_TRUE(own.connectPlugin());
    own.handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(1, 69, 1.f));
    for (int i = 0; i < 20; ++i) {
        std::fill(left.begin(), left.end(), 0.75f);
        own.audioDeviceIOCallbackWithContext(nullptr, 0, out, 2, 1000, {});
    }
    EXPECT_EQ(own.ProcessedBlocks(), 20u);
    EXPECT_EQ(own.FailedBlocks(), 0u);
    std::vector<float> played(left.begin(), left.end());
    EXPECT_GT(Rms(played), 1e-3);
    EXPECT_LT(*std::max_element(played.begin(), played.end()), 0.75f) << "every sample was written";
    own.DisconnectNow();
    IO().GetStreamer().ReconnectNow();
}

TEST_F(HostedPlugin, TheModulesJuceStaysPrivate)
{
    ASSERT_TRUE(Start(48000, 256));
    // Neither our program's JUCE nor the module's is visible to the dynamic linker, so neither
    // can take the other's symbols.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "_ZN4juce14MessageManager11getInstanceEv"), nullptr);
    void* module = dlopen(BundleModule().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(dlsym(module, "_ZN4juce14MessageManager11getInstanceEv"), nullptr);
    EXPECT_NE(dlsym(module, "GetPluginFactory"), nullptr);
    dlclose(module);
    // And both run: the module plays while our message loop runs.
    const double a4 = PitchOf(69, 48000.0);
    EXPECT_TRUE(IsHarmonicOf(a4, 69)) << a4;
}

TEST_F(HostedPlugin, StartUpFailsInOrderWithoutAModule)
{
    mHost = std::make_unique<Vst3Host>();
    mHost->SetWithWindow(false);
    const std::string missing = MakeTempFolder("nomodule") + "/Zem V.vst3";
    EXPECT_EQ(mHost->commandLineRun("--plugin-path \"" + missing + "\""), Vst3Host::kExitStartFailed);
    EXPECT_EQ(mHost->GetPlugin(), nullptr);
    EXPECT_NE(mHost->GetStartError().find(missing), std::string::npos) << mHost->GetStartError();
    // The working folder is never searched for code.
    const std::string cwd = MakeTempFolder("cwd");
    std::filesystem::create_directories(cwd + "/Zem V.vst3/Contents/x86_64-linux");
    std::filesystem::create_symlink(BundleModule(), cwd + "/Zem V.vst3/Contents/x86_64-linux/Zem V.so");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(cwd);
    for (const std::string& folder : GetModuleSearchFolders())
        EXPECT_NE(folder.rfind(cwd, 0), 0u) << folder;
    EXPECT_NE(FindInstalledModule().rfind(cwd, 0), 0u);
    std::filesystem::current_path(old);
}
