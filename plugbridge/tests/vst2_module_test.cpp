// The shipped VST2 bridge library (plugbridge.so built for the VST2 path), loaded by the test
// host as an AAX host would, hosting the real module through its own VST2 entry.
#include "BridgeTestSupport.h"

using namespace BridgeTest;
using namespace Tessoly::AaxTestHost;

namespace {

constexpr float kRate = 44100.f;

TEST(Vst2Module, TheModulesVst2EntryPlaysInTuneThroughTheShippedBridge)
{
    InstallModuleAsVst2();
    HoldLibrary(ZEM_PLUGBRIDGE_VST2_PATH);
    PluginLibrary library;
    std::string error;
    ASSERT_TRUE(library.Load(ZEM_PLUGBRIDGE_VST2_PATH, error)) << error;
    const Description d = library.Describe();
    ASSERT_EQ(d.effects.size(), 1u);
    {
        Instance i(d.effects[0], kRate, 512);
        int32_t count = 0;
        i.Parameters()->GetNumberOfParameters(&count);
        // The bridge has one parameter of its own, so a count of 1 would mean that no module is
        // hosted.
        ASSERT_GT(count, 1) << "the module's VST2 entry was found and accepted";
        i.HostTransport().playing = true;
        i.MidiIn().SetPackets({Packet(0, 0x90, 69, 100)});
        std::vector<float> left;
        std::vector<size_t> joins;
        for (int b = 0; left.size() < static_cast<size_t>(kRate); ++b) {
            // Lengths run 512, 301, 301 and repeat, so joins fall at irregular places; the loop
            // stops after 119 blocks with 44259 samples, the first total of at least one second.
            const int32_t n = b % 3 == 0 ? 512 : 301;
            Instance::RunBlock({&i}, n);
            left.insert(left.end(), i.Output(0).begin(), i.Output(0).begin() + n);
            joins.push_back(left.size());
            if (b % 4 == 0)
                i.Idle();
        }
        ASSERT_TRUE(AllFinite(left));
        // The second half leaves out the attack, so level and pitch are measured on the held note.
        const std::vector<float> tail(left.begin() + static_cast<long>(left.size() / 2), left.end());
        EXPECT_GT(Peak(tail), 0.005f);
        EXPECT_NEAR(Fundamental(tail, kRate), 440.0, 2.0);
        const Steps steps = StepsAtJoins(left, joins);
        EXPECT_LE(steps.atJoins, 1.5f * steps.elsewhere);

        const ChunkStore saved = i.SaveChunks();
        EXPECT_EQ(saved.size(), 2u);
        EXPECT_EQ(i.RestoreChunks(saved), AAX_SUCCESS);
    }
    // The instance was destroyed at the end of the block above; while it lived, the library would
    // still be in use.
    EXPECT_TRUE(library.CanUnloadNow());
}

} // namespace
