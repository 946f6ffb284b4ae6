// The modulation matrix: grid building and its checks, the column width, LEDs that follow the
// source parameters (recomputed from every slot), clicks that connect and disconnect inside
// edit gestures, the mode and block buttons, the row height slot, stripes and tooltips.
#include "jucetessolylib/src/widgets/Matrix.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include "basictools/CException.h"
#include "basictools/Resources.h"

#include <gtest/gtest.h>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Journal = std::vector<std::string>;

namespace {
// ItemValue divides by kItems - 1 and the sources are defined with this count, so both follow a
// change here. Literals such as "Item 4" and Set(0.7500) in the tests do not, and have to be
// changed by hand.
constexpr int kItems = 5; // "Item 0" (no source) and four lines
// Two slots of two ids each give a column four ids: the first column owns 0 to 3 and the next one
// 4 to 7. The ids pushed in the tests are worked out from this.
constexpr uint32_t kSlots = 2;

// LED images and the knob strip in a data folder of this test program.
void InstallImages()
{
    // A static local initialised by a lambda runs once per process, so all the panels share one
    // data folder and the search folders are set a single time, before the first Matrix is
    // constructed.
    static const bool installed = [] {
        const juce::File data = MakeTempFolder("matrix");
        const juce::File basics = data.getChildFile("bitmap/basics");
        basics.createDirectory();
        WritePng(MakeLampImage(Matrix::kCellSide, true, false), basics, "LEDOn.png");
        WritePng(MakeLampImage(Matrix::kCellSide, true, true), basics, "LEDHoverOn.png");
        WritePng(MakeLampImage(Matrix::kCellSide, false, false), basics, "LEDOff.png");
        WritePng(MakeLampImage(Matrix::kCellSide, false, true), basics, "LEDHoverOff.png");
        const juce::File knobs = data.getChildFile("bitmap/knobs");
        knobs.createDirectory();
        WritePng(MakeKnobStrip(Matrix::kKnobFrames, Matrix::kCellSide), knobs, "MatrixKnob.png");
        // The second argument is the data folder with a slash at its end, the root above the
        // bitmap/basics and bitmap/knobs folders filled just before.
        Tessoly::Resources::GetInstance()->InitSearchFolders(
            data.getChildFile("Zem V.so").getFullPathName().toStdString(), data.getFullPathName().toStdString() + "/");
        return true;
    }();
    (void)installed;
}

// Hands out an owning raw pointer, which the callers in MatrixPanel put into a unique_ptr at once.
// The images go in as on, hover on, off, hover off.
Button* MakeToggle(const std::string& name)
{
    return new Button(name, MakeStateImage(ButtonState::kOn, 20, 20), MakeStateImage(ButtonState::kHoverOn, 20, 20),
                      MakeStateImage(ButtonState::kOff, 20, 20), MakeStateImage(ButtonState::kHoverOff, 20, 20), true);
}

// A panel with the three mode buttons, one button per block and the matrix; blocks x columns,
// each column with kSlots slots whose ids count up from 0 (source, gain, source, gain, ...).
struct MatrixPanel : juce::Component {
    // Defines the parameters, then constructs the matrix on them, but leaves the cells to Build().
    // The source id of slot s in column c of block b is 2 * (slots * (columns * b + c) + s) and
    // its gain is one higher. With two blocks of one column and two slots, block 1 starts at 2 *
    // (2 * 1) = 4, which is the id ModeAndBlockButtons pushes.
    MatrixPanel(FakeParameterControllerGenerator& generator, int blocks, int columns, int width = 400, int height = 300,
                uint32_t slots = kSlots)
    {
        InstallImages();
        showUsed.reset(MakeToggle("ShowUsed"));
        expand.reset(MakeToggle("Expand"));
        clear.reset(MakeToggle("Clear"));
        std::vector<MatrixBlock> list;
        std::vector<uint32_t> ids;
        uint32_t id = 0;
        for (int b = 0; b < blocks; ++b) {
            blockButtons.emplace_back(MakeToggle("Block" + std::to_string(b)));
            // Block buttons start switched on, so a test that later reads false from one sees the
            // effect of a click on the matrix's buttons.
            blockButtons.back()->SetToggleState(true);
            MatrixBlock block{"B" + std::to_string(b), {}, blockButtons.back().get(), true};
            for (int c = 0; c < columns; ++c) {
                MatrixColumn column;
                column.mName = "C" + std::to_string(c);
                for (uint32_t s = 0; s < slots; ++s) {
                    // A source starts at 0.0, which is item 0, so a new panel has no connection
                    // and its slots are free until a test pushes a value.
                    generator.DefineDiscrete(id, kItems, 0.0f, "Src" + std::to_string(id));
                    column.mSourceIds.push_back(static_cast<int32_t>(id));
                    ids.push_back(id++);
                    generator.DefineContinuous(id, 0.5f, "Gain" + std::to_string(id));
                    column.mGainIds.push_back(static_cast<int32_t>(id));
                    ids.push_back(id++);
                }
                // One empty entry per slot is required: grid building throws when this count
                // differs from the number of slots, as the "missing cell entry" case shows.
                column.mSlotCells.assign(slots, nullptr);
                block.mColumns.push_back(column);
            }
            list.push_back(block);
        }
        // The matrix gets plain pointers to buttons that the panel owns, both here and inside the
        // blocks.
        matrix =
            std::make_unique<Matrix>("Mx", &generator, ids, slots, list, showUsed.get(), expand.get(), clear.get());
        addAndMakeVisible(*matrix);
        matrix->setBounds(0, 0, width, height);
        // The buttons in a row below the matrix.
        int x = 0;
        for (Button* button : {showUsed.get(), expand.get(), clear.get()}) {
            addAndMakeVisible(*button);
            // Buttons are 20 pixels wide and placed 25 apart, so they do not overlap and a click
            // at a centre reaches one button.
            button->setTopLeftPosition(x, height);
            x += 25;
        }
        for (auto& button : blockButtons) {
            addAndMakeVisible(*button);
            button->setTopLeftPosition(x, height);
            x += 25;
        }
        // The extra 20 pixels hold the button row. Without them the buttons would lie outside the
        // panel and the mouse could not reach them.
        setSize(width, height + 20);
    }
    // Kept apart from the constructor so that a test can look at labels and headers before the
    // cells exist, or copy the blocks and spoil them first.
    void Build() { matrix->InitAsynchronouslyAtTheEnd(); }
    std::unique_ptr<Button> showUsed, expand, clear;
    std::vector<std::unique_ptr<Button>> blockButtons;
    // Declared last and therefore destroyed first, while the buttons it points to still exist.
    std::unique_ptr<Matrix> matrix;
};

float ItemValue(int line) { return static_cast<float>(line) / (kItems - 1); }

// The generator is a fixture member while panels are locals of the test bodies, so each panel is
// gone before the generator it was built on.
class MatrixTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }
    // Plays a change coming from outside the GUI. Pumping right after it lets queued updates run,
    // so callers can check the widgets on the next line.
    void Push(uint32_t id, float value)
    {
        generator.PushChange(id, value);
        PumpMessages();
    }
    // Reads the switch's toggle state and not its pixels, so it also works for cells in hidden
    // blocks. The panel must be built and the line must lie in 1 to kItems - 1, because the result
    // of GetCell is used without a null check.
    static bool Lit(Matrix& m, uint32_t line, uint32_t block, uint32_t column)
    {
        return m.GetCell(line, block, column)->GetSwitch().GetToggleState();
    }
    FakeParameterControllerGenerator generator;
};
} // namespace

// Line labels and column headers are read before Build(), so they have to come from the
// constructor; the cells are looked up after it.
TEST_F(MatrixTest, BuildsOneCellPerLineAndColumn)
{
    MatrixPanel panel(generator, 2, 2);
    Matrix& m = *panel.matrix;
    ASSERT_EQ(m.GetLineLabels().size(), static_cast<size_t>(kItems - 1)) << "item 0 has no line";
    EXPECT_EQ(m.GetLineLabels()[0]->getName(), "Line1");
    EXPECT_EQ(m.GetLineLabels()[3]->GetText(), "Item 4");
    EXPECT_EQ(m.GetBlocks()[1].mColumns[0].mHeader->getName(), "ColumnB1_C0");
    panel.Build();
    // Lines count from 1 because item 0 has none, while blocks and columns count from 0.
    for (uint32_t line = 1; line < kItems; ++line)
        for (uint32_t b = 0; b < 2; ++b)
            for (uint32_t c = 0; c < 2; ++c)
                ASSERT_NE(m.GetCell(line, b, c), nullptr);
    EXPECT_EQ(m.GetCell(1, 0, 1)->getName(), "ConnectionWidgetB0_C1_Item 1");
    // kItems is one past the last line, and the lookup answers null there instead of failing.
    EXPECT_EQ(m.GetCell(kItems, 0, 0), nullptr);
}

// Each case spoils a copy of a valid block list and builds a second matrix from it, so one defect
// at a time is responsible for the result.
TEST_F(MatrixTest, GridBuildingRefusesBadColumns)
{
    // In "shared source", slot 0 of column 1 had source 4 and receives 2, which slot 1 of column 0
    // already uses. That is why the message names column 1, ModSrc 0 and Id 2.
    const struct {
        const char* name;
        std::function<void(MatrixBlock&)> spoil;
        // A null message marks a case that must build without an exception.
        const char* message;
    } cases[] = {
        {"shared source", [](MatrixBlock& b) { b.mColumns[1].mSourceIds[0] = b.mColumns[0].mSourceIds[1]; },
         "Matrix - Param already used. Block B0 - Column 1 C1 - ModSrc = 0 - Id 2"},
        {"missing slot", [](MatrixBlock& b) { b.mColumns[0].mSourceIds.pop_back(); },
         "Matrix - Nb parameters controlled for this column should be 2"},
        {"missing cell entry", [](MatrixBlock& b) { b.mColumns[0].mSlotCells.pop_back(); },
         "Matrix - Nb connections buttons for this column should be 2"},
        {"columns without parameters",
         [](MatrixBlock& b) {
             // All four sources become -1. They are equal to each other, so a duplicate check that
             // counted -1 as an id would throw here.
             for (auto& column : b.mColumns)
                 for (auto& id : column.mSourceIds)
                     id = -1;
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixPanel panel(generator, 1, 2);
        // Rebuild the matrix from spoiled blocks, with the same parameters.
        std::vector<MatrixBlock> blocks = panel.matrix->GetBlocks();
        c.spoil(blocks[0]);
        std::vector<uint32_t> ids;
        // One block of two columns, with two slots of two ids each, makes 8 parameters.
        for (uint32_t id = 0; id < 8; ++id)
            ids.push_back(id);
        // Constructed outside the try block: the refusal has to come from building the grid, not
        // from the constructor. The mode buttons may be null.
        Matrix m("Mx2", &generator, ids, kSlots, blocks, nullptr, nullptr, nullptr);
        if (c.message == nullptr) {
            EXPECT_NO_THROW(m.InitAsynchronouslyAtTheEnd()) << "-1 ids are never reported";
            continue;
        }
        try {
            m.InitAsynchronouslyAtTheEnd();
            ADD_FAILURE() << "no exception";
        } catch (const Tessoly::CException& e) {
            // A substring search leaves room for other text that the exception may carry around
            // the message.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The room left beside the line names is divided by the number of columns plus one, then limited.
// At width 81 one pixel is left and 1 / 11 is 0 in integers, so the lower limit of 1 applies.
TEST_F(MatrixTest, ColumnWidthFollowsTheMatrixWidth)
{
    const struct {
        int width, columns, expected;
    } cases[] = {
        {500, 20, 20}, // min(30, 420 / 21)
        {500, 10, 30}, // 420 / 11 = 38, above the maximum
        {50, 10, 30},  // narrower than the line names: not laid out yet, widest columns
        {81, 10, 1},   // one pixel of room: never a zero width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.columns));
        // A single slot per column keeps the parameter count low: 20 columns need 40 ids here
        // instead of 80.
        MatrixPanel panel(generator, 1, c.columns, c.width, 300, 1);
        EXPECT_NO_THROW(panel.Build());
        EXPECT_EQ(panel.matrix->GetColumnWidth(), c.expected);
    }
}

TEST_F(MatrixTest, LedsFollowEverySlotOfTheColumn)
{
    MatrixPanel panel(generator, 1, 2);
    panel.Build();
    Matrix& m = *panel.matrix;
    LogCapture log;
    Push(0, ItemValue(3)); // slot 0 of column 0 -> line 3
    EXPECT_TRUE(Lit(m, 3, 0, 0));
    // GetCurrentParamIndex is a position in the cell's own parameter list, so it is turned into an
    // id before it is compared with a gain.
    EXPECT_EQ(m.GetCell(3, 0, 0)->GetParamId(m.GetCell(3, 0, 0)->GetCurrentParamIndex()), 1u) << "edits gain 1";
    // Source 2 is slot 1 of the same column, and its gain is 3.
    Push(2, ItemValue(3)); // slot 1 connects the same line
    Push(0, ItemValue(1)); // slot 0 moves away: line 3 stays connected through slot 1
    EXPECT_TRUE(Lit(m, 3, 0, 0)) << "recomputed from all slots";
    EXPECT_EQ(m.GetCell(3, 0, 0)->GetParamId(m.GetCell(3, 0, 0)->GetCurrentParamIndex()), 3u) << "now edits gain 3";
    EXPECT_TRUE(Lit(m, 1, 0, 0));
    Push(2, 0.0f); // a preset frees the slot
    EXPECT_FALSE(Lit(m, 3, 0, 0));
    EXPECT_FALSE(Lit(m, 1, 0, 1)) << "other columns untouched";
    EXPECT_EQ(log.Count("| error"), 0u);
}

// With slot 0 taken, the click has to use slot 1, that is source 2 and gain 3. Once both slots are
// in use, a further click must change nothing.
TEST_F(MatrixTest, ClickOnAFreeLedConnectsTheFirstFreeSlotInOneGesture)
{
    MatrixPanel panel(generator, 1, 2);
    panel.Build();
    Matrix& m = *panel.matrix;
    // Needed before the click: the LED of a free cell does not answer hit tests until F3 is
    // pressed, and the press would go to the knob.
    m.HandleDisplayKey(juce::KeyPress::F3Key); // free cells show their LED
    TestWindow window(panel);
    InputDriver mouse(window);
    Push(0, ItemValue(2)); // slot 0 taken
    // Cleared after the push so that the journal holds just what the click causes.
    generator.ClearJournal();
    LogCapture log;
    mouse.Click(mouse.CentreOf(*m.GetCell(3, 0, 0)));
    // The source is written inside the knob's own gesture, which began on the gain it ends on.
    EXPECT_EQ(generator.Journal(false, true),
              (Journal{"3:Begin", "3:Learn(left)", "2:Begin", "2:Set(0.7500)", "2:End", "3:End"}));
    // Slots count from 0 in this message: 1 is the second slot.
    EXPECT_TRUE(log.Contains("Matrix - Modulation source 1 is free, update value to "));
    // The journal is compared before pumping, so the write has to happen during the click itself.
    // The LED is checked after the messages have run.
    PumpMessages();
    EXPECT_TRUE(Lit(m, 3, 0, 0));
    EXPECT_EQ(m.GetCell(3, 0, 0)->GetParamId(m.GetCell(3, 0, 0)->GetCurrentParamIndex()), 3u);

    // Every slot taken: the LED goes dark again and nothing is written.
    generator.ClearJournal();
    mouse.Pause();
    mouse.Click(mouse.CentreOf(*m.GetCell(4, 0, 0)));
    EXPECT_FALSE(Lit(m, 4, 0, 0));
    EXPECT_TRUE(log.Contains("Matrix - Button for column 0 and modsrc 2 is not existing."));
    for (const auto& call : generator.Calls())
        EXPECT_NE(call.kind, ControllerCall::Kind::kSetValueFromGui) << call.Text(true);
    // A click that connects nothing must still close each gesture it opened.
    EXPECT_EQ(generator.OpenGestures(), 0);
}

// Two slots hold the same line, so freeing one of them would leave the LED lit. The click has to
// write item 0 to both.
TEST_F(MatrixTest, PlainClickOnAConnectedKnobFreesEverySlotOfThatLine)
{
    MatrixPanel panel(generator, 1, 1);
    panel.Build();
    Matrix& m = *panel.matrix;
    TestWindow window(panel);
    InputDriver mouse(window);
    Push(0, ItemValue(2));
    Push(2, ItemValue(2));
    generator.ClearJournal();
    mouse.Click(mouse.CentreOf(*m.GetCell(2, 0, 0)));
    PumpMessages();
    Journal writes;
    // Keeps the calls on the two sources and drops those on the gains, which the knob makes for
    // its own click.
    for (const auto& call : generator.Calls())
        if (call.paramId == 0 || call.paramId == 2)
            writes.push_back(call.Text(true));
    // Each source gets a complete gesture of its own, in slot order, and the first is closed
    // before the second begins.
    EXPECT_EQ(writes, (Journal{"0:Begin", "0:Set(0.0000)", "0:End", "2:Begin", "2:Set(0.0000)", "2:End"}));
    EXPECT_FALSE(Lit(m, 2, 0, 0));
    EXPECT_EQ(generator.OpenGestures(), 0);
}

// The clicks build on each other: the state left by one is the start of the next, so the order of
// the steps cannot be changed freely.
TEST_F(MatrixTest, ModeAndBlockButtons)
{
    MatrixPanel panel(generator, 2, 1);
    panel.Build();
    Matrix& m = *panel.matrix;
    TestWindow window(panel);
    InputDriver mouse(window);
    auto click = [&](Button& button) {
        mouse.Pause();
        mouse.Click(mouse.CentreOf(button));
    };
    click(*panel.clear);
    // Negating the "or" demands that both blocks are hidden, not just one of them.
    EXPECT_FALSE(m.GetBlocks()[0].mVisible || m.GetBlocks()[1].mVisible);
    EXPECT_FALSE(panel.blockButtons[0]->GetToggleState());
    click(*panel.expand);
    EXPECT_TRUE(m.GetBlocks()[0].mVisible && m.GetBlocks()[1].mVisible);
    EXPECT_TRUE(panel.expand->GetToggleState());
    // Block 1 is visible after the expand click, so this click hides it. The view then matches
    // none of the modes, and all three mode buttons must be off.
    click(*panel.blockButtons[1]);
    EXPECT_FALSE(m.GetBlocks()[1].mVisible) << "only the clicked block changes";
    EXPECT_TRUE(m.GetBlocks()[0].mVisible);
    EXPECT_FALSE(panel.expand->GetToggleState() || panel.showUsed->GetToggleState() || panel.clear->GetToggleState());

    // Id 4 is the first source of block 1. Its cell has to follow the parameter while the block is
    // hidden, or "show used" would find nothing to show.
    Push(4, ItemValue(1)); // a lit cell in block 1 (hidden)
    click(*panel.showUsed);
    EXPECT_FALSE(m.GetBlocks()[0].mVisible);
    EXPECT_FALSE(panel.blockButtons[0]->GetToggleState());
    EXPECT_TRUE(m.GetBlocks()[1].mVisible);
    // Block 1 was switched off by the click above and stays so while the block is shown. After
    // this mode a button's state cannot be taken as the block's visibility.
    EXPECT_FALSE(panel.blockButtons[1]->GetToggleState()) << "a used block's button keeps its state";

    // A button deleted before the matrix is left alone from then on.
    panel.clear.reset();
    EXPECT_NO_THROW(click(*panel.expand));
}

// The value arrives as a double and is cut to whole pixels, 44.7 to 44. Converting -5.0, 1e12 or
// NAN straight to uint32_t is undefined in C++, so the limits have to be applied before the
// conversion.
TEST_F(MatrixTest, RowHeightSlotIsClamped)
{
    MatrixPanel panel(generator, 1, 1);
    panel.Build();
    Matrix& m = *panel.matrix;
    const struct {
        double value;
        uint32_t rowHeight;
    } cases[] = {{44.7, 44},
                 {0.3, Matrix::kMinLineDistance},
                 {-5.0, Matrix::kMinLineDistance},
                 {1e12, Matrix::kMaxLineDistance},
                 {NAN, Matrix::kMinLineDistance}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NO_THROW(m.SetLineDistance(c.value));
        EXPECT_EQ(m.GetLineDistance(), c.rowHeight);
        // The second label starts one row below the top, so its y position equals the row height
        // and shows that the layout was redone, not just the number stored.
        EXPECT_EQ(m.GetLineLabels()[1]->getY(), static_cast<int>(c.rowHeight));
    }
}

TEST_F(MatrixTest, StripesTooltipAndLook)
{
    MatrixPanel panel(generator, 2, 2, 400, 300);
    panel.Build();
    Matrix& m = *panel.matrix;
    TestWindow window(panel);
    // Draws the header alone into a transparent image and reads the middle of its width at half
    // the matrix height. Nothing lies behind the stripe there, so the pixel's alpha is that of the
    // stripe's colour.
    auto stripe = [&](uint32_t block, uint32_t column) {
        auto* header = m.GetBlocks()[block].mColumns[column].mHeader;
        const juce::Image shot = header->createComponentSnapshot(header->getLocalBounds(), true, 1.0f);
        return shot.getPixelAt(header->getWidth() / 2, 150);
    };
    const auto& colours = m.GetColours();
    EXPECT_EQ(stripe(0, 0).getAlpha(), colours[Matrix::kBlockEven].mColour.getAlpha());
    EXPECT_EQ(stripe(1, 0).getAlpha(), colours[Matrix::kBlockOdd].mColour.getAlpha());
    Push(0, ItemValue(1));
    Push(2, ItemValue(2)); // column (0, 0) full
    // JUCE stores ARGB pixels multiplied by their alpha, and rounding can move a translucent
    // colour by one step when it is read back.
    EXPECT_NEAR(stripe(0, 0).getRed(), colours[Matrix::kFull].mColour.getRed(), 1);

    // Hovering a connected cell names source, column and gain.
    InputDriver mouse(window);
    mouse.MoveTo(mouse.CentreOf(*m.GetCell(2, 0, 0)));
    EXPECT_TRUE(m.GetCurrentLine().isVisible() && m.GetCurrentColumn().isVisible());
    EXPECT_TRUE(m.GetTooltip().GetText().startsWith("Item 2 - C0 - ")) << m.GetTooltip().GetText();
    window.SaveSnapshot("matrix.png");
    mouse.LeaveWindow();
    EXPECT_FALSE(m.GetCurrentLine().isVisible());

    // F1 switches the palette: the odd row stripes become fully transparent.
    m.HandleDisplayKey(juce::KeyPress::F1Key);
    EXPECT_EQ(m.GetColours()[Matrix::kLineOdd].mColour.getAlpha(), 0);
    // The selector must offer one entry per palette colour, so a colour added to the enumeration
    // has to show up there too.
    EXPECT_EQ(m.GetColorSelector().GetColours().size(), static_cast<size_t>(Matrix::kColourCount));
    window.SaveSnapshot("matrix_grid.png");
}

// One LED is tested in both states by calling hitTest directly, and a real click shows where the
// mouse goes while the LED is hidden.
TEST_F(MatrixTest, FreeLedsAreHiddenAndUnhittableUntilF3)
{
    MatrixPanel panel(generator, 1, 1);
    panel.Build();
    Matrix& m = *panel.matrix;
    TestWindow window(panel);
    InputDriver mouse(window);
    LogCapture log;
    Button& led = m.GetCell(1, 0, 0)->GetSwitch();
    // hitTest takes coordinates relative to the LED itself, so its half width and height are used
    // and not a position in the window.
    const juce::Point<int> centre(led.getWidth() / 2, led.getHeight() / 2);
    EXPECT_FALSE(led.hitTest(centre.x, centre.y)) << "start state: no LED on free cells";
    // A press there reaches the knob: its release is a click with the switch off.
    mouse.Click(mouse.CentreOf(*m.GetCell(1, 0, 0)));
    EXPECT_TRUE(log.Contains("Matrix - Deactivate button for block 0 column 0 and item 0"));
    // No slot holds this line, so there is nothing to free and not a single parameter may be
    // written.
    for (const auto& call : generator.Calls())
        EXPECT_NE(call.kind, ControllerCall::Kind::kSetValueFromGui) << "nothing freed, nothing connected";
    m.HandleDisplayKey(juce::KeyPress::F3Key);
    EXPECT_TRUE(m.GetDisplayButton());
    EXPECT_TRUE(led.hitTest(centre.x, centre.y));
    // Block headers are shown at the start, so the first F2 turns them off, and the log prints the
    // new state as 0.
    m.HandleDisplayKey(juce::KeyPress::F2Key);
    EXPECT_FALSE(m.GetDisplayBlockHeader());
    EXPECT_TRUE(log.Contains("Matrix - Press key - Display block header : 0"));
}
