/*
 * Builds and reads one flat buffer: a fixed header followed by two byte runs whose contents stay
 * opaque here. Pack and Parse mirror each other through the same offsets, 4 for the version, 8 and
 * 12 for the lengths. No state is kept between calls, and both check the sizes before touching
 * their outputs, so a refused call leaves `out` or `parts` as it was.
 */
#include "platform/vst2/Vst2StateContainer.h"

#include <cstring>
#include <limits>

namespace Tessoly::Vst2 {

namespace {
constexpr std::uint8_t kMagic[4] = {'T', 's', 'V', '2'};

// Shifting byte by byte fixes the order in the buffer whatever the machine's own, and needs no
// alignment of `at`.
void PutU32(std::uint8_t* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return v;
}
} // namespace

bool Vst2StateContainer::Pack(const void* component, std::size_t componentSize, const void* controller,
                              std::size_t controllerSize, std::vector<std::uint8_t>& out)
{
    // The order of the tests matters: once componentSize is known to fit, kMax - componentSize
    // cannot wrap below zero, and once that holds the sum cannot overflow.
    constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
    // The whole chunk's size travels as a 32-bit count through some hosts as well.
    if (componentSize > kMax || controllerSize > kMax - componentSize ||
        componentSize + controllerSize > kMax - kHeaderSize)
        return false;
    out.resize(kHeaderSize + componentSize + controllerSize);
    std::memcpy(out.data(), kMagic, 4);
    PutU32(out.data() + 4, kVersion);
    PutU32(out.data() + 8, static_cast<std::uint32_t>(componentSize));
    PutU32(out.data() + 12, static_cast<std::uint32_t>(controllerSize));
    // An empty state may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (componentSize)
        std::memcpy(out.data() + kHeaderSize, component, componentSize);
    if (controllerSize)
        std::memcpy(out.data() + kHeaderSize + componentSize, controller, controllerSize);
    return true;
}

bool Vst2StateContainer::Parse(const void* data, std::size_t size, Parts& parts, std::string& error)
{
    if (!data || size < kHeaderSize) {
        error = "chunk of " + std::to_string(size) + " bytes is shorter than its header";
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (std::memcmp(bytes, kMagic, 4) != 0) {
        error = "chunk is not a wrapped VST3 state (foreign magic)";
        return false;
    }
    const std::uint32_t version = GetU32(bytes + 4);
    if (version != kVersion) {
        error = "chunk version " + std::to_string(version) + " is not known";
        return false;
    }
    // Widened to 64 bits so that two huge lengths cannot wrap around to a sum that matches the
    // real size.
    const std::uint64_t componentSize = GetU32(bytes + 8);
    const std::uint64_t controllerSize = GetU32(bytes + 12);
    if (kHeaderSize + componentSize + controllerSize != static_cast<std::uint64_t>(size)) {
        error = "chunk lengths " + std::to_string(componentSize) + " + " + std::to_string(controllerSize) +
                " do not match its size " + std::to_string(size);
        return false;
    }
    // Both views point into the caller's buffer and last only as long as it does.
    parts.component = bytes + kHeaderSize;
    parts.componentSize = static_cast<std::size_t>(componentSize);
    parts.controller = parts.component + componentSize;
    parts.controllerSize = static_cast<std::size_t>(controllerSize);
    return true;
}

} // namespace Tessoly::Vst2
