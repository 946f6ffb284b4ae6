/*
 * Sorts the MIDI messages of one block into VST3 events and parameter changes. Convert walks the
 * block and counts the results; for each message Translate either fills an event and leaves the
 * controller number at -1, or sets that number and a value from 0 to 1. The number and the channel
 * then select a parameter id in the assignment table, the only state kept. Its entries are
 * separate atomics, so a block converted during an update may see old and new assignments side by
 * side.
 */
#include "platform/vst2/Vst2MidiInput.h"

#include "platform/vst3/host/ParameterChanges.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst2 {

static_assert(std::atomic<ParamID>::is_always_lock_free, "the audio thread reads the table without locks");

namespace {

// One MIDI message as a VST3 event (notes, poly pressure) or as a controller value (control
// changes, channel pressure, pitch bend: `controller` >= 0); false for the messages not taken.
bool Translate(const VstMidiEvent* midi, int32 offset, Event& e, int& controller, double& value)
{
    const auto status = static_cast<unsigned char>(midi->midiData[0]);
    // The status byte carries two things: 0x93 is kind 0x90, a note-on, on channel 3 counted from
    // 0.
    const int kind = status & 0xF0;
    const auto channel = static_cast<int16>(status & 0x0F);
    // The mask keeps data bytes within 0..127, so a control change stays inside its table row and
    // the divisions below never exceed 1.
    const int d1 = midi->midiData[1] & 0x7F;
    const int d2 = midi->midiData[2] & 0x7F;
    // Clears the fields no case sets, such as the bus index.
    std::memset(&e, 0, sizeof(e));
    e.sampleOffset = offset;
    e.flags = (midi->flags & kVstMidiEventIsRealtime) ? Event::kIsLive : 0;
    controller = -1;
    value = 0.0;
    switch (kind) {
    case 0x90:
        if (d2 > 0) {
            e.type = Event::kNoteOnEvent;
            e.noteOn.channel = channel;
            e.noteOn.pitch = static_cast<int16>(d1);
            e.noteOn.velocity = static_cast<float>(d2) / 127.f;
            e.noteOn.tuning = static_cast<float>(midi->detune);
            e.noteOn.length = std::max<VstInt32>(midi->noteLength, 0);
            // No note id is given, so notes are told apart by channel and pitch.
            e.noteOn.noteId = -1;
            break;
        }
        // A note-on of velocity 0 is a note-off in MIDI.
        e.type = Event::kNoteOffEvent;
        e.noteOff.channel = channel;
        e.noteOff.pitch = static_cast<int16>(d1);
        e.noteOff.velocity = 0.f;
        e.noteOff.noteId = -1;
        break;
    case 0x80:
        e.type = Event::kNoteOffEvent;
        e.noteOff.channel = channel;
        e.noteOff.pitch = static_cast<int16>(d1);
        e.noteOff.velocity = static_cast<float>(d2) / 127.f;
        e.noteOff.noteId = -1;
        break;
    case 0xA0:
        e.type = Event::kPolyPressureEvent;
        e.polyPressure.channel = channel;
        e.polyPressure.pitch = static_cast<int16>(d1);
        e.polyPressure.pressure = static_cast<float>(d2) / 127.f;
        e.polyPressure.noteId = -1;
        break;
    case 0xB0:
        // From here on the event is left without a type; the caller looks at controller and value
        // instead.
        controller = d1;
        value = d2 / 127.0;
        break;
    case 0xD0:
        controller = Vst2MidiInput::kChannelPressure;
        // Channel pressure has a single data byte, so the value is in d1 and not in d2.
        value = d1 / 127.0;
        break;
    case 0xE0:
        controller = Vst2MidiInput::kPitchBend;
        // The second byte holds the upper seven of 14 bits. The centre, bytes 0 and 64, gives 8192
        // / 16383, just over 0.5, and 127 with 127 gives exactly 1.
        value = ((d2 << 7) | d1) / 16383.0;
        break;
    default: return false; // program change, system messages
    }

    return true;
}

} // namespace

// Zero can be a real parameter id, so empty entries must be written as kNoParamId before the first
// lookup.
Vst2MidiInput::Vst2MidiInput() { ClearAssignments(); }

void Vst2MidiInput::SetAssignment(int channel, int controller, ParamID id)
{
    if (channel < 0 || channel >= kChannels || controller < 0 || controller >= kControllers)
        return;
    // Relaxed order is enough because an entry stands alone and announces no other data.
    mTable[channel][controller].store(id, std::memory_order_relaxed);
}

ParamID Vst2MidiInput::GetAssignment(int channel, int controller) const
{
    if (channel < 0 || channel >= kChannels || controller < 0 || controller >= kControllers)
        return kNoParamId;
    return mTable[channel][controller].load(std::memory_order_relaxed);
}

void Vst2MidiInput::ClearAssignments()
{
    for (auto& channel : mTable)
        for (auto& entry : channel)
            entry.store(kNoParamId, std::memory_order_relaxed);
}

Vst2MidiInput::Result Vst2MidiInput::Convert(const VstEvents& events, IEventList& out,
                                             Tessoly::Vst3::Host::ParameterChanges& changes, MappedChangeSink sink,
                                             void* context) const
{
    Result result;
    for (VstInt32 i = 0; i < events.numEvents; ++i) {
        const VstEvent* raw = events.events[i];
        // The type is checked before the cast below, since only a MIDI record has the bytes
        // Translate reads. Skipped entries do not count as dropped.
        if (!raw || raw->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(raw);
        const int32 offset = std::max<VstInt32>(midi->deltaFrames, 0);
        Event e;
        int controller = -1;
        double value = 0.0;
        if (!Translate(midi, offset, e, controller, value))
            continue;
        if (controller < 0) {
            if (out.addEvent(e) == kResultOk)
                ++result.events;
            else
                ++result.dropped;
            continue;
        }
        // Translate stores the channel only inside note and pressure events, so it is taken from
        // the status byte again.
        const int channel = static_cast<unsigned char>(midi->midiData[0]) & 0x0F;
        const ParamID id = mTable[channel][controller].load(std::memory_order_relaxed);
        // A controller without an assignment is no loss and is left out of the counts.
        if (id == kNoParamId)
            continue;
        if (changes.AddChange(id, offset, value))
            ++result.changes;
        else
            ++result.dropped;
        // Called even when the change list was full, so the controller side still learns a value
        // the processor missed.
        if (sink)
            sink(context, id, value);
    }
    return result;
}

} // namespace Tessoly::Vst2
