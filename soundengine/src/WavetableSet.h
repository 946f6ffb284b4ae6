// The tone-wheel tables for one sample rate: the main set (bass pulses, a copy of the lowest
// wheels, the 84 wheels' squares), the second set (bass and wheel sawtooths) and the twelve
// octave-sum (leakage) tables. Built once per rate, read-only afterwards, so instances at the
// same rate share one set (WavetableCache).
#pragma once

#include "soundengine/src/Wavetable.h"
#include "soundengine/src/data/ToneWheelTables.h"

#include <cstdint>
#include <vector>

namespace Tessoly {
namespace Processor {

class WavetableSet {
public:
    static constexpr int kMainCount = 110;   // A0..A12 bass, A13..A25 copies, A26..A109 wheels
    static constexpr int kSecondCount = 109; // B0..B11 bass, B12..B24 copies, B25..B108 wheels
    static constexpr int kOctaveSumCount = 12;
    static constexpr int kMainWheelBase = 26;
    static constexpr int kSecondWheelBase = 25;

    explicit WavetableSet(float rate);
    ~WavetableSet();
    WavetableSet(const WavetableSet&) = delete;
    WavetableSet& operator=(const WavetableSet&) = delete;

    float Rate() const { return mRate; }
    const Wavetable& Main(int index) const { return mMain[index]; }
    const Wavetable& Second(int index) const { return mSecond[index]; }
    // Read at the positions of the pitch class's lowest wheel, so in that wheel's rows.
    const Wavetable& OctaveSum(int pitchClass) const { return mOctaveSum[pitchClass]; }
    const Wavetable& WheelMain(int wheel) const { return mMain[wheel + kMainWheelBase]; }
    const Wavetable& WheelSecond(int wheel) const { return mSecond[wheel + kSecondWheelBase]; }
    // The same samples as WheelMain without the second set, in rows of the positions one
    // output sample apart (Wavetable::Place): the reads of a run share cache lines.
    const Wavetable& WheelMainAlone(int wheel) const { return mMainAlone[wheel]; }

    // Table length of a wheel at a rate, 1 when the wheel is silent there.
    static uint32_t WheelLength(float rate, int wheel);
    // Band limit of a wheel or bass note (frequency entry) in Hz.
    static double BandLimit(int noteEntry);

private:
    struct Storage {
        std::vector<float> mSamples;
    };

    void Reserve(float rate);
    float* Carve(std::size_t floats);
    void Size(Wavetable& table, Storage& storage, uint32_t length);
    void SizeAlone(int wheel, float rate);
    // A table in `rows` rows (see Wavetable::Place).
    void SizeRows(Wavetable& table, Storage& storage, uint32_t length, uint32_t rows);
    void SizePair(Wavetable& first, Wavetable& second, Storage& storage, uint32_t length);
    void Copy(Wavetable& to, Storage& toStorage, const Wavetable& from);
    // The samples of `from` into `to`, already sized alike (nothing for a silent `to`).
    static void Fill(Wavetable& to, const Wavetable& from);
    void Mix(Wavetable& target, const Wavetable& source, double gain, uint32_t offset, double constant);
    // The steps of the construction, in their order.
    void BuildWheels(float rate);
    void CopyLowWheels();
    void BuildBassNotes(float rate);
    void MixSawtooths();
    void FilterWheels(float rate);
    void BuildOctaveSums(float rate);

    float mRate;
    // One block for every table, on huge pages where the system gives them: the voices read
    // scattered positions of ~29 MB every sample, and page walks would cost more than the
    // reads. Tables fall back to their own storage when the block cannot be had.
    float* mBlock = nullptr;
    std::size_t mBlockSize = 0;
    std::size_t mBlockUsed = 0;
    Wavetable mMain[kMainCount];
    Wavetable mSecond[kSecondCount];
    Wavetable mOctaveSum[kOctaveSumCount];
    Wavetable mMainAlone[kWheelCount];
    Storage mMainAloneStorage[kWheelCount];
    Storage mMainStorage[kMainCount];
    Storage mSecondStorage[kSecondCount];
    Storage mOctaveSumStorage[kOctaveSumCount];
};

} // namespace Processor
} // namespace Tessoly
