#pragma once
// The one table of sizes and colours that the editor's layout and its drawn art share: the
// "constants" node of the layout description, read here so the art draws at the layout's sizes
// in the layout's colours. Numbers are the "double" entries, colours the "string" entries whose
// values are ARGB in hexadecimal.
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <stdexcept>
#include <string>

namespace Tessoly::ImageGen {

class LayoutTable {
public:
    // Reads the constants of the layout description at `path`; throws std::runtime_error when
    // the file or its constants node cannot be read.
    static LayoutTable Read(const juce::File& path);

    // The named number as whole pixels, or the named colour; an absent name, a number that is no
    // whole size or a colour that is no hexadecimal ARGB throws std::runtime_error.
    int Size(const std::string& name) const;
    juce::Colour Colour(const std::string& name) const;

private:
    std::map<std::string, double> mNumbers;
    std::map<std::string, std::string> mTexts;
};

} // namespace Tessoly::ImageGen
