/*
 * Packs the mapping table, single helper moves and move reports into VST3 messages and unpacks
 * them again. Each Write function sets the message id and then the attributes. The Read functions
 * do not look at the id, so a receiver picks the right one with IsMidiMappingMessage first. They
 * check what arrives and return false on missing or out-of-range data. Arrays travel as raw bytes,
 * so both sides must agree on the element layout and byte order.
 */
#include "wrapperlib/src/VST3/MidiMappingMessages.h"

#include <cmath>
#include <cstring>

using namespace Steinberg;

namespace Tessoly {
namespace WrapperLib {
namespace MidiMappingMessages {

namespace {
constexpr const char* kTableAttribute = "table";
constexpr const char* kHelperAttribute = "helper";
constexpr const char* kValueAttribute = "value";
constexpr const char* kFromHostAttribute = "fromhost";
constexpr const char* kHelpersAttribute = "helpers";
constexpr const char* kTargetsAttribute = "targets";

// Copies a binary attribute into a vector of T. A missing attribute gives an empty vector and
// counts as success.
template <class T>
bool ReadArray(Vst::IAttributeList* attributes, const char* name, std::vector<T>& out)
{
    const void* data = nullptr;
    uint32 size = 0;
    out.clear();
    if (attributes->getBinary(name, data, size) != kResultOk)
        return true; // an empty array may travel as no attribute
    // A partial element means that the sender used another layout: with 8-byte elements, 24 bytes
    // give three and 20 bytes are refused.
    if (size % sizeof(T) != 0 || (size > 0 && data == nullptr))
        return false;
    out.resize(size / sizeof(T));
    // Copying bytes avoids reading T through a pointer that may not be aligned for it.
    if (size > 0)
        std::memcpy(out.data(), data, size);
    return true;
}
} // namespace

bool IsMidiMappingMessage(Vst::IMessage* message, const char* id)
{
    const char* messageId = message != nullptr ? message->getMessageID() : nullptr;
    return messageId != nullptr && std::strcmp(messageId, id) == 0;
}

bool WriteTable(Vst::IMessage* message, const std::vector<uint8_t>& table)
{
    if (message == nullptr || message->getAttributes() == nullptr)
        return false;
    message->setMessageID(kTable);
    return message->getAttributes()->setBinary(kTableAttribute, table.data(), static_cast<uint32>(table.size())) ==
           kResultOk;
}

// Hands out the attribute's own bytes without copying them, so use them while the message is still
// alive. On failure data and size are not to be relied on.
bool ReadTable(Vst::IMessage* message, const void*& data, uint32_t& size)
{
    Vst::IAttributeList* attributes = message != nullptr ? message->getAttributes() : nullptr;
    uint32 length = 0;
    if (attributes == nullptr || attributes->getBinary(kTableAttribute, data, length) != kResultOk || data == nullptr)
        return false;
    size = length;
    return true;
}

bool WriteHelperMove(Vst::IMessage* message, uint32_t helper, float value)
{
    if (message == nullptr || message->getAttributes() == nullptr)
        return false;
    message->setMessageID(kHelperMove);
    return message->getAttributes()->setInt(kHelperAttribute, helper) == kResultOk &&
           message->getAttributes()->setFloat(kValueAttribute, value) == kResultOk;
}

bool ReadHelperMove(Vst::IMessage* message, uint32_t& helper, float& value)
{
    Vst::IAttributeList* attributes = message != nullptr ? message->getAttributes() : nullptr;
    // Starts at -1 so that an index that was never filled in fails the range check below.
    int64 index = -1;
    double v = 0.0;
    // The index must fit the 16 bits in which helpers are reported back. The negated value test
    // also refuses NaN, which v < 0.0 || v > 1.0 would let through.
    if (attributes == nullptr || attributes->getInt(kHelperAttribute, index) != kResultOk ||
        attributes->getFloat(kValueAttribute, v) != kResultOk || index < 0 || index > UINT16_MAX ||
        !(v >= 0.0 && v <= 1.0))
        return false;
    helper = static_cast<uint32_t>(index);
    value = static_cast<float>(v);
    return true;
}

bool WriteMoves(Vst::IMessage* message, const Moves& moves)
{
    if (message == nullptr || message->getAttributes() == nullptr)
        return false;
    message->setMessageID(kMoves);
    Vst::IAttributeList* attributes = message->getAttributes();
    bool ok = attributes->setInt(kFromHostAttribute, moves.mFromHost ? 1 : 0) == kResultOk;
    // An empty array is left out, which ReadArray understands. In both writes ok stands last, so
    // an earlier failure does not stop the second array from being written.
    if (!moves.mHelpers.empty())
        ok = attributes->setBinary(kHelpersAttribute, moves.mHelpers.data(),
                                   static_cast<uint32>(moves.mHelpers.size() * sizeof(uint16_t))) == kResultOk &&
             ok;
    if (!moves.mTargets.empty())
        ok = attributes->setBinary(kTargetsAttribute, moves.mTargets.data(),
                                   static_cast<uint32>(moves.mTargets.size() * sizeof(TargetValue))) == kResultOk &&
             ok;
    return ok;
}

// Fills moves step by step, so after a false return it may be partly overwritten and should be
// discarded.
bool ReadMoves(Vst::IMessage* message, Moves& moves)
{
    Vst::IAttributeList* attributes = message != nullptr ? message->getAttributes() : nullptr;
    int64 fromHost = 0;
    if (attributes == nullptr || attributes->getInt(kFromHostAttribute, fromHost) != kResultOk)
        return false;
    moves.mFromHost = fromHost != 0;
    if (!ReadArray(attributes, kHelpersAttribute, moves.mHelpers) ||
        !ReadArray(attributes, kTargetsAttribute, moves.mTargets))
        return false;
    // One value outside 0 to 1, or NaN, rejects the whole message.
    for (const TargetValue& t : moves.mTargets)
        if (!(t.mValue >= 0.f && t.mValue <= 1.f))
            return false;
    return true;
}

} // namespace MidiMappingMessages
} // namespace WrapperLib
} // namespace Tessoly
