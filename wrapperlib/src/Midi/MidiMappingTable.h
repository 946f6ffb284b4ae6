#pragma once
// What a mapped MIDI controller does when it reaches the audio processor: one entry per helper
// parameter (16 channels x 128 controllers) with the assigned parameter, its range and relative
// flag, the channel filter and the bank selects already folded in. The controller builds it from
// the current MIDI configuration and sends it to the processor as bytes; applying a move needs
// no allocation, no lock and nothing else of the controller.
#include "wrapperlib/src/Midi/MidiAssignmentConfig.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

class MidiMappingTable {
public:
    static constexpr uint32_t kControllers = 128;
    static constexpr uint32_t kHelpers = kNbChannels * kControllers;

    struct Entry {
        int32_t mTarget = -1;  // the assigned parameter, -1 for none
        float mMin = 0.f;      // 0..1
        float mMax = 0.f;      // 0..1
        uint8_t mRelative = 0; // moves the target by (value - 0.5) of its range
        uint8_t mIgnored = 0;  // a filtered channel or a bank select: no move, no learn
        uint8_t mPadding[2] = {};
    };

    // Helper k is controller k mod 128 on channel k div 128. `channelItem` is the channel
    // filter's item: 0 accepts every channel, k only channel k - 1.
    void Build(const MidiAssignmentConfig& config, int32_t channelItem);

    // The target's value after helper value `value` (0..1), given the target's current value;
    // false when the helper moves nothing.
    bool Apply(uint32_t helper, float value, float current, uint32_t& target, float& result) const;
    bool IsIgnored(uint32_t helper) const { return helper >= kHelpers || mEntries[helper].mIgnored != 0; }
    const Entry& GetEntry(uint32_t helper) const { return mEntries[helper]; }

    std::vector<uint8_t> ToBytes() const;
    // False, and nothing changed, unless the bytes are a whole table.
    bool FromBytes(const void* data, size_t size);

private:
    Entry mEntries[kHelpers];
};

} // namespace WrapperLib
} // namespace Tessoly
