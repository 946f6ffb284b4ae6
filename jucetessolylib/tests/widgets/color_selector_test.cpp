// The colour selector: stepping through its entries with Space and Backspace, the title that
// follows, a picked colour written to the desktop's "color.txt" and announced once, a user's own
// "color.txt" that is never replaced, and the close button that only hides the window.
#include "jucetessolylib/src/widgets/ColorSelector.h"
#include "jucetessolylib/src/widgets/KeyState.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/HeldKeys.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;

namespace {
// A widget that counts the colour changes it is told of.
class Painted : public SmartComponent {
public:
    Painted() : SmartComponent("Matrix") {}
    void UpdateOnColorChanged() override { ++updates; }
    int updates = 0;
};

class ColorSelectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureJuceGui();
        // A desktop folder of this test's own, found the way the system finds the user's.
        const juce::File config = MakeTempFolder("color_selector_config");
        mDesktop = MakeTempFolder("color_selector_desktop");
        config.getChildFile("user-dirs.dirs")
            .replaceWithText("XDG_DESKTOP_DIR=\"" + mDesktop.getFullPathName() + "\"\n");
        ::setenv("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

    static std::vector<ColourEntry> ThreeColours()
    {
        return {{"Source", juce::Colours::red}, {"Gain", juce::Colours::green}, {"Grid", juce::Colours::blue}};
    }
    bool Press(ColorSelector& selector, HeldKeys& held, int key)
    {
        held.Hold({key});
        const bool used = selector.getPeer()->handleKeyUpOrDown(true);
        held.Hold({});
        return used;
    }

    // As the chooser's own controls do: the change is announced through the message loop.
    static void Pick(ColorSelector& selector, juce::Colour colour)
    {
        selector.GetChooser().setCurrentColour(colour, juce::sendNotification);
        PumpMessages(20);
    }

    juce::File mDesktop;
};
} // namespace

TEST_F(ColorSelectorTest, SpaceAndBackspaceStepThroughTheEntriesWithWrapAround)
{
    HeldKeys held;
    ColorSelector selector(nullptr);
    selector.SetColours(ThreeColours());
    selector.Open();
    EXPECT_EQ(selector.getWidth(), ColorSelector::kWidth);
    EXPECT_EQ(selector.getName(), "Color Selector : Source");
    EXPECT_EQ(selector.GetChooser().getCurrentColour(), juce::Colours::red);
    PumpMessages(20);
    selector.grabKeyboardFocus();

    const struct {
        int key;
        const char* title;
    } steps[] = {{juce::KeyPress::spaceKey, "Color Selector : Gain"},
                 {juce::KeyPress::spaceKey, "Color Selector : Grid"},
                 {juce::KeyPress::spaceKey, "Color Selector : Source"},
                 {juce::KeyPress::backspaceKey, "Color Selector : Grid"},
                 {'a', "Color Selector : Grid"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.title);
        EXPECT_TRUE(Press(selector, held, step.key));
        EXPECT_EQ(selector.getName(), step.title);
    }
    EXPECT_EQ(selector.GetCurrentIndex(), 2);
    EXPECT_EQ(selector.GetChooser().getCurrentColour(), juce::Colours::blue);
    WritePng(selector.createComponentSnapshot(selector.getLocalBounds()), SnapshotFolder(), "color_selector.png");
}

TEST_F(ColorSelectorTest, PickedColourIsWrittenOutAndAnnouncedOnce)
{
    Painted matrix;
    ColorSelector selector(&matrix);
    selector.SetColours(ThreeColours());
    selector.Open();
    int signals = 0;
    selector.GetColorChangedSignal().connect([&] { ++signals; });

    Pick(selector, juce::Colour(0x80123456));
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(matrix.updates, 1);
    EXPECT_EQ(selector.GetColours()[0].mColour, juce::Colour(0x80123456));
    const juce::File file = mDesktop.getChildFile("color.txt");
    EXPECT_EQ(selector.GetColourFile(), file);
    EXPECT_EQ(file.loadFileAsString().toStdString(), "Source : 80123456\nGain : ff008000\nGrid : ff0000ff\n");

    // The file is the selector's own now: later changes rewrite it.
    Pick(selector, juce::Colours::white);
    EXPECT_EQ(file.loadFileAsString().toStdString(), "Source : ffffffff\nGain : ff008000\nGrid : ff0000ff\n");
    EXPECT_EQ(signals, 2);
}

TEST_F(ColorSelectorTest, AUsersOwnColorFileIsNeverReplaced)
{
    const juce::File users = mDesktop.getChildFile("color.txt");
    ASSERT_TRUE(users.replaceWithText("my palette, keep it\n", false, false, "\n"));
    ColorSelector selector(nullptr);
    selector.SetColours({{"MyColor", juce::Colours::red}});
    selector.Open();
    Pick(selector, juce::Colours::yellow);
    Pick(selector, juce::Colours::orange);
    EXPECT_EQ(users.loadFileAsString().toStdString(), "my palette, keep it\n");
    const juce::File ours = selector.GetColourFile();
    EXPECT_NE(ours, users);
    EXPECT_EQ(ours.getParentDirectory(), mDesktop);
    EXPECT_EQ(ours.loadFileAsString().toStdString(), "MyColor : ffffa500\n");
    EXPECT_EQ(mDesktop.getNumberOfChildFiles(juce::File::findFiles), 2); // one file of ours, rewritten
}

TEST_F(ColorSelectorTest, CloseButtonOnlyHidesAndAnEmptyListIsHarmless)
{
    HeldKeys held;
    ColorSelector selector(nullptr);
    // A window on the desktop runs JUCE's repaint timer: only an open selector is there.
    EXPECT_FALSE(selector.isOnDesktop());
    selector.SetColours(ThreeColours());
    selector.Open();
    EXPECT_TRUE(selector.isOnDesktop());
    Press(selector, held, juce::KeyPress::spaceKey);
    selector.closeButtonPressed();
    EXPECT_FALSE(selector.isVisible());
    EXPECT_FALSE(selector.isOnDesktop());
    EXPECT_EQ(selector.GetColours().size(), 3u);
    EXPECT_EQ(selector.GetCurrentIndex(), 1);

    selector.SetColours({});
    EXPECT_EQ(selector.GetCurrentIndex(), -1);
    selector.Open();
    EXPECT_TRUE(Press(selector, held, juce::KeyPress::spaceKey));
    EXPECT_EQ(selector.GetCurrentIndex(), -1);
    Pick(selector, juce::Colours::pink);
    EXPECT_TRUE(selector.GetColours().empty());
}
