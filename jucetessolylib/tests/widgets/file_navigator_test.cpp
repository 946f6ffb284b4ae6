// The file navigator: which paths each mode accepts, stepping through a folder with the
// extension filter and wrap-around, the chooser (answered by a script) and its cancel, and the
// layout node's attributes.
#include "jucetessolylib/src/widgets/FileNavigator.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/ModalFakes.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include <gtest/gtest.h>

#include <set>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;

namespace {
// Checks a file navigator against real files and folders on disk, reading back its current path,
// its selector text and the names it emits. The fixture creates the folder and installs a scripted
// chooser for the length of a test. Each test using the Navigator helper gets its three controls
// attached and initialised before a path is set. Steps start from that path, so a navigator
// without one refuses to move. Paths are set with or without notification, and the emission counts
// depend on which was used.
juce::File Touch(const juce::File& folder, const char* name)
{
    const juce::File file = folder.getChildFile(name);
    file.replaceWithText("x");
    return file;
}

std::string PathOf(const juce::File& f) { return f.getFullPathName().toStdString(); }
std::string NameOf(const std::string& path) { return juce::File(path).getFileName().toStdString(); }

// A navigator with its three controls, recording what it emits.
struct Navigator {
    // The controls have to be children before InitAfterChildrenBuilt() runs. The recorder is
    // connected last, so an emission during the setup would not be counted. Its lambda holds this,
    // so a Navigator must stay where it was built and not be copied or moved.
    Navigator(FileNavigatorMode mode, const std::string& wildcard) : nav("Nav", mode, wildcard)
    {
        selector = new SmartComponent("file_selector");
        next = new Button("next_file", juce::Image(), juce::Image(), juce::Image(), juce::Image(), false);
        previous = new Button("previous_file", juce::Image(), juce::Image(), juce::Image(), juce::Image(), false);
        for (SmartComponent* c : {selector, static_cast<SmartComponent*>(next), static_cast<SmartComponent*>(previous)})
            nav.AddChild(c);
        nav.InitAfterChildrenBuilt();
        nav.GetFileChangedSignal().connect([this](const std::string& path) { emitted.push_back(NameOf(path)); });
    }
    // Names visited by `count` steps of `step`.
    std::vector<std::string> Walk(int step, int count)
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            // A refused step is reported but does not stop the walk; the name recorded is then
            // whatever file is still current.
            EXPECT_TRUE(nav.SelectNextFile(step));
            names.push_back(NameOf(nav.GetCurrentFile()));
        }
        return names;
    }
    FileNavigator nav;
    SmartComponent* selector;
    Button* next;
    Button* previous;
    std::vector<std::string> emitted;
};

class FileNavigatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureJuceGui();
        folder = MakeTempFolder("navigator");
        // The runner keeps a pointer to a member of the fixture, so TearDown() has to clear it
        // before the fixture is destroyed.
        FileChooserRunner::Set(&chooser);
    }
    void TearDown() override { FileChooserRunner::Set(nullptr); }
    juce::File folder;
    ScriptedFileChooser chooser;
};
} // namespace

TEST_F(FileNavigatorTest, StepsThroughTheFilesWhoseExtensionTheWildcardNames)
{
    for (const char* name : {"a.wav", "b.aif", "c.txt", "readme", "A.WAV"})
        Touch(folder, name);
    // A folder whose name matches the wildcard, to show that the extension alone does not make a
    // candidate.
    folder.getChildFile("sub.wav").createDirectory();
    Navigator n(FileNavigation::kFiles, "*.wav;*.aif");
    ASSERT_TRUE(n.nav.SetFile(PathOf(folder.getChildFile("b.aif")), false));
    // Three files qualify: a.wav, b.aif and readme, which has no extension. Three steps from b.aif
    // therefore visit each once and end on b.aif again.
    const auto forward = n.Walk(1, 3);
    EXPECT_EQ(std::set<std::string>(forward.begin(), forward.end()),
              (std::set<std::string>{"a.wav", "b.aif", "readme"}))
        << "no folder, no other extension, case-sensitive";
    EXPECT_EQ(forward.back(), "b.aif") << "wraps around";
    // If forward gave x, y, b, then backward gives y, x, b, which reversed is b, x, y; so its
    // index 1 must equal forward's index 0.
    auto backward = n.Walk(-1, 3);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward[1], forward[0]) << "previous walks the same list the other way";
    // SetFile() was called with false and emitted nothing; the six are the three steps each way.
    EXPECT_EQ(n.emitted.size(), 6u);
    EXPECT_EQ(n.selector->GetText(), "b.aif");
}

TEST_F(FileNavigatorTest, EdgesOfStepping)
{
    Touch(folder, "only.wav");
    const juce::File other = Touch(folder, "notes.txt");
    Navigator n(FileNavigation::kFiles, "*.wav");
    // The current file is no candidate: next and previous both land on the single one.
    ASSERT_TRUE(n.nav.SetFile(PathOf(other), false));
    EXPECT_TRUE(n.nav.NextFile());
    EXPECT_EQ(NameOf(n.nav.GetCurrentFile()), "only.wav");
    // The single candidate is current: it is selected and announced again.
    EXPECT_TRUE(n.nav.PreviousFile());
    EXPECT_EQ(n.emitted, (std::vector<std::string>{"only.wav", "only.wav"}));

    // The default wildcard steps only to files without an extension.
    Navigator plain(FileNavigation::kFiles, "*");
    ASSERT_TRUE(plain.nav.SetFile(PathOf(other), false));
    EXPECT_FALSE(plain.nav.NextFile());
    Touch(folder, "LICENSE");
    // The navigator that refused a moment ago now finds the new file, so the folder contents are
    // looked up at the step and not kept from SetFile().
    EXPECT_TRUE(plain.nav.NextFile());
    EXPECT_EQ(NameOf(plain.nav.GetCurrentFile()), "LICENSE");

    Navigator empty(FileNavigation::kFiles, "*.wav");
    EXPECT_FALSE(empty.nav.NextFile()) << "nothing current";
    Navigator inert(2, "*.wav");
    // Passes when either call refuses; NextFile() runs only if SetFile() accepted the path.
    EXPECT_FALSE(inert.nav.SetFile(PathOf(other), false) && inert.nav.NextFile());
    EXPECT_FALSE(inert.nav.BrowseFile());
    EXPECT_TRUE(chooser.Requests().empty()) << "an inert navigator shows no chooser";
}

TEST_F(FileNavigatorTest, EachModeAcceptsItsKindOfPath)
{
    const juce::File file = Touch(folder, "take.wav");
    const juce::File sub = folder.getChildFile("kit");
    sub.createDirectory();
    const struct {
        FileNavigatorMode mode;
        std::string path;
        bool accepted;
    } cases[] = {
        {FileNavigation::kFiles, PathOf(file), true},
        {FileNavigation::kFiles, PathOf(sub), false},
        {FileNavigation::kFolders, PathOf(sub), true},
        {FileNavigation::kFolders, PathOf(file), false},
        {FileNavigation::kFiles, PathOf(folder.getChildFile("missing.wav")), false},
        {FileNavigation::kFiles, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new navigator for each case, so a refused path must leave the current file empty.
        Navigator n(c.mode, "*.wav");
        EXPECT_EQ(n.nav.SetFile(c.path, true), c.accepted);
        EXPECT_EQ(n.emitted.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(n.nav.GetCurrentFile(), c.accepted ? c.path : "");
    }
    Navigator n(FileNavigation::kFiles, "*.wav");
    n.nav.SetFile(PathOf(file), false);
    // An empty path is no valid file, yet it has an effect here: the selector drops the name and
    // goes back to the no-file text.
    n.nav.SetFile("", false);
    EXPECT_EQ(n.selector->GetText(), FileNavigation::kNoFileText);

    // Folders step through their sibling folders.
    folder.getChildFile("kot").createDirectory();
    Navigator folders(FileNavigation::kFolders, "*");
    folders.nav.SetFile(PathOf(sub), false);
    // From kit two steps give kot and then kit again; take.wav in the same folder is passed over.
    const auto names = folders.Walk(1, 2);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"kit", "kot"}));
}

TEST_F(FileNavigatorTest, ChooserPicksAndCancelChangesNothing)
{
    const juce::File file = Touch(folder, "pick.wav");
    Navigator n(FileNavigation::kFiles, "*.wav;*.aif");
    // One answer is queued, which the click below uses up. The later BrowseFile() finds none and
    // counts as cancelled.
    chooser.Choose({file});
    n.nav.onSmartComponentClicked(n.selector, juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {},
                                                               {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, n.selector, n.selector,
                                                               juce::Time(), {}, juce::Time(), 1, false));
    ASSERT_EQ(chooser.Requests().size(), 1u);
    EXPECT_EQ(chooser.Requests()[0].title, FileNavigation::kChooserTitle);
    EXPECT_EQ(chooser.Requests()[0].filePatterns, "*.wav;*.aif");
    EXPECT_FALSE(chooser.Requests()[0].chooseFolders);
    EXPECT_EQ(n.nav.GetCurrentFile(), PathOf(file));
    EXPECT_EQ(n.emitted, (std::vector<std::string>{"pick.wav"}));

    EXPECT_FALSE(n.nav.BrowseFile()) << "cancelled";
    EXPECT_EQ(n.nav.GetCurrentFile(), PathOf(file));
    EXPECT_EQ(n.selector->GetText(), "pick.wav");
    EXPECT_EQ(n.emitted.size(), 1u);

    Navigator folders(FileNavigation::kFolders, "*");
    folders.nav.BrowseFile();
    EXPECT_TRUE(chooser.Requests().back().chooseFolders);
}

TEST_F(FileNavigatorTest, LayoutNode)
{
    // 'x' is no number and 99999999999 is above 2147483647, the largest 32-bit int; both must
    // throw and not fall back to a default mode.
    const struct {
        const char* xml;
        bool throws;
    } cases[] = {{"<file_navigator/>", false},
                 {"<file_navigator wildcard='*.wav' mode='1'/>", false},
                 {"<file_navigator mode='x'/>", true},
                 {"<file_navigator mode='99999999999'/>", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // rapidxml parses in place: it writes into the buffer and its nodes point into it. The
        // text must be a mutable copy and must live as long as the document.
        std::string text = c.xml;
        rapidxml::xml_document<char> document;
        document.parse<0>(text.data());
        if (c.throws) {
            EXPECT_THROW(FileNavigator::CreateFromXML(document.first_node(), "Nav"), std::logic_error);
            continue;
        }
        EXPECT_NE(FileNavigator::CreateFromXML(document.first_node(), "Nav"), nullptr);
    }
}
