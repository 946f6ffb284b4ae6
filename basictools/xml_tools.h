#pragma once
// The thin layer over RapidXml through which every XML file of the system is read and written:
// one "rootnode" under a declaration, required node/attribute checks, boolean and version readers.
// The functions keep no state, log nothing and take no lock.
#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Tessoly {

using XmlDocument = rapidxml::xml_document<char>;
using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;
// The caller owns the document through this handle; no helper creates, replaces or frees it.
using XmlDocumentHandle = std::unique_ptr<XmlDocument>;

// Throws CException "Attribute (<name>) required not defined" at the caller's file and line when
// attribute is null.
void CheckRequiredAttribute(const XmlAttribute* attribute, const char* file, int line, const std::string& name);
// Throws CException "Node (<name>) required not defined " at the caller's file and line when node is null.
void CheckRequiredNode(const XmlNode* node, const char* file, int line, const std::string& name);

// "1" is true, "0" is false; anything else (or a null attribute) throws CException.
bool ReadBoolAttribute(const XmlAttribute* attribute, const std::string& nodeName);

// Reads the "version" attribute "major.minor.patch". Throws CException for a missing attribute or dots,
// std::invalid_argument / std::out_of_range for parts that are not 32-bit numbers. Returns true.
bool ReadVersionAttribute(const XmlNode* node, int& major, int& minor, int& patch);

// Appends the declaration (version "1.0", encoding "utf-8") and a "rootnode" element; null without document.
XmlNode* CreateXMLRootNode(XmlDocument* document);
XmlNode* CreateXMLRootNode(XmlDocumentHandle& document);

// The largest XML file read, and the deepest nesting of elements parsed: the parser recurses once
// per level, so a deeper file could overflow a host thread's stack.
constexpr std::uint64_t kMaxXmlFileBytes = 64ull * 1024 * 1024;
constexpr std::size_t kMaxXmlDepth = 256;

// Reads the file into buffer (line ends dropped), parses it in place and returns the first top-level
// "rootnode", or null when the file does not exist, is a folder or has no such node. The buffer must
// outlive the document. Throws CException for a file that is no regular file, does not open or read, holds
// more than kMaxXmlFileBytes or nests deeper than kMaxXmlDepth (all before parsing),
// std::out_of_range "invalid string position" for an empty file and rapidxml::parse_error for
// malformed text.
XmlNode* ReadXmlFileRoot(const std::string& path, XmlDocument* document, std::string& buffer);
XmlNode* ReadXmlFileRoot(const std::string& path, XmlDocumentHandle& document, std::string& buffer);

// For XML that another reader parses (JUCE's): true when nothing is at `path`, or a regular file
// within kMaxXmlFileBytes and kMaxXmlDepth; otherwise false with the reason in `error`.
bool IsXmlFileWithinLimits(const std::string& path, std::string& error);

// Prints the document (tab indented, LF line ends) and replaces the file atomically. False when there
// is no document, the path names something other than a regular file, or anything fails on the
// way; the old file is then left as it was.
bool SaveXMLFile(const std::string& path, const XmlDocument* document);
bool SaveXMLFile(const std::string& path, const XmlDocumentHandle& document);

namespace XmlToolsDetail {
XmlNode* AppendElement(XmlDocument* document, const std::string& name, XmlNode* parent);
void AppendAttribute(XmlDocument* document, XmlNode* node, const std::string& name, const std::string& value);
inline void AppendAttributes(XmlDocument*, XmlNode*) {}
template <typename N, typename V, typename... Rest>
void AppendAttributes(XmlDocument* document, XmlNode* node, const N& name, const V& value, const Rest&... rest)
{
    AppendAttribute(document, node, std::string(name), std::string(value));
    AppendAttributes(document, node, rest...);
}
} // namespace XmlToolsDetail

// Appends a new element as parent's last child, with attributes given as name, value, name, value...
// in that order; names and values are copied into the document. Null without document or parent.
template <typename... Attributes>
XmlNode* AppendXmlNode(XmlDocument* document, const std::string& name, XmlNode* parent, const Attributes&... attributes)
{
    static_assert(sizeof...(Attributes) % 2 == 0, "AppendXmlNode takes attribute name/value pairs");
    XmlNode* node = XmlToolsDetail::AppendElement(document, name, parent);
    if (node)
        XmlToolsDetail::AppendAttributes(document, node, attributes...);
    return node;
}

template <typename... Attributes>
XmlNode* AppendXmlNode(XmlDocumentHandle& document, const std::string& name, XmlNode* parent,
                       const Attributes&... attributes)
{
    return AppendXmlNode(document.get(), name, parent, attributes...);
}

} // namespace Tessoly

// Pass the caller's own file and line to the required-node and required-attribute checks.
#define TESSOLY_CHECK_REQUIRED_ATTRIBUTE(attribute, name)                                                              \
    ::Tessoly::CheckRequiredAttribute((attribute), __FILE__, __LINE__, (name))
#define TESSOLY_CHECK_REQUIRED_NODE(node, name) ::Tessoly::CheckRequiredNode((node), __FILE__, __LINE__, (name))
