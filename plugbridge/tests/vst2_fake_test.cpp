// The bridge built for the VST2 path, hosting a small fake effect that exports only "main".
#include "BridgeTestSupport.h"
#include "fakevst2/FakeVst2Effect.h"

#include "plugbridge/src/AlgorithmContext.h"
#include "plugbridge/src/Plugbridge_Parameters.h"
#include "plugbridge/src/vst2/CFakeHostVST2.h"

#include "platform/aax/AAX_Exports.h"

#include <cstring>
#include <dlfcn.h>

using namespace BridgeTest;
using namespace Tessoly::AaxTestHost;
using namespace Tessoly::Vst2;
using Tessoly::Plugbridge::CFakeHostVST2;
using Tessoly::Plugbridge::Plugbridge_Parameters;

namespace {

// Installs a fake VST2 effect and runs the bridge over it, reading what reached the effect from a
// record kept by the fake's library. The effect is described once for the suite and each test gets
// a new instance, but the record is shared, so counts and opcodes are compared with a mark taken
// earlier in the test. The tests go from hosting and version texts through sound, rate changes,
// chunks and automation to the editor window.
constexpr float kRate = 48000.f;
constexpr AAX_CTypeID kZemA = 0x5A656D41;

VstIntPtr ProbeHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // 2400 stands for VST 2.4. Effects commonly ask for the version inside their entry function
    // and give up when the answer is 0; the probe needs no other callback.
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The fake's record, reached through a probe effect of the same loaded library.
FakeVst2::Record& Record()
{
    static FakeVst2::Record* record = [] {
        // This handle is never closed, so the library and its record stay mapped until the process
        // ends, even after an instance has unloaded its module.
        void* library = dlopen(ZEM_FAKE_VST2_PATH, RTLD_NOW | RTLD_LOCAL);
        auto entry = reinterpret_cast<Vst2PluginMainProc>(dlsym(library, "main"));
        AEffect* probe = entry(&ProbeHost);
        // The dispatcher's return value is pointer sized, so it can carry the record's address.
        auto* r = reinterpret_cast<FakeVst2::Record*>(
            probe->dispatcher(probe, FakeVst2::kRecordOpcode, FakeVst2::kRecordIndex, 0, nullptr, 0.f));
        // The probe can be closed now, as the record belongs to the library and outlives a single
        // effect.
        probe->dispatcher(probe, effClose, 0, 0, nullptr, 0.f);
        return r;
    }();
    return *record;
}

// Records what the bridge asks of the editor window.
struct FakeWindow : AAX_IViewContainer {
    std::vector<AAX_Point> sizes;
    int32_t GetType() override { return AAX_eViewContainer_Type_X11; }
    // A made-up window handle that is only compared with what the effect received, never
    // dereferenced here.
    void* GetPtr() override { return reinterpret_cast<void*>(uintptr_t{0x2400}); }
    AAX_Result SetViewSize(AAX_Point& size) override
    {
        sizes.push_back(size);
        return AAX_SUCCESS;
    }
};

class Vst2FakeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The module must be in its place before the first instance looks for it.
        InstallVst2(ZEM_FAKE_VST2_PATH);
        sEffect = new EffectRecord(DescribeWith(&GetEffectDescriptions).effects.at(0));
    }
    static void TearDownTestSuite() { delete sEffect; }
    void SetUp() override
    {
        mInstance = std::make_unique<Instance>(*sEffect, kRate, 1024);
        mRecord = &Record();
        mOpcodesBefore = mRecord->opcodeCount;
    }
    // Gives null when no module is hosted, because dynamic_cast passes a null pointer through; the
    // first test checks this before using the result.
    CFakeHostVST2* Hosted()
    {
        return dynamic_cast<CFakeHostVST2*>(
            dynamic_cast<Plugbridge_Parameters*>(mInstance->Parameters())->GetFakeHost());
    }
    // The argument is an opcodeCount read earlier; the result holds the opcodes sent after it, in
    // order, without their arguments.
    std::vector<int> OpcodesSince(int from) const
    {
        return std::vector<int>(mRecord->opcodes + from, mRecord->opcodes + mRecord->opcodeCount);
    }

    static EffectRecord* sEffect;
    std::unique_ptr<Instance> mInstance;
    FakeVst2::Record* mRecord = nullptr;
    int mOpcodesBefore = 0;
};
EffectRecord* Vst2FakeTest::sEffect = nullptr;

TEST_F(Vst2FakeTest, AModuleExportingOnlyMainIsHostedWithItsParameters)
{
    ASSERT_NE(Hosted(), nullptr);
    EXPECT_EQ(Hosted()->GetVendorVersion(), "V1.2.3");
    int32_t count = 0;
    mInstance->Parameters()->GetNumberOfParameters(&count);
    // The bypass and the effect's two parameters, so "Gain" at index 1 is the effect's parameter
    // 0.
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(mInstance->Parameters()->GetParameterByIndex(1)->Name(), "Gain");
    EXPECT_FLOAT_EQ(static_cast<float>(mInstance->Parameters()->GetParameterByIndex(2)->GetNormalizedDefaultValue()),
                    0.25f);
    EXPECT_EQ(mRecord->sampleRates[mRecord->sampleRateCount - 1], kRate) << "set up for the host's rate";
}

TEST_F(Vst2FakeTest, VersionTexts)
{
    // One number for each byte, with leading zero bytes dropped and later ones kept: 0x00010000
    // gives "V1.0.0". 1000 is 0x3E8, so its bytes 3 and 0xE8 read "V3.232".
    const std::pair<uint32_t, const char*> cases[] = {
        {0x00010203, "V1.2.3"}, {0x00010000, "V1.0.0"}, {1000, "V3.232"}, {7, "V7"}, {0, ""}, {0x01000000, "V1.0.0.0"}};
    for (const auto& [version, text] : cases)
        EXPECT_EQ(CFakeHostVST2::VersionText(version), text) << version;
}

TEST_F(Vst2FakeTest, PlaysInTuneWithOneEventPerPacketAndTheTransport)
{
    mInstance->HostTransport().playing = true;
    mInstance->HostTransport().tempo = 90;
    // Note 69 is the A at 440 Hz. It stands between two controllers, so the first block must
    // deliver three packets in three calls of one event each.
    mInstance->MidiIn().SetPackets({Packet(0, 0xB0, 1, 0), Packet(5, 0x90, 69, 100), Packet(9, 0xB0, 2, 0)});
    const int callsBefore = mRecord->processEventsCalls;
    std::vector<float> left;
    std::vector<size_t> joins;
    for (int b = 0; b < 200; ++b) {
        // Alternating lengths, all shorter than the announced 1024, put the joins at uneven places
        // in the wave.
        const int32_t n = b % 2 == 0 ? 256 : 100;
        Instance::RunBlock({mInstance.get()}, n);
        if (b == 0) {
            EXPECT_EQ(mRecord->processEventsCalls - callsBefore, 3);
            EXPECT_EQ(mRecord->eventsPerCall, 1);
        }
        left.insert(left.end(), mInstance->Output(0).begin(), mInstance->Output(0).begin() + n);
        joins.push_back(left.size());
    }
    ASSERT_TRUE(AllFinite(left));
    // The first 4800 samples, 0.1 s at 48 kHz, are left out so that the start of the note doesn't
    // disturb pitch and level. Of the 35600 samples played, 30800 remain.
    const std::vector<float> tail(left.begin() + 4800, left.end());
    EXPECT_NEAR(Fundamental(tail, kRate), 440.0, 0.5);
    EXPECT_NEAR(Peak(tail), 0.25f, 0.01f); // the level at a gain of 0.5
    const Steps steps = StepsAtJoins(left, joins);
    // A dropped or repeated sample at a block edge would show as a larger jump there than inside
    // the blocks; a tenth more is tolerated.
    EXPECT_LE(steps.atJoins, 1.1f * steps.elsewhere);
    EXPECT_EQ(mRecord->lastTempo, 90.0);
    EXPECT_EQ(mRecord->lastPlaying, 1);
    // Only 100 samples are looked at because the last block, number 199, was a short one.
    for (int c = 2; c < Tessoly::Plugbridge::kOutputChannels; ++c)
        EXPECT_EQ(Peak(std::vector<float>(mInstance->Output(c).begin(), mInstance->Output(c).begin() + 100)), 0.f);
}

TEST_F(Vst2FakeTest, ANewHostRateSuspendsSetsTheRateAndResumesBeforeTheBlock)
{
    Instance::RunBlock({mInstance.get()}, 64);
    // Marked after a first block, so the opcodes of starting up stay out of the comparison.
    const int from = mRecord->opcodeCount;
    mInstance->SetSampleRate(44100.f);
    Instance::RunBlock({mInstance.get()}, 64);
    // The effect has to be switched off before its rate changes and on again afterwards, hence
    // effMainsChanged on both sides.
    const std::vector<int> expected = {effMainsChanged, effSetSampleRate, effMainsChanged};
    EXPECT_EQ(OpcodesSince(from), expected);
    EXPECT_EQ(mRecord->sampleRates[mRecord->sampleRateCount - 1], 44100.f);
}

TEST_F(Vst2FakeTest, ChunkCarriesTheEffectsOwnChunkAndRoundTrips)
{
    uint32_t size = 0;
    mInstance->Parameters()->GetChunkSize(kZemA, &size);
    // The effect's own chunk is 8 bytes, the same number it is given back on restoring, and 60
    // bytes are added to it.
    EXPECT_EQ(size, 8u + 60u);
    mInstance->Automate("0", 0.8);
    const ChunkStore saved = mInstance->SaveChunks();
    Instance other(*sEffect, kRate, 1024);
    ASSERT_EQ(other.RestoreChunks(saved), AAX_SUCCESS);
    EXPECT_EQ(mRecord->lastSetChunkBytes, 8);
    EXPECT_EQ(other.SaveChunks(), saved);
    double value = 0;
    // Asks the hosted effect and not the AAX parameter, which shows that the restored chunk really
    // arrived there.
    ASSERT_TRUE(dynamic_cast<CFakeHostVST2*>(dynamic_cast<Plugbridge_Parameters*>(other.Parameters())->GetFakeHost())
                    ->GetCurrentValue(0, value));
    EXPECT_FLOAT_EQ(static_cast<float>(value), 0.8f);
}

TEST_F(Vst2FakeTest, AutomationRunsBothWays)
{
    double value = 0;
    EXPECT_EQ(mInstance->Automate("1", 0.25), AAX_SUCCESS) << "the default, while the effect holds it already";
    EXPECT_EQ(mInstance->Automate("1", 0.9), AAX_SUCCESS);
    ASSERT_TRUE(Hosted()->GetCurrentValue(1, value));
    EXPECT_FLOAT_EQ(static_cast<float>(value), 0.9f);
    // The effect automates its own parameter, as its editor would.
    CFakeHostVST2::HostVst2StaticCallback(Hosted()->Effect(), audioMasterAutomate, 1, 0, nullptr, 0.6f);
    // One event only: the updates the host made above must not come back as automation from the
    // effect.
    ASSERT_EQ(mInstance->Automation().size(), 1u);
    EXPECT_EQ(mInstance->Automation()[0].id, "1");
    EXPECT_FLOAT_EQ(static_cast<float>(mInstance->Automation()[0].value), 0.6f);
    // The AAX value is read after the host has answered the request, as with an edit in an editor.
    mInstance->Idle();
    EXPECT_FLOAT_EQ(static_cast<float>(mInstance->Parameters()->GetParameterByID("1")->GetNormalizedValue()), 0.6f);
    // Out of range indexes are not automation.
    CFakeHostVST2::HostVst2StaticCallback(Hosted()->Effect(), audioMasterAutomate, 7, 0, nullptr, 0.6f);
    EXPECT_EQ(mInstance->Automation().size(), 1u);
    // An effect may ask for the version while its entry function still runs and no effect pointer
    // exists, so null must get an answer.
    EXPECT_EQ(CFakeHostVST2::HostVst2StaticCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.f), 2400);
}

TEST_F(Vst2FakeTest, EditorOpensInTheWindowAndTakesItsSizeAtTheFirstTick)
{
    ASSERT_TRUE(mInstance->CreateGui());
    AAX_Point before;
    // Markers that show whether GetViewSize wrote to the point.
    before.vert = 11.f;
    before.horz = 22.f;
    mInstance->Gui()->GetViewSize(&before);
    EXPECT_EQ(before.horz, 22.f) << "no window yet: the point is left as it was";
    // The second round uses a new window, which must get its own size message, so closing has to
    // reset what the first round left behind.
    for (int round = 0; round < 2; ++round) {
        FakeWindow window;
        ASSERT_EQ(mInstance->OpenEditor(&window), AAX_SUCCESS);
        EXPECT_EQ(mRecord->editorWindow, window.GetPtr());
        // Opening alone sends no size; it follows with the first Idle, and the second Idle must
        // not send it again.
        EXPECT_TRUE(window.sizes.empty());
        mInstance->Idle();
        mInstance->Idle();
        ASSERT_EQ(window.sizes.size(), 1u);
        EXPECT_EQ(window.sizes[0].horz, FakeVst2::kEditorWidth);
        EXPECT_EQ(window.sizes[0].vert, FakeVst2::kEditorHeight);
        AAX_Point size;
        mInstance->Gui()->GetViewSize(&size);
        EXPECT_EQ(size.horz, FakeVst2::kEditorWidth);
        EXPECT_EQ(size.vert, FakeVst2::kEditorHeight);
        // A size request with a zero width is answered and changes nothing.
        EXPECT_EQ(
            CFakeHostVST2::HostVst2StaticCallback(Hosted()->Effect(), audioMasterSizeWindow, 0, 300, nullptr, 0.f), 1);
        EXPECT_EQ(window.sizes.size(), 1u);
        ASSERT_EQ(mInstance->CloseEditor(), AAX_SUCCESS);
        // The effect has let go of the window before it is destroyed at the end of the round.
        EXPECT_EQ(mRecord->editorWindow, nullptr);
    }
}

} // namespace
