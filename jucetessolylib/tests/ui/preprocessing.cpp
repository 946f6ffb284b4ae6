// Expansion of repeated layout nodes into copies and the macro values each copy applies.
#include "jucetessolylib/src/DeclarativeUI/LayoutPreprocessing.h"

#include "jucetessolylib/tests/ui/UiTestLog.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <stdexcept>
#include <vector>

using namespace Tessoly::JuceTessolyLib::DeclarativeUI;
using Overrides = std::map<std::string, std::string>;

namespace {

// A parsed layout fragment; its first element is the node to expand.
class Fragment {
public:
    // The text is copied because rapidxml writes into its buffer while parsing, and the zero byte
    // marks the end of the input. Nodes keep pointers into mText, so they can be used only while
    // this Fragment lives.
    explicit Fragment(const std::string& xml) : mText(xml.begin(), xml.end())
    {
        mText.push_back('\0');
        mDocument.parse<0>(mText.data());
    }
    const Tessoly::XmlNode* Node() const { return mDocument.first_node(); }

private:
    std::vector<char> mText;
    rapidxml::xml_document<char> mDocument;
};

// The Fragment is local, so the mNode pointers in the result no longer refer to a live tree after
// the return. Callers use only the overrides and the number of copies; a test that compares nodes
// has to keep its own Fragment.
std::vector<DuplicatedNode> Expand(const std::string& xml, const ConstantsAndMacros& constants = {})
{
    Fragment fragment(xml);
    return DuplicateArrayNodes(fragment.Node(), constants);
}

// Returns a fixed text when nothing is thrown; no expected error starts with it, so a missing
// exception fails the prefix comparison.
std::string ErrorOf(const std::string& xml, const ConstantsAndMacros& constants = {})
{
    try {
        Expand(xml, constants);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

std::vector<Overrides> OverridesOf(const std::vector<DuplicatedNode>& copies)
{
    std::vector<Overrides> result;
    for (const auto& copy : copies)
        result.push_back(copy.mOverrides);
    return result;
}

} // namespace

TEST(DuplicateArrayNodes, UnitsAndRuns)
{
    // The array's own replace gives two copies of the array node, with Knob_IDX becoming Knob_1
    // and Knob_2. The first group gives two copies of itself for K at 0 and 1, and the second,
    // having no replace, gives one copy without overrides: 2 + 2 + 1 = 5.
    Fragment fragment(R"(<array title="a">
        <replace src="IDX" from="1" to="2"><item src="NAME" dest="Knob_IDX"/></replace>
        <group title="g1"><replace src="K" from="0" to="1"/></group>
        <group title="g2"/>
      </array>)");
    const auto copies = DuplicateArrayNodes(fragment.Node(), {});
    ASSERT_EQ(copies.size(), 5u);
    const Tessoly::XmlNode* group1 = fragment.Node()->first_node("group");
    const Tessoly::XmlNode* group2 = group1->next_sibling("group");
    const std::vector<const Tessoly::XmlNode*> nodes{fragment.Node(), fragment.Node(), group1, group1, group2};
    const std::vector<Overrides> overrides{
        {{"IDX", "1"}, {"NAME", "Knob_1"}}, {{"IDX", "2"}, {"NAME", "Knob_2"}}, {{"K", "0"}}, {{"K", "1"}}, {}};
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(copies[i].mNode, nodes[i]) << i;
        EXPECT_EQ(copies[i].mOverrides, overrides[i]) << i;
    }
    // An array without a replace still yields one copy, unlike a replace whose range is empty,
    // which yields none.
    EXPECT_EQ(Expand("<array/>").size(), 1u);
    EXPECT_TRUE(Expand("<array/>")[0].mOverrides.empty());
}

TEST(DuplicateArrayNodes, Counters)
{
    ConstantsAndMacros constants;
    constants.mConstants["N"] = 3;
    // Both bounds are included and lose their fraction before counting, so 1.9 to 2.9 runs over 1
    // and 2. A bound may name a constant, here N as 3. Missing bounds count as 0 and give one
    // copy, a start above the end gives none, and without src the copies are made but carry no
    // overrides.
    const struct {
        const char* replace;
        std::vector<Overrides> copies;
    } cases[] = {
        {R"(<replace src="IDX" from="1" to="3"/>)", {{{"IDX", "1"}}, {{"IDX", "2"}}, {{"IDX", "3"}}}},
        {R"(<replace src="IDX" from="1" to="N"/>)", {{{"IDX", "1"}}, {{"IDX", "2"}}, {{"IDX", "3"}}}},
        {R"(<replace src="IDX" from="1.9" to="2.9"/>)", {{{"IDX", "1"}}, {{"IDX", "2"}}}},
        {R"(<replace src="IDX" from="-2" to="-1"/>)", {{{"IDX", "-2"}}, {{"IDX", "-1"}}}},
        {R"(<replace src="IDX" from="3" to="1"/>)", {}},
        {R"(<replace src="IDX"/>)", {{{"IDX", "0"}}}},
        {R"(<replace from="1" to="2"/>)", {{}, {}}},
        // From 0 the second counter keeps its first value for two steps.
        {R"(<replace src="IDX" src2="COL" from="0" to="3" from2="10"/>)",
         {{{"COL", "10"}, {"IDX", "0"}},
          {{"COL", "10"}, {"IDX", "1"}},
          {{"COL", "11"}, {"IDX", "2"}},
          {{"COL", "12"}, {"IDX", "3"}}}},
        {R"(<replace src="IDX" src2="COL" from="1" to="3" from2="10"/>)",
         {{{"COL", "10"}, {"IDX", "1"}}, {{"COL", "11"}, {"IDX", "2"}}, {{"COL", "12"}, {"IDX", "3"}}}},
        // The second counter may start at the largest 32-bit value and still count on.
        {R"(<replace src="IDX" src2="COL" from="1" to="2" from2="2147483647"/>)",
         {{{"COL", "2147483647"}, {"IDX", "1"}}, {{"COL", "2147483648"}, {"IDX", "2"}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverridesOf(Expand(std::string("<array>") + c.replace + "</array>", constants)), c.copies)
            << c.replace;
}

TEST(DuplicateArrayNodes, ItemsAccumulateWithinAStep)
{
    // Each item produces a copy that also carries the overrides of the items before it in the same
    // step. In step 1, NAME becomes Knob_1, then ID turns NAME_x into Knob_1_x, and LABEL turns
    // ID! into Knob_1_x!. Step 2 starts afresh, so its first copy has no ID or LABEL.
    const auto copies = Expand(R"(<array><replace src="IDX" from="1" to="2">
        <item src="NAME" dest="Knob_IDX"/>
        <item src="ID" dest="NAME_x" src2="LABEL" dest2="ID!"/>
      </replace></array>)");
    const std::vector<Overrides> expected{
        {{"IDX", "1"}, {"NAME", "Knob_1"}},
        {{"IDX", "1"}, {"NAME", "Knob_1"}, {"ID", "Knob_1_x"}, {"LABEL", "Knob_1_x!"}},
        {{"IDX", "2"}, {"NAME", "Knob_2"}},
        {{"IDX", "2"}, {"NAME", "Knob_2"}, {"ID", "Knob_2_x"}, {"LABEL", "Knob_2_x!"}},
    };
    EXPECT_EQ(OverridesOf(copies), expected);
}

TEST(DuplicateArrayNodes, LayoutErrors)
{
    // Expected errors are prefixes of the real message. The range from -2147483647 to 2147483647
    // would hold 4294967295 steps, more than a signed 32-bit count can express. In the last case
    // the first replace alone is allowed, and the single step of the second brings the total to
    // 10001, so the limit applies to the array as a whole.
    const struct {
        const char* replace;
        const char* error;
    } cases[] = {
        {R"(<replace src="I" to="1"><item src="N"/></replace>)", "Attribute (dest) required not defined"},
        {R"(<replace src="I" to="1"><item dest="N"/></replace>)", "Attribute (src) required not defined"},
        {R"(<replace src="I" to="1"><item src="N" dest="x" src2="M"/></replace>)",
         "Attribute (dest2) required not defined"},
        {R"(<replace src="I" from="1" to="(2"/>)", "Error in formula (2 : "},
        // Counts and counters are bounded where they are read.
        {R"(<replace src="I" from="0" to="1e300"/>)", "Attribute (to) out of range in node replace: 1e300"},
        {R"(<replace src="I" from="0" to="inf"/>)", "Attribute (to) out of range in node replace: inf"},
        {R"(<replace src="I" from="nan" to="1"/>)", "Attribute (from) out of range in node replace: nan"},
        {R"(<replace src="I" from="1" to="2" from2="-1e10"/>)", "Attribute (from2) out of range in node replace"},
        {R"(<replace src="I" from="0" to="2147483647"/>)", "Attribute (to) gives too many copies in node replace"},
        {R"(<replace src="I" from="-2147483647" to="2147483647"/>)", "Attribute (to) gives too many copies"},
        {R"(<replace src="I" from="1" to="10000"/><replace src="J" from="1" to="1"/>)",
         "Attribute (to) gives too many copies in node replace: 10001"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(std::string("<array>") + c.replace + "</array>");
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.replace << "\n" << error;
    }
    // The largest allowed run still expands.
    EXPECT_EQ(Expand(R"(<array><replace from="1" to="10000"/></array>)").size(), 10000u);
    // The limit concerns the number of copies, not the value of the counter. Here the one step
    // already sits at the largest signed 32-bit value, where incrementing a counter of that width
    // would overflow.
    EXPECT_EQ(Expand(R"(<array><replace from="2147483647" to="2147483647"/></array>)").size(), 1u);
}

TEST(OverrideConstants, AppliesInNameOrder)
{
    MacroMap macros{{"IDX", "0"}, {"NAME", ""}, {"PREFIX", "Knob"}};
    DuplicatedNode copy;
    // PREFIX is not overridden, yet its current value is put into NAME. With the old IDX the
    // result would be Knob_0 instead of Knob_2.
    copy.mOverrides = {{"IDX", "2"}, {"NAME", "PREFIX_IDX"}};
    OverrideConstants(copy, macros);
    // IDX is written first, so NAME's value sees the new IDX.
    EXPECT_EQ(macros.at("IDX"), "2");
    EXPECT_EQ(macros.at("NAME"), "Knob_2");
    EXPECT_EQ(macros.at("PREFIX"), "Knob");

    // IDX sorts before UNDECLARED, so it is already written when the exception comes. A failed
    // call leaves the earlier overrides in the map and does not add the unknown name.
    copy.mOverrides = {{"IDX", "5"}, {"UNDECLARED", "x"}};
    try {
        OverrideConstants(copy, macros);
        ADD_FAILURE() << "undeclared macro accepted";
    } catch (const Tessoly::CException& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Constants UNDECLARED has not be defined in constants", 0), 0u);
    }
    EXPECT_EQ(macros.at("IDX"), "5");
    EXPECT_EQ(macros.count("UNDECLARED"), 0u);
}

TEST(DuplicateArrayNodes, LogsEachCopyAndTheCount)
{
    Tessoly::JuceTessolyLib::Testing::UiTestLog log;
    Expand(R"(<array><replace src="IDX" from="1" to="2"><item src="NAME" dest="Knob_IDX"/></replace>
                <group/></array>)");
    // The message shows dest as written in the layout, before IDX is replaced, so both steps log
    // the same line and the count is 2. The empty group adds the third copy to the total below.
    EXPECT_EQ(log.Count("notice | [XML] Array - Duplicate node - Item - Add one duplicate. Src = NAME Dest = "
                        "Knob_IDX"),
              2u);
    EXPECT_TRUE(log.Contains("notice | [XML] Array - Duplicate node 3 times."));
    // Clearing keeps messages of the previous expansion from satisfying the next checks.
    log.Clear();
    Expand(R"(<array><replace src="IDX" from="-1" to="0"/></array>)");
    // Without an item, the message shows the counter's own value as Dest, here -1 and then 0.
    EXPECT_TRUE(log.Contains("[XML] Array - Duplicate node - No item - Add one duplicate. Src = IDX Dest = -1"));
    EXPECT_TRUE(log.Contains("[XML] Array - Duplicate node - No item - Add one duplicate. Src = IDX Dest = 0"));
    EXPECT_TRUE(log.Contains("[XML] Array - Duplicate node 2 times."));
    log.Clear();
    // An empty range makes no copies, but the closing count is still logged.
    Expand(R"(<array><replace src="IDX" from="3" to="1"/></array>)");
    EXPECT_TRUE(log.Contains("[XML] Array - Duplicate node 0 times."));
}
