// Random chunks and random MIDI packet streams through the bridge into the real module. Bounded
// here; ZEM_FUZZ_ITERATIONS=10000 runs the full count by hand (in the sanitizer tree).
#include "BridgeTestSupport.h"

#include "plugbridge/src/Plugbridge_Parameters.h"

#include "platform/aax/AAX_Exports.h"

#include <cstring>
#include <random>

using namespace BridgeTest;
using namespace Tessoly::AaxTestHost;

namespace {

constexpr AAX_CTypeID kZemA = 0x5A656D41;
constexpr int kDefaultIterations = 300;
constexpr int32_t kBlock = 256;

int Iterations()
{
    const char* text = std::getenv("ZEM_FUZZ_ITERATIONS");
    // Text that is not a number parses as 0 and, like a negative count, falls back to 300.
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : kDefaultIterations;
}

class Vst3FuzzTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InstallVst3Bundle();
        // The description is a temporary, so the first effect is copied to the heap for the tests
        // to share; at(0) throws when none was described.
        sEffect = new EffectRecord(DescribeWith(&GetEffectDescriptions).effects.at(0));
    }
    static void TearDownTestSuite() { delete sEffect; }
    void SetUp() override { mInstance = std::make_unique<Instance>(*sEffect, 48000.f, 1024); }

    // Plays a note for eight blocks and requires finite samples on each output channel; the level
    // is not looked at.
    void ExpectStillPlays()
    {
        mInstance->MidiIn().SetPackets({Packet(0, 0x90, 60, 100)});
        for (int b = 0; b < 8; ++b) {
            Instance::RunBlock({mInstance.get()}, kBlock);
            for (int c = 0; c < mInstance->OutputChannels(); ++c)
                ASSERT_TRUE(
                    AllFinite(std::vector<float>(mInstance->Output(c).begin(), mInstance->Output(c).begin() + kBlock)));
        }
    }

    static EffectRecord* sEffect;
    std::unique_ptr<Instance> mInstance;
};
EffectRecord* Vst3FuzzTest::sEffect = nullptr;

TEST_F(Vst3FuzzTest, RandomChunksAreAppliedOrRefusedWithoutHarm)
{
    std::vector<char> good;
    ASSERT_EQ(mInstance->SaveChunk(kZemA, good), AAX_SUCCESS);
    const size_t goodData = good.size() - kAAX_ChunkHeaderSize;
    // A fixed seed repeats the same sequence of chunks on each run, so a failure can be
    // reproduced.
    std::mt19937 random(2400);
    int refused = 0;
    int applied = 0;
    int intactApplied = 0;
    int intact = 0;
    for (int i = 0; i < Iterations(); ++i) {
        std::vector<char> data(good.begin() + static_cast<long>(kAAX_ChunkHeaderSize), good.end());
        // The five kinds take turns: 300 iterations give 60 of each.
        switch (i % 5) {
        case 0: // bytes flipped
            // The bound is drawn again on each pass, so few flips are likelier than many. XOR with
            // 1 to 255 alters the byte it hits.
            for (int k = 0; k < 1 + static_cast<int>(random() % 16); ++k)
                data[random() % data.size()] ^= static_cast<char>(1 + random() % 255);
            break;
        case 1: // cut short or grown
            // The new length is 0 to goodData + 63; bytes beyond the good data are zero.
            data.resize(random() % (goodData + 64));
            break;
        case 2: { // counts rewritten
            const uint32_t n = static_cast<uint32_t>(random());
            std::memcpy(data.data(), &n, 4);
            break;
        }
        case 3: // noise of any length
            data.assign(random() % 512, 0);
            for (char& c : data)
                c = static_cast<char>(random());
            break;
        default: // intact: must always be taken
            ++intact;
            break;
        }
        // Exactly header + data on the heap: a read past the data is caught by the sanitizer.
        const size_t bytes = kAAX_ChunkHeaderSize + data.size();
        std::unique_ptr<char[]> memory(new char[bytes]);
        auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(memory.get());
        std::memcpy(memory.get(), good.data(), kAAX_ChunkHeaderSize);
        std::memcpy(chunk->fData, data.data(), data.size());
        // The header comes from the good chunk, but its size must match the altered data, so that
        // a refusal depends on the content rather than on a wrong size.
        chunk->fSize = static_cast<int32_t>(data.size());
        const bool taken = mInstance->Parameters()->SetChunk(kZemA, chunk) == AAX_SUCCESS;
        refused += taken ? 0 : 1;
        applied += taken ? 1 : 0;
        intactApplied += taken && i % 5 == 4 ? 1 : 0;
        // A block now and then lets the plug-in play with whatever state the chunks left.
        if (i % 50 == 0)
            Instance::RunBlock({mInstance.get()}, kBlock);
    }
    // Three of the five kinds should fail: 180 of 300, above the 150 asked for.
    EXPECT_GT(refused, Iterations() / 2) << "cut, rewritten and noise chunks are refused";
    EXPECT_EQ(intactApplied, intact) << "an intact chunk is always applied";
    EXPECT_GT(applied, intact) << "some flipped chunks still apply";
    EXPECT_FALSE(dynamic_cast<Tessoly::Plugbridge::Plugbridge_Parameters*>(mInstance->Parameters())->IsRestoring());
    ExpectStillPlays();
}

TEST_F(Vst3FuzzTest, RandomMidiStreamsPlayWithoutHarm)
{
    std::mt19937 random(24);
    for (int i = 0; i < Iterations(); ++i) {
        std::vector<AAX_CMidiPacket> packets(random() % 64);
        for (auto& p : packets) {
            // Timestamps reach 511 while a block can be as short as one sample, so packets may lie
            // past its end, and they are not sorted.
            p.mTimestamp = static_cast<uint32_t>(random() % (2 * kBlock));
            // Lengths of 0 to 4 include empty and incomplete messages; all data bytes are filled
            // whatever the length.
            p.mLength = static_cast<uint32_t>(random() % 5);
            for (auto& b : p.mData)
                b = static_cast<unsigned char>(random());
            // Mostly channel messages, so the tables and events are reached.
            if (random() % 4 != 0)
                p.mData[0] |= 0x80;
            p.mIsImmediate = random() % 2 == 0;
        }
        mInstance->MidiIn().SetPackets(std::move(packets));
        Instance::RunBlock({mInstance.get()}, 1 + static_cast<int32_t>(random() % 1024));
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(AllFinite(mInstance->Output(c))) << "iteration " << i;
        if (i % 20 == 0)
            mInstance->Idle();
    }
    // All notes off, then it still plays.
    std::vector<AAX_CMidiPacket> off;
    // Controller 123 goes to each of the 16 channels, status 0xB0 to 0xBF, because the random
    // notes may hang on any of them.
    for (unsigned char ch = 0; ch < 16; ++ch)
        off.push_back(Packet(0, static_cast<unsigned char>(0xB0 | ch), 123, 0));
    mInstance->MidiIn().SetPackets(off);
    Instance::RunBlock({mInstance.get()}, kBlock);
    ExpectStillPlays();
}

} // namespace
