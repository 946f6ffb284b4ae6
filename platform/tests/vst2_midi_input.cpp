/*
 * Feeds hand-built VST2 event blocks to Vst2MidiInput::Convert and checks where each message ends
 * up. Notes and poly pressure go to the event list; controllers, pitch bend and channel pressure
 * go to the parameter changes and, with the same id and value, to the sink, but only once a
 * parameter has been assigned to them. GoogleTest builds a new fixture for each test, so
 * assignments and list contents do not carry over.
 */
#include "platform/vst2/Vst2MidiInput.h"

#include "platform/tests/vst2_test_host.h"
#include "platform/vst3/host/EventList.h"
#include "platform/vst3/host/ParameterChanges.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Tessoly::Vst2::Vst2MidiInput;
using Tessoly::Vst2::Testing::EventBlock;
using Tessoly::Vst2::Testing::MidiEvent;
using Tessoly::Vst3::Host::EventList;
using Tessoly::Vst3::Host::ParameterChanges;

namespace {
struct Sink {
    std::vector<std::pair<ParamID, double>> changes;
    // Static so that it can be passed as a plain function pointer; the cast holds because Convert
    // is given the address of the fixture's Sink as context.
    static void Push(void* context, ParamID id, double value)
    {
        static_cast<Sink*>(context)->changes.emplace_back(id, value);
    }
};

class Vst2MidiInputTest : public ::testing::Test {
protected:
    Vst2MidiInput input;
    EventList events{8};
    ParameterChanges changes{8, 8};
    Sink sink;

    template <int N>
    Vst2MidiInput::Result Convert(EventBlock<N>& block)
    {
        return input.Convert(*block.Get(), events, changes, &Sink::Push, &sink);
    }
};
} // namespace

TEST_F(Vst2MidiInputTest, NotesAndPolyPressureBecomeEvents)
{
    EventBlock<6> block;
    block.Add(MidiEvent(0x93, 60, 127, 5)); // note on, channel 4
    block.Add(MidiEvent(0x90, 64, 0, 6));   // velocity 0: a note-off
    block.Add(MidiEvent(0x81, 67, 64, 7));
    block.Add(MidiEvent(0xA2, 60, 127, 8));
    // Only the low seven bits count: 0xC8 becomes 0x48 and 0xFF becomes 127, full velocity. The
    // offset -3 is raised to 0.
    block.Add(MidiEvent(0x90, 0xC8, 0xFF, -3)); // data bytes with the top bit set, negative offset
    // Editing storage after Add still reaches Convert, since events[0] points at this record. The
    // flag comes out as kIsLive and the detune as tuning.
    block.storage[0].flags = Tessoly::Vst2::kVstMidiEventIsRealtime;
    block.storage[0].detune = -12;
    const auto result = Convert(block);
    EXPECT_EQ(result.events, 5);
    ASSERT_EQ(events.getEventCount(), 5);

    Event e{};
    events.getEvent(0, e);
    EXPECT_EQ(e.type, Event::kNoteOnEvent);
    EXPECT_EQ(e.sampleOffset, 5);
    EXPECT_EQ(e.flags, Event::kIsLive);
    EXPECT_EQ(e.noteOn.channel, 3);
    EXPECT_EQ(e.noteOn.pitch, 60);
    EXPECT_FLOAT_EQ(e.noteOn.velocity, 1.f);
    EXPECT_FLOAT_EQ(e.noteOn.tuning, -12.f);
    events.getEvent(1, e);
    EXPECT_EQ(e.type, Event::kNoteOffEvent);
    EXPECT_EQ(e.noteOff.pitch, 64);
    EXPECT_FLOAT_EQ(e.noteOff.velocity, 0.f);
    events.getEvent(2, e);
    EXPECT_EQ(e.type, Event::kNoteOffEvent);
    EXPECT_EQ(e.noteOff.channel, 1);
    EXPECT_FLOAT_EQ(e.noteOff.velocity, 64.f / 127.f);
    events.getEvent(3, e);
    EXPECT_EQ(e.type, Event::kPolyPressureEvent);
    EXPECT_EQ(e.polyPressure.channel, 2);
    EXPECT_FLOAT_EQ(e.polyPressure.pressure, 1.f);
    events.getEvent(4, e);
    EXPECT_EQ(e.sampleOffset, 0);
    EXPECT_EQ(e.noteOn.pitch, 0x48);
    EXPECT_FLOAT_EQ(e.noteOn.velocity, 1.f);
    EXPECT_EQ(changes.getParameterCount(), 0);
}

TEST_F(Vst2MidiInputTest, MappedControllersBecomeChangesAndReachTheSink)
{
    input.SetAssignment(2, 7, 1007);
    input.SetAssignment(0, Vst2MidiInput::kPitchBend, 2000);
    input.SetAssignment(0, Vst2MidiInput::kChannelPressure, 3000);
    // Pitch bend joins two 7-bit bytes, low one first: 0x00, 0x40 gives 64 * 128 = 8192 of 16383,
    // just above one half. Channel pressure uses the first data byte alone, so 64 gives 64/127.
    const struct {
        int status, d1, d2;
        ParamID id;
        double value;
    } cases[] = {
        {0xB2, 7, 127, 1007, 1.0},         {0xB2, 7, 0, 1007, 0.0},
        {0xE0, 0x7F, 0x7F, 2000, 1.0},     {0xE0, 0x00, 0x40, 2000, 8192.0 / 16383.0},
        {0xD0, 64, 0, 3000, 64.0 / 127.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Both collectors outlive a case, so they start empty here and the counts of one below
        // belong to this message alone.
        changes.Clear();
        sink.changes.clear();
        EventBlock<1> block;
        block.Add(MidiEvent(c.status, c.d1, c.d2, 33));
        const auto result = Convert(block);
        EXPECT_EQ(result.changes, 1);
        ASSERT_EQ(changes.getParameterCount(), 1);
        IParamValueQueue* queue = changes.getParameterData(0);
        EXPECT_EQ(queue->getParameterId(), c.id);
        // Neither -1 is an expected result, so a getPoint that left them untouched would fail the
        // checks.
        int32 offset = -1;
        ParamValue value = -1;
        ASSERT_EQ(queue->getPoint(0, offset, value), kResultOk);
        EXPECT_EQ(offset, 33);
        EXPECT_DOUBLE_EQ(value, c.value);
        ASSERT_EQ(sink.changes.size(), 1u);
        EXPECT_EQ(sink.changes[0].first, c.id);
        EXPECT_DOUBLE_EQ(sink.changes[0].second, c.value);
    }
    EXPECT_EQ(events.getEventCount(), 0);
}

TEST_F(Vst2MidiInputTest, UnmappedAndIgnoredMessagesChangeNothing)
{
    input.SetAssignment(2, 7, 1007);
    EventBlock<7> block;
    block.Add(MidiEvent(0xB3, 7, 100)); // controller 7, but on channel 4
    block.Add(MidiEvent(0xB2, 1, 100)); // unmapped controller
    block.Add(MidiEvent(0xE1, 0, 64));  // unmapped pitch bend
    block.Add(MidiEvent(0xC2, 5, 0));   // program change
    block.Add(MidiEvent(0xF8, 0, 0));   // clock
    block.Add(MidiEvent(0xB2, 7, 1));
    // The bytes of this sixth record match the assignment above, so only its type keeps it from
    // becoming a change.
    block.storage[5].type = Tessoly::Vst2::kVstSysExType; // not a MIDI event after all
    // Add cannot store a null pointer, so the slot and the count are set by hand; Convert has to
    // skip the null entry.
    block.events[6] = nullptr;
    block.numEvents = 7;
    const auto result = Convert(block);
    // Ignored messages do not count as dropped; that count is for messages that found a list full.
    EXPECT_EQ(result.events + result.changes + result.dropped, 0);
    EXPECT_EQ(events.getEventCount(), 0);
    EXPECT_EQ(changes.getParameterCount(), 0);
    EXPECT_TRUE(sink.changes.empty());

    input.ClearAssignments();
    EXPECT_EQ(input.GetAssignment(2, 7), kNoParamId);
    // Channels are zero-based, 0 to 15, so 16 is the first one outside.
    input.SetAssignment(16, 7, 1); // outside the table: ignored
    input.SetAssignment(0, Vst2MidiInput::kControllers, 1);
    EXPECT_EQ(input.GetAssignment(16, 7), kNoParamId);
}

TEST_F(Vst2MidiInputTest, FullListsCountWhatIsDropped)
{
    EventBlock<10> block;
    for (int i = 0; i < 10; ++i)
        block.Add(MidiEvent(0x90, 60 + i, 100, i));
    const auto result = Convert(block);
    // The fixture's event list holds eight, so two of the ten notes find no room.
    EXPECT_EQ(result.events, 8);
    EXPECT_EQ(result.dropped, 2);
}
