/*
 * Runs a preset manager against a temporary folder tree and a fake parameter set. Tests write
 * presets to disk, call Refresh to bring them into the manager's list, then load, edit, save,
 * delete, duplicate, import or export them. Results are checked in three places: the parameter
 * values, the manager's own state and the files on disk, often by comparing snapshots taken before
 * and after. The last test leaves the manager's import aside and feeds altered archives straight
 * to the archive reader.
 */
#include "PresetTestSupport.h"

#include "jucetessolylib/src/Preset/PresetImportExport.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/Preset/PresetParamWrapper.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <random>

using namespace PresetTestSupport;
using namespace Tessoly::JuceTessolyLib;
namespace fs = boost::filesystem;

namespace {

// Counts the notifications by kind. The list count is compared right after a call, so that
// notification must arrive before the call returns.
struct Recorder : IPresetManager::IListener {
    int lists = 0, currents = 0, states = 0;
    void PresetListChanged() override { ++lists; }
    void CurrentPresetChanged() override { ++currents; }
    void PresetStateChanged(const PresetDataId&) override { ++states; }
};

// The type is "Lead" and Upper and Lower are fixed at 0.1 and 0.2, so a test tells presets apart
// by bank, name, factory flag and Drive. The flag is set separately because the id is built from
// the three texts alone.
PresetData Make(const std::string& bank, const std::string& name, float drive, bool factory = false)
{
    PresetData p;
    p.mId = PresetDataId(bank, name, "Lead");
    p.mId.mIsFactory = factory;
    p.mHostValues = {{"Drive", drive}, {"Upper", 0.1f}, {"Lower", 0.2f}};
    return p;
}

} // namespace

class PresetManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeclareParameters();
        root = TempRoot("presets");
        manager.SetPresetRoot(root);
        // Registered last, so nothing that happens while the root is being set is counted.
        manager.AddListener(&recorder);
    }
    void TearDown() override
    {
        // The recorder is declared after the manager and is therefore destroyed before it.
        // Removing it here keeps the manager from holding a pointer to a dead listener.
        manager.RemoveListener(&recorder);
        fs::remove_all(root);
    }
    // Writes to disk behind the manager's back, so a Refresh must follow before the preset can be
    // found. A failed assertion leaves this helper but not the calling test.
    void Seed(const PresetData& p) { ASSERT_TRUE(p.Save(root)); }

    std::string root;
    FakeParameters params;
    Tessoly::WrapperLib::PresetManager manager{&params};
    Recorder recorder;
};

TEST_F(PresetManagerTest, LoadAppliesTheCachedValuesAndClearsTheMark)
{
    Seed(Make("Jazz", "Warm", 0.25f));
    manager.Refresh();
    EXPECT_EQ(recorder.lists, 1);
    // Names the same preset as the seeded one but carries Drive 0.9. Load uses the argument to
    // find the entry and applies the 0.25 held in the list.
    PresetData request = Make("Jazz", "Warm", 0.9f);
    ASSERT_TRUE(manager.Load(request));
    ASSERT_TRUE(manager.Load(request));
    EXPECT_FLOAT_EQ(params.mHost[kDrive], 0.25f) << "cached values, not the argument's";
    EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "Warm");
    EXPECT_FALSE(manager.IsModified());
    manager.SetParameterModified(kDrive);
    EXPECT_EQ(manager.GetModifiedMark(), "*");
    // Neither an unknown name nor an empty bank may disturb the current preset, which is checked
    // after both attempts.
    EXPECT_FALSE(manager.Load(Make("Jazz", "Missing", 0.f)));
    EXPECT_FALSE(manager.Load(Make("", "Warm", 0.f)));
    EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "Warm");
}

// Factory presets read from a root of their own (the bundle), user presets from the data folder:
// both listed, an older install's factory copy in the data folder not twice, saves go to the user
// root only, and neither root needs to exist.
TEST_F(PresetManagerTest, FactoryPresetsFromTheirOwnRootUserPresetsFromTheUserRoot)
{
    const std::string shipped = TempRoot("shipped");
    manager.SetFactoryPresetRoot(shipped);
    ASSERT_TRUE(Make("Jazz", "Blues", 0.3f, true).Save(shipped));
    ASSERT_TRUE(Make("Rock", "Drive", 0.4f, true).Save(shipped));
    Seed(Make("Jazz", "Blues", 0.9f, true)); // the old copy, with other values
    Seed(Make("Mine", "Song", 0.5f));
    manager.Refresh();
    // Four files give three entries: Blues exists under both roots with the same id and is listed
    // once, beside Drive and Song.
    ASSERT_EQ(manager.GetPresetList().size(), 3u);
    PresetData blues;
    ASSERT_TRUE(manager.GetPresetList().Find("Jazz", "Blues", blues));
    EXPECT_FLOAT_EQ(blues.mHostValues.at("Drive"), 0.3f) << "the shipped copy";
    EXPECT_TRUE(manager.GetPresetList().ContainsUser(Make("Mine", "Song", 0.f).mId));

    ASSERT_TRUE(manager.Load(blues));
    // The current preset came from the factory root, yet the copy is written below the user root.
    ASSERT_TRUE(manager.Save(Make("Mine", "Copy", 0.f)));
    EXPECT_TRUE(fs::exists(root + "/User/Mine/Copy"));
    EXPECT_FALSE(fs::exists(shipped + "/User"));

    // Neither root there: nothing listed, nothing fails.
    fs::remove_all(shipped);
    fs::remove_all(root);
    manager.Refresh();
    EXPECT_TRUE(manager.GetPresetList().empty());
    EXPECT_EQ(manager.GetLastError(), "");
}

TEST_F(PresetManagerTest, MultiLinkedPartsAreMarkedOnTheirOwn)
{
    Seed(Make("Jazz", "Top", 0.5f));
    Seed(Make("Jazz", "Bottom", 0.6f));
    PresetData multi = Make("Jazz", "Combo", 0.7f);
    multi.mKind = kPresetMultiLinked;
    // The position in this list is the part number: Top is part 0 and Bottom is part 1.
    multi.mSingles = {PresetDataId("Jazz", "Top", "Lead"), PresetDataId("Jazz", "Bottom", "Lead")};
    Seed(multi);
    manager.Refresh();
    ASSERT_TRUE(manager.Load(multi));
    EXPECT_FLOAT_EQ(params.mHost[kUpper], 0.1f) << "part 0 from the single Top";
    EXPECT_FLOAT_EQ(params.mHost[kDrive], 0.7f) << "the multi's own parameter";
    // Lower belongs to part 1, so the mark lands on Bottom and leaves Top alone.
    manager.SetParameterModified(kLower); // part 1
    EXPECT_TRUE(manager.IsSingleModified(1));
    EXPECT_FALSE(manager.IsSingleModified(0));
    EXPECT_EQ(manager.GetModifiedMarkOf(multi.mSingles[1]), "*");
    EXPECT_EQ(manager.GetModifiedMarkOf(multi.mSingles[0]), "");

    // Embedded multis mark only the whole preset.
    PresetData embedded = multi;
    embedded.mId.mName = "Embedded";
    embedded.mKind = kPresetMultiEmbedded;
    Seed(embedded);
    manager.Refresh();
    ASSERT_TRUE(manager.Load(embedded));
    manager.SetParameterModified(kLower);
    EXPECT_EQ(manager.GetModifiedMarkOf(multi.mSingles[1]), "");
    EXPECT_TRUE(manager.IsModified());
}

TEST_F(PresetManagerTest, SaveMakesTheSavedCopyCurrentEvenBesideAFactoryNamesake)
{
    Seed(Make("Jazz", "Warm", 0.1f, /*factory*/ true));
    manager.Refresh();
    // Only the factory preset exists at this point, so the request finds it although its own
    // factory flag is not set.
    ASSERT_TRUE(manager.Load(Make("Jazz", "Warm", 0.f)));
    params.mHost[kDrive] = 0.8f;
    manager.SetParameterModified(kDrive);
    // After the save the current preset is the user copy, without its values being applied again:
    // Drive stays at the edited 0.8, not the factory's 0.1 or the argument's 0.
    ASSERT_TRUE(manager.Save(Make("Jazz", "Warm", 0.f)));
    EXPECT_FLOAT_EQ(params.mHost[kDrive], 0.8f) << "the factory preset was not loaded over the edit";
    EXPECT_FALSE(manager.GetCurrentPreset().mId.mIsFactory);
    EXPECT_FALSE(manager.IsModified());
    EXPECT_TRUE(fs::exists(root + "/User/Jazz/Warm"));
    EXPECT_TRUE(fs::exists(root + "/Factory/Jazz/Warm"));
    PresetData userCopy;
    int users = 0;
    // Exactly one user entry shows that the save added the preset to the list once, next to the
    // factory one.
    for (const auto& p : manager.GetPresetList())
        users += !p.mId.mIsFactory;
    EXPECT_EQ(users, 1);
}

TEST_F(PresetManagerTest, FailedSaveKeepsTheOldFileAndTheMark)
{
    Seed(Make("Jazz", "Warm", 0.25f));
    manager.Refresh();
    ASSERT_TRUE(manager.Load(Make("Jazz", "Warm", 0.f)));
    params.mHost[kDrive] = 0.9f;
    manager.SetParameterModified(kDrive);
    const auto before = Snapshot(root);
    // A folder where the temporary file would be written makes the write fail.
    fs::create_directories(root + "/User/Jazz/.Warm.saving");
    // Writing beside the preset and replacing it afterwards is what protects the old file: when
    // the first step fails, Warm still has its former content. The mark stays because the edit has
    // not been saved.
    EXPECT_FALSE(manager.Save(Make("Jazz", "Warm", 0.f)));
    EXPECT_FALSE(manager.GetLastError().empty());
    EXPECT_EQ(Snapshot(root), before);
    EXPECT_TRUE(manager.IsModified());
}

TEST_F(PresetManagerTest, HostileNamesNeverReachOutsideTheUserFolder)
{
    const std::string outside = TempRoot("outside");
    // Gives the outside folder a file to lose. The temporary stream closes at the end of the
    // statement, so the file is complete before the snapshot.
    std::ofstream(outside + "/keep") << "x";
    Seed(Make("Jazz", "Warm", 0.25f));
    manager.Refresh();
    const auto rootBefore = Snapshot(root);
    const auto outsideBefore = Snapshot(outside);
    // A relative path that really leads from the user folder to the outside one, so following it
    // would do visible damage.
    const std::string rel = fs::relative(outside, root + "/User").string();
    // Covers empty and dot names, parent steps, an absolute path, both separators, a hidden name,
    // a line break and an embedded zero. The last needs its length of 5, or the text would end at
    // "nul".
    const std::string hostile[] = {
        "", ".", "..", "../..", rel, "/" + outside, "a/b", "a\\b", ".hidden", "x\ny", std::string("nul\0x", 5)};
    for (const auto& name : hostile) {
        manager.DeleteBank(name);
        if (!name.empty()) // an empty bank selects every bank for a type: that is the operation's meaning
            manager.DeleteType(name, "Lead");
        manager.DeletePreset(name, "Warm");
        // Pairs an existing bank with a bad preset name. The saves below likewise try both names
        // bad, then each one alone, so a check on just one of them would not pass.
        manager.DeletePreset("Jazz", name);
        PresetData bad = Make(name, name, 0.5f);
        EXPECT_FALSE(manager.SavePresetToFile(bad)) << name;
        EXPECT_FALSE(manager.SavePresetToFile(Make("Jazz", name, 0.5f))) << name;
        EXPECT_FALSE(manager.SavePresetToFile(Make(name, "Fine", 0.5f))) << name;
    }
    EXPECT_EQ(Snapshot(root), rootBefore);
    EXPECT_EQ(Snapshot(outside), outsideBefore);
    fs::remove_all(outside);
}

TEST_F(PresetManagerTest, DeletesTouchUserPresetsOnly)
{
    Seed(Make("Jazz", "Warm", 0.1f, true));
    Seed(Make("Jazz", "Cool", 0.1f));
    Seed(Make("Rock", "Grit", 0.1f));
    // A file the list does not know about. Deleting the bank removes the whole folder, this file
    // included.
    std::ofstream(root + "/User/Rock/uncached") << "x";
    manager.Refresh();
    // Remembered after the Refresh, whose own notification would otherwise spoil the comparison.
    const int lists = recorder.lists;
    manager.DeletePreset("Jazz", "Warm");
    EXPECT_TRUE(fs::exists(root + "/Factory/Jazz/Warm"));
    EXPECT_EQ(recorder.lists, lists) << "no notification for a refused delete";
    manager.DeleteBank("Rock");
    EXPECT_FALSE(fs::exists(root + "/User/Rock"));
    EXPECT_TRUE(fs::exists(root + "/User/Jazz/Cool"));
    manager.DeleteBank("");
    EXPECT_TRUE(fs::exists(root + "/User/Jazz/Cool")) << "an empty bank name deletes nothing";
    manager.DeleteAllUserBanks();
    EXPECT_FALSE(fs::exists(root + "/User/Jazz"));
    EXPECT_TRUE(fs::exists(root + "/User"));
    EXPECT_TRUE(fs::exists(root + "/Factory/Jazz/Warm"));
}

TEST_F(PresetManagerTest, DuplicateAddsCacheCopiesOnly)
{
    Seed(Make("Jazz", "Warm", 0.1f));
    manager.Refresh();
    // The type is left empty although the preset was saved with "Lead", so bank and name are
    // enough to find it.
    const PresetDataId a = manager.DuplicatePreset(PresetDataId("Jazz", "Warm", ""));
    const PresetDataId b = manager.DuplicatePreset(PresetDataId("Jazz", "Warm", ""));
    EXPECT_EQ(a.mName, "Warm_1");
    // The second number must skip Warm_1, which exists in the list but not on disk, so checking
    // the folder alone would hand out the same name twice.
    EXPECT_EQ(b.mName, "Warm_2");
    EXPECT_FALSE(fs::exists(root + "/User/Jazz/Warm_1"));
    // An unknown source gives back a default id, which callers can compare against.
    EXPECT_EQ(manager.DuplicatePreset(PresetDataId("Jazz", "None", "")), PresetDataId());
}

TEST_F(PresetManagerTest, ImportNeverOverwritesAndExportTakesLiveValues)
{
    Seed(Make("Jazz", "Warm", 0.25f));
    Seed(Make("Jazz", "Cool", 0.5f));
    manager.Refresh();
    ASSERT_TRUE(manager.Load(Make("Jazz", "Warm", 0.f)));
    params.mHost[kDrive] = 0.75f; // live edit
    const std::string archive = root + "/bank.zip";
    // Drive is now 0.75 in the parameters and still 0.25 in the file of Warm. The export takes the
    // live value for the current preset.
    ASSERT_TRUE(manager.Export(archive, PresetList::Filter(false, false, "Jazz", "", manager.GetPresetList())));
    EXPECT_FALSE(manager.Export(archive, manager.GetPresetList())) << "an existing target is refused";

    const PresetList read = ImportPresetFile(archive);
    ASSERT_EQ(read.size(), 2u);
    // Warm was seeded first, so the order shows sorting and not the order of creation.
    EXPECT_EQ(read[0].mId.mName, "Cool") << "sorted by id";
    EXPECT_FLOAT_EQ(read[1].mHostValues.at("Drive"), 0.75f) << "the live values of the current preset";

    // Importing it back collides with the cache: a new bank, nothing overwritten.
    const auto before = Snapshot(root);
    manager.Import(archive);
    const auto after = Snapshot(root);
    // Walks the old files, so each must still exist with the same bytes; at() throws if one has
    // gone.
    for (const auto& [path, bytes] : before)
        EXPECT_EQ(after.at(path), bytes) << path;
    EXPECT_TRUE(fs::exists(root + "/User/Jazz_1/Warm") || fs::exists(root + "/User/Jazz_1/Warm_1"));
    // The two imported presets account for the whole growth, one file each.
    EXPECT_EQ(after.size(), before.size() + 2);

    // A stray file in the target bank on disk is never replaced either.
    const auto again = Snapshot(root);
    std::ofstream(root + "/User/Jazz_2/Cool").flush();
    fs::create_directories(root + "/User/Jazz_2");
    // Puts foreign content under a name the next import may want, since Jazz and Jazz_1 are
    // already taken.
    std::ofstream(root + "/User/Jazz_2/Cool") << "mine";
    manager.Import(archive);
    std::ifstream mine(root + "/User/Jazz_2/Cool");
    std::string text((std::istreambuf_iterator<char>(mine)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "mine");
}

TEST_F(PresetManagerTest, ImportOfBrokenInputFailsCleanly)
{
    const std::string notZip = root + "/plain.txt";
    std::ofstream(notZip) << "hello";
    EXPECT_TRUE(manager.Import(notZip).empty());
    EXPECT_TRUE(manager.Import(root).empty()) << "a folder";
    const std::string damaged = root + "/damaged.zip";
    // Starts with the signature of a zip entry, so it passes for an archive at first sight and
    // fails later than the plain text does. The length 11 counts four signature bytes and seven
    // letters.
    std::ofstream(damaged, std::ios::binary) << std::string("PK\x03\x04garbage", 11);
    // Taken after the three inputs are in place, so the comparison shows whether the failed import
    // left anything behind.
    const auto before = Snapshot(root);
    EXPECT_TRUE(manager.Import(damaged).empty());
    EXPECT_FALSE(manager.GetLastError().empty());
    EXPECT_EQ(Snapshot(root), before);
}

TEST_F(PresetManagerTest, MutatedBankArchivesNeverCrash)
{
    Seed(Make("Jazz", "Warm", 0.25f));
    manager.Refresh();
    const std::string archive = root + "/seed.zip";
    ASSERT_TRUE(ExportPresetsToZip(archive, manager.GetPresetList()));
    std::ifstream in(archive, std::ios::binary);
    const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fixed seed gives the same series of changes in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    const char* env = std::getenv("ZEM_FUZZ_ITERATIONS");
    // The environment variable sets the number of rounds. A text that is not a number becomes 0,
    // and the loop then does nothing.
    const int iterations = env ? std::atoi(env) : 2000;
    const std::string mutated = root + "/mutated.zip";
    for (int i = 0; i < iterations; ++i) {
        std::string s = seed;
        // Overwrites one to three bytes: rng() % 3 gives 0 to 2, plus 1. Each round starts again
        // from the intact archive, so changes do not pile up.
        for (int m = 1 + rng() % 3; m > 0; --m)
            s[rng() % s.size()] = static_cast<char>(rng());
        std::ofstream(mutated, std::ios::binary | std::ios::trunc) << s;
        // A refusal by exception is an accepted outcome, and so is a successful read. Anything not
        // derived from std::exception still fails the test.
        try {
            ImportPresetFile(mutated);
        } catch (const std::exception&) {}
    }
    SUCCEED();
}
