// The real device path: JUCE's JACK device against JACK's dummy backend, started and stopped by
// the test. A recording client of our own reads what the program sends to JACK.
#include "jack_support.h"

#include "standalonevst3/src/HostIOManager.h"
#include "standalonevst3/src/Vst3Host.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

using namespace Tessoly::Standalone;
using namespace StandaloneTest;

namespace {
// Long enough for the look every couple of seconds, the server's start and a loaded machine.
constexpr int kFindsJackWithinMs = 10000;
} // namespace

// Both cases need the built bundle, jackd and a data folder of their own.
class JackDummy : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BundleBuilt())
            GTEST_SKIP() << "the plug-in bundle is not built";
        if (!HaveJackd())
            GTEST_SKIP() << "jackd is not installed";
        UsePrivateDataFolder();
    }
};

TEST_F(JackDummy, PlaysTheRightPitchThroughJucesJackDevice)
{
    DummyJackServer server(DummyJackServer::NewName(), DummyJackServer::Cycles::kSynchronous);
    ASSERT_TRUE(server.WaitUntilRunning());

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    WriteDevicePreferences("JACK", "system", kJackRate, kJackPeriod);
    auto host = std::make_unique<Vst3Host>();
    host->SetWithWindow(false);
    ASSERT_EQ(host->commandLineRun("--plugin-path \"" ZEM_BUNDLE_PATH "\""), 0);
    HostIOManager& io = *host->GetIOManager();
    ASSERT_EQ(io.GetDeviceManager().getCurrentAudioDeviceType(), "JACK");
    // On a loaded machine the server may refuse the first client; the program looks again.
    ASSERT_TRUE(PumpUntil([&] { return io.IsPlaying() && io.GetStreamer().IsConnected(); }, kFindsJackWithinMs))
        << io.DescribeOutput();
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

namespace {
// A note through the program into JACK, recorded by a client of our own: in tune and audible.
void ExpectTheNoteOnJack(HostIOManager& io, int note)
{
    JackRecorder recorder;
    ASSERT_TRUE(recorder.Connect("JUCEJack:out_1"));
    io.GetStreamer().handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOn(1, note, 0.8f));
    Pump(200);
    const std::vector<float> samples = recorder.Record(8192);
    ASSERT_GE(samples.size(), 8192u);
    EXPECT_GT(Rms(samples), 1e-3);
    const double f = DominantFrequency(samples, kJackRate);
    EXPECT_TRUE(IsHarmonicOf(f, note)) << f;
    io.GetStreamer().handleIncomingMidiMessage(nullptr, juce::MidiMessage::noteOff(1, note));
}

} // namespace

TEST_F(JackDummy, AServerThatComesLaterOrComesBackIsFoundAndPlayedThrough)
{
    // No server of this name runs yet.
    const std::string name = DummyJackServer::NewName();
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    WriteDevicePreferences("JACK", "system", kJackRate, kJackPeriod);
    auto host = std::make_unique<Vst3Host>();
    host->SetWithWindow(false);
    ASSERT_EQ(host->commandLineRun("--plugin-path \"" ZEM_BUNDLE_PATH "\""), 0);
    HostIOManager& io = *host->GetIOManager();
    EXPECT_FALSE(io.IsPlaying());
    EXPECT_TRUE(io.DescribeOutput().startsWith("Plays through nothing")) << io.DescribeOutput();
    EXPECT_TRUE(io.NoDeviceAdvice().contains("Start JACK")) << io.NoDeviceAdvice();
    Pump(2500);
    EXPECT_FALSE(io.IsPlaying()) << "nothing to find yet";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "started after the program" : "started again after it stopped");
        {
            DummyJackServer server(name, DummyJackServer::Cycles::kSynchronous);
            ASSERT_TRUE(server.WaitUntilRunning());
            ASSERT_TRUE(PumpUntil([&] { return io.IsPlaying() && io.GetStreamer().IsConnected(); }, kFindsJackWithinMs))
                << io.DescribeOutput();
            EXPECT_EQ(io.GetDeviceManager().getCurrentAudioDeviceType(), "JACK");
            EXPECT_EQ(io.DescribeOutput(), "Plays through JACK: system, 48000 Hz");
            EXPECT_TRUE(io.NoDeviceAdvice().isEmpty());
            EXPECT_EQ(io.GetStreamer().CurrentProcessSetup().sampleRate, kJackRate);
            ExpectTheNoteOnJack(io, round == 0 ? 69 : 72);
        }
        // The server is gone: the program stays up and says it plays through nothing.
        ASSERT_TRUE(PumpUntil([&] { return !io.IsPlaying(); }, 5000));
        Pump(300);
        EXPECT_TRUE(io.DescribeOutput().startsWith("Plays through nothing")) << io.DescribeOutput();
    }
    EXPECT_EQ(io.GetStreamer().FailedBlocks(), 0u);
    host->quit();
}
