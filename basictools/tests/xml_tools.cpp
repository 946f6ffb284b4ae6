// The XML helpers: required checks, boolean and version readers, the file reader's line handling,
// the writer's layout and atomic replacement.
#include "basictools/xml_tools.h"

#include "basictools/CException.h"
#include "services_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tessoly;
using servicestest::ReadAll;
using servicestest::TempTree;

namespace {

// A parsed one-element document to take attributes and nodes from.
struct Parsed {
    // rapidxml parses in place: it changes the text, and names and values point into it. The text
    // is therefore a member, kept as long as the document.
    explicit Parsed(const std::string& xml) : text(xml) { doc.parse<0>(&text[0]); }
    XmlNode* First() { return doc.first_node(); }
    std::string text;
    XmlDocument doc;
};

std::string MessageOf(const std::exception& e) { return e.what(); }

// Runs the call and gives back the text of its exception. When nothing is thrown the result is a
// marker, not an empty string, so that a comparison with an expected message fails readably.
template <class Call>
std::string ThrownText(Call call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return MessageOf(e);
    }
    return "<nothing thrown>";
}

// Element names, attributes (in order) and values, depth first.
std::string Dump(const XmlNode* node, int depth = 0)
{
    std::string out;
    // The walk starts at the children, so the name of the node passed in does not appear in the
    // result.
    for (const XmlNode* child = node->first_node(); child; child = child->next_sibling()) {
        // Comments, declarations and data nodes are passed over. Character data still shows,
        // because rapidxml also gives an element the value of its first data node.
        if (child->type() != rapidxml::node_element)
            continue;
        out += std::string(depth, ' ') + child->name();
        for (const XmlAttribute* a = child->first_attribute(); a; a = a->next_attribute())
            out += std::string(" ") + a->name() + "=[" + a->value() + "]";
        out += " value=[" + std::string(child->value()) + "]\n";
        // Children follow their parent's line, indented by one more blank, so two dumps are equal
        // only when nesting and order agree too.
        out += Dump(child, depth + 1);
    }
    return out;
}

} // namespace

TEST(XmlChecks, RequiredAttributeAndNodeNameTheCallersPosition)
{
    Parsed p("<comp a='1'><child/></comp>");
    EXPECT_NO_THROW(CheckRequiredAttribute(p.First()->first_attribute("a"), "Caller.cpp", 12, "a"));
    EXPECT_NO_THROW(CheckRequiredNode(p.First()->first_node("child"), "Caller.cpp", 12, "child"));

    // The two messages differ in layout: the attribute text has no blank before the bracket, the
    // node text has one.
    EXPECT_EQ("Attribute (b) required not defined(Caller.cpp::Line 12)",
              ThrownText([&] { CheckRequiredAttribute(p.First()->first_attribute("b"), "Caller.cpp", 12, "b"); }));
    EXPECT_EQ("Node (other) required not defined (Caller.cpp::Line 40)",
              ThrownText([&] { CheckRequiredNode(p.First()->first_node("other"), "Caller.cpp", 40, "other"); }));
    // The lookup is case-sensitive, so a differently cased name is missing.
    EXPECT_THROW(CheckRequiredNode(p.First()->first_node("Child"), "f", 1, "Child"), CException);
    // The macro passes this file and line.
    const std::string text =
        ThrownText([&] { TESSOLY_CHECK_REQUIRED_ATTRIBUTE(p.First()->first_attribute("z"), "z"); });
    // The line number is left out of the search, since it moves with every edit above.
    EXPECT_NE(std::string::npos, text.find("xml_tools.cpp::Line ")) << text;
}

TEST(XmlChecks, BoolAttributeTakesExactlyZeroOrOne)
{
    struct Case {
        const char* value;
        int expected; // -1: throws
    };
    // "01" and " 1" would convert to the number 1, yet they must throw: the text is matched whole,
    // with no conversion or trimming.
    const Case cases[] = {{"1", 1},  {"0", 0},   {"true", -1}, {"yes", -1}, {"01", -1},
                          {"2", -1}, {" 1", -1}, {"1 ", -1},   {"", -1}};
    for (const Case& c : cases) {
        Parsed p(std::string("<comp flag=\"") + c.value + "\"/>");
        const XmlAttribute* flag = p.First()->first_attribute("flag");
        if (c.expected >= 0) {
            EXPECT_EQ(c.expected == 1, ReadBoolAttribute(flag, "comp")) << c.value;
            continue;
        }
        const std::string text = ThrownText([&] { ReadBoolAttribute(flag, "comp"); });
        // Only the start is compared, because the source position follows the bracket.
        EXPECT_EQ(0u, text.find("Invalid argument for attribute flag in node comp: required 0 or 1("))
            << c.value << ": " << text;
    }
    // A null attribute has no name to report, so this message names just the node.
    const std::string text = ThrownText([] { ReadBoolAttribute(nullptr, "comp"); });
    EXPECT_EQ(0u, text.find("Attribute empty for node comp(")) << text;
}

TEST(XmlChecks, VersionAttribute)
{
    struct Case {
        const char* xml;
        int major, minor, patch;
        const char* error; // the start of the text thrown, or null
    };
    const Case cases[] = {
        {"<n version='2.10.0'/>", 2, 10, 0, nullptr},
        {"<n version='1.2.3.4'/>", 1, 2, 3, nullptr},
        {"<n version='1.2.3b'/>", 1, 2, 3, nullptr},
        {"<n version=' +7.-1. 4'/>", 7, -1, 4, nullptr},
        {"<n version='1.2'/>", 0, 0, 0, "Version without 2 . : 1.2("},
        {"<n version='1'/>", 0, 0, 0, "Version without . : 1("},
        {"<n version='1..3'/>", 0, 0, 0, "invalid stoi argument"},
        {"<n version='a.b.c'/>", 0, 0, 0, "invalid stoi argument"},
        {"<n version='1.2.99999999999'/>", 0, 0, 0, "stoi argument out of range"},
        {"<n Version='1.2.3'/>", 0, 0, 0, "Attribute (version) required not defined("},
    };
    for (const Case& c : cases) {
        Parsed p(c.xml);
        // -100 is not among the expected numbers, which include -1, so an output that was never
        // written shows up.
        int major = -100, minor = -100, patch = -100;
        if (!c.error) {
            EXPECT_TRUE(ReadVersionAttribute(p.First(), major, minor, patch)) << c.xml;
            EXPECT_EQ(c.major, major) << c.xml;
            EXPECT_EQ(c.minor, minor) << c.xml;
            EXPECT_EQ(c.patch, patch) << c.xml;
            continue;
        }
        const std::string text = ThrownText([&] { ReadVersionAttribute(p.First(), major, minor, patch); });
        EXPECT_EQ(0u, text.find(c.error)) << c.xml << ": " << text;
    }
    // The conversion errors are the standard ones, and what was read before the bad part stays.
    Parsed p("<n version='5.x.1'/>");
    // The parts are stored one by one: 5 is already in major when "x" fails to convert. A caller
    // that catches the exception must not take the outputs as unchanged.
    int major = 0, minor = 0, patch = 0;
    EXPECT_THROW(ReadVersionAttribute(p.First(), major, minor, patch), std::invalid_argument);
    EXPECT_EQ(5, major);
    Parsed big("<n version='1.2.3000000000'/>");
    // 3000000000 is above 2147483647, the largest 32-bit int, so this is a range error and not a
    // malformed number.
    EXPECT_THROW(ReadVersionAttribute(big.First(), major, minor, patch), std::out_of_range);
}

TEST(XmlFiles, WrittenDocumentReadsBackWithItsLayout)
{
    TempTree tree;
    const std::string path = tree.Path("out.xml");
    XmlDocumentHandle doc(new XmlDocument);
    XmlNode* root = CreateXMLRootNode(doc);
    ASSERT_NE(nullptr, root);
    {
        // Names and values are copied: the texts given may go away at once.
        std::string name = "param", key = "value", value = "a&b <\"c\">";
        // After the parent come name and value pairs, here name=Drive and then the key with its
        // value. The value holds an ampersand, angle bracket and quotes, so saving has to escape
        // them.
        XmlNode* param = AppendXmlNode(doc, name, root, std::string("name"), std::string("Drive"), key, value);
        AppendXmlNode(doc, "leaf", param);
        // z is given before a to show that attributes keep the order of the call and are not
        // sorted.
        AppendXmlNode(doc.get(), "second", root, "z", "1", "a", "2");
    }
    ASSERT_TRUE(SaveXMLFile(path, doc));

    const std::string text = ReadAll(path);
    // The layout is fixed: the declaration on its own line, then one tab for each level below the
    // root.
    EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n\t<param ")) << text;
    EXPECT_EQ(std::string::npos, text.find('\r'));
    // An element without content is closed within its own tag, and leaf has two tabs because it
    // lies two levels below the root.
    EXPECT_NE(std::string::npos, text.find("\n\t\t<leaf/>\n")) << text;

    XmlDocumentHandle back(new XmlDocument);
    std::string buffer;
    // The buffer stays in scope until the last use of the nodes, as parsed names and values point
    // into the text.
    XmlNode* readRoot = ReadXmlFileRoot(path, back, buffer);
    ASSERT_NE(nullptr, readRoot);
    // Equal dumps show that the escapes written by the save were turned back into the original
    // characters. The literal below guards against both trees being wrong in the same way.
    EXPECT_EQ(Dump(root), Dump(readRoot));
    EXPECT_EQ("param name=[Drive] value=[a&b <\"c\">] value=[]\n leaf value=[]\nsecond z=[1] a=[2] value=[]\n",
              Dump(readRoot));
}

TEST(XmlFiles, ReaderJoinsLinesAndAcceptsLineEndsAndMarks)
{
    TempTree tree;
    const std::string plain = "<rootnode>\n\t<a k=\"1\">text</a>\n</rootnode>\n";
    const std::string crlf = "<rootnode>\r\n\t<a k=\"1\">text</a>\r\n</rootnode>\r\n";
    // The byte order mark, the declaration and the comment all stand before the root and must not
    // hide it.
    const std::string bom = "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c -->\n" + plain;
    const std::string noFinalEnd = "<rootnode>\n\t<a k=\"1\">text</a>\n</rootnode>";
    std::string expected;
    for (const std::string& text : {plain, crlf, bom, noFinalEnd}) {
        const std::string path = tree.Write("in.xml", text);
        XmlDocument doc;
        std::string buffer;
        XmlNode* root = ReadXmlFileRoot(path, &doc, buffer);
        ASSERT_NE(nullptr, root) << text;
        // The first text, with plain line feeds, sets the dump that the other three have to match.
        if (expected.empty())
            expected = Dump(root);
        EXPECT_EQ(expected, Dump(root)) << text;
    }
    // Pins the shared result, since four equally wrong dumps would pass the loop.
    EXPECT_EQ("a k=[1] value=[text]\n", expected);

    struct Case {
        const char* text;
        const char* dump;
    };
    const Case joined[] = {
        // A name broken across lines runs together; indentation after the break still separates.
        {"<root\nnode><a\n\tk=\"1\"/></root\nnode>", "a k=[1] value=[]\n"},
        // Character data loses its line ends.
        {"<rootnode><t>ab\ncd\r\nef</t></rootnode>", "t value=[abcdef]\n"},
        // Closing tags are not compared with their opening tags.
        {"<rootnode><a></b></rootnode>", "a value=[]\n"},
    };
    // Line ends are dropped before parsing, not replaced by blanks, so "ab", "cd" and "ef" on
    // three lines come back as abcdef.
    for (const Case& c : joined) {
        XmlDocument doc;
        std::string buffer;
        XmlNode* root = ReadXmlFileRoot(tree.Write("j.xml", c.text), &doc, buffer);
        ASSERT_NE(nullptr, root) << c.text;
        EXPECT_EQ(c.dump, Dump(root)) << c.text;
    }
}

TEST(XmlFiles, ReaderFailures)
{
    TempTree tree;
    XmlDocument doc;
    // The starting text shows that a path which cannot be read as a file leaves the caller's
    // buffer alone.
    std::string buffer = "kept";
    EXPECT_EQ(nullptr, ReadXmlFileRoot(tree.Path("missing.xml"), &doc, buffer));
    EXPECT_EQ(nullptr, ReadXmlFileRoot(tree.Root(), &doc, buffer)) << "a folder is no file";
    EXPECT_EQ("kept", buffer);

    // A file of nothing but line ends counts as empty once they are dropped, so both texts end in
    // the same exception.
    for (const char* empty : {"", "\n\r\n\n"}) {
        std::string b;
        const std::string path = tree.Write("empty.xml", empty);
        EXPECT_EQ("invalid string position", ThrownText([&] { ReadXmlFileRoot(path, &doc, b); }));
        // Read a second time because ThrownText keeps the message but loses the exception's type.
        EXPECT_THROW(ReadXmlFileRoot(path, &doc, b), std::out_of_range);
    }

    std::string b1;
    // The final bracket is missing. Malformed text throws, unlike a missing file, which gives
    // null.
    EXPECT_THROW(ReadXmlFileRoot(tree.Write("bad.xml", "<rootnode><a></rootnode"), &doc, b1), rapidxml::parse_error);

    // Another top element: null, and the parsed document stays for the caller.
    std::string b2;
    // The document has been through failed reads already. rapidxml drops the old nodes at the
    // start of each parse, so it can be used again.
    EXPECT_EQ(nullptr, ReadXmlFileRoot(tree.Write("other.xml", "<other><x/></other>"), &doc, b2));
    // A null result therefore does not mean an empty document: the caller can still look at what
    // was parsed, as long as b2 lives.
    ASSERT_NE(nullptr, doc.first_node("other"));
    EXPECT_NE(nullptr, doc.first_node("other")->first_node("x"));

    // An empty handle gives null from each of the three helpers. The file read here is valid, so
    // the handle alone accounts for the result.
    XmlDocumentHandle none;
    std::string b3;
    EXPECT_EQ(nullptr, ReadXmlFileRoot(tree.Write("ok.xml", "<rootnode/>"), none, b3));
    EXPECT_EQ(nullptr, CreateXMLRootNode(none));
    EXPECT_EQ(nullptr, AppendXmlNode(none, "a", nullptr));
}

TEST(XmlFiles, CreateRootTwiceAppendsASecondRoot)
{
    XmlDocument doc;
    XmlNode* first = CreateXMLRootNode(&doc);
    XmlNode* second = CreateXMLRootNode(&doc);
    EXPECT_NE(first, second);
    // A lookup by name finds the older root, and the newer one is reached only as its sibling. A
    // caller wanting a single root must create it once per document.
    EXPECT_EQ(first, doc.first_node("rootnode"));
    EXPECT_EQ(second, first->next_sibling("rootnode"));
}

TEST(XmlSave, ReplacesAtomicallyAndKeepsPermissions)
{
    TempTree tree;
    const std::string path = tree.Write("state.xml", "old");
    // The mode is set explicitly, so the expected value does not depend on the umask of the test
    // run.
    ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
    XmlDocument doc;
    CreateXMLRootNode(&doc);
    ASSERT_TRUE(SaveXMLFile(path, &doc));
    // The old three characters are gone entirely, and the text ends with an empty line after the
    // root.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode/>\n\n", ReadAll(path));
    struct stat info {};
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    // The mask removes the file type bits, leaving the permissions alone.
    EXPECT_EQ(0640u, info.st_mode & 0777);
    // Nothing but the file itself is left in its folder.
    size_t entries = 0;
    // Any other name adds 100, so a total of 1 proves both that the file is there and that it is
    // alone. One leftover would give 101.
    for (const auto& entry : std::filesystem::directory_iterator(tree.Root()))
        entries += entry.path().filename() == "state.xml" ? 1 : 100;
    EXPECT_EQ(1u, entries);
}

TEST(XmlSave, FailuresReturnFalseAndLeaveTheOldFile)
{
    TempTree tree;
    XmlDocument doc;
    XmlNode* root = CreateXMLRootNode(&doc);
    // The cast selects the raw pointer overload. No document means no file, not an empty one.
    EXPECT_FALSE(SaveXMLFile(tree.Path("x.xml"), static_cast<const XmlDocument*>(nullptr)));
    EXPECT_FALSE(std::filesystem::exists(tree.Path("x.xml")));
    // Missing folders are not created on the way.
    EXPECT_FALSE(SaveXMLFile(tree.Path("no/such/folder/x.xml"), &doc));

    // A folder in the file's place: the rename fails and the temporary file goes away.
    std::filesystem::create_directories(tree.Path("dir.xml/inner"));
    EXPECT_FALSE(SaveXMLFile(tree.Path("dir.xml"), &doc));
    // The inner folder makes dir.xml non-empty, and its survival shows that the failed save
    // removed nothing.
    EXPECT_TRUE(std::filesystem::is_directory(tree.Path("dir.xml/inner")));

    // A write that fails half-way (file size limit) reports false and keeps the old content.
    const std::string path = tree.Write("big.xml", "old content");
    // The values alone come to 200 * 40 = 8000 characters, far beyond the 512 bytes allowed below,
    // so the write cannot complete.
    for (int i = 0; i < 200; ++i)
        AppendXmlNode(&doc, "entry", root, "value", std::string(40, 'v'));
    struct rlimit saved {};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the save can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 512;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    // The result is kept and checked later, because the limit and the signal setting hold for the
    // whole process and would affect the test's own output.
    const bool saved_ok = SaveXMLFile(path, &doc);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_ok);
    EXPECT_EQ("old content", ReadAll(path));
    size_t entries = 0;
    // Folders are not counted, since dir.xml from the step above is still there. The one regular
    // file is big.xml.
    for (const auto& entry : std::filesystem::directory_iterator(tree.Root()))
        entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(1u, entries) << "no temporary file left behind";
}

TEST(XmlLimits, NestingIsBoundedBeforeTheParserRecurses)
{
    TempTree tree;
    // The root is level 1, so the loops start at 1: depth 3 gives the root and two nested
    // elements, with the inner text inside the second.
    auto nested = [](std::size_t depth, const std::string& inner) {
        std::string text = "<rootnode>";
        for (std::size_t i = 1; i < depth; ++i)
            text += "<a x='1'>";
        text += inner;
        for (std::size_t i = 1; i < depth; ++i)
            text += "</a>";
        return text + "</rootnode>";
    };
    // What looks like a tag inside comments, CDATA, declarations or quoted values is no level.
    const std::string fakeTags = "<!-- <b><b><b> --><![CDATA[<b><b>]]><?pi <b> ?><!DOCTYPE d [<!ELEMENT b ANY>]>"
                                 "<c v=\"<b>\" w='/>'/><c/>";
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
    };
    // Depths are built from kMaxXmlDepth, but the message checked below spells out 256, so a
    // changed bound has to be changed there too.
    const Case cases[] = {
        {"at the bound", nested(kMaxXmlDepth, ""), true},
        {"one past the bound", nested(kMaxXmlDepth + 1, ""), false},
        {"tag look-alikes at the bound", nested(kMaxXmlDepth, fakeTags), true},
        {"self-closing children at the bound", nested(kMaxXmlDepth - 1, "<s/><s /><s a='b'/>"), true},
        {"a bomb of 100000 levels", nested(100000, ""), false},
        {"100000 start tags never closed",
         [] {
             // With no closing tag at all the text is also malformed, yet the nesting message is
             // expected: levels are counted as tags open, ahead of any parse error.
             std::string text = "<rootnode>";
             for (int i = 0; i < 100000; ++i)
                 text += "<a>";
             return text;
         }(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlDocument doc;
        std::string buffer;
        const std::string path = tree.Write("nested.xml", c.text);
        if (c.accepted) {
            EXPECT_NE(nullptr, ReadXmlFileRoot(path, &doc, buffer));
        } else {
            // Too deep a file is reported by an exception that names its path, so it cannot be
            // confused with the null for a missing file.
            const std::string text = ThrownText([&] { ReadXmlFileRoot(path, &doc, buffer); });
            EXPECT_NE(std::string::npos, text.find("nests elements deeper than 256")) << text;
            EXPECT_NE(std::string::npos, text.find(path)) << text;
            // An untouched document shows that the refusal came before the parser, whose recursion
            // over 100000 levels could exhaust the stack.
            EXPECT_EQ(nullptr, doc.first_node()) << "nothing was parsed";
        }
    }
}

TEST(XmlLimits, OnlyRegularFilesOfASaneSizeAreRead)
{
    ::alarm(20); // a FIFO must not block the reader
    TempTree tree;
    const std::string fifo = tree.Path("fifo.xml");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0666));
    const std::string huge = tree.Write("huge.xml", "<rootnode/>");
    // Extending by truncate sets the size to one byte past the limit without writing the data. The
    // limit is 64 * 1024 * 1024 = 67108864.
    ASSERT_EQ(0, ::truncate(huge.c_str(), static_cast<off_t>(kMaxXmlFileBytes + 1)));
    // Blanks after the root are accepted, so the large file is refused for its size and not for
    // its trailing bytes.
    const std::string fits = tree.Write("fits.xml", "<rootnode/>" + std::string(1000, ' '));
    struct Case {
        std::string path;
        const char* reason; // null: read
    };
    const Case cases[] = {
        {fifo, "is a FIFO"},
        {"/dev/zero", "is a device"},
        {huge, "more than the 67108864 allowed"},
        {fits, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        XmlDocument doc;
        std::string buffer;
        std::string refusal;
        // The check returns true exactly for the case without a reason, and otherwise fills in the
        // refusal text. The reader below must give the same reason in its exception.
        EXPECT_EQ(c.reason == nullptr, IsXmlFileWithinLimits(c.path, refusal));
        if (c.reason == nullptr) {
            EXPECT_NE(nullptr, ReadXmlFileRoot(c.path, &doc, buffer));
            continue;
        }
        EXPECT_NE(std::string::npos, refusal.find(c.reason)) << refusal;
        const std::string text = ThrownText([&] { ReadXmlFileRoot(c.path, &doc, buffer); });
        EXPECT_NE(std::string::npos, text.find(c.reason)) << text;
        // Nothing was read into the buffer before the refusal, which matters for a device that
        // never ends.
        EXPECT_TRUE(buffer.empty());
    }
    ::alarm(0);
    std::string refusal;
    // A missing file breaks no limit. Its absence is left to the reader, which answers with null.
    EXPECT_TRUE(IsXmlFileWithinLimits(tree.Path("missing.xml"), refusal)) << "nothing there is fine";
    std::string deep = "<rootnode>";
    // With the root this makes 301 open levels, above the bound of 256.
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    // The check looks at the content as well as at file type and size, so it can be used without
    // parsing.
    EXPECT_FALSE(IsXmlFileWithinLimits(tree.Write("deep.xml", deep), refusal));
    EXPECT_NE(std::string::npos, refusal.find("deeper than 256")) << refusal;

    // Saving never replaces what is not a regular file.
    XmlDocument doc;
    CreateXMLRootNode(&doc);
    EXPECT_FALSE(SaveXMLFile(fifo, &doc));
    struct stat info {};
    // lstat describes the path itself and does not follow a link, so it shows what stands there
    // after the refused save.
    ASSERT_EQ(0, ::lstat(fifo.c_str(), &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}
