// The held chord the module benchmarks play (ten keys, C3 to C6), and an event list that gives
// its note-ons until `mSend` is cleared.
#pragma once

#include "pluginterfaces/vst/ivstevents.h"

namespace ZemBench {

constexpr int kChord[10] = {48, 52, 55, 60, 64, 67, 72, 76, 79, 84};

class ChordEvents : public Steinberg::Vst::IEventList {
public:
    bool mSend = true;
    Steinberg::int32 PLUGIN_API getEventCount() override { return mSend ? 10 : 0; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        e = Steinberg::Vst::Event{};
        e.type = Steinberg::Vst::Event::kNoteOnEvent;
        e.noteOn.pitch = static_cast<Steinberg::int16>(kChord[index]);
        e.noteOn.velocity = 0.8f;
        e.noteOn.noteId = -1;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

} // namespace ZemBench
