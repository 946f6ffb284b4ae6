// The preset slots, the multi-loader and the live map built from a layout description over the
// edit controller's own preset manager: their readers, their children found by name, a press
// and a Shift-press on the Single buttons, stepping a row, the signals as the layout connects
// them, a slot press that makes its row the list's current one, and the attribute errors that
// end the build.
#include "BuilderFixture.h"

#include "jucetessolylib/src/PresetBrowser/PresetLiveMapComponent.h"
#include "jucetessolylib/src/PresetBrowser/PresetLoaderComponent.h"
#include "jucetessolylib/src/PresetBrowser/PresetMultiLoaderComponent.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/ModalRunners.h"
#include "jucetessolylib/src/widgets/SCList.h"
#include "wrapperlib/src/Preset/PresetManager.h"

#include <dlfcn.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

using namespace BuilderTest;
using namespace Tessoly::JuceTessolyLib;

namespace {

constexpr const char* kLogConf = "gui notice\ndescription error\n";
constexpr int kRows = 3;

// Answers every menu with the item of that text, or dismisses it.
class MenuAnswer : public PopupMenuRunner {
public:
    MenuAnswer() { PopupMenuRunner::Set(this); }
    ~MenuAnswer() override { PopupMenuRunner::Set(nullptr); }
    int Run(juce::PopupMenu& menu, juce::Component&) override
    {
        ++mShown;
        mOffered.clear();
        int chosen = 0;
        for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();) {
            if (it.getItem().subMenu != nullptr || it.getItem().itemID == 0)
                continue;
            mOffered.insert(it.getItem().text.toStdString());
            if (chosen == 0 && it.getItem().text == juce::String(mText))
                chosen = it.getItem().itemID;
        }
        return chosen;
    }
    std::string mText;
    int mShown = 0;
    // The preset names of the last menu.
    std::set<std::string> mOffered;
};

// Xvfb runs no window manager, so some atoms JUCE names are missing, and Xlib's default error
// handler would end the process; a window of the test ignores X errors, as a host does.
void IgnoreXErrors()
{
    static const bool installed = [] {
        using Handler = int (*)(void*, void*);
        using Setter = Handler (*)(Handler);
        void* x11 = dlopen("libX11.so.6", RTLD_NOW);
        auto set = x11 != nullptr ? reinterpret_cast<Setter>(dlsym(x11, "XSetErrorHandler")) : nullptr;
        if (set != nullptr)
            set([](void*, void*) { return 0; });
        return set != nullptr;
    }();
    (void)installed;
}

std::string ButtonNode(const std::string& title, int x, int y)
{
    return "<button title=\"" + title + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
           "\" img-on=\"IMAGES/button_on.png\" img-off=\"IMAGES/button_off.png\" img-hover-on=\"IMAGES/button_on.png\""
           " img-hover-off=\"IMAGES/button_hover.png\"";
}

// Rows of Single, previous and next buttons with their slots.
std::string MultiLoaderNode()
{
    std::string text = R"(<presetmultiloader title="Multi" nb-child="3" x="0" y="0" w="300" h="100">)";
    for (int i = 1; i <= kRows; ++i) {
        const std::string n = std::to_string(i);
        const int y = (i - 1) * 30;
        text += ButtonNode("PresetMultiLoader_Button_Single" + n, 0, y) + "/>";
        text += ButtonNode("PresetMultiLoader_Button_previous" + n, 40, y) + "/>";
        text += ButtonNode("PresetMultiLoader_Button_next" + n, 80, y) + "/>";
        text += "<presetloader title=\"PresetMultiLoader_Preset_Single" + n + "\" x=\"120\" y=\"" + std::to_string(y) +
                "\" w=\"100\" h=\"20\"/>";
    }
    return text + "</presetmultiloader>";
}

// Two lists of two rows; `attributes` go on the live map's node.
std::string LiveMapNode(const std::string& attributes)
{
    std::string text = "<presetlivemap title=\"LiveMap\" " + attributes + R"( x="0" y="100" w="300" h="100">)";
    for (int n = 1; n <= 2; ++n) {
        const std::string list = "LiveMap_List_" + std::to_string(n);
        text +=
            "<sclist title=\"" + list + "\" x=\"" + std::to_string((n - 1) * 150) + "\" y=\"0\" w=\"140\" h=\"60\">";
        for (int k = 1; k <= 2; ++k) {
            const std::string item = list + "_Item_" + std::to_string(k);
            text += ButtonNode(item, 0, (k - 1) * 30) + R"( w="140" h="28">)";
            text += "<presetloader title=\"" + item + "_Preset\" x=\"30\" y=\"0\" w=\"80\" h=\"20\"/>";
            text += "<label title=\"" + item + "_Id\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>";
            text += "<label title=\"" + item + "_Mode\" x=\"110\" y=\"0\" w=\"30\" h=\"20\"/>";
            text += "</button>";
        }
        text += "</sclist>";
    }
    return text + "</presetlivemap>";
}

class PresetWidgetsLayoutTest : public BuilderFixture {
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        mPresets = mController->GetPresetManager();
        ASSERT_NE(mPresets, nullptr);
        // One private tree for the factory presets too: the shipped ones stay as they are.
        mPresets->SetFactoryPresetRoot(mPresets->GetPresetRoot());
        // Alpha, Beta, Gamma and the multi Duo of Alpha and Beta, in one factory bank.
        PresetData single;
        single.mId = PresetDataId("Stage", "Alpha", "Lead");
        single.mId.mIsFactory = true;
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            single.mId.mName = name;
            ASSERT_TRUE(single.Save(mPresets->GetPresetRoot()));
        }
        PresetData duo = single;
        duo.mId.mName = "Duo";
        duo.mKind = kPresetMultiLinked;
        duo.mSingles = {PresetDataId("Stage", "Alpha", "Lead"), PresetDataId("Stage", "Beta", "Lead")};
        for (auto& id : duo.mSingles)
            id.mIsFactory = true;
        ASSERT_TRUE(duo.Save(mPresets->GetPresetRoot()));
        mPresets->Refresh();
        Load("Duo");
        mBuilder = std::make_unique<JucedUIBuilder>(mPresets, mRoot.get(), mManager.get(),
                                                    mController->GetMidiAssignmentManager());
        mBuilder->SetDebugFlags(2);
    }
    void Load(const std::string& name)
    {
        PresetData data;
        ASSERT_TRUE(mPresets->GetPresetList().Find("Stage", name, data)) << name;
        ASSERT_TRUE(mPresets->Load(data));
    }
    template <class T>
    T* Get(const std::string& name)
    {
        return dynamic_cast<T*>(mBuilder->GetComponent(name));
    }
    // A press and release in the middle of `button`, as the mouse gives them; the tree is put
    // in a window so that the button finds itself under the pointer.
    void Click(Button& button, bool shift)
    {
        if (!mRoot->isOnDesktop()) {
            IgnoreXErrors();
            mRoot->setVisible(true);
            mRoot->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        }
        const juce::ModifierKeys mods(shift ? juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier
                                            : juce::ModifierKeys::leftButtonModifier);
        const juce::Point<float> centre = button.getLocalBounds().getCentre().toFloat();
        const juce::MouseEvent down(juce::Desktop::getInstance().getMainMouseSource(), centre, mods, 0.0f, 0.0f, 0.0f,
                                    0.0f, 0.0f, &button, &button, juce::Time::getCurrentTime(), centre,
                                    juce::Time::getCurrentTime(), 1, false);
        button.mouseDown(down);
        button.mouseUp(down.withNewPosition(centre));
    }
    std::vector<bool> Singles()
    {
        std::vector<bool> on;
        for (int i = 1; i <= kRows; ++i)
            on.push_back(Get<Button>("PresetMultiLoader_Button_Single" + std::to_string(i))->GetToggleState());
        return on;
    }
    std::vector<std::string> Slots()
    {
        std::vector<std::string> names;
        for (int i = 1; i <= kRows; ++i)
            names.push_back(
                Get<PresetLoaderComponent>("PresetMultiLoader_Preset_Single" + std::to_string(i))->GetPresetName());
        return names;
    }

    Tessoly::WrapperLib::PresetManager* mPresets = nullptr;
    TestSupport::LogCapture mLog{kLogConf};
};

// Receives the multi-loader's activation signal.
class ActivationRecorder : public Tessoly::JuceTessolyLib::DeclarativeUI::Slots {
public:
    ActivationRecorder()
    {
        RegisterSlot("Record", Tessoly::JuceTessolyLib::DeclarativeUI::SignalType::kIntInt, [this](int row, int on) {
            mEvents.push_back({row, on});
        });
    }
    std::vector<std::pair<int, int>> mEvents;
};

TEST_F(PresetWidgetsLayoutTest, TheMultiLoaderFromTheLayoutActivatesStepsAndSignals)
{
    ASSERT_TRUE(Build(MultiLoaderNode() + R"(<label title="FirstName" x="0" y="200" w="100" h="20"/>)",
                      ImageConstants(),
                      R"(<actions><connect title="Name" src="Multi" signal="FirstSingleActivatedNameChanged"
                          slot="SetText" dest="FirstName"/></actions>)"))
        << mLog.Count("rror");
    auto* multi = Get<PresetMultiLoaderComponent>("Multi");
    ASSERT_NE(multi, nullptr);
    ActivationRecorder recorder;
    ASSERT_TRUE(Tessoly::JuceTessolyLib::DeclarativeUI::SignalConnector::Connect(multi, "SingleActivationChanged",
                                                                                 &recorder, "Record"));
    // Two singles in three rows: the third row stands for the multi itself.
    EXPECT_EQ(Slots(), (std::vector<std::string>{"Alpha", "Beta", "Duo"}));
    EXPECT_EQ(Singles(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Get<SmartComponent>("FirstName")->GetText(), "Alpha");

    auto* second = Get<Button>("PresetMultiLoader_Button_Single2");
    auto* third = Get<Button>("PresetMultiLoader_Button_Single3");
    const struct {
        const char* what;
        Button* button;
        bool shift;
        std::vector<bool> singles;
        const char* first;
    } presses[] = {
        {"plain press: only its row", second, false, {false, true, false}, "Beta"},
        {"Shift-press on an inactive row while one is active: stays off", third, true, {false, true, false}, "Beta"},
        {"Shift-press on the only active row: stays on", second, true, {false, true, false}, "Beta"},
        {"plain press on the third", third, false, {false, false, true}, "Duo"},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        recorder.mEvents.clear();
        Click(*p.button, p.shift);
        EXPECT_EQ(Singles(), p.singles);
        std::vector<std::pair<int, int>> expected;
        for (int i = 0; i < kRows; ++i)
            expected.push_back({i, p.singles[static_cast<size_t>(i)] ? 1 : 0});
        EXPECT_EQ(recorder.mEvents, expected) << "one signal per row, in row order";
        EXPECT_EQ(Get<SmartComponent>("FirstName")->GetText(), p.first);
    }

    // Stepping the first row (inactive) moves it to its neighbour in the cache, only that row,
    // and marks the multi; stepping back returns. At either end of the cache nothing moves.
    std::vector<std::string> cache;
    for (const auto& p : mPresets->GetPresetList())
        cache.push_back(p.mId.mName);
    const auto at = std::find(cache.begin(), cache.end(), "Alpha");
    ASSERT_NE(at, cache.end());
    const bool forward = at + 1 != cache.end();
    const std::string neighbour = forward ? *(at + 1) : *(at - 1);
    const char* there = forward ? "PresetMultiLoader_Button_next1" : "PresetMultiLoader_Button_previous1";
    const char* back = forward ? "PresetMultiLoader_Button_previous1" : "PresetMultiLoader_Button_next1";
    Click(*Get<Button>(there), false);
    EXPECT_EQ(Slots(), (std::vector<std::string>{neighbour, "Beta", "Duo"}));
    EXPECT_EQ(mPresets->GetCurrentPreset().mSingles[0].mName, neighbour);
    EXPECT_EQ(mPresets->GetModifiedMark(), "*");
    Click(*Get<Button>(back), false);
    EXPECT_EQ(Slots()[0], "Alpha");
    // Back to the first cached preset, where one more step back changes nothing.
    for (size_t i = 0; i < cache.size(); ++i)
        Click(*Get<Button>("PresetMultiLoader_Button_previous1"), false);
    EXPECT_EQ(Slots()[0], cache.front()) << "no wrap-around";
}

TEST_F(PresetWidgetsLayoutTest, APressedLiveMapSlotMakesItsRowTheListsCurrentOne)
{
    ASSERT_TRUE(Build(LiveMapNode(R"(nb-items="2*2" nb-comp="2" load-on-active="1")") +
                          R"(<presetloader title="Solo" mode="single" x="0" y="250" w="100" h="20"/>)",
                      ImageConstants()))
        << mLog.Count("rror");
    auto* map = Get<PresetLiveMapComponent>("LiveMap");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetRows().size(), 4u);
    EXPECT_EQ(Get<SmartComponent>("LiveMap_List_2_Item_2_Id")->GetText(), "4");
    auto* first = Get<SCList>("LiveMap_List_1");
    auto* second = Get<SCList>("LiveMap_List_2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // A press on the slot of list 2, item 2 (its menu answered with Gamma): that row is lit and
    // current in its list, the preset loads.
    MenuAnswer menu;
    menu.mText = "Gamma";
    auto* slot = Get<PresetLoaderComponent>("LiveMap_List_2_Item_2_Preset");
    const juce::MouseEvent press(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f},
                                 juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, slot, slot,
                                 juce::Time::getCurrentTime(), {5.0f, 5.0f}, juce::Time::getCurrentTime(), 1, false);
    slot->mouseDown(press);
    EXPECT_EQ(menu.mShown, 1);
    EXPECT_EQ(second->GetCurrentIndex(), 1);
    EXPECT_EQ(first->GetCurrentIndex(), -1) << "the other list keeps its own";
    std::vector<bool> lit;
    for (const auto& row : map->GetRows())
        lit.push_back(row.item->GetToggleState());
    EXPECT_EQ(lit, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(slot->GetPresetName(), "Gamma");
    EXPECT_EQ(mPresets->GetCurrentPreset().mId.mName, "Gamma");
    EXPECT_EQ(Get<SmartComponent>("LiveMap_List_2_Item_2_Mode")->GetText(), "Single");

    // A press dismissed in the menu still moves the current row.
    menu.mText.clear();
    auto* other = Get<PresetLoaderComponent>("LiveMap_List_1_Item_1_Preset");
    other->mouseDown(press.withNewPosition(juce::Point<float>(5.0f, 5.0f)));
    EXPECT_EQ(first->GetCurrentIndex(), 0);
    EXPECT_FALSE(first->SetCurrentIndex(2)) << "outside the list";
    EXPECT_EQ(first->GetCurrentIndex(), 0);

    // A single-only slot does not offer the multi; it takes a single.
    auto* solo = Get<PresetLoaderComponent>("Solo");
    ASSERT_NE(solo, nullptr);
    EXPECT_EQ(solo->GetMode(), static_cast<int>(kPresetSingle));
    EXPECT_EQ(solo->GetPresetName(), "Duo") << "the preset current when the editor was built";
    menu.mText = "Beta";
    solo->mouseDown(press);
    EXPECT_EQ(solo->GetPresetName(), "Beta");
    EXPECT_EQ(menu.mOffered, (std::set<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(mPresets->GetCurrentPreset().mId.mName, "Gamma") << "a slot alone never loads";
}

TEST_F(PresetWidgetsLayoutTest, BadAttributesOfThePresetWidgetsEndTheBuild)
{
    const struct {
        std::string components;
        const char* message; // null: builds
    } cases[] = {
        {LiveMapNode(R"(nb-items="4" nb-comp="2" param="Swell")"), nullptr},
        {LiveMapNode(R"(nb-items="4" nb-comp="2" param="NoSuchParameter")"),
         "Vst Parameter (id:NoSuchParameter,idx:4294967295) not defined for component LiveMap"},
        {LiveMapNode(R"(nb-items="4" nb-comp="2" load-on-active="yes")"), "Invalid argument for attribute"},
        {LiveMapNode(R"(nb-items="3" nb-comp="2")"), "should have 3 items, but only 4 has been defined"},
        {LiveMapNode(R"(nb-comp="2")"), "Attribute (nb-items) required not defined"},
        {R"(<presetmultiloader title="Multi" x="0" y="0" w="10" h="10"/>)",
         "Attribute (nb-child) required not defined"},
        {R"(<presetmultiloader title="Multi" nb-child="1" x="0" y="0" w="10" h="10"/>)",
         "The button has not been defined - PresetMultiLoader_Button_Single1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.components.substr(0, 90));
        mRoot = std::make_unique<SmartComponent>("Root");
        mBuilder = std::make_unique<JucedUIBuilder>(mPresets, mRoot.get(), mManager.get(), nullptr);
        mBuilder->SetDebugFlags(2);
        mLog.Clear();
        EXPECT_EQ(Build(c.components, ImageConstants()), c.message == nullptr);
        if (c.message != nullptr)
            EXPECT_GE(mLog.Count(c.message), 1u);
    }
}

} // namespace
