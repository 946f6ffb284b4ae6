#pragma once
// The message that carries one internal parameter value between controller and processor:
// id "tessolywrapperlibmsg", binary attribute "setInternalParam" = id, size, bytes (LE).
#include "pluginterfaces/vst/ivstmessage.h"

#include <cstdint>

namespace Tessoly {
namespace WrapperLib {

constexpr const char* kInternalParamMessageId = "tessolywrapperlibmsg";
constexpr const char* kInternalParamAttribute = "setInternalParam";

// Fills the message; false (logged) when it has no attributes or the attribute is refused.
bool WriteInternalParamMessage(uint32_t id, const void* data, uint32_t size, Steinberg::Vst::IMessage* message);
// Recognises and decodes the message; data points into its attribute while the message lives.
bool ReadInternalParamMessage(Steinberg::Vst::IMessage* message, uint32_t& id, const void*& data, uint32_t& size);

} // namespace WrapperLib
} // namespace Tessoly
