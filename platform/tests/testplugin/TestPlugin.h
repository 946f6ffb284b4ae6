#pragma once
// A tiny VST3 plug-in for the VST2 layer's tests: a factory with one instrument component and its
// controller. The component plays a constant level while a note is held and reports what each
// block brought; the controller maps controller 7 and pitch bend to hidden helper parameters.
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tessoly::TestPlugin {

enum ParamIds : Steinberg::Vst::ParamID {
    kGainId = 0,  // automatable, default 0.5
    kModeId = 1,  // list "Soft", "Hard", "Wild"
    kLevelId = 2, // read-only, the processor's last output sample
    kBypassId = 3,
    kProgramId = 4,      // the program list's change parameter: "Init", "Bright", "Dark"
    kCcHelperId = 100,   // + channel: hidden, controller 7 of that channel
    kBendHelperId = 200, // hidden, pitch bend of channel 0
};

// The class ids.
const Steinberg::TUID& ProcessorClassId();
const Steinberg::TUID& ControllerClassId();

// A new factory with one reference for the caller.
Steinberg::IPluginFactory* CreateFactory();

// What the last blocks brought, written by the processor on the audio thread (fixed capacity).
struct BlockRecord {
    static constexpr int kMax = 64;
    int blocks = 0;
    int lastSamples = 0;
    int maxSamples = 0;
    int eventCount = 0; // of the blocks since Reset
    Steinberg::Vst::Event events[kMax];
    int changeCount = 0;
    struct Change {
        Steinberg::Vst::ParamID id;
        Steinberg::int32 offset;
        double value;
    } changes[kMax];
    double tempo = 0;
    Steinberg::uint32 contextState = 0;
    double sampleRate = 0;
    Steinberg::int32 setupMaxBlock = 0;
};

// Process-wide observations; tests reset them.
struct Record {
    std::atomic<int> processors{0};
    std::atomic<int> controllers{0};
    std::atomic<int> messagesSent{0};
    std::atomic<int> messagesReceived{0};
    std::atomic<int> componentStatesApplied{0};
    std::atomic<bool> throwInDisplay{false};
    std::atomic<bool> failSetupProcessing{false};
    // The value the controller was last given for each of the ids below kCcHelperId's range.
    static constexpr int kRecordedControllerIds = 5;
    std::atomic<double> controllerValue[kRecordedControllerIds] = {};
    std::mutex mutex;
    std::thread::id senderThread;
    std::vector<std::thread::id> receiverThreads;
    std::vector<std::string> messageIds;
    BlockRecord block;

    void ResetBlocks() { block = BlockRecord{}; }
};
Record& GetRecord();

} // namespace Tessoly::TestPlugin
