// AAX MIDI packets into VST3 events and parameter changes.
#include "BridgeTestSupport.h"

#include "plugbridge/src/vst3/CHandleMidi.h"
#include "plugbridge/src/vst3/ChangeRing.h"
#include "plugbridge/src/vst3/MidiTables.h"

#include <thread>

#include "platform/vst3/host/EventList.h"
#include "platform/vst3/host/ParameterChanges.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

using namespace Tessoly::Plugbridge;
using namespace Steinberg;
using BridgeTest::Packet;

namespace {

// Sends hand-made packets through CHandleMidi::PushInputMidiEvents and reads back its three
// outputs: an event list for notes, parameter queues for controllers, pressure, bend and program
// changes, and a ring that carries the same changes for the controller. The fixture fills small
// mapping tables and points MidiTargets at its own members, so a test can clear an output or null
// a target between pushes. The last test leaves packets aside and runs MidiTables from two
// threads.
constexpr int32 kParameters = 40;
constexpr int32 kProgramParameter = 30;
// Ten steps mean eleven programs, 0 to 10: program 3 becomes 0.3, program 10 becomes 1.0 and
// program 11 is out of range.
constexpr int32 kProgramSteps = 10;

// Answers only getParameterInfo: the program-change parameter has 10 steps.
class StepController : public Vst::IEditController {
public:
    // Ids equal indexes, so a table entry from 0 to 39 can be looked up here, while the 1000 set
    // in the fixture is refused.
    tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo& info) override
    {
        if (index < 0 || index >= kParameters)
            return kResultFalse;
        info = {};
        info.id = static_cast<Vst::ParamID>(index);
        info.stepCount = index == kProgramParameter ? kProgramSteps : 0;
        return kResultOk;
    }
    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }
    tresult PLUGIN_API setComponentState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }
    int32 PLUGIN_API getParameterCount() override { return kParameters; }
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID, Vst::ParamValue, Vst::String128) override
    {
        return kResultFalse;
    }
    tresult PLUGIN_API getParamValueByString(Vst::ParamID, Vst::TChar*, Vst::ParamValue&) override
    {
        return kResultFalse;
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID, Vst::ParamValue v) override { return v; }
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID, Vst::ParamValue v) override { return v; }
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID) override { return 0; }
    tresult PLUGIN_API setParamNormalized(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler*) override { return kResultOk; }
    IPlugView* PLUGIN_API createView(FIDString) override { return nullptr; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override { return *obj = nullptr, kNoInterface; }
    // The fixture owns the controller as a member, so the counts are fixed and nothing is deleted.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class MidiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables start out zeroed, and 0 is an id the controller publishes, so unmapped
        // entries must be marked explicitly.
        for (auto& channel : mTables)
            channel.fill(kNoParameter);
        mTables[0][7] = 3; // CC 7 on channel 1
        mTables[1][7] = 4; // CC 7 on channel 2
        mTables[0][kPitchBendEntry] = 5;
        mTables[0][kChannelPressureEntry] = 6;
        // The highest controller number, which the masking test reaches by sending 0xFF.
        mTables[0][127] = 8;
        mTables[2][1] = 1000; // an id the controller does not publish
        mProgram.fill(kNoParameter);
        // Only channel 1 has a program-change parameter; the others stay unmapped.
        mProgram[0] = kProgramParameter;
        mRing.Resize(kParameters);
        mTargets.events = &mEvents;
        mTargets.changes = &mChanges;
        mTargets.controllerRing = &mRing;
        mTargets.tables = &mTables;
        mTargets.programChange = mProgram.data();
        mTargets.controller = &mController;
        mTargets.parameterCount = kParameters;
    }

    // begin and end bound the part of the block being played, and length is the whole block. The
    // defaults play a block of 512 samples in one part. The packets are kept in a member because
    // the stream only points at them.
    void Push(std::vector<AAX_CMidiPacket> packets, uint32_t begin = 0, uint32_t end = 512, uint32_t length = 512)
    {
        mPackets = std::move(packets);
        AAX_CMidiStream stream{static_cast<uint32_t>(mPackets.size()), mPackets.data()};
        CHandleMidi::PushInputMidiEvents(&stream, mTargets, begin, end, length);
    }

    // The single point of the change for `id`, or -1.
    double Change(Vst::ParamID id, int32* offset = nullptr)
    {
        for (int32 q = 0; q < mChanges.getParameterCount(); ++q) {
            auto* queue = mChanges.getParameterData(q);
            // A queue with two points for the id counts as not found, so a change sent twice fails
            // the caller's comparison. The -1 cannot be mistaken for a normalized value, which
            // lies between 0 and 1.
            if (queue->getParameterId() != id || queue->getPointCount() != 1)
                continue;
            int32 at = 0;
            Vst::ParamValue v = 0;
            queue->getPoint(0, at, v);
            if (offset)
                *offset = at;
            return v;
        }
        return -1;
    }

    MidiTable mTables{};
    std::array<int32, kMidiChannels> mProgram{};
    Tessoly::Vst3::Host::EventList mEvents{64};
    Tessoly::Vst3::Host::ParameterChanges mChanges{kParameters, 8};
    ChangeRing mRing;
    StepController mController;
    MidiTargets mTargets;
    std::vector<AAX_CMidiPacket> mPackets;
};

TEST_F(MidiTest, NotesBecomeEventsWithScaledVelocity)
{
    // The low four bits of the status are the channel, so 0x91 arrives as channel 1 and 0x82 as
    // channel 2. The false on the second packet is what leaves its event without the live flag.
    Push({Packet(10, 0x90, 60, 127), Packet(20, 0x91, 61, 0, false), Packet(30, 0x82, 62, 64)});
    ASSERT_EQ(mEvents.getEventCount(), 3);
    Vst::Event e{};
    mEvents.getEvent(0, e);
    EXPECT_EQ(e.type, Vst::Event::kNoteOnEvent);
    EXPECT_EQ(e.sampleOffset, 10);
    EXPECT_EQ(e.flags, Vst::Event::kIsLive);
    EXPECT_EQ(e.noteOn.pitch, 60);
    EXPECT_FLOAT_EQ(e.noteOn.velocity, 1.f);
    // In VST3 a note id of -1 means that no id is given, and notes are then matched by channel and
    // pitch.
    EXPECT_EQ(e.noteOn.noteId, -1);
    mEvents.getEvent(1, e);
    EXPECT_EQ(e.type, Vst::Event::kNoteOnEvent) << "velocity 0 stays a note-on";
    EXPECT_EQ(e.noteOn.channel, 1);
    EXPECT_EQ(e.flags, 0);
    EXPECT_FLOAT_EQ(e.noteOn.velocity, 0.f);
    mEvents.getEvent(2, e);
    EXPECT_EQ(e.type, Vst::Event::kNoteOffEvent);
    EXPECT_EQ(e.noteOff.channel, 2);
    EXPECT_FLOAT_EQ(e.noteOff.velocity, 64.f / 127.f);
}

TEST_F(MidiTest, ControllersPressureAndBendReachTheirMappedParameters)
{
    struct Case {
        std::vector<AAX_CMidiPacket> packets;
        Vst::ParamID id;
        double value;
    };
    // Bend joins two 7-bit values, low part first: 0x7F and 0x7F give 127 + 127 * 128 = 16383, or
    // 1.0, while 0x00 and 0x40 give 64 * 128 = 8192, just above one half. Seven-bit values are
    // divided by 127, and programs by the 10 steps.
    const Case cases[] = {
        {{Packet(5, 0xB0, 7, 127)}, 3, 1.0},
        {{Packet(5, 0xB1, 7, 0)}, 4, 0.0},
        {{Packet(5, 0xE0, 0x7F, 0x7F)}, 5, 1.0},
        {{Packet(5, 0xE0, 0x00, 0x40)}, 5, 8192.0 / 16383.0},
        {{Packet(5, 0xD0, 127)}, 6, 1.0},
        {{Packet(5, 0xC0, 3)}, kProgramParameter, 0.3},
        {{Packet(5, 0xC0, 10)}, kProgramParameter, 1.0},
    };
    for (const Case& c : cases) {
        // Bend and program change appear twice in the list, so without this a second case would
        // also see the points of the first.
        mChanges.Clear();
        Push(c.packets);
        int32 at = -1;
        EXPECT_NEAR(Change(c.id, &at), c.value, 1e-6) << "status " << int(c.packets[0].mData[0]);
        EXPECT_EQ(at, 5);
        ParameterChange forwarded;
        // Each packet must forward exactly one change. The second Pop checks that and leaves the
        // ring empty for the next case.
        ASSERT_TRUE(mRing.Pop(forwarded));
        EXPECT_EQ(forwarded.id, c.id);
        EXPECT_FALSE(mRing.Pop(forwarded));
    }
}

TEST_F(MidiTest, UnmappedOrOutOfRangeInputChangesNothing)
{
    BridgeTest::LogCapture log("midi debug\n");
    // Each packet fails for a different reason, so none of them may hide another's effect on the
    // outputs.
    Push({Packet(0, 0xB0, 20, 99),    // not mapped on channel 1
          Packet(0, 0xC0, 11),        // beyond the 10 steps
          Packet(0, 0xC1, 2),         // no program-change parameter on channel 2
          Packet(0, 0xB2, 1, 5),      // mapped to an id the controller does not have
          Packet(0, 0xF8, 0),         // system
          Packet(0, 0x40, 0x90, 1)}); // no status byte
    EXPECT_EQ(mChanges.getParameterCount(), 0);
    EXPECT_EQ(mEvents.getEventCount(), 0);
    ParameterChange forwarded;
    EXPECT_FALSE(mRing.Pop(forwarded));
    // Only one of the six packets leads to this message; the others are dropped without it.
    EXPECT_EQ(log.Count("CHandleMidi::PushInputMidiEvents Param not define"), 1u);
}

TEST_F(MidiTest, DataBytesAreMaskedBeforeTheTablesAreRead)
{
    // 0xFF would index past the 130 entries; masked it is controller 127.
    Push({Packet(0, 0xB0, 0xFF, 0xFF), Packet(1, 0xE0, 0xFF, 0xFF), Packet(2, 0x90, 0xBC, 0xFF)});
    // 0xFF masked with 0x7F is 127, both as the controller number and as its value, so parameter 8
    // gets 127 / 127.
    EXPECT_NEAR(Change(8), 1.0, 1e-6);
    EXPECT_NEAR(Change(5), 1.0, 1e-6);
    Vst::Event e{};
    ASSERT_EQ(mEvents.getEventCount(), 1);
    mEvents.getEvent(0, e);
    // 0xBC loses its top bit and becomes 0x3C, which is pitch 60.
    EXPECT_EQ(e.noteOn.pitch, 0x3C);
    EXPECT_LE(e.noteOn.velocity, 1.f);
}

TEST_F(MidiTest, ABlockPlayedInPartsGivesEachPartItsOwnPacketsAndOffsets)
{
    const std::vector<AAX_CMidiPacket> block = {Packet(0, 0x90, 60, 100), Packet(1023, 0x90, 61, 100),
                                                Packet(1024, 0x90, 62, 100), Packet(5000, 0x80, 60, 0)};
    // The end is exclusive: the packets at 0 and 1023 belong to this part, and the one at 1024
    // waits for the next.
    Push(block, 0, 1024, 1500);
    EXPECT_EQ(mEvents.getEventCount(), 2);
    mEvents.Clear();
    // Offsets count from the start of the part, so 1024 becomes 0. The timestamp 5000 is first
    // limited to 1499, the last sample of the block, and then becomes 1499 - 1024 = 475.
    Push(block, 1024, 1500, 1500);
    ASSERT_EQ(mEvents.getEventCount(), 2);
    Vst::Event e{};
    mEvents.getEvent(0, e);
    EXPECT_EQ(e.sampleOffset, 0);
    mEvents.getEvent(1, e);
    EXPECT_EQ(e.sampleOffset, 1500 - 1 - 1024) << "a timestamp past the block plays at its last sample";
}

TEST_F(MidiTest, WithoutEventInputOrTablesNotesAndControllersAreDropped)
{
    BridgeTest::LogCapture log("midi debug\n");
    // Set after SetUp has wired everything, so these two targets are the only difference from the
    // other tests.
    mTargets.events = nullptr;
    mTargets.tables = nullptr;
    Push({Packet(0, 0x90, 60, 100), Packet(0, 0xA0, 60, 100), Packet(0, 0xB0, 7, 1), Packet(0, 0xE0, 1, 1)});
    EXPECT_EQ(mChanges.getParameterCount(), 0);
    EXPECT_TRUE(log.Contains("Input Controller Event - channel empty"));
}

} // namespace

namespace {

// A rebuild on the main thread never writes the set a block is reading: the first rebuild fills
// the spare set, a second one waits until the block has let its set go.
TEST(MidiTablesTest, ARebuildWaitsForTheBlockThatReadsTheSet)
{
    MidiTables tables;
    // The returned set is filled first and becomes visible to Acquire only with Publish.
    tables.BeginUpdate()[0][7] = 1;
    tables.Publish();
    const MidiTable* held = tables.Acquire(); // a block in progress
    ASSERT_NE(held, nullptr);
    EXPECT_EQ((*held)[0][7], 1);

    // Two sets exist, and the block holds the first. After this Publish the second is the current
    // one, so the next rebuild can only reuse the held one.
    tables.BeginUpdate()[0][7] = 2; // the spare set: no wait
    tables.Publish();
    EXPECT_EQ((*held)[0][7], 1) << "the block keeps reading what it took";

    // Atomic because the rebuilding thread writes it while the test reads it.
    std::atomic<bool> rebuilt{false};
    std::thread main([&] {
        tables.BeginUpdate()[0][7] = 3; // the set the block holds: waits
        rebuilt = true;
        tables.Publish();
    });
    // Gives the thread time to reach its wait; a rebuild that did not wait would have set the flag
    // by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(rebuilt.load());
    EXPECT_EQ((*held)[0][7], 1);
    // Must come before the join, because the thread waits for this release and the join waits for
    // the thread.
    tables.Release();
    main.join();
    EXPECT_TRUE(rebuilt.load());
    const MidiTable* next = tables.Acquire();
    // A new Acquire sees the third rebuild, which went into the set that was held before.
    EXPECT_EQ((*next)[0][7], 3);
    tables.Release();
}

} // namespace
