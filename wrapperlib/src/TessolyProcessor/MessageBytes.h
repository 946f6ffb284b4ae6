#pragma once
// The heap copies of message bytes that travel through the exchange. Each copy remembers its
// size, so a message can be released from its data pointer alone.
#include <cstdint>

namespace Tessoly {
namespace WrapperLib {
namespace MessageBytes {

// A copy of size bytes (size may be 0); null when memory runs out.
void* Copy(const void* data, uint64_t size);
// The size a copy was made with.
uint64_t SizeOf(const void* copy);
// Releases a copy made by Copy; null is ignored.
void Release(const void* copy);

} // namespace MessageBytes
} // namespace WrapperLib
} // namespace Tessoly
