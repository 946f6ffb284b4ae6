#pragma once
// Decodes image files without trusting them. PNG and JPEG go through their C libraries with an
// error handler that jumps back into the decoder (JUCE's own handlers return into libpng and
// libjpeg, which they must not, so a damaged file would crash the host); GIF goes through JUCE's
// own decoder. Pixels come out as JUCE's loaders give them. A damaged file is an error and a
// transparent stand-in, never a crash.
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tessoly::JuceTessolyLib {

// Larger files, wider or taller images, or images of more pixels are refused unread.
constexpr std::uint64_t kMaxImageFileBytes = 64ull * 1024 * 1024;
constexpr std::uint32_t kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImagePixels = 4096ull * 4096;

struct DecodedImage {
    juce::Image image; // null when the data did not decode
    std::string error; // why not; empty when it decoded
    // The size the data announces, when its header was readable and within the bounds (else 0).
    int announcedWidth = 0;
    int announcedHeight = 0;
    // The data begins like a PNG, JPEG or GIF (or could not be read at all): when it then does not
    // decode, it is a damaged image rather than no image.
    bool damaged = false;
};

DecodedImage DecodeImageData(const void* data, std::size_t size);

// Reads the regular file at `path` (nothing else is opened) and decodes it.
DecodedImage DecodeImageFile(const std::string& path);

// The image of the file at `path`. A damaged image, or a path that does not read as a regular
// file, logs an error naming the file and the reason and gives a cleared ARGB image of the
// announced size (1 x 1 without one); data that is no image at all gives a null image.
juce::Image LoadImageOrStandIn(const std::string& path);

} // namespace Tessoly::JuceTessolyLib
