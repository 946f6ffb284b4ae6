// The real device path: JUCE's JACK device against JACK's dummy backend, started and stopped by
// the test. A recording client of our own reads what the program sends to JACK.
#include "jack_support.h"

#include "standalonevst3/src/HostIOManager.h"
#include "standalonevst3/src/Vst3Host.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

using namespace Tessoly::Standalone;
using namespace StandaloneTest;

TEST(JackDummy, PlaysTheRightPitchThroughJucesJackDevice)
{
    if (!std::filesystem::exists(std::string(ZEM_BUNDLE_PATH) + "/Contents/x86_64-linux/Zem V.so"))
        GTEST_SKIP() << "the plug-in bundle is not built";
    if (!HaveJackd())
        GTEST_SKIP() << "jackd is not installed";
    UsePrivateDataFolder();
    DummyJackServer server;
    ASSERT_TRUE(server.WaitUntilRunning());

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    WriteDevicePreferences("JACK", "system", kJackRate, kJackPeriod);
    auto host = std::make_unique<Vst3Host>();
    host->SetWithWindow(false);
    ASSERT_EQ(host->commandLineRun("--plugin-path \"" ZEM_BUNDLE_PATH "\""), 0);
    HostIOManager& io = *host->GetIOManager();
    ASSERT_EQ(io.GetDeviceManager().getCurrentAudioDeviceType(), "JACK");
    ASSERT_TRUE(io.GetStreamer().IsConnected());
    EXPECT_EQ(io.GetStreamer().CurrentProcessSetup().sampleRate, kJackRate);
    EXPECT_EQ(io.GetStreamer().CurrentProcessSetup().maxSamplesPerBlock, kJackPeriod);

    JackRecorder recorder;
    ASSERT_TRUE(recorder.Connect("JUCEJack:out_1"));
    io.GetStreamer().handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(1, 69, 0.8f));
    Pump(200);
    const std::vector<float> samples = recorder.Record(8192);
    ASSERT_GE(samples.size(), 8192u);
    EXPECT_GT(Rms(samples), 1e-3);
    const double f = DominantFrequency(samples, kJackRate);
    EXPECT_TRUE(IsHarmonicOf(f, 69)) << f;
    EXPECT_FALSE(IsHarmonicOf(f, 60)) << f;
    EXPECT_EQ(io.GetStreamer().FailedBlocks(), 0u);
    host->quit();
}
