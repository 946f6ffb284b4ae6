#pragma once
// A VST2 host for tests: answers the version, product and time queries and records every other
// call an effect makes. The time query is answered without recording, since it comes from the
// audio thread, where nothing may allocate.
#include "platform/vst2/Vst2Abi.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace Tessoly::Vst2::Testing {

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};

class RecordingHost {
public:
    RecordingHost() { sCurrent = this; }
    ~RecordingHost() { sCurrent = nullptr; }

    VstIntPtr version = kVstVersion;
    VstTimeInfo time{};
    bool giveTime = false;
    std::atomic<int> timeQueries{0};

    static VstIntPtr Callback(AEffect* /*effect*/, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt)
    {
        RecordingHost* host = sCurrent;
        if (!host)
            return 0;
        switch (opcode) {
        case audioMasterVersion: return host->version;
        case audioMasterGetTime:
            ++host->timeQueries;
            return host->giveTime ? reinterpret_cast<VstIntPtr>(&host->time) : 0;
        case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), "Recording Host"); return 1;
        default: break;
        }
        std::lock_guard<std::mutex> lock(host->mMutex);
        host->mCalls.push_back({opcode, index, value, opt});
        return opcode == audioMasterAutomate ? 0 : 1;
    }

    std::vector<HostCall> Calls(VstInt32 opcode) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<HostCall> result;
        for (const HostCall& call : mCalls)
            if (call.opcode == opcode)
                result.push_back(call);
        return result;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.clear();
    }

private:
    static inline RecordingHost* sCurrent = nullptr;
    mutable std::mutex mMutex;
    std::vector<HostCall> mCalls;
};

// A MIDI event record of three bytes at a sample offset.
inline VstMidiEvent MidiEvent(int status, int d1, int d2, VstInt32 deltaFrames = 0)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(VstMidiEvent);
    e.deltaFrames = deltaFrames;
    e.midiData[0] = static_cast<char>(status);
    e.midiData[1] = static_cast<char>(d1);
    e.midiData[2] = static_cast<char>(d2);
    return e;
}

// A VstEvents record with room for `Capacity` pointers (the interface declares two).
template <int Capacity>
struct EventBlock {
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[Capacity] = {};
    VstMidiEvent storage[Capacity] = {};

    void Add(const VstMidiEvent& e)
    {
        storage[numEvents] = e;
        events[numEvents] = reinterpret_cast<VstEvent*>(&storage[numEvents]);
        ++numEvents;
    }
    VstEvents* Get() { return reinterpret_cast<VstEvents*>(this); }
};

} // namespace Tessoly::Vst2::Testing
