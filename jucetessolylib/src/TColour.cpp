#include "jucetessolylib/src/TColour.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cctype>
#include <cstdint>
#include <stdexcept>

namespace Tessoly::JuceTessolyLib {

namespace {
constexpr const char* kGui = "gui";
constexpr juce::uint32 kUnknownColour = 0xffff0000; // opaque red: a missing name shows at once
constexpr unsigned long kMaxArgb = 0xffffffffUL;

struct DefaultColour {
    const std::string* name;
    juce::uint32 argb;
};

// The look's named colours with their defaults.
const DefaultColour kDefaultColours[] = {
    {&Layout::kColourComboboxText, 0xffffffff},    {&Layout::kColourComboboxBg, 0xff050505},
    {&Layout::kColourPopupMenuBg, 0xff2a2f39},     {&Layout::kColourLabelPassive, 0xff7aacde},
    {&Layout::kColourLabelActiveBlue, 0xffbfdfff}, {&Layout::kColourLabelActiveOrange, 0xffff9900},
    {&Layout::kColourBgDarkBlue, 0xff0f1d2a},      {&Layout::kColourTavelDarkGrey, 0xff1a1a1a},
    {&Layout::kColourTavelGrey, 0xffd1d1d1},       {&Layout::kColourTavelBlue, 0xff008ff7},
    {&Layout::kColourScDefaultText, 0xff000000},   {&Layout::kColourScHover, 0x00ffffff},
    {&Layout::kColourWindowBg, 0xe6808080}, // grey at alpha 0.9
    {&Layout::kColourWindowTitleText, 0xff000000}, {&Layout::kColourWindowTitleTextInactive, 0xff000000},
    {&Layout::kColourWindowTitleBg, 0x01005700},
};
} // namespace

TColour::TColour()
{
    for (const DefaultColour& entry : kDefaultColours)
        mColours.emplace(*entry.name, juce::Colour(entry.argb));
}

TColour::~TColour() = default;

juce::Colour TColour::GetColour(const std::string& name) const
{
    const auto found = mColours.find(name);
    if (found == mColours.end()) {
        CLog::GetInstance()->Error(kGui, "Colour ", name, " not found.");
        return juce::Colour(kUnknownColour);
    }
    return found->second;
}

void TColour::SetColour(const std::string& name, juce::Colour colour)
{
    const auto found = mColours.find(name);
    if (found == mColours.end())
        throw CException("Colour " + name + " not defined.", "Tessoly::JuceTessolyLib::TColour::SetColour", __LINE__);
    found->second = colour;
}

std::vector<std::string> TColour::GetNames() const
{
    std::vector<std::string> names;
    names.reserve(mColours.size());
    for (const auto& entry : mColours)
        names.push_back(entry.first);
    return names;
}

juce::Colour TColour::ParseColour(const XmlAttribute* attribute)
{
    if (attribute == nullptr)
        throw CException("Attribute color empty - should be tested before calling function", __FILE__, __LINE__);
    return ParseColourText(std::string(attribute->value(), attribute->value_size()));
}

juce::Colour TColour::ParseColourText(const std::string& text)
{
    // JUCE's string functions read past the end of malformed UTF-8.
    if (!DeclarativeUI::IsValidUtf8(text.data(), text.size()))
        throw std::invalid_argument("colour text is not valid UTF-8");
    const juce::Colour white = juce::Colours::white;
    const juce::Colour named = juce::Colours::findColourForName(juce::String::fromUTF8(text.c_str()), white);
    if (named != white || text == "white")
        return named;
    // Throws std::invalid_argument when no hexadecimal digit starts the text. On this platform
    // an unsigned long holds 64 bits, so a value of more than 8 significant digits (or a
    // negative one, which wraps) does not throw by itself: it is refused here.
    const unsigned long value = std::stoul(text, nullptr, 16);
    if (value > kMaxArgb)
        throw std::out_of_range("stoul argument out of range");
    return juce::Colour(static_cast<juce::uint32>(value));
}

} // namespace Tessoly::JuceTessolyLib
