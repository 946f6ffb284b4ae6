/*
 * Checks version packing, copying UTF-8 into fixed-size buffers, and conversion between UTF-8 and
 * UTF-16. Buffer sizes include the terminating zero.
 */
#include "platform/vst2/Vst2Text.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Tessoly::Vst2;

TEST(Vst2Text, PackedVendorVersion)
{
    // Each part fills one byte and missing minor parts count as zero; a fourth part shifts the
    // others up. Malformed text or a part above 255 gives 0.
    const struct {
        const char* text;
        std::int32_t packed;
    } cases[] = {
        {"1.0.0", 0x010000},   {"2.3.4", 0x020304}, {"1", 0x010000}, {"1.2", 0x010200}, {"1.2.3.4", 0x01020304},
        {"255.0.1", 0xFF0001}, {"256.0.0", 0},      {"", 0},         {"1..2", 0},       {"1.0.0-beta", 0},
        {"1.2.3.4.5", 0},      {".1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackVersion(c.text), c.packed) << c.text;
}

TEST(Vst2Text, HostBuffersAreTerminatedAndNeverSplitACharacter)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    CopyToHostBuffer(buffer, sizeof(buffer), "Upper Drawbar");
    EXPECT_STREQ(buffer, "Upper D");
    // "Säule" has a two-byte character at bytes 1-2: a cut after byte 2 would split it.
    CopyToHostBuffer(buffer, 3, "S\xC3\xA4ule");
    EXPECT_STREQ(buffer, "S");
    // Three bytes are left for text, just enough for S and the whole two-byte character.
    CopyToHostBuffer(buffer, 4, "S\xC3\xA4ule");
    EXPECT_STREQ(buffer, "S\xC3\xA4");
    CopyToHostBuffer(nullptr, 8, "ignored"); // no buffer: nothing written, no crash
}

TEST(Vst2Text, Utf16RoundTripThroughUtf8)
{
    Steinberg::char16 wide[16];
    Utf8ToUtf16("Fu\xC3\x9F \xF0\x9F\x8E\xB9", wide, 16); // "Fuß 🎹"
    EXPECT_EQ(wide[2], 0x00DF);
    // U+1F3B9 lies above 0xFFFF, so it takes a surrogate pair.
    EXPECT_EQ(wide[4], 0xD83C);
    EXPECT_EQ(wide[5], 0xDFB9);
    EXPECT_EQ(Utf16ToUtf8(wide, 16), "Fu\xC3\x9F \xF0\x9F\x8E\xB9");

    // A high surrogate without its partner becomes U+FFFD, and the b after it survives.
    const Steinberg::char16 broken[] = {'a', 0xD800, 'b', 0};
    EXPECT_EQ(Utf16ToUtf8(broken, 4), "a\xEF\xBF\xBD"
                                      "b");
    Utf8ToUtf16("abcdef", wide, 4);
    EXPECT_EQ(Utf16ToUtf8(wide, 16), "abc") << "capacity counts the terminating zero";
}
