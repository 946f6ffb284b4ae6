// The state file of a component tree: what is written, reading it back, refusing files that do
// not fit the tree, and where the editor's copy goes.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/DeclarativeUI/UIStateFile.h"

#include "jucetessolylib/tests/ui/smart_test_support.h"

#include "basictools/Resources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;
using Tessoly::JuceTessolyLib::DeclarativeUI::StateProperties;
using Tessoly::JuceTessolyLib::DeclarativeUI::WriteUIStateIntoDataFolder;

// A file that cannot be opened gives an empty string, so a later search for an element fails its
// expectation instead of ending the test program.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream closes at the end of the statement, so the next call already reads the
// complete text. An existing file is replaced; a missing parent folder is not created.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A widget with a property of its own, as the knob has.
class Knob : public SmartComponent {
public:
    explicit Knob(const std::string& name) : SmartComponent(name) {}
    StateProperties GetState() override
    {
        // Starting from the base's map keeps what the base reports; returning the knob's entry
        // alone would drop it.
        StateProperties properties = SmartComponent::GetState();
        properties["slidervalue"] = mValue;
        return properties;
    }
    bool SetState(const StateProperties& properties) override
    {
        // Properties without "slidervalue" leave the value as it is. The base gets the full set in
        // both cases and decides the result.
        const auto value = properties.find("slidervalue");
        if (value != properties.end())
            mValue = value->second;
        return SmartComponent::SetState(properties);
    }
    // Kept as text, so a round trip can be compared exactly, with no rounding.
    std::string mValue = "0.500000";
};

class UIStateFileTest : public ::testing::Test {
protected:
    // Added as Zeta, Panel, Alpha, so name order in a written file cannot come from the order of
    // adding. Volume sits one level lower, which makes the tests cover nested components too.
    void SetUp() override
    {
        auto* panel = new SmartComponent("Panel");
        panel->AddChild(new Knob("Volume"));
        mRoot.AddChild(new SmartComponent("Zeta"));
        mRoot.AddChild(panel);
        mRoot.AddChild(new SmartComponent("Alpha"));
    }

    // Declared first, so JUCE starts before the components exist and ends after mRoot, the last
    // member, is destroyed.
    juce::ScopedJuceInitialiser_GUI mJuce;
    smarttest::LogCapture mLog;
    smarttest::TempDir mDir;
    SmartComponent mRoot{"Root"};
};

TEST_F(UIStateFileTest, ALoneRootWritesOneElementWithItsName)
{
    SmartComponent lone("Lone");
    const std::string path = mDir.File("lone.xml");
    ASSERT_TRUE(lone.WriteStateToFile(path));
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), std::string::npos) << text;
    EXPECT_NE(text.find("<rootnode>"), std::string::npos) << text;
    EXPECT_NE(text.find("<smartcomponent name=\"Lone\"/>"), std::string::npos) << text;
}

TEST_F(UIStateFileTest, ChildrenAreWrittenInNameOrderWithTheirPropertiesInNameOrder)
{
    const std::string path = mDir.File("tree.xml");
    ASSERT_TRUE(mRoot.WriteStateToFile(path));
    const std::string text = ReadText(path);
    const size_t alpha = text.find("name=\"Alpha\"");
    const size_t panel = text.find("name=\"Panel\"");
    // Matching the whole element pins the attribute order and the short closing form of a
    // component without children.
    const size_t volume = text.find("<smartcomponent name=\"Volume\" slidervalue=\"0.500000\"/>");
    const size_t zeta = text.find("name=\"Zeta\"");
    // npos is the largest size_t, so once Volume is found the comparisons below also fail when
    // Alpha or Panel is missing.
    ASSERT_NE(volume, std::string::npos) << text;
    EXPECT_LT(alpha, panel);
    EXPECT_LT(panel, volume);
    EXPECT_LT(volume, zeta);
    EXPECT_TRUE(mLog.Contains("WriteStateToNode of smart component's children Panel"));
}

TEST_F(UIStateFileTest, AFileWrittenFromTheTreeReadsBackAndAppliesProperties)
{
    const std::string path = mDir.File("round.xml");
    ASSERT_TRUE(mRoot.WriteStateToFile(path));
    // Volume is a child of Panel, so the search from the root has to go below the direct children.
    // The cast holds because SetUp made this component a Knob.
    auto* knob = static_cast<Knob*>(mRoot.FindChild("Volume", true));
    // Changed after the file was written, so 0.500000 can come back from the file alone.
    knob->mValue = "0.100000";
    ASSERT_TRUE(mRoot.ReadStateFromFile(path));
    EXPECT_EQ(knob->mValue, "0.500000");
    for (const char* name : {"Alpha", "Panel", "Volume", "Zeta"})
        EXPECT_NE(mRoot.FindChild(name, true), nullptr) << name;
    EXPECT_EQ(mRoot.getName(), "Root");
}

TEST_F(UIStateFileTest, ARenamingElementRenamesButTheParentKeepsItsKey)
{
    const std::string path = mDir.File("rename.xml");
    // The file lists one of the three children and carries an attribute that no component here
    // defines; neither is a reason to refuse it.
    WriteText(path, "<?xml version=\"1.0\"?><rootnode><smartcomponent name=\"Root\">"
                    "<smartcomponent name=\"Alpha\" extra=\"1\" /></smartcomponent></rootnode>");
    SmartComponent* alpha = mRoot.FindChild("Alpha", false);
    ASSERT_TRUE(mRoot.ReadStateFromFile(path));
    EXPECT_EQ(alpha->getName(), "Alpha");

    // An unknown component is refused below a child as well, here one level under Alpha.
    WriteText(path, "<?xml version=\"1.0\"?><rootnode><smartcomponent name=\"Root\">"
                    "<smartcomponent name=\"Alpha\"><smartcomponent name=\"Nothing\"/></smartcomponent>"
                    "</smartcomponent></rootnode>");
    EXPECT_FALSE(mRoot.ReadStateFromFile(path));

    // The root element is not matched by name: its name is applied to the root, so "Renamed"
    // replaces "Root".
    WriteText(path, "<?xml version=\"1.0\"?><rootnode><smartcomponent name=\"Renamed\"/></rootnode>");
    ASSERT_TRUE(mRoot.ReadStateFromFile(path));
    EXPECT_EQ(mRoot.getName(), "Renamed");
}

// A file that does not fit the tree is reported level by level and changes nothing, not even
// the components that come before the one it cannot find.
TEST_F(UIStateFileTest, AFileNamingAMissingComponentFailsAndChangesNothing)
{
    const std::string path = mDir.File("missing.xml");
    // NewRoot is the probe. If properties were applied on the way down, the root would carry that
    // name by the time Ghost is missed.
    WriteText(path, "<?xml version=\"1.0\"?><rootnode><smartcomponent name=\"NewRoot\">"
                    "<smartcomponent name=\"Alpha\" />"
                    "<smartcomponent name=\"Panel\"><smartcomponent name=\"Ghost\" /></smartcomponent>"
                    "<smartcomponent name=\"Zeta\" /></smartcomponent></rootnode>");
    EXPECT_FALSE(mRoot.ReadStateFromFile(path));
    // The messages run from the inside out: the missing child, the parent that failed because of
    // it, then the file.
    EXPECT_TRUE(mLog.Contains("could not find smart component Ghost in Panel's childrens"));
    EXPECT_TRUE(mLog.Contains("could not set properties of Panel"));
    EXPECT_TRUE(mLog.Contains(" Read State failed (File:" + path + ")"));
    EXPECT_EQ(mRoot.getName(), "Root");
}

TEST_F(UIStateFileTest, BrokenFilesAreLoggedAndRefusedWithoutThrowing)
{
    // Pairs of file content and expected message. A wrong top element is reported as an opening
    // error, while empty or cut-off text is a reading error.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<?xml version=\"1.0\"?><rootnode></rootnode>", " Root as no child node. (File:"},
        {"<?xml version=\"1.0\"?><other><smartcomponent name=\"Root\"/></other>",
         " Error on opening XML file : inFilename = "},
        {"", " Error on reading XML file : inFilename = "},
        {"<rootnode><smartcomponent name=", " Error on reading XML file : inFilename = "},
        {"<?xml version=\"1.0\"?><rootnode><smartcomponent nom=\"Root\"/></rootnode>",
         "could not set properties of Root"},
    };
    int i = 0;
    for (const auto& [text, message] : cases) {
        const std::string path = mDir.File("broken" + std::to_string(i++) + ".xml");
        WriteText(path, text);
        // Two cases expect the same message, so without clearing, the earlier one would satisfy
        // the later.
        mLog.Clear();
        // Starts as true, so a call that throws also fails the check for a refusal.
        bool read = true;
        EXPECT_NO_THROW(read = mRoot.ReadStateFromFile(path)) << text;
        EXPECT_FALSE(read) << text;
        EXPECT_TRUE(mLog.Contains(message)) << text;
        EXPECT_EQ(mRoot.getName(), "Root");
    }
    EXPECT_FALSE(mRoot.ReadStateFromFile(mDir.File("absent.xml")));
    EXPECT_TRUE(mLog.Contains(" Error on opening XML file : inFilename = " + mDir.File("absent.xml")));
}

TEST_F(UIStateFileTest, AFileThatCannotBeWrittenIsLoggedAndDoesNotStopAnything)
{
    const std::string path = mDir.File("no/such/folder/state.xml");
    // The result is true even though no file was written; the log is the one place where this
    // failure shows.
    EXPECT_TRUE(mRoot.WriteStateToFile(path));
    EXPECT_TRUE(mLog.Contains(" Failed to save xml on file " + path));
}

// The editor's copy goes into the data folder, made on this first write, whatever "log.conf" lies
// beside the module or in the working folder; a data folder that cannot be made gets nothing.
TEST_F(UIStateFileTest, TheEditorsCopyGoesIntoTheDataFolderOnly)
{
    smarttest::TempDir module, data, work;
    // The data folder given here is the parent of the one the variable names below, so the two can
    // be told apart.
    ASSERT_TRUE(Tessoly::Resources::GetInstance()->InitSearchFolders(module.File("bin/Zem.so"), data.Path() + "/"));
    std::filesystem::create_directories(module.File("bin"));
    WriteText(module.File("bin/log.conf"), "gui error\n");
    WriteText(work.File("log.conf"), "gui error\n");
    // The working folder and the environment belong to the whole process, so both are kept for
    // restoring at the end.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(work.Path().c_str()), 0);
    const char* savedData = std::getenv("TESSOLY_DATA_DIR");
    // Copied, because a later setenv may invalidate the pointer that getenv returned.
    const std::string saved = savedData != nullptr ? savedData : "";

    // The closing slash matters: the file name is appended directly when the result is read.
    const std::string fresh = data.File("not yet made") + "/";
    ::setenv("TESSOLY_DATA_DIR", fresh.c_str(), 1);
    EXPECT_TRUE(WriteUIStateIntoDataFolder(&mRoot));
    EXPECT_NE(ReadText(fresh + "uistate.xml").find("name=\"Zeta\""), std::string::npos);
    for (const std::string& folder : {module.File("bin"), work.Path()})
        EXPECT_FALSE(std::filesystem::exists(folder + "/uistate.xml")) << folder;

    // Below a file: the folder cannot be made, nothing is written and nothing throws.
    ::setenv("TESSOLY_DATA_DIR", (work.File("log.conf") + "/data/").c_str(), 1);
    // "log.conf" is a regular file, so no folder can be created beneath it, whatever rights the
    // test runs with.
    EXPECT_FALSE(WriteUIStateIntoDataFolder(&mRoot));
    EXPECT_FALSE(WriteUIStateIntoDataFolder(nullptr));

    // A variable that was unset must be removed again, not left as an empty string.
    if (savedData != nullptr)
        ::setenv("TESSOLY_DATA_DIR", saved.c_str(), 1);
    else
        ::unsetenv("TESSOLY_DATA_DIR");
    // Leaves the temporary folder before `work` removes it at the end of the scope.
    ASSERT_EQ(chdir(previous), 0);
}

} // namespace
