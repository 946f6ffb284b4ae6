// Block processing: note routing, timing of events inside a block, key reports, malformed
// input, and that rendering depends on nothing but the events: not on how a block is split,
// not on another instance, not on the fast paths, and never allocates.
#include "EngineTestSupport.h"

#include "basictools/tests/support/AllocationCounter.h"
#include "soundengine/src/VectorWidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

using namespace Tessoly::Processor;
using namespace Tessoly::Processor::Testing;

namespace {

// The key parameter a note reached, or -1.
int RoutedKey(const std::vector<std::pair<uint32_t, float>>& settings, int note, int channel)
{
    // One engine serves all the calls. A case lists only the settings it changes, so Reinitialize
    // has to undo what the case before it set and played, before the new settings go in.
    static Engine engine;
    engine.Reinitialize();
    for (const auto& s : settings)
        engine.Processor().SetParameter(s.first, s.second);
    engine.Block(16, {NoteOn(note, 100, 0, channel)});
    // A note that reaches no key is reported nowhere, so an empty list becomes -1. Otherwise
    // exactly one report is expected, since a note must not sound on two sections at once.
    if (engine.Reported().empty())
        return -1;
    EXPECT_EQ(engine.Reported().size(), 1u);
    EXPECT_EQ(engine.Reported()[0].mValue, 100.0f / 127.0f);
    return static_cast<int>(engine.Reported()[0].mIndex);
}

// The selector has 17 equal steps, and a channel takes step channel + 1. The half puts the value
// in the middle of its step, where float rounding cannot tip it into a neighbour: channel 5 gives
// 6.5 / 17 = 0.382.
float Channel(int channel) { return (channel + 1.5f) / 17.0f; } // selector value of MIDI channel (0-based)
// The same mid-step scheme with 130 steps: note 60 gives 61.5 / 130 = 0.473. Notes 0 to 127 use
// steps 1 to 128, so neither end step stands for a note.
float Split(int note) { return (note + 1.5f) / 130.0f; }

TEST(Routing, FiveModes)
{
    const int upper = kParamUpperKey1, lower = kParamLowerKey1, bass = kParamBassKey1;
    // Each value lies in a different fifth of the 0 to 1 range, one for each mode.
    const float byChannel = 0.0f, bySplit = 0.3f, allBass = 0.5f, allLower = 0.7f, allUpper = 0.9f;
    // Keys count from note 36 in every section, so note 60 is key 24. Upper and lower keys end at
    // note 84 (key 48), bass keys at note 48 (key 12); a note outside its section gives -1 and is
    // not folded into range. In the split cases a note equal to the split point belongs to the
    // higher section: 60 goes to upper and 59 to lower, as key 23. With the transposition of 0.6,
    // note 60 passes the split first and then moves up 12, to key 36.
    const struct {
        std::vector<std::pair<uint32_t, float>> mSettings;
        int mNote, mChannel, mExpected;
    } cases[] = {
        // By channel: the first section whose selector matches.
        {{{kParamMidiMode, byChannel}}, 60, 5, upper + 24},
        {{{kParamMidiMode, byChannel}, {kParamLowerCh, Channel(5)}, {kParamBassCh, Channel(5)}}, 60, 5, upper + 24},
        {{{kParamMidiMode, byChannel}, {kParamUpperCh, Channel(0)}, {kParamLowerCh, Channel(1)}}, 60, 1, lower + 24},
        {{{kParamMidiMode, byChannel}, {kParamUpperCh, Channel(0)}, {kParamLowerCh, Channel(1)}}, 40, 2, bass + 4},
        {{{kParamMidiMode, byChannel},
          {kParamUpperCh, Channel(0)},
          {kParamLowerCh, Channel(1)},
          {kParamBassCh, Channel(3)}},
         40,
         2,
         -1},
        // By split points, compared before transposition.
        {{{kParamMidiMode, bySplit}, {kParamUpperSplit, Split(60)}, {kParamLowerSplit, Split(48)}}, 60, 0, upper + 24},
        {{{kParamMidiMode, bySplit}, {kParamUpperSplit, Split(60)}, {kParamLowerSplit, Split(48)}}, 59, 0, lower + 23},
        {{{kParamMidiMode, bySplit}, {kParamUpperSplit, Split(60)}, {kParamLowerSplit, Split(48)}}, 47, 0, bass + 11},
        {{{kParamMidiMode, bySplit}, {kParamUpperSplit, Split(60)}, {kParamUpperTranspose, 0.6f}}, 60, 0, upper + 36},
        // Everything to one section.
        {{{kParamMidiMode, allBass}}, 48, 9, bass + 12},
        {{{kParamMidiMode, allBass}}, 49, 9, -1},
        {{{kParamMidiMode, allLower}}, 36, 0, lower},
        {{{kParamMidiMode, allUpper}}, 84, 0, upper + 48},
        {{{kParamMidiMode, allUpper}}, 85, 0, -1},
        {{{kParamMidiMode, allUpper}}, 35, 0, -1},
        {{{kParamMidiMode, allUpper}, {kParamUpperTranspose, 0.0f}}, 84, 0, upper}, // -48
        // The global channel filter.
        {{{kParamMidiCh, Channel(1)}}, 60, 0, -1},
        {{{kParamMidiCh, Channel(1)}}, 60, 1, upper + 24},
    };
    int i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(RoutedKey(c.mSettings, c.mNote, c.mChannel), c.mExpected) << "case " << i++;
}

TEST(Reports, NotesAreReportedOncePerKeyWithTheLastValue)
{
    Engine engine;
    // Two strikes of the same key in one block leave one report with the later velocity, 90.
    // Reports follow the keys' order here, and their offset is 0 although the notes came at 10 and
    // 20.
    engine.Block(64, {NoteOn(60, 30, 0), NoteOn(60, 90, 10), NoteOn(62, 127, 20)});
    ASSERT_EQ(engine.Reported().size(), 2u);
    EXPECT_EQ(engine.Reported()[0].mIndex, kParamUpperKey1 + 24);
    EXPECT_EQ(engine.Reported()[0].mValue, 90.0f / 127.0f);
    EXPECT_EQ(engine.Reported()[1].mValue, 1.0f);
    for (const ParameterPacket& p : engine.Reported())
        EXPECT_EQ(p.mSampleOffset, 0);
    // The stored key parameter has to agree with the report, so a host that reads it back sees the
    // same value.
    float stored = 0.0f;
    engine.Processor().GetParameter(kParamUpperKey1 + 24, &stored);
    EXPECT_EQ(stored, 90.0f / 127.0f);

    // A note-on of velocity 0 is a note-off.
    engine.Block(64, {NoteOn(60, 0)});
    ASSERT_EQ(engine.Reported().size(), 1u);
    EXPECT_EQ(engine.Reported()[0].mValue, 0.0f);
    // The test rules out the two sounding states and leaves open how far the release has come
    // after 64 samples.
    EXPECT_NE(engine.GetOrgan().Keys().Record(24).mState, Keyboard::kPressing);
    EXPECT_NE(engine.GetOrgan().Keys().Record(24).mState, Keyboard::kHeld);
    // A block without events reports nothing: the list covers one block and is not carried over.
    engine.Block(64);
    EXPECT_TRUE(engine.Reported().empty());
}

TEST(Midi, MalformedPacketsChangeNothing)
{
    Engine engine;
    // Each note-on is spoiled in one field, so that field alone must get it rejected. The notes
    // differ, and one that slipped through would show both as a report and as an active key.
    std::vector<Event> bad = {NoteOn(60), NoteOn(61), NoteOn(62), NoteOn(63), NoteOn(64)};
    bad[0].mLength = 0; // an unsupported host event
    bad[1].mLength = 2;
    bad[2].mStatus = 0x10; // no status bit
    bad[3].mData1 = 200;   // data bytes above 127
    bad[4].mData2 = 128;
    bad.push_back({Event::kMidi, 0, 0, 0.0f, 0xB0, 64, 127, 3}); // a controller: ignored here
    engine.Block(64, bad);
    EXPECT_TRUE(engine.Reported().empty());
    EXPECT_EQ(engine.GetOrgan().Keys().ActiveCount(), 0);
}

// The same events at the same offsets, rendered twice: once as one block, once in pieces.
struct Script {
    uint32_t mSamples;
    std::vector<Event> mEvents; // offsets are absolute
};

// Makes 60 random events. Runs that are to be compared must share one script or the same seed. The
// sample count must not be 0, as offsets are taken modulo it.
Script PlayingScript(uint32_t samples, unsigned seed)
{
    std::mt19937 random(seed);
    Script s{samples, {}};
    const int notes[] = {36, 43, 48, 55, 60, 64, 67, 72, 79, 84};
    for (int i = 0; i < 60; ++i) {
        const int32_t at = static_cast<int32_t>(random() % samples);
        const int n = notes[random() % 10];
        switch (random() % 5) {
        // Velocity runs from 1 to 127. A 0 would turn the note-on into a note-off.
        case 0: s.mEvents.push_back(NoteOn(n, 1 + random() % 127, at)); break;
        case 1: s.mEvents.push_back(NoteOff(n, at)); break;
        case 2: s.mEvents.push_back(Param(kParamUpperFt1 + random() % 8, (random() % 11) / 10.0f, at)); break;
        // Lower keys are played through their parameters, at 0, 0.5 or 1, so the script covers
        // that way in as well as MIDI notes.
        case 3: s.mEvents.push_back(Param(kParamLowerKey1 + random() % 49, (random() % 3) / 2.0f, at)); break;
        default: s.mEvents.push_back(Param(kParamVibrato, (random() % 2) * 1.0f, at)); break;
        }
    }
    // RunScript walks the list once and stops at the first event past the block, so offsets must
    // ascend. The stable sort keeps events with equal offsets in the order drawn, which matters
    // for a note-on and note-off of the same key.
    std::stable_sort(s.mEvents.begin(), s.mEvents.end(),
                     [](const Event& a, const Event& b) { return a.mOffset < b.mOffset; });
    return s;
}

// Sets the sounds the scripts play. Engines that are to be compared must all go through it before
// their first block, or their samples differ from the start.
void Prepare(Engine& engine)
{
    OrganProcessor& p = engine.Processor();
    p.SetParameter(kParamUpperFlute, 1.0f);
    p.SetParameter(kParamUpperReed, 0.4f);
    p.SetParameter(kParamLowerFt1, 1.0f);
    p.SetParameter(kParamLowerFlute, 1.0f);
    p.SetParameter(kParamPercFt1 + 1, 1.0f);
}

// Renders a script in blocks whose lengths come from `cut`; returns left and right joined.
std::vector<float> RunScript(Engine& engine, const Script& script, const std::function<uint32_t(uint32_t)>& cut)
{
    std::vector<float> out;
    uint32_t position = 0;
    size_t next = 0;
    while (position < script.mSamples) {
        // The last block is cut to what is left of the script. `cut` must return at least 1,
        // because a length of 0 would leave the position where it is and the loop would not end.
        const uint32_t n = std::min(cut(position), script.mSamples - position);
        std::vector<Event> events;
        // An event exactly at position + n belongs to the next block, so none is sent twice. With
        // blocks of 512, an event at 600 waits for the second block and gets offset 600 - 512 =
        // 88.
        while (next < script.mEvents.size() && static_cast<uint32_t>(script.mEvents[next].mOffset) < position + n) {
            Event e = script.mEvents[next++];
            e.mOffset -= static_cast<int32_t>(position);
            events.push_back(e);
        }
        const std::vector<float> left = engine.Block(n, events);
        // The channels are interleaved, so a single vector comparison covers both.
        for (uint32_t i = 0; i < n; ++i) {
            out.push_back(left[i]);
            out.push_back(engine.Right()[i]);
        }
        position += n;
    }
    return out;
}

TEST(Rendering, SplittingABlockChangesNoSample)
{
    const Script script = PlayingScript(48000, 11);
    Engine whole;
    Prepare(whole);
    const std::vector<float> reference = RunScript(whole, script, [](uint32_t) { return 48000u; });
    std::mt19937 random(5);
    // The last cutter holds the generator by reference, so each call draws a new length, from 1 to
    // 700.
    const std::function<uint32_t(uint32_t)> cuts[] = {
        [](uint32_t) { return 1u; },
        [](uint32_t) { return 37u; },
        [](uint32_t) { return 512u; },
        [&random](uint32_t) { return 1u + static_cast<uint32_t>(random() % 700); },
    };
    for (const auto& cut : cuts) {
        Engine split;
        Prepare(split);
        // The comparison is exact, without tolerance: state kept per block instead of per sample
        // would show up here. Each cut starts from a new engine.
        ASSERT_EQ(RunScript(split, script, cut), reference);
    }
}

TEST(Rendering, InterleavedInstancesRenderAsIfAlone)
{
    const Script a = PlayingScript(24000, 1), b = PlayingScript(24000, 2);
    Engine aloneA, aloneB;
    Prepare(aloneA);
    Prepare(aloneB);
    const auto blocks = [](uint32_t) { return 256u; };
    const std::vector<float> expectedA = RunScript(aloneA, a, blocks), expectedB = RunScript(aloneB, b, blocks);

    Engine first, second;
    Prepare(first);
    Prepare(second);
    std::vector<float> gotA, gotB;
    // 24000 samples make 93 pieces of 256 and a last one of 192.
    for (uint32_t start = 0; start < 24000; start += 256) {
        const uint32_t length = std::min(256u, 24000u - start);
        Script pieceA{length, {}}, pieceB{length, {}};
        for (const Event& e : a.mEvents)
            if (e.mOffset >= static_cast<int32_t>(start) && e.mOffset < static_cast<int32_t>(start + 256)) {
                // Offsets are made relative to the piece, as RunScript starts from 0 on each call.
                // A piece is no longer than 256, so it runs as one block and the lone runs are cut
                // at the same places.
                pieceA.mEvents.push_back(e);
                pieceA.mEvents.back().mOffset -= static_cast<int32_t>(start);
            }
        for (const Event& e : b.mEvents)
            if (e.mOffset >= static_cast<int32_t>(start) && e.mOffset < static_cast<int32_t>(start + 256)) {
                pieceB.mEvents.push_back(e);
                pieceB.mEvents.back().mOffset -= static_cast<int32_t>(start);
            }
        // The two engines take turns piece by piece, so state shared between instances would carry
        // from one into the other.
        const std::vector<float> outA = RunScript(first, pieceA, blocks), outB = RunScript(second, pieceB, blocks);
        gotA.insert(gotA.end(), outA.begin(), outA.end());
        gotB.insert(gotB.end(), outB.begin(), outB.end());
    }
    EXPECT_EQ(gotA, expectedA);
    EXPECT_EQ(gotB, expectedB);
}

TEST(Rendering, HeldChordSumsMatchKeyByKeyRendering)
{
    for (bool ext : {false, true}) {
        Script script = PlayingScript(48000, 3);
        // Placed in front, the mode change comes ahead of all the scripted events. Both modes are
        // tried, each with new engines.
        script.mEvents.insert(script.mEvents.begin(), Param(kParamExtMode, ext ? 1.0f : 0.0f));
        Engine fast, plain;
        Prepare(fast);
        Prepare(plain);
        plain.Processor().SetSteadySums(false);
        const auto blocks = [](uint32_t) { return 512u; };
        EXPECT_EQ(RunScript(fast, script, blocks), RunScript(plain, script, blocks)) << ext;
    }
}

// Where the processor has AVX2 the runs take wider paths; the narrow ones must give the same
// samples (on a processor without AVX2 both runs take the narrow paths).
TEST(Rendering, WideAndNarrowVectorPathsGiveTheSameSamples)
{
    for (bool ext : {false, true}) {
        Script script = PlayingScript(48000, 3);
        script.mEvents.insert(script.mEvents.begin(), Param(kParamExtMode, ext ? 1.0f : 0.0f));
        // The length depends on the position alone, so both runs are cut alike: 1 sample at
        // position 0, then 220 at position 1, then 100 at position 221. Such uneven lengths also
        // leave remainders that do not fill a vector.
        const auto blocks = [](uint32_t i) { return 1 + (i * 7919u) % 700u; };
        Engine wide, narrow;
        Prepare(wide);
        Prepare(narrow);
        const std::vector<float> expected = RunScript(wide, script, blocks);
        // The switch is global, not per engine. It goes off after the wide run has finished and
        // comes back on before the comparison, so later tests are not affected.
        VectorWidth::AllowWide(false);
        const std::vector<float> got = RunScript(narrow, script, blocks);
        VectorWidth::AllowWide(true);
        EXPECT_EQ(got, expected) << ext;
    }
}

TEST(Timing, EventsApplyAtTheirOffsets)
{
    // A note at 100 changes nothing before sample 100.
    Engine quiet, note;
    // An idle engine is the reference, so the test does not depend on idle output being zero.
    const std::vector<float> silent = quiet.Block(512);
    const std::vector<float> played = note.Block(512, {NoteOn(60, 127, 100), Param(kParamUpperFt1, 1.0f, 300)});
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(played[i], silent[i]) << i;
    bool differs = false;
    for (int i = 100; i < 512; ++i)
        differs = differs || played[i] != silent[i];
    EXPECT_TRUE(differs);

    // An offset behind the position is applied at once: 0 after 100 means 100.
    Engine inOrder, outOfOrder;
    const std::vector<float> expected = inOrder.Block(512, {NoteOn(60, 127, 100), NoteOn(67, 127, 100)});
    // Were the events sorted by offset instead, note 67 would start at 0 and the outputs would
    // differ.
    EXPECT_EQ(outOfOrder.Block(512, {NoteOn(60, 127, 100), NoteOn(67, 127, 0)}), expected);
}

TEST(Timing, OffsetsAtOrBeyondTheEndApplyAtTheLastSample)
{
    Engine engine;
    // In a block of 64, offsets 64 and 1000 both act at sample 63. The -5 comes after them in the
    // list, so it lies behind the position and acts there too. The parameter change adds no
    // report, which leaves two.
    engine.Block(64, {NoteOn(60, 127, 64), Param(kParamUpperFt1, 1.0f, 1000), NoteOn(62, 127, -5)});
    EXPECT_EQ(engine.Reported().size(), 2u);
    EXPECT_EQ(engine.GetOrgan().Keys().ActiveCount(), 2);
    float stored = 0.0f;
    engine.Processor().GetParameter(kParamUpperFt1, &stored);
    EXPECT_EQ(stored, 1.0f);

    // A block of no samples still applies what it carries.
    engine.Block(0, {NoteOff(60), NoteOn(64)});
    EXPECT_EQ(engine.Reported().size(), 2u);
    // Records are numbered section x 49 + key. No sample has passed since the note-off, so the key
    // must still be in its releasing state.
    EXPECT_EQ(engine.GetOrgan().Keys().Record(kUpper * 49 + 24).mState, Keyboard::kReleasing);
}

TEST(Timing, WithoutOutputsOrTablesEventsStillApply)
{
    Engine unset(48000.0f, false);
    // Silence does not mean the note was lost: it is reported even though nothing can be rendered.
    unset.Block(128, {NoteOn(60)});
    EXPECT_EQ(unset.Reported().size(), 1u);
    for (float s : unset.Block(128))
        ASSERT_EQ(s, 0.0f);

    Engine engine;
    OrganProcessor& p = engine.Processor();
    float left[64];
    // The buffer starts at 5 so that clearing it can be told from leaving it untouched.
    std::fill(left, left + 64, 5.0f);
    float* outputs[2] = {left, nullptr};
    const TessolyMIDIPacket midi[1] = {{0x90, 60, 100, 0, 0, 3}};
    TessolyProcessData data{};
    data.mOutputs = outputs;
    data.mNumSamples = 64;
    data.mMidiIn = midi;
    data.mMidiInCount = 1;
    EXPECT_TRUE(p.Process(&data));
    EXPECT_EQ(data.mParamOutCount, 1u);
    for (float s : left)
        EXPECT_EQ(s, 0.0f); // a lone channel is cleared, the missing one left alone
    data.mOutputs = nullptr;
    data.mParamOutCount = 0;
    data.mMidiIn = midi;
    EXPECT_TRUE(p.Process(&data));
    EXPECT_TRUE(p.Process(nullptr));
    data.mMidiIn = nullptr; // a count without an array is no array
    data.mMidiInCount = 40;
    EXPECT_TRUE(p.Process(&data));
}

TEST(Rendering, TenSecondsOfPlayingAllocateNothing)
{
    {
        // Being volatile, the size is unknown to the compiler, which keeps it from optimising the
        // allocation away.
        volatile std::size_t size = 16;
        const Tessoly::Testing::AllocationScope probe; // the counter itself works
        {
            std::vector<char> bytes(size);
        }
        // Stops the test if the counter does not count, since a total of 0 would then prove
        // nothing.
        ASSERT_EQ(probe.Calls(), 1);
    }

    Engine engine;
    Prepare(engine);
    const Script script = PlayingScript(480000, 9);
    std::mt19937 random(4);
    const uint32_t automated[] = {kParamUpperFt1,   kParamVibRate,   kParamSwell,      kParamFxType,
                                  kParamAmpType,    kParamVerbModel, kParamReverb,     kParamExtMode,
                                  kParamVoiceModel, kParamTremolo,   kParamLowerSplit, kParamPercFt1 + 2,
                                  kParamContactAge, kParamChorus};
    uint32_t position = 0;
    size_t next = 0;
    long allocations = 0;
    // Every block is a full 512 samples, so 938 blocks run 256 samples past the end of the script.
    while (position < script.mSamples) {
        std::vector<Event> events;
        while (next < script.mEvents.size() && static_cast<uint32_t>(script.mEvents[next].mOffset) < position + 512) {
            Event e = script.mEvents[next++];
            e.mOffset -= static_cast<int32_t>(position);
            events.push_back(e);
        }
        // One automated change per block, with a value from 0 to 1 in hundredths. The 14 must
        // match the length of the list above.
        events.push_back(
            Param(automated[random() % 14], (random() % 101) / 100.0f, static_cast<int32_t>(random() % 512)));
        // The added event sits last but may have an earlier offset. Unsorted, it would be applied
        // late, at the position of the event before it.
        std::stable_sort(events.begin(), events.end(),
                         [](const Event& a, const Event& b) { return a.mOffset < b.mOffset; });
        // Everything the block needs is made before counting starts.
        BlockInput input(events);
        float left[512], right[512];
        float* outputs[2] = {left, right};
        TessolyProcessData data = input.Data(outputs, 512);
        // Counting covers the Process call alone. Process is called directly because Engine::Block
        // returns a new vector, which would be counted as well.
        const Tessoly::Testing::AllocationScope counted;
        engine.Processor().Process(&data);
        allocations += counted.Calls();
        position += 512;
    }
    EXPECT_EQ(allocations, 0);
}

// Random bytes and values: nothing but finite samples comes out.
TEST(Rendering, RandomInputStaysFinite)
{
    Engine engine;
    OrganProcessor& p = engine.Processor();
    std::mt19937 random(17);
    const float odd[] = {NAN, INFINITY, -INFINITY, -5.0f, 5.0f, -0.5f, 1.5f};
    auto value = [&]() {
        // One value in three is odd; the rest spread from -5 to 5, so many lie outside the 0 to 1
        // range.
        return random() % 3 == 0 ? odd[random() % 7] : static_cast<float>(random() % 1001) / 1000.0f * 10.0f - 5.0f;
    };
    uint64_t rendered = 0;
    while (rendered < 400000) {
        // One block in eight may be as long as 8192 samples, the others stay below 700. Both draws
        // can give 0, so empty blocks occur too.
        const uint32_t samples =
            random() % 8 == 0 ? static_cast<uint32_t>(random() % 8193) : static_cast<uint32_t>(random() % 700);
        std::vector<Event> events;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            // Offsets run from -5 to samples + 14, past both ends of the block. The added 20 also
            // keeps the divisor above 0 for an empty block, and the cast comes before the
            // subtraction so the result can be negative.
            const int32_t at = static_cast<int32_t>(random() % (samples + 20)) - 5;
            if (random() % 2) {
                // Any byte can turn up as status or data. Three packets in four have length 3, the
                // others a length from 0 to 4.
                events.push_back({Event::kMidi, at, 0, 0.0f, static_cast<uint8_t>(random()),
                                  static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                  random() % 4 ? 3u : static_cast<uint64_t>(random() % 5)});
            } else {
                events.push_back(Param(static_cast<uint32_t>(random() % 240), value(), at));
            }
        }
        // Now and then a parameter is also set directly between blocks, outside the event list.
        if (random() % 16 == 0)
            p.SetParameter(static_cast<uint32_t>(random() % 240), value());
        const std::vector<float> out = engine.Block(samples, events);
        for (uint32_t i = 0; i < samples; ++i) {
            // Stops at the first bad sample and prints its number counted from the start of the
            // run.
            ASSERT_TRUE(std::isfinite(out[i])) << rendered + i;
            ASSERT_TRUE(std::isfinite(engine.Right()[i])) << rendered + i;
        }
        rendered += samples;
    }
}

} // namespace
