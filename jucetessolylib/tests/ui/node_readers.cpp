// The one reader set of layout nodes that the builder and the widget factories share: lookups by
// whole name, required attributes and their refusal, children of one name, and the two readings
// of a boolean attribute.
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

using namespace Tessoly::JuceTessolyLib::DeclarativeUI;

namespace {

// Exercises the functions that read layout nodes, from attribute lookup and its refusals to child
// iteration and the boolean readings. Parse turns a short XML text into a tree held by the
// fixture, and Refusal turns an expected exception into text that can be compared. The nodes point
// into the fixture's buffer, so they are valid only until the next Parse in the same test.
class NodeReaders : public ::testing::Test {
protected:
    const Tessoly::XmlNode* Parse(const std::string& xml)
    {
        // rapidxml parses in place and needs a writable, zero-terminated buffer, hence the copy.
        // The zero byte is added before data() is taken, since push_back may move the buffer.
        mText.assign(xml.begin(), xml.end());
        mText.push_back('\0');
        mDocument.parse<0>(mText.data());
        return mDocument.first_node();
    }

    // The exception text of `read`, empty when it throws none.
    template <typename Read>
    static std::string Refusal(Read read)
    {
        try {
            read();
        } catch (const Tessoly::CException& e) {
            return e.what();
        }
        return std::string();
    }

private:
    std::vector<char> mText;
    rapidxml::xml_document<char> mDocument;
};

TEST_F(NodeReaders, AttributesAreFoundByTheirWholeName)
{
    // Because text-x stands before text, a lookup that compared only the beginning of names would
    // return 3 for text.
    const Tessoly::XmlNode* node = Parse(R"(<knob text-x="3" text="T" title=""/>)");
    ASSERT_NE(FindAttribute(node, "text"), nullptr);
    EXPECT_STREQ(FindAttribute(node, "text")->value(), "T");
    EXPECT_STREQ(FindAttribute(node, "text-x")->value(), "3");
    EXPECT_EQ(FindAttribute(node, "tex"), nullptr);
    EXPECT_EQ(FindAttribute(node, "text-xy"), nullptr);
    EXPECT_NE(FindAttribute(node, "title"), nullptr) << "an empty value is present";
    EXPECT_EQ(FindAttribute(nullptr, "text"), nullptr);
    EXPECT_EQ(ReadAttributeText(node, "text-x"), "3");
    EXPECT_EQ(ReadAttributeText(node, "missing"), "");
    EXPECT_EQ(ReadAttributeText(nullptr, "text"), "");
}

TEST_F(NodeReaders, ARequiredAttributeThatIsMissingIsRefusedByName)
{
    const Tessoly::XmlNode* node = Parse(R"(<keyboard nb-keys="61"/>)");
    EXPECT_STREQ(RequireAttribute(node, "nb-keys")->value(), "61");
    // The cast gives both list entries one type, which the braced list needs to compile. If
    // nothing is thrown, Refusal returns an empty string, which fails the prefix test as well.
    for (const Tessoly::XmlNode* owner : {node, static_cast<const Tessoly::XmlNode*>(nullptr)}) {
        const std::string text = Refusal([&] { RequireAttribute(owner, "midi-first"); });
        EXPECT_EQ(text.rfind("Attribute (midi-first) required not defined", 0), 0u) << text;
    }
}

TEST_F(NodeReaders, ChildrenOfOneNameInTheirOrder)
{
    // The walk has to skip the column between the two blocks and must not take blocks for block,
    // so c stays out of the result.
    const Tessoly::XmlNode* node =
        Parse(R"(<matrix><block name="a"/><column name="x"/><block name="b"/><blocks name="c"/></matrix>)");
    std::vector<std::string> names;
    for (const Tessoly::XmlNode* block = FindChild(node, "block"); block != nullptr;
         block = NextSibling(block, "block"))
        names.push_back(ReadAttributeText(block, "name"));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(FindChild(node, "row"), nullptr);
    EXPECT_EQ(FindChild(nullptr, "block"), nullptr);
    EXPECT_EQ(NextSibling(nullptr, "block"), nullptr);
}

TEST_F(NodeReaders, StrictAndLenientBooleans)
{
    // The readings part on odd values: the strict one refuses 2, -1, x and an empty value, while
    // the flag reads 2 as true and the others as false. The absent default applies only to a
    // missing attribute, so a value of 0 with absent set still gives false.
    struct Case {
        const char* xml;
        bool absent;
        bool strict;  // ReadOptionalBoolAttribute, when it accepts the value
        bool refused; // ReadOptionalBoolAttribute throws
        bool flag;    // ReadFlagAttribute
    } cases[] = {
        {R"(<a/>)", false, false, false, false},       {R"(<a/>)", true, true, false, false},
        {R"(<a on="1"/>)", false, true, false, true},  {R"(<a on="0"/>)", true, false, false, false},
        {R"(<a on="2"/>)", false, false, true, true},  {R"(<a on="-1"/>)", false, false, true, false},
        {R"(<a on="x"/>)", false, false, true, false}, {R"(<a on=""/>)", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xml) + (c.absent ? " absent=1" : " absent=0"));
        const Tessoly::XmlNode* node = Parse(c.xml);
        EXPECT_EQ(ReadFlagAttribute(node, "on"), c.flag);
        if (c.refused) {
            // Lamp is the label passed in, not the element name, and the message has to carry it.
            const std::string text = Refusal([&] { ReadOptionalBoolAttribute(node, "on", "Lamp", c.absent); });
            EXPECT_EQ(text.rfind("Invalid argument for attribute on in node Lamp: required 0 or 1", 0), 0u) << text;
        } else {
            EXPECT_EQ(ReadOptionalBoolAttribute(node, "on", "Lamp", c.absent), c.strict);
        }
    }
}

} // namespace
