/*
 * Turns a MIDI channel and note into an organ section and key, using a mode, channel selectors,
 * split points and transpositions. The setters compare before storing and report a change, because
 * keys already down were routed by the old values. Route reads that state without altering it.
 */
#include "soundengine/src/NoteRouter.h"

#include "soundengine/src/OrganSettings.h"
#include "soundengine/src/data/ContactTables.h"

namespace Tessoly {
namespace Processor {

// The mode is left as it was.
void NoteRouter::Reset()
{
    for (int& c : mChannel)
        c = kAnyChannel;
    mSplit[0] = mSplit[1] = kNoSplit;
    mTranspose[0] = mTranspose[1] = mTranspose[2] = 0;
}

bool NoteRouter::SetMode(int mode)
{
    if (mode == mMode)
        return false;
    mMode = mode;
    return true;
}

bool NoteRouter::SetChannel(int selector, int channel)
{
    if (mChannel[selector] == channel)
        return false;
    mChannel[selector] = channel;
    return true;
}

// With the upper split off and a lower split set, no note reaches the upper manual (128);
// once the lower split goes off as well, the upper one returns to off.
bool NoteRouter::SetSplit(int which, int note)
{
    int upper = which == 0 ? note : mSplit[0];
    const int lower = which == 1 ? note : mSplit[1];
    // With the upper split off and the lower at 48, upper becomes 128: notes below 48 go to the
    // bass and the rest, up to 127, to the lower manual.
    if (upper == kNoSplit && lower >= 0)
        upper = kAboveAll;
    else if (upper >= kAboveAll && lower == kNoSplit)
        upper = kNoSplit;
    if (upper == mSplit[0] && lower == mSplit[1])
        return false;
    mSplit[0] = upper;
    mSplit[1] = lower;
    return true;
}

bool NoteRouter::SetTranspose(int section, int semitones)
{
    if (mTranspose[section] == semitones)
        return false;
    mTranspose[section] = semitones;
    return true;
}

bool NoteRouter::Route(int channel, int note, int& section, int& key) const
{
    switch (mMode) {
    case kByChannel: {
        section = -1;
        // The first match wins, in the order upper, lower, bass, so an upper section set to any
        // channel takes every note.
        for (int s = kUpper; s <= kBass; ++s) {
            if (mChannel[1 + s] < 0 || mChannel[1 + s] == channel) {
                section = s;
                break;
            }
        }
        if (section < 0)
            return false;
        break;
    }
    case kBySplit:
        // With both splits at -1 each note passes this test and plays the upper manual.
        if (note >= mSplit[0])
            section = kUpper;
        else if (note < mSplit[1])
            section = kBass;
        else
            section = kLower;
        break;
    case kAllBass: section = kBass; break;
    case kAllLower: section = kLower; break;
    default: section = kUpper; break;
    }
    // Untransposed, note 36 is key 0 and note 84 is key 48, the top of a manual. Both outputs are
    // written even when the result is false.
    key = note + mTranspose[section] - 36;
    const int keys = section == kBass ? kBassKeyCount : kManualKeyCount;
    return key >= 0 && key < keys;
}

} // namespace Processor
} // namespace Tessoly
