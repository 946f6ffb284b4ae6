// The built bundle through JUCE's own VST3 hosting: one instrument "Zem V" is found, a chord
// sounds, a parameter moves and the state comes back.
#include <juce_audio_processors/juce_audio_processors.h>

#include "basictools/tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// The data folder is set once, before the first test of the suite. The JUCE initialiser is a
// member, so it exists before a test body starts and outlives the plug-in and format objects made
// there.
class JuceHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A private data folder: no developer's log configuration, nothing written elsewhere.
        const std::string folder = Tessoly::Testing::MakeProgramTempFolder("zem_juce_host_");
        // Without a folder the variable is left as it was, and the tests still run.
        if (!folder.empty())
            setenv("TESSOLY_DATA_DIR", (folder + "/").c_str(), 1);
    }
    juce::ScopedJuceInitialiser_GUI mJuce;
};

// The largest absolute sample, or -1 if a sample is NaN or infinite. A true peak is never
// negative, so the two cannot be confused.
float Peak(const juce::AudioBuffer<float>& b)
{
    float peak = 0.f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i) {
            const float v = b.getSample(c, i);
            // Tested by hand because std::max(peak, NaN) returns peak, so a NaN would otherwise go
            // unnoticed.
            if (!std::isfinite(v))
                return -1.f;
            peak = std::max(peak, std::fabs(v));
        }
    return peak;
}

TEST_F(JuceHostTest, PlaysMovesAndRestores)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, ZEM_BUNDLE_PATH);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0]->name, "Zem V");
    EXPECT_TRUE(found[0]->isInstrument);

    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> plugin =
        format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
    ASSERT_NE(plugin, nullptr) << error;
    // No inputs and two outputs, with the same rate and block size as at creation; the buffer
    // below has to match them.
    plugin->setPlayConfigDetails(0, 2, 48000.0, 512);
    plugin->prepareToPlay(48000.0, 512);

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int note : {60, 64, 67})
        midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
    float peak = 0.f;
    // 100 blocks of 512 samples at 48 kHz are about 1.07 seconds, which leaves the sound time to
    // start.
    for (int block = 0; block < 100; ++block) {
        buffer.clear();
        plugin->processBlock(buffer, midi);
        // The chord goes in with the first block only; left in place, it would be struck again in
        // each block.
        midi.clear();
        const float p = Peak(buffer);
        ASSERT_GE(p, 0.f) << "non-finite output";
        peak = std::max(peak, p);
    }
    // 0.001 of full scale is -60 dB, enough to tell a sounding chord from near silence.
    EXPECT_GT(peak, 1e-3f);

    // A parameter moved through the host, then the state restored over a changed value.
    juce::AudioProcessorParameter* swell = nullptr;
    for (auto* p : plugin->getParameters())
        if (p->getName(64) == "Swell")
            swell = p;
    ASSERT_NE(swell, nullptr);
    swell->setValueNotifyingHost(0.25f);
    EXPECT_NEAR(swell->getValue(), 0.25f, 1e-4f);
    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);
    // Moved away from the saved 0.25 first, since otherwise a restore that did nothing would pass
    // the check below.
    swell->setValueNotifyingHost(0.75f);
    plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_NEAR(swell->getValue(), 0.25f, 1e-4f);

    plugin->releaseResources();
    plugin.reset();
}

} // namespace
