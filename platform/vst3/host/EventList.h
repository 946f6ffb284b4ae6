/*
 * Keeps events in a vector sized once, of which the first mCount are valid; adding fills the next
 * slot and clearing only resets the count, so one list can serve block after block without
 * allocating.
 */
#pragma once
// Host-side event list of fixed capacity for a process call.
#include "pluginterfaces/vst/ivstevents.h"

#include <vector>

namespace Tessoly::Vst3::Host {

class EventList : public Steinberg::Vst::IEventList {
public:
    explicit EventList(Steinberg::int32 capacity = 512);
    virtual ~EventList() = default;

    // Old events stay in their slots until overwritten, but getEvent refuses an index at or past
    // mCount.
    void Clear() { mCount = 0; }
    bool AddNoteOn(Steinberg::int32 offset, Steinberg::int16 channel, Steinberg::int16 pitch, float velocity);
    bool AddNoteOff(Steinberg::int32 offset, Steinberg::int16 channel, Steinberg::int16 pitch, float velocity = 0.f);

    Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    // References are not counted, so whoever holds the list must keep it alive while others use
    // it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<Steinberg::Vst::Event> mEvents;
    Steinberg::int32 mCount = 0;
};

} // namespace Tessoly::Vst3::Host
