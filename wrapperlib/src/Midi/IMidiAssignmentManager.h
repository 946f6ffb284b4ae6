#pragma once
// The MIDI-learn and MIDI controller assignment operations of the edit controller, on top of
// its named MIDI configurations.
#include "wrapperlib/src/Midi/MidiConfigManager.h"

#include <cstdint>

namespace Tessoly {
namespace WrapperLib {

class IMidiAssignmentManager : public MidiConfigManager {
public:
    // A click on a widget while learning: selects its parameter (or removes its assignment).
    virtual void SetLastSelectedParameterId(uint32_t paramId, bool unassign, void* context) = 0;
    virtual bool IsMidiAssignOn() = 0;
    // The first (channel, then controller) entry of the current configuration holding the id;
    // -1 with controller and channel -1 when none.
    virtual int32_t GetMIDICCAssignedToParam(int32_t paramId, int32_t& controller, int32_t& channel) = 0;
    virtual void SetMIDICCAssignedFlag(bool assigned, int32_t controller, int32_t channel) = 0;
    // controller -1 removes the parameter's first assignment.
    virtual bool SetMIDICCAssigned(int32_t paramId, int32_t controller, int32_t channel) = 0;
    virtual bool IsBankSelectController(int32_t controller, int32_t value) = 0;
};

} // namespace WrapperLib
} // namespace Tessoly
