// The layout builder on small layouts: unique names, widgets that fail half-built, tags without
// parameters, strict and lenient parameter names, unknown tags, constants and arrays.
#include "BuilderFixture.h"

#include "basictools/CException.h"

#include "jucetessolylib/src/widgets/Combobox.h"
#include "jucetessolylib/src/widgets/Slider.h"

using namespace BuilderTest;

namespace {

// Log settings handed to mLog. The tests recognise failures by counting message texts, so a
// category removed or made quieter here could turn a count of 1 into 0 with the builder unchanged.
constexpr const char* kLogConf = "gui notice\ndescription error\ninit error\n";

// Adds a captured log to the builder fixture, so a test can check both what a build returned and
// what it reported. Tests that need several independent builds replace mRoot and then mBuilder
// themselves; the root comes first because the builder is constructed on its raw pointer.
class LayoutTest : public BuilderFixture {
protected:
    // The error lines logged so far, for failure messages.
    std::string Errors() const
    {
        std::string text;
        // The search text leaves out the first letter, so lines with "Error" and lines with
        // "error" both match.
        for (const std::string& line : mLog.Lines())
            if (line.find("rror") != std::string::npos)
                text += line;
        return text;
    }
    // Lives as long as one test, since GoogleTest makes a new fixture object for each. Counts add
    // up over the builds within a test until Clear() is called, which is why loops clear it before
    // each case.
    TestSupport::LogCapture mLog{kLogConf};
};

// Builds one widget per tag in a single layout and checks the finished tree: registration by
// title, the parent each widget ended up in, the values read from attributes and the parameter
// bound to the knob.
TEST_F(LayoutTest, BuildsTheTagsItKnowsWithTheirBindings)
{
    ASSERT_TRUE(Build(R"(
        <label title="Caption" x="0" y="0" w="100" h="20" text="Hi"/>
        <smartcomponent title="Panel" x="0" y="20" w="400" h="200">
          <knob title="Knob" param="Swell" x="0" y="0" image="IMAGES/strip_vertical.png" image-nb="8"/>
          <fader title="Fader" param="Swell" style="kVerticalFader" x="40" y="0" w="20" h="100"/>
          <combobox title="Combo" param="FxType" x="80" y="0" w="100" h="20"/>
          <buttoncontrolled title="Switch" param="PercLong" x="200" y="0"
              img-on="IMAGES/button_on.png" img-off="IMAGES/button_off.png"
              img-hover-on="IMAGES/button_on.png" img-hover-off="IMAGES/button_hover.png"/>
          <button title="Plain" x="240" y="0" img-on="IMAGES/button_on.png" img-off="IMAGES/button_off.png"
              img-hover-on="IMAGES/button_on.png" img-hover-off="IMAGES/button_hover.png"/>
        </smartcomponent>)",
                      ImageConstants()))
        << Errors();
    for (const char* name : {"Caption", "Panel", "Knob", "Fader", "Combo", "Switch", "Plain"})
        EXPECT_NE(mBuilder->GetComponent(name), nullptr) << name;
    // The seven titles above and no more: the root is not counted among the builder's components.
    EXPECT_EQ(mBuilder->GetComponents().size(), 7u);
    auto* knob = dynamic_cast<Tessoly::JuceTessolyLib::Slider*>(mBuilder->GetComponent("Knob"));
    ASSERT_NE(knob, nullptr);
    // The frame count comes from image-nb in the layout.
    EXPECT_EQ(knob->GetFrameCount(), 8);
    EXPECT_EQ(knob->GetParameterController(kSwell)->GetParamId(), kSwell);
    // Children belong to their parents, by name.
    SmartComponent* panel = mBuilder->GetComponent("Panel");
    EXPECT_EQ(panel->GetChildrenCount(), 5);
    // Only Caption and Panel: the five widgets nested in Panel count for Panel, not for the root.
    EXPECT_EQ(mRoot->GetChildrenCount(), 2);
    // The nodes above give the root no size. Caption ends at x = 100 and Panel at 0 + 400, so the
    // width is the farthest right edge of its children.
    EXPECT_EQ(mRoot->getWidth(), 400);
    EXPECT_EQ(mLog.Count("[XML] Error"), 0u);
}

// Names are checked before a widget is attached; nothing half-built stays in the tree.
TEST_F(LayoutTest, ASecondComponentOfOneNameFailsTheBuildAndLeavesNothingBehind)
{
    // The constants go in separately as topLevel because Build takes them as its own argument,
    // beside the components.
    struct Case {
        const char* what;
        const char* components;
        const char* topLevel;
    };
    // Each case yields exactly one good widget and then one whose final title is taken. With M =
    // 1, "A_M" becomes "A_1" and meets the literal "A_1"; the array makes copies for 1 and 2, but
    // "Fixed" does not contain M, so both copies keep the same title. The last case refuses a knob
    // bound to Swell, which is the one that could leave a listener behind.
    const Case cases[] = {
        {"same title",
         R"(<label title="Same" x="0" y="0" w="10" h="10"/><label title="Same" x="0" y="0" w="10" h="10"/>)", ""},
        {"same after macros",
         R"(<label title="A_M" x="0" y="0" w="10" h="10"/><label title="A_1" x="0" y="0" w="10" h="10"/>)",
         R"(<constants><string name="M" value="1"/></constants>)"},
        {"array copies with one title",
         R"(<array><replace src="M" from="1" to="2"/><components><label title="Fixed" x="0" y="0" w="10" h="10"/></components></array>)",
         R"(<constants><string name="M" value="0"/></constants>)"},
        {"parameter-bound second",
         R"(<label title="K" x="0" y="0" w="10" h="10"/><knob title="K" param="Swell" x="0" y="0" style="kVerticalFader" w="10" h="10"/>)",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mRoot = std::make_unique<SmartComponent>("Root");
        mBuilder = std::make_unique<JucedUIBuilder>(nullptr, mRoot.get(), mManager.get(), nullptr);
        mBuilder->SetDebugFlags(2);
        // Listeners still registered, as a difference of two running totals. It is read after the
        // old root and builder are replaced, so whatever their destruction unregisters does not
        // disturb the comparison at the end of the case.
        const int listeners = mManager->mRegistered - mManager->mUnregistered;
        mLog.Clear();
        EXPECT_FALSE(Build(c.components, c.topLevel));
        EXPECT_EQ(mLog.Count("already found."), 1u);
        // A failed build is not rolled back: the first widget stays and only the second is
        // refused. The SmartComponent count and JUCE's own child count are both checked, because a
        // widget could be missing from one and still be attached in the other.
        EXPECT_EQ(mRoot->GetChildrenCount(), 1);
        EXPECT_EQ(mRoot->getNumChildComponents(), 1) << "a refused widget stays attached";
        EXPECT_EQ(mManager->mRegistered - mManager->mUnregistered, listeners) << "a refused widget keeps listening";
    }
}

// The failure comes from an attribute value, not from the name: "Bad" has a free title and a valid
// parameter, but its bg-color cannot be read. The builder must then drop the widget from its
// names, from the tree and from the parameter's listeners, while "Good" stays.
TEST_F(LayoutTest, AWidgetFailingWhileLaidOutIsFreedAndDetached)
{
    const int listeners = mManager->mRegistered - mManager->mUnregistered;
    EXPECT_FALSE(Build(R"(<label title="Good" x="0" y="0" w="10" h="10"/>
        <knob title="Bad" param="Swell" style="kVerticalFader" x="0" y="0" w="10" h="10" bg-color="not a colour"/>)"));
    EXPECT_EQ(mLog.Count("[XML] Error on parse file"), 1u);
    EXPECT_EQ(mBuilder->GetComponent("Bad"), nullptr);
    EXPECT_EQ(mRoot->getNumChildComponents(), 1);
    EXPECT_EQ(mManager->mRegistered - mManager->mUnregistered, listeners);
}

// Both strings break off inside a UTF-8 sequence. The byte c3 starts a two-byte character and e2
// 82 starts a three-byte one, but the closing quote follows where a continuation byte is needed.
// One sits in a title and the other in a style, so the check is not tied to one attribute.
TEST_F(LayoutTest, AttributesThatAreNotUtf8FailTheBuildBeforeAnyWidgetReadsThem)
{
    // One baseline serves both nodes, since neither may leave a widget or a listener behind.
    const int listeners = mManager->mRegistered - mManager->mUnregistered;
    for (const std::string node : {std::string("<label title=\"Bad\xc3\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>"),
                                   std::string("<knob title=\"Knob\" param=\"Swell\" style=\"k\xe2\x82\" x=\"0\" "
                                               "y=\"0\" w=\"10\" h=\"10\"/>")}) {
        mLog.Clear();
        EXPECT_FALSE(Build(node));
        EXPECT_EQ(mLog.Count("is not UTF-8 text"), 1u) << Errors();
        EXPECT_EQ(mRoot->getNumChildComponents(), 0);
    }
    EXPECT_EQ(mManager->mRegistered - mManager->mUnregistered, listeners);
}

// Four kinds of parameter-bound tag are built without a param attribute. They share one builder
// and one title, so a widget left over from an earlier tag could show up as a name clash instead
// of the expected message.
TEST_F(LayoutTest, AParameterBoundTagWithoutParameterGetsNoController)
{
    for (const char* tag : {"knob", "fader", "combobox", "buttoncontrolled"}) {
        SCOPED_TRACE(tag);
        mLog.Clear();
        // The plain total of registrations, not the difference used in the tests above: a listener
        // that was added and then removed again would also be noticed.
        const int registered = mManager->mRegistered;
        EXPECT_FALSE(Build(std::string("<") + tag + R"( title="Unbound" x="0" y="0" w="10" h="10"/>)"));
        EXPECT_EQ(mLog.Count("No parameter attribute for node Unbound"), 1u);
        EXPECT_EQ(mManager->mRegistered, registered) << "a listener was registered for no parameter";
    }
    // Lenient names: an unknown name resolves to no parameter, which binds nothing either.
    mBuilder->SetDebugFlags(0);
    const int registered = mManager->mRegistered;
    // Lenient lookup only avoids the exception. "Swel" resolves to no parameter, and the build
    // still returns false.
    EXPECT_FALSE(Build(R"(<knob title="Typo" param="Swel" style="kVerticalFader" x="0" y="0" w="10" h="10"/>)"));
    EXPECT_EQ(mManager->mRegistered, registered);
}

// Calls the name lookup directly, without a layout. The last argument selects the internal
// parameters, so the same function serves both kinds of name, and the debug flags decide whether
// an unknown name throws or yields a marker value.
TEST_F(LayoutTest, ParameterNamesAreStrictInTheEditor)
{
    EXPECT_EQ(mBuilder->GetParameterIndex("K", "Swell", false), kSwell);
    // The internal id has its top bit set, so it is compared as an unsigned number; as a signed
    // int it would be negative.
    EXPECT_EQ(mBuilder->GetParameterIndex("K", "MIDI Assign", true), 0x80000001u);
    // Caught by hand instead of with EXPECT_THROW because the text of the exception is checked as
    // well.
    try {
        mBuilder->GetParameterIndex("K", "Swel", false);
        ADD_FAILURE() << "no exception";
    } catch (const Tessoly::CException& e) {
        // rfind with position 0 returns 0 only when the message starts with this text, so anything
        // after it may vary. The index 4294967295 is 2^32 - 1, the largest 32-bit unsigned value,
        // shown for a name that was not found.
        EXPECT_EQ(std::string(e.what()).rfind("Vst Parameter (id:Swel,idx:4294967295) not defined for component K", 0),
                  0u)
            << e.what();
    }
    EXPECT_THROW(mBuilder->GetParameterIndex("K", "Swel", true), Tessoly::CException);
    mBuilder->SetDebugFlags(0);
    // With the flags at 0 the same call returns the marker, so lenient callers have to compare the
    // result with kUnknownParameter before using it as an id.
    EXPECT_EQ(mBuilder->GetParameterIndex("K", "Swel", false), JucedUIBuilder::kUnknownParameter);
}

// An unknown tag does not fail the build: its whole subtree is passed over and the siblings after
// it are still built.
TEST_F(LayoutTest, UnknownTagsAreSkippedWithTheirChildrenAndLeafTagsBuildNoChildren)
{
    EXPECT_TRUE(Build(R"(
        <wobble title="W" x="0" y="0" w="10" h="10"><label title="InsideUnknown" x="0" y="0" w="5" h="5"/></wobble>
        <knob title="Knob" param="Swell" style="kVerticalFader" x="0" y="0" w="20" h="20"/>
        <label title="After" x="0" y="0" w="10" h="10"><label title="InsideLabel" x="0" y="0" w="5" h="5"/></label>)"));
    EXPECT_EQ(mBuilder->GetComponent("W"), nullptr);
    EXPECT_EQ(mBuilder->GetComponent("InsideUnknown"), nullptr);
    EXPECT_NE(mBuilder->GetComponent("Knob"), nullptr);
    EXPECT_NE(mBuilder->GetComponent("After"), nullptr);
    // A label is no leaf here: the label nested in it is built and can be found by name.
    EXPECT_NE(mBuilder->GetComponent("InsideLabel"), nullptr);
    EXPECT_EQ(mLog.Count("Node not existing wobble"), 2u); // the custom hook's line and the builder's
}

// A knob or fader refuses a widget placed inside it, but not every child node: an XML comment and
// multiple_params, which names the parameter in place of the param attribute, are both accepted.
TEST_F(LayoutTest, AComponentInsideAKnobOrFaderFailsTheBuildClearly)
{
    const struct {
        const char* element;
        const char* message; // null: builds
    } cases[] = {
        {R"(<knob title="K" param="Swell" x="0" y="0" w="20" h="20"><label title="L" x="0" y="0" w="5" h="5"/></knob>)",
         "knob K builds no children: label is not allowed inside it"},
        {R"(<fader title="F" param="Swell" x="0" y="0" w="20" h="20"><button title="B" x="0" y="0"/></fader>)",
         "fader F builds no children: button is not allowed inside it"},
        {R"(<knob title="K" param="Swell" x="0" y="0" w="20" h="20"><!-- a note --></knob>)", nullptr},
        {R"(<knob title="K" x="0" y="0" w="20" h="20"><multiple_params param="Swell"/></knob>)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        mRoot = std::make_unique<SmartComponent>("Root");
        mBuilder = std::make_unique<JucedUIBuilder>(nullptr, mRoot.get(), mManager.get(), nullptr);
        mBuilder->SetDebugFlags(2);
        mLog.Clear();
        // A null message stands for expected success, so one table drives passing and failing
        // layouts.
        EXPECT_EQ(Build(c.element), c.message == nullptr) << Errors();
        if (c.message != nullptr) {
            EXPECT_EQ(mLog.Count(c.message), 1u) << Errors();
            // The enclosing knob or fader is gone too, not just the child that was refused.
            EXPECT_EQ(mRoot->getNumChildComponents(), 0);
        }
    }
}

// One "Dup" sits two levels down and the other at the top level, so titles must be unique across
// the whole layout and not just among siblings. The unknown tag beside the inner one is harmless;
// the clash alone makes the build fail, and it is logged once.
TEST_F(LayoutTest, ChildrenThatFailMakeEveryAncestorReport)
{
    EXPECT_FALSE(Build(R"(
        <label title="Outer" x="0" y="0" w="100" h="100">
          <label title="Middle" x="0" y="0" w="50" h="50">
            <wobble title="X"/>
            <label title="Dup" x="0" y="0" w="5" h="5"/>
          </label>
        </label>
        <label title="Dup" x="0" y="0" w="5" h="5"/>)"));
    EXPECT_EQ(mLog.Count("already found."), 1u);
}

// Follows constants from their declaration into attributes. Inside the array IDX runs from 1 to 3
// and is replaced as text, giving Cell_1 to Cell_3 with the texts "1" to "3", while the number
// SIDE drops its "px" and becomes 20.5.
TEST_F(LayoutTest, ConstantsAndArrays)
{
    EXPECT_TRUE(Build(R"(
        <array title="Row"><replace src="IDX" from="1" to="3"/>
          <components><label title="Cell_IDX" x="PXE+1" y="0" w="SIDE" h="SIDE" text="IDX"/></components>
        </array>)",
                      R"(<constants><double name="SIDE" value="20.5px"/><string name="IDX" value="0"/>
                         <string name="__SKIN__" value="skin_red"/></constants>)"));
    EXPECT_EQ(mBuilder->GetConstants().mConstants.at("SIDE"), 20.5);
    EXPECT_EQ(mBuilder->GetConstants().mCurrentSkin, "skin_red");
    // Copies follow each other; the overrides stay after the array.
    ASSERT_NE(mBuilder->GetComponent("Cell_3"), nullptr);
    EXPECT_EQ(mBuilder->GetComponent("Cell_1")->GetText(), "1");
    // PXE stands for the right edge of the copy before, so "PXE+1" leaves a gap of one pixel.
    // Comparing with getRight() keeps the check free of how the width 20.5 is rounded.
    EXPECT_EQ(mBuilder->GetComponent("Cell_2")->getX(), mBuilder->GetComponent("Cell_1")->getRight() + 1);
    // IDX was declared as "0" and now holds the last value the array gave it, so a node placed
    // after the array would see 3.
    EXPECT_EQ(mBuilder->GetConstants().mMacros.at("IDX"), "3");

    struct Case {
        const char* constants;
        const char* message;
    };
    // PX is refused although the case declares nothing else, so the name is already in the table.
    // A and AB clash because macros are replaced as text: replacing A would also change the start
    // of AB. Unlike an unknown widget tag, an unknown constant tag fails the build.
    const Case bad[] = {
        {R"(<double name="PX" value="1"/>)", "Constants already existing in map (substring or extrastring) : PX"},
        {R"(<string name="A" value="1"/><string name="AB" value="2"/>)", "substring or extrastring) : AB"},
        {R"(<double name="V"/>)", "Attribute (value) required not defined"},
        {R"(<integer name="I" value="1"/>)", "[XML] Constants Node not existing integer title = I"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.constants);
        mRoot = std::make_unique<SmartComponent>("Root");
        mBuilder = std::make_unique<JucedUIBuilder>(nullptr, mRoot.get(), mManager.get(), nullptr);
        mLog.Clear();
        EXPECT_FALSE(Build("", std::string("<constants>") + c.constants + "</constants>"));
        EXPECT_EQ(mLog.Count(c.message), 1u);
    }
}

// One text macro per kind of display mapping, or the curve beside its range: the same mapping.
TEST_F(LayoutTest, KnobsTakeTheirDisplayMappingWholeFromAMacroOrInParts)
{
    // "Named" gets curve, minimum, maximum and decimals from one macro, whose stray and doubled
    // blanks must not matter. "Parts" spells out the same four values as attributes, and
    // "NoDecimals" leaves out the last one.
    ASSERT_TRUE(Build(R"xml(
        <knob title="Named" param="Swell" style="kVerticalFader" x="0" y="0" w="10" h="10" mapping="MAP_RATE"/>
        <knob title="Parts" param="Swell" style="kVerticalFader" x="10" y="0" w="10" h="10" mapping="Exp(3)"
            mapping-min="0.5" mapping-max="20" mapping-precision="2"/>
        <knob title="NoDecimals" param="Swell" style="kVerticalFader" x="20" y="0" w="10" h="10"
            mapping="linear -50 50"/>)xml",
                      R"(<constants><string name="MAP_RATE" value=" Exp(3) 0.5  20 2 "/></constants>)"))
        << Errors();
    // Falls back to a linear 0 to 1 mapping when the knob is missing, so the test reports a
    // failure and goes on instead of using a null pointer.
    const auto mapping = [this](const char* title) {
        auto* knob = dynamic_cast<Tessoly::JuceTessolyLib::Slider*>(mBuilder->GetComponent(title));
        EXPECT_NE(knob, nullptr) << title;
        return knob != nullptr ? knob->GetDisplayMapping() : Tessoly::MappingTools::Mapping(0.f, 1.f, "linear");
    };
    for (const char* title : {"Named", "Parts"}) {
        SCOPED_TRACE(title);
        const auto m = mapping(title);
        EXPECT_EQ(m.GetMin(), 0.5f);
        EXPECT_EQ(m.GetMax(), 20.f);
        EXPECT_EQ(m.GetPrecision(), 2);
        EXPECT_EQ(m.NormalizedToPlain(0.3f), mapping("Parts").NormalizedToPlain(0.3f));
        // A linear mapping would give 0.5 + 0.3 * (20 - 0.5) = 6.35 here; any other value shows
        // that Exp(3) was applied and not only the range.
        EXPECT_NE(m.NormalizedToPlain(0.3f), 0.5f + 0.3f * 19.5f) << "the curve is read, not linear";
    }
    EXPECT_EQ(mapping("NoDecimals").GetMin(), -50.f);
    // -1 marks that no number of decimals was given, which is different from 0 decimals.
    EXPECT_EQ(mapping("NoDecimals").GetPrecision(), -1);

    // A whole mapping beside parts of one, or one that is not curve, two numbers and decimals.
    for (const char* knob :
         {R"(mapping="linear 0 100 0" mapping-min="0")", R"(mapping="linear 0 100" mapping-precision="1")",
          R"(mapping="linear 0")", R"(mapping="linear 0 x")", R"(mapping="linear 0 100 1.5")",
          R"(mapping="linear 0 100 1 2")"}) {
        SCOPED_TRACE(knob);
        mRoot = std::make_unique<SmartComponent>("Root");
        mBuilder = std::make_unique<JucedUIBuilder>(nullptr, mRoot.get(), mManager.get(), nullptr);
        mLog.Clear();
        // Everything else about this knob is valid, so the mapping alone decides. The cases are a
        // whole mapping mixed with a separate minimum or precision, a missing maximum, a maximum
        // that is no number, decimals that are no whole number, and one value too many.
        EXPECT_FALSE(Build(std::string(R"(<knob title="Bad" param="Swell" style="kVerticalFader" x="0" y="0" w="10" )"
                                       R"(h="10" )") +
                           knob + "/>"));
        EXPECT_EQ(mLog.Count("is neither a curve beside its range nor a whole mapping"), 1u) << Errors();
    }
}

// The combobox has no param attribute of its own; its child nodes bind it to two parameters, in
// the order they are written.
TEST_F(LayoutTest, SeveralParametersOfOneWidget)
{
    ASSERT_TRUE(Build(R"(
        <combobox title="Combo" x="0" y="0" w="100" h="20">
          <multiple_params param="FxType"/>
          <multiple_params param="PercLong"/>
        </combobox>)"))
        << Errors();
    auto* combo = dynamic_cast<Tessoly::JuceTessolyLib::Combobox*>(mBuilder->GetComponent("Combo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetParamCount(), 2);
    EXPECT_EQ(combo->GetParameterController(kFxType)->GetParamId(), kFxType) << "the first named is current";
}

// A replace in the widget's node names one parameter per copy; the macro it sets is the
// widget's own and the layout's table stays as it was.
TEST_F(LayoutTest, ParametersNamedThroughAReplace)
{
    // BAR runs from 1 to 3 inside "UpperFtBAR", so the single multiple_params node binds UpperFt1,
    // UpperFt2 and UpperFt3.
    ASSERT_TRUE(Build(R"(
        <combobox title="Combo" x="0" y="0" w="100" h="20">
          <replace src="BAR" from="1" to="3"/>
          <multiple_params param="UpperFtBAR"/>
        </combobox>)",
                      R"(<constants><string name="BAR" value="9"/></constants>)"))
        << Errors();
    auto* combo = dynamic_cast<Tessoly::JuceTessolyLib::Combobox*>(mBuilder->GetComponent("Combo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetParamCount(), 3);
    // The opposite of an array, which leaves its last value in the table: here BAR is still "9"
    // and not "3".
    EXPECT_EQ(mBuilder->GetConstants().mMacros.at("BAR"), "9");
}

// A missing file has its own message. A file that exists but is empty, cut off, has another root
// element or has a root with nothing in it ends in the common parse error.
TEST_F(LayoutTest, MissingOrBrokenFilesFailClearly)
{
    EXPECT_FALSE(mBuilder->BuildUI("/nonexistent/layout.xml"));
    EXPECT_EQ(mLog.Count("[XML] File not existing /nonexistent/layout.xml"), 1u);
    const std::string folder = TestSupport::MakeTempFolder("bad_layout");
    for (const char* text : {"", "<rootnode><components", "<other/>", "<rootnode/>"}) {
        SCOPED_TRACE(text);
        mLog.Clear();
        EXPECT_FALSE(mBuilder->BuildUI(TestSupport::WriteFile(folder, "bad.xml", text)));
        EXPECT_EQ(mLog.Count("[XML] Error on parse file"), 1u);
    }
}

// Connections, tab groups and animations refer to widgets by title, and a wrong reference has to
// fail while building, not when the signal is first sent. A and B are plain labels, so each case
// differs only in its action.
TEST_F(LayoutTest, ConnectionsNeedExistingEndsAndUniqueTitles)
{
    const std::string components =
        R"(<label title="A" x="0" y="0" w="10" h="10"/><label title="B" x="0" y="0" w="10" h="10"/>)";
    struct Case {
        const char* actions;
        const char* message; // null: the build succeeds
    };
    // "*" is accepted as a destination although no component has that title. Actions may not reuse
    // the title of a component or of another action. Control "A" exists but is a label, so the tab
    // group refuses it for its type, while "Z" is refused because it is not found.
    const Case cases[] = {
        {R"(<connect title="C" src="A" signal="MouseDown" slot="SetText" dest="B"/>)", nullptr},
        {R"(<connect title="C" src="A" signal="MouseDown" slot="SetText" dest="*"/>)", nullptr},
        {R"(<connect title="C" src="Z" signal="MouseDown" slot="SetText" dest="B"/>)", "Connector src (Z) not found"},
        {R"(<connect title="C" src="A" signal="MouseDown" slot="SetText" dest="Z"/>)", "Component dest (Z) not found"},
        {R"(<connect title="C" src="A" signal="MouseDown" slot="Nope" dest="B"/>)", "Cannot connect signal MouseDown"},
        {R"(<connect title="C" src="A" signal="MouseDown" dest="B"/>)", "Attribute (slot) required not defined"},
        {R"(<connect title="A" src="A" signal="MouseDown" slot="SetText" dest="B"/>)",
         "Name already used for component A."},
        {R"(<connect title="C" src="A" signal="MouseDown" slot="SetText" dest="B"/>
            <connect title="C" src="B" signal="MouseDown" slot="SetText" dest="A"/>)",
         "ComponentListener C already found."},
        {R"(<wobble title="T"/>)", "[XML] Actions - Node not existing wobble"},
        {R"(<tabbed_group title="T"><controller control="A"/></tabbed_group>)",
         "Controller (A) on group T should be a toggle button"},
        {R"(<tabbed_group title="T"><controller component="A"/></tabbed_group>)", "Attribute (control) required"},
        {R"(<tabbed_group title="T"><controller control="Z"/></tabbed_group>)", "Widget (Z) not found on node T"},
        {R"(<animation title="N" type="hide" time-ms="10" nb-step="2"/>)", "Attribute (component) required"},
        {R"(<animation title="N" component="A" type="hide" time-ms="10" nb-step="2"/>)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actions);
        mRoot = std::make_unique<SmartComponent>("Root");
        mBuilder = std::make_unique<JucedUIBuilder>(nullptr, mRoot.get(), mManager.get(), nullptr);
        mLog.Clear();
        EXPECT_EQ(Build(components, "", std::string("<actions>") + c.actions + "</actions>"), c.message == nullptr)
            << Errors();
        if (c.message != nullptr) {
            EXPECT_EQ(mLog.Count(c.message), 1u);
        }
    }
}

// One table for tags whose attributes have rules of their own: required images, a fixed set of
// data types, a password character of exactly one character, and a range selector that needs two
// parameters.
TEST_F(LayoutTest, ReadersOfMetersDataBoxesKeyboardsAndRangeSelectors)
{
    struct Case {
        const char* element;
        const char* message; // null: the build succeeds
    };
    const Case cases[] = {
        {R"(<cpumeter title="W" param="CPU" internal="1" x="0" y="0" w="60" h="20"/>)", nullptr},
        {R"(<vumeter title="W" param="Swell" fg-image="IMAGES/button_on.png" x="0" y="0" w="24" h="24"/>)", nullptr},
        {R"(<vumeter title="W" param="Swell" x="0" y="0" w="24" h="24"/>)", "Attribute (fg-image) required"},
        {R"(<vumeter title="W" param="Swell" fg-image="IMAGES/button_on.png" horizontal="2"/>)",
         "Invalid argument for attribute horizontal"},
        {R"(<data_message_textbox title="W" param="Swell" data-type="oct" x="0" y="0" w="60" h="20"/>)",
         "data_message_textbox W: unknown data type 'oct'"},
        {R"(<data_message_textbox title="W" param="Swell" password-char="" x="0" y="0" w="60" h="20"/>)",
         "data_message_textbox W: password-char: must be only one character."},
        {R"(<data_message_textbox title="W" param="Swell" password-char="ab" x="0" y="0" w="60" h="20"/>)",
         "data_message_textbox W: password-char: must be only one character."},
        // Built and bound; the selector itself then asks for its keyboard child.
        {R"(<rangeselector title="W" param-id-start="UpperSplit" param-id-stop="LowerSplit" x="0" y="0" w="100" h="20"/>)",
         "should have a keyboard child name W_Child"},
        {R"(<rangeselector title="W" param-id-start="UpperSplit" x="0" y="0" w="100" h="20"/>)",
         "Attribute (param-id-stop) required"},
        {R"(<keyboard title="W" param="Swell" midi-first="36" nb-keys="12"/>)", "Attribute (img-path) required"},
        {R"(<cpumeter title="W" x="0" y="0" w="60" h="20"/>)", "No parameter attribute for node W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        mRoot = std::make_unique<SmartComponent>("Root");
        mBuilder = std::make_unique<JucedUIBuilder>(nullptr, mRoot.get(), mManager.get(), nullptr);
        mBuilder->SetDebugFlags(2);
        mLog.Clear();
        // The image constants are passed for every case, though only some of the elements name a
        // file under IMAGES/.
        EXPECT_EQ(Build(c.element, ImageConstants()), c.message == nullptr) << Errors();
        if (c.message != nullptr) {
            EXPECT_EQ(mLog.Count(c.message), 1u) << Errors();
            // Holds for the range selector as well, which fails only after it was built and bound:
            // it must be taken out of the root again.
            EXPECT_EQ(mRoot->getNumChildComponents(), 0);
        }
    }
}

// Goes through the ways a group picks its first page: by index, by a bound parameter, and with
// neither or only one of them given. The two pages lie at the same place, so exactly one may be
// visible.
TEST_F(LayoutTest, TabGroupsShowTheirDefaultAndFollowTheirParameter)
{
    const std::string buttons = R"(
        <button title="B1" x="0" y="0" img-on="IMAGES/button_on.png" img-off="IMAGES/button_off.png"
            img-hover-on="IMAGES/button_on.png" img-hover-off="IMAGES/button_hover.png"/>
        <button title="B2" x="30" y="0" img-on="IMAGES/button_on.png" img-off="IMAGES/button_off.png"
            img-hover-on="IMAGES/button_on.png" img-hover-off="IMAGES/button_hover.png"/>
        <label title="P1" x="0" y="40" w="50" h="20"/>
        <label title="P2" x="0" y="40" w="50" h="20"/>)";
    ASSERT_TRUE(Build(buttons, ImageConstants(), R"(<actions><tabbed_group title="Pages"><default idx="1"/>
        <controller control="B1" component="P1"/><controller control="B2" component="P2"/></tabbed_group></actions>)"))
        << Errors();
    // Page indexes start at 0, so idx="1" selects the second controller and with it P2.
    EXPECT_FALSE(mBuilder->GetComponent("P1")->isVisible());
    EXPECT_TRUE(mBuilder->GetComponent("P2")->isVisible());
    EXPECT_NE(mBuilder->GetComponentListener("Pages"), nullptr);

    // Bound to a parameter of two items: the parameter alone chooses the page.
    mRoot = std::make_unique<SmartComponent>("Root");
    mBuilder = std::make_unique<JucedUIBuilder>(nullptr, mRoot.get(), mManager.get(), nullptr);
    mBuilder->SetDebugFlags(2);
    // Set before the build so that it contradicts idx="1": the value 0 must show P1, which proves
    // that the index is ignored once a parameter is bound.
    mController->setParamNormalized(kPercLong, 0.0);
    ASSERT_TRUE(
        Build(buttons, ImageConstants(), R"(<actions><tabbed_group title="Pages"><default param="PercLong" idx="1"/>
        <controller control="B1" component="P1"/><controller control="B2" component="P2"/></tabbed_group></actions>)"))
        << Errors();
    EXPECT_TRUE(mBuilder->GetComponent("P1")->isVisible());
    EXPECT_FALSE(mBuilder->GetComponent("P2")->isVisible());
    mController->setParamNormalized(kPercLong, 1.0);
    // Runs the message loop so that the parameter change reaches the group before visibility is
    // checked.
    Dispatch();
    EXPECT_FALSE(mBuilder->GetComponent("P1")->isVisible());
    EXPECT_TRUE(mBuilder->GetComponent("P2")->isVisible());

    // A default that names no page: a plain group refuses the index -1, a bound one takes its
    // parameter.
    for (const bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound" : "plain");
        mRoot = std::make_unique<SmartComponent>("Root");
        mBuilder = std::make_unique<JucedUIBuilder>(nullptr, mRoot.get(), mManager.get(), nullptr);
        mBuilder->SetDebugFlags(2);
        mLog.Clear();
        const std::string defaults = bound ? R"(<default param="PercLong"/>)" : "<default/>";
        // The flag also serves as the expected result: the bound group builds and the plain one
        // fails. The bound case relies on PercLong still being 1 from the steps above, so it has
        // to stay after them.
        EXPECT_EQ(Build(buttons, ImageConstants(),
                        R"(<actions><tabbed_group title="Pages">)" + defaults +
                            R"(<controller control="B1" component="P1"/><controller control="B2" component="P2"/>
                            </tabbed_group></actions>)"),
                  bound)
            << Errors();
        EXPECT_EQ(mLog.Count("Idx -1 not valid for tabbed button group Pages"), bound ? 0u : 1u) << Errors();
        if (bound) {
            EXPECT_FALSE(mBuilder->GetComponent("P1")->isVisible()) << "PercLong is still 1";
            EXPECT_TRUE(mBuilder->GetComponent("P2")->isVisible());
        }
    }

    // Strict names: the pages must match the parameter's items.
    mRoot = std::make_unique<SmartComponent>("Root");
    mBuilder = std::make_unique<JucedUIBuilder>(nullptr, mRoot.get(), mManager.get(), nullptr);
    mBuilder->SetDebugFlags(2);
    // The same buttons and pages build with PercLong, which has two items. Only the parameter
    // differs here, so the refusal comes from two pages not matching the items of FxType.
    EXPECT_FALSE(Build(buttons, ImageConstants(), R"(<actions><tabbed_group title="Pages"><default param="FxType"/>
        <controller control="B1" component="P1"/><controller control="B2" component="P2"/></tabbed_group></actions>)"));
}

} // namespace
