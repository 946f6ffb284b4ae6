// The look-and-feel: its "lookandfeel" node, the drawing of the JUCE controls it owns (read back
// as pixels), real mouse input on them, and its teardown. Snapshots land in snapshots/.
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/TColour.h"
#include "jucetessolylib/src/TFont.h"
#include "jucetessolylib/tests/ui_gui/UiGuiSupport.h"

#include "basictools/CException.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Tessoly::CException;

namespace {

// Parses a "lookandfeel" node from text and hands it to the look-and-feel.
bool Apply(const std::string& xml)
{
    // rapidxml parses in place: it writes terminators into this text and its nodes point into it.
    // Hence the private copy, which has to live as long as the document.
    std::string buffer = xml;
    rapidxml::xml_document<> document;
    document.parse<0>(buffer.data());
    // If the text holds no such node, first_node gives null. InitFromXML accepts null and returns
    // true, so a misspelt root in a test would pass unnoticed.
    return TLookAndFeel::GetInstance()->InitFromXML(document.first_node("lookandfeel"));
}

// Each test starts from a fresh look-and-feel (and so a fresh colour table).
class LookAndFeel : public ::testing::Test {
protected:
    // Renewing before the test gives it default colours and constants. Renewing after it leaves a
    // fresh look-and-feel installed as JUCE's default, so later tests do not paint with colours
    // changed here.
    void SetUp() override { Renew(); }
    void TearDown() override { Renew(); }
    static void Renew()
    {
        // Releasing comes first because it also drops the colour table and the fonts. The
        // look-and-feel installed next then starts from the default values.
        TLookAndFeel::ReleaseInstance();
        TLookAndFeel::InstallAsDefault();
    }
    // Looks the instance up on every call because Renew replaces it. A reference kept across Renew
    // would dangle.
    static TLookAndFeel& Look() { return *TLookAndFeel::GetInstance(); }
};

// A layout description's look-and-feel names its colours by the text macros of its constants
// (the palette), for the builder and for a program that reads the layout's look alone.
TEST_F(LookAndFeel, ColoursNameThePalettesTextMacros)
{
    // The constants stand after the colours that use them, so InitFromLayout cannot resolve names
    // in plain document order. The __SKIN__ string and the double are extra constants that must
    // not disturb the palette.
    std::string buffer =
        "<rootnode><lookandfeel>"
        "<colour name='popupmenu-bg' value='PALETTE_FIELD'/>"
        "<colour name='combobox-text' value='PALETTE_AMBER'/>"
        "</lookandfeel><constants>"
        "<string name='__SKIN__' value='ff000001'/><double name='PALETTE_W' value='3'/>"
        "<string name='PALETTE_FIELD' value='ff141518'/><string name='PALETTE_AMBER' value='ffffb347'/>"
        "</constants></rootnode>";
    rapidxml::xml_document<> document;
    document.parse<0>(buffer.data());
    EXPECT_TRUE(Look().InitFromLayout(document.first_node("rootnode")));
    EXPECT_EQ(TColour::GetInstance()->GetColour("popupmenu-bg").getARGB(), 0xff141518u);
    EXPECT_EQ(TColour::GetInstance()->GetColour("combobox-text").getARGB(), 0xffffb347u);
    // Besides the table, the JUCE colour id changes as well, which is what JUCE's own drawing code
    // asks for.
    EXPECT_EQ(Look().findColour(juce::PopupMenu::backgroundColourId).getARGB(), 0xff141518u);

    // The builder hands over the macros it has read; a name the palette lacks is no colour.
    std::string look = "<lookandfeel><colour name='window-bg' value='PALETTE_VEIL'/></lookandfeel>";
    rapidxml::xml_document<> second;
    second.parse<0>(look.data());
    // InitFromXML is given only the node, so the macros come in as a map from name to colour text.
    // Here PALETTE_VEIL stands for "c0141518".
    EXPECT_TRUE(Look().InitFromXML(second.first_node(), {{"PALETTE_VEIL", "c0141518"}}));
    EXPECT_EQ(TColour::GetInstance()->GetColour("window-bg").getARGB(), 0xc0141518u);
    // Same node, no map: the name is then read as a colour itself, and the conversion fails with a
    // standard exception and not with CException.
    EXPECT_THROW(Look().InitFromXML(second.first_node()), std::invalid_argument);
}

TEST_F(LookAndFeel, ANodeChangesTheSchemeAtOnceAndTheTableForLaterReaders)
{
    EXPECT_TRUE(TLookAndFeel::GetInstance()->InitFromXML(nullptr));
    // The default background, read before the node is applied. It shows that the null node changed
    // nothing, and the change to ff102030 below is measured against it.
    EXPECT_EQ(Look().findColour(juce::PopupMenu::backgroundColourId).getARGB(), 0xff2a2f39u);
    EXPECT_TRUE(Apply("<lookandfeel>"
                      "<colour name='popupmenu-bg' value='ff102030'/>"
                      "<colour name='combobox-text' value='yellow'/>"
                      "<colour name='window-bg' value='0x80ff0000'/>"
                      "<constants name='combo-txt-padding' value='4'/>"
                      "<constants name='combo-two-triangles' value='abc'/>"
                      "<user_togglebutton anything='ignored'/>"
                      "</lookandfeel>"));
    EXPECT_EQ(Look().findColour(juce::PopupMenu::backgroundColourId).getARGB(), 0xff102030u);
    // The one colour 'combobox-text' feeds two JUCE ids, the arrow and the text, so both turn
    // yellow.
    EXPECT_EQ(Look().findColour(juce::ComboBox::arrowColourId), juce::Colours::yellow);
    EXPECT_EQ(Look().findColour(juce::ComboBox::textColourId), juce::Colours::yellow);
    // Colour text may carry an 0x prefix or leave it out, as 'ff102030' does, and the leading two
    // digits are the alpha. 0x80ff0000 is therefore a half transparent red.
    EXPECT_EQ(TColour::GetInstance()->GetColour("window-bg").getARGB(), 0x80ff0000u);
    EXPECT_EQ(Look().GetConstant(Tessoly::Layout::kLafComboTextPadding), 4.0f);
    EXPECT_EQ(Look().GetConstant(Tessoly::Layout::kLafComboTwoTriangles), 0.0f); // no number reads 0
    // The mere presence of <user_togglebutton> turns the own drawing on. Its attributes are not
    // looked at.
    EXPECT_FALSE(Look().IsUsingDefaultToggleButton());
}

// `child` is the faulty element as XML text. `message` is only a part of the expected exception
// text, matched anywhere in it.
struct BadNode {
    const char* child;
    const char* message;
};

TEST_F(LookAndFeel, ABadChildThrowsAndKeepsWhatEarlierChildrenSet)
{
    // Covers unknown elements, including a wrong capital since names are case sensitive, then
    // missing attributes, and finally colour and constant names that are not already known. A node
    // can change existing entries but not add new ones.
    const BadNode cases[] = {
        {"<colours name='popupmenu-bg' value='red'/>", "[XML] Invalid Node in LookAndFeel: colours"},
        {"<Colour name='popupmenu-bg' value='red'/>", "[XML] Invalid Node in LookAndFeel: Colour"},
        {"<colour value='red'/>", "Attribute (name) required not defined"},
        {"<colour name='popupmenu-bg'/>", "Attribute (value) required not defined"},
        {"<colour name='popup-bg' value='red'/>", "Colour popup-bg not defined."},
        {"<constants name='combo-size' value='3'/>", "Attribute combo-size not initialized on lookandfeel CTOR"},
        {"<constants value='3'/>", "Attribute (name) required not defined"},
    };
    for (const BadNode& c : cases) {
        // The constant set to 9 in one case would otherwise still be 9 in the next, and the check
        // that earlier children are kept would pass without proving anything.
        Renew();
        // The bad child stands between two good ones. The constant before it must take effect and
        // the colour after it must not, which shows where reading stopped.
        const std::string xml = std::string("<lookandfeel><constants name='combo-roundedcorner' value='9'/>") +
                                c.child + "<colour name='tavel-blue' value='red'/></lookandfeel>";
        try {
            Apply(xml);
            // ADD_FAILURE reports and carries on, so the remaining cases still run; FAIL would
            // leave the whole test.
            ADD_FAILURE() << "no exception for " << c.child;
        } catch (const CException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(Look().GetConstant(Tessoly::Layout::kLafComboRoundedCorner), 9.0f) << c.child;
        // ff008ff7 is the default of 'tavel-blue'. Finding it unchanged means the child after the
        // bad one was never applied and that nothing is rolled back or finished later.
        EXPECT_EQ(TColour::GetInstance()->GetColour("tavel-blue").getARGB(), 0xff008ff7u) << c.child;
    }
    // A malformed colour value is reported by a different exception type than the structural
    // errors above, so a caller that catches only CException does not catch this one.
    EXPECT_THROW(Apply("<lookandfeel><colour name='tavel-blue' value='#0000ff'/></lookandfeel>"),
                 std::invalid_argument);
}

TEST_F(LookAndFeel, DestroyingItTakesTheColourTableAndTheFontsWithIt)
{
    TColour::GetInstance()->SetColour("tavel-blue", juce::Colours::red);
    // Called just to bring the font registry into existence. Otherwise the HasInstance check below
    // would be true to its expectation without any teardown.
    TFont::GetInstance();
    TLookAndFeel::ReleaseInstance();
    EXPECT_FALSE(TLookAndFeel::HasInstance());
    // JUCE falls back to its own look-and-feel once ours is gone, so the cast must give null and
    // no component is left with a dangling default.
    EXPECT_EQ(dynamic_cast<TLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_FALSE(TColour::HasInstance());
    EXPECT_FALSE(TFont::HasInstance());
    // This comes last because GetInstance creates a new table, which would spoil the HasInstance
    // check above. The red set at the start is gone with the old one.
    EXPECT_EQ(TColour::GetInstance()->GetColour("tavel-blue").getARGB(), 0xff008ff7u);
}

// ---- drawing --------------------------------------------------------------------------------

juce::Image DrawCombo(int width, int height)
{
    juce::ComboBox box("combo");
    box.addItem("Drawbar", 1);
    // Item ids start at 1, since JUCE uses 0 for "nothing selected". The selection is made without
    // a notification because only the drawing matters here.
    box.setSelectedId(1, juce::dontSendNotification);
    box.setSize(width, height);
    return Snapshot(box);
}

TEST_F(LookAndFeel, AComboBoxOfHeight20HasItsInsetBackgroundTriangleAndLabel)
{
    const juce::Colour background(0xff050505);
    juce::Image image = DrawCombo(120, 20);
    SaveSnapshot(image, "combo_default");
    // With a padding of 2 in a box 20 high, rows 2 to 17 are filled. Hence the probes at y = 2
    // inside and at y = 18 outside, and likewise x = 1 outside and x = 3 inside.
    EXPECT_EQ(image.getPixelAt(1, 10).getAlpha(), 0) << "outside the padding of 2";
    EXPECT_TRUE(Near(image.getPixelAt(3, 10), background));
    EXPECT_TRUE(Near(image.getPixelAt(8, 2), background));
    EXPECT_EQ(image.getPixelAt(8, 18).getAlpha(), 0);
    // One downward triangle between x = 6 and 14, y = 11 and 15; nothing above it.
    EXPECT_TRUE(IsWhitish(image.getPixelAt(10, 12)));
    EXPECT_TRUE(Near(image.getPixelAt(10, 7), background));
    EXPECT_TRUE(Near(image.getPixelAt(5, 12), background));
    // The right tip of the triangle may bleed into x = 15 through antialiasing. Only a whitish
    // pixel fails here, while a faint mixture is accepted.
    EXPECT_TRUE(Near(image.getPixelAt(15, 12), background) || !IsWhitish(image.getPixelAt(15, 12)));

    juce::ComboBox box("combo");
    box.setSize(120, 20);
    ASSERT_GT(box.getNumChildComponents(), 0);
    // The label starts at x = 15, right of the triangle, and reaches the right edge, since 15 +
    // 105 = 120. Its height of 18 leaves one row free above and below.
    EXPECT_EQ(box.getChildComponent(0)->getBounds(), juce::Rectangle<int>(15, 1, 105, 18));
    EXPECT_FLOAT_EQ(Look().getComboBoxFont(box).getHeight(), 17.0f);
}

TEST_F(LookAndFeel, ComboConstantsMoveTheBackgroundAndAddTheUpperTriangle)
{
    Apply("<lookandfeel><constants name='combo-txt-padding' value='4'/>"
          "<constants name='combo-two-triangles' value='1'/></lookandfeel>");
    juce::Image image = DrawCombo(120, 20);
    SaveSnapshot(image, "combo_two_triangles");
    // With a padding of 4, x = 3 lies outside the background, whereas it was filled under the
    // default of 2.
    EXPECT_EQ(image.getPixelAt(3, 10).getAlpha(), 0);
    EXPECT_TRUE(IsWhitish(image.getPixelAt(10, 12)));
    // This row lies above the lower triangle, where the default drawing shows only background, so
    // white here comes from the second triangle.
    EXPECT_TRUE(IsWhitish(image.getPixelAt(10, 8)));
}

TEST_F(LookAndFeel, ComboConstantsBeyondAnySizeStillDraw)
{
    // Not finite: no inset; beyond the box: nothing left to fill. Never the renderer's overflow.
    const std::pair<const char*, bool> cases[] = {{"inf", true}, {"nan", true}, {"1e30", false}, {"-1e30", true}};
    // Each value goes into both the padding and the corner radius. The flag says whether the
    // background is still painted.
    for (const auto& [value, filled] : cases) {
        Renew();
        Apply(std::string("<lookandfeel><constants name='combo-txt-padding' value='") + value +
              "'/><constants name='combo-roundedcorner' value='" + value + "'/></lookandfeel>");
        const juce::Image image = DrawCombo(120, 20);
        // Row 1 is outside the default padding of 2, so an opaque pixel there means that no inset
        // was applied. For "inf" and "nan" the padding is dropped and the row is filled; 1e30
        // leaves no area at all, and -1e30 takes nothing away from the row.
        EXPECT_EQ(image.getPixelAt(60, 1).getAlpha() == 255, filled) << value;
    }
}

juce::Image DrawToggle(bool ticked, bool enabled = true)
{
    juce::ToggleButton toggle("Percussion");
    toggle.setToggleState(ticked, juce::dontSendNotification);
    toggle.setEnabled(enabled);
    // The height of 30 leaves rows below the 20 high tick box, so a test can tell where the box
    // ends and whether the text is centred on the full height.
    toggle.setSize(160, 30);
    return Snapshot(toggle);
}

TEST_F(LookAndFeel, TheOwnToggleDrawsADarkBoxWithABlueTickAndTextFrom28)
{
    Apply("<lookandfeel><user_togglebutton/></lookandfeel>");
    const juce::Image ticked = DrawToggle(true);
    const juce::Image unticked = DrawToggle(false);
    SaveSnapshot(ticked, "toggle_own_on");
    const juce::Colour box(0xff2a2a2a);
    EXPECT_TRUE(Near(ticked.getPixelAt(10, 1), box));
    EXPECT_TRUE(Near(ticked.getPixelAt(1, 10), box));
    EXPECT_EQ(ticked.getPixelAt(10, 24).getAlpha(), 0) << "the box is 20 high";
    EXPECT_EQ(ticked.getPixelAt(22, 10).getAlpha(), 0) << "the box is 20 wide";
    // The wide tolerance of 40 accepts the softened edges of the tick, yet stays far from the dark
    // grey of the box.
    const auto blue = [](juce::Colour c) { return Near(c, juce::Colour(0xff008ff7), 40); };
    // Searches x from 3 to 17 and y from 5 to 15, the inside of the box. The unticked picture is
    // searched over the whole box and must show no such blue.
    EXPECT_GT(CountPixels(ticked, {3, 5, 15, 11}, blue), 8);
    EXPECT_EQ(CountPixels(unticked, {0, 0, 20, 20}, blue), 0);
    // The text: white, starting at x = 28, vertically centred.
    EXPECT_EQ(CountPixels(ticked, {20, 0, 8, 30}, IsWhitish), 0);
    // Three checks pin the start of the text: nothing white from x = 20 to 27, enough white from
    // 28 on, and below, at least one painted pixel in columns 28 to 30 so that the text cannot
    // begin later.
    EXPECT_GT(CountPixels(ticked, {28, 0, 40, 30}, IsWhitish), 10);
    EXPECT_GT(CountPixels(ticked, {28, 0, 3, 30}, [](juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST_F(LookAndFeel, WithoutTheSwitchTogglesKeepJucesOwnDrawing)
{
    // No node is applied, so this relies on SetUp having renewed the look-and-feel; the switch
    // would otherwise carry over from the test before.
    const juce::Image ticked = DrawToggle(true);
    SaveSnapshot(ticked, "toggle_default_on");
    EXPECT_FALSE(Near(ticked.getPixelAt(10, 1), juce::Colour(0xff2a2a2a)));
    EXPECT_EQ(CountPixels(ticked, {0, 0, 30, 30}, [](juce::Colour c) { return Near(c, juce::Colour(0xff008ff7), 40); }),
              0);
}

TEST_F(LookAndFeel, ScrollBarsFillTheirTrackAndAnInsetThumb)
{
    juce::ScrollBar bar(true);
    bar.setSize(Look().getDefaultScrollbarWidth(), 200);
    bar.setRangeLimits(0.0, 100.0);
    // Showing 0 to 50 out of 100 makes the thumb take the upper half of the 200 pixels. That is
    // why y = 50 is expected to hit the thumb and y = 150 the bare track.
    bar.setCurrentRange(0.0, 50.0);
    const juce::Image image = Snapshot(bar);
    SaveSnapshot(image, "scrollbar");
    EXPECT_EQ(Look().getDefaultScrollbarWidth(), 12);
    EXPECT_EQ(Look().getMinimumScrollbarThumbSize(bar), 24);
    EXPECT_EQ(image.getPixelAt(1, 50).getARGB(), 0xff0a0a0au);
    EXPECT_EQ(image.getPixelAt(6, 50).getARGB(), 0xff5a5a5au);
    // This point is within the thumb's half but shows the track colour, because the thumb is inset
    // at its end. The probe at x = 1 shows the same for its side.
    EXPECT_EQ(image.getPixelAt(6, 1).getARGB(), 0xff0a0a0au);
    EXPECT_EQ(image.getPixelAt(6, 150).getARGB(), 0xff0a0a0au);
}

TEST_F(LookAndFeel, DisabledControlsDrawGreyTextAndNoOutline)
{
    juce::TextButton button("Store");
    button.setSize(100, 26);
    button.setEnabled(false);
    const juce::Image disabledButton = Snapshot(button);
    // Grey text within 12 of ff808080 must be present and white text absent, so the disabled state
    // has to replace the text colour and not just draw over it.
    EXPECT_GT(CountPixels(disabledButton, disabledButton.getBounds(),
                          [](juce::Colour c) { return Near(c, juce::Colour(0xff808080), 12); }),
              5);
    EXPECT_EQ(CountPixels(disabledButton, disabledButton.getBounds(), IsWhitish), 0);

    juce::TextEditor editor;
    editor.setSize(100, 24);
    const juce::Image enabled = Snapshot(editor);
    // The same editor is drawn twice, so the enabled state is the only difference between the two
    // pictures.
    editor.setEnabled(false);
    const juce::Image disabled = Snapshot(editor);
    // The bevel's sharp outer edge in the shadow colour, only while enabled.
    EXPECT_TRUE(Near(enabled.getPixelAt(50, 0), juce::Colour(0xff555555), 20))
        << enabled.getPixelAt(50, 0).toDisplayString(true);
    // The editor is empty, so its middle shows plain background. An edge pixel equal to it means
    // that no outline was drawn.
    EXPECT_EQ(disabled.getPixelAt(50, 0), disabled.getPixelAt(50, 12));
}

TEST_F(LookAndFeel, MenusAndBubblesUseTheirOwnBackgrounds)
{
    // The drawing methods are called directly on an image, which needs neither a window nor an
    // open menu. The inner scope ends the Graphics before the pixels are read.
    juce::Image menu(juce::Image::ARGB, 100, 40, true);
    {
        juce::Graphics g(menu);
        Look().drawPopupMenuBackground(g, 100, 40);
    }
    EXPECT_EQ(menu.getPixelAt(0, 0).getARGB(), 0xff0f1215u);
    EXPECT_EQ(menu.getPixelAt(50, 20).getARGB(), 0xff2a2f39u);
    EXPECT_EQ(Look().getDefaultMenuBarHeight(), 24);
    EXPECT_FLOAT_EQ(Look().getPopupMenuFont().getHeight(), 14.0f);

    // BubbleComponent is abstract, so this supplies the two required methods with the least
    // content. The body and the tip are passed to drawBubble directly.
    struct Bubble : juce::BubbleComponent {
        void getContentSize(int& w, int& h) override { w = h = 10; }
        void paintContent(juce::Graphics&, int, int) override {}
    } bubble;
    juce::Image image(juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g(image);
        // The tip at y = 95 lies below the body, which spans y from 10 to 70. An arrow towards it
        // would cross (100, 85), the point checked at the end.
        Look().drawBubble(g, bubble, {100.0f, 95.0f}, {20.0f, 10.0f, 160.0f, 60.0f});
    }
    SaveSnapshot(image, "bubble");
    EXPECT_EQ(image.getPixelAt(100, 40).getARGB(), 0xffffffffu);
    EXPECT_TRUE(Near(image.getPixelAt(100, 12), juce::Colour(0xff969696), 60)) << "outline";
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 0);
    // The bubble stays inside its body rectangle: a tip outside it draws no arrow.
    EXPECT_EQ(image.getPixelAt(100, 85).getAlpha(), 0);
}

TEST_F(LookAndFeel, TheTitleBarUsesTheTableAndTheCloseButtonThePredefinedImages)
{
    // Both colours are set before the window is painted, as the title bar is drawn from the colour
    // table.
    TColour::GetInstance()->SetColour("window-title-bg", juce::Colour(0xff204060));
    TColour::GetInstance()->SetColour("window-title-text-inactive", juce::Colour(0xffffff00));
    // The last argument keeps the window off the desktop. It therefore never becomes active, and
    // its title is drawn in the inactive text colour.
    juce::DocumentWindow window("Drawbars", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    // With a native title bar the system would draw it, and there would be no pixels of ours to
    // check.
    window.setUsingNativeTitleBar(false);
    window.setSize(300, 120);
    const juce::Image image = Snapshot(window);
    SaveSnapshot(image, "document_window");
    const juce::Rectangle<int> bar = window.getTitleBarArea();
    EXPECT_EQ(image.getPixelAt(bar.getX() + 3, bar.getCentreY()).getARGB(), 0xff204060u);
    // The bottom row of the bar is a black line, separate from the fill colour checked three
    // pixels in from the left.
    EXPECT_EQ(image.getPixelAt(bar.getX() + 3, bar.getBottom() - 1).getARGB(), 0xff000000u);
    // The inactive title's text in its colour.
    EXPECT_GT(CountPixels(image, bar, [](juce::Colour c) { return c.getRed() > 200 && c.getBlue() < 100; }), 10);

    auto* close = dynamic_cast<juce::ImageButton*>(window.getCloseButton());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getName(), "Close");
    const juce::Image inactive = TessolyImageManager::GetInstance()->GetImage(PredefinedImage::kCrossButtonInactive);
    // Comparing pixel data pointers shows that the button uses the very image held in the cache,
    // for the normal and for the hover state, and not a copy that merely looks alike.
    EXPECT_EQ(close->getNormalImage().getPixelData(), inactive.getPixelData());
    EXPECT_EQ(close->getOverImage().getPixelData(),
              TessolyImageManager::GetInstance()->GetImage(PredefinedImage::kCrossButtonHover).getPixelData());
}

// Random "lookandfeel" nodes, bounded here; ZEM_FUZZ_ROUNDS=100000 runs the long version by
// hand. Each node is applied or refused with the system's exception or a standard conversion
// error, and whatever it set, a combo box and a toggle still draw.
TEST_F(LookAndFeel, RandomNodesAreAppliedOrRefusedAndDrawingGoesOn)
{
    const char* env = std::getenv("ZEM_FUZZ_ROUNDS");
    // Text that is no number makes atoi return 0. No round would then run, and the final check on
    // `applied` would fail instead of passing silently.
    const int rounds = env != nullptr ? std::atoi(env) : 300;
    // A fixed seed makes every run produce the same nodes, so a failing round can be repeated.
    std::mt19937 random(1509);
    const auto pick = [&random](std::initializer_list<const char*> items) {
        // Returning the pointer is fine although the list itself is temporary, because its items
        // are string literals.
        return items.begin()[random() % items.size()];
    };
    int applied = 0;
    for (int round = 0; round < rounds; ++round) {
        std::string xml = "<lookandfeel>";
        // Gives 0 to 3 children. A node without children is always acceptable, which helps
        // `applied` to rise above zero.
        for (int child = static_cast<int>(random() % 4); child > 0; --child) {
            xml += std::string("<") + pick({"colour", "constants", "user_togglebutton", "colours", "Colour", "x"});
            // The name is left out in about one of four children, and the value likewise, so
            // missing attributes are tried along with bad ones.
            if (random() % 4 != 0)
                xml += std::string(" name='") +
                       pick({"popupmenu-bg", "combobox-bg", "tavel-blue", "combo-txt-padding", "combo-roundedcorner",
                             "combo-two-triangles", "nope", ""}) +
                       "'";
            if (random() % 4 != 0)
                xml += std::string(" value='") +
                       pick({"red", "0x12345678", "1ffffffff", "#1", "", "abc", "4", "-3.5", "1e9", "-1e9", "nan",
                             "inf", "White"}) +
                       "'";
            xml += "/>";
        }
        xml += "</lookandfeel>";
        try {
            // CException, invalid_argument and out_of_range count as a proper refusal. An
            // exception of another type is not caught below and fails the test.
            EXPECT_TRUE(Apply(xml));
            ++applied;
        } catch (const CException&) {
        } catch (const std::invalid_argument&) {
        } catch (const std::out_of_range&) {}
        // Drawing also follows a refused node, because the children before the bad one have
        // already taken effect and may have left extreme values such as 1e9 or nan.
        DrawCombo(80, 20);
        DrawToggle(true);
        // Renews after rounds 49, 99 and so on. In between, settings pile up, so combinations from
        // several nodes are drawn too.
        if (round % 50 == 49)
            Renew();
    }
    EXPECT_GT(applied, 0);
}

// ---- a musician's view of it all ------------------------------------------------------------

TEST_F(LookAndFeel, GallerySnapshot)
{
    // The gallery is mainly for looking at. It saves pictures and makes a single check on pixels,
    // at its end.
    Apply("<lookandfeel><user_togglebutton/></lookandfeel>");
    juce::Component panel;
    panel.setSize(420, 260);
    juce::TextButton plain("Save preset"), disabled("Disabled");
    disabled.setEnabled(false);
    juce::ToggleButton on("Vibrato"), off("Percussion");
    on.setToggleState(true, juce::dontSendNotification);
    juce::ComboBox combo("combo");
    combo.addItem("Upper manual", 1);
    combo.setSelectedId(1, juce::dontSendNotification);
    juce::TextEditor editor;
    editor.setText("Full organ");
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    juce::Label label("label", "Chorus depth");
    juce::ScrollBar bar(true);
    bar.setRangeLimits(0.0, 10.0);
    bar.setCurrentRange(2.0, 3.0);
    // The rows are 24 high and 30 apart: the first starts at 10 and the eighth at 220, ending at
    // 244 inside the panel's 260. Another control would need a taller panel.
    int y = 10;
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&plain, &disabled, &on, &off, &combo, &editor, &slider, &label}) {
        c->setBounds(10, y, 300, 24);
        panel.addAndMakeVisible(c);
        y += 30;
    }
    bar.setBounds(400, 10, 12, 240);
    panel.addAndMakeVisible(bar);
    juce::Image image(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g(image);
        // The panel paints no background of its own, so the image is filled first and the controls
        // are painted over it.
        g.fillAll(juce::Colour(0xff0f1d2a));
        panel.paintEntireComponent(g, true);
    }
    SaveSnapshot(image, "gallery");

    juce::Image menu(juce::Image::ARGB, 180, 96, true);
    {
        juce::Graphics g(menu);
        Look().drawPopupMenuBackground(g, 180, 96);
        // The five flags are separator, active, highlighted, ticked and submenu, in that order.
        // Each call switches on the one it is meant to show, with areas placed one below the
        // other: 2 to 24, 24 to 46, 46 to 54 and 56 to 78.
        Look().drawPopupMenuItem(g, {2, 2, 176, 22}, false, true, false, true, false, "Ticked item", "", nullptr,
                                 nullptr);
        Look().drawPopupMenuItem(g, {2, 24, 176, 22}, false, true, true, false, false, "Highlighted", "", nullptr,
                                 nullptr);
        Look().drawPopupMenuItem(g, {2, 46, 176, 8}, true, true, false, false, false, "", "", nullptr, nullptr);
        Look().drawPopupMenuItem(g, {2, 56, 176, 22}, false, true, false, false, true, "Sub menu", "", nullptr,
                                 nullptr);
    }
    SaveSnapshot(menu, "popup_menu");
    juce::Image resizer(juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g(resizer);
        g.fillAll(juce::Colour(0xff1a1a1a));
        Look().drawCornerResizer(g, 40, 40, false, false);
    }
    SaveSnapshot(resizer, "corner_resizer");
    // Only shows that something was drawn near the corner: the pixel at (37, 31) must differ from
    // the fill colour.
    EXPECT_EQ(resizer.getPixelAt(37, 37 - 6).getARGB() != 0xff1a1a1au, true);
}

// ---- real mouse input -----------------------------------------------------------------------

class OnDesktop : public LookAndFeel {
protected:
    // Adding the component to the desktop gives it a native window, which the mouse helpers' input
    // needs. The short message loop lets that window appear before a test goes on.
    void Show(juce::Component& c, int w, int h)
    {
        c.setBounds(0, 0, w, h);
        c.addToDesktop(0);
        c.setVisible(true);
        PumpMessages(20);
    }
};

TEST_F(OnDesktop, ATextButtonLightsUpUnderTheMouseAndShowsItsPressedText)
{
    juce::TextButton button("Play");
    Show(button, 120, 30);
    ASSERT_NE(button.getPeer(), nullptr);
    // Taken before the mouse is moved onto the button, so that it shows the idle state. It is
    // compared further down, next to the hover colour.
    const juce::Colour idleTop = Snapshot(button).getPixelAt(60, 2);

    MoveMouse(button, {60, 15});
    EXPECT_TRUE(button.isOver());
    const juce::Colour hoverTop = Snapshot(button).getPixelAt(60, 2);
    EXPECT_TRUE(Near(idleTop, juce::Colour(0xff323232), 4)) << idleTop.toDisplayString(true);
    // The probed row near the top goes from ff323232 to the darker ff252525 under the mouse. The
    // tolerance of 4 is smaller than the gap of 13 between the two, so neither state can pass for
    // the other.
    EXPECT_TRUE(Near(hoverTop, juce::Colour(0xff252525), 4)) << hoverTop.toDisplayString(true);

    PressMouse(button, {60, 15});
    EXPECT_TRUE(button.isDown());
    // Must be taken between press and release, because the pressed text colour exists only while
    // the button is down. The last count shows that it is gone after the release.
    const juce::Image pressed = Snapshot(button);
    SaveSnapshot(pressed, "button_pressed");
    const auto pressedText = [](juce::Colour c) { return Near(c, juce::Colour(0xff99b9e7), 30); };
    EXPECT_GT(CountPixels(pressed, {0, 0, 120, 30}, pressedText), 5);
    ReleaseMouse(button, {60, 15});
    EXPECT_FALSE(button.isDown());
    EXPECT_EQ(CountPixels(Snapshot(button), {0, 0, 120, 30}, pressedText), 0);
    button.removeFromDesktop();
}

TEST_F(OnDesktop, AClickTicksTheOwnToggleBox)
{
    Apply("<lookandfeel><user_togglebutton/></lookandfeel>");
    juce::ToggleButton toggle("Percussion");
    Show(toggle, 160, 30);
    const auto blue = [](juce::Colour c) { return Near(c, juce::Colour(0xff008ff7), 40); };
    // Counting before the click shows that the blue found afterwards was brought by the click.
    EXPECT_EQ(CountPixels(Snapshot(toggle), {0, 0, 20, 20}, blue), 0);
    MoveMouse(toggle, {10, 10});
    PressMouse(toggle, {10, 10});
    // A JUCE button changes its toggle state on release by default, so both halves of the click
    // are needed before the state is read.
    ReleaseMouse(toggle, {10, 10});
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_GT(CountPixels(Snapshot(toggle), {0, 0, 20, 20}, blue), 8);
    toggle.removeFromDesktop();
}

TEST_F(OnDesktop, AComboBoxClickOpensAMenuDrawnWithTheScheme)
{
    juce::ComboBox combo("combo");
    combo.addItem("Upper", 1);
    combo.addItem("Lower", 2);
    Show(combo, 140, 24);
    MoveMouse(combo, {70, 12});
    PressMouse(combo, {70, 12});
    ReleaseMouse(combo, {70, 12});
    // The menu opens through the message loop and not inside the mouse call, so messages have to
    // run before it can be found.
    PumpMessages(100);
    EXPECT_TRUE(combo.isPopupActive());
    juce::Component* popup = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i) {
        juce::Component* c = juce::Desktop::getInstance().getComponent(i);
        // The menu is a desktop window of its own, not a child of the combo box. Any showing
        // desktop component other than the box is taken for it, and with several the last one
        // wins.
        if (c != &combo && c->isShowing())
            popup = c;
    }
    ASSERT_NE(popup, nullptr);
    const juce::Image image = Snapshot(*popup);
    SaveSnapshot(image, "combo_popup");
    // The exact background colour must cover more than a quarter of the menu; at 140 by 50 that
    // would be over 1750 pixels. The rest is left for text, highlight and border.
    EXPECT_GT(CountPixels(image, image.getBounds(), [](juce::Colour c) { return c.getARGB() == 0xff2a2f39u; }),
              image.getWidth() * image.getHeight() / 4);
    combo.hidePopup();
    // Gives the menu time to close before the combo box it belongs to is taken off the desktop.
    PumpMessages(50);
    combo.removeFromDesktop();
}

} // namespace
