// Keys and contacts: contact timing, repeated and interrupted presses, ageing, the wheels of
// the footages, wheel loading, re-triggering, and that no key or load is ever left behind.
#include "EngineTestSupport.h"

#include "soundengine/src/data/ContactTables.h"
#include "soundengine/src/data/ToneWheelTables.h"
#include "soundengine/src/data/WheelLevelTables.h"

#include <gtest/gtest.h>

#include <random>

using namespace Tessoly::Processor;
using namespace Tessoly::Processor::Testing;

namespace {

constexpr double kRate = 48000.0;

class Keys : public testing::Test {
protected:
    Engine mEngine;
    const Keyboard& Board() { return mEngine.GetOrgan().Keys(); }
    const Keyboard::KeyRecord& Record(int section, int key) { return Board().Record(Keyboard::Code(section, key)); }
    static int MadeCount(const Keyboard::KeyRecord& r)
    {
        int made = 0;
        for (int i = 0; i < r.mCount; ++i)
            made += r.mMade[r.mOrder[i]];
        return made;
    }
    bool NothingLeft()
    {
        for (int manual = 0; manual < 2; ++manual)
            for (int w = 0; w < kWheelCount; ++w)
                if (Board().Load(manual)[w] != 0)
                    return false;
        return Board().ActiveCount() == 0 && mEngine.GetOrgan().PercussionState().HeldUpper() == 0;
    }
};

// With the default spread S = 11 ms the contacts close over about S / 4 at velocity 127 and
// over about S at velocity 1.
TEST_F(Keys, VelocitySetsTheContactSpread)
{
    const double s = 0.011;
    mEngine.Block(1, {NoteOn(60, 127), NoteOn(62, 1)});
    const Keyboard::KeyRecord& fast = Record(kUpper, 24);
    const Keyboard::KeyRecord& slow = Record(kUpper, 26);
    ASSERT_EQ(fast.mCount, 6);
    const double fastSpan = fast.mCloseTime[5] / kRate, slowSpan = slow.mCloseTime[5] / kRate;
    EXPECT_GE(fastSpan, s / 4 - 0.0002);
    EXPECT_LE(fastSpan, s / 4 + 0.1 * 0.75 * s);
    EXPECT_GE(slowSpan, s * (0.9 * 0.75 + 0.25) - 0.0002);
    EXPECT_LE(slowSpan, s);
    for (int i = 1; i < 6; ++i)
        EXPECT_GE(fast.mCloseTime[i], fast.mCloseTime[i - 1]);

    // Row 0 closes in falling id order: the percussion contact 0 closes last.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fast.mOrder[i], 5 - i);
    mEngine.Render(1000);
    EXPECT_EQ(Record(kUpper, 24).mState, Keyboard::kHeld);
    EXPECT_EQ(Record(kUpper, 26).mState, Keyboard::kHeld);
}

TEST_F(Keys, ReleaseBeforeTheFirstContactFreesAtOnce)
{
    mEngine.Block(64, {NoteOn(60), NoteOff(60)});
    EXPECT_TRUE(NothingLeft());
    EXPECT_EQ(Record(kUpper, 24).mState, Keyboard::kFree);
}

TEST_F(Keys, ARepeatedPressChangesNothing)
{
    mEngine.Block(30, {NoteOn(60)});
    const Keyboard::KeyRecord before = Record(kUpper, 24);
    mEngine.Block(1, {NoteOn(60, 10)});
    const Keyboard::KeyRecord& after = Record(kUpper, 24);
    EXPECT_EQ(after.mState, before.mState);
    EXPECT_EQ(std::vector<uint32_t>(after.mCloseTime, after.mCloseTime + 9),
              std::vector<uint32_t>(before.mCloseTime, before.mCloseTime + 9));
    EXPECT_EQ(Board().ActiveCount(), 1);
}

TEST_F(Keys, APressDuringReleaseResumesFromTheContactsStillMade)
{
    mEngine.Block(512, {NoteOn(60, 1)});
    mEngine.Render(2000);
    ASSERT_EQ(Record(kUpper, 24).mState, Keyboard::kHeld);
    mEngine.Block(1, {NoteOff(60)});
    // Let some contacts open, then press again while a made one bounces.
    auto madeBouncing = [this] {
        const Keyboard::KeyRecord& r = Record(kUpper, 24);
        for (int c = 0; c < 9; ++c)
            if (r.mMade[c] && r.mBouncing[c])
                return true;
        return false;
    };
    for (int n = 0; n < 2000 && !(MadeCount(Record(kUpper, 24)) < 6 && madeBouncing()); ++n)
        mEngine.Block(1);
    ASSERT_EQ(Record(kUpper, 24).mState, Keyboard::kReleasing);
    const Keyboard::KeyRecord before = Record(kUpper, 24);
    bool bouncing = false;
    for (int c = 0; c < 9; ++c)
        bouncing = bouncing || before.mBouncing[c];
    EXPECT_TRUE(bouncing);
    mEngine.Block(0, {NoteOn(60)}); // a block of no samples still plays its notes
    const Keyboard::KeyRecord& r = Record(kUpper, 24);
    EXPECT_EQ(r.mState, Keyboard::kPressing);
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(r.mBouncing[c], 0) << c; // a re-press ends the bounces
    for (int i = 0; i < r.mCount; ++i) {
        if (before.mMade[before.mOrder[i]]) {
            EXPECT_TRUE(r.mMade[r.mOrder[i]]) << i;
        }
    }
    mEngine.Render(2000);
    EXPECT_EQ(Record(kUpper, 24).mState, Keyboard::kHeld);
    EXPECT_EQ(MadeCount(Record(kUpper, 24)), 6);
}

TEST_F(Keys, AgedKeysUseTheirRows)
{
    mEngine.Processor().SetParameter(kParamContactAge, 1.0f);
    ASSERT_EQ(mEngine.GetOrgan().Settings().mAgedKeys, 49);
    // The first key of the upper ageing order (29) takes row 49: contacts 3 2 4 0 only.
    mEngine.Block(1, {NoteOn(36 + 29)});
    const Keyboard::KeyRecord& worst = Record(kUpper, 29);
    ASSERT_EQ(worst.mCount, 4);
    EXPECT_EQ(std::vector<int>(worst.mOrder, worst.mOrder + 4), (std::vector<int>{3, 2, 4, 0}));
    // The last of the order (7) takes row 1.
    mEngine.Block(1, {NoteOn(36 + 7)});
    const Keyboard::KeyRecord& best = Record(kUpper, 7);
    EXPECT_EQ(best.mCount, 6);
    EXPECT_EQ(std::vector<int>(best.mOrder, best.mOrder + 6), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    mEngine.Render(3000);
    // Contacts 1 and 5 of the worst key never close: their wheels stay unloaded by it.
    EXPECT_EQ(Board().Load(kUpper)[29], 0);
    EXPECT_EQ(Board().Load(kUpper)[29 + 12], 1);
}

TEST(KeyWheels, FootagesOfTheTopKeys)
{
    using ContactTables::Wheels;
    auto wheels = [](bool ext, int manual, int key, int contact) {
        const ContactWheels& w = Wheels(ext, manual, key, contact);
        return std::vector<int>(w.mWheels, w.mWheels + w.mCount);
    };
    EXPECT_EQ(wheels(false, kUpper, 48, 5), (std::vector<int>{79, 72}));     // +36 folds to 72, no +48
    EXPECT_EQ(wheels(false, kUpper, 37, 5), (std::vector<int>{68, 73}));     // no +48
    EXPECT_EQ(wheels(false, kUpper, 36, 5), (std::vector<int>{67, 72, 72})); // +48 folds to 72
    EXPECT_EQ(wheels(false, kUpper, 43, 4), (std::vector<int>{62, 83}));
    EXPECT_EQ(wheels(false, kUpper, 44, 4), (std::vector<int>{63})); // +40 only to key 43
    EXPECT_EQ(wheels(false, kLower, 0, 4), (std::vector<int>{31, 36, 40, 48}));
    EXPECT_EQ(wheels(true, kLower, 10, 3), (std::vector<int>{29}));
    EXPECT_EQ(wheels(true, kUpper, 48, 8), (std::vector<int>{}));
    EXPECT_EQ(wheels(false, kUpper, 5, 0), (std::vector<int>{}));
}

TEST_F(Keys, SharedWheelsCountEveryContact)
{
    // Key 0's +12 and key 12's +0 are both wheel 12 (class 4).
    mEngine.Block(1, {NoteOn(36), NoteOn(48)});
    mEngine.Render(2000);
    EXPECT_EQ(Board().Load(kUpper)[12], 2);
    EXPECT_EQ(Board().Load(kUpper)[0], 1);
    const float* gains = WheelLevelTables::LoadGains();
    EXPECT_EQ(gains[WheelLevelTables::LoadGainIndex(4, 2, 0)], 0.73f);
    mEngine.Block(1, {NoteOff(48)});
    mEngine.Render(2000);
    EXPECT_EQ(Board().Load(kUpper)[12], 1);
}

TEST_F(Keys, AnExtModeChangePlaysTheHeldKeysAgain)
{
    mEngine.Block(1, {NoteOn(60, 20), NoteOn(40, 20)});
    mEngine.Render(2000);
    mEngine.Block(1, {Param(kParamExtMode, 1.0f)});
    const std::vector<ParameterPacket> reported = mEngine.Reported();
    ASSERT_EQ(reported.size(), 2u);
    for (const ParameterPacket& p : reported)
        EXPECT_EQ(p.mValue, 0.0f);
    ASSERT_EQ(Board().ActiveCount(), 2);
    const Keyboard::KeyRecord& r = Record(kUpper, 24);
    EXPECT_EQ(r.mCount, 9);
    EXPECT_TRUE(r.mExtMode);
    EXPECT_LE(r.mCloseTime[8] / kRate, 0.011 * 0.325 + 0.0001); // played at velocity 127
    float stored = 1.0f;
    mEngine.Processor().GetParameter(kParamUpperKey1 + 24, &stored);
    EXPECT_EQ(stored, 0.0f);
}

// After a re-trigger the key's parameter reads 0 while the key sounds: a key parameter of 0
// must still release it.
TEST_F(Keys, AKeyParameterReleasesAReTriggeredKey)
{
    mEngine.Block(1, {Param(kParamUpperKey1 + 24, 0.5f)});
    mEngine.Render(2000);
    mEngine.Block(1, {Param(kParamExtMode, 1.0f)});
    mEngine.Render(2000);
    ASSERT_EQ(Record(kUpper, 24).mState, Keyboard::kHeld);
    mEngine.Block(1, {Param(kParamUpperKey1 + 24, 0.0f)});
    mEngine.Render(4000);
    EXPECT_TRUE(NothingLeft());
}

TEST_F(Keys, KeyParametersPlayWithTheirVelocity)
{
    mEngine.Block(16, {Param(kParamUpperKey1 + 24, 0.5f, 3)});
    ASSERT_EQ(Record(kUpper, 24).mState, Keyboard::kPressing);
    EXPECT_TRUE(mEngine.Reported().empty()); // played from the parameter: nothing reported
    // Velocity 64 spreads the contacts over (0.1 r + 0.9 x 63 / 126) x 3S/4 + S/4.
    const double span = Record(kUpper, 24).mCloseTime[5] / kRate;
    EXPECT_GE(span, (0.45 * 0.75 + 0.25) * 0.011 - 0.0002);
    EXPECT_LE(span, (0.55 * 0.75 + 0.25) * 0.011);
    const Keyboard::KeyRecord before = Record(kUpper, 24);
    mEngine.Block(1, {Param(kParamUpperKey1 + 24, 0.7f)});
    EXPECT_EQ(Record(kUpper, 24).mCloseTime[5], before.mCloseTime[5]);
}

// Random playing: presses, releases, key parameters, re-triggers and ageing changes at random
// offsets; once every key is let go, every key frees and every load returns to 0.
TEST_F(Keys, NoKeyOrLoadIsLeftBehind)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> note(30, 90), velocity(0, 127), offset(0, 63), kind(0, 9);
    std::vector<int> held;
    for (int block = 0; block < 600; ++block) {
        std::vector<Event> events;
        for (int e = 0; e < 4; ++e) {
            const int k = kind(random), at = offset(random);
            if (k < 4) {
                const int n = note(random);
                events.push_back(NoteOn(n, std::max(1, velocity(random)), at));
                held.push_back(n);
            } else if (k < 7 && !held.empty()) {
                const size_t i = random() % held.size();
                events.push_back(NoteOff(held[i], at));
                held.erase(held.begin() + static_cast<long>(i));
            } else if (k == 7) {
                events.push_back(Param(kParamUpperKey1 + random() % 111, (random() % 3) * 0.5f, at));
            } else if (k == 8 && random() % 8 == 0) {
                events.push_back(Param(kParamExtMode, (random() % 2) * 1.0f, at));
            } else {
                events.push_back(Param(kParamContactAge, (random() % 5) / 4.0f, at));
            }
        }
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.mOffset < b.mOffset; });
        mEngine.Block(64, events);
    }
    // Let everything go: note-offs for held notes, 0 for every key parameter.
    std::vector<Event> off;
    for (int n = 30; n <= 90; ++n)
        off.push_back(NoteOff(n));
    for (uint32_t i = kParamUpperKey1; i < kParameterCount; ++i)
        off.push_back(Param(i, 0.0f));
    mEngine.Block(64, off);
    mEngine.Render(9600);
    EXPECT_TRUE(NothingLeft());
    EXPECT_LT(mEngine.GetOrgan().Bass().CurrentState(), BassVoice::kAttack);
}

// A key keeps the contact set of its first press until it is free: here ageing shrinks the
// set between a release and a re-press, and the contacts closed before must still open.
TEST_F(Keys, AKeyKeepsItsContactSetUntilFree)
{
    mEngine.Block(1, {NoteOn(36 + 29, 1)});
    mEngine.Render(2000);
    mEngine.Block(1, {Event{Event::kMidi, 0, 0, 0.0f, 0x80, 36 + 29, 127, 3}});
    mEngine.Render(20);
    ASSERT_EQ(Record(kUpper, 29).mState, Keyboard::kReleasing);
    mEngine.Processor().SetParameter(kParamContactAge, 1.0f); // key 29 would now have 4 contacts
    mEngine.Block(1, {NoteOn(36 + 29)});
    EXPECT_EQ(Record(kUpper, 29).mCount, 6);
    mEngine.Render(2000);
    EXPECT_EQ(MadeCount(Record(kUpper, 29)), 6);
    mEngine.Block(1, {NoteOff(36 + 29)});
    mEngine.Render(4000);
    EXPECT_TRUE(NothingLeft());
}

// With fast keys and wide jitter a later contact can finish before an earlier one. A key
// settles only when all its contacts are closed and quiet, and frees only when all are open:
// it never holds a bouncing contact (endless contact noise) nor leaves one closed (a load).
TEST_F(Keys, KeysSettleAndFreeOnlyWhenEveryContactHas)
{
    OrganProcessor& p = mEngine.Processor();
    p.SetParameter(kParamExtMode, 1.0f);
    std::vector<Event> on, off;
    for (int k = 0; k < 49; ++k) {
        on.push_back(NoteOn(36 + k, 127));
        off.push_back(Event{Event::kMidi, 0, 0, 0.0f, 0x80, static_cast<uint8_t>(36 + k), 127, 3});
    }
    for (int round = 0; round < 8; ++round) {
        p.SetParameter(kParamContactAge, round % 2 ? 0.45f : 0.0f); // narrow spread, wide jitter
        mEngine.Block(1, on);
        for (int n = 0; n < 1200; ++n) {
            mEngine.Block(1);
            for (int k = 0; k < 49; ++k) {
                const Keyboard::KeyRecord& r = Record(kUpper, k);
                if (r.mState != Keyboard::kHeld)
                    continue;
                for (int c = 0; c < 9; ++c)
                    ASSERT_FALSE(r.mBouncing[c]) << "key " << k << " sample " << n;
                ASSERT_EQ(MadeCount(r), r.mCount);
            }
        }
        mEngine.Block(1, off);
        mEngine.Render(2400);
        ASSERT_TRUE(NothingLeft()) << round;
    }
}

TEST(LoadGains, GivenValuesStayAndEveryReachableCountHasAFallingGain)
{
    const float* g = WheelLevelTables::LoadGains();
    using WheelLevelTables::LoadGainIndex;
    const int classes[13] = {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const float lowerOne[13] = {1.0f,   0.83f,  0.765f, 0.709f, 0.66f,  0.618f, 0.58f,
                                0.547f, 0.518f, 0.491f, 0.467f, 0.445f, 0.425f};
    const float upperOne[13] = {0.887f, 0.737f, 0.679f, 0.629f, 0.586f, 0.548f, 0.515f,
                                0.486f, 0.46f,  0.436f, 0.415f, 0.395f, 0.377f};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(g[LoadGainIndex(classes[i], 0, 1)], lowerOne[i]);
        EXPECT_EQ(g[LoadGainIndex(classes[i], 1, 0)], upperOne[i]);
    }
    EXPECT_EQ(g[LoadGainIndex(2, 1, 1)], 0.945f);
    EXPECT_EQ(g[LoadGainIndex(4, 0, 2)], 0.822f);
    EXPECT_EQ(g[LoadGainIndex(4, 1, 1)], 0.785f);
    EXPECT_EQ(g[LoadGainIndex(4, 1, 2)], 0.795f);
    EXPECT_EQ(g[LoadGainIndex(4, 2, 0)], 0.73f);
    EXPECT_EQ(g[LoadGainIndex(15, 1, 1)], 0.402f);
    EXPECT_EQ(g[LoadGainIndex(15, 8, 0)], 0.358f);
    for (int c : {0, 1, 3})
        for (int i = 0; i < 81; ++i)
            EXPECT_EQ(g[c * 81 + i], 0.0f);

    for (int w = 0; w < kWheelCount; ++w) {
        const int c = ToneWheelTables::kWheelClass[w];
        for (int u = 0; u <= 8; ++u) {
            for (int l = 0; l <= 8; ++l) {
                if (u == 0 && l == 0)
                    continue;
                ASSERT_GT(g[LoadGainIndex(c, u, l)], 0.0f) << c << " " << u << " " << l;
                // More contacts on one manual alone lower the level.
                if (l == 0 && u > 1) {
                    EXPECT_LT(g[LoadGainIndex(c, u, 0)], g[LoadGainIndex(c, u - 1, 0)]);
                }
                if (u == 0 && l > 1) {
                    EXPECT_LT(g[LoadGainIndex(c, 0, l)], g[LoadGainIndex(c, 0, l - 1)]);
                }
            }
        }
    }
    // A higher class is loaded more heavily by the same contacts.
    for (int u = 0; u <= 8; ++u) {
        for (int l = (u == 0 ? 1 : 0); l <= 8; ++l) {
            for (int i = 1; i < 13; ++i) {
                EXPECT_LT(g[LoadGainIndex(classes[i], u, l)], g[LoadGainIndex(classes[i - 1], u, l)])
                    << classes[i] << " " << u << " " << l;
            }
        }
    }
}

} // namespace
