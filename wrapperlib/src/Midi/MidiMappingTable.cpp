/*
 * Precomputes, per helper, what a controller move does, so that Apply only reads one entry and
 * does arithmetic. Build fills every entry, or FromBytes takes over a table made by ToBytes; until
 * then no helper has a target.
 */
#include "wrapperlib/src/Midi/MidiMappingTable.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace Tessoly {
namespace WrapperLib {

namespace {
constexpr uint32_t kMagic = 0x5A4D4D54; // "ZMMT"
static_assert(std::is_trivially_copyable<MidiMappingTable::Entry>::value, "entries travel as bytes");
} // namespace

void MidiMappingTable::Build(const MidiAssignmentConfig& config, int32_t channelItem)
{
    for (uint32_t k = 0; k < kHelpers; ++k) {
        // Helper 300 is controller 44 on channel 2. The 128 controllers here leave out aftertouch
        // and pitch bend, which the configuration's 130 include.
        const auto cc = static_cast<int32_t>(k % kControllers);
        const auto ch = static_cast<int32_t>(k / kControllers);
        Entry& e = mEntries[k];
        e = Entry{};
        // Item 3 accepts channel 2 only.
        const bool filtered = channelItem != 0 && channelItem != ch + 1;
        const bool bankSelect = cc == 0 || cc == 32;
        e.mIgnored = filtered || bankSelect ? 1 : 0;
        const MidiAssignment* a = config.GetEntry(cc, ch);
        if (a == nullptr || !a->mAssigned || a->mParamId < 0)
            continue;
        e.mTarget = a->mParamId;
        e.mMin = static_cast<float>(a->mMin) / 127.f;
        e.mMax = static_cast<float>(a->mMax) / 127.f;
        e.mRelative = a->mRelative == 1 ? 1 : 0;
    }
}

bool MidiMappingTable::Apply(uint32_t helper, float value, float current, uint32_t& target, float& result) const
{
    if (helper >= kHelpers || !std::isfinite(value))
        return false;
    const Entry& e = mEntries[helper];
    if (e.mIgnored != 0 || e.mTarget < 0)
        return false;
    target = static_cast<uint32_t>(e.mTarget);
    if (e.mRelative == 0) {
        result = e.mMin + value * (e.mMax - e.mMin);
        return true;
    }
    if (!std::isfinite(current))
        return false;
    // A helper value of 0.5 is the rest position. With the range 0 to 1 and current 0.5, a value
    // of 0.75 gives 0.75; the result is then held within the range.
    result = current + (value - 0.5f) * (e.mMax - e.mMin);
    if (result < e.mMin)
        result = e.mMin;
    if (result > e.mMax)
        result = e.mMax;
    return true;
}

std::vector<uint8_t> MidiMappingTable::ToBytes() const
{
    std::vector<uint8_t> bytes(sizeof(kMagic) + sizeof(mEntries));
    std::memcpy(bytes.data(), &kMagic, sizeof(kMagic));
    // The entries travel in memory layout, so both sides need the same struct and byte order.
    std::memcpy(bytes.data() + sizeof(kMagic), mEntries, sizeof(mEntries));
    return bytes;
}

bool MidiMappingTable::FromBytes(const void* data, size_t size)
{
    uint32_t magic = 0;
    if (data == nullptr || size != sizeof(kMagic) + sizeof(mEntries))
        return false;
    std::memcpy(&magic, data, sizeof(magic));
    if (magic != kMagic)
        return false;
    std::memcpy(mEntries, static_cast<const uint8_t*>(data) + sizeof(kMagic), sizeof(mEntries));
    return true;
}

} // namespace WrapperLib
} // namespace Tessoly
