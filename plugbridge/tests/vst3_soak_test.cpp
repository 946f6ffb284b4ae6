// The host's two threads at once: an audio thread plays blocks while the main thread restores
// chunks, automates, ticks and asks for rebuilds. ZEM_SOAK_SECONDS runs it longer by hand.
#include "BridgeTestSupport.h"

#include "plugbridge/src/Plugbridge_Parameters.h"
#include "plugbridge/src/vst3/CFakeHostVST3.h"
#include "plugbridge/src/vst3/CVST3Loader.h"

#include "platform/aax/AAX_Exports.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace BridgeTest;
using namespace Tessoly::AaxTestHost;

namespace {

constexpr AAX_CTypeID kZemA = 0x5A656D41;
constexpr double kDefaultSeconds = 1.5;

double Seconds()
{
    const char* text = std::getenv("ZEM_SOAK_SECONDS");
    // A missing, non-numeric, zero or negative value gives 1.5 seconds.
    return text != nullptr && std::atof(text) > 0 ? std::atof(text) : kDefaultSeconds;
}

TEST(Vst3Soak, MainThreadWorkNeverDisturbsTheAudioThread)
{
    InstallVst3Bundle();
    const EffectRecord effect = DescribeWith(&GetEffectDescriptions).effects.at(0);
    Instance instance(effect, 48000.f, 1024);
    auto& bridge = *dynamic_cast<Tessoly::Plugbridge::Plugbridge_Parameters*>(instance.Parameters());
    auto* loader = dynamic_cast<Tessoly::Plugbridge::CFakeHostVST3*>(bridge.GetFakeHost())->Loader();
    std::vector<char> chunk;
    ASSERT_EQ(instance.SaveChunk(kZemA, chunk), AAX_SUCCESS);

    // The audio thread reports through `bad` and `blocks`, and the main thread checks them after
    // the join.
    std::atomic<bool> stop{false}, bad{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        int note = 0;
        while (!stop.load()) {
            // The note-off at sample 90 ends the previous pass's note: with note = 5, key 45
            // starts and 44 stops; with note = 0, key 40 starts and 79 stops. Notes thus overlap
            // by 90 samples.
            instance.MidiIn().SetPackets({Packet(0, 0x90, static_cast<unsigned char>(40 + note % 40), 90),
                                          Packet(50, 0xB0, 11, static_cast<unsigned char>(note % 128)),
                                          Packet(90, 0x80, static_cast<unsigned char>(40 + (note + 39) % 40), 0)});
            ++note;
            Instance::RunBlock({&instance}, 256);
            for (int c = 0; c < 2; ++c)
                if (!AllFinite(instance.Output(c)))
                    bad = true;
            ++blocks;
        }
    });
    std::mt19937 random(24);
    long restores = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds());
    while (std::chrono::steady_clock::now() < end) {
        switch (random() % 5) {
        case 0:
            // The chunk was saved before the audio thread began, so each restore puts back the
            // same state and has to succeed.
            EXPECT_EQ(instance.Parameters()->SetChunk(kZemA, reinterpret_cast<AAX_SPlugInChunk*>(chunk.data())),
                      AAX_SUCCESS);
            ++restores;
            break;
        // IDs 0 to 116 with values 0.000 to 0.999.
        case 1: instance.Automate(std::to_string(random() % 117).c_str(), (random() % 1000) / 1000.0); break;
        case 2: loader->restartComponent(Steinberg::Vst::kMidiCCAssignmentChanged); break;
        case 3: loader->restartComponent(Steinberg::Vst::kIoChanged); break;
        default: instance.Idle();
        }
        // With 2 ms pauses a 1.5 second run makes at most about 750 steps, some 150 of each kind.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The flag has to be set before the join, or the join would never return; the join must come
    // before the instance dies, since the thread uses it by reference.
    stop = true;
    audio.join();
    EXPECT_FALSE(bad.load());
    EXPECT_GT(blocks.load(), 10);
    EXPECT_GT(restores, 0);
    std::printf("%ld blocks, %ld restores\n", blocks.load(), restores);
}

} // namespace
