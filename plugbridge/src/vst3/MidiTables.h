#pragma once
// The per-channel tables that map MIDI controllers (0..127, 128 channel pressure, 129 pitch
// bend) onto parameter ids, double-buffered: the main thread rebuilds the spare set and
// publishes it; the audio thread takes one set for a whole block and the main thread never
// writes a set a block still reads.
#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace Tessoly::Plugbridge {

constexpr int kMidiChannels = 16;
constexpr int kMidiTableEntries = 130;
constexpr int kChannelPressureEntry = 128;
constexpr int kPitchBendEntry = 129;
constexpr int32_t kNoParameter = -1;

using MidiTable = std::array<std::array<int32_t, kMidiTableEntries>, kMidiChannels>;

class MidiTables {
public:
    // Main thread: the set to fill, then Publish().
    MidiTable& BeginUpdate()
    {
        const int active = mActive.load();
        const int spare = active < 0 ? 0 : 1 - active;
        while (mReading.load() == spare)
            std::this_thread::yield();
        mWriting = spare;
        return mSets[static_cast<size_t>(spare)];
    }
    void Publish() { mActive.store(mWriting); }

    // Audio thread: the set for this block, null when none was ever built; then Release().
    const MidiTable* Acquire()
    {
        int set = -1;
        for (;;) {
            set = mActive.load();
            mReading.store(set);
            if (mActive.load() == set)
                break;
        }
        return set >= 0 ? &mSets[static_cast<size_t>(set)] : nullptr;
    }
    void Release() { mReading.store(-1); }

private:
    std::array<MidiTable, 2> mSets{};
    std::atomic<int> mActive{-1};
    std::atomic<int> mReading{-1};
    int mWriting = 0;
};

} // namespace Tessoly::Plugbridge
