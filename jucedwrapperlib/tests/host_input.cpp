// The test layout in the built bundle's editor, driven as a musician would: it builds in
// strict mode, a real pointer drag on the knob is one edit for the host, and host automation
// moves the knob once the host's loop runs.
#include "harness/EditorBundle.h"

#include "tools/imagegen/ImageCodes.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Steinberg;
using EditorTest::EditorInstance;
using Edit = Tessoly::Vst3::Host::ComponentHandler::Edit;

namespace {

// From the content description and the test layout.
constexpr Vst::ParamID kSwell = 68;
constexpr int kLayoutWidth = 480;
constexpr int kLayoutHeight = 620;
// The count the module's log must report after parsing; it changes whenever the test layout gains
// or loses a component.
constexpr int kLayoutComponents = 43;
// The swell knob's centre in the editor: panel (16, 40) + knob (16, 16) + half its 32 pixels.
constexpr int kKnobX = 48;
constexpr int kKnobY = 72;

// Drops the alpha byte so that a strip colour can be compared with a captured pixel, which has
// none.
uint32_t Rgb(uint32_t argb) { return argb & 0xffffffu; }

class InputTest : public EditorTest::FactoryTest {
protected:
    void SetUp() override
    {
        FactoryTest::SetUp();
        if (HasFatalFailure())
            return;
        // The editor is created but not opened, so a test can first clear files or note the log's
        // size.
        mEditor = std::make_unique<EditorInstance>(mFactory, kLayoutWidth, kLayoutHeight);
        ASSERT_TRUE(mEditor->Ok());
    }
    void TearDown() override
    {
        // The instance came from the factory and is ended before the base class releases it.
        mEditor.reset();
        FactoryTest::TearDown();
    }

    uint32_t PixelAt(int x, int y)
    {
        int w = 0;
        int h = 0;
        const std::vector<uint32_t> pixels = mEditor->Window().Capture(w, h);
        // A point right of or below the window reads as 0. Otherwise the index is row times width
        // plus column: (48, 72) in a window 480 wide is 72 * 480 + 48 = 34608.
        return x < w && y < h ? pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] : 0;
    }

    std::unique_ptr<EditorInstance> mEditor;
};

TEST_F(InputTest, LayoutBuildsStrictlyAndWritesItsState)
{
    const std::string state = EditorTest::DataFolder() + "/uistate.xml";
    // A state file left by an earlier test would satisfy the check below, so it is removed before
    // the editor opens.
    std::filesystem::remove(state);
    // Taken before opening, so that only lines logged by this editor are counted.
    const size_t offset = EditorTest::LogSize();
    ASSERT_EQ(mEditor->OpenEditor(), kResultOk);
    ViewRect size;
    ASSERT_EQ(mEditor->View()->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), kLayoutWidth);
    EXPECT_EQ(size.getHeight(), kLayoutHeight);
    mEditor->Frame().Pump(200);

    const std::string log = EditorTest::ReadLog(offset);
    EXPECT_EQ(EditorTest::Count(log, "[XML] Error"), 0u) << log;
    EXPECT_EQ(EditorTest::Count(log, "[XML] Parse file OK. (" + std::to_string(kLayoutComponents) + " Components)"), 1u)
        << log;
    EXPECT_TRUE(std::filesystem::exists(state));

    std::filesystem::create_directories(ZEM_TEST_OUTPUT_DIR);
    EXPECT_TRUE(mEditor->Window().SaveScreenshot(std::string(ZEM_TEST_OUTPUT_DIR) + "/test_layout.png"));
}

TEST_F(InputTest, APointerDragOnTheKnobIsOneEdit)
{
    ASSERT_EQ(mEditor->OpenEditor(), kResultOk);
    // A known low start leaves the upward drag room to raise the value.
    ASSERT_EQ(mEditor->Plugin().mController->setParamNormalized(kSwell, 0.2), kResultOk);
    mEditor->Frame().Pump(300);
    // Cleared after the pump, so that anything the set-up reported is not taken for part of the
    // drag.
    mEditor->Plugin().mHandler.Clear();

    EditorTest::HostWindow& window = mEditor->Window();
    window.MovePointer(kKnobX, kKnobY);
    mEditor->Frame().Pump(50);
    window.PressButton(true);
    mEditor->Frame().Pump(50);
    constexpr int kSteps = 10;
    constexpr int kStepPixels = 8;
    for (int i = 1; i <= kSteps; ++i) {
        // Smaller y is further up. The targets run from 64 down to 72 - 10 * 8 = -8, just above
        // the window; X keeps sending motion to the client that received the press until the
        // button is released.
        window.MovePointer(kKnobX, kKnobY - i * kStepPixels);
        mEditor->Frame().Pump(30);
    }
    window.PressButton(false);
    mEditor->Frame().Pump(100);

    std::vector<Edit> edits;
    // Edits of other parameters are left out, so the order and counts below concern the knob
    // alone.
    for (const Edit& e : mEditor->Plugin().mHandler.Edits())
        if (e.id == kSwell)
            edits.push_back(e);
    // Stops the test before front() and back() could be called on an empty list.
    ASSERT_GE(edits.size(), 4u);
    EXPECT_EQ(edits.front().kind, Edit::Kind::kBegin);
    EXPECT_EQ(edits.back().kind, Edit::Kind::kEnd);
    size_t begins = 0;
    size_t ends = 0;
    size_t performs = 0;
    // Starts at the value set above, so the first performed edit may not fall below it either.
    double last = 0.2;
    for (const Edit& e : edits) {
        begins += e.kind == Edit::Kind::kBegin ? 1 : 0;
        ends += e.kind == Edit::Kind::kEnd ? 1 : 0;
        if (e.kind == Edit::Kind::kPerform) {
            ++performs;
            EXPECT_GE(e.value, last) << "an upward drag raises the value";
            last = e.value;
        }
    }
    EXPECT_EQ(begins, 1u);
    EXPECT_EQ(ends, 1u);
    EXPECT_GE(performs, 3u);
    EXPECT_GT(last, 0.4);
    // The controller must end on the value the host was last told, or the two would disagree after
    // the drag.
    EXPECT_NEAR(mEditor->Plugin().mController->getParamNormalized(kSwell), last, 1e-6);
}

TEST_F(InputTest, HostAutomationMovesTheKnobOnceTheLoopRuns)
{
    using Tessoly::ImageGen::FrameColour;
    using Tessoly::ImageGen::kTestStripFrames;
    ASSERT_EQ(mEditor->OpenEditor(), kResultOk);
    ASSERT_EQ(mEditor->Plugin().mController->setParamNormalized(kSwell, 0.0), kResultOk);
    mEditor->Frame().Pump(300);
    // The knob is drawn from a strip with one colour per frame, so a single pixel at its centre
    // tells which frame is shown: frame 0 for the value 0.
    EXPECT_EQ(PixelAt(kKnobX, kKnobY), Rgb(FrameColour(0)));

    ASSERT_EQ(mEditor->Plugin().mController->setParamNormalized(kSwell, 1.0), kResultOk);
    // Read without a pump in between: the new value is set, but the old frame must still be on
    // screen.
    EXPECT_EQ(PixelAt(kKnobX, kKnobY), Rgb(FrameColour(0))) << "nothing moves before the loop runs";
    mEditor->Frame().Pump(300);
    // The value 1 selects the last frame, whose index is one less than the frame count.
    EXPECT_EQ(PixelAt(kKnobX, kKnobY), Rgb(FrameColour(kTestStripFrames - 1)));
}

} // namespace
