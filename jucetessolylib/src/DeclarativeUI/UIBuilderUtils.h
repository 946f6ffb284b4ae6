#pragma once
// The layout helpers of the declarative core in one include: constants and macros, formulas,
// node expansion, and the readers of attribute values that every component node and every
// widget factory share. SmartComponent::ApplyXMLAttributes, which reads the generic attributes
// of a component node, is defined with them.
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"
#include "jucetessolylib/src/DeclarativeUI/Formula.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutPreprocessing.h"
#include "jucetessolylib/src/DeclarativeUI/ReplaceMacros.h"

#include "basictools/xml_tools.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

// Largest position or size a layout may give, in pixels: far beyond any screen, far below what
// an int holds, so that no conversion of a layout value can overflow.
constexpr double kMaxLayoutExtent = 100000.0;
// Largest font height a layout may give, in points.
constexpr double kMaxFontHeight = 1000.0;

// Every reader of a layout node, the builder's and the widgets' alike, finds its attributes and
// children through these, by the names of the layout vocabulary.
// The node's attribute of that name; null when it has none (or there is no node).
const XmlAttribute* FindAttribute(const XmlNode* node, const std::string& name);
// The same, required: throws CException "Attribute (<name>) required not defined" when absent.
const XmlAttribute* RequireAttribute(const XmlNode* node, const std::string& name);
// The first child element of that name, then the next sibling of that name; null when none.
const XmlNode* FindChild(const XmlNode* node, const std::string& name);
const XmlNode* NextSibling(const XmlNode* node, const std::string& name);

// The attribute's value as written, empty when absent.
std::string ReadAttributeText(const XmlNode* node, const std::string& name);
// A "0"/"1" attribute by ReadBoolAttribute's rules (refusals name `owner`); `absent` when missing.
bool ReadOptionalBoolAttribute(const XmlNode* node, const std::string& name, const std::string& owner, bool absent);
// A flag that any positive number sets (C atoi's reading); false when absent.
bool ReadFlagAttribute(const XmlNode* node, const std::string& name);

// The attribute's value with the text macros of `constants` replaced (values as they are).
std::string ReadMacroAttribute(const XmlAttribute* attribute, const ConstantsAndMacros& constants);

// A formula attribute's value (as written, macros not replaced). False when the attribute is
// absent. A value above kMaxLayoutExtent (infinity included), or beyond it either way when
// `signedExtent`, throws CException "Attribute (<name>) out of range for component <owner>:
// <formula>"; smaller values (negative, NaN) are left to the caller's own checks.
bool ReadExtentAttribute(const XmlNode* node, const std::string& name, const ConstantsAndMacros& constants,
                         const std::string& owner, bool signedExtent, double& value);

// An integer attribute as C atoi reads it (0 without digits), limited to `limit` either way:
// beyond it throws CException "Attribute (<name>) out of range for component <owner>: <text>".
int32_t ReadIntegerAttribute(const XmlAttribute* attribute, const std::string& owner, int64_t limit);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF). JUCE's strings read past the end of malformed text, so no layout text that is not
// UTF-8 may reach them.
bool IsValidUtf8(const char* text, std::size_t length);

// Throws CException "Attribute (<name>) is not UTF-8 text in node <owner>" for the first
// attribute of `node` that is not well-formed UTF-8.
void CheckUtf8Attributes(const XmlNode* node, const std::string& owner);

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
