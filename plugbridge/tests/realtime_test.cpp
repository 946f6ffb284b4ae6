// The audio thread's part of the bridge allocates nothing: blocks with notes, controllers, pitch
// bend and program changes through the real module, after the first blocks.
#include "BridgeTestSupport.h"

#include "basictools/tests/support/AllocationCounter.h"
#include "platform/aax/AAX_Exports.h"

using namespace BridgeTest;
using namespace Tessoly::AaxTestHost;

namespace {

TEST(BridgeRealtime, BlocksWithMidiAllocateNothing)
{
    // With the log configuration the product ships, as a user runs it.
    fs::copy_file(ZEM_SHIPPED_LOG_CONF, PrivateHome() + "/data/log.conf", fs::copy_options::overwrite_existing);
    InstallVst3Bundle();
    const EffectRecord effect = DescribeWith(&GetEffectDescriptions).effects.at(0);
    Instance instance(effect, 48000.f, 2048, 512);
    instance.HostTransport().playing = true;
    auto packets = [](int b) {
        return std::vector<AAX_CMidiPacket>{Packet(0, 0x90, static_cast<unsigned char>(48 + b % 24), 100),
                                            Packet(100, 0xB0, 11, static_cast<unsigned char>(b % 128)),
                                            Packet(200, 0xE0, 0, static_cast<unsigned char>(b % 128)),
                                            Packet(300, 0xD0, 64),
                                            Packet(350, 0xC0, 3),
                                            Packet(360, 0xA0, 60, 30),
                                            Packet(370, 0xF8, 0),
                                            Packet(400, 0x80, static_cast<unsigned char>(48 + b % 24), 0)};
    };
    for (int b = 0; b < 20; ++b) {
        instance.MidiIn().SetPackets(packets(b));
        Instance::RunBlock({&instance}, 1500);
    }
    long calls = 0;
    for (int b = 0; b < 50; ++b) {
        instance.MidiIn().SetPackets(packets(b));
        instance.PrepareBlock(b % 2 == 0 ? 1500 : 256); // longer than announced: played in parts
        void* contexts[] = {instance.Context()};
        Tessoly::Testing::ThreadAllocationScope scope;
        instance.Component().processProc(contexts, contexts + 1);
        calls += scope.Calls();
    }
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(AllFinite(instance.Output(0)));
}

} // namespace
