#pragma once
// Text helpers of the VST2 layer: UTF-16 to UTF-8, copies into the host's fixed-size buffers, and
// the packed vendor version.
#include "pluginterfaces/base/ftypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tessoly::Vst2 {

// Stops at the first zero or after `maxUnits`; broken surrogates become U+FFFD.
std::string Utf16ToUtf8(const Steinberg::char16* text, std::size_t maxUnits);
// Writes at most `capacity` - 1 bytes and a terminating zero, never splitting a UTF-8 sequence.
void CopyToHostBuffer(char* destination, std::size_t capacity, const std::string& text);
// Copies `text` into a zero-terminated UTF-16 field of `capacity` units (ASCII and UTF-8 input).
void Utf8ToUtf16(const std::string& text, Steinberg::char16* destination, std::size_t capacity);
// "a.b.c" -> a << 16 | b << 8 | c, "a.b.c.d" -> a << 24 | b << 16 | c << 8 | d; each part at most
// 255; anything that is not a dotted number gives 0.
std::int32_t PackVersion(const std::string& text);

} // namespace Tessoly::Vst2
