#pragma once
// The process-wide image cache: every image a component shows is decoded once per resolved path
// (the skin placeholder "__SKIN__" replaced) and shared; misses are remembered too. Also knows the
// predefined close-button images by number.
#include "basictools/CSingleton.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <string>

namespace Tessoly::JuceTessolyLib {

// Numbers of the predefined images.
namespace PredefinedImage {
constexpr int32_t kCrossButtonPressed = 0;
constexpr int32_t kCrossButtonHover = 1;
constexpr int32_t kCrossButtonInactive = 2;
} // namespace PredefinedImage

// Loads an image file: a relative path through the resource search, an absolute one as it is.
// A file that is not found gives a null image; one that does not open as a regular file or does not
// decode is a logged error and a transparent stand-in.
juce::Image LoadImageFile(const std::string& path);

class TessolyImageManager : public CSingleton<TessolyImageManager> {
public:
    ~TessolyImageManager() override;

    static void ReleaseInstance() { DestroyInstance(); }

    // The image of `path` with "__SKIN__" replaced by `skin` (kept when `skin` is empty), loaded
    // on the first request of that resolved path; a null image when it is not found.
    juce::Image GetImage(const std::string& path, const std::string& skin);
    // A predefined image; a number without one logs an error and gives a null image.
    juce::Image GetImage(int32_t number);
    juce::Image GetPredefinedImage(int32_t number) { return GetImage(number); }

    // The cached entry count (misses included).
    size_t GetCachedCount() const { return mImages.size(); }

private:
    friend class CSingleton<TessolyImageManager>;
    TessolyImageManager();

    std::map<std::string, juce::Image> mImages;
    std::map<int32_t, std::string> mPredefinedImagePaths;
};

} // namespace Tessoly::JuceTessolyLib
