/*
 * Each copy sits behind a header whose first 8 bytes hold its size; callers see only the address
 * after the header, and SizeOf and Release step back from it.
 */
#include "wrapperlib/src/TessolyProcessor/MessageBytes.h"

#include <cstring>
#include <new>

namespace Tessoly {
namespace WrapperLib {
namespace MessageBytes {

namespace {
constexpr uint64_t kHeader = 16; // keeps the bytes 16-byte aligned
}

void* Copy(const void* data, uint64_t size)
{
    auto* block = new (std::nothrow) uint8_t[kHeader + size];
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, &size, sizeof(size));
    if (size > 0 && data != nullptr)
        std::memcpy(block + kHeader, data, size);
    return block + kHeader;
}

// Needs a non-null pointer returned by Copy, since it reads the bytes in front of it.
uint64_t SizeOf(const void* copy)
{
    uint64_t size = 0;
    std::memcpy(&size, static_cast<const uint8_t*>(copy) - kHeader, sizeof(size));
    return size;
}

void Release(const void* copy)
{
    if (copy != nullptr)
        delete[](static_cast<const uint8_t*>(copy) - kHeader);
}

} // namespace MessageBytes
} // namespace WrapperLib
} // namespace Tessoly
