// The live map: rows across two lists with their number labels, a set list stored and read back
// by a second editor, a damaged or incomplete file that leaves the stored set list untouched
// and the rows cleared, loading on activation, and the layout errors of a wrong item count.
#include "jucetessolylib/tests/presetbrowser/support/PresetBrowserFixture.h"

#include "jucetessolylib/src/PresetBrowser/PresetLiveMapComponent.h"
#include "jucetessolylib/src/PresetBrowser/PresetLoaderComponent.h"
#include "jucetessolylib/src/widgets/SCList.h"

#include "basictools/CException.h"
#include "basictools/PathTools.h"

using namespace PresetBrowserTesting;
using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {

// Rows are numbered through both lists from 0: item 0 of list 2 is row 1 * 3 + 0 = 3, and its
// label shows 4.
constexpr int kLists = 2;
constexpr int kItemsPerList = 3;

// Gives each test a file path of its own test root and a builder for the whole component tree.
// Building a second map on the same path plays the part of the next editor.
class PresetBrowserLiveMap : public PresetManagerFixture {
protected:
    // The base set-up runs first so that mRoot is ready for use. No file is created here, so a
    // test that writes none starts without a stored set list.
    void SetUp() override
    {
        PresetManagerFixture::SetUp();
        mFile = mRoot.getChildFile("livemap.xml");
    }
    // Two lists of three items, each item with its slot, mode and number labels.
    std::unique_ptr<PresetLiveMapComponent> MakeLiveMap(int nbItems = kLists * kItemsPerList, bool load = false)
    {
        // The item count is passed on as given while the loops below build six items regardless,
        // which lets a test create a mismatch.
        auto map = std::make_unique<PresetLiveMapComponent>("LiveMap", &mManager, kLists, nbItems, load);
        // Has to come before the build ends, because the rows are already filled from this file
        // when the function returns.
        map->SetFilePath(mFile.getFullPathName().toStdString());
        juce::Image plate(juce::Image::ARGB, 20, 20, true);
        for (int n = 1; n <= kLists; ++n) {
            const std::string listName = "LiveMap_List_" + std::to_string(n);
            auto* list = new SCList(listName);
            for (int k = 1; k <= kItemsPerList; ++k) {
                // Child names extend the list name, for example LiveMap_List_2_Item_1_Preset. The
                // tests address rows by the same list name plus an item index from 0.
                const std::string x = listName + "_Item_" + std::to_string(k);
                auto* item = new Button(x, plate, plate, plate, plate, true);
                item->AddChild(new PresetLoaderComponent(x + "_Preset", &mManager, kPresetAllKinds));
                item->AddChild(new DeclarativeUI::SmartComponent(x + "_Mode"));
                item->AddChild(new DeclarativeUI::SmartComponent(x + "_Id"));
                list->AddChild(item);
            }
            // Initialisation runs from the inside out: each list once its items are attached, then
            // the map once both lists are.
            list->InitAfterChildrenBuilt();
            map->AddChild(list);
        }
        map->InitAfterChildrenBuilt();
        return map;
    }
    // Writes a row as number:bank/name:mode, so an empty first row reads "1:/:" and a filled one
    // "1:Mine/Warm:Single".
    static std::vector<std::string> Rows(const PresetLiveMapComponent& map)
    {
        std::vector<std::string> rows;
        for (const auto& row : map.GetRows())
            rows.push_back(row.idLabel->GetText() + ":" + row.slot->GetPresetBank() + "/" + row.slot->GetPresetName() +
                           ":" + row.modeLabel->GetText());
        return rows;
    }
    juce::File mFile;
};

TEST_F(PresetBrowserLiveMap, ASetListIsStoredAndReadBackByTheNextEditor)
{
    {
        // The inner scope destroys the first map before the second one reads the file.
        auto map = MakeLiveMap();
        EXPECT_EQ(Rows(*map), (std::vector<std::string>{"1:/:", "2:/:", "3:/:", "4:/:", "5:/:", "6:/:"}));
        map->GetRows()[0].slot->SelectFromMenu("Mine", "Warm");
        map->GetRows()[4].slot->SelectFromMenu("Mine", "Combo");
        map->GetRows()[5].slot->SelectFromMenu("Jazz", "Blues");
        // Item 2 of list 2 is row 5, so this clears the Jazz/Blues just chosen there, and the
        // cleared state must be stored too.
        map->OnItemClean("LiveMap_List_2", 2);
    }
    auto again = MakeLiveMap();
    EXPECT_EQ(Rows(*again),
              (std::vector<std::string>{"1:Mine/Warm:Single", "2:/:", "3:/:", "4:/:", "5:Mine/Combo:Multi", "6:/:"}));
    EXPECT_EQ(PresetLiveMapComponent::DefaultFilePath(), ::GetDataFolder() + "plugin.preflivemap.xml")
        << "the per-user data folder, not the working folder";
}

TEST_F(PresetBrowserLiveMap, ABadFileNeverWipesTheStoredSetList)
{
    {
        auto map = MakeLiveMap();
        map->GetRows()[1].slot->SelectFromMenu("Mine", "Soft");
    }
    const juce::String good = mFile.loadFileAsString();
    ASSERT_TRUE(good.contains("Soft"));
    // The first text breaks off inside an element after one complete item, the second is
    // well-formed but its item 1 has no preset, and the last has a different root element.
    const char* broken[] = {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<item idx=\"0\" bank=\"Mine\" "
        "preset=\"Warm\"/>\n<item id",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<item idx=\"0\" bank=\"Mine\" preset=\"Warm\"/>\n"
        "<item idx=\"1\" bank=\"Mine\"/>\n</rootnode>\n",
        "",
        "<?xml version=\"1.0\"?><other/>",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        // The flags turn off UTF-16 and the byte order mark, and line ends stay "\n", so the text
        // can later be compared exactly with what the file holds.
        ASSERT_TRUE(mFile.replaceWithText(text, false, false, "\n"));
        {
            // The map is gone before the file is compared, so a write from its destructor would be
            // noticed as well.
            auto map = MakeLiveMap();
            // The first two texts hold a complete item for index 0, Mine/Warm. The row stays empty
            // even so, which means that items are applied only after the whole file has been read
            // successfully.
            EXPECT_EQ(Rows(*map)[0], "1:/:") << "nothing of a partly read file is applied";
            map->OnItemActive("LiveMap_List_1", 0); // activation is no change of the set list
        }
        EXPECT_EQ(mFile.loadFileAsString(), juce::String(text)) << "the file is left for the user";
    }
    // A user change after a bad read is the user's new set list.
    ASSERT_TRUE(mFile.replaceWithText(broken[0], false, false, "\n"));
    {
        auto map = MakeLiveMap();
        map->GetRows()[2].slot->SelectFromMenu("Mine", "Warm");
    }
    auto after = MakeLiveMap();
    EXPECT_EQ(Rows(*after)[2], "3:Mine/Warm:Single");
}

TEST_F(PresetBrowserLiveMap, ActivatingARowHighlightsItAndLoadsWhenConfigured)
{
    // Indexes are 0-based and may come in any order. Index 9 lies outside the six rows and is
    // skipped without spoiling the other items.
    ASSERT_TRUE(mFile.replaceWithText("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                                      "<item idx=\"3\" bank=\"Rock\" preset=\"Drive\"/>\n"
                                      "<item idx=\"9\" bank=\"Mine\" preset=\"Soft\"/>\n"
                                      "<item idx=\"1\" bank=\"Mine\" preset=\"Soft\"/>\n"
                                      "<item idx=\"1\" bank=\"Mine\" preset=\"Warm\"/>\n</rootnode>\n"));
    // Makes a known preset current, one that differs from row 3, so that both a load and its
    // absence can be seen.
    LoadCurrent("Mine", "Soft");
    {
        auto quiet = MakeLiveMap();
        EXPECT_EQ(Rows(*quiet)[1], "2:Mine/Warm:Single") << "a later item of the same index wins";
        quiet->OnItemActive("LiveMap_List_2", 0);
        EXPECT_EQ(mManager.GetCurrentPreset().mId.mName, "Soft") << "without load-on-active nothing loads";
    }
    auto map = MakeLiveMap(kLists * kItemsPerList, true);
    map->OnItemActive("LiveMap_List_2", 0);
    EXPECT_EQ(mManager.GetCurrentPreset().mId.mName, "Drive");
    // The parameter value shows that the preset was really applied and not just named as current.
    EXPECT_FLOAT_EQ(Params().mValues[kDrive], 0.9f);
    // Collects the toggle state of all six rows, since activation must light row 3 and leave the
    // rest dark.
    std::vector<bool> lit;
    for (const auto& row : map->GetRows())
        lit.push_back(row.item->GetToggleState());
    EXPECT_EQ(lit, (std::vector<bool>{false, false, false, true, false, false}));
}

TEST_F(PresetBrowserLiveMap, AWrongItemCountFailsTheBuild)
{
    // Two lists of three items make six, so a declared count of 5 must be refused during the
    // build.
    EXPECT_THROW(MakeLiveMap(5), Tessoly::CException);
    EXPECT_FALSE(mFile.exists()) << "a failed build writes nothing";
}

} // namespace
