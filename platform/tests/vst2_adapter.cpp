// The adapter around the test plug-in, driven as a VST2 host drives an effect.
#include "platform/vst2/Vst2PluginMain.h"
#include "platform/vst2/Vst3ToVst2Adapter.h"

#include "platform/tests/testplugin/TestPlugin.h"
#include "platform/tests/vst2_test_host.h"

#include "basictools/CLog.h"
#include "basictools/tests/support/AllocationCounter.h"
#include "basictools/tests/support/LogLines.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace Tessoly::Vst2;
using Tessoly::Vst2::Testing::EventBlock;
using Tessoly::Vst2::Testing::MidiEvent;
using Tessoly::Vst2::Testing::RecordingHost;
namespace TestPlugin = Tessoly::TestPlugin;

namespace {
// A private data folder before the log engine exists: a developer's own "log.conf" stays out.
const std::string kDataFolder = [] {
    const std::string made = Tessoly::Testing::MakeProgramTempFolder("zem_vst2_data_");
    // An empty answer falls back to /tmp.
    const std::string folder = !made.empty() ? made : "/tmp";
    // The last argument replaces a value that is already set in the environment.
    setenv("TESSOLY_DATA_DIR", (folder + "/").c_str(), 1);
    return folder;
}();

// The log lines that pass `conf` while it lives.
using LogLines = Tessoly::Testing::LogLines;

constexpr VstInt32 kUniqueId = FourCharCode('T', 'e', 's', 't');
// What Init answers and how often it was asked. The entry tests change both; the fixture needs the
// answer to be true.
bool gInitResult = true;
int gInitCalls = 0;

bool Init()
{
    ++gInitCalls;
    return gInitResult;
}

Vst3ToVst2Adapter* Hook(audioMasterCallback host)
{
    // Makes a new factory for each effect, so tests do not share one.
    return Vst3ToVst2Adapter::Create(TestPlugin::CreateFactory(), TestPlugin::ProcessorClassId(), kUniqueId, host);
}

template <class Predicate>
bool WaitFor(Predicate done)
{
    // Up to 400 waits of 5 ms, about two seconds, ending as soon as the predicate holds. It is
    // asked once more at the end, so the result describes the latest state.
    for (int i = 0; i < 400 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// Opens an effect through the plug-in's entry before a test and closes it afterwards, then checks
// that neither component nor controller is left. The tests reach the effect through its C function
// pointers, as a host does.
class Vst2AdapterTest : public ::testing::Test {
protected:
    RecordingHost host;
    AEffect* effect = nullptr;
    // Larger than the blocks the tests process, so they can also look at samples behind a block.
    std::vector<float> left = std::vector<float>(4096), right = std::vector<float>(4096);
    // Declared after the vectors because it takes their addresses when initialised; the vectors
    // must not be resized afterwards.
    float* outputs[2] = {left.data(), right.data()};

    void SetUp() override
    {
        // The Record outlives a single test, so switches left on by an earlier one are turned off
        // before the effect is created.
        TestPlugin::GetRecord().throwInDisplay = false;
        TestPlugin::GetRecord().failSetupProcessing = false;
        effect = RunVst2PluginMain(&RecordingHost::Callback, &Init, &Hook);
        ASSERT_NE(effect, nullptr);
        Dispatch(effOpen);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed and left no effect. After effClose the effect must
        // not be used again.
        if (effect)
            Dispatch(effClose);
        EXPECT_EQ(TestPlugin::GetRecord().processors.load(), 0) << "close releases the component";
        EXPECT_EQ(TestPlugin::GetRecord().controllers.load(), 0) << "close releases the controller";
    }

    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    std::string Text(VstInt32 opcode, VstInt32 index = 0)
    {
        char text[256];
        // Filled with a visible letter, so an empty result shows that the effect itself wrote the
        // terminator.
        std::memset(text, 'x', sizeof(text));
        Dispatch(opcode, index, 0, text);
        return text;
    }
    void Resume(float rate = 44100.f, VstIntPtr block = 512)
    {
        // Rate and block size are announced first and the effect is switched on last. The rate
        // travels in the float argument, the block size in the value.
        Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        Dispatch(effSetBlockSize, 0, block);
        Dispatch(effMainsChanged, 0, 1);
    }
    // The inputs may be null because the effect has none.
    void Process(VstInt32 frames) { effect->processReplacing(effect, nullptr, outputs, frames); }
    std::vector<std::uint8_t> Chunk()
    {
        // The effect keeps the memory and hands out its address, so the bytes are copied before
        // another call can replace them.
        void* data = nullptr;
        const VstIntPtr size = Dispatch(effGetChunk, 0, 0, &data);
        if (size <= 0 || !data)
            return {};
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        return std::vector<std::uint8_t>(bytes, bytes + size);
    }
};
} // namespace

TEST(Vst2Entry, NoEffectWithoutHostVersionOrModuleInit)
{
    RecordingHost host;
    // A host version of 0 stops the entry before Init is asked, hence 0 calls. A failing Init is
    // asked once and gives no effect; with a working Init even version 1 is enough.
    const struct {
        VstIntPtr version;
        bool init;
        bool effect;
        int initCalls;
    } cases[] = {{0, true, false, 0}, {2400, false, false, 1}, {2400, true, true, 1}, {1, true, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        host.version = c.version;
        gInitResult = c.init;
        // Reset for each case, since the expected number is per run.
        gInitCalls = 0;
        AEffect* effect = RunVst2PluginMain(&RecordingHost::Callback, &Init, &Hook);
        EXPECT_EQ(effect != nullptr, c.effect);
        EXPECT_EQ(gInitCalls, c.initCalls);
        if (!effect)
            EXPECT_EQ(TestPlugin::GetRecord().processors.load(), 0) << "nothing was created";
        else
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.f);
    }
    // Restored for the tests that follow, and so that the null callback is the sole reason for the
    // next refusal.
    gInitResult = true;
    EXPECT_EQ(RunVst2PluginMain(nullptr, &Init, &Hook), nullptr);
    EXPECT_EQ(TestPlugin::GetRecord().processors.load(), 0);
    EXPECT_EQ(TestPlugin::GetRecord().controllers.load(), 0);
}

TEST(Vst2Entry, UnknownClassGivesNoEffect)
{
    RecordingHost host;
    // A well-formed id under which the factory has registered nothing.
    const Steinberg::TUID unknown = INLINE_UID(1, 2, 3, 4);
    EXPECT_EQ(Vst3ToVst2Adapter::Create(TestPlugin::CreateFactory(), unknown, kUniqueId, &RecordingHost::Callback),
              nullptr);
    // A missing factory and a missing effect answer null as well.
    EXPECT_EQ(Vst3ToVst2Adapter::Create(nullptr, unknown, kUniqueId, &RecordingHost::Callback), nullptr);
    EXPECT_EQ(Vst3ToVst2Adapter::FromEffect(nullptr), nullptr);
}

TEST_F(Vst2AdapterTest, EffectDescribesTheWrappedClass)
{
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->uniqueID, kUniqueId);
    // One byte for each part of the class's version text "2.3.4".
    EXPECT_EQ(effect->version, 0x020304);
    EXPECT_EQ(effect->numInputs, 0);
    // The two channels of the component's stereo output bus.
    EXPECT_EQ(effect->numOutputs, 2);
    // The 17 helpers are 16 for controller 7 and one for pitch bend.
    EXPECT_EQ(effect->numParams, 5) << "Gain, Mode, Level, Bypass, Program; the 17 hidden helpers stay out";
    EXPECT_EQ(effect->numPrograms, 3);
    EXPECT_TRUE(effect->flags & effFlagsIsSynth);
    EXPECT_TRUE(effect->flags & effFlagsCanReplacing);
    EXPECT_TRUE(effect->flags & effFlagsProgramChunks);
    EXPECT_FALSE(effect->flags & effFlagsHasEditor);
    EXPECT_FALSE(effect->flags & effFlagsCanDoubleReplacing);

    EXPECT_EQ(Text(effGetEffectName), "Test Synth");
    EXPECT_EQ(Text(effGetProductString), "Test Synth");
    EXPECT_EQ(Text(effGetVendorString), "Test Vendor");
    EXPECT_EQ(Dispatch(effGetVendorVersion), 0x020304);
    EXPECT_EQ(Dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(Dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(Dispatch(effGetNumMidiInputChannels), 16);

    // Answers to effCanDo: 1 means yes, -1 no, and 0 that the effect does not know the question.
    const struct {
        const char* what;
        VstIntPtr answer;
    } canDo[] = {{"receiveVstEvents", 1},  {"receiveVstMidiEvent", 1}, {"receiveVstTimeInfo", 1}, {"bypass", 1},
                 {"midiProgramNames", -1}, {"sendVstMidiEvent", -1},   {"somethingElse", 0}};
    for (const auto& c : canDo)
        EXPECT_EQ(Dispatch(effCanDo, 0, 0, const_cast<char*>(c.what)), c.answer) << c.what;
    EXPECT_EQ(Dispatch(effCanDo), 0);

    // Starts as a pointer that is not null, so the check below proves that the effect cleared it.
    ERect* rect = reinterpret_cast<ERect*>(1);
    EXPECT_EQ(Dispatch(effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr) << "no editor";
    EXPECT_EQ(Dispatch(effEditOpen), 0);
    // Refusing 64-bit agrees with the missing effFlagsCanDoubleReplacing flag above.
    EXPECT_EQ(Dispatch(effSetProcessPrecision, 0, kVstProcessPrecision64), 0);
    EXPECT_EQ(Dispatch(effSetProcessPrecision, 0, kVstProcessPrecision32), 1);
    EXPECT_EQ(Dispatch(1234), 0) << "unknown opcodes answer 0";
}

TEST_F(Vst2AdapterTest, ParameterNamesLabelsValuesAndDisplays)
{
    // In index order, which is the order the controller added them. The program parameter carries
    // the name of its list, "Factory", and Level is read-only and so not automatable.
    const struct {
        const char* name;
        const char* label;
        bool automatable;
    } expected[] = {
        {"Gain", "dB", true}, {"Mode", "", true}, {"Level", "", false}, {"Bypass", "", true}, {"Factory", "", true}};
    for (VstInt32 i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(effGetParamName, i), expected[i].name);
        EXPECT_EQ(Text(effGetParamLabel, i), expected[i].label);
        EXPECT_EQ(Dispatch(effCanBeAutomated, i), expected[i].automatable ? 1 : 0);
    }
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.5f) << "the controller's default";

    // No block and no idle call lies between setting and reading, so the value must come from the
    // adapter itself.
    effect->setParameter(effect, 1, 1.f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 1.f) << "at once, before the controller is told";
    EXPECT_EQ(Text(effGetParamDisplay, 1), "Wild");
    effect->setParameter(effect, 1, 0.f);
    EXPECT_EQ(Text(effGetParamDisplay, 1), "Soft");

    effect->setParameter(effect, 0, 1.5f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 1.f) << "limited to 0..1";
    // The value from the line before has to survive, because a NaN cannot be limited to a range.
    effect->setParameter(effect, 0, std::nanf(""));
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 1.f) << "not a number: ignored";
    effect->setParameter(effect, 2, 0.7f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.f) << "read-only parameters are not set by the host";

    // Valid indices are 0 to 4, so these two lie just outside at either end and must be ignored.
    effect->setParameter(effect, -1, 0.3f);
    effect->setParameter(effect, 5, 0.3f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 5), 0.f);
    EXPECT_EQ(Dispatch(effGetParamName, 5, 0, nullptr), 0);
    char text[64];
    EXPECT_EQ(Dispatch(effGetParamName, 99, 0, text), 0);

    // "Hard" is the second of three entries and so stands at 0.5.
    EXPECT_EQ(Dispatch(effString2Parameter, 1, 0, const_cast<char*>("Hard")), 1);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 1), 0.5f);
    EXPECT_EQ(Dispatch(effString2Parameter, 1, 0, nullptr), 0);
    EXPECT_TRUE(host.Calls(audioMasterAutomate).empty()) << "host's own changes are not echoed";
}

TEST_F(Vst2AdapterTest, ChordRendersSampleAccuratelyWithoutAllocating)
{
    Resume();
    TestPlugin::GetRecord().ResetBlocks();
    EventBlock<4> chord;
    // Status 0x90 is a note-on and 0x80 a note-off; the last argument is the offset in the block.
    chord.Add(MidiEvent(0x90, 60, 100, 0));
    chord.Add(MidiEvent(0x90, 64, 100, 10));
    chord.Add(MidiEvent(0x90, 67, 100, 20));
    chord.Add(MidiEvent(0x80, 60, 0, 300)); // beyond the block: at its last sample
    // A value the synth cannot produce here, so samples that were not written stand out.
    std::fill(left.begin(), left.end(), 7.f);

    // Allocations of this thread only: the plug-in's and the adapter's own threads may allocate.
    const Tessoly::Testing::ThreadAllocationScope counted;
    effect->setParameter(effect, 0, 0.25f);
    Dispatch(effProcessEvents, 0, 0, chord.Get());
    Process(256);
    // Read right after the block, before the checks below can allocate on this thread.
    EXPECT_EQ(counted.Calls(), 0) << "setParameter, events and processReplacing allocate nothing";

    const auto& block = TestPlugin::GetRecord().block;
    EXPECT_EQ(block.blocks, 1);
    EXPECT_EQ(block.lastSamples, 256);
    ASSERT_EQ(block.eventCount, 4);
    EXPECT_EQ(block.events[1].sampleOffset, 10);
    EXPECT_EQ(block.events[2].noteOn.pitch, 67);
    // The note-off asked for sample 300 in a block of 256 and is moved to 255.
    EXPECT_EQ(block.events[3].sampleOffset, 255);
    ASSERT_GE(block.changeCount, 1);
    EXPECT_EQ(block.changes[0].id, TestPlugin::kGainId);
    // The change made before the block arrives at its start, so the level is 0.25 from the first
    // sample.
    EXPECT_EQ(block.changes[0].offset, 0);
    EXPECT_DOUBLE_EQ(block.changes[0].value, 0.25);
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(std::isfinite(left[i]));
        // The note-off at sample 255 leaves two of the three notes held, so the level lasts to the
        // end of the block.
        ASSERT_FLOAT_EQ(left[i], 0.25f) << i;
        ASSERT_FLOAT_EQ(right[i], 0.25f) << i;
    }
    EXPECT_FLOAT_EQ(left[256], 7.f) << "nothing written beyond the block";

    // The next block brings nothing of the last one again.
    Process(64);
    // The count adds up since ResetBlocks, so it would be 8 if the chord were sent again.
    EXPECT_EQ(TestPlugin::GetRecord().block.eventCount, 4);
    // Two notes are still held; the level comes back through the processor's output changes and
    // can be read as parameter 2.
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.25f) << "the processor's output value";
}

TEST_F(Vst2AdapterTest, BlocksLongerThanAnnouncedAreSplit)
{
    Resume(44100.f, 64);
    EXPECT_EQ(TestPlugin::GetRecord().block.setupMaxBlock, 64);
    TestPlugin::GetRecord().ResetBlocks();
    effect->setParameter(effect, 0, 0.5f);
    EventBlock<2> notes;
    // With parts of 64 samples, offset 100 is sample 36 of the second part and offset 200 is
    // sample 8 of the fourth.
    notes.Add(MidiEvent(0x90, 60, 100, 100));
    notes.Add(MidiEvent(0x80, 60, 0, 200));
    Dispatch(effProcessEvents, 0, 0, notes.Get());
    Process(250);
    const auto& block = TestPlugin::GetRecord().block;
    // 250 samples make three parts of 64 and one of 58.
    EXPECT_EQ(block.blocks, 4);
    EXPECT_EQ(block.maxSamples, 64);
    EXPECT_EQ(block.lastSamples, 250 - 3 * 64);
    // The note sounds from 100 up to 199 with no trace of the seams, which holds just when the
    // offsets are shifted for each part.
    for (int i = 0; i < 250; ++i)
        ASSERT_FLOAT_EQ(left[i], (i >= 100 && i < 200) ? 0.5f : 0.f) << i;
}

TEST_F(Vst2AdapterTest, AccumulatingProcessAddsAndSuspendedEffectIsSilent)
{
    // Filled with 3 to show that a silent effect writes zeros and does not simply leave the buffer
    // alone.
    std::fill(left.begin(), left.end(), 3.f);
    Process(32);
    EXPECT_FLOAT_EQ(left[0], 0.f) << "not resumed: silence";

    Resume();
    EventBlock<1> note;
    note.Add(MidiEvent(0x90, 60, 100));
    Dispatch(effProcessEvents, 0, 0, note.Get());
    std::fill(left.begin(), left.end(), 1.f);
    // The older call adds to the buffer: 1 already there plus a gain of 0.5 gives 1.5.
    effect->process(effect, nullptr, outputs, 32);
    EXPECT_FLOAT_EQ(left[0], 1.5f);
    EXPECT_FLOAT_EQ(left[31], 1.5f);

    // Switches the effect off again; the note is still held, so silence must come from the
    // suspension.
    Dispatch(effMainsChanged, 0, 0);
    std::fill(left.begin(), left.end(), 3.f);
    Process(32);
    EXPECT_FLOAT_EQ(left[5], 0.f);
    double doubles[2][8];
    double* doubleOutputs[2] = {doubles[0], doubles[1]};
    // The two rows lie one behind the other, so 16 values fill both.
    std::fill(&doubles[0][0], &doubles[0][0] + 16, 9.0);
    // A host may call this although the effect does not announce it.
    effect->processDoubleReplacing(effect, nullptr, doubleOutputs, 8);
    EXPECT_DOUBLE_EQ(doubles[1][7], 0.0) << "64-bit processing is not offered: silence";
}

TEST_F(Vst2AdapterTest, SampleRateAndBlockSizeReachTheProcessorAlsoWhileResumed)
{
    Resume(44100.f, 512);
    EXPECT_DOUBLE_EQ(TestPlugin::GetRecord().block.sampleRate, 44100.0);
    // Sent without switching the effect off first; the processor must still be set up with the new
    // rate.
    Dispatch(effSetSampleRate, 0, 0, nullptr, 96000.f);
    EXPECT_DOUBLE_EQ(TestPlugin::GetRecord().block.sampleRate, 96000.0);
    Dispatch(effSetBlockSize, 0, 128);
    EXPECT_EQ(TestPlugin::GetRecord().block.setupMaxBlock, 128);
    Dispatch(effSetSampleRate, 0, 0, nullptr, 0.f); // refused
    Dispatch(effSetBlockSize, 0, -5);               // refused
    // The last accepted rate still stands after the refused zero.
    EXPECT_DOUBLE_EQ(TestPlugin::GetRecord().block.sampleRate, 96000.0);
    TestPlugin::GetRecord().ResetBlocks();
    Process(100);
    // 100 samples fit the new size of 128, so they arrive as one block, which also shows that
    // processing goes on after the changes.
    EXPECT_EQ(TestPlugin::GetRecord().block.blocks, 1);
}

TEST_F(Vst2AdapterTest, RefusedProcessingSetupLeavesTheEffectSilent)
{
    // Turned on before Resume, where the rate and block size are announced and the effect is
    // switched on.
    TestPlugin::GetRecord().failSetupProcessing = true;
    Resume();
    TestPlugin::GetRecord().ResetBlocks();
    std::fill(left.begin(), left.end(), 3.f);
    Process(64);
    // The processor is not called at all, and the zeros in the buffer come from the adapter.
    EXPECT_EQ(TestPlugin::GetRecord().block.blocks, 0);
    EXPECT_FLOAT_EQ(left[0], 0.f);
}

TEST_F(Vst2AdapterTest, TransportReachesTheProcessContext)
{
    host.giveTime = true;
    host.time.sampleRate = 44100;
    host.time.tempo = 133;
    host.time.ppqPos = 4;
    host.time.timeSigNumerator = 3;
    host.time.timeSigDenominator = 4;
    // Marks which fields of the time info are valid, besides the playing state.
    host.time.flags = kVstTransportPlaying | kVstTempoValid | kVstPpqPosValid | kVstTimeSigValid;
    Resume();
    Process(32);
    using Steinberg::Vst::ProcessContext;
    const auto& block = TestPlugin::GetRecord().block;
    EXPECT_DOUBLE_EQ(block.tempo, 133.0);
    // Each of the four VST2 flags has its VST3 counterpart; the quarter-note position becomes
    // kProjectTimeMusicValid.
    const Steinberg::uint32 expected = ProcessContext::kPlaying | ProcessContext::kTempoValid |
                                       ProcessContext::kProjectTimeMusicValid | ProcessContext::kTimeSigValid;
    EXPECT_EQ(block.contextState, expected);

    // Without time info the flags must fall back to 0 and not keep those of the last block.
    host.giveTime = false;
    Process(32);
    EXPECT_EQ(TestPlugin::GetRecord().block.contextState, 0u);
    EXPECT_GE(host.timeQueries.load(), 2);
}

TEST_F(Vst2AdapterTest, MappedControllerReachesProcessorAndTheAssignment)
{
    Resume();
    TestPlugin::GetRecord().ResetBlocks();
    host.Clear();
    EventBlock<3> midi;
    midi.Add(MidiEvent(0xB2, 7, 127, 12));  // controller 7, channel 3: helper 102
    midi.Add(MidiEvent(0xE0, 0, 0x40, 20)); // pitch bend centre: helper 200
    midi.Add(MidiEvent(0xB2, 1, 50, 30));   // unmapped
    Dispatch(effProcessEvents, 0, 0, midi.Get());
    Process(64);
    const auto& block = TestPlugin::GetRecord().block;
    // Controller 1 has no assignment and so produces no change. Status 0xB2 is a controller
    // message on the third channel, counted from 0 as 2, hence helper 100 + 2.
    ASSERT_EQ(block.changeCount, 2);
    EXPECT_EQ(block.changes[0].id, TestPlugin::kCcHelperId + 2);
    EXPECT_EQ(block.changes[0].offset, 12);
    // The controller value is divided by 127, so 127 becomes exactly 1.
    EXPECT_DOUBLE_EQ(block.changes[0].value, 1.0);
    EXPECT_EQ(block.changes[1].id, TestPlugin::kBendHelperId);
    // The two data bytes combine to 0x40 * 128 + 0 = 8192 out of 16383, slightly above one half.
    EXPECT_DOUBLE_EQ(block.changes[1].value, 8192.0 / 16383.0);

    // The controller hears of it on its own side, and its assignment's edit goes to the host.
    Dispatch(effIdle);
    // Waits, because the edit need not have reached the host by the time effIdle returns.
    ASSERT_TRUE(WaitFor([&] { return !host.Calls(audioMasterAutomate).empty(); }));
    const auto automate = host.Calls(audioMasterAutomate);
    // The host hears of the gain, its parameter 0, and not of the hidden helper that moved it.
    EXPECT_EQ(automate[0].index, 0);
    EXPECT_FLOAT_EQ(automate[0].opt, 1.f);
    EXPECT_EQ(host.Calls(audioMasterBeginEdit).size(), 1u);
    EXPECT_EQ(host.Calls(audioMasterEndEdit).size(), 1u);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 1.f);

    // That edit reaches the processor in the next block.
    TestPlugin::GetRecord().ResetBlocks();
    Process(16);
    ASSERT_GE(TestPlugin::GetRecord().block.changeCount, 1);
    EXPECT_EQ(TestPlugin::GetRecord().block.changes[0].id, TestPlugin::kGainId);
}

TEST_F(Vst2AdapterTest, ComponentMessagesReachTheControllerOffTheSenderThread)
{
    Resume();
    auto& record = TestPlugin::GetRecord();
    // The component sends from a thread that activation starts, so the message may arrive after
    // Resume has returned.
    ASSERT_TRUE(WaitFor([&] { return record.messagesReceived.load() >= 1; }));
    // The vectors and the sender's id are written under this mutex by other threads.
    std::lock_guard<std::mutex> lock(record.mutex);
    ASSERT_FALSE(record.receiverThreads.empty());
    EXPECT_NE(record.receiverThreads.back(), record.senderThread);
    EXPECT_EQ(record.messageIds.back(), "active");
}

TEST_F(Vst2AdapterTest, ProgramsComeFromTheProgramList)
{
    EXPECT_EQ(Text(effGetProgramName), "Init");
    const char* names[] = {"Init", "Bright", "Dark"};
    for (VstInt32 i = 0; i < 3; ++i) {
        char name[64] = {};
        EXPECT_EQ(Dispatch(effGetProgramNameIndexed, i, 0, name), 1);
        EXPECT_STREQ(name, names[i]);
    }
    char name[64] = {};
    // Three programs have indices 0 to 2, so 3 is the first that does not exist.
    EXPECT_EQ(Dispatch(effGetProgramNameIndexed, 3, 0, name), 0);

    Resume();
    TestPlugin::GetRecord().ResetBlocks();
    Dispatch(effSetProgram, 0, 2);
    EXPECT_EQ(Dispatch(effGetProgram), 2);
    EXPECT_EQ(Text(effGetProgramName), "Dark");
    // Program 2 of three is 2 / 2 = 1 on the normalized scale of parameter 4.
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 4), 1.f);
    Dispatch(effSetProgram, 0, 7);
    EXPECT_EQ(Dispatch(effGetProgram), 2) << "a program that does not exist is ignored";
    Process(16);
    const auto& block = TestPlugin::GetRecord().block;
    ASSERT_GE(block.changeCount, 1);
    EXPECT_EQ(block.changes[0].id, TestPlugin::kProgramId);
    // The refused program 7 left nothing behind; the processor gets the value of program 2.
    EXPECT_DOUBLE_EQ(block.changes[0].value, 1.0);
}

TEST_F(Vst2AdapterTest, BypassGoesToTheBypassParameter)
{
    Resume();
    EventBlock<1> note;
    note.Add(MidiEvent(0x90, 60, 100));
    Dispatch(effProcessEvents, 0, 0, note.Get());
    // The note is already queued, so the silence that follows is the work of the bypass parameter.
    EXPECT_EQ(Dispatch(effSetBypass, 0, 1), 1);
    Process(16);
    EXPECT_FLOAT_EQ(left[0], 0.f);
    Dispatch(effSetBypass, 0, 0);
    Process(16);
    // The note was counted during bypass, so the level returns without a new note-on.
    EXPECT_FLOAT_EQ(left[0], 0.5f);
}

TEST_F(Vst2AdapterTest, ChunkRoundTripsByteForByte)
{
    effect->setParameter(effect, 0, 0.75f);
    effect->setParameter(effect, 1, 0.5f);
    Resume();
    Process(16); // the processor takes the values
    const auto chunk = Chunk();
    // The first 16 bytes are the header, so a useful chunk must be longer.
    ASSERT_GT(chunk.size(), 16u);
    EXPECT_EQ(std::memcmp(chunk.data(), "TsV2", 4), 0);

    // Moves the gain away, so the restored 0.75 cannot be a leftover.
    effect->setParameter(effect, 0, 0.1f);
    Process(16);
    host.Clear();
    ASSERT_EQ(Dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), const_cast<std::uint8_t*>(chunk.data())),
              1);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.75f);
    EXPECT_EQ(Text(effGetParamDisplay, 1), "Hard");
    // Equal bytes show that what the component and the controller saved has come back completely.
    EXPECT_EQ(Chunk(), chunk);
    EXPECT_TRUE(host.Calls(audioMasterAutomate).empty()) << "a restored chunk is no automation";
}

TEST_F(Vst2AdapterTest, MalformedChunksAreRefusedAndChangeNothing)
{
    effect->setParameter(effect, 0, 0.75f);
    Resume();
    Process(16);
    const auto good = Chunk();
    ASSERT_FALSE(good.empty());

    auto foreignComponent = good;
    // The component's part begins behind the 16-byte header, and its first four bytes are the
    // magic that setState compares.
    foreignComponent[16] ^= 0xFF; // the component's own magic: it refuses the state
    auto inconsistent = good;
    // Changes a byte of the header, so the lengths there no longer match the size passed in.
    inconsistent[8] += 1;
    const struct {
        const char* what;
        const std::vector<std::uint8_t>* bytes;
        VstIntPtr size;
    } cases[] = {
        {"shorter than the header", &good, 15},
        {"one byte missing", &good, static_cast<VstIntPtr>(good.size()) - 1},
        {"lengths that do not add up", &inconsistent, static_cast<VstIntPtr>(inconsistent.size())},
        {"negative size", &good, -4},
        {"no data", nullptr, 64},
        {"component refuses its part", &foreignComponent, static_cast<VstIntPtr>(foreignComponent.size())},
    };
    LogLines log("state error\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        void* data = c.bytes ? const_cast<std::uint8_t*>(c.bytes->data()) : nullptr;
        // Taken anew for each case, because the log keeps the lines of the earlier ones.
        const size_t logged = log.Count("VST2 chunk");
        EXPECT_EQ(Dispatch(effSetChunk, 0, c.size, data), 0);
        EXPECT_EQ(log.Count("VST2 chunk"), logged + 1) << "each refusal is logged";
        EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.75f);
        // The whole state is compared, so a chunk that was applied in part would show here.
        EXPECT_EQ(Chunk(), good);
    }
    // Without a place for the address there is nothing to hand out.
    EXPECT_EQ(Dispatch(effGetChunk, 0, 0, nullptr), 0);
}

TEST_F(Vst2AdapterTest, ExceptionsOfThePlugInStayInside)
{
    TestPlugin::GetRecord().throwInDisplay = true;
    char text[64] = "unchanged";
    // The exception must not leave the C function pointer; the host sees the answer 0 instead.
    EXPECT_EQ(Dispatch(effGetParamDisplay, 0, 0, text), 0);
    TestPlugin::GetRecord().throwInDisplay = false;
    // The same call works afterwards, so the exception has left no lasting damage.
    EXPECT_EQ(Dispatch(effGetParamDisplay, 0, 0, text), 1);
    EXPECT_STREQ(text, "0.5000");
}

TEST_F(Vst2AdapterTest, ParametersSetFromManyThreadsWhileProcessing)
{
    Resume(44100.f, 128);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    // Four writers share two parameters, two threads on each, while this thread processes.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; !stop; ++i)
                effect->setParameter(effect, t % 2, static_cast<float>(i % 100) / 100.f);
        });
    // Counts this thread alone, so starting the writers does not matter.
    const Tessoly::Testing::ThreadAllocationScope counted;
    for (int i = 0; i < 200; ++i)
        Process(128);
    EXPECT_EQ(counted.Calls(), 0);
    stop = true;
    // Joined before the last value is set, so no writer can overwrite 0.42.
    for (auto& w : writers)
        w.join();
    effect->setParameter(effect, 0, 0.42f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.42f);
    Dispatch(effIdle);
    EXPECT_EQ(Text(effGetParamDisplay, 0), "0.4200");
}

// A burst of changes far above any list or queue, from the host's threads: intermediate values
// of one parameter may merge, but the newest value of every parameter reaches the processor's
// next block and the controller, and nothing is reported lost.
TEST_F(Vst2AdapterTest, ABurstOfChangesLosesNoNewestValue)
{
    LogLines log("parameters warning\n");
    Resume(44100.f, 128);
    ASSERT_EQ(effect->numParams, 5);
    // For these parameters the id equals the VST2 index, so the id is passed as the index below.
    // Level is left out because it is read-only.
    const TestPlugin::ParamIds writable[] = {TestPlugin::kGainId, TestPlugin::kModeId, TestPlugin::kBypassId,
                                             TestPlugin::kProgramId};
    constexpr int kRounds = 25000; // 100,000 changes against lists of a few thousand
    // Thousandths that differ by round and parameter, so a stale or swapped value shows. The last
    // round, 24999, gives 0.993 for id 0 and 0.006 for id 1.
    auto valueOf = [](int round, int id) { return static_cast<float>((round * 7 + id * 13) % 1000) / 1000.f; };
    std::vector<std::thread> writers;
    // One thread writes gain and bypass, the other mode and program. With a single writer per
    // parameter, its last round is certain to be the newest value.
    for (int half = 0; half < 2; ++half)
        writers.emplace_back([&, half] {
            for (int round = 0; round < kRounds; ++round)
                for (int k = half; k < 4; k += 2)
                    effect->setParameter(effect, static_cast<VstInt32>(writable[k]), valueOf(round, writable[k]));
        });
    // The newest value each parameter reached the processor with, block after block.
    double last[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The record holds 64 changes and ignores further ones, so it is emptied before each block.
    // Later entries overwrite earlier ones in `last`, which leaves the newest.
    auto processAndRead = [&] {
        TestPlugin::GetRecord().ResetBlocks();
        Process(128);
        const auto& block = TestPlugin::GetRecord().block;
        for (int c = 0; c < block.changeCount; ++c)
            if (block.changes[c].id < 8)
                last[block.changes[c].id] = block.changes[c].value;
    };
    for (int i = 0; i < 50; ++i)
        processAndRead(); // blocks run during the burst
    for (auto& w : writers)
        w.join();
    // The writers are done, so this single block has to bring whatever is still pending.
    processAndRead();

    for (const auto id : writable) {
        SCOPED_TRACE(id);
        const float expected = valueOf(kRounds - 1, id);
        EXPECT_FLOAT_EQ(static_cast<float>(last[id]), expected) << "the processor's value";
        EXPECT_FLOAT_EQ(effect->getParameter(effect, static_cast<VstInt32>(id)), expected);
    }
    // Gives the controller its turn to take over the values before they are compared.
    Dispatch(effIdle);
    for (const auto id : writable)
        EXPECT_FLOAT_EQ(static_cast<float>(TestPlugin::GetRecord().controllerValue[id].load()),
                        valueOf(kRounds - 1, id))
            << "the controller's value of " << id;
    // The log would name changes that were given up; merging older values is allowed and must not
    // be reported as a loss.
    EXPECT_FALSE(log.Contains("dropped"));
}
