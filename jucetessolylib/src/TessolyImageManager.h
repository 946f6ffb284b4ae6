#pragma once
// The process-wide image cache: every image a component shows is decoded once per resolved path
// (the skin placeholder "__SKIN__" replaced) and shared; misses are remembered too. Also knows the
// predefined close-button images by number. The cache's JUCE images end with the instance, before
// JUCE's runtime does; the decoded pixels under them stay, by file, while the module is loaded,
// so that a new instance (the next editor opened) decodes no unchanged file again.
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

// The file an image path names: a relative path through the resource search, an absolute one
// as it is; empty when the search finds none.
std::string FindImageFile(const std::string& path);
// Loads an image file: a relative path through the resource search, an absolute one as it is.
// A file that is not found, or holds no image at all, gives a null image; a damaged image or a path
// that does not open as a regular file is a logged error and a transparent stand-in.
juce::Image LoadImageFile(const std::string& path);

class TessolyImageManager : public CSingleton<TessolyImageManager> {
public:
    ~TessolyImageManager() override;

    static void ReleaseInstance() { DestroyInstance(); }
    // Drops the decoded pixels that the instances share: the next images are read from their
    // files again (a changed skin folder, benchmarks of a cold start).
    static void ForgetDecodedImages();
    // Decodes, on a few threads, the image files under the resource folders' "bitmap" folder
    // that the resource search finds by their relative path, once after the module loaded (or
    // the decoded images were forgotten); returns when they are kept.
    static void PrefetchResourceImages();
    // How many decoded images are kept, and how many files were decoded since the module loaded.
    static size_t GetDecodedCount();
    static size_t GetDecodeCount();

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
