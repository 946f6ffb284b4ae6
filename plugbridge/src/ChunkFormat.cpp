/*
 * Sizes, writes and parses the data area of a chunk. The size functions return 0 for content that
 * cannot fit, and WriteVst3Chunk relies on that to refuse before it touches the output. Counts are
 * stored byte by byte, so the layout does not depend on the machine's byte order.
 */
#include "plugbridge/src/ChunkFormat.h"

#include <cstring>

namespace Tessoly::Plugbridge {

namespace {
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}
uint32_t GetU32(const uint8_t* p)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}
} // namespace

uint32_t Vst3ChunkSize(uint64_t componentBytes, uint64_t controllerBytes)
{
    const uint64_t size = componentBytes + controllerBytes + kChunkSlackBytes;
    // Each part is also checked alone, because the 64-bit sum of two huge counts could wrap round
    // to a small value.
    return componentBytes <= kMaxChunkSize && controllerBytes <= kMaxChunkSize && size <= kMaxChunkSize
               ? static_cast<uint32_t>(size)
               : 0;
}

uint32_t Vst2ChunkSize(uint64_t chunkBytes)
{
    return chunkBytes + kChunkSlackBytes <= kMaxChunkSize ? static_cast<uint32_t>(chunkBytes + kChunkSlackBytes) : 0;
}

bool WriteVst3Chunk(const void* component, uint32_t n, const void* controller, uint32_t m, void* out, uint64_t capacity)
{
    const uint32_t size = Vst3ChunkSize(n, m);
    if (size == 0 || out == nullptr || size > capacity)
        return false;
    auto* p = static_cast<uint8_t*>(out);
    PutU32(p, n);
    if (n > 0)
        std::memcpy(p + kChunkCountBytes, component, n);
    PutU32(p + kChunkCountBytes + n, m);
    if (m > 0)
        std::memcpy(p + 2 * kChunkCountBytes + n, controller, m);
    // The two counts come out of the 60 extra bytes. With n = 100 and m = 20 the size is 180, 128
    // bytes are used and the last 52 are zeroed.
    const uint64_t used = 2ull * kChunkCountBytes + n + m;
    std::memset(p + used, 0, size - used);
    return true;
}

bool ReadVst3Chunk(const void* data, uint64_t size, Vst3ChunkView& view)
{
    if (data == nullptr || size < kChunkSlackBytes)
        return false;
    const auto* p = static_cast<const uint8_t*>(data);
    const uint64_t n = GetU32(p);
    // The minimum size of 60 keeps this subtraction from wrapping. Passing the check also proves
    // that the second count lies inside the data: for 180 bytes, n may be at most 172.
    if (n > size - 2 * kChunkCountBytes)
        return false;
    const uint64_t m = GetU32(p + kChunkCountBytes + n);
    if (m > size - 2 * kChunkCountBytes - n)
        return false;
    // The view points into the caller's data and copies nothing, so it is valid only as long as
    // that data.
    view.component = p + kChunkCountBytes;
    view.componentBytes = static_cast<uint32_t>(n);
    view.controller = p + 2 * kChunkCountBytes + n;
    view.controllerBytes = static_cast<uint32_t>(m);
    return true;
}

bool ReadVst2Chunk(uint64_t size, uint32_t& chunkBytes)
{
    if (size < kChunkSlackBytes || size > kMaxChunkSize)
        return false;
    chunkBytes = static_cast<uint32_t>(size - kChunkSlackBytes);
    return true;
}

} // namespace Tessoly::Plugbridge
