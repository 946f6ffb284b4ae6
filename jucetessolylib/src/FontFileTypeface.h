#pragma once
// A typeface read from the data of one font file with FreeType, a glyph at its first use: the
// same outlines, advances and kerning as JUCE's own typeface from that data, but without JUCE's
// list of installed fonts, which reads every font file of the system each time JUCE starts.
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>

namespace Tessoly::JuceTessolyLib {

class FontFileTypeface final : public juce::CustomTypeface {
public:
    // Null when FreeType cannot read the font file's bytes as a face with a character map.
    static juce::Typeface::Ptr Create(std::string data);
    ~FontFileTypeface() override;

    FontFileTypeface(const FontFileTypeface&) = delete;
    FontFileTypeface& operator=(const FontFileTypeface&) = delete;

protected:
    bool loadGlyphIfPossible(juce::juce_wchar character) override;

private:
    struct Face;
    explicit FontFileTypeface(std::unique_ptr<Face> face);

    void AddKerning(juce::juce_wchar character, unsigned glyph);

    std::unique_ptr<Face> mFace;
};

} // namespace Tessoly::JuceTessolyLib
