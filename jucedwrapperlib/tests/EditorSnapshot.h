// A picture of an editor read back from the X server (0xRRGGBB, row by row), stored as a binary
// PPM so that two runs in different processes can be compared pixel by pixel, and the known
// pixels of the instrument's art on its first page: what an editor drawn without its images
// would not show.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace EditorSnapshot {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb;

    bool Valid() const { return width > 0 && height > 0 && rgb.size() == static_cast<size_t>(width) * height; }
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

inline bool WritePpm(const std::string& path, const Picture& picture)
{
    if (!picture.Valid())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    for (const uint32_t p : picture.rgb) {
        const char bytes[3] = {static_cast<char>((p >> 16) & 0xff), static_cast<char>((p >> 8) & 0xff),
                               static_cast<char>(p & 0xff)};
        out.write(bytes, 3);
    }
    return static_cast<bool>(out);
}

// Reads what WritePpm wrote; an invalid picture otherwise.
inline Picture ReadPpm(const std::string& path)
{
    Picture picture;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    if (!(in >> magic >> picture.width >> picture.height >> maximum) || magic != "P6" || maximum != 255 ||
        picture.width <= 0 || picture.height <= 0 || picture.width > 16384 || picture.height > 16384)
        return Picture();
    in.get();
    std::vector<unsigned char> bytes(static_cast<size_t>(picture.width) * picture.height * 3);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return Picture();
    picture.rgb.resize(bytes.size() / 3);
    for (size_t i = 0; i < picture.rgb.size(); ++i)
        picture.rgb[i] = (uint32_t(bytes[3 * i]) << 16) | (uint32_t(bytes[3 * i + 1]) << 8) | bytes[3 * i + 2];
    return picture;
}

// Pixels that differ between `a` and `b` in their common area, plus every pixel outside it.
inline size_t DifferingPixels(const Picture& a, const Picture& b)
{
    size_t differing = 0;
    for (int y = 0; y < std::max(a.height, b.height); ++y)
        for (int x = 0; x < std::max(a.width, b.width); ++x) {
            const bool inA = x < a.width && y < a.height;
            const bool inB = x < b.width && y < b.height;
            differing += !inA || !inB || a.At(x, y) != b.At(x, y) ? 1 : 0;
        }
    return differing;
}

// A pixel of the first page with the colour the generated art gives it, in the editor's own
// coordinates (the layout places the page and its widgets, tools/imagegen draws them).
struct ArtPixel {
    const char* what;
    int x;
    int y;
    uint32_t rgb;
};

// Each colour is within a few steps of what the art's gradients give at that place.
constexpr int kArtTolerance = 12;

// Chosen where no value or state changes what is drawn: the default preset's settings.
inline const std::vector<ArtPixel>& OrganPageArt()
{
    static const std::vector<ArtPixel> pixels = {
        {"the wood of the left cheek", 10, 300, 0x512c16},
        {"the background of the upper manual panel", 300, 150, 0x36383e},
        {"the brown cap of the upper 8' drawbar handle", 66, 305, 0x90705e},
        {"the ivory cap of the upper 2' drawbar handle", 198, 305, 0xe4e0d6},
        {"the shaft of the upper 8' drawbar, pulled out below the rail", 60, 202, 0xe3dfd2},
        {"the body of the upper flute knob", 445, 158, 0x3b3b40},
        {"the amber value arc of the upper flute knob", 429, 166, 0xfeb246},
        {"the red lamp of the bass switch", 1020, 164, 0xe45144},
        {"the ivory cap of the bass drawbar", 1088, 175, 0xdad2c1},
    };
    return pixels;
}

inline int ChannelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift : {16, 8, 0})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return worst;
}

inline std::string Hex(uint32_t rgb)
{
    std::ostringstream text;
    text << std::hex << rgb;
    return text.str();
}

// True when every art pixel shows with the editor's origin at (ox, oy).
inline bool ArtShowsAt(const Picture& picture, int ox, int oy)
{
    for (const ArtPixel& p : OrganPageArt()) {
        const int x = ox + p.x;
        const int y = oy + p.y;
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height ||
            ChannelDistance(picture.At(x, y), p.rgb) > kArtTolerance)
            return false;
    }
    return true;
}

// A line per art pixel that `picture` does not show where the editor's origin is (ox, oy);
// empty when every one is there.
inline std::string MissingArt(const Picture& picture, int ox = 0, int oy = 0)
{
    std::string missing;
    for (const ArtPixel& p : OrganPageArt()) {
        const int x = ox + p.x;
        const int y = oy + p.y;
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
            missing += std::string(p.what) + ": outside the picture\n";
            continue;
        }
        const uint32_t seen = picture.At(x, y);
        if (ChannelDistance(seen, p.rgb) > kArtTolerance)
            missing += std::string(p.what) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + Hex(seen) + " where the art has " + Hex(p.rgb) + "\n";
    }
    return missing;
}

} // namespace EditorSnapshot
