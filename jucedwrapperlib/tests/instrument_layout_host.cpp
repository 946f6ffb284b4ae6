// The built module with the instrument's real layout "Zem V_gui.xml" in our X11 host: it opens
// at the layout's size, builds its whole tree and paints all of it, a real pointer (XTest) turns pages and plays a
// drawbar, and host automation repaints the drawbar it moves and nothing else.
#include "harness/EditorBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

using namespace Steinberg;
using EditorTest::Point;
using Edit = Tessoly::Vst3::Host::ComponentHandler::Edit;

namespace {

// From the content description.
constexpr Vst::ParamID kUpperFt1 = 24;
constexpr Vst::ParamID kFxType = 69;
constexpr int kFxTypeItems = 7;
constexpr int kFlangerItem = 1;
// From the layout: where the page tabs and the flanger selector sit, and the first upper
// drawbar (page (34, 100) + drawbar (14, 36), 36 x 260).
constexpr Point kOrganTab{96, 78};
constexpr Point kEffectsTab{228, 78};
constexpr Point kFlangerSelector{188, 148};
constexpr int kDrawbarX = 48;
constexpr int kDrawbarY = 136;
constexpr int kDrawbarWidth = 36;
constexpr int kDrawbarHeight = 260;
constexpr uint32_t kUnpainted = 0xff00ff; // the host window's own background

class InstrumentHostTest : public EditorTest::InstrumentEditorTest {
protected:
    // Pressed at `from`, moved down by `dy` in a few steps, released.
    void PullDown(Point from, int dy)
    {
        constexpr int kSteps = 5;
        EditorTest::HostWindow& window = mEditor->Window();
        window.MovePointer(from.x, from.y);
        mEditor->Frame().Pump(50);
        window.PressButton(true);
        mEditor->Frame().Pump(50);
        for (int i = 1; i <= kSteps; ++i) {
            window.MovePointer(from.x, from.y + dy * i / kSteps);
            mEditor->Frame().Pump(30);
        }
        window.PressButton(false);
        mEditor->Frame().Pump(200);
    }

    std::set<Vst::ParamID> PerformedIds() const
    {
        std::set<Vst::ParamID> ids;
        for (const Edit& e : mEditor->Plugin().mHandler.Edits())
            if (e.kind == Edit::Kind::kPerform)
                ids.insert(e.id);
        return ids;
    }
};

TEST_F(InstrumentHostTest, OpensAtTheLayoutSizeAndPaintsAllOfIt)
{
    ViewRect size;
    ASSERT_EQ(mEditor->View()->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), kLayoutWidth);
    EXPECT_EQ(size.getHeight(), kLayoutHeight);
    // A build that ends without a failure writes the tree it built into the state file (the
    // log, which the build floods with a line per node, may drop lines).
    const std::string state = EditorTest::DataFolder() + "/uistate.xml";
    std::filesystem::remove(state);
    mEditor->CloseEditor();
    ASSERT_EQ(mEditor->OpenEditor(), kResultOk);
    mEditor->Frame().Pump(500);
    std::ifstream in(state);
    const std::string tree((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* name : {"\"UpperDrawbar8\"", "\"SpeakerPageAmp\"", "\"MidiBassTransposeCombo\"", "\"AboutPanel\""})
        EXPECT_NE(tree.find(name), std::string::npos) << name << " is not in the built tree";

    std::filesystem::create_directories(ZEM_TEST_OUTPUT_DIR);
    const std::string shot = std::string(ZEM_TEST_OUTPUT_DIR) + "/instrument_editor_in_host.png";
    EXPECT_TRUE(mEditor->Window().SaveScreenshot(shot));
    int w = 0;
    int h = 0;
    const std::vector<uint32_t> pixels = mEditor->Window().Capture(w, h);
    ASSERT_EQ(w, kLayoutWidth);
    ASSERT_EQ(h, kLayoutHeight);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kUnpainted), 0) << "unpainted parts: " << shot;
}

TEST_F(InstrumentHostTest, ARealPointerTurnsPagesAndPlaysTheInstrument)
{
    mEditor->Plugin().mHandler.Clear();
    Click(kEffectsTab);
    Click(kFlangerSelector);
    EXPECT_EQ(PerformedIds(), std::set<Vst::ParamID>{kFxType});
    EXPECT_NEAR(mEditor->Plugin().mController->getParamNormalized(kFxType),
                static_cast<double>(kFlangerItem) / (kFxTypeItems - 1), 1e-6);

    mEditor->Plugin().mHandler.Clear();
    Click(kOrganTab);
    // A press alone leaves the drawbar; taken at its rail and pulled towards the player, it
    // comes out fully.
    Click({kDrawbarX + kDrawbarWidth / 2, kDrawbarY + 5});
    EXPECT_EQ(PerformedIds(), std::set<Vst::ParamID>{});
    PullDown({kDrawbarX + kDrawbarWidth / 2, kDrawbarY + 5}, 200);
    EXPECT_EQ(PerformedIds(), std::set<Vst::ParamID>{kUpperFt1});
    EXPECT_EQ(mEditor->Plugin().mController->getParamNormalized(kUpperFt1), 1.0);
}

// Opening, closing and moving the editor write no parameter, whatever the pointer does around
// it: resting on a drawbar, a button held down while the window maps and dragged on, entering
// and leaving before the first paint. Afterwards a real pull still plays the drawbar.
TEST_F(InstrumentHostTest, OpeningClosingAndMovingTheEditorWriteNothing)
{
    const Point onDrawbar{kDrawbarX + kDrawbarWidth / 2, kDrawbarY + 40};
    const Point outside{kLayoutWidth + 20, kLayoutHeight / 2};
    EditorTest::HostWindow& window = mEditor->Window();
    auto& controller = *mEditor->Plugin().mController;
    const double level = controller.getParamNormalized(kUpperFt1);
    auto reopen = [&] {
        mEditor->CloseEditor();
        mEditor->Frame().Pump(100);
        ASSERT_EQ(mEditor->OpenEditor(), kResultOk);
    };
    struct Case {
        const char* name;
        std::function<void()> play;
    };
    const Case cases[] = {
        {"the pointer resting on a drawbar",
         [&] {
             window.MovePointer(onDrawbar.x, onDrawbar.y);
             mEditor->Frame().Pump(100);
             reopen();
             mEditor->Frame().Pump(400);
             for (const Point at : {Point{30, 20}, Point{0, 0}}) {
                 window.Move(at.x, at.y);
                 mEditor->Frame().Pump(150);
             }
         }},
        {"a button held while the window maps, then dragged",
         [&] {
             window.MovePointer(onDrawbar.x, onDrawbar.y);
             mEditor->CloseEditor();
             mEditor->Frame().Pump(100);
             window.PressButton(true);
             ASSERT_EQ(mEditor->OpenEditor(), kResultOk);
             mEditor->Frame().Pump(300);
             for (int dy = 20; dy <= 100; dy += 20) {
                 window.MovePointer(onDrawbar.x, onDrawbar.y + dy);
                 mEditor->Frame().Pump(40);
             }
             window.PressButton(false);
             mEditor->Frame().Pump(200);
         }},
        {"entering and leaving before the first paint",
         [&] {
             window.MovePointer(outside.x, outside.y);
             mEditor->Frame().Pump(100);
             reopen();
             for (int i = 0; i < 3; ++i) {
                 window.MovePointer(onDrawbar.x, onDrawbar.y);
                 window.MovePointer(outside.x, outside.y);
             }
             window.MovePointer(onDrawbar.x, onDrawbar.y);
             mEditor->Frame().Pump(400);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mEditor->Plugin().mHandler.Clear();
        c.play();
        EXPECT_TRUE(mEditor->Plugin().mHandler.Edits().empty())
            << mEditor->Plugin().mHandler.Edits().size() << " edits, the first of parameter "
            << mEditor->Plugin().mHandler.Edits().front().id;
        EXPECT_EQ(controller.getParamNormalized(kUpperFt1), level);
    }
    mEditor->Plugin().mHandler.Clear();
    PullDown({kDrawbarX + kDrawbarWidth / 2, kDrawbarY + 5}, 60);
    EXPECT_EQ(PerformedIds(), std::set<Vst::ParamID>{kUpperFt1}) << "the editor no longer takes a real pull";
}

TEST_F(InstrumentHostTest, HostAutomationRepaintsOnlyTheDrawbarItMoves)
{
    ASSERT_EQ(mEditor->Plugin().mController->setParamNormalized(kUpperFt1, 1.0), kResultOk);
    mEditor->Frame().Pump(400);
    int w = 0;
    int h = 0;
    const std::vector<uint32_t> before = mEditor->Window().Capture(w, h);
    ASSERT_EQ(mEditor->Plugin().mController->setParamNormalized(kUpperFt1, 0.0), kResultOk);
    mEditor->Frame().Pump(400);
    const std::vector<uint32_t> after = mEditor->Window().Capture(w, h);
    ASSERT_EQ(before.size(), after.size());
    size_t changed = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            if (before[i] == after[i])
                continue;
            ++changed;
            EXPECT_TRUE(x >= kDrawbarX && x < kDrawbarX + kDrawbarWidth && y >= kDrawbarY &&
                        y < kDrawbarY + kDrawbarHeight)
                << "pixel (" << x << ", " << y << ") changed outside the drawbar";
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(changed, 500u) << "the drawbar did not move";
}

} // namespace
