#pragma once
// The process-wide table of the editor's named colours, and the reader of colour-valued layout
// attributes. The set of names is fixed at construction; the layout description may only change
// their values (through the look-and-feel node).
#include "basictools/CSingleton.h"
#include "basictools/xml_tools.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib {

// One named colour: an entry of the matrix's colour table and of the colour selector's list.
struct ColourEntry {
    std::string mName;
    juce::Colour mColour;
};

class TColour : public CSingleton<TColour> {
public:
    ~TColour() override;

    // The colour stored under `name` (exact match). An unknown name logs an error and gives
    // opaque red; nothing is added.
    juce::Colour GetColour(const std::string& name) const;
    // Replaces the colour of an existing name; an unknown name throws Tessoly::CException.
    void SetColour(const std::string& name, juce::Colour colour);
    // Every name of the table, in byte-wise order.
    std::vector<std::string> GetNames() const;

    // A colour attribute's value: a JUCE colour name (any case, blanks trimmed) or hexadecimal
    // ARGB of at most 8 significant digits, optionally after "0x". Throws Tessoly::CException for
    // a null attribute, std::invalid_argument for text that starts with no hexadecimal digit and
    // std::out_of_range for a value beyond 32 bits.
    static juce::Colour ParseColour(const XmlAttribute* attribute);
    // The same on the text itself.
    static juce::Colour ParseColourText(const std::string& text);

private:
    friend class CSingleton<TColour>;
    TColour();

    std::map<std::string, juce::Colour> mColours;
};

} // namespace Tessoly::JuceTessolyLib
