/*
 * Stores assignments in one flat array and reaches them by controller and channel. Each access by
 * pair goes through GetControllerIndex, and a pair outside the table comes back as a null entry,
 * which setters skip and getters answer with a neutral value. An entry must be assigned before its
 * range or relative flag is set, because assigning resets both. Removing an assignment lowers its
 * flag only, so the remaining fields outlive it.
 */
#include "wrapperlib/src/Midi/MidiAssignmentConfig.h"

#include "basictools/CLog.h"
#include "basictools/math/MappingTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tessoly {
namespace WrapperLib {

MidiAssignmentConfig::MidiAssignmentConfig() { Clear(); }

bool MidiAssignmentConfig::IsInTable(int32_t controller, int32_t channel)
{
    return controller >= 0 && controller < kNbControllersPerChannel && channel >= 0 && channel < kNbChannels;
}

int32_t MidiAssignmentConfig::GetControllerIndex(int32_t inMidiCC, int32_t channel)
{
    ZEM_ASSERT_LOG_ONLY(inMidiCC >= 0 && inMidiCC < kNbControllersPerChannel, "internal", "out of range CC");
    ZEM_ASSERT_LOG_ONLY(channel >= 0 && channel < kNbChannels, "internal", "out of range channel");
    if (!IsInTable(inMidiCC, channel))
        return -1;
    // Controller 7 on channel 2 gives 7 + 2 x 130 = 267; pitch bend on channel 15 gives 129 + 1950
    // = 2079, the last entry.
    const int32_t result = inMidiCC + channel * kNbControllersPerChannel;
    ZEM_ASSERT_LOG_ONLY(result >= 0 && result < kNbAssignableControllers, "internal", "out of range controller index");
    return result;
}

MidiAssignment* MidiAssignmentConfig::Entry(int32_t controller, int32_t channel)
{
    const int32_t index = GetControllerIndex(controller, channel);
    return index < 0 ? nullptr : &mEntries[index];
}

const MidiAssignment* MidiAssignmentConfig::GetEntry(int32_t controller, int32_t channel) const
{
    const int32_t index = GetControllerIndex(controller, channel);
    return index < 0 ? nullptr : &mEntries[index];
}

uint32_t MidiAssignmentConfig::ToMidiValue(float normalised)
{
    // Written as a negated test so that NaN also ends here; it would pass a plain <= 0 check and
    // then reach a cast whose result is undefined.
    if (!(normalised > 0.f))
        return 0;
    if (normalised >= 1.f)
        return 127;
    // The small allowance lets a value written back with six decimals (95/127 is written as
    // 0.748031) find its MIDI value again instead of dropping one step per save and load.
    return std::min(127u, static_cast<uint32_t>(static_cast<double>(normalised) * 127.0 + 1e-3));
}

void MidiAssignmentConfig::SetAssignment(int32_t controller, int32_t channel, int32_t paramId)
{
    if (MidiAssignment* e = Entry(controller, channel)) {
        e->mAssigned = true;
        e->mParamId = paramId;
        e->mRelative = 0;
        e->mMin = 0;
        e->mMax = 127;
    }
}

// The parameter id, range and relative flag stay in the entry, so raising the flag again through
// SetAssignedFlag restores the old assignment.
void MidiAssignmentConfig::ClearAssignment(int32_t controller, int32_t channel)
{
    SetAssignedFlag(controller, channel, false);
}

void MidiAssignmentConfig::SetAssignedFlag(int32_t controller, int32_t channel, bool assigned)
{
    if (MidiAssignment* e = Entry(controller, channel))
        e->mAssigned = assigned;
}

int32_t MidiAssignmentConfig::GetParamId(int32_t controller, int32_t channel) const
{
    const MidiAssignment* e = GetEntry(controller, channel);
    return e != nullptr && e->mAssigned ? e->mParamId : -1;
}

bool MidiAssignmentConfig::IsAssigned(int32_t controller, int32_t channel) const
{
    const MidiAssignment* e = GetEntry(controller, channel);
    return e != nullptr && e->mAssigned;
}

bool MidiAssignmentConfig::IsRelative(int32_t controller, int32_t channel) const
{
    const MidiAssignment* e = GetEntry(controller, channel);
    return e != nullptr && e->mRelative == 1;
}

void MidiAssignmentConfig::SetRelative(int32_t controller, int32_t channel, bool relative)
{
    if (MidiAssignment* e = Entry(controller, channel))
        e->mRelative = relative ? 1 : 0;
}

// The stored range is returned whether or not the entry is assigned; test IsAssigned first when
// that matters.
float MidiAssignmentConfig::GetMin(int32_t controller, int32_t channel) const
{
    const MidiAssignment* e = GetEntry(controller, channel);
    return e == nullptr ? 0.f : MappingTools::Normalize(static_cast<float>(e->mMin), 0.f, 127.f);
}

float MidiAssignmentConfig::GetMax(int32_t controller, int32_t channel) const
{
    const MidiAssignment* e = GetEntry(controller, channel);
    return e == nullptr ? 0.f : MappingTools::Normalize(static_cast<float>(e->mMax), 0.f, 127.f);
}

void MidiAssignmentConfig::SetMinMax(int32_t controller, int32_t channel, float minimum, float maximum)
{
    if (MidiAssignment* e = Entry(controller, channel)) {
        e->mMin = ToMidiValue(minimum);
        e->mMax = ToMidiValue(maximum);
    }
}

void MidiAssignmentConfig::SetName(const std::string& name)
{
    // Zeroing first and copying at most 127 bytes leaves a terminator in the buffer, which strcmp
    // and GetName depend on.
    std::memset(mName, 0, sizeof(mName));
    std::memcpy(mName, name.data(), std::min(name.size(), kNameSize - 1));
}

void MidiAssignmentConfig::Clear()
{
    std::memset(mName, 0, sizeof(mName));
    // Default entries have a 0 to 0 range, unlike the 0 to 127 that SetAssignment gives.
    for (MidiAssignment& e : mEntries)
        e = MidiAssignment();
}

// Fields are compared one by one because the padding after the bool has no defined content.
// Unassigned entries count too: a cleared assignment can still differ from an entry that was never
// set.
bool MidiAssignmentConfig::operator==(const MidiAssignmentConfig& other) const
{
    if (std::strcmp(mName, other.mName) != 0)
        return false;
    for (int32_t i = 0; i < kNbAssignableControllers; ++i) {
        const MidiAssignment& a = mEntries[i];
        const MidiAssignment& b = other.mEntries[i];
        if (a.mAssigned != b.mAssigned || a.mParamId != b.mParamId || a.mRelative != b.mRelative || a.mMin != b.mMin ||
            a.mMax != b.mMax)
            return false;
    }
    return true;
}

} // namespace WrapperLib
} // namespace Tessoly
