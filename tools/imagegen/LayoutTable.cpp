/*
 * Loads the constants node of a layout description into two maps, one of numbers and one of texts,
 * and hands entries out as pixel sizes and colours. Read stores values unchecked; Size and Colour
 * check a value when its name is asked for, so a malformed entry throws only once it is looked up.
 */
#include "tools/imagegen/LayoutTable.h"

#include <cmath>
#include <memory>

namespace Tessoly::ImageGen {

LayoutTable LayoutTable::Read(const juce::File& path)
{
    const std::unique_ptr<juce::XmlElement> root = juce::parseXML(path);
    // parseXML gives null for a file it cannot load, so that case and an absent node end in the
    // same exception.
    const juce::XmlElement* constants = root != nullptr ? root->getChildByName("constants") : nullptr;
    if (constants == nullptr)
        throw std::runtime_error("no constants in the layout description " + path.getFullPathName().toStdString());
    LayoutTable table;
    for (const juce::XmlElement* entry : constants->getChildIterator()) {
        // A repeated name within one kind keeps its last value.
        const std::string name = entry->getStringAttribute("name").toStdString();
        if (entry->hasTagName("double"))
            table.mNumbers[name] = entry->getDoubleAttribute("value");
        else if (entry->hasTagName("string"))
            table.mTexts[name] = entry->getStringAttribute("value").toStdString();
    }
    return table;
}

int LayoutTable::Size(const std::string& name) const
{
    const auto found = mNumbers.find(name);
    if (found == mNumbers.end())
        throw std::runtime_error("the layout's constants have no size " + name);
    const double value = found->second;
    // Written as a negation so that NaN fails too; the range keeps the cast to int defined.
    if (!(value >= 1.0 && value <= 16384.0) || std::floor(value) != value)
        throw std::runtime_error("the layout's size " + name + " is no whole number of pixels");
    return static_cast<int>(value);
}

juce::Colour LayoutTable::Colour(const std::string& name) const
{
    const auto found = mTexts.find(name);
    if (found == mTexts.end())
        throw std::runtime_error("the layout's constants have no colour " + name);
    const juce::String text(found->second);
    // Alpha must be written out: ffff9a2e passes, ff9a2e throws.
    if (text.length() != 8 || !text.containsOnly("0123456789abcdefABCDEF"))
        throw std::runtime_error("the layout's colour " + name + " is no ARGB value: " + found->second);
    return juce::Colour(static_cast<juce::uint32>(text.getHexValue64()));
}

} // namespace Tessoly::ImageGen
