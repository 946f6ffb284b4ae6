/*
 * Pins the pure helpers behind the settings panel's buffer list and the reading of numbers from
 * preference texts, with no audio device needed.
 */
#include "standalonevst3/src/DeviceSelector.h"
#include "standalonevst3/src/HostIOManager.h"

#include <gtest/gtest.h>

using namespace Tessoly::Standalone;

TEST(DeviceSelectorTexts, BufferSizesOffered)
{
    // The current size, 480, stays though it is no power of two; 96 goes.
    EXPECT_EQ(DeviceSelector::OfferedBufferSizes({64, 96, 128, 256, 480, 512, 1024}, 480),
              juce::Array<int>({64, 128, 256, 480, 512, 1024}));
    EXPECT_EQ(DeviceSelector::OfferedBufferSizes({64, 96, 128, 256, 480, 512, 1024}, 512),
              juce::Array<int>({64, 128, 256, 512, 1024}));
    // With no power of two in the list, nothing is filtered out.
    EXPECT_EQ(DeviceSelector::OfferedBufferSizes({100, 300, 600}, 300), juce::Array<int>({100, 300, 600}));
}

TEST(DeviceSelectorTexts, EntryTextsAndPreferenceNumbers)
{
    EXPECT_EQ(DeviceSelector::BufferSizeText(512, 44100.0), "512 samples (11.6 ms)");
    EXPECT_EQ(DeviceSelector::BufferSizeText(4410, 44100.0), "4410 samples (100 ms)");
    EXPECT_EQ(DeviceSelector::BufferSizeText(64, 96000.0), "64 samples (0.7 ms)");
    struct Case {
        const char* text;
        int value;
    };
    // A number too large for an int reads as 0 here, not as the nearest limit.
    for (const Case& c : {Case{"48000.5", 48000}, Case{"0", 0}, Case{"abc", 0}, Case{"", 0}, Case{" 256 x", 256},
                          Case{"99999999999", 0}}) {
        EXPECT_EQ(HostIOManager::LeadingInteger(c.text), c.value) << c.text;
    }
}
