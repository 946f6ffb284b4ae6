#pragma once
// Colours that identify the frames and skins of the generated test images, shared by the
// image generator and the tests that read pixels back: a test knows which frame or skin it sees.
// Plain ARGB numbers, no JUCE.
#include <cstdint>

namespace Tessoly::ImageGen {

// Frames of the test film strips and animations.
constexpr int kTestStripFrames = 8;
constexpr int kTestStripFrameSide = 32; // pixels, square frames
constexpr int kTestAnimationFrames = 4;

// Frame `index` (0-based) of a test film strip or animation: opaque, red rising and blue falling
// in steps of 32, so neighbouring frames differ clearly and every frame up to 8 is unique.
constexpr uint32_t FrameColour(int index)
{
    const auto step = static_cast<uint32_t>(index & 7) * 32u;
    return 0xff000000u | ((0x10u + step) << 16) | (0x80u << 8) | (0xf0u - step);
}

// The two test skins.
constexpr const char* kTestSkinRed = "skin_red";
constexpr const char* kTestSkinBlue = "skin_blue";
constexpr uint32_t kTestSkinRedColour = 0xffc02020;
constexpr uint32_t kTestSkinBlueColour = 0xff2040c0;

// The state images of a test button.
constexpr uint32_t kTestButtonOffColour = 0xff404040;
constexpr uint32_t kTestButtonOnColour = 0xff20c040;
constexpr uint32_t kTestButtonHoverColour = 0xffc0c020;

} // namespace Tessoly::ImageGen
