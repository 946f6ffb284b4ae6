/*
 * Checks a preset list as an in-memory container: unique names, lookup and filtering, editing,
 * stepping and sorting, plus the listing of preset files on disk. Presets come from Make, and
 * ListOf adds them in argument order, an order that several tests rely on when they index into the
 * list or step through it. The tests share no state, so they can run in any order. The last one
 * works on disk, in a temporary directory it creates and removes itself.
 */
#include "jucetessolylib/src/Preset/PresetList.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <fstream>

using namespace Tessoly::JuceTessolyLib;

namespace {

// The id constructor takes just bank, name and type, so the factory flag is set afterwards.
// Without further arguments the result is a user preset of type "T".
PresetData Make(const std::string& bank, const std::string& name, bool factory = false, const std::string& type = "T")
{
    PresetData p;
    p.mId = PresetDataId(bank, name, type);
    p.mId.mIsFactory = factory;
    return p;
}

// Adds in argument order and keeps duplicates: two presets with the same bank and name give two
// entries, which the removal test depends on.
PresetList ListOf(std::initializer_list<PresetData> presets)
{
    PresetList list;
    for (const auto& p : presets)
        list.Add(p);
    return list;
}

} // namespace

TEST(PresetList, StripNumberSuffix)
{
    // One suffix is cut, at the last underscore, when a number can be read after it. A sign, a
    // leading space and trailing letters are accepted, so "Pad_-3", "Pad_ 7" and "Pad_12b" all
    // give "Pad", while "2_3_4" loses just "_4". "Pad_12345678901" stays whole because the number
    // does not fit a 32-bit int.
    const std::pair<const char*, const char*> cases[] = {
        {"Pad_12", "Pad"},
        {"Pad_12b", "Pad"},
        {"Pad_-3", "Pad"},
        {"2_3_4", "2_3"},
        {"Pad_", "Pad_"},
        {"Pad_x", "Pad_x"},
        {"Pad_12345678901", "Pad_12345678901"},
        {"Pad", "Pad"},
        {"Pad_ 7", "Pad"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PresetList::StripNumberSuffix(in), out) << in;
}

TEST(PresetList, MakeUniqueName)
{
    struct Case {
        std::vector<std::string> names;
        std::string in, out;
    };
    // A free name comes back unchanged. For a used one the name without its number is tried first,
    // so "Lead_2" gives "Lead" when that is free. Otherwise a counter from 1 is appended to the
    // full name: "Lead_3" becomes "Lead_3_1", not "Lead_4".
    const Case cases[] = {
        {{"Lead", "Lead_1", "Lead_2"}, "Lead", "Lead_3"},
        {{}, "Lead", "Lead"},
        {{"Lead", "Lead_2"}, "Lead_2", "Lead_2_1"},
        {{"Lead_2"}, "Lead_2", "Lead"},
        {{"Pad_x"}, "Pad_x", "Pad_x_1"},
        {{"Lead", "Lead_3"}, "Lead_3", "Lead_3_1"},
    };
    for (const auto& c : cases) {
        PresetList list;
        int i = 0;
        // Each name goes into a bank of its own (Bank0, Bank1, ...), so the expected results hold
        // only if a name counts as used whatever its bank.
        for (const auto& n : c.names)
            list.Add(Make("Bank" + std::to_string(i++), n));
        EXPECT_EQ(list.MakeUniqueName(c.in), c.out) << c.in;
    }
    PresetList banks = ListOf({Make("Jazz", "a")});
    EXPECT_EQ(banks.MakeUniqueBankName("Jazz"), "Jazz_1");
}

TEST(PresetList, FindFilterAndContains)
{
    // The first two presets differ in the factory flag alone, so a lookup by bank and name has two
    // candidates.
    PresetList list = ListOf({Make("B", "N", true), Make("B", "N", false), Make("C", "M", false, "Lead")});
    PresetData found;
    ASSERT_TRUE(list.Find("B", "N", found));
    EXPECT_TRUE(found.mId.mIsFactory) << "first in list order";

    // The id starts with other values so that the comparison proves a failed lookup resets it to a
    // default id.
    PresetDataId id("x", "y", "z");
    EXPECT_FALSE(list.GetPresetDataId("B", "missing", id));
    EXPECT_EQ(id, PresetDataId());

    // The first flag asks for factory presets and the second for user presets. With neither set,
    // no side is excluded and all three presets come back.
    EXPECT_EQ(PresetList::Filter(false, false, "", "", list).size(), 3u);
    EXPECT_EQ(PresetList::Filter(true, true, "B", "", list).size(), 2u);
    EXPECT_EQ(PresetList::Filter(true, false, "", "", list).size(), 1u);
    EXPECT_EQ(PresetList::Filter(false, true, "", "Lead", list).size(), 1u);

    // The checks for one side compare bank and name and ignore the type. Contains, further down,
    // does compare the type.
    EXPECT_TRUE(list.ContainsUser(PresetDataId("B", "N", "other type")));
    EXPECT_TRUE(list.ContainsFactory(PresetDataId("B", "N", "")));
    EXPECT_FALSE(list.ContainsFactory(PresetDataId("C", "M", "")));
    EXPECT_TRUE(list.Contains(Make("C", "M", false, "Lead")));
    EXPECT_FALSE(list.Contains(Make("C", "M", false, "Other")));
    EXPECT_TRUE(list.IsBankUsed("C"));
    // Names are case-sensitive: "N" is in the list, "n" is not.
    EXPECT_FALSE(list.IsNameUsed("n"));
}

TEST(PresetList, UpdateRemoveDuplicateAndKinds)
{
    PresetList list = ListOf({Make("B", "N"), Make("B", "N"), Make("B", "Other")});
    EXPECT_FALSE(list.Update(Make("B", "Absent")));
    EXPECT_EQ(list.size(), 3u);
    // Update finds its target by bank and name, so the type can be changed from "T" to "NewType"
    // through it.
    PresetData changed = Make("B", "Other", false, "NewType");
    EXPECT_TRUE(list.Update(changed));
    EXPECT_EQ(list[2].mId.mType, "NewType");
    // Both B/N entries go at once, taking the size from 3 to 1.
    list.Remove(Make("B", "N"));
    EXPECT_EQ(list.size(), 1u);

    // The source is found although the id carries another type, and the copy takes its type from
    // the stored preset. "Other" is used, so the copy becomes "Other_1".
    const PresetDataId copy = list.Duplicate(PresetDataId("B", "Other", ""));
    EXPECT_EQ(copy.mName, "Other_1");
    EXPECT_EQ(copy.mType, "NewType");
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.Duplicate(PresetDataId("B", "None", "")), PresetDataId());

    PresetData multi = Make("B", "Multi");
    multi.mKind = kPresetMultiEmbedded;
    list.Add(multi);
    EXPECT_EQ(list.FilterByKind(kPresetMultiEmbedded).size(), 1u);
    // Other, Other_1 and Multi make three, which also shows that the failed Duplicate above added
    // nothing.
    EXPECT_EQ(list.FilterByKind(kPresetAllKinds).size(), 3u);
}

// A menu lists names, kinds and the singles a multi links; the values stay with the store.
TEST(PresetList, MenuEntriesKeepWhatAMenuShowsAndNoValues)
{
    PresetData single = Make("B", "Single", true);
    // Both value maps are filled so that finding them empty in the menu entries means something.
    single.mHostValues["UpperFt1"] = 0.5f;
    single.mInternalValues["Skin"] = "dark";
    PresetData linked = Make("B", "Linked");
    linked.mKind = kPresetMultiLinked;
    linked.mSingles = {single.mId};
    const PresetList list = ListOf({single, linked});

    const PresetList all = list.MenuEntries(kPresetAllKinds);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].mId, single.mId);
    EXPECT_TRUE(all[0].mId.mIsFactory);
    EXPECT_TRUE(all[0].mHostValues.empty());
    EXPECT_TRUE(all[0].mInternalValues.empty());
    EXPECT_EQ(all[1].mKind, kPresetMultiLinked);
    EXPECT_EQ(all[1].mSingles, linked.mSingles);

    const PresetList multis = list.MenuEntries(kPresetMultiLinked);
    ASSERT_EQ(multis.size(), 1u);
    EXPECT_EQ(multis[0].mId, linked.mId);
}

TEST(PresetList, PresetsUsingSingleAreReportedOncePerUse)
{
    PresetData m1 = Make("Jazz", "M1"), m2 = Make("Rock", "M2");
    // Singles are matched by name alone, so the banks x and y both count. M1 uses Bass twice and
    // M2 once, which makes three results. The preset named Bass is not reported, as it links no
    // singles.
    m1.mSingles = {PresetDataId("x", "Bass", ""), PresetDataId("y", "Bass", "")};
    m2.mSingles = {PresetDataId("x", "Bass", ""), PresetDataId("x", "Lead", "")};
    PresetList list = ListOf({m1, m2, Make("Jazz", "Bass")});
    // The report is appended to, so text already in the string has to survive.
    std::string report = "before\n";
    EXPECT_EQ(list.GetPresetsUsingSingle("Bass", report).size(), 3u);
    EXPECT_EQ(report, "before\nM1 on bank Jazz\nM1 on bank Jazz\nM2 on bank Rock\n");
}

TEST(PresetList, SteppingHasNoWrapAround)
{
    PresetList list = ListOf({Make("B", "1"), Make("B", "2"), Make("B", "3")});
    EXPECT_EQ(list.GetNext(Make("B", "3")), list.end());
    EXPECT_EQ(list.GetNext(Make("B", "1"))->mId.mName, "2");
    EXPECT_EQ(list.GetPrevious(Make("B", "1")), list.end());
    // An absent preset is treated as standing at the end, so one step back gives the last entry,
    // "3".
    EXPECT_EQ(list.GetPrevious(Make("B", "absent"))->mId.mName, "3");
    // In an empty list there is nothing before the end, so the step back has to be refused and
    // end() returned.
    PresetList empty;
    EXPECT_EQ(empty.GetPrevious(Make("B", "1")), empty.end());
}

TEST(PresetList, SortPutsUsersFirstOrSortsByName)
{
    PresetList list = ListOf({Make("A", "z", true), Make("Z", "b"), Make("M", "a", true), Make("B", "c")});
    // User presets come first, ordered by bank (B, Z), then the factory ones (A, M). Sorting by
    // name below mixes both sides: a, b, c, z.
    list.Sort(false);
    EXPECT_FALSE(list[0].mId.mIsFactory);
    EXPECT_EQ(list[0].mId.mBank, "B");
    EXPECT_EQ(list[1].mId.mBank, "Z");
    EXPECT_EQ(list[2].mId.mBank, "A");
    list.Sort(true);
    EXPECT_EQ(list[0].mId.mName, "a");
    EXPECT_EQ(list[3].mId.mName, "z");
}

TEST(PresetList, ListFilesTakesRegularFilesWithTheExactExtension)
{
    namespace fs = boost::filesystem;
    const fs::path dir = fs::temp_directory_path() / fs::unique_path("presetlist-%%%%%%");
    // A directory whose name ends in .xml, to show that the extension alone does not make an entry
    // count.
    fs::create_directories(dir / "c.xml");
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before it is listed.
    std::ofstream(dir.string() + "/a.xml") << "x";
    std::ofstream(dir.string() + "/b.XML") << "x";
    const auto files = PresetList::ListFiles(dir.string(), ".xml");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0]).filename(), "a.xml");
    // Without the extension limit a.xml and b.XML both count, and the directory c.xml is still
    // left out.
    EXPECT_EQ(PresetList::ListFiles(dir.string(), "").size(), 2u);
    // A missing directory gives an empty result instead of an exception.
    EXPECT_TRUE(PresetList::ListFiles((dir / "missing").string(), "").empty());
    fs::remove_all(dir);
}
