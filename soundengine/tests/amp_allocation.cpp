// Counts every allocation of the process, so the amplifier's processing can be shown to allocate
// nothing and a further instance's memory can be measured.
#include "soundengine/src/effects/Amplifier.h"

#include "basictools/tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using Tessoly::Processor::Amplifier;
using Tessoly::Testing::AllocationScope;
using Setting = Tessoly::Processor::Amplifier::Setting;

// The amplifier, its buffers and the random generators are made before the counter starts, so the
// count covers just the setting changes, resets, the switch to mono and the processing itself.
TEST(AmpAllocation, ProcessAllocatesNothingAcrossSettingsResetsAndCallSizes)
{
    for (float rate : {48000.0f, 96000.0f, 384000.0f}) {
        SCOPED_TRACE(rate);
        Amplifier amp(44100.0f);
        amp.SetCabinetEnabled(true);
        amp.SetCabinetStereo(true);
        amp.SetAmplifierRate(rate);
        std::vector<float> left(512), right(512);
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f), setting(0.0f, 1.0f);
        std::uniform_int_distribution<int> size(1, 512), slot(0, 15);

        const AllocationScope allocations;
        for (int call = 0; call < 600; ++call) {
            // Successive hits are 7 calls apart and 7 mod 6 is 1, so call % 6 steps through 0, 1,
            // 2 and on to 5 in turn. The cabinet slot is drawn anew each time as well.
            if (call % 7 == 0) {
                amp.SetAmplifierSetting(static_cast<Setting>(call % 6), setting(rng));
                amp.SetAmplifierSetting(Setting::Cabinet, Amplifier::CabinetSetting(slot(rng)));
            }
            if (call % 97 == 0)
                amp.ResetAmplifier();
            if (call == 300)
                amp.SetCabinetStereo(false);
            const int n = size(rng);
            for (int i = 0; i < n; ++i)
                left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = sample(rng);
            amp.ProcessAmplifier(left.data(), right.data(), n);
        }
        EXPECT_EQ(allocations.Calls(), 0);
    }
}

// Measures a second amplifier while the first is still alive. The fixed bound leaves room beyond
// the combs: 8 * 8192 floats of 4 bytes are 256 KiB of the 400 KiB allowed.
TEST(AmpAllocation, FurtherInstancesShareTheResponsesAndStaySmall)
{
    const AllocationScope bytes;
    auto first = std::make_unique<Amplifier>(48000.0f);
    const long firstBytes = bytes.Bytes();
    auto second = std::make_unique<Amplifier>(48000.0f);
    const long secondBytes = bytes.Bytes() - firstBytes;
    std::printf("amplifier at 48 kHz: first instance %ld bytes, each further %ld bytes\n", firstBytes, secondBytes);

    // The responses and their spectra (about 100 kB) are built only once.
    EXPECT_LT(secondBytes, firstBytes);
    // This compares addresses, not contents: both amplifiers, even through different channels,
    // must point at one and the same spectrum.
    EXPECT_EQ(first->Cabinet(0).SlotSpectrum(9), second->Cabinet(1).SlotSpectrum(9));
    // Eight 8192-float combs dominate what an instance owns.
    EXPECT_LT(secondBytes, 400 * 1024);
}
