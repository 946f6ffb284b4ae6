/*
 * Stores events in the order they are added, in slots allocated once by the constructor. AddNoteOn
 * and AddNoteOff build a complete event and pass it through addEvent, so the capacity is checked
 * in one place. Nothing sorts by sampleOffset, so a caller who needs time order must add in that
 * order.
 */
#include "platform/vst3/host/EventList.h"

#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst3::Host {

// At least one slot exists, even for a capacity of 0 or less.
EventList::EventList(int32 capacity) : mEvents(static_cast<size_t>(capacity > 0 ? capacity : 1)) {}

tresult PLUGIN_API EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= mCount)
        return kInvalidArgument;
    e = mEvents[static_cast<size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Event& e)
{
    if (mCount >= static_cast<int32>(mEvents.size()))
        return kOutOfMemory;
    mEvents[static_cast<size_t>(mCount++)] = e;
    return kResultOk;
}

bool EventList::AddNoteOn(int32 offset, int16 channel, int16 pitch, float velocity)
{
    Event e;
    // Not every field is set below; zeroing keeps stack leftovers out of the list.
    std::memset(&e, 0, sizeof(e));
    e.type = Event::kNoteOnEvent;
    e.sampleOffset = offset;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    // -1 marks a note without an ID of its own.
    e.noteOn.noteId = -1;
    return addEvent(e) == kResultOk;
}

bool EventList::AddNoteOff(int32 offset, int16 channel, int16 pitch, float velocity)
{
    Event e;
    std::memset(&e, 0, sizeof(e));
    e.type = Event::kNoteOffEvent;
    e.sampleOffset = offset;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = -1;
    return addEvent(e) == kResultOk;
}

tresult PLUGIN_API EventList::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IEventList)
    QUERY_INTERFACE(iid, obj, IEventList::iid, IEventList)
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Tessoly::Vst3::Host
