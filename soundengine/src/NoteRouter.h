// Which section and key a MIDI note reaches: by channel, by split points or all to one
// section, then transposed. Holds the routing quantities the parameters set.
#pragma once

#include <cstdint>

namespace Tessoly {
namespace Processor {

class NoteRouter {
public:
    enum Mode { kByChannel = 0, kBySplit = 1, kAllBass = 2, kAllLower = 3, kAllUpper = 4 };
    static constexpr int kAnyChannel = -1;
    static constexpr int kNoSplit = -1;
    static constexpr int kAboveAll = 128;

    // Any channel everywhere, no splits, no transposition.
    void Reset();

    // Setters return true when the decoded quantity changed (the caller then releases all keys).
    bool SetMode(int mode);
    bool SetChannel(int selector, int channel); // selector 0 global, 1 upper, 2 lower, 3 bass
    bool SetSplit(int which, int note);         // which 0 upper, 1 lower
    bool SetTranspose(int section, int semitones);

    int ModeValue() const { return mMode; }
    int Channel(int selector) const { return mChannel[selector]; }
    int Split(int which) const { return mSplit[which]; }
    int Transpose(int section) const { return mTranspose[section]; }

    // Whether the global channel selector lets a message of this channel through.
    bool Accepts(int channel) const { return mChannel[0] < 0 || mChannel[0] == channel; }

    // Section (0 upper, 1 lower, 2 bass) and key for a note, or false when it maps to no key.
    bool Route(int channel, int note, int& section, int& key) const;

private:
    int mMode = kByChannel;
    int mChannel[4] = {kAnyChannel, kAnyChannel, kAnyChannel, kAnyChannel};
    int mSplit[2] = {kNoSplit, kNoSplit};
    int mTranspose[3] = {0, 0, 0};
};

} // namespace Processor
} // namespace Tessoly
