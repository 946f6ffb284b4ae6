#include "jucetessolylib/src/TFont.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/RegularFile.h"
#include "basictools/Resources.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <iterator>
#include <vector>

namespace Tessoly::JuceTessolyLib {

namespace {
constexpr const char* kGui = "gui";
constexpr const char* kFontFolder = "fonts/";
constexpr const char* kLoadFontOrigin = "Tessoly::JuceTessolyLib::TFont::LoadFont";
// Far above any font file in use.
constexpr std::uint64_t kMaxFontFileBytes = 64ull * 1024 * 1024;

// JUCE's typeface from memory dereferences a face that FreeType refused, or one without any
// character map: such data is checked here first, so a broken file is an error, not a crash.
bool IsUsableFontData(const std::vector<char>& data)
{
    FT_Library library = nullptr;
    if (data.empty() || FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    bool usable = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data.data()),
                                     static_cast<FT_Long>(data.size()), 0, &face) == 0;
    if (usable) {
        usable = face->num_charmaps > 0;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return usable;
}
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
    if (!mInstalledNamesRead) {
        mInstalledNames = juce::Font::findAllTypefaceNames();
        mInstalledNamesRead = true;
    }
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
    juce::Font font = LoadFont(name);
    mFonts.emplace(name, font);
    return font;
}

juce::Font TFont::LoadFont(const std::string& name)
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
    const std::vector<char> data(content.begin(), content.end());
    if (!IsUsableFontData(data))
        throw CException("Font " + name + " cannot be read from " + path, kLoadFontOrigin, __LINE__);
    // The typeface keeps its own copy of the data.
    juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(data.data(), data.size());
    if (typeface == nullptr || typeface->getName().isEmpty())
        throw CException("Font " + name + " cannot be read from " + path, kLoadFontOrigin, __LINE__);
    return juce::Font(typeface);
}

} // namespace Tessoly::JuceTessolyLib
