#pragma once
// One named MIDI controller configuration: a fixed table of 16 channels by 130 controllers
// (0-127 control changes, 128 channel aftertouch, 129 pitch bend), each entry an optional
// assignment to a parameter with its range and relative flag.
#include <cstdint>
#include <string>

namespace Tessoly {
namespace WrapperLib {

constexpr int32_t kNbChannels = 16;
constexpr int32_t kNbControllersPerChannel = 130;
constexpr int32_t kNbAssignableControllers = kNbChannels * kNbControllersPerChannel;
constexpr int32_t kControllerAftertouch = 128;
constexpr int32_t kControllerPitchBend = 129;

struct MidiAssignment {
    bool mAssigned = false;
    int32_t mParamId = 0;
    int32_t mRelative = 0;
    uint32_t mMin = 0; // MIDI value 0-127
    uint32_t mMax = 0; // MIDI value 0-127
};

class MidiAssignmentConfig {
public:
    static constexpr size_t kNameSize = 128;

    MidiAssignmentConfig();

    // controller + channel x 130; -1 (with the range assertions logged) outside the table.
    static int32_t GetControllerIndex(int32_t controller, int32_t channel);
    static bool IsInTable(int32_t controller, int32_t channel);

    // Every operation below ignores a pair outside the table (getters give "unassigned").
    void SetAssignment(int32_t controller, int32_t channel, int32_t paramId);
    void ClearAssignment(int32_t controller, int32_t channel);
    void SetAssignedFlag(int32_t controller, int32_t channel, bool assigned);
    int32_t GetParamId(int32_t controller, int32_t channel) const;
    bool IsAssigned(int32_t controller, int32_t channel) const;
    bool IsRelative(int32_t controller, int32_t channel) const;
    void SetRelative(int32_t controller, int32_t channel, bool relative);
    float GetMin(int32_t controller, int32_t channel) const;
    float GetMax(int32_t controller, int32_t channel) const;
    // Normalised 0..1 values, kept as MIDI values (whole part of value x 127).
    void SetMinMax(int32_t controller, int32_t channel, float minimum, float maximum);

    const MidiAssignment* GetEntry(int32_t controller, int32_t channel) const;
    const MidiAssignment& GetEntryAt(int32_t index) const { return mEntries[index]; }

    // The first 127 characters.
    void SetName(const std::string& name);
    std::string GetName() const { return std::string(mName); }
    bool NameEquals(const std::string& name) const { return name == mName; }
    void Clear();

    bool operator==(const MidiAssignmentConfig& other) const;
    bool operator!=(const MidiAssignmentConfig& other) const { return !(*this == other); }

    static uint32_t ToMidiValue(float normalised);

private:
    MidiAssignment* Entry(int32_t controller, int32_t channel);

    char mName[kNameSize];
    MidiAssignment mEntries[kNbAssignableControllers];
};

} // namespace WrapperLib
} // namespace Tessoly
