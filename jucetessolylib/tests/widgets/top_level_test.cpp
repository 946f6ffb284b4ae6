// The top-level panel, the window and the about panel: centring over the parent, the
// transparent panel that takes every click beside an open panel, opening and closing, the
// window's title bar and close button drawn and clicked, and the about panel's build texts.
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/TColour.h"
#include "jucetessolylib/src/TessolyImageManager.h"
#include "jucetessolylib/src/widgets/AboutPanel.h"
#include "jucetessolylib/src/widgets/TTopLevelComponent.h"
#include "jucetessolylib/src/widgets/TWindow.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include "basictools/CException.h"
#include "basictools/Resources.h"

#include <gtest/gtest.h>

#include <regex>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Tessoly::JuceTessolyLib::DeclarativeUI::ISmartComponentListener;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;

namespace {
constexpr int kCrossSide = 16;
// The three colours are opaque, so they stay exact when drawn over black and can be compared
// without a tolerance. Being distinct, they tell which image the button drew.
const juce::Colour kCrossPressed(0xffd01010);
const juce::Colour kCrossHover(0xff10d010);
const juce::Colour kCrossInactive(0xff1010d0);

// The predefined close-button images, drawn here in three plain colours, where the resource
// search of this test program finds them.
void InstallCrossImages()
{
    // The lambda initialises a function-local static, so it runs once per process; the calls from
    // later SetUps do nothing.
    static const bool installed = [] {
        const juce::File data = MakeTempFolder("top_level");
        const juce::File folder = data.getChildFile("resources/bitmap/predefined");
        folder.createDirectory();
        const std::pair<const char*, juce::Colour> images[] = {{"CrossBtn_Pressed.png", kCrossPressed},
                                                               {"CrossBtn_Hover.png", kCrossHover},
                                                               {"CrossBtn_Inactive.png", kCrossInactive}};
        for (const auto& [name, colour] : images) {
            juce::Image image(juce::Image::ARGB, kCrossSide, kCrossSide, true);
            image.clear(image.getBounds(), colour);
            WritePng(image, folder, name);
        }
        // Called after the images are written. The .so is not created here, only its path is
        // passed on; the folder gets its slash added because getFullPathName returns none.
        Tessoly::Resources::GetInstance()->InitSearchFolders(
            data.getChildFile("Zem V.so").getFullPathName().toStdString(), data.getFullPathName().toStdString() + "/");
        return true;
    }();
    (void)installed;
}

// The component drawn over opaque black, so translucent colours compare as seen.
juce::Image OverBlack(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    // Without the black ground, translucent colours would stay translucent in the image and would
    // not match the composited colours that the tests calculate.
    g.fillAll(juce::Colours::black);
    // Paints the component together with its children and needs no window; the flag makes it
    // ignore the component's own alpha level.
    component.paintEntireComponent(g, true);
    return image;
}

// Compares channel by channel and ignores alpha: with the default tolerance 100 and 102 are near,
// 100 and 103 are not. The channels promote to int, so a negative difference is handled correctly.
bool Near(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// A listener that refuses every visibility change of what it listens to.
class Refuser : public ISmartComponentListener {
public:
    Refuser() : ISmartComponentListener("Refuser") {}
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    // False is the veto. The requested direction is ignored, so showing and hiding are both
    // refused for as long as the listener is registered.
    bool onSmartComponentVisibilityRequest(SmartComponent*, bool) override { return false; }
};

// Counts clicks on a component behind the panel.
class ClickCounter : public ISmartComponentListener {
public:
    ClickCounter() : ISmartComponentListener("ClickCounter") {}
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { ++clicks; }
    int clicks = 0;
};

// An editor root holding a sibling and a top-level panel, shown in a test window.
template <class Panel>
struct Editor {
    // The arguments are taken by value and passed to the panel's constructor, so one fixture
    // serves panels that need a name and panels that need a title as well.
    template <class... Args>
    explicit Editor(juce::Rectangle<int> panelSize, Args... args) : root("Root")
    {
        root.setSize(600, 400);
        sibling = new SmartComponent("Sibling");
        // The sibling fills the whole root, so a click that no panel takes lands on it wherever it
        // falls.
        sibling->setBounds(0, 0, 600, 400);
        root.addAndMakeVisible(sibling);
        root.AddChild(sibling);
        panel = new Panel(args...);
        panel->setSize(panelSize.getWidth(), panelSize.getHeight());
        // Added after the sibling, so it is stacked above it, and added hidden, so it starts
        // closed. InitAfterChildrenBuilt is left to the test, which may want to add children to
        // the panel first.
        root.addChildComponent(panel);
        root.AddChild(panel);
    }
    SmartComponent root;
    SmartComponent* sibling;
    Panel* panel;
};

class TopLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureJuceGui();
        // The images have to be findable before a test constructs a window whose close button
        // draws them.
        InstallCrossImages();
    }
};
} // namespace

TEST_F(TopLevelTest, CentredInItsParentWithTheTransparentPanelBehind)
{
    // Half the panel's size, rounded down, is taken from the parent's centre: 500 - 401 / 2 = 500
    // - 200 = 300. A panel larger than its parent gets a negative position, 500 - 600 = -100, and
    // is not clamped.
    const struct {
        int w, h;
        juce::Point<int> at;
    } cases[] = {{400, 300, {300, 200}}, {401, 301, {300, 200}}, {1200, 900, {-100, -100}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        SmartComponent parent("Parent");
        // The parent needs its size before InitAfterChildrenBuilt, which derives both the panel's
        // position and the transparent panel's bounds from it.
        parent.setSize(1000, 700);
        TTopLevelComponent panel("Panel");
        panel.setSize(c.w, c.h);
        parent.addChildComponent(panel);
        panel.InitAfterChildrenBuilt();
        EXPECT_EQ(panel.getPosition(), c.at);
        SmartComponent& backdrop = panel.GetTransparentPanel();
        EXPECT_EQ(backdrop.getName(), "Panel_TransparentPanel");
        // The transparent panel is a child of the parent and not of the panel, which lets it cover
        // the area beside the panel.
        EXPECT_EQ(backdrop.getParentComponent(), &parent);
        EXPECT_EQ(backdrop.getBounds(), parent.getLocalBounds());
        EXPECT_FALSE(backdrop.isVisible());
    }
}

TEST_F(TopLevelTest, ParentMustBeASmartComponent)
{
    juce::Component plain;
    TTopLevelComponent panel("Lonely");
    // Two cases are refused: no parent at all here, and below a parent that is a plain JUCE
    // component.
    EXPECT_THROW(panel.InitAfterChildrenBuilt(), Tessoly::CException);
    plain.addChildComponent(panel);
    try {
        panel.InitAfterChildrenBuilt();
        FAIL() << "no exception";
    } catch (const Tessoly::CException& e) {
        EXPECT_NE(std::string(e.what()).find("The parent component of toplevel Lonely should be a smartcomponent"),
                  std::string::npos);
    }
    plain.removeChildComponent(&panel);
}

TEST_F(TopLevelTest, OpenAndCloseBringTheTransparentPanelAlong)
{
    Editor<TTopLevelComponent> editor({0, 0, 200, 100}, "Page");
    TTopLevelComponent& panel = *editor.panel;
    panel.InitAfterChildrenBuilt();
    SmartComponent& backdrop = panel.GetTransparentPanel();
    // Values above zero open, zero and negative ones close; 5 works like 1. The last step leaves
    // the panel open for the stacking check.
    const struct {
        int value;
        bool open;
    } steps[] = {{1, true}, {0, false}, {1, true}, {-1, false}, {5, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.value);
        panel.OpenOrClose(step.value);
        EXPECT_EQ(panel.isVisible(), step.open);
        EXPECT_EQ(backdrop.isVisible(), step.open);
    }
    // Stacking: the sibling, then the transparent panel, then the panel on top.
    const auto& children = editor.root.getChildren();
    // JUCE paints children in list order, so a higher index lies nearer to the viewer.
    EXPECT_EQ(children.indexOf(editor.sibling), 0);
    EXPECT_LT(children.indexOf(&backdrop), children.indexOf(&panel));

    // A listener of the panel that refuses does not keep the transparent panel down.
    panel.CloseComponent("");
    Refuser refuser;
    panel.AddListener(&refuser);
    panel.OpenComponent("");
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(backdrop.isVisible());
    // The refuser must be removed before it goes out of scope, which happens before the editor is
    // destroyed. The close that follows still has to take down the transparent panel although the
    // panel itself is already hidden.
    panel.RemoveListener(&refuser);
    panel.CloseComponent("");
    EXPECT_FALSE(backdrop.isVisible());
}

TEST_F(TopLevelTest, ClickBesideAnOpenPanelIsSwallowed)
{
    Editor<TTopLevelComponent> editor({0, 0, 200, 100}, "Page");
    TTopLevelComponent& panel = *editor.panel;
    panel.InitAfterChildrenBuilt();
    ClickCounter behind;
    editor.sibling->AddListener(&behind);
    TestWindow window(editor.root);
    InputDriver mouse(window);

    // The 200 by 100 panel is centred in the 600 by 400 root and covers x 200 to 400 and y 150 to
    // 250, so this point lies beside it.
    mouse.Click({20, 20});
    EXPECT_EQ(behind.clicks, 1); // closed: the sibling gets its click

    panel.OpenComponent("");
    LogCapture log;
    mouse.Pause();
    mouse.Click({20, 20});
    // The count stays at 1: the transparent panel above the sibling took the click, logged it and
    // left the panel open.
    EXPECT_EQ(behind.clicks, 1);
    EXPECT_EQ(log.Count("Click on transparent panel Page_TransparentPanel"), 1u);
    EXPECT_TRUE(panel.isVisible());
    editor.sibling->RemoveListener(&behind);
}

TEST_F(TopLevelTest, WindowTitleBarAndCloseButton)
{
    Editor<TWindow> editor({0, 0, 300, 160}, "Settings", "Audio Settings");
    TWindow& window = *editor.panel;
    window.InitAfterChildrenBuilt();
    Button& close = window.GetCloseButton();
    EXPECT_EQ(close.getName(), "Settings_Close");
    // The right edge keeps 5 pixels from the window's edge, so x is 300 - 16 - 5 = 279.
    EXPECT_EQ(close.getBounds(), juce::Rectangle<int>(300 - 16 - 5, 5, 16, 16));
    window.OpenComponent("");

    TestWindow host(editor.root);
    InputDriver mouse(host);
    TColour* colours = TColour::GetInstance();
    juce::Image image = OverBlack(window);
    // The expected colours are composited in painting order, the body over black and the bar over
    // the body, so they also hold for translucent theme colours. Rounding in the blends is why
    // Near is used below.
    const juce::Colour body = juce::Colours::black.overlaidWith(colours->GetColour(Tessoly::Layout::kColourWindowBg));
    const juce::Colour bar = body.overlaidWith(colours->GetColour(Tessoly::Layout::kColourWindowTitleBg));
    EXPECT_TRUE(Near(image.getPixelAt(4, 4), bar));
    EXPECT_TRUE(Near(image.getPixelAt(4, 100), body));
    // The half-pixel black line under the bar darkens the rows it touches.
    EXPECT_LT(image.getPixelAt(4, TWindow::kTitleBarHeight).getBrightness(), body.getBrightness() - 0.1f);
    // The middle of the 16-pixel button; the image coordinates are the window's own, because
    // OverBlack draws the window and not the root.
    EXPECT_EQ(image.getPixelAt(close.getX() + 8, close.getY() + 8), kCrossInactive);
    // Some pixel of the title text, in its colour, in the middle of the bar.
    const juce::Colour text = colours->GetColour(Tessoly::Layout::kColourWindowTitleText);
    // Antialiased edges differ from the pure text colour, so only fully covered pixels count: more
    // than 10 of the 1400 in this area.
    int textPixels = 0;
    for (int x = 100; x < 200; ++x)
        for (int y = 6; y < 20; ++y)
            textPixels += image.getPixelAt(x, y) == text ? 1 : 0;
    EXPECT_GT(textPixels, 10);

    mouse.MoveTo(mouse.CentreOf(close));
    image = OverBlack(window);
    EXPECT_EQ(image.getPixelAt(close.getX() + 8, close.getY() + 8), kCrossInactive); // hover off = inactive
    WritePng(OverBlack(editor.root), SnapshotFolder(), "window_title_bar.png");
    // The click alone closes the window, and the transparent panel has to go with it or it would
    // keep blocking the root.
    mouse.Click(mouse.CentreOf(close));

    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.GetTransparentPanel().isVisible());
}

TEST_F(TopLevelTest, WindowNeedsItsTitleAttribute)
{
    // The parser works on these strings' buffers. They are named locals declared before the
    // documents and so outlast them.
    std::string with("<window window-title=\"Routing\"/>"), without("<window/>");
    Tessoly::XmlDocument a, b;
    a.parse<0>(with.data());
    b.parse<0>(without.data());
    EXPECT_EQ(TWindow::CreateFromXML(a.first_node(), "W")->GetTitle(), "Routing");
    EXPECT_THROW(TWindow::CreateFromXML(b.first_node(), "W"), Tessoly::CException);
    // The same node without a title is enough for a plain top-level panel; the title is a
    // requirement of TWindow.
    EXPECT_NE(TTopLevelComponent::CreateFromXML(b.first_node(), "T"), nullptr);
}

TEST_F(TopLevelTest, AboutPanelShowsTheBuildTextsAndClosesOnAClickBeside)
{
    Editor<AboutPanel> editor({0, 0, 240, 120}, "AboutPanel");
    AboutPanel& about = *editor.panel;
    // The build text is chosen by the part of the name after the panel's own, here _Version.
    // Credits matches no such suffix, so its text must survive.
    auto* version = new SmartComponent("AboutPanel_Version");
    auto* other = new SmartComponent("AboutPanel_Credits");
    other->SetText("Credits");
    auto* box = new SmartComponent("Box"); // the build time lies deeper: the search is recursive
    auto* time = new SmartComponent("AboutPanel_BuildTime");
    for (SmartComponent* c : {version, other, box})
        about.AddChild(c);
    box->AddChild(time);
    // The texts are filled in during this call, so the labels have to be in the tree beforehand.
    about.InitAfterChildrenBuilt();
    EXPECT_EQ(version->GetText(), "1.0.0");
    EXPECT_EQ(other->GetText(), "Credits");
    // The pattern is eight digits, a hyphen, hours, minutes and seconds with h and m between them,
    // then an underscore and three digits.
    EXPECT_TRUE(std::regex_match(time->GetText(), std::regex("[0-9]{8}-[0-9]{2}h[0-9]{2}m[0-9]{2}_[0-9]{3}")));
    for (const auto& [suffix, text] : AboutPanel::BuildTexts()) {
        SCOPED_TRACE(suffix);
        if (suffix == "_Build") {
            EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-f]{7}")));
        } else if (suffix == "_BuildArch") {
            // The architecture is the pointer width in bits: 8 bytes give "64", 4 bytes give "32".
            EXPECT_EQ(text, std::to_string(sizeof(void*) * 8));
        }
    }

    TestWindow window(editor.root);
    InputDriver mouse(window);
    // The second round proves that a panel closed by a click beside it can be opened and closed
    // the same way again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        about.OpenComponent("");
        EXPECT_TRUE(about.isVisible());
        mouse.Pause();
        // The 240 by 120 panel covers x 180 to 420 and y 140 to 260, so this click lands on the
        // transparent panel. For an about panel that closes it, where a plain top-level panel
        // stays open.
        mouse.Click({10, 10});
        EXPECT_FALSE(about.isVisible());
        EXPECT_FALSE(about.GetTransparentPanel().isVisible());
    }
}
