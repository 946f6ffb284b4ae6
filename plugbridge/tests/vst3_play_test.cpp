// The bridge hosting the real plug-in module through its VST3 interface: instances play MIDI
// with the host's transport, automation runs both ways, and the chunk round-trips.
#include "BridgeTestSupport.h"

#include "plugbridge/src/Plugbridge_Parameters.h"
#include "plugbridge/src/vst3/CFakeHostVST3.h"
#include "plugbridge/src/vst3/CVST3Loader.h"

#include "platform/aax/AAX_Exports.h"

#include <cstring>

#include "pluginterfaces/vst/ivstaudioprocessor.h"

using namespace BridgeTest;
using namespace Tessoly::AaxTestHost;
using Tessoly::Plugbridge::CFakeHostVST3;
using Tessoly::Plugbridge::Plugbridge_Parameters;

namespace {

constexpr float kRate = 48000.f;
constexpr int32_t kMaxBlock = 1024;
constexpr int32_t kHostBuffers = 4096; // the host may still hand over blocks up to this
constexpr AAX_CTypeID kZemA = 0x5A656D41;

// Equal temperament around A4: note 57 is 12 semitones down, 440 * 2^-1 = 220 Hz.
double NoteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

class Vst3PlayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InstallVst3Bundle();
        sEffect = new EffectRecord(DescribeWith(&GetEffectDescriptions).effects.at(0));
    }
    static void TearDownTestSuite()
    {
        delete sEffect;
        sEffect = nullptr;
    }
    // The buffers hold 4096 samples while the plug-in is told 1024, so tests can hand over blocks
    // longer than its set-up.
    static std::unique_ptr<Instance> NewInstance()
    {
        return std::make_unique<Instance>(*sEffect, kRate, kHostBuffers, kMaxBlock);
    }
    static Plugbridge_Parameters& Bridge(Instance& i) { return *dynamic_cast<Plugbridge_Parameters*>(i.Parameters()); }
    // Precondition: the module was found and accepted, as the reference is taken straight from
    // GetFakeHost.
    static CFakeHostVST3& Hosted(Instance& i) { return *dynamic_cast<CFakeHostVST3*>(Bridge(i).GetFakeHost()); }

    // Renders `total` samples in blocks of the given lengths (cycled), ticking the host's idle
    // about every 50 ms; returns the left output and where blocks joined.
    static std::vector<float> Render(const std::vector<Instance*>& instances, int32_t total,
                                     const std::vector<int32_t>& blocks, std::vector<std::vector<float>>* all = nullptr,
                                     std::vector<size_t>* joins = nullptr)
    {
        std::vector<float> left;
        if (all)
            all->assign(instances.size(), {});
        int32_t done = 0, sinceIdle = 0;
        for (size_t b = 0; done < total; ++b) {
            // The last block is cut so that exactly `total` samples come out: 48000 in lengths
            // 256, 1000, 3000, 64 takes 11 cycles of 4320, then 256 and 224.
            const int32_t n = std::min(blocks[b % blocks.size()], total - done);
            Instance::RunBlock(instances, n);
            for (size_t k = 0; k < instances.size(); ++k) {
                const auto& out = instances[k]->Output(0);
                if (all)
                    (*all)[k].insert((*all)[k].end(), out.begin(), out.begin() + n);
            }
            const auto& out = instances[0]->Output(0);
            left.insert(left.end(), out.begin(), out.begin() + n);
            done += n;
            // A join is the index of the next block's first sample; the final entry equals
            // `total`.
            if (joins)
                joins->push_back(static_cast<size_t>(done));
            // At 48 kHz the tick is due after 2400 samples and falls between blocks, so 512-sample
            // blocks tick every 2560. The count restarts at 0 and the excess is dropped.
            if ((sinceIdle += n) >= kRate / 20) {
                sinceIdle = 0;
                for (Instance* i : instances)
                    i->Idle();
            }
        }
        return left;
    }

    static EffectRecord* sEffect;
};
EffectRecord* Vst3PlayTest::sEffect = nullptr;

// The host side addresses the parameter by the decimal text of the plug-in's number, so this and
// kSwellId must change together.
constexpr const char* kSwell = "68"; // a plain continuous parameter of the module
constexpr Steinberg::Vst::ParamID kSwellId = 68;

TEST_F(Vst3PlayTest, TheInstalledModuleIsSetUpForTheHostsRateAndLongestBlock)
{
    auto i = NewInstance();
    ASSERT_NE(Bridge(*i).GetFakeHost(), nullptr) << "the module installed in ~/.vst3 is found and accepted";
    int32_t count = 0;
    i->Parameters()->GetNumberOfParameters(&count);
    // The bridge puts one parameter of its own first, so the plug-in's parameter at index p is at
    // p + 1 on the host side.
    EXPECT_EQ(count, 1 + Hosted(*i).GetParameterCount());
    EXPECT_STREQ(i->Parameters()->GetParameterByIndex(1 + kSwellId)->Name(), "Swell");
    auto* loader = Hosted(*i).Loader();
    EXPECT_EQ(loader->SetupSampleRate(), kRate);
    EXPECT_EQ(loader->MaxBlock(), kMaxBlock);

    i->SetSampleRate(44100.f);
    Instance::RunBlock({i.get()}, 128);
    i->Idle();
    EXPECT_EQ(loader->SetupSampleRate(), 44100.0) << "a new host rate sets the plug-in up again at the next tick";
}

TEST_F(Vst3PlayTest, TwoInstancesPlayTheirNotesWithTheTransport)
{
    auto a = NewInstance(), b = NewInstance();
    for (Instance* i : {a.get(), b.get()}) {
        i->HostTransport().playing = true;
        i->HostTransport().tempo = 100;
        // AAX counts 960000 ticks to a quarter note, so the song starts at quarter 4, and the
        // position checked below must have moved past 4.0.
        i->HostTransport().ticks = 4 * 960000;
    }
    a->MidiIn().SetPackets({Packet(10, 0x90, 69, 100)});
    b->MidiIn().SetPackets({Packet(0, 0x90, 57, 100)});
    std::vector<std::vector<float>> out;
    std::vector<size_t> joins;
    // Blocks longer than the plug-in was set up for (3000) are played in parts.
    Render({a.get(), b.get()}, static_cast<int32_t>(kRate), {256, 1000, 3000, 64}, &out, &joins);
    const double expected[] = {NoteHz(69), NoteHz(57)};
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE("instance " + std::to_string(k));
        const auto& x = out[k];
        ASSERT_TRUE(AllFinite(x));
        const std::vector<float> tail(x.begin() + static_cast<long>(x.size() / 2), x.end());
        EXPECT_GT(Peak(tail), 0.005f);
        EXPECT_NEAR(Fundamental(tail, kRate), expected[k], 2.0);
        // Joins are compared with the steps of the same signal elsewhere, so the limit follows the
        // note's pitch and level instead of being a fixed amount.
        const Steps steps = StepsAtJoins(x, joins);
        EXPECT_LE(steps.atJoins, 1.5f * steps.elsewhere) << "a click where blocks join";
    }
    const auto& context = Hosted(*a).Loader()->Context();
    // Compared with the stopped state below, only bit 0x2 differs, and it follows the transport's
    // playing flag.
    EXPECT_EQ(context.state, 0x2602u);
    EXPECT_EQ(context.tempo, 100.0);
    EXPECT_EQ(context.sampleRate, kRate);
    EXPECT_GT(context.projectTimeMusic, 4.0);
    a->HostTransport().playing = false;
    Instance::RunBlock({a.get()}, 64);
    EXPECT_EQ(Hosted(*a).Loader()->Context().state, 0x2600u);
}

TEST_F(Vst3PlayTest, SameSoundWhateverTheBlockLengths)
{
    std::vector<float> rendered[2];
    // The second pattern includes a length of 7, one exactly at the 1024 limit and one above it.
    // Idle ticks also fall at other samples than in the first, so the sound must not depend on
    // them.
    const std::vector<int32_t> patterns[2] = {{256}, {100, 3000, 7, 1024, 512}};
    for (int p = 0; p < 2; ++p) {
        // A new instance for each pattern gives both renderings the same starting point.
        auto i = NewInstance();
        i->MidiIn().SetPackets({Packet(0, 0x90, 64, 110)});
        rendered[p] = Render({i.get()}, static_cast<int32_t>(kRate / 2), patterns[p]);
    }
    ASSERT_EQ(rendered[0].size(), rendered[1].size());
    // Both play the note, so that agreeing means something: E4 at its pitch, well above silence.
    for (const auto& r : rendered) {
        ASSERT_TRUE(AllFinite(r));
        const std::vector<float> tail(r.begin() + static_cast<long>(r.size() / 2), r.end());
        EXPECT_GT(Peak(tail), 0.01f);
        EXPECT_NEAR(Fundamental(tail, kRate), NoteHz(64), 2.0);
    }
    float worst = 0.f;
    for (size_t s = 0; s < rendered[0].size(); ++s)
        worst = std::max(worst, std::fabs(rendered[0][s] - rendered[1][s]));
    EXPECT_LT(worst, 1e-4f);
}

TEST_F(Vst3PlayTest, AutomationRunsBothWays)
{
    auto i = NewInstance();
    CFakeHostVST3& hosted = Hosted(*i);
    double value = -1;
    // Host to plug-in, also back to the parameter's default.
    float defaultValue = 0.f;
    std::string name;
    hosted.GetParameterInfo(kSwellId, name, defaultValue);
    for (const double target : {0.2, static_cast<double>(defaultValue)}) {
        EXPECT_EQ(i->Automate(kSwell, target), AAX_SUCCESS);
        ASSERT_TRUE(hosted.GetCurrentValue(kSwellId, value));
        EXPECT_NEAR(value, target, 1e-6);
    }
    // Plug-in to host: an edit the editor would make.
    auto* loader = hosted.Loader();
    loader->beginEdit(kSwellId);
    loader->performEdit(kSwellId, 0.3);
    loader->endEdit(kSwellId);
    // One edit makes exactly touch, value and release; the two host moves above have added nothing
    // to the list.
    ASSERT_EQ(i->Automation().size(), 3u);
    EXPECT_EQ(i->Automation()[0].kind, AutomationEvent::Kind::kTouch);
    EXPECT_EQ(i->Automation()[1].id, kSwell);
    EXPECT_DOUBLE_EQ(i->Automation()[1].value, 0.3);
    EXPECT_EQ(i->Automation()[2].kind, AutomationEvent::Kind::kRelease);
    i->Idle();
    EXPECT_DOUBLE_EQ(i->Parameters()->GetParameterByID(kSwell)->GetNormalizedValue(), 0.3);

    // A MIDI controller reaches its parameter through the 50 ms tick, also after the plug-in
    // asked for its tables to be rebuilt: controller 11 is the module's swell pedal.
    EXPECT_EQ(loader->restartComponent(Steinberg::Vst::kMidiCCAssignmentChanged), Steinberg::kResultOk);
    // 127 is the top of the controller's range, so the expected value is 127 / 127 = 1.0.
    i->MidiIn().SetPackets({Packet(3, 0xB0, 11, 127)});
    Instance::RunBlock({i.get()}, 256);
    // Both steps are needed: the block takes the packet in, the tick carries the value to the
    // parameter.
    i->Idle();
    ASSERT_TRUE(hosted.GetCurrentValue(kSwellId, value));
    EXPECT_NEAR(value, 1.0, 1e-6);
}

TEST_F(Vst3PlayTest, RebuildsAskedForDuringABlockWaitForTheNextTick)
{
    auto i = NewInstance();
    auto* loader = Hosted(*i).Loader();
    Tessoly::Plugbridge::AudioGate& gate = Bridge(*i).Gate();
    // As if the plug-in asked from inside its process call: no wait for the block it is in.
    ASSERT_TRUE(gate.TryEnter());
    // This thread holds the gate until Leave, so a rebuild that waited for it here would hang the
    // test. BeginBlock and EndBlock mark the request as coming from inside a block.
    loader->BeginBlock();
    EXPECT_EQ(loader->restartComponent(Steinberg::Vst::kIoChanged | Steinberg::Vst::kMidiCCAssignmentChanged),
              Steinberg::kResultOk);
    loader->EndBlock();
    gate.Leave();
    i->Idle(); // applied here, between blocks
    i->MidiIn().SetPackets({Packet(0, 0x90, 69, 100)});
    std::vector<float> out = Render({i.get()}, 24000, {512});
    EXPECT_TRUE(AllFinite(out));
    EXPECT_GT(Peak(out, 12000), 0.005f) << "buses rebuilt: it still plays";
}

TEST_F(Vst3PlayTest, ChunkRoundTripsByteForByte)
{
    auto a = NewInstance();
    a->Automate(kSwell, 0.42);
    a->Automate("41", 1.0);
    Instance::RunBlock({a.get()}, 256);
    a->Idle();
    const ChunkStore saved = a->SaveChunks();
    ASSERT_EQ(saved.count(kZemA), 1u);
    const std::vector<char>& bytes = saved.at(kZemA);
    const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(bytes.data());
    // The data is a 4-byte length n, n bytes, a 4-byte length m, m bytes and 52 zero bytes. With n
    // = 100 and m = 20 the second length is at 104, the zeros begin at 128 and fSize is 180.
    uint32_t n = 0, m = 0;
    std::memcpy(&n, chunk->fData, 4);
    // Offset 4 + n may be unaligned, hence memcpy rather than a cast.
    std::memcpy(&m, chunk->fData + 4 + n, 4);
    EXPECT_EQ(static_cast<uint32_t>(chunk->fSize), n + m + 60);
    EXPECT_GT(n, 0u);
    for (size_t k = kAAX_ChunkHeaderSize + n + m + 8; k < bytes.size(); ++k)
        ASSERT_EQ(bytes[k], 0) << "byte " << k;

    auto b = NewInstance();
    ASSERT_EQ(b->RestoreChunks(saved), AAX_SUCCESS);
    double value = 0;
    // Read with no block or tick in between: RestoreChunks alone has to bring the value to the
    // plug-in.
    ASSERT_TRUE(Hosted(*b).GetCurrentValue(kSwellId, value));
    EXPECT_NEAR(value, 0.42, 1e-6);
    // Saving again must give the same bytes, so nothing that varies between instances or saves may
    // enter the chunk.
    EXPECT_EQ(b->SaveChunks().at(kZemA), bytes);
}

} // namespace
