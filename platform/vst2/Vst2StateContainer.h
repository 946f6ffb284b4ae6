#pragma once
// The VST2 chunk of a wrapped VST3 plug-in: both VST3 states in one versioned container.
// Layout (little endian): magic "TsV2", version, component length, controller length, then the
// component bytes and the controller bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tessoly::Vst2 {

class Vst2StateContainer {
public:
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::size_t kHeaderSize = 16;

    struct Parts {
        const std::uint8_t* component = nullptr;
        std::size_t componentSize = 0;
        const std::uint8_t* controller = nullptr;
        std::size_t controllerSize = 0;
    };

    // Replaces `out` by the container of the two states; false when a state is too large to be
    // described by a 32-bit length.
    static bool Pack(const void* component, std::size_t componentSize, const void* controller,
                     std::size_t controllerSize, std::vector<std::uint8_t>& out);

    // Splits a container into views of its two states. False, with the reason in `error`, for a
    // chunk shorter than the header, a foreign magic, an unknown version or lengths that do not add
    // up to the chunk's size exactly.
    static bool Parse(const void* data, std::size_t size, Parts& parts, std::string& error);
};

} // namespace Tessoly::Vst2
