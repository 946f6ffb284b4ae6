/*
 * Turns a font name into a font or typeface, taken from the system's installed faces or from font
 * files in the resources. GetFont asks the system first, then its own map, and reads a file last;
 * GetDefaultTypeface leaves the system out and keeps one slot per face. Both reach LoadTypeface,
 * which checks the name, finds the path, reads the bytes and decodes them, throwing CException at
 * the first step that fails.
 */
#include "jucetessolylib/src/TFont.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/RegularFile.h"
#include "basictools/Resources.h"

#include "jucetessolylib/src/FontFileTypeface.h"

#include <utility>

namespace Tessoly::JuceTessolyLib {

namespace {
constexpr const char* kGui = "gui";
constexpr const char* kFontFolder = "fonts/";
constexpr const char* kLoadFontOrigin = "Tessoly::JuceTessolyLib::TFont::LoadFont";
// Far above any font file in use.
constexpr std::uint64_t kMaxFontFileBytes = 64ull * 1024 * 1024;

// The files of the faces drawing JUCE's default font, copied into the resources by the build.
constexpr const char* kDefaultFontFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
constexpr const char* kBoldStyle = "Bold";
} // namespace

TFont::TFont() = default;

TFont::~TFont() = default;

bool TFont::IsPlainFileName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

bool TFont::IsInstalledTypeface(const std::string& name)
{
    // A flag marks the list as read, since an empty list is also a possible result and would
    // otherwise be fetched again on each lookup.
    if (!mInstalledNamesRead) {
        mInstalledNames = juce::Font::findAllTypefaceNames();
        mInstalledNamesRead = true;
    }
    // The false makes the comparison case-sensitive: a name in another case counts as not
    // installed and goes on to the file lookup.
    return mInstalledNames.contains(juce::String::fromUTF8(name.c_str()), false);
}

juce::Font TFont::GetFont(const std::string& name)
{
    if (IsInstalledTypeface(name)) {
        juce::Font font;
        font.setTypefaceName(juce::String::fromUTF8(name.c_str()));
        return font;
    }
    CLog::GetInstance()->Info(kGui, "Font ", name, " not available on the system");
    const auto found = mFonts.find(name);
    if (found != mFonts.end())
        return found->second;
    // LoadFont throws on failure, so only fonts that loaded enter the map, and a name that failed
    // is tried again on the next request.
    juce::Font font = LoadFont(name);
    mFonts.emplace(name, font);
    return font;
}

juce::Font TFont::LoadFont(const std::string& name) { return juce::Font(LoadTypeface(name)); }

juce::Typeface::Ptr TFont::GetDefaultTypeface(const juce::String& style)
{
    // The whole style must match: "Bold Oblique" is not "Bold" and takes slot 0, the regular face.
    const size_t which = style == kBoldStyle ? 1 : 0;
    if (!mDefaultFaceTried[which]) {
        // Set before the load, so that a failure counts as tried too: later calls return the null
        // slot without reading the file or logging again.
        mDefaultFaceTried[which] = true;
        try {
            mDefaultFaces[which] = LoadTypeface(kDefaultFontFiles[which]);
        } catch (const CException& e) {
            CLog::GetInstance()->Error(kGui, "The default font comes from the system: ", e.what());
        }
    }
    return mDefaultFaces[which];
}

juce::Typeface::Ptr TFont::LoadTypeface(const std::string& name)
{
    // The name becomes part of a path: it may not reach outside the fonts folder.
    if (!IsPlainFileName(name))
        throw CException("Font " + name + " is no file name of folder fonts/", kLoadFontOrigin, __LINE__);
    std::string path;
    if (!Resources::GetInstance()->FindFile(kFontFolder + name, path))
        throw CException("Font " + name + " not existing on folder fonts/", kLoadFontOrigin, __LINE__);
    std::string content;
    std::string error;
    if (!ReadRegularFile(path, content, kMaxFontFileBytes, &error))
        throw CException("Failed to open file " + path + " : " + error, kLoadFontOrigin, __LINE__);
    juce::Typeface::Ptr typeface = FontFileTypeface::Create(std::move(content));
    if (typeface == nullptr || typeface->getName().isEmpty())
        throw CException("Font " + name + " cannot be read from " + path, kLoadFontOrigin, __LINE__);
    return typeface;
}

} // namespace Tessoly::JuceTessolyLib
