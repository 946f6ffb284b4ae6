#pragma once
// The messages through which the controller and the processor share mapped MIDI controllers:
// the controller sends its mapping table and the helper moves only it heard of; the processor
// says it took a table and reports what moved (for learning) and where its targets went.
#include "pluginterfaces/vst/ivstmessage.h"

#include <cstdint>
#include <vector>

namespace Tessoly {
namespace WrapperLib {
namespace MidiMappingMessages {

constexpr const char* kTable = "zemMidiMappingTable";      // controller -> processor
constexpr const char* kTableTaken = "zemMidiMappingTaken"; // processor -> controller
constexpr const char* kHelperMove = "zemMidiHelperMove";   // controller -> processor
constexpr const char* kMoves = "zemMidiMoves";             // processor -> controller

struct TargetValue {
    uint32_t mId;
    float mValue;
};

struct Moves {
    bool mFromHost = false; // the host delivers helper moves to the processor itself
    std::vector<uint16_t> mHelpers;
    std::vector<TargetValue> mTargets;
};

// True when the message is one of these (by its id).
bool IsMidiMappingMessage(Steinberg::Vst::IMessage* message, const char* id);

bool WriteTable(Steinberg::Vst::IMessage* message, const std::vector<uint8_t>& table);
bool ReadTable(Steinberg::Vst::IMessage* message, const void*& data, uint32_t& size);
bool WriteHelperMove(Steinberg::Vst::IMessage* message, uint32_t helper, float value);
bool ReadHelperMove(Steinberg::Vst::IMessage* message, uint32_t& helper, float& value);
bool WriteMoves(Steinberg::Vst::IMessage* message, const Moves& moves);
bool ReadMoves(Steinberg::Vst::IMessage* message, Moves& moves);

} // namespace MidiMappingMessages
} // namespace WrapperLib
} // namespace Tessoly
