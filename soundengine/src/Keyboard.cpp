/*
 * Turns key presses and releases into timed closings, bounces and openings of contacts, and sums
 * the levels of the wheels behind the closed ones. Press and Release only plan times in a key's
 * record; Render, called once per sample, carries them out through Update, which reports to the
 * listener and the reader. While every listed key is held, Render can add prepared wheel lists
 * instead, or hand out samples that PlanRun summed ahead. Both depend on an unchanged key list, so
 * Press, Release and Clear discard them.
 */
#include "soundengine/src/Keyboard.h"

#include "soundengine/src/VectorWidth.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

namespace Tessoly {
namespace Processor {

Keyboard::Keyboard(const OrganSettings& settings, RandomGenerator& random, IContactListener& listener,
                   WheelReader& reader)
    : mSettings(settings), mRandom(random), mListener(listener), mReader(reader)
{
    // Inverts kAgedKeyOrder, which lists keys by position, so that ChooseContacts can look up a
    // key's position directly.
    for (int manual = 0; manual < 2; ++manual)
        for (int position = 0; position < kManualKeyCount; ++position)
            mAgedPosition[manual][ContactTables::kAgedKeyOrder[manual][position]] = static_cast<uint8_t>(position);
    Clear();
}

void Keyboard::Clear()
{
    std::memset(mRecords, 0, sizeof(mRecords));
    std::memset(mList, 0, sizeof(mList));
    mListLength = 0;
    std::memset(mLoad, 0, sizeof(mLoad));
    mReader.ClearLoads();
    std::memset(mAccumulators, 0, sizeof(mAccumulators));
    mListsValid = false;
    mRunCount = 0;
}

uint32_t Keyboard::NoiseOffset()
{
    // Drawn even when no noise is loaded, so the random sequence behind the contact times does not
    // depend on it.
    const int draw = mRandom.Next();
    const uint32_t length = mNoise ? mNoise->Length() : 0;
    return length ? static_cast<uint32_t>(draw) % length : 0;
}

// The contact set of a key is fixed from its first press until it is free again, so that the
// made flags always refer to the contacts that were closed.
void Keyboard::ChooseContacts(KeyRecord& record, int section, int key)
{
    record.mSection = static_cast<uint8_t>(section);
    record.mKey = static_cast<uint8_t>(key);
    // Kept with the key, so that a key already down goes on sounding in the mode it was pressed
    // in.
    record.mExtMode = mSettings.mExtMode;
    if (section == kBass) {
        record.mCount = 1;
        record.mOrder[0] = 0;
        record.mWheels = nullptr;
        return;
    }
    int row = 0;
    const int aged = std::min(std::max(mSettings.mAgedKeys, 0), kContactRowCount - 1);
    const int position = mAgedPosition[section][key];
    // The first keys in the ageing order get the highest rows: with 3 aged keys, positions 0, 1
    // and 2 use rows 3, 2 and 1, and later ones row 0.
    if (aged > 0 && position < aged)
        row = aged - position;
    const ContactTableId table = mSettings.mExtMode ? (section == kUpper ? kUpperExtContacts : kLowerExtContacts)
                                                    : (section == kUpper ? kUpperNormalContacts : kLowerNormalContacts);
    const ContactRow& r = ContactTables::Row(table, row);
    record.mCount = r.mCount;
    std::memcpy(record.mOrder, r.mOrder, sizeof(record.mOrder));
    record.mWheels = &ContactTables::Wheels(mSettings.mExtMode, section, key, 0);
}

void Keyboard::Press(int section, int key, int velocity)
{
    if (section < kUpper || section > kBass || key < 0 || key >= (section == kBass ? kBassKeyCount : kManualKeyCount))
        return;
    velocity = std::min(std::max(velocity, 1), 127);
    const int code = Code(section, key);
    KeyRecord& r = mRecords[code];
    // A key still releasing is already listed; a second entry would update and sum it twice per
    // sample.
    if (std::find(mList, mList + mListLength, code) == mList + mListLength)
        mList[mListLength++] = static_cast<uint8_t>(code);
    mListsValid = false;
    mRunCount = 0;

    int d = 0;
    switch (r.mState) {
    case kFree:
        std::memset(&r, 0, sizeof(r));
        ChooseContacts(r, section, key);
        break;
    case kPressing:
    case kHeld: return; // a repeated press changes nothing
    default: {          // releasing: resume from the contacts still made
        // Contacts that had begun to bounce open but are still made count as firmly closed again.
        // If all are made, the key is held at once without new closings.
        std::memset(r.mBouncing, 0, sizeof(r.mBouncing));
        int highest = -1;
        bool all = true;
        for (int i = 0; i < r.mCount; ++i) {
            if (r.mMade[r.mOrder[i]])
                highest = i;
            else
                all = false;
        }
        if (all) {
            r.mState = kHeld;
            return;
        }
        d = highest + 1;
        break;
    }
    }

    const double jitter = mSettings.mContactJitter;
    // Counter 0 is the next rendered sample, so this contact closes without delay. While pressing,
    // mCloseTime is when a position closes and mBounceTime when its bounce ends.
    r.mCloseTime[d] = 0;
    r.mCounter = 0;
    r.mBounceTime[d] = Samples(mRandom.NextUnit() * jitter);
    r.mNoiseOffset = NoiseOffset();
    uint32_t sum = 0;
    // Runs from 0.9 at velocity 1 to 0 at 127, so a soft press spreads its closings over most of
    // mVelocitySpread and a hard one over little more than mBaseSpread.
    const double velocityPart = 0.9 * (127 - velocity) / 126.0;
    for (int i = d + 1; i < r.mCount; ++i) {
        const double r1 = mRandom.NextUnit();
        const double spread = (0.1 * r1 + velocityPart) * mSettings.mVelocitySpread + mSettings.mBaseSpread;
        // Each gap is one part in mCount - 1 of its spread, so a full press spans about one
        // spread. A single-contact key never enters the loop, hence no division by zero.
        sum += Samples(spread / (r.mCount - 1));
        r.mCloseTime[i] = sum;
        r.mBounceTime[i] = sum + Samples(mRandom.NextUnit() * jitter);
    }
    r.mState = kPressing;
}

void Keyboard::Release(int section, int key, int velocity)
{
    if (section < kUpper || section > kBass || key < 0 || key >= (section == kBass ? kBassKeyCount : kManualKeyCount))
        return;
    velocity = std::min(std::max(velocity, 0), 127);
    const int code = Code(section, key);
    if (std::find(mList, mList + mListLength, code) == mList + mListLength)
        return;
    KeyRecord& r = mRecords[code];
    mListsValid = false;
    mRunCount = 0;

    int p;
    switch (r.mState) {
    case kFree: Remove(code); return;
    case kReleasing: return;
    case kHeld: p = r.mCount - 1; break;
    default: { // pressing: open from the highest contact made so far
        p = -1;
        for (int i = 0; i < r.mCount; ++i)
            if (r.mMade[r.mOrder[i]])
                p = i;
        // No contact has closed yet, so there is nothing to open or report and the key is dropped
        // at once.
        if (p < 0) {
            std::memset(&r, 0, sizeof(r));
            Remove(code);
            return;
        }
        break;
    }
    }

    const double jitter = mSettings.mContactJitter;
    // The two times swap roles on release: mBounceTime is when a position starts to bounce and
    // mCloseTime when it opens. The highest made position goes first and the lower ones follow;
    // those above p need no times, because Update passes over contacts that are not made.
    r.mBounceTime[p] = 0;
    r.mCounter = 0;
    r.mCloseTime[p] = Samples(mRandom.NextUnit() * jitter);
    r.mNoiseOffset = NoiseOffset();
    uint32_t sum = 0;
    // Release velocity may be 0, which gives 0.75; at 127 only the random quarter and the base
    // spread remain.
    const double velocityPart = 0.75 * (127 - velocity) / 127.0;
    for (int i = p - 1; i >= 0; --i) {
        const double r1 = mRandom.NextUnit();
        const double spread = (0.25 * r1 + velocityPart) * mSettings.mVelocitySpread + mSettings.mBaseSpread;
        sum += Samples(spread / (r.mCount - 1));
        r.mBounceTime[i] = sum;
        r.mCloseTime[i] = sum + Samples(mRandom.NextUnit() * jitter);
    }
    r.mState = kReleasing;
}

void Keyboard::Remove(int code)
{
    uint8_t* end = mList + mListLength;
    uint8_t* at = std::find(mList, end, code);
    if (at == end)
        return;
    // Shifting, rather than swapping in the last entry, keeps the order in which the remaining
    // keys' levels are added.
    std::memmove(at, at + 1, static_cast<std::size_t>(end - at - 1));
    --mListLength;
}

int Keyboard::CollectPressed(uint8_t* codes) const
{
    int count = 0;
    for (int i = 0; i < mListLength; ++i) {
        // Keys on their way up are left out, although they are still listed and may sound.
        const uint8_t state = mRecords[mList[i]].mState;
        if (state == kPressing || state == kHeld)
            codes[count++] = mList[i];
    }
    return count;
}

bool Keyboard::IsBassContact(const KeyRecord& record, int contact) const
{
    if (contact != 0)
        return false;
    if (mSettings.mBassSwitch)
        return record.mSection == kBass;
    return record.mSection == kLower && record.mKey < kBassKeyCount;
}

void Keyboard::Close(KeyRecord& record, int contact)
{
    // Contact 0 loads no wheels: it works the percussion on the upper manual and, where
    // IsBassContact agrees, the bass voice. Only the higher contacts count as wheel load.
    if (record.mSection == kUpper && contact == 0) {
        mListener.OnPercussionContact(true);
    } else if (IsBassContact(record, contact)) {
        mListener.OnBassContact(record.mKey, true);
    } else if (contact > 0 && record.mWheels) {
        const ContactWheels& wheels = record.mWheels[contact];
        uint8_t* load = mLoad[record.mSection];
        for (int i = 0; i < wheels.mCount; ++i) {
            const int w = wheels.mWheels[i];
            // Stops at 255, since a wrap to 0 would make a heavily loaded wheel look unloaded.
            if (load[w] < 255)
                ++load[w];
            mReader.LoadChanged(w);
        }
    }
}

void Keyboard::Open(KeyRecord& record, int contact)
{
    if (record.mSection == kUpper && contact == 0) {
        mListener.OnPercussionContact(false);
    } else if (IsBassContact(record, contact)) {
        mListener.OnBassContact(record.mKey, false);
    } else if (contact > 0 && record.mWheels) {
        const ContactWheels& wheels = record.mWheels[contact];
        uint8_t* load = mLoad[record.mSection];
        for (int i = 0; i < wheels.mCount; ++i) {
            const int w = wheels.mWheels[i];
            // The floor at 0 keeps an unmatched opening from wrapping the count to 255.
            if (load[w] > 0)
                --load[w];
            mReader.LoadChanged(w);
        }
    }
}

// One sample of one key. A key counts as held only once every contact is closed and has
// stopped bouncing, and as free only once every contact is open: contact times jitter, so a
// later position can finish before an earlier one, and a key must never settle with a
// contact still bouncing or leave a contact (and its wheel load) closed behind it.
bool Keyboard::Update(KeyRecord& r)
{
    const int n = r.mCount;
    if (r.mState == kPressing) {
        bool settled = true;
        for (int i = 0; i < n; ++i) {
            const int c = r.mOrder[i];
            // Closing is tested before the bounce end, so a contact whose two times are equal
            // closes and settles within one sample.
            if (!r.mMade[c] && r.mCounter >= r.mCloseTime[i]) {
                r.mMade[c] = 1;
                r.mBouncing[c] = 1;
                Close(r, c);
            }
            if (r.mBouncing[c] && r.mCounter >= r.mBounceTime[i]) {
                r.mBouncing[c] = 0;
                if (IsBassContact(r, c))
                    mListener.OnBassBounceEnd(r.mKey);
            }
            if (!r.mMade[c] || r.mBouncing[c])
                settled = false;
        }
        if (settled)
            r.mState = kHeld;
        else
            ++r.mCounter;
        return true;
    }
    if (r.mState == kReleasing) {
        bool open = true;
        for (int i = n - 1; i >= 0; --i) {
            const int c = r.mOrder[i];
            // A bouncing contact is still made, so it goes on sounding until its opening time.
            if (r.mMade[c] && !r.mBouncing[c] && r.mCounter >= r.mBounceTime[i])
                r.mBouncing[c] = 1;
            if (r.mMade[c] && r.mCounter >= r.mCloseTime[i]) {
                r.mMade[c] = 0;
                r.mBouncing[c] = 0;
                Open(r, c);
            }
            if (r.mMade[c])
                open = false;
        }
        if (open) {
            // False tells Render to take the key off the list; its next press chooses contacts
            // afresh.
            std::memset(&r, 0, sizeof(r));
            return false;
        }
        ++r.mCounter;
        return true;
    }
    return r.mState == kHeld;
}

void Keyboard::RenderVoice(const KeyRecord& r)
{
    if (r.mSection == kBass || !r.mWheels)
        return; // the bass voice is monophonic, rendered apart
    double* first = mAccumulators[r.mSection][0];
    double* second = mAccumulators[r.mSection][1];
    const uint32_t noiseLength = mNoise ? mNoise->Length() : 0;
    // Eight contacts are summed in ExtMode, otherwise five on the upper manual and four on the
    // lower. Contact 0 has no part in these sums.
    const int last = r.mExtMode ? 8 : (r.mSection == kUpper ? 5 : 4);
    for (int c = 1; c <= last; ++c) {
        if (!r.mMade[c])
            continue;
        const ContactWheels& wheels = r.mWheels[c];
        for (int i = 0; i < wheels.mCount; ++i) {
            const int w = wheels.mWheels[i];
            first[c] += mReader.Main(w);
            if (r.mExtMode)
                second[c] += mReader.Second(w);
        }
        // The bounce noise goes into the first accumulator only, and the length test guards the
        // modulo against zero.
        if (r.mBouncing[c] && noiseLength) {
            const uint64_t at = static_cast<uint64_t>(r.mBounceTime[r.mOrder[c]]) + r.mNoiseOffset + r.mCounter;
            first[c] += mNoise->Samples()[at % noiseLength] * mSettings.mContactNoiseGain;
        }
    }
}

bool Keyboard::Steady() const
{
    // An empty list counts as steady too; RenderSteady then leaves the accumulators at zero.
    for (int i = 0; i < mListLength; ++i)
        if (mRecords[mList[i]].mState != kHeld)
            return false;
    return true;
}

void Keyboard::BuildFootageLists()
{
    // Gathered per slot first, then laid out one after the other.
    uint8_t wheels[kSumSlots][kManualKeyCount * kMaxWheelsPerContact];
    // Slots run by manual, then main or second set, then contact. A key adds one contact's wheels
    // to a slot at most once, which bounds each row.
    uint16_t counts[kSumSlots] = {};
    for (int i = 0; i < mListLength; ++i) {
        const KeyRecord& r = mRecords[mList[i]];
        if (r.mSection == kBass || !r.mWheels)
            continue;
        const int last = r.mExtMode ? 8 : (r.mSection == kUpper ? 5 : 4);
        for (int c = 1; c <= last; ++c) {
            if (!r.mMade[c])
                continue;
            const ContactWheels& contact = r.mWheels[c];
            const int main = (r.mSection * 2) * kMaxContacts + c;
            const int second = (r.mSection * 2 + 1) * kMaxContacts + c;
            for (int k = 0; k < contact.mCount; ++k) {
                wheels[main][counts[main]++] = contact.mWheels[k];
                if (r.mExtMode)
                    wheels[second][counts[second]++] = contact.mWheels[k];
            }
        }
    }
    // In ExtMode a footage's second list is its main list: one sum gives both accumulators.
    mSteadySumCount = 0;
    uint16_t used = 0;
    for (int manual = 0; manual < 2; ++manual) {
        for (int c = 0; c < kMaxContacts; ++c) {
            const int main = (manual * 2) * kMaxContacts + c, second = main + kMaxContacts;
            // The lists differ when keys pressed outside ExtMode are held, as these add to the
            // main set only. Equal lists share one sum that writes both targets; otherwise each
            // set that is not empty gets its own.
            const bool same =
                counts[main] == counts[second] && std::memcmp(wheels[main], wheels[second], counts[main]) == 0;
            for (int set = 0; set < 2; ++set) {
                const int slot = set ? second : main;
                if (!counts[slot] || (set && same))
                    continue;
                SteadySum& sum = mSteadySums[mSteadySumCount++];
                sum.mTarget[0] = set ? nullptr : &mAccumulators[manual][0][c];
                sum.mTarget[1] = set || same ? &mAccumulators[manual][1][c] : nullptr;
                // Stored as the position in the side-by-side levels: 2 w, + 1 for a second lane alone.
                const int lane = set ? 1 : 0;
                // Wheel 10 is stored as 20 for the main lane or a shared sum, and as 21 for a
                // second lane alone. A byte has room for wheels up to 127.
                sum.mBegin = used;
                for (int k = 0; k < counts[slot]; ++k)
                    mSteadyWheels[used++] = static_cast<uint8_t>(2 * wheels[slot][k] + (sum.mTarget[0] ? 0 : lane));
                sum.mEnd = used;
            }
        }
    }
    mListsValid = true;
    // PlanRun must clear its rows after a rebuild, because a footage that lost its last key has no
    // sum left to overwrite its old samples.
    mImagesStale = true;
}

void Keyboard::RenderSteady()
{
    // Clearing once per rebuild is enough: later samples overwrite the same targets, and
    // accumulators without a sum stay at zero.
    if (!mListsValid) {
        BuildFootageLists();
        std::memset(mAccumulators, 0, sizeof(mAccumulators));
    }
    const double* levels = mReader.Levels();
    for (int i = 0; i < mSteadySumCount; ++i) {
        const SteadySum& s = mSteadySums[i];
        const uint8_t* wheel = mSteadyWheels + s.mBegin;
        const uint8_t* const end = mSteadyWheels + s.mEnd;
        // A shared sum loads both lanes of a wheel at once, low for the main and high for the
        // second. The aligned loads need even entries and levels on a 16-byte boundary.
        if (s.mTarget[0] && s.mTarget[1]) {
            __m128d sum = _mm_setzero_pd();
            for (; wheel + 2 <= end; wheel += 2)
                sum = _mm_add_pd(_mm_add_pd(sum, _mm_load_pd(levels + wheel[0])), _mm_load_pd(levels + wheel[1]));
            if (wheel < end)
                sum = _mm_add_pd(sum, _mm_load_pd(levels + *wheel));
            _mm_storel_pd(s.mTarget[0], sum);
            _mm_storeh_pd(s.mTarget[1], sum);
        } else {
            // The brackets keep the additions strictly one after another; regrouping them would
            // change the rounding.
            double sum = 0.0;
            for (; wheel + 4 <= end; wheel += 4)
                sum = (((sum + levels[wheel[0]]) + levels[wheel[1]]) + levels[wheel[2]]) + levels[wheel[3]];
            for (; wheel < end; ++wheel)
                sum += levels[*wheel];
            *(s.mTarget[0] ? s.mTarget[0] : s.mTarget[1]) = sum;
        }
    }
}

namespace {

// Eight or sixteen samples of one sum, its lanes added in entry order: each sample gets the
// additions of rendering it alone, whatever the width.
void Sum8(const double* const* lanes, int entries, int n, double* sums)
{
    __m128d a = _mm_setzero_pd(), b = a, c = a, d = a;
    for (int e = 0; e < entries; ++e) {
        const double* lane = lanes[e] + n;
        a = _mm_add_pd(a, _mm_loadu_pd(lane));
        b = _mm_add_pd(b, _mm_loadu_pd(lane + 2));
        c = _mm_add_pd(c, _mm_loadu_pd(lane + 4));
        d = _mm_add_pd(d, _mm_loadu_pd(lane + 6));
    }
    _mm_storeu_pd(sums, a);
    _mm_storeu_pd(sums + 2, b);
    _mm_storeu_pd(sums + 4, c);
    _mm_storeu_pd(sums + 6, d);
}

// Needs a processor with AVX2, so PlanRun calls it only when VectorWidth::Wide() is true.
__attribute__((target("avx2"))) void Sum16(const double* const* lanes, int entries, int n, double* sums)
{
    __m256d a = _mm256_setzero_pd(), b = a, c = a, d = a;
    for (int e = 0; e < entries; ++e) {
        const double* lane = lanes[e] + n;
        a = _mm256_add_pd(a, _mm256_loadu_pd(lane));
        b = _mm256_add_pd(b, _mm256_loadu_pd(lane + 4));
        c = _mm256_add_pd(c, _mm256_loadu_pd(lane + 8));
        d = _mm256_add_pd(d, _mm256_loadu_pd(lane + 12));
    }
    _mm256_storeu_pd(sums, a);
    _mm256_storeu_pd(sums + 4, b);
    _mm256_storeu_pd(sums + 8, c);
    _mm256_storeu_pd(sums + 12, d);
}

} // namespace

// Each sum of a run adds its wheels in the order of RenderSteady, several samples at a time.
// A sum's entries name the lane of the target they serve (2 w, or 2 w + 1 for a second lane
// alone), so lane t of a wheel is what target t adds. Runs and rows hold whole blocks of 16,
// so a block never reads or writes beyond them.
void Keyboard::PlanRun(const WheelReader& reader, int count)
{
    static_assert(WheelReader::kRunLength % 16 == 0 && kRunRow >= WheelReader::kRunLength, "whole blocks");
    // Dropping the old run first means that an early return leaves Render to work sample by
    // sample.
    mRunCount = 0;
    mRunPosition = 0;
    if (count <= 0 || count > WheelReader::kRunLength || !SteadySounding())
        return;
    if (!mListsValid) {
        BuildFootageLists();
        std::memset(mAccumulators, 0, sizeof(mAccumulators));
    }
    if (mImagesStale) {
        std::memset(mRunImages, 0, sizeof(mRunImages));
        mImagesStale = false;
    }
    const bool wide = VectorWidth::Wide();
    const double* lanes[kManualKeyCount * kMaxWheelsPerContact];
    for (int i = 0; i < mSteadySumCount; ++i) {
        const SteadySum& s = mSteadySums[i];
        const int entries = s.mEnd - s.mBegin;
        for (int t = 0; t < 2; ++t) {
            if (!s.mTarget[t])
                continue;
            // The target's distance from the first accumulator is its row number, so the rows
            // follow the layout of mAccumulators.
            double* out = mRunImages[s.mTarget[t] - &mAccumulators[0][0][0]];
            // The shift gives back the wheel, 10 from either 20 or 21, and t picks the lane.
            for (int e = 0; e < entries; ++e)
                lanes[e] = reader.RunLane(mSteadyWheels[s.mBegin + e] >> 1, t);
            // Blocks round up: a count of 20 fills 32 samples here, or 24 in steps of 8, and
            // Render stops at the count.
            if (wide)
                for (int n = 0; n < count; n += 16)
                    Sum16(lanes, entries, n, out + n);
            else
                for (int n = 0; n < count; n += 8)
                    Sum8(lanes, entries, n, out + n);
        }
    }
    mRunCount = count;
}

void Keyboard::Render()
{
    // Within a run the accumulators are one column of mRunImages: accumulator k lies k x kRunRow
    // beyond the view, and each call moves one sample on.
    if (mRunPosition < mRunCount) {
        mAccumulatorView = &mRunImages[0][mRunPosition++];
        mAccumulatorStride = kRunRow;
        return;
    }
    mRunCount = 0;
    mAccumulatorView = &mAccumulators[0][0][0];
    mAccumulatorStride = 1;
    if (mSteadySumsOn && Steady()) {
        RenderSteady();
        return;
    }
    // Update may change contacts below, so lists built earlier no longer hold; the next steady
    // sample rebuilds them.
    mListsValid = false;
    std::memset(mAccumulators, 0, sizeof(mAccumulators));
    for (int i = 0; i < mListLength;) {
        KeyRecord& r = mRecords[mList[i]];
        if (r.mState != kHeld && !Update(r)) {
            // The next key moves into place i, so i is not advanced. A key that has just become
            // free is not rendered.
            Remove(mList[i]);
            continue;
        }
        RenderVoice(r);
        ++i;
    }
}

} // namespace Processor
} // namespace Tessoly
