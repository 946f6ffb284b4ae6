// Image files from outside: good PNG, JPEG and GIF data decode to what JUCE's own loaders give;
// truncated, corrupted and oversized images, and paths that are no regular file, are an error and a
// transparent stand-in, data that is no image a null image, never a crash. The fixtures are made
// here, from code.
#include "jucetessolylib/src/GuardedImageDecoder.h"
#include "jucetessolylib/src/TessolyImageManager.h"

#include "jucetessolylib/tests/ui/UiTestLog.h"

#include "basictools/tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace Tessoly::JuceTessolyLib;

namespace {

// Both sides are small enough that Pattern's colour products fit a byte: 22 * 11 = 242 for red, 16
// * 15 = 240 for green and (22 + 16) * 5 = 190 for blue. They also differ, so swapped axes would
// show.
constexpr int kWidth = 23;
constexpr int kHeight = 17;

// Red grows with x and green with y, so a shifted or mirrored image compares unequal. In ARGB the
// alpha grows with x too: column 0 is fully transparent and the last column has alpha 242.
juce::Image Pattern(juce::Image::PixelFormat format)
{
    juce::Image image(format, kWidth, kHeight, true);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixelAt(
                x, y,
                juce::Colour::fromRGBA(static_cast<juce::uint8>(x * 11), static_cast<juce::uint8>(y * 15),
                                       static_cast<juce::uint8>((x + y) * 5),
                                       format == juce::Image::ARGB ? static_cast<juce::uint8>(x * 11) : 255));
    return image;
}

std::string Encode(juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    // A failed write is recorded but does not stop the caller: ASSERT_TRUE could not stand in a
    // function that returns a value.
    EXPECT_TRUE(format.writeImageToStream(image, out));
    // The length is passed along because image data holds zero bytes, at which a plain C string
    // would end.
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

std::string Png(juce::Image::PixelFormat format = juce::Image::ARGB)
{
    juce::PNGImageFormat png;
    return Encode(png, Pattern(format));
}

std::string Jpeg()
{
    juce::JPEGImageFormat jpeg;
    return Encode(jpeg, Pattern(juce::Image::RGB));
}

// A 1 x 1 GIF: a two-colour table (red, black) and one LZW-coded red pixel.
std::string Gif()
{
    const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0,    0, 0,  0,
                                   0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0, ';'};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// The PNG with its header's width and height replaced (and the header's CRC made right again).
std::string WithSize(std::string png, std::uint32_t width, std::uint32_t height)
{
    // Writes v with its most significant byte first, as PNG stores its numbers: 16384 is 0x4000
    // and becomes 00 00 40 00.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    // A PNG starts with 8 signature bytes, then the header chunk: 4 bytes of length, 4 of type
    // (from 12), 13 of data (from 16, width and height first) and the CRC at 29. The string must
    // therefore hold at least 33 bytes.
    put(16, width);
    put(20, height);
    // The CRC covers type and data, 4 + 13 = 17 bytes, and so is taken after both sizes are in
    // place. With a stale one the header would be refused for its CRC and the size would not be
    // what is tested.
    put(29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    return png;
}

DecodedImage Decode(const std::string& data) { return DecodeImageData(data.data(), data.size()); }

juce::Image JuceDecode(juce::ImageFileFormat& format, const std::string& data)
{
    // The false makes the stream read the caller's bytes without a copy, which holds because
    // decoding ends before this function returns.
    juce::MemoryInputStream in(data.data(), data.size(), false);
    return format.decodeImage(in);
}

void ExpectSamePixels(const juce::Image& expected, const juce::Image& actual)
{
    // A failing ASSERT leaves only this function, and the calling test goes on. Format and bounds
    // are compared before the pixels because the loops take their range from the expected image
    // alone.
    ASSERT_TRUE(actual.isValid());
    ASSERT_EQ(expected.getFormat(), actual.getFormat());
    ASSERT_EQ(expected.getBounds(), actual.getBounds());
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            ASSERT_EQ(expected.getPixelAt(x, y).getARGB(), actual.getPixelAt(x, y).getARGB()) << x << "," << y;
}

} // namespace

TEST(GuardedImageDecoder, GoodDataDecodesAsJucesOwnLoadersDecodeIt)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    juce::GIFImageFormat gif;
    struct Case {
        const char* what;
        std::string data;
        juce::ImageFileFormat& format;
    };
    const Case cases[] = {
        {"PNG with alpha", Png(juce::Image::ARGB), png},
        {"PNG without alpha", Png(juce::Image::RGB), png},
        {"JPEG", Jpeg(), jpeg},
        {"GIF", Gif(), gif},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedImage decoded = Decode(c.data);
        EXPECT_EQ("", decoded.error);
        ExpectSamePixels(JuceDecode(c.format, c.data), decoded.image);
    }
    // A check against a fixed colour, opaque red, since the comparison above would also pass if
    // both decoders gave the same wrong pixel.
    EXPECT_EQ(0xFFFF0000u, Decode(Gif()).image.getPixelAt(0, 0).getARGB());
}

TEST(GuardedImageDecoder, DamagedDataIsAnErrorWithTheAnnouncedSize)
{
    const std::string png = Png();
    const std::string jpeg = Jpeg();
    std::string badIdat = png;
    // Skips the 4 letters of the chunk type and 6 bytes of its data, so the chunk is still found
    // but its content no longer fits its CRC. XOR with a non-zero value is sure to change the
    // byte.
    badIdat[png.find("IDAT") + 10] ^= 0x55;
    std::string badHeaderCrc = png;
    // Byte 30 lies inside the CRC (29 to 32), so the header's own fields stay intact and only the
    // checksum disagrees.
    badHeaderCrc[30] ^= 1;
    struct Case {
        const char* what;
        std::string data;
        const char* error; // part of the reason
        int announcedWidth;
    };
    // The announced width is expected only where the header itself was accepted, so later damage
    // still tells the size. The cuts follow the PNG layout: 33 bytes end exactly after the header
    // chunk, and the last 12 are the end chunk with its length, type and CRC and no data.
    const Case cases[] = {
        {"PNG cut in its signature", png.substr(0, 5), "not a PNG", 0},
        {"PNG cut in its header", png.substr(0, 20), "broken PNG header", 0},
        {"PNG cut after its header", png.substr(0, 33), "broken PNG header", 0},
        {"PNG cut in its data", png.substr(0, png.size() / 2), "damaged PNG data", kWidth},
        {"PNG without its end chunk", png.substr(0, png.size() - 12), "damaged PNG data", kWidth},
        {"PNG with a corrupted data chunk", badIdat, "damaged PNG data", kWidth},
        {"PNG with a wrong header CRC", badHeaderCrc, "broken PNG header", 0},
        {"PNG announcing 2^31 pixels a side", WithSize(png, 0x7FFFFFFF, 0x7FFFFFFF), "broken PNG header", 0},
        {"PNG announcing 16384 x 16384", WithSize(png, 16384, 16384), "beyond", 0},
        {"JPEG cut inside its scan", jpeg.substr(0, jpeg.size() - 30), "damaged JPEG data", kWidth},
        {"JPEG cut in its header", jpeg.substr(0, 40), "broken JPEG header", 0},
        {"GIF cut short", Gif().substr(0, 20), "damaged GIF data", 1},
        {"text", "<rootnode/>", "not a PNG, JPEG or GIF", 0},
        {"nothing", "", "no image data", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedImage decoded = Decode(c.data);
        EXPECT_FALSE(decoded.image.isValid());
        EXPECT_NE(std::string::npos, decoded.error.find(c.error)) << decoded.error;
        EXPECT_EQ(c.announcedWidth, decoded.announcedWidth);
        // Too short or no signature: no image at all; everything else claimed to be one.
        const bool noImageAtAll =
            std::string(c.error).rfind("not a", 0) == 0 || std::string(c.error) == "no image data";
        // rfind with position 0 is a "starts with" test. A PNG cut to 5 bytes thus counts as no
        // image, while one cut to 20 bytes has its whole signature and counts as damaged.
        EXPECT_EQ(!noImageAtAll, decoded.damaged) << "a damaged image, or no image at all";
    }
}

TEST(GuardedImageDecoder, TheImageCacheGivesATransparentStandInAndLogsWhy)
{
    ::alarm(20); // a FIFO must not block the load
    Tessoly::Testing::TempFolder folder("zemimg");
    const std::string truncated = folder.File("truncated.png");
    const std::string good = folder.File("good.png");
    const std::string fifo = folder.File("fifo.png");
    const std::string png = Png();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is loaded.
    std::ofstream(truncated, std::ios::binary) << png.substr(0, png.size() / 2);
    std::ofstream(good, std::ios::binary) << png;
    // Opening a FIFO for reading waits until somebody opens it for writing, and nobody does here.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0666));

    Testing::UiTestLog log;
    struct Case {
        std::string path;
        int width, height;
        bool standIn;
        const char* reason;
    };
    const Case cases[] = {
        {truncated, kWidth, kHeight, true, "damaged PNG data"},
        {fifo, 1, 1, true, "is a FIFO, not a regular file"},
        {good, kWidth, kHeight, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const juce::Image image = TessolyImageManager::GetInstance()->GetImage(c.path, "");
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(c.width, image.getWidth());
        EXPECT_EQ(c.height, image.getHeight());
        const auto errors = log.Matching("image could not be decoded, a transparent one stands in: " + c.path);
        if (!c.standIn) {
            EXPECT_TRUE(errors.empty());
            // The last column is looked at because Pattern leaves column 0 transparent even in a
            // good image.
            EXPECT_NE(0u, image.getPixelAt(kWidth - 1, 0).getAlpha());
            continue;
        }
        ASSERT_EQ(1u, errors.size());
        EXPECT_NE(std::string::npos, errors[0].find(c.reason)) << errors[0];
        EXPECT_TRUE(image.hasAlphaChannel());
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ(0u, image.getPixelAt(x, y).getARGB());
        // Remembered: asking again reads nothing and logs nothing more.
        TessolyImageManager::GetInstance()->GetImage(c.path, "");
        EXPECT_EQ(1u, log.Count("image could not be decoded, a transparent one stands in: " + c.path));
    }
    ::alarm(0);

    // Data that is no image at all stays a null image, as a missing file does, and says why.
    const std::string text = folder.File("text.png");
    std::ofstream(text, std::ios::binary) << "not an image";
    EXPECT_FALSE(TessolyImageManager::GetInstance()->GetImage(text, "").isValid());
    const auto said = log.Matching("file is no image, nothing is shown: " + text);
    ASSERT_EQ(1u, said.size());
    EXPECT_NE(std::string::npos, said[0].find("not a PNG, JPEG or GIF image")) << said[0];
    TessolyImageManager::ReleaseInstance();
}

TEST(GuardedImageDecoder, MutatedImagesDecodeOrFailCleanly)
{
    const char* env = std::getenv("ZEM_FUZZ_ITERATIONS");
    const int iterations = env ? std::atoi(env) : 3000;
    const std::string seeds[] = {Png(juce::Image::ARGB), Png(juce::Image::RGB), Jpeg()};
    // The fixed seed makes each run draw the same numbers, so a failing round can be repeated.
    std::mt19937 rng(28);
    int decoded = 0;
    int refused = 0;
    for (int i = 0; i < iterations; ++i) {
        std::string data = seeds[i % 3];
        switch (rng() % 3) {
        // The remainder is below the old size, so the data always gets shorter and may become
        // empty.
        case 0: data.resize(rng() % data.size()); break; // truncated
        case 1:
            for (int m = 1 + rng() % 4; m > 0; --m) // bytes changed, chunk CRCs then wrong
                data[rng() % data.size()] = static_cast<char>(rng());
            break;
        default: // a run of bytes dropped or repeated
            // This label has to stay last: a case after it would jump past the initialisation of
            // "at", which does not compile.
            const std::size_t at = rng() % data.size();
            if (rng() % 2)
                data.erase(at, 1 + rng() % 16);
            else
                data.insert(at, data.substr(at, 1 + rng() % 16));
            break;
        }
        const DecodedImage result = Decode(data);
        if (result.image.isValid()) {
            ++decoded;
            ASSERT_EQ("", result.error);
        } else {
            ++refused;
            ASSERT_NE("", result.error);
        }
    }
    // Not all rounds can be expected to fail: a changed byte may get its old value again, and JPEG
    // data has no checksums. More than half must, 1501 of the default 3000.
    EXPECT_GT(refused, iterations / 2);
    std::cout << "[ fuzz ] " << iterations << " images, " << decoded << " decoded, " << refused << " refused\n";
}
