/*
 * Packs a parameter id and its bytes into one binary attribute of a VST3 message, and unpacks them
 * on the receiving side. Writer and reader share an eight-byte header, the id and then the payload
 * size, written low byte first whatever the machine's own byte order. The reader tests the message
 * id, the attribute and the stated size in turn, and sets its outputs only when all of them fit.
 */
#include "wrapperlib/src/Params/InternalParamMessage.h"

#include "basictools/CLog.h"

#include <cstring>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

namespace {
constexpr uint32_t kHeaderSize = 8;

// Low byte first: the id 0x80000005 becomes the bytes 05 00 00 80.
void PutWord(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Each byte is widened to unsigned before the shift; otherwise a top byte of 0x80 or more, which
// internal ids have, would be shifted into the sign bit of an int.
uint32_t GetWord(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}
} // namespace

bool WriteInternalParamMessage(uint32_t id, const void* data, uint32_t size, Steinberg::Vst::IMessage* message)
{
    // An empty value may come with a null pointer and gives a message of just the header. The
    // upper limit keeps kHeaderSize + size from wrapping round in 32 bits.
    if (message == nullptr || (size > 0 && data == nullptr) || size > UINT32_MAX - kHeaderSize)
        return false;
    message->setMessageID(kInternalParamMessageId);
    Steinberg::Vst::IAttributeList* attributes = message->getAttributes();
    if (attributes == nullptr) {
        CLog::GetInstance()->Error("message", ZEM_LOG_LOCATION, "could not retrive attributes");
        return false;
    }
    std::vector<uint8_t> bytes(kHeaderSize + size);
    PutWord(bytes.data(), id);
    PutWord(bytes.data() + 4, size);
    if (size > 0)
        std::memcpy(bytes.data() + kHeaderSize, data, size);
    if (attributes->setBinary(kInternalParamAttribute, bytes.data(), static_cast<Steinberg::uint32>(bytes.size())) ==
        Steinberg::kResultFalse) {
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "set binary of vst3 message to processor failed: ");
        return false;
    }
    return true;
}

bool ReadInternalParamMessage(Steinberg::Vst::IMessage* message, uint32_t& id, const void*& data, uint32_t& size)
{
    if (message == nullptr)
        return false;
    const char* messageId = message->getMessageID();
    if (messageId == nullptr) {
        CLog::GetInstance()->Error("message", ZEM_LOG_LOCATION, "this message has no id");
        return false;
    }
    if (std::strcmp(messageId, kInternalParamMessageId) != 0) {
        CLog::GetInstance()->Error("message", ZEM_LOG_LOCATION, "the msg id received is not correct");
        return false;
    }
    Steinberg::Vst::IAttributeList* attributes = message->getAttributes();
    if (attributes == nullptr) {
        CLog::GetInstance()->Error("message", ZEM_LOG_LOCATION, "could not retrive attributes");
        return false;
    }
    const void* bytes = nullptr;
    Steinberg::uint32 length = 0;
    if (attributes->getBinary(kInternalParamAttribute, bytes, length) != Steinberg::kResultOk || bytes == nullptr) {
        CLog::GetInstance()->Info("internal", ZEM_LOG_LOCATION,
                                  "get binary of vst3 message to processor failed, maybe no attribute of this type ");
        return false;
    }
    const auto* raw = static_cast<const uint8_t*>(bytes);
    // The length is tested first, so that reading the size word stays inside the block and the
    // subtraction cannot wrap. A float passes with length 12 and a stated size of 4, since 12 - 8
    // = 4.
    if (length < kHeaderSize || GetWord(raw + 4) != length - kHeaderSize) {
        CLog::GetInstance()->Error("message", ZEM_LOG_LOCATION, "incoherent data sizes");
        return false;
    }
    id = GetWord(raw);
    size = length - kHeaderSize;
    data = raw + kHeaderSize;
    return true;
}

} // namespace WrapperLib
} // namespace Tessoly
