#pragma once
// Turns the MIDI events a VST2 host sends into what a VST3 processor takes: notes and poly
// pressure become events, controllers, channel pressure and pitch bend become changes of the
// parameters the controller maps them to (IMidiMapping), kept in a table the audio thread reads.
#include "platform/vst2/Vst2Abi.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <atomic>

namespace Tessoly::Vst3::Host {
class ParameterChanges;
}

namespace Tessoly::Vst2 {

class Vst2MidiInput {
public:
    static constexpr int kChannels = 16;
    // 0..127 are controllers, then channel pressure and pitch bend, as IMidiMapping numbers them.
    static constexpr int kControllers = 130;
    static constexpr int kChannelPressure = 128;
    static constexpr int kPitchBend = 129;

    // Receives each mapped change as well, so it can reach the controller later.
    using MappedChangeSink = void (*)(void* context, Steinberg::Vst::ParamID id, double value);

    struct Result {
        int events = 0;  // notes and pressures added
        int changes = 0; // mapped parameter changes added
        int dropped = 0; // lost because a list was full
    };

    Vst2MidiInput();

    // The table; written on the UI thread while the audio thread may read it, entry by entry.
    void SetAssignment(int channel, int controller, Steinberg::Vst::ParamID id);
    Steinberg::Vst::ParamID GetAssignment(int channel, int controller) const;
    void ClearAssignments();

    // Audio thread; allocates nothing. Sample offsets are the events' delta frames (negative ones
    // become 0); system messages, program changes and sysex are ignored.
    Result Convert(const VstEvents& events, Steinberg::Vst::IEventList& out,
                   Tessoly::Vst3::Host::ParameterChanges& changes, MappedChangeSink sink, void* context) const;

private:
    std::atomic<Steinberg::Vst::ParamID> mTable[kChannels][kControllers];
};

} // namespace Tessoly::Vst2
