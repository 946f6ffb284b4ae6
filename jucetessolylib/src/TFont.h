#pragma once
// The process-wide font registry: a typeface installed on the system by its name, otherwise the
// font file of that name in the resources' "fonts/" folder, loaded once and kept; and the faces
// the editor ships for JUCE's default font, read from that folder without a look at the system's
// fonts.
#include "basictools/CSingleton.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>

namespace Tessoly::JuceTessolyLib {

class TFont : public CSingleton<TFont> {
public:
    ~TFont() override;

    // An installed typeface of exactly that name (default height, plain), else the font of the
    // file "fonts/" + name, loaded on the first request. Throws Tessoly::CException when neither
    // exists or the name is no plain file name.
    juce::Font GetFont(const std::string& name);
    // Loads "fonts/" + name through the resource search; throws Tessoly::CException when the
    // name holds a folder part, the file is not found or cannot be read or decoded.
    juce::Font LoadFont(const std::string& name);
    // The shipped face that draws JUCE's default sans-serif font in `style`: the bold one for
    // "Bold", the regular one for any other style (as JUCE takes a family's first face for a
    // style it lacks). Loaded on the first request; null (logged once) when it cannot be read.
    juce::Typeface::Ptr GetDefaultTypeface(const juce::String& style);

    // A name used as a file name below "fonts/": not empty, no folder separator, no "..".
    static bool IsPlainFileName(const std::string& name);

private:
    friend class CSingleton<TFont>;
    TFont();

    bool IsInstalledTypeface(const std::string& name);
    // Reads and checks "fonts/" + name; throws as LoadFont.
    juce::Typeface::Ptr LoadTypeface(const std::string& name);

    std::map<std::string, juce::Font> mFonts;
    // The system's typeface names, read on the first lookup (the set does not change while the
    // editor runs).
    juce::StringArray mInstalledNames;
    bool mInstalledNamesRead = false;
    // The default faces, regular and bold, and whether each was tried.
    juce::Typeface::Ptr mDefaultFaces[2];
    bool mDefaultFaceTried[2] = {false, false};
};

} // namespace Tessoly::JuceTessolyLib
