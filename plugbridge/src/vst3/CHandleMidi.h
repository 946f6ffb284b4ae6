#pragma once
// Turns the AAX MIDI packets of a block into VST3 events and parameter changes: notes and poly
// pressure become events; controllers, channel pressure and pitch bend go through the MIDI
// tables to their parameters; program changes to the channel's program-change parameter.
// Parameter changes are also queued for the controller (the audio thread never sets it).
#include "plugbridge/src/vst3/MidiTables.h"

#include "platform/aax/AAX.h"

#include "pluginterfaces/base/ftypes.h"

namespace Steinberg::Vst {
class IEditController;
}

namespace Tessoly::Vst3::Host {
class EventList;
class ParameterChanges;
} // namespace Tessoly::Vst3::Host

namespace Tessoly::Plugbridge {

class ChangeRing;

// Where one block's MIDI goes.
struct MidiTargets {
    Vst3::Host::EventList* events = nullptr; // null: notes are dropped
    Vst3::Host::ParameterChanges* changes = nullptr;
    ChangeRing* controllerRing = nullptr;
    const MidiTable* tables = nullptr;               // null: no MIDI mapping
    const Steinberg::int32* programChange = nullptr; // 16 entries
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::int32 parameterCount = 0;
};

class CHandleMidi {
public:
    // The packets whose timestamps fall in [begin, end) (timestamps at or past `blockLength`
    // count as its last sample), with offsets made relative to `begin`.
    static void PushInputMidiEvents(const AAX_CMidiStream* stream, const MidiTargets& targets, uint32_t begin,
                                    uint32_t end, uint32_t blockLength);
};

} // namespace Tessoly::Plugbridge
