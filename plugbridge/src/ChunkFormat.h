#pragma once
// The data area of the bridge's chunk "ZemA". For a VST3 plug-in: n (uint32, little-endian),
// the component state (n bytes), m (uint32), the controller state (m bytes). For a VST2
// plug-in: its own chunk. Either way the size written into the chunk is the content plus 60:
// stored chunks carry those slack bytes (zeroed), so the 60 is part of the format.
#include <cstddef>
#include <cstdint>

namespace Tessoly::Plugbridge {

constexpr uint32_t kChunkSlackBytes = 60;
constexpr uint32_t kChunkCountBytes = 4;
// The largest chunk size the header's signed size field can carry.
constexpr uint64_t kMaxChunkSize = 0x7FFFFFFF;

// n + m + 60; 0 when that does not fit a chunk.
uint32_t Vst3ChunkSize(uint64_t componentBytes, uint64_t controllerBytes);
// k + 60; 0 when that does not fit a chunk.
uint32_t Vst2ChunkSize(uint64_t chunkBytes);

// Writes the VST3 layout and zeroes the slack. False (nothing written) when it does not fit
// `capacity` bytes.
bool WriteVst3Chunk(const void* component, uint32_t n, const void* controller, uint32_t m, void* out,
                    uint64_t capacity);

// The two states inside a data area of `size` bytes. False for a size below the format's least
// (60) or counts that reach past the data; nothing is read beyond `size`.
struct Vst3ChunkView {
    const uint8_t* component = nullptr;
    uint32_t componentBytes = 0;
    const uint8_t* controller = nullptr;
    uint32_t controllerBytes = 0;
};
bool ReadVst3Chunk(const void* data, uint64_t size, Vst3ChunkView& view);

// The VST2 chunk inside a data area of `size` bytes: size - 60; false below 60.
bool ReadVst2Chunk(uint64_t size, uint32_t& chunkBytes);

} // namespace Tessoly::Plugbridge
