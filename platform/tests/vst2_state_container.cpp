/*
 * Packs a component state and a controller state into one chunk, parses it back, and checks that
 * damaged chunks are refused. The chunk is a 16-byte header (magic, version, component length,
 * controller length) followed by the two states in that order. Parse takes a chunk only if its
 * size equals the header plus both lengths.
 */
#include "platform/vst2/Vst2StateContainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Tessoly::Vst2::Vst2StateContainer;

namespace {
// Uses EXPECT_TRUE because GoogleTest's ASSERT macros need a function that returns void; after a
// failed Pack the test goes on with whatever is in out.
std::vector<std::uint8_t> Packed(const std::string& component, const std::string& controller)
{
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(
        Vst2StateContainer::Pack(component.data(), component.size(), controller.data(), controller.size(), out));
    return out;
}

// Overwrites a header field in place, low byte first: the value 2 at offset 4 writes 2, 0, 0, 0.
void PutU32(std::vector<std::uint8_t>& bytes, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}
} // namespace

TEST(Vst2StateContainer, PacksBothStatesBehindALittleEndianHeader)
{
    const auto chunk = Packed("abc", "wxyz12");
    ASSERT_EQ(chunk.size(), Vst2StateContainer::kHeaderSize + 9);
    const std::uint8_t header[16] = {'T', 's', 'V', '2', 1, 0, 0, 0, 3, 0, 0, 0, 6, 0, 0, 0};
    EXPECT_EQ(std::memcmp(chunk.data(), header, 16), 0);
    EXPECT_EQ(std::string(chunk.begin() + 16, chunk.end()), "abcwxyz12");

    Vst2StateContainer::Parts parts;
    std::string error;
    ASSERT_TRUE(Vst2StateContainer::Parse(chunk.data(), chunk.size(), parts, error)) << error;
    // The states carry no terminating zero, so the parsed size has to bound the string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parts.component), parts.componentSize), "abc");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(parts.controller), parts.controllerSize), "wxyz12");
}

TEST(Vst2StateContainer, EmptyStatesAreAValidChunk)
{
    const auto chunk = Packed("", "");
    Vst2StateContainer::Parts parts;
    std::string error;
    ASSERT_TRUE(Vst2StateContainer::Parse(chunk.data(), chunk.size(), parts, error)) << error;
    EXPECT_EQ(parts.componentSize, 0u);
    EXPECT_EQ(parts.controllerSize, 0u);
}

TEST(Vst2StateContainer, RefusesShortForeignAndInconsistentChunks)
{
    const auto good = Packed("component", "controller");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // Kept apart from bytes so that a case can announce fewer bytes than the buffer holds.
        size_t size;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, 0});
    cases.push_back({"one byte short of the header", good, 15});
    auto magic = good;
    magic[0] = 'X';
    cases.push_back({"foreign magic", magic, magic.size()});
    auto version = good;
    PutU32(version, 4, 2);
    cases.push_back({"unknown version", version, version.size()});
    cases.push_back({"one byte missing", good, good.size() - 1});
    auto longer = good;
    longer.push_back(0);
    cases.push_back({"one byte too many", longer, longer.size()});
    auto huge = good;
    // Added in 32 bits, both lengths and the header would wrap round to 14, less than the real
    // chunk size, so the sum needs a wider type.
    PutU32(huge, 8, 0xFFFFFFFFu);
    PutU32(huge, 12, 0xFFFFFFFFu);
    cases.push_back({"lengths that overflow 32 bits together", huge, huge.size()});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vst2StateContainer::Parts parts;
        std::string error;
        // data() of an empty vector need not be null, so null is passed explicitly.
        EXPECT_FALSE(Vst2StateContainer::Parse(c.bytes.empty() ? nullptr : c.bytes.data(), c.size, parts, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(parts.component, nullptr);
    }
}
