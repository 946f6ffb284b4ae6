// The built module "Zem V.so" as a VST2 host sees it: loaded with dlopen, created through
// "VSTPluginMain" with a recording host callback, and driven through open, sample rate, resume,
// events, processing, parameters, chunks and close.
#include "Vst3TestHost.h"

#include "platform/tests/vst2_test_host.h"
#include "platform/vst2/Vst2Abi.h"

#include "basictools/tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Tessoly::Vst2;
using Tessoly::Vst2::Testing::EventBlock;
using Tessoly::Vst2::Testing::MidiEvent;
using Tessoly::Vst2::Testing::RecordingHost;

namespace {

constexpr VstInt32 kBassFlute = 10; // "BassFlute", 0..100 %
constexpr VstInt32 kSwell = 68;     // controller 11 of channel 1 in the factory MIDI configuration
// 2048 helpers, one per channel and controller. If they were listed, the parameter count could not
// stay below this number.
constexpr size_t kMidiHelpers = 16 * 128;

// The module's VST2 entry; the module stays loaded for the process (see Vst3TestHost.h).
Vst2PluginMainProc Entry(std::string& error)
{
    // The initialiser runs once, on the first call; later calls reuse the handle, and nothing here
    // calls dlclose.
    static void* handle = [&] {
        // RTLD_NOW resolves undefined functions at load, so a missing one fails here with a
        // message and not in the middle of a later test. RTLD_LOCAL keeps the module's symbols out
        // of the lookup for libraries loaded afterwards.
        void* h = dlopen(TestHost::ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h)
            error = dlerror();
        return h;
    }();
    // A missing symbol gives null just as a failed load does, but only the failed load fills the
    // error text.
    return handle ? reinterpret_cast<Vst2PluginMainProc>(dlsym(handle, "VSTPluginMain")) : nullptr;
}

// SetUp only finds the entry point. Each test creates its own effect through main and stores it in
// the fixture, since Dispatch dereferences it without a check.
class Vst2ModuleTest : public ::testing::Test {
protected:
    RecordingHost host;
    Vst2PluginMainProc main = nullptr;
    AEffect* effect = nullptr;

    void SetUp() override
    {
        std::string error;
        main = Entry(error);
        ASSERT_NE(main, nullptr) << "VSTPluginMain not found: " << error;
    }
    void TearDown() override
    {
        // Also closes an effect left behind when an ASSERT ends a test early. A test that closes
        // the effect itself must reset the pointer, or it would be closed twice.
        if (effect)
            Dispatch(effClose);
    }

    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    std::string Text(VstInt32 opcode, VstInt32 index = 0)
    {
        // Zeroed first, so an opcode that writes nothing reads as an empty string.
        char text[256] = {};
        Dispatch(opcode, index, 0, text);
        return text;
    }
    std::vector<std::uint8_t> Chunk()
    {
        // The plug-in owns the chunk memory and hands out a pointer, returning the size in bytes.
        // The bytes are copied at once so that a later call cannot change what a test compares.
        // Index 0 asks for the whole bank.
        void* data = nullptr;
        const VstIntPtr size = Dispatch(effGetChunk, 0, 0, &data);
        if (size <= 0 || !data)
            return {};
        return std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }
};

} // namespace

TEST_F(Vst2ModuleTest, HostAnsweringVersionZeroGetsNoEffect)
{
    // Taken before main runs, because the process may already have other threads; only the
    // difference matters.
    const int threads = TestHost::ThreadCount();
    host.version = 0;
    EXPECT_EQ(main(&RecordingHost::Callback), nullptr);
    EXPECT_EQ(TestHost::ThreadCount(), threads) << "no processor (and no working thread) was made";
}

TEST_F(Vst2ModuleTest, OpenPlayAutomateSaveRestoreClose)
{
    effect = main(&RecordingHost::Callback);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->uniqueID, FourCharCode('Y', 'b', 'o', 'S'));
    // An instrument without inputs, which is why processReplacing gets a null input pointer below.
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_TRUE(effect->flags & effFlagsIsSynth);
    EXPECT_TRUE(effect->flags & effFlagsProgramChunks);
    EXPECT_FALSE(effect->flags & effFlagsHasEditor);
    ASSERT_GT(effect->numParams, kBassFlute);

    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.f);
    Dispatch(effSetBlockSize, 0, 512);
    // Resume comes after the sample rate and block size, which a VST2 host sets while the effect
    // is suspended.
    Dispatch(effMainsChanged, 0, 1);
    Dispatch(effSetProgram, 0, 0);

    EXPECT_EQ(Text(effGetEffectName), "Zem V");
    EXPECT_EQ(Text(effGetProductString), "Zem V");
    EXPECT_EQ(Text(effGetVendorString), "Tessoly");
    EXPECT_EQ(Dispatch(effGetVendorVersion), 0x010000);
    EXPECT_EQ(Dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
    // In VST2, -1 is a definite no, while 0 would mean "don't know".
    EXPECT_EQ(Dispatch(effCanDo, 0, 0, const_cast<char*>("midiProgramNames")), -1);
    EXPECT_EQ(effect->numPrograms, 1);
    char program[256] = {};
    EXPECT_EQ(Dispatch(effGetProgramNameIndexed, 0, 0, program), 1);
    // Starts as a non-null dummy, so the null afterwards proves that the plug-in wrote to it.
    ERect* rect = reinterpret_cast<ERect*>(1);
    EXPECT_EQ(Dispatch(effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);

    // Every listed parameter has a name; the hidden MIDI controller helpers are not listed.
    for (VstInt32 i = 0; i < effect->numParams; ++i) {
        const std::string name = Text(effGetParamName, i);
        ASSERT_FALSE(name.empty()) << i;
        ASSERT_EQ(name.find("MIDI CC helper"), std::string::npos) << i;
    }
    EXPECT_LT(static_cast<size_t>(effect->numParams), kMidiHelpers);

    // A chord renders finite, audible sound without one allocation on the audio thread.
    EventBlock<3> chord;
    chord.Add(MidiEvent(0x90, 60, 100, 0));
    chord.Add(MidiEvent(0x90, 64, 100, 16));
    chord.Add(MidiEvent(0x90, 67, 100, 32));
    // Buffers are made outside the counted scope, so their own allocations are not charged to the
    // plug-in.
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    double energy = 0;
    long allocations = 0;
    for (int block = 0; block < 40; ++block) {
        // Allocations of this thread only: the plug-in's working and log threads allocate freely.
        const Tessoly::Testing::ThreadAllocationScope counted;
        // The notes are sent just before the block they belong to, and inside the counted scope,
        // so taking events is held to the same rule as rendering.
        if (block == 0)
            Dispatch(effProcessEvents, 0, 0, chord.Get());
        effect->processReplacing(effect, nullptr, outputs, 512);
        // Read before the checks below, so that nothing the test framework allocates is counted.
        allocations += counted.Calls();
        for (int i = 0; i < 512; ++i) {
            ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << block << ":" << i;
            energy += double(left[i]) * left[i] + double(right[i]) * right[i];
        }
    }
    EXPECT_EQ(allocations, 0) << "processReplacing allocates nothing";
    // Root mean square over 40 blocks of 512 samples in two channels, 40960 values; 1e-3 is -60 dB
    // relative to full scale.
    EXPECT_GT(std::sqrt(energy / (40 * 512 * 2)), 1e-3) << "the chord is heard";

    // Parameters: set, read back at once, shown in the controller's own text.
    EXPECT_EQ(Text(effGetParamName, kBassFlute), "BassFlute");
    EXPECT_EQ(Text(effGetParamLabel, kBassFlute), "%");
    effect->setParameter(effect, kBassFlute, 0.25f);
    // Read before another block is processed, so the answer cannot wait for the audio side to take
    // the value.
    EXPECT_FLOAT_EQ(effect->getParameter(effect, kBassFlute), 0.25f);
    EXPECT_NE(Text(effGetParamDisplay, kBassFlute).find("25"), std::string::npos)
        << Text(effGetParamDisplay, kBassFlute);
    // Lets the processor take 0.25 before the chunk is read; the same step follows each later
    // change, because the chunk covers the processor's state too.
    effect->processReplacing(effect, nullptr, outputs, 512);

    // The chunk holds both states and comes back byte for byte.
    const auto chunk = Chunk();
    // The refusal checks below need this size: they change byte 12 and pass a 15-byte prefix.
    ASSERT_GT(chunk.size(), 16u);
    // Moves away from the saved value, so that finding 0.25 again can only come from the chunk.
    effect->setParameter(effect, kBassFlute, 0.9f);
    effect->processReplacing(effect, nullptr, outputs, 512);
    ASSERT_EQ(Dispatch(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), const_cast<std::uint8_t*>(chunk.data())),
              1);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, kBassFlute), 0.25f);
    effect->processReplacing(effect, nullptr, outputs, 512);
    EXPECT_EQ(Chunk(), chunk);

    // Short and inconsistent chunks are refused and change nothing.
    auto inconsistent = chunk;
    // One flipped bit with the size unchanged: the refusal has to come from the content, while the
    // 15-byte call tests the length alone.
    inconsistent[12] ^= 0x01;
    EXPECT_EQ(Dispatch(effSetChunk, 0, 15, const_cast<std::uint8_t*>(chunk.data())), 0);
    EXPECT_EQ(Dispatch(effSetChunk, 0, static_cast<VstIntPtr>(inconsistent.size()), inconsistent.data()), 0);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, kBassFlute), 0.25f);
    EXPECT_EQ(Chunk(), chunk);

    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effClose);
    // Keeps TearDown from dispatching to the effect that has just been closed.
    effect = nullptr;
}

TEST_F(Vst2ModuleTest, MidiControllerMovesItsAssignedParameter)
{
    // This test never sends effClose itself; TearDown does.
    effect = main(&RecordingHost::Callback);
    ASSERT_NE(effect, nullptr);
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.f);
    Dispatch(effMainsChanged, 0, 1);
    // The move goes to the end opposite the current value, so it is a real change: from 0.8 the
    // controller sends 0, from 0.2 it sends 127, which is 1.0.
    const bool high = effect->getParameter(effect, kSwell) > 0.5f;
    // Drops the calls recorded during opening, so only the move is counted.
    host.Clear();

    EventBlock<1> move;
    move.Add(MidiEvent(0xB0, 11, high ? 0 : 127));
    Dispatch(effProcessEvents, 0, 0, move.Get());
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    effect->processReplacing(effect, nullptr, outputs, 512);

    // The controller takes the move on the host's thread, at its next idle call at the latest.
    const float expected = high ? 0.f : 1.f;
    auto automations = [&] {
        int n = 0;
        // Exact comparison works because the expected value is 0 or 1, both exact as floats.
        for (const auto& call : host.Calls(audioMasterAutomate))
            n += call.index == kSwell && call.opt == expected ? 1 : 0;
        return n;
    };
    // Waits up to 200 x 5 ms, one second, and stops once both the value and the automation call
    // have arrived. The idle calls give the controller its turn on this thread.
    for (int i = 0; i < 200 && (effect->getParameter(effect, kSwell) != expected || automations() == 0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Dispatch(effIdle);
    }
    for (int i = 0; i < 50; ++i) { // time for a second application to show
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Dispatch(effIdle);
    }
    EXPECT_FLOAT_EQ(effect->getParameter(effect, kSwell), expected);
    EXPECT_EQ(automations(), 1) << "the host records the move as automation of the assigned parameter, once";

    // Controllers moving block after block: taking and applying them allocates nothing.
    long allocations = 0;
    for (int b = 0; b < 40; ++b) {
        // Built before the counting scope opens. Controller 11 appears twice per block, at samples
        // 10 and 300, so the later value has to win.
        EventBlock<3> sweep;
        sweep.Add(MidiEvent(0xB0, 11, (b * 3) % 128, 10));
        sweep.Add(MidiEvent(0xB0, 12, (b * 5) % 128, 200));
        sweep.Add(MidiEvent(0xB0, 11, (b * 7) % 128, 300));
        const Tessoly::Testing::ThreadAllocationScope counted;
        Dispatch(effProcessEvents, 0, 0, sweep.Get());
        effect->processReplacing(effect, nullptr, outputs, 512);
        allocations += counted.Calls();
    }
    EXPECT_EQ(allocations, 0) << "mapped controllers on the audio thread allocate nothing";
    // In the last block b is 39, and 39 * 7 = 273 leaves 17 modulo 128, so 17/127, about 0.134, is
    // expected and not the 117/127 sent earlier in that block. If the wait runs out, the check
    // below decides.
    for (int i = 0; i < 200 && effect->getParameter(effect, kSwell) != (39 * 7 % 128) / 127.f; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Dispatch(effIdle);
    }
    EXPECT_FLOAT_EQ(effect->getParameter(effect, kSwell), (39 * 7 % 128) / 127.f) << "the last move holds";
}
