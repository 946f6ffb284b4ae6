// The organ's 111 keys (49 upper, 49 lower, 13 bass), one voice each. A key closes its
// contacts one after another with random spread and bounce and opens them in reverse on
// release; each footage contact connects the key to its wheels, and the closed contacts on
// a wheel load it (the load counters). Every sample the active keys advance and add their
// wheels into the footage accumulators that the tone mix turns into sound.
#pragma once

#include "soundengine/src/ContactNoise.h"
#include "soundengine/src/OrganSettings.h"
#include "soundengine/src/RandomGenerator.h"
#include "soundengine/src/WheelReader.h"
#include "soundengine/src/data/ContactTables.h"

#include <cstdint>

namespace Tessoly {
namespace Processor {

constexpr int kKeyCount = 2 * kManualKeyCount + kBassKeyCount;

// What the contacts switch besides wheels: the percussion trigger and the bass contacts.
class IContactListener {
public:
    virtual void OnPercussionContact(bool closed) = 0;
    virtual void OnBassContact(int bassKey, bool closed) = 0;
    virtual void OnBassBounceEnd(int bassKey) = 0;

protected:
    ~IContactListener() {}
};

class Keyboard {
public:
    enum State : uint8_t { kFree = 0, kPressing = 1, kHeld = 2, kReleasing = 3 };

    struct KeyRecord {
        uint8_t mState;
        uint8_t mSection;
        uint8_t mKey;
        uint8_t mCount;
        uint32_t mCounter;
        uint32_t mCloseTime[kMaxContacts];
        uint32_t mBounceTime[kMaxContacts];
        uint32_t mNoiseOffset;
        uint8_t mOrder[kMaxContacts];
        uint8_t mMade[kMaxContacts];
        uint8_t mBouncing[kMaxContacts];
        bool mExtMode;                // contact set chosen at the first press
        const ContactWheels* mWheels; // per contact id; null for bass keys
    };

    // The reader hears of every load change; it must outlive the keyboard.
    Keyboard(const OrganSettings& settings, RandomGenerator& random, IContactListener& listener, WheelReader& reader);

    void SetSampleRate(double rate) { mRate = rate; }
    void SetContactNoise(const ContactNoise* noise) { mNoise = noise; }

    // Every record, the key list and the load counters cleared.
    void Clear();

    void Press(int section, int key, int velocity);
    void Release(int section, int key, int velocity);

    // One sample: clears the accumulators, then advances every active key and adds its voice.
    void Render();

    double Accumulator(int manual, int set, int footage) const
    {
        return mAccumulatorView[((manual * 2 + set) * kMaxContacts + footage) * mAccumulatorStride];
    }
    int ActiveCount() const { return mListLength; }
    int ActiveCode(int position) const { return mList[position]; }
    const KeyRecord& Record(int code) const { return mRecords[code]; }
    const uint8_t* Load(int manual) const { return mLoad[manual]; }

    // The keys that are pressing or held, in list order.
    int CollectPressed(uint8_t* codes) const;

    static int Code(int section, int key) { return section * kManualKeyCount + key; }

    // Whether held chords use the precomputed sums (on by default). Off renders key by key;
    // both give the same samples, which the tests compare.
    void SetSteadySums(bool on) { mSteadySumsOn = on; }
    // Whether the keys will render from the held sums until the next key or setting change.
    bool SteadySounding() const { return mSteadySumsOn && mListLength > 0 && Steady(); }
    // Works out the held sums of the next `count` samples from the reader's planned run; the
    // next `count` Render calls take them. Any key change drops the rest.
    void PlanRun(const WheelReader& reader, int count);
    void DropRun() { mRunCount = 0; }

private:
    bool Update(KeyRecord& record);
    void RenderVoice(const KeyRecord& record);
    bool Steady() const;
    void BuildFootageLists();
    void RenderSteady();
    void Close(KeyRecord& record, int contact);
    void Open(KeyRecord& record, int contact);
    bool IsBassContact(const KeyRecord& record, int contact) const;
    void ChooseContacts(KeyRecord& record, int section, int key);
    void Remove(int code);
    uint32_t Samples(double seconds) const { return static_cast<uint32_t>(seconds * mRate); }
    uint32_t NoiseOffset();

    const OrganSettings& mSettings;
    RandomGenerator& mRandom;
    IContactListener& mListener;
    WheelReader& mReader;
    const ContactNoise* mNoise = nullptr;
    double mRate = 44100.0;

    KeyRecord mRecords[kKeyCount];
    uint8_t mList[kKeyCount];
    int mListLength = 0;
    uint8_t mLoad[2][kWheelCount];
    double mAccumulators[2][2][kMaxContacts];

    // While every active key is held, a sample's accumulators are fixed sums of wheel levels:
    // per manual, set and footage, the wheels each key adds, in key-list order (the order of
    // the additions is that of the key-by-key rendering, so the sums come out the same).
    // Main and second levels are summed side by side; a lane without a target is dropped.
    struct SteadySum {
        double* mTarget[2];
        uint16_t mBegin;
        uint16_t mEnd;
    };
    static constexpr int kSumSlots = 2 * 2 * kMaxContacts;
    SteadySum mSteadySums[kSumSlots];
    int mSteadySumCount = 0;
    uint8_t mSteadyWheels[kSumSlots * kManualKeyCount * kMaxWheelsPerContact];
    bool mListsValid = false;
    bool mSteadySumsOn = true;

    // A run's accumulators, each over the samples of the run (those no sum targets stay 0);
    // the tone mix reads the current sample's column.
    static constexpr int kAccumulatorCount = 2 * 2 * kMaxContacts;
    static constexpr int kRunRow = WheelReader::kRunLength + 4;
    int mRunCount = 0;
    int mRunPosition = 0;
    bool mImagesStale = true;
    const double* mAccumulatorView = &mAccumulators[0][0][0];
    int mAccumulatorStride = 1;
    alignas(32) double mRunImages[kAccumulatorCount][kRunRow] = {};
    uint8_t mAgedPosition[2][kManualKeyCount];
};

} // namespace Processor
} // namespace Tessoly
