/*
 * Translates the MIDI packets of an AAX block into VST3 input for one part of that block.
 * PushInputMidiEvents selects the packets by time, unpacks each into a Packet and dispatches on
 * the message kind. Notes and poly pressure become events, while controllers, pitch bend, channel
 * pressure and program changes become parameter changes, since VST3 has no input events for them.
 * Those changes meet in AddChange, which checks the parameter and feeds both the processor's
 * change list and the ring for the controller. Null targets are skipped, so a plug-in without an
 * event input still gets its parameter changes.
 */
#include "plugbridge/src/vst3/CHandleMidi.h"

#include "plugbridge/src/vst3/ChangeRing.h"

#include "basictools/CLog.h"
#include "platform/vst3/host/EventList.h"
#include "platform/vst3/host/ParameterChanges.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"

#include <algorithm>

namespace Tessoly::Plugbridge {

using namespace Steinberg;

namespace {

constexpr unsigned char kDataMask = 0x7F;
constexpr unsigned char kStatusBit = 0x80;
constexpr float kSevenBitScale = 1.f / 127.f;
// The largest value two 7-bit data bytes can form: 127 * 128 + 127.
constexpr double kFourteenBitMax = 16383.0;

// One channel message, unpacked. The channel is 0 to 15, kind is the status byte without its
// channel, and offset counts from the start of the current part, not of the AAX block.
struct Packet {
    int16 channel;
    unsigned char kind;
    unsigned char d1, d2; // masked to 7 bits before any use
    int32 offset;
    bool live;
};

Vst::Event MakeEvent(const Packet& p, Vst::Event::EventTypes type)
{
    Vst::Event e{};
    e.busIndex = 0;
    e.sampleOffset = p.offset;
    e.ppqPosition = 0;
    e.flags = p.live ? Vst::Event::kIsLive : 0;
    e.type = type;
    return e;
}

void AddNote(const Packet& p, const MidiTargets& t, bool on)
{
    if (t.events == nullptr)
        return;
    Vst::Event e = MakeEvent(p, on ? Vst::Event::kNoteOnEvent : Vst::Event::kNoteOffEvent);
    // Maps 0..127 onto 0..1, so a velocity of 100 becomes about 0.787.
    const float velocity = static_cast<float>(p.d2) * kSevenBitScale;
    if (on) {
        CLog::GetInstance()->Debug("midi", "CHandleMidi::PushInputMidiEvents kNoteOn - pitch:", static_cast<int>(p.d1));
        // The -1 is VST3's value for no note id, so the plug-in matches a note-off to its note by
        // channel and pitch.
        e.noteOn = {p.channel, static_cast<int16>(p.d1), 0.f, velocity, 0, -1};
    } else {
        CLog::GetInstance()->Debug("midi",
                                   "CHandleMidi::PushInputMidiEvents kNoteOff - pitch:", static_cast<int>(p.d1));
        e.noteOff = {p.channel, static_cast<int16>(p.d1), velocity, -1, 0.f};
    }
    t.events->addEvent(e);
}

void AddPolyPressure(const Packet& p, const MidiTargets& t)
{
    CLog::GetInstance()->Debug("midi", "CHandleMidi::PushInputMidiEvents kPolyPressure");
    if (t.events == nullptr)
        return;
    Vst::Event e = MakeEvent(p, Vst::Event::kPolyPressureEvent);
    e.polyPressure = {p.channel, static_cast<int16>(p.d1), static_cast<float>(p.d2) * kSevenBitScale, -1};
    t.events->addEvent(e);
}

// A change of a parameter in this block, passed on to the controller as well.
void AddChange(int32 parameter, double value, const Packet& p, const MidiTargets& t)
{
    // The parameter is both an id and an index here, so it has to lie below the parameter count.
    // This also drops negative table entries.
    if (parameter < 0 || parameter >= t.parameterCount || t.changes == nullptr)
        return;
    t.changes->AddChange(static_cast<Vst::ParamID>(parameter), p.offset, value);
    // The controller is not called from here because this runs on the audio thread; the ring
    // carries the change over to it.
    if (t.controllerRing != nullptr)
        t.controllerRing->Push({static_cast<uint32>(parameter), value, p.offset});
}

int32 TableEntry(const Packet& p, const MidiTargets& t, int entry)
{
    // The channel comes from four bits and a controller number from seven, so both stay within
    // 0..15 and 0..127. Without tables the answer is kNoParameter, which the callers treat as
    // nothing to do.
    return t.tables != nullptr ? (*t.tables)[static_cast<size_t>(p.channel)][static_cast<size_t>(entry)] : kNoParameter;
}

void AddController(const Packet& p, const MidiTargets& t)
{
    // Traces of ordinary input, at "debug": on the audio thread an enabled line would allocate.
    if (t.tables == nullptr) {
        CLog::GetInstance()->Debug("midi", "CHandleMidi::PushInputMidiEvents Input Controller Event - channel empty");
        return;
    }
    const int32 parameter = TableEntry(p, t, p.d1);
    if (parameter == kNoParameter) {
        CLog::GetInstance()->Debug("midi", "CHandleMidi::PushInputMidiEvents Param not define");
        return;
    }
    const double value = static_cast<double>(static_cast<float>(p.d2) * kSevenBitScale);
    CLog::GetInstance()->Debug("midi", "CHandleMidi::PushInputMidiEvents kController AddPoint index ", parameter,
                               " - value ", value, " timestamp ", p.offset);
    AddChange(parameter, value, p, t);
}

void AddPitchBend(const Packet& p, const MidiTargets& t)
{
    CLog::GetInstance()->Debug("midi", "CHandleMidi::PushInputMidiEvents kPitchBendStatus");
    const int32 parameter = TableEntry(p, t, kPitchBendEntry);
    if (parameter != kNoParameter)
        AddChange(parameter, (p.d2 * 128 + p.d1) / kFourteenBitMax, p, t);
}

void AddChannelPressure(const Packet& p, const MidiTargets& t)
{
    CLog::GetInstance()->Debug("midi", "CHandleMidi::PushInputMidiEvents kAfterTouchStatus");
    const int32 parameter = TableEntry(p, t, kChannelPressureEntry);
    if (parameter != kNoParameter)
        AddChange(parameter, static_cast<double>(static_cast<float>(p.d1) * kSevenBitScale), p, t);
}

void AddProgramChange(const Packet& p, const MidiTargets& t)
{
    CLog::GetInstance()->Debug("midi", "CHandleMidi::PushInputMidiEvents kProgramChangeStatus");
    if (t.programChange == nullptr || t.controller == nullptr)
        return;
    const int32 parameter = t.programChange[p.channel];
    if (parameter < 0 || parameter >= t.parameterCount)
        return;
    Vst::ParameterInfo info{};
    // A program number needs a stepped parameter to land on, and one beyond the last step is
    // dropped rather than clamped. With a step count of 4, program 3 becomes 0.75 and program 5 is
    // ignored.
    if (t.controller->getParameterInfo(parameter, info) != kResultOk || info.stepCount <= 0 || p.d1 > info.stepCount)
        return;
    AddChange(parameter, static_cast<double>(p.d1) / info.stepCount, p, t);
}

} // namespace

// Handles the packets whose time lies in begin up to but not including end, both counted from the
// start of the AAX block. Adjoining ranges over the whole block therefore deliver a packet once.
void CHandleMidi::PushInputMidiEvents(const AAX_CMidiStream* stream, const MidiTargets& targets, uint32_t begin,
                                      uint32_t end, uint32_t blockLength)
{
    // A zero length has to stop here, since blockLength - 1 below would wrap around to the largest
    // unsigned value.
    if (stream == nullptr || stream->mBuffer == nullptr || blockLength == 0)
        return;
    for (uint32_t i = 0; i < stream->mBufferSize; ++i) {
        const AAX_CMidiPacket& packet = stream->mBuffer[i];
        // A packet stamped past the block is moved to its last sample; otherwise no part would
        // pick it up. In a block of 1100, a stamp of 1500 becomes 1099, which is offset 75 in a
        // part starting at 1024.
        const uint32_t at = std::min(packet.mTimestamp, blockLength - 1);
        const unsigned char status = packet.mData[0];
        if (at < begin || at >= end || (status & kStatusBit) == 0)
            continue;
        const Packet p{static_cast<int16>(status & 0x0F),
                       static_cast<unsigned char>(status & 0xF0),
                       static_cast<unsigned char>(packet.mData[1] & kDataMask),
                       static_cast<unsigned char>(packet.mData[2] & kDataMask),
                       static_cast<int32>(at - begin),
                       packet.mIsImmediate};
        switch (p.kind) {
        case 0x80: AddNote(p, targets, false); break;
        case 0x90: AddNote(p, targets, true); break;
        case 0xA0: AddPolyPressure(p, targets); break;
        case 0xB0: AddController(p, targets); break;
        case 0xC0: AddProgramChange(p, targets); break;
        case 0xD0: AddChannelPressure(p, targets); break;
        case 0xE0: AddPitchBend(p, targets); break;
        default: break; // system messages
        }
    }
}

} // namespace Tessoly::Plugbridge
