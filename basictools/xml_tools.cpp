#include "basictools/xml_tools.h"

#include "basictools/CException.h"
#include "basictools/RegularFile.h"

#include <rapidxml/rapidxml_print.hpp>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tessoly {

namespace {

const char* const kRootNodeName = "rootnode";
const char* const kVersionAttribute = "version";

std::string NameOf(const XmlAttribute* attribute) { return std::string(attribute->name(), attribute->name_size()); }

std::string ValueOf(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The standard text-to-int rule (blanks, sign, digits, stop at the first other character), done by
// hand so that neither the process locale nor the library's own error texts leak in.
int ParseVersionPart(const std::string& text, std::size_t from)
{
    std::size_t i = from;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        throw std::invalid_argument("invalid stoi argument");
    std::int64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (!overflow) {
            value = value * 10 + (text[i] - '0');
            if (value > static_cast<std::int64_t>(INT_MAX) + 1)
                overflow = true;
        }
    }
    if (negative)
        value = -value;
    if (overflow || value > INT_MAX || value < INT_MIN)
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(value);
}

bool WriteAll(int fd, const std::string& text)
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// A name beside the target that no other writer (thread or process) picks at the same time.
std::string TemporaryNameFor(const std::string& path, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    return path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1)) + "_" +
           std::to_string(attempt);
}

// Appends the content with its line ends dropped: "\n", and a "\r" right before one.
void JoinLines(const std::string& content, std::string& buffer)
{
    buffer.reserve(buffer.size() + content.size());
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            buffer.append(content, start, std::string::npos);
            break;
        }
        std::size_t last = end;
        if (last > start && content[last - 1] == '\r')
            --last;
        buffer.append(content, start, last - start);
        start = end + 1;
    }
}

// Skips from `from` past the first occurrence of `end`; the text's size when there is none.
std::size_t SkipPast(const std::string& text, std::size_t from, const char* end)
{
    const std::size_t found = text.find(end, from);
    return found == std::string::npos ? text.size() : found + std::strlen(end);
}

// How deep elements nest, counted the way the recursive parser descends: each start tag that is
// not self-closing goes one level down, each end tag one up; comments, CDATA, processing
// instructions, the doctype and quoted attribute values hold no tags. Stops counting once
// `limit` is passed. Malformed text may count deeper than the parser would go, never less
// before the point where the parser gives up.
std::size_t ElementDepth(const std::string& text, std::size_t limit)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        i = text.find('<', i);
        if (i == std::string::npos)
            break;
        if (text.compare(i, 4, "<!--") == 0) {
            i = SkipPast(text, i + 4, "-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            i = SkipPast(text, i + 9, "]]>");
        } else if (text.compare(i, 2, "<?") == 0) {
            i = SkipPast(text, i + 2, "?>");
        } else if (text.compare(i, 2, "<!") == 0) {
            int brackets = 0;
            for (i += 2; i < n && !(text[i] == '>' && brackets == 0); ++i)
                brackets += text[i] == '[' ? 1 : text[i] == ']' ? -1 : 0;
            ++i;
        } else if (text.compare(i, 2, "</") == 0) {
            depth = depth > 0 ? depth - 1 : 0;
            i = SkipPast(text, i + 2, ">");
        } else {
            char quote = 0;
            char previous = 0;
            for (++i; i < n; ++i) {
                const char c = text[i];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
                previous = c;
            }
            ++i;
            if (previous != '/' && ++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    break;
            }
        }
    }
    return deepest;
}

} // namespace

void CheckRequiredAttribute(const XmlAttribute* attribute, const char* file, int line, const std::string& name)
{
    if (!attribute)
        throw CException("Attribute (" + name + ") required not defined", file, line);
}

void CheckRequiredNode(const XmlNode* node, const char* file, int line, const std::string& name)
{
    if (!node)
        throw CException("Node (" + name + ") required not defined ", file, line);
}

bool ReadBoolAttribute(const XmlAttribute* attribute, const std::string& nodeName)
{
    if (!attribute)
        throw CException("Attribute empty for node " + nodeName, __FILE__, __LINE__);
    const std::string value = ValueOf(attribute);
    if (value == "1")
        return true;
    if (value == "0")
        return false;
    throw CException("Invalid argument for attribute " + NameOf(attribute) + " in node " + nodeName +
                         ": required 0 or 1",
                     __FILE__, __LINE__);
}

bool ReadVersionAttribute(const XmlNode* node, int& major, int& minor, int& patch)
{
    const XmlAttribute* attribute = node ? node->first_attribute(kVersionAttribute) : nullptr;
    if (!attribute)
        throw CException(std::string("Attribute (") + kVersionAttribute + ") required not defined", __FILE__, __LINE__);
    const std::string value = ValueOf(attribute);
    const std::size_t p1 = value.find('.');
    if (p1 == std::string::npos)
        throw CException("Version without . : " + value, __FILE__, __LINE__);
    const std::size_t p2 = value.find('.', p1 + 1);
    if (p2 == std::string::npos)
        throw CException("Version without 2 . : " + value, __FILE__, __LINE__);
    // Each value is stored as soon as it is read: a later failure leaves the earlier ones written.
    major = ParseVersionPart(value.substr(0, p1), 0);
    minor = ParseVersionPart(value, p1 + 1);
    patch = ParseVersionPart(value, p2 + 1);
    return true;
}

XmlNode* CreateXMLRootNode(XmlDocument* document)
{
    if (!document)
        return nullptr;
    XmlNode* declaration = document->allocate_node(rapidxml::node_declaration);
    declaration->append_attribute(document->allocate_attribute("version", "1.0"));
    declaration->append_attribute(document->allocate_attribute("encoding", "utf-8"));
    document->append_node(declaration);
    XmlNode* root = document->allocate_node(rapidxml::node_element, kRootNodeName);
    document->append_node(root);
    return root;
}

XmlNode* CreateXMLRootNode(XmlDocumentHandle& document) { return CreateXMLRootNode(document.get()); }

XmlNode* ReadXmlFileRoot(const std::string& path, XmlDocument* document, std::string& buffer)
{
    if (!document)
        return nullptr;
    // A missing file, or a folder in its place, is reported as missing; anything else that is no
    // regular file (a FIFO would block the reader for ever) is an error.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return nullptr;
    std::string content;
    std::string error;
    if (!ReadRegularFile(path, content, kMaxXmlFileBytes, &error))
        throw CException("XML file refused: " + error, __FILE__, __LINE__);
    JoinLines(content, buffer);
    if (buffer.empty())
        throw std::out_of_range("invalid string position");
    const std::size_t depth = ElementDepth(buffer, kMaxXmlDepth);
    if (depth > kMaxXmlDepth)
        throw CException("XML file refused: " + path + " nests elements deeper than " + std::to_string(kMaxXmlDepth),
                         __FILE__, __LINE__);
    document->parse<0>(&buffer[0]);
    return document->first_node(kRootNodeName);
}

XmlNode* ReadXmlFileRoot(const std::string& path, XmlDocumentHandle& document, std::string& buffer)
{
    return ReadXmlFileRoot(path, document.get(), buffer);
}

bool IsXmlFileWithinLimits(const std::string& path, std::string& error)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT)
        return true;
    std::string content;
    if (!ReadRegularFile(path, content, kMaxXmlFileBytes, &error))
        return false;
    if (ElementDepth(content, kMaxXmlDepth) > kMaxXmlDepth) {
        error = path + " nests elements deeper than " + std::to_string(kMaxXmlDepth);
        return false;
    }
    return true;
}

bool SaveXMLFile(const std::string& path, const XmlDocument* document)
{
    if (!document || path.empty())
        return false;
    try {
        // Only a regular file is replaced: a FIFO, device or folder of that name stays as it is.
        struct stat existing {};
        const bool exists = ::stat(path.c_str(), &existing) == 0;
        if (exists && !S_ISREG(existing.st_mode))
            return false;
        std::string text;
        rapidxml::print(std::back_inserter(text), *document, 0);

        int fd = -1;
        std::string temporary;
        for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = TemporaryNameFor(path, attempt);
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                return false;
        }
        if (fd < 0)
            return false;

        // Replacing a file keeps its permissions.
        if (exists)
            ::fchmod(fd, existing.st_mode & 07777);

        bool ok = WriteAll(fd, text);
        ok = (::fsync(fd) == 0) && ok;
        ok = (::close(fd) == 0) && ok;
        if (ok)
            ok = ::rename(temporary.c_str(), path.c_str()) == 0;
        if (!ok)
            ::unlink(temporary.c_str());
        return ok;
    } catch (const std::exception&) {
        return false;
    }
}

bool SaveXMLFile(const std::string& path, const XmlDocumentHandle& document)
{
    return SaveXMLFile(path, document.get());
}

namespace XmlToolsDetail {

XmlNode* AppendElement(XmlDocument* document, const std::string& name, XmlNode* parent)
{
    if (!document || !parent)
        return nullptr;
    const char* ownName = document->allocate_string(name.c_str(), name.size() + 1);
    XmlNode* node = document->allocate_node(rapidxml::node_element, ownName, nullptr, name.size());
    parent->append_node(node);
    return node;
}

void AppendAttribute(XmlDocument* document, XmlNode* node, const std::string& name, const std::string& value)
{
    const char* ownName = document->allocate_string(name.c_str(), name.size() + 1);
    const char* ownValue = document->allocate_string(value.c_str(), value.size() + 1);
    node->append_attribute(document->allocate_attribute(ownName, ownValue, name.size(), value.size()));
}

} // namespace XmlToolsDetail

} // namespace Tessoly
