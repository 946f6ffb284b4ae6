// MIDI configurations: the table, the file format, merging, and refusal of broken files.
#include "wrapperlib/src/Midi/MidiConfigManager.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tessoly::WrapperLib;

namespace {

// A file that cannot be opened gives an empty string, so a search for expected text then fails in
// the calling test.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Supplies a valid declaration and root, so a case has to spell out only the part it is about.
// Cases that break the outer structure write their whole text themselves.
std::string File(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n" + body + "</rootnode>\n";
}

class MidiConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::PrivateDataFolder();
        mFolder = TestSupport::MakeTempFolder("midicfg");
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        return TestSupport::WriteFile(mFolder, name, text);
    }
    std::string mFolder;
};

// The table is flat: index = controller + 130 * channel. The last valid pair gives 129 + 15 * 130
// = 2079, the final slot.
TEST(MidiAssignmentConfigTest, TableIndexingAndRangeChecks)
{
    MidiAssignmentConfig c;
    EXPECT_EQ(MidiAssignmentConfig::GetControllerIndex(0, 0), 0);
    EXPECT_EQ(MidiAssignmentConfig::GetControllerIndex(129, 15), kNbAssignableControllers - 1);
    EXPECT_EQ(MidiAssignmentConfig::GetControllerIndex(7, 3), 7 + 3 * 130);
    // Each pair lies one step outside the table. The formula alone would not catch them all:
    // controller 130 on channel 0 gives 130, which is the slot of controller 0 on channel 1.
    for (auto [cc, ch] : {std::pair{130, 0}, {-1, 0}, {0, 16}, {0, -1}}) {
        EXPECT_EQ(MidiAssignmentConfig::GetControllerIndex(cc, ch), -1);
        c.SetAssignment(cc, ch, 5); // ignored, writes nothing
        EXPECT_EQ(c.GetParamId(cc, ch), -1);
    }
    // Comparing the whole table with a new one shows that no refused write landed in another
    // pair's slot.
    EXPECT_EQ(c, MidiAssignmentConfig());

    c.SetAssignment(10, 1, 7);
    EXPECT_TRUE(c.IsAssigned(10, 1));
    EXPECT_EQ(c.GetParamId(10, 1), 7);
    // A new assignment covers the full range until SetMinMax narrows it.
    EXPECT_FLOAT_EQ(c.GetMin(10, 1), 0.f);
    EXPECT_FLOAT_EQ(c.GetMax(10, 1), 1.f);
    // Limits are kept as whole steps from 0 to 127. Here 0.5 * 127 = 63.5 is stored as 63, and 2
    // is limited to 1, which is step 127.
    c.SetMinMax(10, 1, 0.5f, 2.f);
    EXPECT_EQ(c.GetEntry(10, 1)->mMin, 63u);
    EXPECT_EQ(c.GetEntry(10, 1)->mMax, 127u);
    // Reading gives the stored step back, not the number passed in: 63 / 127 = 0.496063.
    EXPECT_NEAR(c.GetMin(10, 1), 0.496063f, 1e-6);
    c.ClearAssignment(10, 1);
    EXPECT_EQ(c.GetParamId(10, 1), -1);

    // Names are cut to 127 characters, which matters for lookups by a longer name.
    c.SetName(std::string(200, 'n'));
    EXPECT_EQ(c.GetName().size(), 127u);
}

TEST_F(MidiConfigTest, SaveWritesTheFormatAndLoadReadsItBack)
{
    MidiConfigManager m;
    MidiAssignmentConfig a;
    a.SetName("Live");
    a.SetAssignment(11, 0, 3);
    a.SetAssignment(128, 15, 4);
    // 0.75 * 127 = 95.25 is stored as step 95, so the file shows 95 / 127 = 0.748031 rather than
    // 0.75.
    a.SetMinMax(128, 15, 0.5f, 0.75f);
    a.SetRelative(128, 15, true);
    m.SetMIDIConfig("Live", a);
    m.SetCurrentMIDIConfigName("Live");
    const std::string path = mFolder + "/out.xml";
    ASSERT_TRUE(m.SaveMIDIConfigs(path, ""));
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    EXPECT_NE(text.find("<defaultmidiconfig name=\"Live\"/>"), std::string::npos);
    EXPECT_NE(text.find("<assignment controller=\"11\" channel=\"0\" paramid=\"3\" min=\"0.000000\" "
                        "max=\"1.000000\" isrelative=\"0\"/>"),
              std::string::npos);
    EXPECT_NE(text.find("<assignment controller=\"128\" channel=\"15\" paramid=\"4\" min=\"0.496063\" "
                        "max=\"0.748031\" isrelative=\"1\"/>"),
              std::string::npos);

    // A separate manager, so whatever it holds can only have come from the file.
    MidiConfigManager back;
    ASSERT_TRUE(back.LoadMIDIConfigs(path));
    EXPECT_EQ(back.GetCurrentMIDIConfigName(), "Live");
    // The printed decimals must lead back to the same steps. 0.748031 * 127 is about 94.99994, so
    // a load that simply dropped the fraction would give 94 instead of 95.
    EXPECT_EQ(back.GetCurrentMIDIConfig(), a);

    // A filter naming no configuration writes only the current name.
    ASSERT_TRUE(m.SaveMIDIConfigs(path, "nothing"));
    // The opening bracket matters: without it the search would also match inside
    // "defaultmidiconfig".
    EXPECT_EQ(ReadAll(path).find("<midiconfig"), std::string::npos);
    EXPECT_NE(ReadAll(path).find("defaultmidiconfig"), std::string::npos);
}

// Saving the same content twice must leave the file on disk untouched, while a real change must
// still be written.
TEST_F(MidiConfigTest, UnchangedFileIsNotRewritten)
{
    MidiConfigManager m;
    MidiAssignmentConfig a;
    a.SetName("A");
    a.SetAssignment(1, 0, 2);
    m.SetMIDIConfig("A", a);
    const std::string path = mFolder + "/user.xml";
    ASSERT_TRUE(m.SaveMIDIConfigs(path, ""));
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(m.SaveMIDIConfigs(path, ""));
    struct stat same {};
    ASSERT_EQ(stat(path.c_str(), &same), 0);
    // The inode would differ if the save had put a new file in place of the old one; the
    // modification time below would differ if it had written into the existing file.
    EXPECT_EQ(before.st_ino, same.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, same.st_mtim.tv_nsec);

    // Guards against a save that skips every file already present: the second assignment has to
    // reach the disk.
    a.SetAssignment(2, 0, 2);
    m.SetMIDIConfig("A", a);
    ASSERT_TRUE(m.SaveMIDIConfigs(path, ""));
    EXPECT_NE(ReadAll(path).find("controller=\"2\""), std::string::npos);
}

TEST_F(MidiConfigTest, LoadClampsRangesAndMergesFiles)
{
    // The same controller and channel appear twice, first with limits outside 0 to 1, then without
    // limits. "Two" is present but empty, so the second file has something to fill.
    const std::string first = Write("a.xml", File("<defaultmidiconfig name=\"One\"/>"
                                                  "<midiconfig name=\"One\">"
                                                  "<assignment controller=\"1\" channel=\"0\" paramid=\"9\" "
                                                  "min=\"-0.5\" max=\"2\" isrelative=\"0\"/>"
                                                  "<assignment controller=\"1\" channel=\"0\" paramid=\"8\"/>"
                                                  "</midiconfig><midiconfig name=\"Two\"/>"));
    const std::string second = Write("b.xml", File("<defaultmidiconfig name=\"Two\"/>"
                                                   "<midiconfig name=\"Two\">"
                                                   "<assignment controller=\"7\" channel=\"2\" paramid=\"4\"/>"
                                                   "</midiconfig>"));
    MidiConfigManager m;
    ASSERT_TRUE(m.LoadMIDIConfigs(first));
    EXPECT_EQ(m.GetCurrentMIDIConfigName(), "One");
    const MidiAssignment* e = m.GetCurrentMIDIConfig().GetEntry(1, 0);
    EXPECT_EQ(e->mParamId, 8); // the later assignment of the pair wins
    // Steps 0 and 127 are the full range, whether reached by limiting -0.5 and 2 or by the default
    // of the later assignment, which names no limits.
    EXPECT_EQ(e->mMin, 0u);
    EXPECT_EQ(e->mMax, 127u);

    ASSERT_TRUE(m.LoadMIDIConfigs(second));
    // Loading adds to what is held: "One" survives although the second file lacks it, and "Two" is
    // matched by name instead of being added again. The current name follows the file loaded last.
    EXPECT_EQ(m.GetMIDIConfigCount(), 2);
    EXPECT_EQ(m.GetCurrentMIDIConfigName(), "Two");
    EXPECT_EQ(m.GetCurrentMIDIConfig().GetParamId(7, 2), 4);
}

// A load is all or nothing. Any error must leave the configurations and the current name as they
// were, even when valid nodes come before the bad one.
TEST_F(MidiConfigTest, BrokenFilesChangeNothing)
{
    // Valid in itself, so the missing default node is the only reason for the first case to be
    // refused.
    const std::string good = "<assignment controller=\"1\" channel=\"0\" paramid=\"2\"/>";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no default node", File("<midiconfig name=\"X\">" + good + "</midiconfig>")},
        {"default without name", File("<defaultmidiconfig/><midiconfig name=\"X\"/>")},
        {"config without name", File("<defaultmidiconfig name=\"X\"/><midiconfig/>")},
        {"controller out of table",
         File("<defaultmidiconfig name=\"X\"/><midiconfig name=\"X\"><assignment controller=\"130\" "
              "channel=\"0\" paramid=\"2\"/></midiconfig>")},
        {"channel out of table",
         File("<defaultmidiconfig name=\"X\"/><midiconfig name=\"X\"><assignment controller=\"1\" "
              "channel=\"16\" paramid=\"2\"/></midiconfig>")},
        {"missing channel", File("<defaultmidiconfig name=\"X\"/><midiconfig name=\"X\"><assignment controller=\"1\" "
                                 "paramid=\"2\"/></midiconfig>")},
        {"unknown parameter", File("<defaultmidiconfig name=\"X\"/><midiconfig name=\"X\"><assignment controller=\"1\" "
                                   "channel=\"0\" paramid=\"999\"/></midiconfig>")},
        {"number with junk", File("<defaultmidiconfig name=\"X\"/><midiconfig name=\"X\"><assignment controller=\"1x\" "
                                  "channel=\"0\" paramid=\"2\"/></midiconfig>")},
        {"comma decimal", File("<defaultmidiconfig name=\"X\"/><midiconfig name=\"X\"><assignment controller=\"1\" "
                               "channel=\"0\" paramid=\"2\" min=\"0,5\"/></midiconfig>")},
        {"malformed xml", "<rootnode><midiconfig name=\"X\"></rootnode>"},
        {"empty file", ""},
        {"no root", "<?xml version=\"1.0\"?><other/>"},
        // deep enough to overflow the stack of a recursive parser
        {"nesting bomb",
         [] {
             std::string text = "<rootnode><defaultmidiconfig name=\"X\"/>";
             for (int i = 0; i < 100000; ++i)
                 text += "<midiconfig name=\"X\">";
             return text + "</rootnode>";
         }()},
    };
    MidiConfigManager m;
    // Accepts ids 0 to 99, which makes 999 the unknown parameter and lets the ids 2 and 5 used
    // here pass.
    m.SetParamIdValidator([](int32_t id) { return id >= 0 && id < 100; });
    MidiAssignmentConfig keep;
    keep.SetName("Keep");
    keep.SetAssignment(5, 5, 5);
    m.SetMIDIConfig("Keep", keep);
    m.SetCurrentMIDIConfigName("Keep");
    // One manager goes through every case. A configuration "X" taken over from a half-read file
    // would raise the count to 2 or change the current name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(m.LoadMIDIConfigs(Write("bad.xml", c.text)));
        EXPECT_EQ(m.GetMIDIConfigCount(), 1);
        EXPECT_EQ(m.GetCurrentMIDIConfigName(), "Keep");
        EXPECT_EQ(m.GetCurrentMIDIConfig(), keep);
    }
    EXPECT_FALSE(m.LoadMIDIConfigs(mFolder + "/missing.xml"));

    // A FIFO in the file's place is refused at once instead of blocking the load for ever.
    const std::string fifo = mFolder + "/fifo.xml";
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0666));
    ::alarm(20);
    // If the load did block, the alarm's signal would end the test process after 20 seconds. It is
    // cancelled afterwards so that it cannot strike a later test.
    EXPECT_FALSE(m.LoadMIDIConfigs(fifo));
    ::alarm(0);
    EXPECT_EQ(m.GetCurrentMIDIConfig(), keep);
}

TEST_F(MidiConfigTest, CurrentNameRemovalAndLongNames)
{
    MidiConfigManager m;
    for (const char* n : {"A", "B", "C"}) {
        MidiAssignmentConfig c;
        c.SetName(n);
        m.SetMIDIConfig(n, c);
    }
    // Choosing an unknown name is not ignored: it empties the current name, and a default
    // configuration stands in as current.
    m.SetCurrentMIDIConfigName("none");
    EXPECT_EQ(m.GetCurrentMIDIConfigName(), "");
    EXPECT_EQ(m.GetCurrentMIDIConfig(), MidiAssignmentConfig());

    m.SetCurrentMIDIConfigName("A");
    // Removing the current configuration passes the role to the one after it, here from "A" to
    // "B".
    m.RemoveMIDIConfig("A");
    EXPECT_EQ(m.GetCurrentMIDIConfigName(), "B");
    m.SetCurrentMIDIConfigName("C");
    m.RemoveMIDIConfig("C"); // the last one: the name stays, the fallback is current
    EXPECT_EQ(m.GetCurrentMIDIConfigName(), "C");
    EXPECT_EQ(m.GetCurrentMIDIConfig(), MidiAssignmentConfig());
    // Removing an unknown name has no effect, so after "A" and "C" are gone only "B" is left.
    m.RemoveMIDIConfig("nothing");
    EXPECT_EQ(m.GetMIDIConfigNames(), std::vector<std::string>{"B"});

    // At 140 characters the name is longer than the 127 a configuration keeps, so the name in the
    // file and the stored name differ.
    const std::string longName(140, 'L');
    const std::string path =
        Write("long.xml", File("<defaultmidiconfig name=\"B\"/><midiconfig name=\"" + longName + "\"/>"));
    ASSERT_TRUE(m.LoadMIDIConfigs(path));
    // The second load looks for the 140-character name, finds no match and adds another entry: "B"
    // plus one for each load makes 3.
    ASSERT_TRUE(m.LoadMIDIConfigs(path));
    EXPECT_EQ(m.GetMIDIConfigCount(), 3); // the cut name is never found again
    EXPECT_TRUE(m.HasMIDIConfig(longName.substr(0, 127)));
    EXPECT_FALSE(m.HasMIDIConfig(longName));
}

} // namespace
