#include "jucetessolylib/src/TessolyImageManager.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/GuardedImageDecoder.h"

#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/Resources.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace Tessoly::JuceTessolyLib {

namespace {
constexpr const char* kGui = "gui";
constexpr const char* kDescription = "description";

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string CurrentFolderPath(const std::string& relativePath)
{
    return juce::File::getCurrentWorkingDirectory()
        .getChildFile(juce::String::fromUTF8(relativePath.c_str()))
        .getFullPathName()
        .toStdString();
}
// Decoded pixels in plain memory, laid out as JUCE's software images are. They outlive the
// JUCE runtime (which ends with the last editor view) and go when the module unloads.
struct DecodedPixels {
    juce::Image::PixelFormat mFormat = juce::Image::ARGB;
    int mWidth = 0;
    int mHeight = 0;
    int mPixelStride = 0;
    int mLineStride = 0;
    std::vector<uint8_t> mBytes;

    DecodedPixels(juce::Image::PixelFormat format, int width, int height)
        : mFormat(format), mWidth(width), mHeight(height),
          mPixelStride(format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1)),
          mLineStride((mPixelStride * std::max(1, width) + 3) & ~3),
          mBytes(static_cast<size_t>(mLineStride) * static_cast<size_t>(std::max(1, height)))
    {}
    uint8_t* Line(int y) { return mBytes.data() + static_cast<size_t>(y) * static_cast<size_t>(mLineStride); }
};

// A JUCE image over decoded pixels that it shares instead of copying.
class SharedPixelData final : public juce::ImagePixelData {
public:
    explicit SharedPixelData(std::shared_ptr<DecodedPixels> pixels)
        : ImagePixelData(pixels->mFormat, pixels->mWidth, pixels->mHeight), mPixels(std::move(pixels))
    {}

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(*this));
    }
    void initialiseBitmapData(juce::Image::BitmapData& bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const size_t offset = static_cast<size_t>(x) * static_cast<size_t>(mPixels->mPixelStride) +
                              static_cast<size_t>(y) * static_cast<size_t>(mPixels->mLineStride);
        bitmap.data = mPixels->mBytes.data() + offset;
        bitmap.size = mPixels->mBytes.size() - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = mPixels->mLineStride;
        bitmap.pixelStride = mPixels->mPixelStride;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }
    Ptr clone() override { return *new SharedPixelData(std::make_shared<DecodedPixels>(*mPixels)); }
    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    std::shared_ptr<DecodedPixels> mPixels;
};

bool IsOpaque(const juce::Image::BitmapData& source)
{
    if (source.pixelFormat != juce::Image::ARGB)
        return source.pixelFormat == juce::Image::RGB;
    for (int y = 0; y < source.height; ++y) {
        const auto* line = reinterpret_cast<const juce::PixelARGB*>(source.getLinePointer(y));
        for (int x = 0; x < source.width; ++x)
            if (line[x].getAlpha() != 0xff)
                return false;
    }
    return true;
}

// The pixels of a decoded image. One whose every pixel is opaque is kept without its alpha
// channel: the renderer then copies its pixels instead of blending each one.
std::shared_ptr<DecodedPixels> TakePixels(const juce::Image& image)
{
    const juce::Image::BitmapData source(image, juce::Image::BitmapData::readOnly);
    const bool dropAlpha = source.pixelFormat == juce::Image::ARGB && IsOpaque(source);
    auto pixels =
        std::make_shared<DecodedPixels>(dropAlpha ? juce::Image::RGB : source.pixelFormat, source.width, source.height);
    for (int y = 0; y < source.height; ++y) {
        const uint8_t* from = source.getLinePointer(y);
        uint8_t* to = pixels->Line(y);
        if (!dropAlpha) {
            std::memcpy(to, from, static_cast<size_t>(source.width) * static_cast<size_t>(source.pixelStride));
            continue;
        }
        const auto* argb = reinterpret_cast<const juce::PixelARGB*>(from);
        auto* rgb = reinterpret_cast<juce::PixelRGB*>(to);
        for (int x = 0; x < source.width; ++x)
            rgb[x].set(argb[x]);
    }
    return pixels;
}

// When a file was last written and how long it is: a file changed on disk is decoded again.
struct FileStamp {
    std::uintmax_t mSize = 0;
    std::int64_t mWritten = 0;
    bool operator==(const FileStamp& other) const { return mSize == other.mSize && mWritten == other.mWritten; }
};

FileStamp StampOf(const std::string& file)
{
    std::error_code error;
    FileStamp stamp;
    stamp.mSize = std::filesystem::file_size(file, error);
    stamp.mWritten =
        static_cast<std::int64_t>(std::filesystem::last_write_time(file, error).time_since_epoch().count());
    return stamp;
}

// The decoded images of the module by the file they were read from.
class DecodedStore {
public:
    std::shared_ptr<DecodedPixels> Find(const std::string& file, const FileStamp& stamp)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mPixels.find(file);
        return found == mPixels.end() || !(found->second.first == stamp) ? nullptr : found->second.second;
    }
    void Add(const std::string& file, const FileStamp& stamp, std::shared_ptr<DecodedPixels> pixels)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mPixels[file] = {stamp, std::move(pixels)};
        ++mDecodeCount;
    }
    // The file a layout's image name was found at last, for the search to be skipped while
    // that file's pixels are kept unchanged. Empty when never found.
    std::string FoundFile(const std::string& name)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mFiles.find(name);
        return found == mFiles.end() ? std::string() : found->second;
    }
    void RememberFile(const std::string& name, const std::string& file)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mFiles[name] = file;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mPixels.clear();
        mFiles.clear();
        mPrefetched = false;
    }
    size_t Count()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mPixels.size();
    }
    size_t DecodeCount()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mDecodeCount;
    }
    // True the first time after the store was made or cleared: the resource folders are read
    // ahead once.
    bool TakePrefetch()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return !std::exchange(mPrefetched, true);
    }

private:
    std::mutex mMutex;
    std::map<std::string, std::pair<FileStamp, std::shared_ptr<DecodedPixels>>> mPixels;
    std::map<std::string, std::string> mFiles;
    size_t mDecodeCount = 0;
    bool mPrefetched = false;
};

// Prefetching reads the image files of the resource folders, at most this many, on at most
// this many threads.
constexpr const char* kImageFolder = "bitmap";
constexpr const char* kImageExtension = ".png";
constexpr size_t kMaxPrefetchFiles = 1024;
constexpr unsigned kMaxPrefetchThreads = 8;

DecodedStore& Store()
{
    static DecodedStore store; // freed when the module unloads
    return store;
}

// The image files under the resource folders' image folder that are not kept yet.
std::vector<std::string> FindPrefetchFiles()
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& folder : Resources::GetInstance()->GetSearchFolders()) {
        if (folder.empty()) // the working folder: not read ahead
            continue;
        std::error_code error;
        fs::recursive_directory_iterator it(fs::path(folder) / kImageFolder,
                                            fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator() && files.size() < kMaxPrefetchFiles;
             it.increment(error)) {
            if (!it->is_regular_file(error) || it->path().extension() != kImageExtension)
                continue;
            const std::string file = it->path().lexically_normal().string();
            if (Store().Find(file, StampOf(file)) == nullptr)
                files.push_back(file);
        }
    }
    return files;
}

void Decode(const std::vector<std::string>& files, std::atomic<size_t>& next)
{
    for (size_t i = next++; i < files.size(); i = next++) {
        try {
            const FileStamp stamp = StampOf(files[i]);
            const juce::Image image = LoadImageFile(files[i]);
            if (image.isValid())
                Store().Add(files[i], stamp, TakePixels(image));
        } catch (const std::exception& e) {
            CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "image could not be read ahead : ", files[i], " ",
                                       e.what());
        } catch (...) {
            CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "image could not be read ahead : ", files[i]);
        }
    }
}

juce::Image ImageOver(std::shared_ptr<DecodedPixels> pixels)
{
    return juce::Image(juce::ImagePixelData::Ptr(new SharedPixelData(std::move(pixels))));
}
} // namespace

std::string FindImageFile(const std::string& path)
{
    std::string found;
    if (IsAbsolutePath(path)) {
        found = path;
    } else if (!Resources::GetInstance()->FindFile(path, found)) {
        return {};
    }
    // The working folder is one of the search folders; its candidates come back relative.
    if (!IsAbsolutePath(found))
        found = CurrentFolderPath(found);
    return std::filesystem::path(found).lexically_normal().string();
}

juce::Image LoadImageFile(const std::string& path)
{
    const std::string found = FindImageFile(path);
    if (found.empty())
        return {};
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
      }
{}

TessolyImageManager::~TessolyImageManager() = default;

void TessolyImageManager::ForgetDecodedImages() { Store().Clear(); }

void TessolyImageManager::PrefetchResourceImages()
{
    if (!Store().TakePrefetch())
        return;
    try {
        const std::vector<std::string> files = FindPrefetchFiles();
        std::atomic<size_t> next{0};
        const unsigned threads = static_cast<unsigned>(
            std::min<size_t>({files.size(), kMaxPrefetchThreads, std::max(1u, std::thread::hardware_concurrency())}));
        std::vector<std::thread> workers;
        try {
            for (unsigned t = 1; t < threads; ++t)
                workers.emplace_back([&files, &next] { Decode(files, next); });
        } catch (const std::system_error&) {
            // Fewer threads share the work.
        }
        Decode(files, next);
        for (std::thread& worker : workers)
            worker.join();
    } catch (const std::exception& e) {
        // What is not read ahead is read at its first request.
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "images could not be read ahead : ", e.what());
    }
}

size_t TessolyImageManager::GetDecodedCount() { return Store().Count(); }

size_t TessolyImageManager::GetDecodeCount() { return Store().DecodeCount(); }

juce::Image TessolyImageManager::GetImage(const std::string& path, const std::string& skin)
{
    // The one macro replaced the way the layout's text macros are.
    const std::string key = skin.empty() ? path : ReplaceAll(path, Layout::kMacroSkin, skin);
    auto cached = mImages.find(key);
    if (cached != mImages.end())
        return cached->second;
    try {
        juce::Image image;
        // The file found at an earlier build is taken again while its pixels are kept and it is
        // unchanged: the search tries every resource folder and was a tenth of a reopening.
        // A changed or removed file is searched for again.
        std::string file = Store().FoundFile(key);
        FileStamp stamp = file.empty() ? FileStamp() : StampOf(file);
        std::shared_ptr<DecodedPixels> decoded = file.empty() ? nullptr : Store().Find(file, stamp);
        if (decoded == nullptr) {
            file = FindImageFile(key);
            stamp = StampOf(file);
            decoded = file.empty() ? nullptr : Store().Find(file, stamp);
            if (!file.empty())
                Store().RememberFile(key, file);
        }
        if (decoded != nullptr) {
            image = ImageOver(std::move(decoded));
        } else if (const juce::Image loaded = file.empty() ? juce::Image() : LoadImageFile(file); loaded.isValid()) {
            std::shared_ptr<DecodedPixels> pixels = TakePixels(loaded);
            Store().Add(file, stamp, pixels);
            image = ImageOver(std::move(pixels));
        } else {
            CLog::GetInstance()->Warning(kDescription, "image was not found : ", key, "(", path, ")");
        }
        cached = mImages.emplace(key, image).first;
    } catch (const std::exception&) {
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "image was not found : ", key, "(", path, ")");
        return {};
    }
    return cached->second;
}

juce::Image TessolyImageManager::GetImage(int32_t number)
{
    const auto found = mPredefinedImagePaths.find(number);
    if (found == mPredefinedImagePaths.end()) {
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "Predefined image path not found : ", number);
        return {};
    }
    return GetImage(found->second, std::string());
}

} // namespace Tessoly::JuceTessolyLib
