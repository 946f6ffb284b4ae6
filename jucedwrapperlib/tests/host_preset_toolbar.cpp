// The built module with the instrument's real layout in our X11 host, its factory presets in
// the bundle: a real pointer (XTest) opens the preset toolbar's bank menu and picks a factory
// preset through its submenus, which gives the plug-in's parameters that preset's stored values
// and changes the preset name the toolbar shows, which gets its modified mark from an edit and
// not from the host handing back a value it holds; "AS..." saves the sound as a user preset under
// the bundle's "preset/User", with the name the dialog proposes. The preset files are read back
// with the preset library's own reader.
#include "harness/EditorBundle.h"

#include "jucetessolylib/src/Preset/PresetFolderScan.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

using namespace Steinberg;
namespace fs = std::filesystem;

namespace {

// The toolbar sits at (210, 11) in the layout; its buttons are 28 high from y 2.
constexpr int kToolbarX = 210;
constexpr int kButtonY = 11 + 2 + 14;
constexpr int kBankButtonX = kToolbarX + 2 + 37;
constexpr int kPresetButtonLeft = kToolbarX + 138;
constexpr int kPresetButtonWidth = 112;
constexpr int kSaveAsButtonX = kToolbarX + 382 + 22;
// The first row of a menu window, below its top edge.
constexpr int kFirstRowOffset = 12;
// The height of a menu row in the look-and-feel.
constexpr int kMenuRowHeight = 22;

struct Rect {
    int x, y, w, h;
};

fs::path Contents() { return fs::path(EditorTest::ModulePath()).parent_path().parent_path(); }
// Where the plug-in writes user presets: the product's folder of the data folder.
fs::path UserPresets() { return fs::path(EditorTest::DataFolder()) / "Zem V" / "preset" / "User"; }

// Mapped top-level windows other than `except`, in stacking order (last = topmost).
std::vector<std::pair<Window, Rect>> TopLevels(Display* display, Window except)
{
    std::vector<std::pair<Window, Rect>> out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return out;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (children[i] == except || XGetWindowAttributes(display, children[i], &a) == 0 || a.map_state != IsViewable)
            continue;
        out.push_back({children[i], {a.x, a.y, a.width, a.height}});
    }
    if (children != nullptr)
        XFree(children);
    return out;
}

// A person's hand on a display connection of its own: it acts while the editor's thread sits
// in the modal loops of menus and dialogs. Coordinates are the screen's.
class Hand {
public:
    explicit Hand(Window except) : mDisplay(XOpenDisplay(nullptr)), mExcept(except) {}
    ~Hand()
    {
        if (mDisplay != nullptr)
            XCloseDisplay(mDisplay);
    }
    bool Ok() const { return mDisplay != nullptr; }
    void Move(int x, int y)
    {
        XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), x, y, CurrentTime);
        XFlush(mDisplay);
        Wait(150);
    }
    void Click(int x, int y)
    {
        Move(x, y);
        XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
        XFlush(mDisplay);
        Wait(60);
        XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
        XFlush(mDisplay);
        Wait(300);
    }
    std::set<Window> Known()
    {
        std::set<Window> known;
        for (const auto& [w, r] : TopLevels(mDisplay, mExcept))
            known.insert(w);
        return known;
    }
    // The topmost window that is not in `known`, waiting up to two seconds for it.
    bool NewWindow(const std::set<Window>& known, Rect& rect)
    {
        for (int tries = 0; tries < 40; ++tries) {
            const auto windows = TopLevels(mDisplay, mExcept);
            for (auto it = windows.rbegin(); it != windows.rend(); ++it)
                if (known.count(it->first) == 0) {
                    rect = it->second;
                    return true;
                }
            Wait(50);
        }
        return false;
    }
    static void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    ::Display* mDisplay;
    Window mExcept;
};

class PresetToolbarHostTest : public EditorTest::InstrumentEditorTest {
protected:
    // The factory presets lie in the bundle before the module loads.
    void SetUp() override
    {
        EditorTest::ModulePath(mLayout);
        const fs::path factory = fs::path(ZEM_BUNDLE_DIR).parent_path() / "preset" / "Factory";
        ASSERT_TRUE(fs::exists(factory)) << factory << ": the factory presets are built with the bundle";
        fs::create_directories(Contents() / "preset");
        fs::copy(factory, Contents() / "preset" / "Factory",
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        InstrumentEditorTest::SetUp();
        if (HasFatalFailure())
            return;
        ::Display* display = reinterpret_cast<::Display*>(mEditor->Window().GetDisplay());
        Window child = 0;
        XTranslateCoordinates(display, mEditor->Window().GetWindow(), DefaultRootWindow(display), 0, 0, &mOriginX,
                              &mOriginY, &child);
    }
    // Runs `script` on a hand of its own while this thread keeps the editor's loop turning.
    bool Play(const std::function<bool(Hand&)>& script)
    {
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread player([&] {
            Hand hand(mEditor->Window().GetWindow());
            ok = hand.Ok() && script(hand);
            done = true;
        });
        mEditor->Frame().PumpUntil([&] { return done.load(); }, 20000);
        player.join();
        mEditor->Frame().Pump(300);
        return ok;
    }
    std::vector<double> Values()
    {
        std::vector<double> values;
        auto* controller = mEditor->Plugin().mController;
        for (int32 i = 0; i < controller->getParameterCount(); ++i) {
            Vst::ParameterInfo info;
            controller->getParameterInfo(i, info);
            values.push_back(controller->getParamNormalized(info.id));
        }
        return values;
    }
    // The controller's value of the parameter of that title, or -1 (and the test failed).
    double ValueOf(const std::string& title)
    {
        const Vst::ParamID id = IdOf(title);
        return id == Vst::kNoParamId ? -1.0 : Controller()->getParamNormalized(id);
    }
    // The presets on disk: the bundle's factory presets and the user's.
    static Tessoly::JuceTessolyLib::PresetList Stored()
    {
        Tessoly::JuceTessolyLib::PresetList list;
        Tessoly::JuceTessolyLib::CollectPresetsFromFiles((Contents() / "preset").string(), list);
        Tessoly::JuceTessolyLib::CollectPresetsFromFiles(UserPresets().parent_path().string(), list);
        return list;
    }
    std::vector<uint32_t> PresetButtonPixels()
    {
        int w = 0, h = 0;
        const std::vector<uint32_t> all = mEditor->Window().Capture(w, h);
        std::vector<uint32_t> out;
        for (int y = 13; y < 41; ++y)
            for (int x = kPresetButtonLeft; x < kPresetButtonLeft + kPresetButtonWidth; ++x)
                out.push_back(all[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]);
        return out;
    }

    int mOriginX = 0;
    int mOriginY = 0;
};

TEST_F(PresetToolbarHostTest, AFactoryPresetChosenFromTheBankMenuIsLoadedAndSavedAsAUserPreset)
{
    const std::vector<double> before = Values();
    const std::vector<uint32_t> nameBefore = PresetButtonPixels();
    const size_t logStart = EditorTest::LogSize();
    const int ox = mOriginX;
    const int oy = mOriginY;

    // Bank menu > "All Banks" > "All Types" > the second preset by name.
    std::string failure;
    const bool chosen = Play([&](Hand& hand) {
        std::set<Window> known = hand.Known();
        hand.Click(ox + kBankButtonX, oy + kButtonY);
        Rect banks{}, types{}, presets{};
        if (!hand.NewWindow(known, banks))
            return (failure = "the bank menu did not open"), false;
        known = hand.Known();
        hand.Move(banks.x + banks.w / 2, banks.y + kFirstRowOffset);
        hand.Move(banks.x + banks.w - 6, banks.y + kFirstRowOffset);
        if (!hand.NewWindow(known, types))
            return (failure = "the All Banks submenu did not open"), false;
        known = hand.Known();
        hand.Move(types.x + 10, types.y + kFirstRowOffset);
        hand.Move(types.x + types.w - 6, types.y + kFirstRowOffset);
        if (!hand.NewWindow(known, presets))
            return (failure = "the All Types submenu did not open"), false;
        hand.Move(presets.x + 10, presets.y + kFirstRowOffset);
        hand.Click(presets.x + presets.w / 2, presets.y + kFirstRowOffset + kMenuRowHeight);
        return true;
    });
    ASSERT_TRUE(chosen) << failure;
    // Read before the preset library runs in this process: its own log engine shares the file.
    const std::string log = EditorTest::ReadLog(logStart);
    // The second of all presets by name, as the All Banks / All Types view sorts them.
    const Tessoly::JuceTessolyLib::PresetList factory = Stored();
    std::vector<Tessoly::JuceTessolyLib::PresetData> all(factory.begin(), factory.end());
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.mId.mName < b.mId.mName; });
    ASSERT_GE(all.size(), 2u);
    const Tessoly::JuceTessolyLib::PresetData chosenPreset = all[1];
    EXPECT_EQ(EditorTest::Count(log, "presetselected on popupmenu : Name [ " + chosenPreset.mId.mName + " ] - Bank [ " +
                                         chosenPreset.mId.mBank + " ]"),
              1u)
        << log;
    EXPECT_NE(Values(), before) << "the chosen preset changes the parameters";
    ASSERT_FALSE(chosenPreset.mHostValues.empty());
    for (const auto& [name, value] : chosenPreset.mHostValues)
        EXPECT_NEAR(ValueOf(name), value, 1e-6) << name << " holds the stored value";
    EXPECT_NE(PresetButtonPixels(), nameBefore) << "the toolbar shows the new name";
    // The modified mark: a host handing back the value it holds leaves the name as it is, one
    // edit adds the mark.
    auto* controller = mEditor->Plugin().mController;
    const std::string edited = "Swell";
    const Vst::ParamID id = IdOf(edited);
    ASSERT_NE(id, Vst::kNoParamId);
    const std::vector<uint32_t> shown = PresetButtonPixels();
    controller->setParamNormalized(id, controller->getParamNormalized(id));
    mEditor->Frame().Pump(300);
    EXPECT_EQ(PresetButtonPixels(), shown) << "no mark for a value that did not change";
    const double editedValue = chosenPreset.mHostValues.at(edited) < 0.5 ? 0.875 : 0.125;
    controller->setParamNormalized(id, editedValue);
    mEditor->Frame().Pump(300);
    EXPECT_NE(PresetButtonPixels(), shown) << "the mark after an edit";
    fs::create_directories(ZEM_TEST_OUTPUT_DIR);
    EXPECT_TRUE(mEditor->Window().SaveScreenshot(std::string(ZEM_TEST_OUTPUT_DIR) + "/preset_toolbar_in_host.png"));

    // "AS...": the dialog proposes a free name in bank "Default"; Ok saves it.
    const bool saved = Play([&](Hand& hand) {
        const std::set<Window> known = hand.Known();
        hand.Click(ox + kSaveAsButtonX, oy + kButtonY);
        Rect dialog{};
        if (!hand.NewWindow(known, dialog))
            return (failure = "the save dialog did not open"), false;
        hand.Wait(300);
        hand.Click(dialog.x + dialog.w - 62, dialog.y + dialog.h - 17);
        return true;
    });
    ASSERT_TRUE(saved) << failure;
    // One file in the data folder (the bundle is only read), under the name the dialog proposed,
    // holding the sound and the chosen type.
    EXPECT_FALSE(fs::exists(Contents() / "preset" / "User"));
    const fs::path user = UserPresets() / "Default";
    ASSERT_TRUE(fs::is_directory(user)) << user;
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(user))
        files.push_back(entry.path().filename().string());
    const std::string savedName = chosenPreset.mId.mName + "_1";
    EXPECT_EQ(files, std::vector<std::string>{savedName});
    Tessoly::JuceTessolyLib::PresetData stored;
    ASSERT_TRUE(Stored().Find("Default", savedName, stored));
    EXPECT_FALSE(stored.mId.mIsFactory);
    EXPECT_EQ(stored.mId.mType, chosenPreset.mId.mType);
    ASSERT_EQ(stored.mHostValues.size(), chosenPreset.mHostValues.size());
    for (const auto& [name, value] : chosenPreset.mHostValues)
        EXPECT_NEAR(stored.mHostValues.at(name), name == edited ? editedValue : value, 1e-6) << name;
    EXPECT_EQ(stored.mInternalValues, chosenPreset.mInternalValues);
}

} // namespace
