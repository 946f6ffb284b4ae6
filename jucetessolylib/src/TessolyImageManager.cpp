#include "jucetessolylib/src/TessolyImageManager.h"

#include "jucetessolylib/src/GuardedImageDecoder.h"

#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/Resources.h"

#include <exception>

namespace Tessoly::JuceTessolyLib {

namespace {
constexpr const char* kGui = "gui";
constexpr const char* kDescription = "description";
constexpr const char* kSkinMacro = "__SKIN__";

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string CurrentFolderPath(const std::string& relativePath) {
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(relativePath.c_str()))
        .getFullPathName().toStdString();
}
} // namespace

juce::Image LoadImageFile(const std::string& path) {
    std::string found;
    if (IsAbsolutePath(path)) {
        found = path;
    } else if (!Resources::GetInstance()->FindFile(path, found)) {
        return {};
    }
    // The working folder is one of the search folders; its candidates come back relative.
    if (!IsAbsolutePath(found))
        found = CurrentFolderPath(found);
    const juce::File file(juce::String::fromUTF8(found.c_str()));
    if (!file.existsAsFile())
        return {};
    return LoadImageOrStandIn(found);
}

TessolyImageManager::TessolyImageManager()
    : mPredefinedImagePaths{
        {PredefinedImage::kCrossButtonPressed, "bitmap/predefined/CrossBtn_Pressed.png"},
        {PredefinedImage::kCrossButtonHover, "bitmap/predefined/CrossBtn_Hover.png"},
        {PredefinedImage::kCrossButtonInactive, "bitmap/predefined/CrossBtn_Inactive.png"},
    } {}

TessolyImageManager::~TessolyImageManager() = default;

juce::Image TessolyImageManager::GetImage(const std::string& path, const std::string& skin) {
    // The one macro replaced the way the layout's text macros are.
    const std::string key = skin.empty() ? path : ReplaceAll(path, kSkinMacro, skin);
    auto cached = mImages.find(key);
    if (cached != mImages.end())
        return cached->second;
    try {
        juce::Image image = LoadImageFile(key);
        if (!image.isValid())
            CLog::GetInstance()->Warning(kDescription, "image was not found : ", key, "(", path, ")");
        cached = mImages.emplace(key, image).first;
    } catch (const std::exception&) {
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "image was not found : ", key, "(", path, ")");
        return {};
    }
    return cached->second;
}

juce::Image TessolyImageManager::GetImage(int32_t number) {
    const auto found = mPredefinedImagePaths.find(number);
    if (found == mPredefinedImagePaths.end()) {
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "Predefined image path not found : ", number);
        return {};
    }
    return GetImage(found->second, std::string());
}

} // namespace Tessoly::JuceTessolyLib
