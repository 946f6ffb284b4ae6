// The generic attributes of a component node applied to smart components: placement and its
// errors, bounds, layout variables, look, text and visibility. No display needed.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace Tessoly::JuceTessolyLib::DeclarativeUI;

namespace {

// Holds parsed layout elements for the length of a test.
class Layout {
public:
    // rapidxml parses in place and its nodes point into the text, so text and document are both
    // kept until the fixture goes. The returned node stays valid through later calls. It is null
    // for a text without elements, and malformed text throws.
    const Tessoly::XmlNode* Parse(const std::string& xml)
    {
        auto text = std::make_unique<std::vector<char>>(xml.begin(), xml.end());
        // The parser finds the end of its input by the closing zero, which the range copied from
        // the string does not include.
        text->push_back('\0');
        auto document = std::make_unique<rapidxml::xml_document<char>>();
        document->parse<0>(text->data());
        const Tessoly::XmlNode* node = document->first_node();
        mTexts.push_back(std::move(text));
        mDocuments.push_back(std::move(document));
        return node;
    }

private:
    // Declared before the documents and so destroyed after them: the nodes never outlive the text
    // they point into.
    std::vector<std::unique_ptr<std::vector<char>>> mTexts;
    std::vector<std::unique_ptr<rapidxml::xml_document<char>>> mDocuments;
};

class Refuser : public ISmartComponentListener {
public:
    Refuser() : ISmartComponentListener("Refuser") {}
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    // Returning false turns down a request to show or hide the component. HideAsksTheListeners
    // relies on this.
    bool onSmartComponentVisibilityRequest(SmartComponent*, bool) override { return false; }
};

class LayoutAttributes : public ::testing::Test {
protected:
    void SetUp() override
    {
        mParent.setBounds(0, 0, 400, 300);
        mConstants.ResetLayoutVariables();
    }

    // As the builder does: into the parent's JUCE children, attributes, then the parent's children.
    SmartComponent* Build(const std::string& name, const std::string& attributes)
    {
        auto* child = new SmartComponent(name);
        // The parent has to be set before the attributes are read, because PW, PH and FILL are
        // worked out from its size.
        mParent.addAndMakeVisible(child);
        try {
            SmartComponent::ApplyXMLAttributes(mLayout.Parse("<label " + attributes + "/>"), child, mConstants);
        } catch (...) {
            delete child; // leaves the parent's JUCE children too: it is no previous sibling
            throw;
        }
        mParent.AddChild(child);
        return child;
    }

    // Gives the message of the exception, or "no error" if the component was built. A refused
    // component is not added to the parent, so the count, and with it the name, stays the same: a
    // row of failing calls all try to build C0. One that succeeds stays and becomes the previous
    // sibling of the next.
    std::string ErrorOf(const std::string& attributes)
    {
        try {
            Build("C" + std::to_string(mParent.GetChildrenCount()), attributes);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    }

    // Must stay the first member: members are destroyed in reverse order, so JUCE is set up before
    // mParent is made and shut down only after mParent is gone.
    juce::ScopedJuceInitialiser_GUI mJuce;
    SmartComponent mParent{"P"};
    ConstantsAndMacros mConstants;
    Layout mLayout;
};

} // namespace

TEST_F(LayoutAttributes, PositionsAndSizes)
{
    // With a parent of 400 x 300, FILL is what is left after the position: 400 - 20 = 380 and 300
    // - 10 = 290. (PW-KNOB)/2 is (400 - 48) / 2 = 176. Fractions are cut off, not rounded, so
    // 20.99 gives 20.
    mConstants.mConstants["KNOB"] = 48;
    const struct {
        const char* attributes;
        juce::Rectangle<int> bounds;
    } cases[] = {
        {R"(x="10" y="20" w="30" h="40")", {10, 20, 30, 40}},
        {R"(x="20" y="10" w="FILL" h="FILL")", {20, 10, 380, 290}},
        {R"(x="PW-50" y="PH/2" w="50" h="KNOB")", {350, 150, 50, 48}},
        {R"(x="(PW-KNOB)/2" y="0" w="KNOB" h="KNOB")", {176, 0, 48, 48}},
        {R"(x="10.9" y="0.5" w="20.99" h="1.5")", {10, 0, 20, 1}},
        // Exactly on the parent's edge passes; beyond it passes only without the check.
        {R"(x="350" y="250" w="50" h="50")", {350, 250, 50, 50}},
        {R"(x="351" y="0" w="50" h="10" check-bounds="0")", {351, 0, 50, 10}},
    };
    for (const auto& c : cases) {
        // The components pile up in the parent from case to case. That does not matter here, since
        // each case gives its own x, y, w and h and uses nothing of the previous sibling.
        SmartComponent* component = Build("C" + std::to_string(mParent.GetChildrenCount()), c.attributes);
        EXPECT_EQ(component->getBounds(), c.bounds) << c.attributes;
    }
    // The caller's constants are not touched: the layout variables live in the reader's copy.
    EXPECT_EQ(mConstants.mConstants.at("PW"), -1);
    EXPECT_EQ(mConstants.mConstants.at("FILL"), -1);
}

TEST_F(LayoutAttributes, PlacementAfterThePreviousSibling)
{
    // The first child: no previous sibling, the offsets count from 0 and give no size.
    EXPECT_EQ(ErrorOf(R"(offset-x="10")").rfind("Width is negative or null for component C0", 0), 0u);
    auto* first = Build("First", R"(offset-x="10" w="30" h="20")");
    EXPECT_EQ(first->getBounds(), juce::Rectangle<int>(10, 0, 30, 20));

    // An offset counts from the previous sibling's far edge: 10 + 30 + 5 = 45. The other axis and
    // the size are taken over from the sibling unchanged.
    auto* right = Build("Right", R"(offset-x="5")");
    EXPECT_EQ(right->getBounds(), juce::Rectangle<int>(45, 0, 30, 20));
    // Only y moves past the sibling: 0 + 20 + 4 = 24, while x stays 45. PXE - PXB is the sibling's
    // width, 75 - 45 = 30, which makes w 40.
    auto* below = Build("Below", R"(offset-y="4" w="PXE-PXB+10")");
    EXPECT_EQ(below->getBounds(), juce::Rectangle<int>(45, 24, 40, 20));
    // With both offsets both axes move on: x is 45 + 40 + 1 = 86 and y is 24 + 20 + 1 = 45.
    auto* diagonal = Build("Diagonal", R"(offset-x="1" offset-y="1" h="10")");
    EXPECT_EQ(diagonal->getBounds(), juce::Rectangle<int>(86, 45, 40, 10));
    // "x" wins over the offset, which still gives the previous sibling's size.
    auto* placed = Build("Placed", R"(offset-x="100" x="0")");
    EXPECT_EQ(placed->getBounds(), juce::Rectangle<int>(0, 45, 40, 10));
    // A negative offset may reach back over the sibling: 0 + 40 - 40 = 0 is still no negative
    // position and passes.
    auto* negative = Build("Left", R"(offset-x="-40")");
    EXPECT_EQ(negative->getBounds(), juce::Rectangle<int>(0, 45, 40, 10));

    // After a sibling that code placed far away, the offset's result is bounded too.
    auto* far = new SmartComponent("Far");
    // The offset would end at 2000000000 + 10 + 10 = 2000000020. That still fits an int, so what
    // refuses it is a tighter limit on layout values, which holds even with check-bounds="0".
    far->setBounds(2000000000, 0, 10, 10);
    mParent.addAndMakeVisible(far);
    mParent.AddChild(far);
    EXPECT_EQ(ErrorOf(R"(offset-x="10" check-bounds="0")").rfind("Attribute (offset-x) out of range for component", 0),
              0u);
}

TEST_F(LayoutAttributes, LayoutErrors)
{
    // Lets a constant, and not only a literal number, carry a value out of range.
    mConstants.mConstants["BIG"] = 1e300;
    // Negative infinity and the NaN of 0/0 are reported like a negative position, or like a
    // missing size for w, whereas a positive value too large for a layout is out of range. No case
    // is ever built, so each one is a first child and its offsets count from 0.
    const struct {
        const char* attributes;
        const char* error;
    } cases[] = {
        {R"(y="0" w="1" h="1")", "Attribute (x) required not defined"},
        {R"(x="0" w="1" h="1")", "Attribute (y) required not defined"},
        {R"(x="-1" y="0" w="1" h="1")", "Position X is negative for component C"},
        {R"(x="PW-401" y="0" w="1" h="1")", "Position X is negative for component C"},
        {R"(x="0/0" y="0" w="1" h="1")", "Position X is negative for component C"},
        {R"(x="-inf" y="0" w="1" h="1")", "Position X is negative for component C"},
        {R"(x="0" y="-0.5" w="1" h="1")", "Position Y is negative for component C"},
        {R"(x="0" y="0" w="0" h="1")", "Width is negative or null for component C"},
        {R"(x="0" y="0" w="1" h="-3")", "Height is negative or null for component C"},
        {R"(x="0" y="0" w="0/0" h="1")", "Width is negative or null for component C"},
        {R"(x="0" y="0")", "Width is negative or null for component C"},
        {R"(x="351" y="0" w="50" h="10")", "Horizontal Bounds Failure: C"},
        {R"(x="0" y="0" w="1" h="1" font="../../etc/passwd")", "Font ../../etc/passwd is no file name"},
        {R"(x="0" y="0" w="1" h="1" border="yes")", "Invalid argument for attribute border in node C"},
        {R"(x="0" y="0" w="1" h="1" check-bounds="")", "Invalid argument for attribute check-bounds in node C"},
        {R"(x="(1" y="0" w="1" h="1")", "Error in formula (1 : "},
        // Values no layout can mean are refused where they are read, naming the attribute.
        {R"(x="1e300" y="0" w="1" h="1")", "Attribute (x) out of range for component C"},
        {R"(x="BIG" y="0" w="1" h="1")", "Attribute (x) out of range for component C"},
        {R"(x="0" y="inf" w="1" h="1")", "Attribute (y) out of range for component C"},
        {R"(x="0" y="0" w="inf" h="1")", "Attribute (w) out of range for component C"},
        {R"(x="0" y="0" w="1" h="2147483648")", "Attribute (h) out of range for component C"},
        {R"(x="0" y="0" w="PW*1e9" h="1" check-bounds="0")", "Attribute (w) out of range for component C"},
        {R"(offset-x="-1e300" w="1" h="1")", "Attribute (offset-x) out of range for component C"},
        {R"(offset-y="nan" w="1" h="1")", "Attribute (offset-y) out of range for component C"},
        {R"(x="0" y="0" w="1" h="1" text-x="2147483648")", "Attribute (text-x) out of range for component C"},
        {R"(x="0" y="0" w="1" h="1" text-w="-99999999999999999999")", "Attribute (text-w) out of range"},
        {R"(x="0" y="0" w="1" h="1" text-justify="99999999999")", "Attribute (text-justify) out of range"},
        {R"(x="0" y="0" w="1" h="1" fontsize="1e300")", "Attribute (fontsize) out of range for component C"},
        {R"(x="0" y="0" w="1" h="1" fontsize="nan")", "Attribute (fontsize) out of range for component C"},
        {R"(x="0" y="0" w="1" h="1" fontsize="-4")", "Attribute (fontsize) out of range for component C"},
        // JUCE's shadow blur writes outside images of fewer than 3 pixels a side.
        {R"(x="0" y="0" w="2" h="10" dropshadow="1")", "Attribute (dropshadow) needs a component of at least 3"},
        {R"(x="0" y="0" w="10" h="1" dropshadow="1")", "Attribute (dropshadow) needs a component of at least 3"},
        // Text that is not UTF-8 never reaches JUCE's strings.
        {"x=\"0\" y=\"0\" w=\"1\" h=\"1\" text=\"a\xc3\"", "Attribute (text) is not UTF-8 text in node C"},
        {"x=\"0\" y=\"0\" w=\"1\" h=\"1\" bg-color=\"\xff\"", "Attribute (bg-color) is not UTF-8 text in node C"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.attributes);
        // Only the start of the message is compared. The expected texts stop at "component C"
        // because the name goes on with a number.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.attributes << "\n" << error;
    }
}

TEST_F(LayoutAttributes, BoundsFailureTexts)
{
    // The check uses the exact values: 350.5 + 50 = 400.5 is beyond 400, though the whole pixels
    // 350 + 50 would fit. The 76 characters are the length of the expected text, so whatever
    // follows it in the message is left open.
    EXPECT_EQ(ErrorOf(R"(x="350.5" y="0" w="50" h="10")").substr(0, 76),
              "Horizontal Bounds Failure: C0 (x:350.500000,w:50.000000) Parent : P (w:400)\n");
    EXPECT_EQ(ErrorOf(R"(x="0" y="290" w="50" h="11")").substr(0, 74),
              "Vertical Bounds Failure: C0 (y:290.000000,h:11.000000) Parent : P (h:300)\n");
}

TEST_F(LayoutAttributes, FailureKeepsWhatWasApplied)
{
    // Not made with Build, which would delete the component when the attributes throw. Here it has
    // to survive to be looked at.
    auto* component = new SmartComponent("Kept");
    component->setBounds(1, 2, 3, 4);
    mParent.addAndMakeVisible(component);
    mParent.AddChild(component);
    // The bounds are applied before border="2" is refused, and the exception does not take them
    // back.
    const Tessoly::XmlNode* node = mLayout.Parse(R"(<label x="5" y="6" w="7" h="8" border="2"/>)");
    EXPECT_THROW(SmartComponent::ApplyXMLAttributes(node, component, mConstants), Tessoly::CException);
    EXPECT_EQ(component->getBounds(), juce::Rectangle<int>(5, 6, 7, 8));
    // Here the height is refused first, so the bounds stay those of the first call and the valid
    // border="1" is never reached.
    node = mLayout.Parse(R"(<label x="5" y="6" w="7" h="-8" border="1"/>)");
    EXPECT_THROW(SmartComponent::ApplyXMLAttributes(node, component, mConstants), Tessoly::CException);
    EXPECT_EQ(component->getBounds(), juce::Rectangle<int>(5, 6, 7, 8));
    EXPECT_FALSE(component->GetBorder());
}

TEST_F(LayoutAttributes, LookAndBehaviour)
{
    // Colours are read as hexadecimal ARGB with or without a leading 0x, or as one of JUCE's
    // colour names.
    auto* component = Build("C", R"(x="0" y="0" w="10" h="10" bg-color="ff102030" fg-color="red"
        hover-color="0x80ffffff" disable-color="ff000001" text-color="blue" disable="1" alpha-hit-test="0"
        intercept-mouse="0" border="1" dropshadow="1" url="https://example.org/x" tooltip="TIP_M")");
    EXPECT_EQ(component->GetBackgroundColour(), juce::Colour(0xff102030));
    EXPECT_EQ(component->GetForegroundColour(), juce::Colours::red);
    EXPECT_EQ(component->GetHoverColour(), juce::Colour(0x80ffffff));
    EXPECT_EQ(component->GetDisabledColour(), juce::Colour(0xff000001));
    EXPECT_EQ(component->GetTextColour(), juce::Colours::blue);
    EXPECT_FALSE(component->isEnabled());
    // The getter has the opposite sense of the attribute: alpha-hit-test="0" means that alpha is
    // ignored.
    EXPECT_TRUE(component->GetIgnoreAlphaHitTest());
    // Both start as true, so the false expected below can only come from the call. After it they
    // are false, which serves the plain component in the same way.
    bool self = true;
    bool children = true;
    component->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
    EXPECT_TRUE(component->GetBorder());
    // The address is compared: the effect must be the shadow object held by the component itself.
    EXPECT_EQ(component->getComponentEffect(), &component->GetDropShadow());
    EXPECT_EQ(component->GetUrl(), "https://example.org/x");

    // "0" flags change nothing that was not set; absent attributes leave the defaults.
    auto* plain = Build("Plain", R"(x="0" y="0" w="10" h="10" intercept-mouse="1" dropshadow="0" hide="0")");
    plain->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    EXPECT_EQ(plain->getComponentEffect(), nullptr);
    EXPECT_TRUE(plain->isVisible());
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_EQ(plain->GetBackgroundColour(), juce::Colour(0x00ffffff));
    EXPECT_TRUE(plain->GetCheckBounds());
    // A bad colour surfaces as std::invalid_argument, not as the CException expected elsewhere in
    // this fixture for a bad flag or size, so code that calls this has to catch both.
    EXPECT_THROW(Build("Bad", R"(x="0" y="0" w="1" h="1" bg-color="nothex")"), std::invalid_argument);
}

// A palette: colours named once as text macros, every colour attribute taking a name or a value.
TEST_F(LayoutAttributes, ColoursAreNamedByTextMacros)
{
    mConstants.mMacros["PALETTE_AMBER"] = "ffffb347";
    mConstants.mMacros["PALETTE_VEIL"] = "c0141518";
    // A macro may itself stand for a colour name: PALETTE_RED is first replaced by "red", which is
    // then looked up.
    mConstants.mMacros["PALETTE_RED"] = "red";
    auto* component = Build("C", R"(x="0" y="0" w="10" h="10" bg-color="PALETTE_VEIL" fg-color="PALETTE_RED"
        hover-color="PALETTE_AMBER" disable-color="PALETTE_VEIL" text-color="PALETTE_AMBER")");
    EXPECT_EQ(component->GetBackgroundColour(), juce::Colour(0xc0141518));
    EXPECT_EQ(component->GetForegroundColour(), juce::Colours::red);
    EXPECT_EQ(component->GetHoverColour(), juce::Colour(0xffffb347));
    EXPECT_EQ(component->GetDisabledColour(), juce::Colour(0xc0141518));
    EXPECT_EQ(component->GetTextColour(), juce::Colour(0xffffb347));
    // A name the palette does not hold is no colour (a name that began with a hexadecimal digit
    // would read as a number: the palette's names begin with P).
    EXPECT_THROW(Build("Bad", R"(x="0" y="0" w="1" h="1" text-color="PALETTE_AMBR")"), std::invalid_argument);
}

TEST_F(LayoutAttributes, TextAndFont)
{
    // The macro is replaced inside a longer text as well, so "NAME_M 1" becomes "Drawbar 1".
    mConstants.mMacros["NAME_M"] = "Drawbar";
    // This value must not turn up: the tooltip keeps the macro's name as it was written.
    mConstants.mMacros["TIP_M"] = "never";
    auto* component = Build("C", R"(x="0" y="0" w="10" h="10" text="NAME_M 1" uppercase="0"
        text-x="2" text-y="3" text-w="4" text-h="-5" fontsize="20.5" bold="1" italic="0" tooltip="TIP_M")");
    EXPECT_EQ(component->GetText(), "Drawbar 1");
    EXPECT_EQ(component->GetTextCase(), SmartComponent::kTextCaseUpper);
    EXPECT_EQ(component->GetJustification(), juce::Justification(juce::Justification::centred));
    // The negative text-h does not count as a size. The box takes what is left below text-y, 10 -
    // 3 = 7.
    EXPECT_EQ(component->GetTextBox(), juce::Rectangle<int>(2, 3, 4, 7));
    EXPECT_FLOAT_EQ(component->GetFont().getHeight(), 20.5f);
    EXPECT_TRUE(component->GetFont().isBold());
    EXPECT_FALSE(component->GetFont().isItalic());
    EXPECT_EQ(component->GetTooltipText(), "TIP_M");

    // "text" sets the justification back to centred; "text-justify" after it wins.
    auto* justified = Build("J", R"(x="0" y="0" w="10" h="10" text="t" text-justify="1")");
    EXPECT_EQ(justified->GetJustification(), juce::Justification(juce::Justification::left));
    // Built by hand because the justification has to be set before the attributes are applied.
    // Otherwise the reset to centred could not be told from the default.
    auto* widget = new SmartComponent("W");
    widget->SetJustification(juce::Justification::right);
    mParent.addAndMakeVisible(widget);
    SmartComponent::ApplyXMLAttributes(mLayout.Parse(R"(<label x="0" y="0" w="1" h="1" text="t"/>)"), widget,
                                       mConstants);
    mParent.AddChild(widget);
    EXPECT_EQ(widget->GetJustification(), juce::Justification(juce::Justification::centred));
    EXPECT_FLOAT_EQ(widget->GetFont().getHeight(), 15.0f);
    EXPECT_EQ(widget->GetTextCase(), 0);
}

TEST_F(LayoutAttributes, HideAsksTheListeners)
{
    Refuser refuser;
    auto* guarded = new SmartComponent("Guarded");
    mParent.addAndMakeVisible(guarded);
    // The listener is added before the attributes are applied, since hide="1" asks at that moment.
    // Build offers no place for this step.
    guarded->AddListener(&refuser);
    SmartComponent::ApplyXMLAttributes(mLayout.Parse(R"(<label x="0" y="0" w="1" h="1" hide="1"/>)"), guarded,
                                       mConstants);
    mParent.AddChild(guarded);
    EXPECT_TRUE(guarded->isVisible());
    // The component lives on in mParent after this test, while the refuser is a local, so it must
    // be taken out before it is destroyed.
    guarded->RemoveListener(&refuser);

    EXPECT_FALSE(Build("Hidden", R"(x="0" y="0" w="1" h="1" hide="1")")->isVisible());
}

TEST_F(LayoutAttributes, BackgroundImageGivesTheDefaultSize)
{
    // The process id keeps test programs that run at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zem-attr-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "dark");
    juce::Image image(juce::Image::ARGB, 30, 20, true);
    juce::FileOutputStream stream(juce::File((folder / "dark" / "knob.png").string()));
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
    // The stream is still open when the image is loaded below, so its buffered bytes have to reach
    // the file first.
    stream.flush();

    mConstants.mCurrentSkin = "dark";
    mConstants.mMacros["DIR_M"] = folder.string();
    auto* component = Build("C", R"(x="1" y="2" bg-image="DIR_M/__SKIN__/knob.png")");
    EXPECT_EQ(component->getBounds(), juce::Rectangle<int>(1, 2, 30, 20));
    // DIR_M is replaced in the stored path but __SKIN__ is kept. Only the loading puts in the
    // current skin, which is how dark/knob.png is found.
    EXPECT_EQ(component->GetBackgroundSkinnedImage().mPath, folder.string() + "/__SKIN__/knob.png");
    // Without a bg-image-hover of its own the component uses the background for hovering too.
    EXPECT_EQ(component->GetHoverSkinnedImage().mPath, folder.string() + "/__SKIN__/knob.png");
    // The two sizes are settled apart: w is 400 / 4 = 100 from the attribute, and the missing h is
    // the image's 20.
    auto* sized = Build("Sized", R"(x="1" y="2" w="PW/4" bg-image="DIR_M/__SKIN__/knob.png")");
    EXPECT_EQ(sized->getBounds(), juce::Rectangle<int>(1, 2, 100, 20));
    // A missing image is no error, but leaves no size either.
    EXPECT_EQ(ErrorOf(R"(x="1" y="2" bg-image="DIR_M/none.png")").rfind("Width is negative or null", 0), 0u);
    std::filesystem::remove_all(folder);
}

TEST_F(LayoutAttributes, NumbersIgnoreTheLocale)
{
    // Copied into a string at once, because the next setlocale call may overwrite the text the
    // pointer leads to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // The German locale writes decimals with a comma, so a reader that follows it would stop at
    // the point. 0.25*8 shows this best: read properly it gives 2, cut at the point it gives 0.
    auto* component = Build("C", R"(x="10.5" y="0.25*8" w="PW*0.5" h="20" fontsize="12.5")");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(component->getBounds(), juce::Rectangle<int>(10, 2, 200, 20));
    EXPECT_FLOAT_EQ(component->GetFont().getHeight(), 12.5f);
}

TEST_F(LayoutAttributes, NoParentLeavesTheVariablesUnset)
{
    SmartComponent root("Root");
    // Without a parent the variables keep their -1, so PW+1 and PXE+1 are both 0. There is also no
    // edge to check 800 x 600 against.
    SmartComponent::ApplyXMLAttributes(mLayout.Parse(R"(<components x="PW+1" y="PXE+1" w="800" h="600"/>)"), &root,
                                       mConstants);
    EXPECT_EQ(root.getBounds(), juce::Rectangle<int>(0, 0, 800, 600));

    // A parent that is no smart component gives its size but no previous sibling.
    juce::Component plainParent;
    plainParent.setSize(200, 100);
    SmartComponent child("Child");
    plainParent.addAndMakeVisible(child);
    // PW is the plain parent's 200, but PXB stays at -1 for want of a previous sibling: 200 + 1 -
    // 100 = 101.
    SmartComponent::ApplyXMLAttributes(mLayout.Parse(R"(<label x="PW-PXB-100" y="PH/2" w="10" h="10"/>)"), &child,
                                       mConstants);
    EXPECT_EQ(child.getBounds(), juce::Rectangle<int>(101, 50, 10, 10));
}

TEST(Utf8, WellFormedTextOnly)
{
    // The refused texts cover the ways UTF-8 can be malformed: a sequence cut short, a
    // continuation byte without a lead, overlong forms, a surrogate, code points above U+10FFFF,
    // and bytes that can never occur. Lengths come from strlen, so no text here can contain a zero
    // byte.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"Orgel \xc3\xa9", true},
        {"\xe2\x82\xac 5", true},
        {"\xf0\x9f\x8e\xb9", true},
        {"", true},
        {"\xc3", false},
        {"\x80", false},
        {"\xc0\x80", false},
        {"\xe0\x80\x80", false},
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false},
        {"\xf5\x80\x80\x80", false},
        {"\xe2\x82", false},
        {"\xe2\x28\xa1", false},
        {"\xff", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.text, std::strlen(c.text)), c.valid) << c.text;
}
