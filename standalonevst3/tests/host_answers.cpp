// What the host object answers the plug-in, what the device part of the preferences gives,
// and how MIDI notes become events.
#include "standalone_test_support.h"

#include "basictools/tests/support/Contended.h"

#include "standalonevst3/src/HostStreamer.h"
#include "standalonevst3/src/Vst3Host.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Tessoly::Standalone;

// Asks the host object directly, without a plug-in, for what a plug-in would ask: its name, new
// message and attribute list objects, and further interfaces. Refusals are checked as strictly as
// successes, since a caller may look only at the pointer it gets back.
TEST(HostApplication, NameInstancesAndInterfaces)
{
    // Declared before the host so that JUCE is shut down only after the host is destroyed.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    Vst3Host host;
    Vst::String128 name{};
    ASSERT_EQ(host.getName(name), kResultOk);
    char ascii[128] = {};
    UString(name, 128).toAscii(ascii, 128);
    EXPECT_STREQ(ascii, "Standalone Tessoly");

    void* obj = nullptr;
    // createInstance takes both ids as writable arrays, so the constant interface ids are copied
    // first.
    TUID messageId, attributesId;
    std::memcpy(messageId, Vst::IMessage::iid, sizeof(TUID));
    std::memcpy(attributesId, Vst::IAttributeList::iid, sizeof(TUID));
    ASSERT_EQ(host.createInstance(messageId, messageId, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    // The new object comes with one reference that belongs to the caller, so the test has to
    // release it.
    static_cast<Vst::IMessage*>(obj)->release();
    ASSERT_EQ(host.createInstance(attributesId, attributesId, &obj), kResultOk);
    static_cast<Vst::IAttributeList*>(obj)->release();
    // A pointer that is not null goes in, so the null check below proves that the host clears it
    // on refusal. The class asked for is a message but the interface is an attribute list, a pair
    // that does not match.
    obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(host.createInstance(messageId, attributesId, &obj), kResultFalse);
    EXPECT_EQ(obj, nullptr);

    // The editor finds the run loop through the host as well as through its frame.
    EXPECT_EQ(host.queryInterface(Linux::IRunLoop::iid, &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<Linux::IRunLoop*>(&host.GetRunLoop()));
    // obj still holds the run loop from the query before, so the null below has to come from this
    // refused call.
    EXPECT_EQ(host.queryInterface(Vst::IMessage::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

// The plug-in's working thread drops its reference to a message while the host's thread drops
// the queue's: each release must return the count it left, never one read after another
// thread's release (which may have deleted the message by then).
TEST(HostApplication, MessageReleasesOnSeveralThreadsEachReturnTheCountTheyLeft)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    Vst3Host host;
    TUID messageId;
    std::memcpy(messageId, Vst::IMessage::iid, sizeof(TUID));
    void* obj = nullptr;
    ASSERT_EQ(host.createInstance(messageId, messageId, &obj), kResultOk);
    auto* message = static_cast<Vst::IMessage*>(obj);
    constexpr int kThreads = 4;
    constexpr int kReleases = 20000;
    // Adds 4 * 20000 = 80000 references to the one from createInstance, so the message outlives
    // all the threads' releases.
    for (int i = 0; i < kThreads * kReleases; ++i)
        message->addRef();
    // Starting from 80001 references, the contended releases should return 80000 down to 1, each
    // value once. A repeated value would mean that a thread read the count after another had
    // lowered it.
    const std::vector<uint32> all = Tessoly::Testing::SortedResultsOfContendedCalls<uint32>(
        kThreads, kReleases, [message] { return message->release(); });
    const int wrong = Tessoly::Testing::CountsNotEachReturnedOnce(all);
    EXPECT_EQ(wrong, 0) << "counts returned by more than one release (or by none)";
    // Only the reference from createInstance is left, so this release returns 0 and ends the
    // message.
    EXPECT_EQ(message->release(), 0u);
}

TEST(DevicePreferences, DefaultsAndLeadingNumbers)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    StandaloneTest::UsePrivateDataFolder();
    struct Case {
        const char* rate;
        const char* size;
        int expectedRate;
        int expectedSize;
    };
    // A value counts up to where its leading number ends: "48000.5" gives 48000 and "96000Hz"
    // gives 96000. Missing text, text without a number, zero and negative values give the
    // defaults, 44100 and 32768. Rate and size are judged apart, as the last case shows with a
    // good rate beside a bad size.
    for (const Case& c : {Case{nullptr, nullptr, 44100, 32768}, Case{"48000.5", "256", 48000, 256},
                          Case{"0", "abc", 44100, 32768}, Case{"96000Hz", "-5", 96000, 32768}}) {
        // Every case opens the same file, so it is cleared of whatever the case before may have
        // left there.
        juce::PropertiesFile prefs(juce::File(StandaloneTest::StateFolder() + "case.pref"), {});
        prefs.clear();
        // A null leaves the key out altogether, which tests a missing entry rather than an
        // unusable one.
        if (c.rate != nullptr)
            prefs.setValue(kPrefSampleRate, c.rate);
        if (c.size != nullptr)
            prefs.setValue(kPrefBufferSize, c.size);
        // The manager is given the address of prefs, and being declared later it is destroyed
        // first.
        HostIOManager io(&prefs, nullptr);
        EXPECT_EQ(io.PreferredSampleRate(), c.expectedRate) << (c.rate ? c.rate : "(none)");
        EXPECT_EQ(io.PreferredBufferSize(), c.expectedSize) << (c.size ? c.size : "(none)");
        EXPECT_EQ(io.GetStreamer().SetupSampleRate(), c.expectedRate);
        EXPECT_TRUE(io.PreferredType().isEmpty());
        EXPECT_FALSE(io.ConnectPlugin()) << "no plug-in, no device: nothing connects";
    }
}

TEST(MidiConversion, NotesBecomeEventsAndTheRestDoesNot)
{
    // value is the velocity or pressure scaled to 0..1. In rows with converted false, the fields
    // after it are placeholders that are not compared.
    struct Case {
        std::vector<uint8> bytes;
        bool converted;
        Vst::Event::EventTypes type;
        int16 channel;
        int16 pitch;
        float value;
    };
    // The high half of the first byte selects the kind of event and the low half the channel,
    // counted from 0: 0x93 is a note-on on channel 3. A note-on with velocity 0 must come out as a
    // note-off, as MIDI defines it. Data bytes are divided by 127, so 64 becomes about 0.504. The
    // last row starts with a data byte instead of a status byte.
    const Case cases[] = {
        {{0x93, 60, 127}, true, Vst::Event::kNoteOnEvent, 3, 60, 1.f},
        {{0x90, 61, 0}, true, Vst::Event::kNoteOffEvent, 0, 61, 0.f},
        {{0x85, 62, 64}, true, Vst::Event::kNoteOffEvent, 5, 62, 64.f / 127.f},
        {{0xAF, 63, 127}, true, Vst::Event::kPolyPressureEvent, 15, 63, 1.f},
        {{0x90, 64}, true, Vst::Event::kNoteOffEvent, 0, 64, 0.f}, // a missing velocity counts as 0
        {{0xC0, 5}, false, Vst::Event::kNoteOnEvent, 0, 0, 0.f},
        {{0xB0, 7, 100}, false, Vst::Event::kNoteOnEvent, 0, 0, 0.f},
        {{0xF8}, false, Vst::Event::kNoteOnEvent, 0, 0, 0.f},
        {{0x40, 1, 2}, false, Vst::Event::kNoteOnEvent, 0, 0, 0.f},
    };
    for (const Case& c : cases) {
        // Failures show the status byte in decimal, so 0x93 appears as 147.
        SCOPED_TRACE(static_cast<int>(c.bytes[0]));
        Vst::Event e{};
        const bool converted = HostStreamer::ConvertMidiMessage(c.bytes.data(), static_cast<int>(c.bytes.size()), e);
        EXPECT_EQ(converted, c.converted);
        // Without a converted event there are no fields to compare, and a wrong answer has already
        // been reported above.
        if (!converted || !c.converted)
            continue;
        // The event keeps its data in a union, so the type decides which member may be read below.
        EXPECT_EQ(e.type, c.type);
        if (e.type == Vst::Event::kNoteOnEvent) {
            EXPECT_EQ(e.noteOn.channel, c.channel);
            EXPECT_EQ(e.noteOn.pitch, c.pitch);
            EXPECT_FLOAT_EQ(e.noteOn.velocity, c.value);
            // In VST3 a noteId of -1 means that the note has no id of its own.
            EXPECT_EQ(e.noteOn.noteId, -1);
        } else if (e.type == Vst::Event::kNoteOffEvent) {
            EXPECT_EQ(e.noteOff.channel, c.channel);
            EXPECT_EQ(e.noteOff.pitch, c.pitch);
            EXPECT_FLOAT_EQ(e.noteOff.velocity, c.value);
        } else {
            EXPECT_EQ(e.polyPressure.channel, c.channel);
            EXPECT_FLOAT_EQ(e.polyPressure.pressure, c.value);
        }
    }
}

// Fills the queue in two stages and follows the drop counter, which shows how many messages of
// each kind were taken.
TEST(MidiInput, NoteOffsKeepRoomWhenTheQueueFills)
{
    HostStreamer streamer;
    // JUCE counts MIDI channels from 1, unlike the events above.
    const auto noteOn = juce::MidiMessage::noteOn(1, 60, 0.5f);
    const auto noteOff = juce::MidiMessage::noteOff(1, 60);
    // Nothing drains the queue here (no plug-in, no device): note-ons stop short of the
    // reserve, note-offs still go in until the queue is full.
    for (int i = 0; i < HostStreamer::kMidiCapacity; ++i)
        streamer.handleIncomingMidiMessage(nullptr, noteOn);
    // As many note-ons were offered as the queue has places, so the number dropped equals the
    // places held back for note-offs.
    EXPECT_EQ(streamer.DroppedMidi(), static_cast<uint64>(HostStreamer::kNoteOffReserve));
    for (int i = 0; i < HostStreamer::kNoteOffReserve; ++i)
        streamer.handleIncomingMidiMessage(nullptr, noteOff);
    // The counter has not moved, so every note-off found a place in the reserve.
    EXPECT_EQ(streamer.DroppedMidi(), static_cast<uint64>(HostStreamer::kNoteOffReserve));
    streamer.handleIncomingMidiMessage(nullptr, noteOff);
    // The queue is now completely full, so even a note-off is dropped, and it is counted like the
    // others.
    EXPECT_EQ(streamer.DroppedMidi(), static_cast<uint64>(HostStreamer::kNoteOffReserve) + 1);
}
