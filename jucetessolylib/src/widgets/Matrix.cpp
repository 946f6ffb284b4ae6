/*
 * Draws a grid that connects sources (lines) to the columns of several blocks, and keeps it in
 * step with the parameters behind it. A column has a fixed number of slots, and a slot pairs a
 * source parameter, whose value picks the line, with a gain parameter. Parameter changes enter
 * through UpdateFromParameter and end in RefreshColumn, which works out the slot cells and the lit
 * LEDs again; clicks go the other way, through ClickCell to WriteSource. The constructor makes
 * headers and labels, but the cells exist only after InitAsynchronouslyAtTheEnd. UpdateLayout must
 * follow a change of block visibility, since positions depend on the visible columns.
 */
#include "jucetessolylib/src/widgets/Matrix.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/TessolyImageManager.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"
#include "jucetessolylib/src/widgets/EditGesture.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/IndexConversions.h"
#include "basictools/math/MappingTools.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace Tessoly {
namespace JuceTessolyLib {

using DeclarativeUI::SmartComponent;

namespace {
constexpr const char* kGui = "gui";
constexpr const char* kLedOn = "bitmap/basics/LEDOn.png";
constexpr const char* kLedHoverOn = "bitmap/basics/LEDHoverOn.png";
constexpr const char* kLedOff = "bitmap/basics/LEDOff.png";
constexpr const char* kLedHoverOff = "bitmap/basics/LEDHoverOff.png";
constexpr const char* kTextIndent = "    ";
constexpr float kHeaderCorner = 8.0f;
constexpr float kBandCorner = 10.0f;
constexpr float kGridThickness = 0.5f;
constexpr int kViewportScrollbarRoom = 10;
// The four values are JUCE Justification flags: 33 is left (1) plus vertically centred (32), 9 is
// left (1) plus top (8). 32 and 4 set one axis only, vertical and horizontal centring.
constexpr int kJustifyCentredLeft = 33;
constexpr int kJustifyLeftCentred = 32;
constexpr int kJustifyTopLeft = 9;
constexpr int kJustifyCentred = 4;
// As a signed 32-bit number this has the value -1, which is how the columns' int32_t id lists mark
// a slot without a parameter.
constexpr uint32_t kNoId = 0xFFFFFFFFu;

// One colour role with two hex strings. BuildColourTable takes the grid string while the grid
// lines are shown and the plain one otherwise.
struct Palette {
    const char* name;
    const char* plain;
    const char* grid;
};
// Entries are found by position, not by name: BuildColourTable copies them in this order and the
// drawing code indexes the result with constants such as kFull or kGrid. Moving a row recolours
// other parts of the matrix.
constexpr Palette kPalette[Matrix::kColourCount] = {
    {"Full", "d4ea0000", "bcff0000"},      {"Current", "69dd7500", "acffa800"},
    {"Header", "bf10b0ff", "c40000ff"},    {"Block 1/2", "a4ffffff", "cffffff"},
    {"Block 2/2", "75ffffff", "2effffff"}, {"Line 1/2", "96ffffff", "ffffff"},
    {"Line 2/2", "75fcffff", "3affffff"},  {"Line - Column Text", "ff000000", "ffffffff"},
    {"Grid", "ffffff", "fffbfcfc"},
};

// Drops the unassigned ids before they reach the IViewControlled base, so no controller is
// requested for them. Order and duplicates are kept: {7, kNoId, 9} gives {7, 9}.
std::vector<uint32_t> BoundIds(std::vector<uint32_t> ids)
{
    std::vector<uint32_t> bound;
    for (uint32_t id : ids)
        if (id != kNoId)
            bound.push_back(id);
    return bound;
}

// The last argument asks JUCE to clear the pixels, so the image is fully transparent; without it
// the content would be undefined.
juce::Image Cleared(int side) { return juce::Image(juce::Image::ARGB, side, side, true); }

// The LED of a cell. With the matrix's "button" display off, a free cell's LED is neither drawn
// nor hit, so the pointer never hovers it and a press goes to the knob.
class MatrixLed : public Button {
public:
    // showOff is kept as a reference, so it must be a variable that outlives the LED, not a
    // temporary. The matrix passes its own mDisplayButton, and a change of that flag reaches the
    // LEDs without a call to them.
    MatrixLed(const juce::Image& on, const juce::Image& hoverOn, const juce::Image& off, const juce::Image& hoverOff,
              const bool& showOff)
        : Button("ConnectionPointButton", on, hoverOn, off, hoverOff, true), mShowOff(showOff)
    {}
    bool hitTest(int x, int y) override { return Shows() && Button::hitTest(x, y); }
    void paint(juce::Graphics& g) override
    {
        if (Shows())
            Button::paint(g);
    }

private:
    // A connected LED shows whatever the display flag says, so a connection can still be seen and
    // switched off while free LEDs are hidden.
    bool Shows() const { return mShowOff || GetToggleState(); }
    const bool& mShowOff;
};
} // namespace

// The buttons are borrowed and may be null. paramIds is filtered for the base class, while the
// blocks keep their -1 entries, so slot numbers within a column stay aligned between the source
// and gain lists.
Matrix::Matrix(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               std::vector<uint32_t> paramIds, uint32_t maxConnectionsByColumn, std::vector<MatrixBlock> blocks,
               Button* showUsedButton, Button* expandButton, Button* clearButton)
    : SmartComponent(name), IViewControlled(generator, BoundIds(std::move(paramIds)), this),
      ISmartComponentListener(name + "_Listener"), mMaxConnectionsByColumn(maxConnectionsByColumn),
      mBlocks(std::move(blocks)), mShowUsedButton(showUsedButton), mExpandButton(expandButton),
      mClearButton(clearButton)
{
    // Must exist before BuildColourTable below, which hands its colours to the selector.
    mColorSelector = std::make_unique<ColorSelector>(this);
    setWantsKeyboardFocus(true);
    addChildComponent(mTooltip);
    // The bubble lies over neighbouring cells; clicks go through it to them.
    mTooltip.setInterceptsMouseClicks(false, false);
    BuildColourTable();
    for (MatrixBlock& block : mBlocks) {
        for (MatrixColumn& column : block.mColumns) {
            auto header = std::make_unique<SmartComponent>("Column" + block.mName + "_" + column.mName);
            header->AddListener(this);
            addAndMakeVisible(*header);
            column.mHeader = header.get();
            mHeaders.push_back(std::move(header));
        }
    }
    // The highlight lies on top of the headers. If it took the mouse, the header beneath would
    // lose the pointer as soon as it was highlighted.
    mCurrentColumn.setInterceptsMouseClicks(false, false);
    addChildComponent(mCurrentColumn);
    addAndMakeVisible(mViewport);
    // The false leaves ownership with the matrix: mViewportComp is a member, and the viewport must
    // not delete it.
    mViewport.setViewedComponent(&mViewportComp, false);
    mViewportComp.setVisible(true);
    // The items of this one controller name the lines of the whole grid. Item 0 gets no line,
    // because source value 0 means not connected; line k shows item k, so the list needs one entry
    // more than there are lines.
    mSourceItems = GetParameterController(0)->GetItemTexts();
    for (int32_t k = 1; k <= LineCount(); ++k) {
        auto label = std::make_unique<SmartComponent>("Line" + std::to_string(k));
        label->SetText(mSourceItems[static_cast<size_t>(k)]);
        label->SetTextDisplay(false); // the matrix draws the label itself
        label->AddListener(this);
        mViewportComp.addAndMakeVisible(*label);
        mLineLabels.push_back(std::move(label));
    }
    mCurrentLine.setInterceptsMouseClicks(false, false);
    mViewportComp.addChildComponent(mCurrentLine);
    // The signal carries two doubles and only the second is used, as the new row height.
    RegisterSlot(Layout::kSlotParamValueChanged, DeclarativeUI::SignalType::kDoubleDouble,
                 [this](double, double value) { SetLineDistance(value); });
    for (Button* button : {mShowUsedButton, mExpandButton, mClearButton})
        if (button != nullptr)
            button->AddListener(this);
}

// Unhooks the matrix from the components it listens to, borrowed buttons included, since those can
// live longer than the matrix. A button that died earlier has already been set to null by
// onSmartComponentDeleted and is skipped.
Matrix::~Matrix()
{
    for (Button* button : {mShowUsedButton, mExpandButton, mClearButton})
        if (button != nullptr)
            button->RemoveListener(this);
    for (MatrixBlock& block : mBlocks)
        if (block.mButton != nullptr)
            block.mButton->RemoveListener(this);
    for (auto& header : mHeaders)
        header->RemoveListener(this);
    for (auto& label : mLineLabels)
        label->RemoveListener(this);
    // The cells are raw pointers owned through this map. The listener goes first, so a dying cell
    // no longer has the matrix to report to; JUCE then takes the deleted component out of its
    // parent. The LEDs refer to mDisplayButton, so this has to happen while the members are still
    // alive.
    for (auto& [cell, position] : mCellPositions) {
        cell->RemoveListener(this);
        delete cell;
    }
    mCellPositions.clear();
    mCellsByPosition.clear();
}

// ---- model ----

IParameterController* Matrix::ControllerOf(int32_t paramId) const
{
    // Tested before the cast, because -1 would turn into a large unsigned id. The pointer returned
    // stays owned by mParamControllers, and callers must expect null.
    if (paramId < 0)
        return nullptr;
    const auto found = mParamControllers.find(static_cast<uint32_t>(paramId));
    return found == mParamControllers.end() ? nullptr : found->second.controller.get();
}

// An id without a controller reads as 0, the same value as a source that is not connected, so
// callers need no separate test for empty slots.
float Matrix::GetParamValue(int32_t paramId) const
{
    IParameterController* controller = ControllerOf(paramId);
    return controller == nullptr ? 0.0f : controller->GetValue();
}

// Turns a source parameter's normalized value into a line number. Lines count from 1; 0 stands for
// no connection and is also the answer for an id without a controller.
int32_t Matrix::LineOf(int32_t sourceId) const
{
    IParameterController* controller = ControllerOf(sourceId);
    if (controller == nullptr)
        return 0;
    return MappingTools::NormalizedToIndex(controller->GetValue(), controller->GetItemCount());
}

// Finds the slot that uses the parameter as its source or as its gain, and stops at the first
// match. That is enough because InitAsynchronouslyAtTheEnd rejects an id used twice. The three
// outputs are left untouched when the result is false.
bool Matrix::FindParamSlot(uint32_t paramId, uint32_t& block, uint32_t& column, uint32_t& slot) const
{
    for (uint32_t b = 0; b < mBlocks.size(); ++b)
        for (uint32_t c = 0; c < mBlocks[b].mColumns.size(); ++c) {
            const MatrixColumn& col = mBlocks[b].mColumns[c];
            for (uint32_t s = 0; s < col.mSourceIds.size(); ++s) {
                const bool gain = s < col.mGainIds.size() && col.mGainIds[s] == static_cast<int32_t>(paramId);
                if (col.mSourceIds[s] == static_cast<int32_t>(paramId) || gain) {
                    block = b;
                    column = c;
                    slot = s;
                    return true;
                }
            }
        }
    return false;
}

// Counts the slots whose source value is not above 0; written as a negated test, it also counts a
// NaN as free. DrawColumnHeaders uses a result of 0 to paint the column as full.
int32_t Matrix::CountFreeSlots(const MatrixColumn& column)
{
    int32_t free = 0;
    for (int32_t id : column.mSourceIds)
        if (!(GetParamValue(id) > 0.0f))
            ++free;
    return free;
}

int32_t Matrix::CountCellSlots(const juce::Component* cell) const
{
    // The const_cast serves the lookup alone, since the map's key is a non-const pointer; the cell
    // is not changed. A component of another type casts to null and gives 0.
    const auto found = mCellPositions.find(const_cast<MatrixCell*>(dynamic_cast<const MatrixCell*>(cell)));
    if (cell == nullptr || found == mCellPositions.end())
        return 0;
    const MatrixColumn& column = mBlocks[found->second.mBlock].mColumns[found->second.mColumn];
    int32_t count = 0;
    for (MatrixCell* slotCell : column.mSlotCells)
        if (slotCell == cell)
            ++count;
    return count;
}

// Counts the columns of the visible blocks among the first blockCount, or among all blocks for a
// negative argument. With blocks of 4, 3 and 2 columns and the second hidden, an argument of 2
// gives 4, the column where the third block starts, and -1 gives 6.
int32_t Matrix::CountVisibleColumns(int32_t blockCount) const
{
    const size_t n = blockCount < 0 ? mBlocks.size() : std::min(mBlocks.size(), static_cast<size_t>(blockCount));
    int32_t count = 0;
    for (size_t b = 0; b < n; ++b)
        if (mBlocks[b].mVisible)
            count += static_cast<int32_t>(mBlocks[b].mColumns.size());
    return count;
}

// The line counts from 1. Null is a normal answer: a column without gain parameters has no cells,
// and neither does a line outside the grid.
MatrixCell* Matrix::GetCell(uint32_t line, uint32_t block, uint32_t column) const
{
    const auto found = mCellsByPosition.find(CellPosition{line, block, column});
    return found == mCellsByPosition.end() ? nullptr : found->second;
}

void Matrix::SetCellConnected(MatrixCell* cell, bool on)
{
    cell->GetSwitch().SetToggleState(on);
    cell->repaint();
}

void Matrix::SetButton(Button* button, bool on)
{
    if (button != nullptr)
        button->SetToggleState(on);
}

// Writes a source parameter as an edit made by the user. An id without a controller is ignored, so
// callers may pass the -1 of an empty slot.
void Matrix::WriteSource(int32_t sourceId, float value)
{
    IParameterController* controller = ControllerOf(sourceId);
    if (controller == nullptr)
        return;
    // The gesture must span the write, so this object has to stay in scope until SetValueFromGui
    // has returned.
    EditGesture edit(*this, *controller);
    SetValueFromGui(static_cast<uint32_t>(sourceId), value);
}

// Shows the blocks that have at least one lit cell and hides the others, switching off their
// buttons. It goes by mSlotCells rather than the parameters, so its answer is as recent as the
// last RefreshColumn or ClickCell.
void Matrix::ShowUsedBlocks()
{
    for (MatrixBlock& block : mBlocks) {
        bool used = false;
        for (const MatrixColumn& column : block.mColumns)
            for (MatrixCell* cell : column.mSlotCells)
                used = used || (cell != nullptr && cell->GetSwitch().GetToggleState());
        block.mVisible = used;
        if (!used)
            SetButton(block.mButton, false);
    }
    UpdateLayout();
}

void Matrix::LogModulationSources(uint32_t block, uint32_t column)
{
    CLog::GetInstance()->Notice(kGui, "Matrix - Modulation source for block ", block, " column ", column);
    const MatrixColumn& col = mBlocks[block].mColumns[column];
    // The two lists can differ in length, so the loop stops at the shorter one. A slot that is not
    // connected is logged too, with item 0 as its source.
    for (size_t s = 0; s < col.mGainIds.size() && s < col.mSourceIds.size(); ++s) {
        const int32_t line = LineOf(col.mSourceIds[s]);
        const std::string item = line >= 0 && static_cast<size_t>(line) < mSourceItems.size() ? mSourceItems[line] : "";
        char gain[32];
        std::snprintf(gain, sizeof(gain), "%.6f", static_cast<double>(GetParamValue(col.mGainIds[s])));
        CLog::GetInstance()->Notice(kGui, "Matrix -    Source : ", item, " - Val : ", gain);
    }
}

// A row height of 0 (or a negative one stored unsigned) would break the layout; the value a
// knob sends is kept within what the grid can show.
void Matrix::SetLineDistance(double value)
{
    // NaN has to be replaced here: it fails the comparisons of jlimit, would pass through it, and
    // has no defined conversion to an integer. Fractions are cut, so 23.9 becomes 23 before the
    // limits apply.
    const double whole = std::isnan(value) ? kMinLineDistance : std::trunc(value);
    mDistanceBetweenLine = static_cast<uint32_t>(juce::jlimit<double>(kMinLineDistance, kMaxLineDistance, whole));
    UpdateLayout();
}

// ---- grid building ----

juce::Image Matrix::LedImage(const char* path) const
{
    // A missing LED draws nothing but keeps the cell's size, so the grid still builds.
    juce::Image image = TessolyImageManager::GetInstance()->GetImage(path, std::string());
    if (!image.isValid())
        return Cleared(kCellSide);
    // The cell is built for square images of kCellSide, so an LED of another size is scaled to
    // fit, even if that distorts it.
    if (image.getWidth() != kCellSide || image.getHeight() != kCellSide)
        return image.rescaled(kCellSide, kCellSide, juce::Graphics::mediumResamplingQuality);
    return image;
}

// Second stage of construction: checks the columns, then builds their cells. It throws a
// CException at the first column that breaks a rule. Later code indexes mSourceIds and mSlotCells
// with the same slot number and without range checks, so the size tests here are what makes that
// valid.
void Matrix::InitAsynchronouslyAtTheEnd()
{
    // The knob frames are stacked vertically, one square of kCellSide each, hence the height of
    // kCellSide times kKnobFrames. A missing strip becomes a transparent image of that same size,
    // so the frame positions still hold.
    juce::Image strip = TessolyImageManager::GetInstance()->GetImage(kKnobStripPath, std::string());
    strip = strip.isValid()
                ? strip.rescaled(kCellSide, kCellSide * kKnobFrames, juce::Graphics::mediumResamplingQuality)
                : juce::Image(juce::Image::ARGB, kCellSide, kCellSide * kKnobFrames, true);
    // Gathers the ids over all blocks, sources and gains together. An id used in two places would
    // be found by FindParamSlot in the first place only, and the second would never follow its
    // parameter.
    std::set<int32_t> used;
    for (uint32_t b = 0; b < mBlocks.size(); ++b) {
        MatrixBlock& block = mBlocks[b];
        if (block.mButton != nullptr)
            block.mButton->AddListener(this);
        for (uint32_t c = 0; c < block.mColumns.size(); ++c) {
            MatrixColumn& column = block.mColumns[c];
            const std::string n = std::to_string(mMaxConnectionsByColumn);
            if (column.mSourceIds.size() != mMaxConnectionsByColumn)
                throw CException("Matrix - Nb parameters controlled for this column should be " + n, __FILE__,
                                 __LINE__);
            if (column.mSlotCells.size() != mMaxConnectionsByColumn)
                throw CException("Matrix - Nb connections buttons for this column should be " + n, __FILE__, __LINE__);
            for (uint32_t s = 0; s < mMaxConnectionsByColumn; ++s)
                for (int32_t id : {column.mSourceIds[s], s < column.mGainIds.size() ? column.mGainIds[s] : -1})
                    if (id != -1 && !used.insert(id).second)
                        throw CException("Matrix - Param already used. Block " + block.mName + " - Column " +
                                             std::to_string(c) + " " + column.mName +
                                             " - ModSrc = " + std::to_string(s) + " - Id " + std::to_string(id),
                                         __FILE__, __LINE__);
            BuildColumnCells(b, c, strip);
        }
    }
    UpdateLayout();
}

// Makes one cell per line for a column. A cell can edit any gain of the column, since the slot
// that will connect it is not known yet; RefreshColumn and ClickCell choose the current one later.
void Matrix::BuildColumnCells(uint32_t block, uint32_t column, const juce::Image& strip)
{
    MatrixBlock& b = mBlocks[block];
    MatrixColumn& col = b.mColumns[column];
    std::vector<uint32_t> gains;
    for (int32_t id : col.mGainIds)
        if (id >= 0)
            gains.push_back(static_cast<uint32_t>(id));
    if (gains.empty())
        return; // a column without parameters shows no cells
    const juce::Image on = LedImage(kLedOn), hoverOn = LedImage(kLedHoverOn), off = LedImage(kLedOff),
                      hoverOff = LedImage(kLedHoverOff);
    for (int32_t k = 1; k <= LineCount(); ++k) {
        auto* led = new MatrixLed(on, hoverOn, off, hoverOff, mDisplayButton);
        led->SetClickOnMouseDown(true);
        // The cell starts on the first assigned gain. mSourceItems is indexed from 1 here as in
        // the labels, so a cell's name carries the name of its own line.
        auto* cell = new MatrixCell("ConnectionWidget" + b.mName + "_" + col.mName + "_" + mSourceItems[k], strip,
                                    kKnobFrames, mControllerGenerator, gains.front(), led);
        if (gains.size() > 1)
            cell->AttachMultipleParamId(gains);
        cell->AddListener(this);
        // Set before the cell is added: addChildComponent leaves the visibility as it is, so the
        // cells of a hidden block stay hidden.
        cell->setVisible(b.mVisible);
        mViewportComp.addChildComponent(cell);
        const CellPosition position{static_cast<uint32_t>(k), block, column};
        // The two maps are inverses, one for clicks and hover (cell to position), one for
        // parameter changes (position to cell). An entry must be added to or removed from both.
        mCellPositions[cell] = position;
        mCellsByPosition[position] = cell;
    }
}

// ---- parameters and clicks ----

void Matrix::UpdateFromParameter(uint32_t inParamId)
{
    IParameterController* controller = ControllerOf(static_cast<int32_t>(inParamId));
    if (controller == nullptr)
        return;
    CLog::GetInstance()->Info(kGui, "Update view for parameter ", controller->GetName(),
                              " - NbVal = ", controller->GetItemCount());
    uint32_t b = 0, c = 0, s = 0;
    if (!FindParamSlot(inParamId, b, c, s))
        return;
    MatrixColumn& column = mBlocks[b].mColumns[c];
    if (controller->HasItems()) {
        RefreshColumn(b, c);
        return;
    }
    if (MatrixCell* cell = column.mSlotCells[s])
        cell->UpdateFromParameter(inParamId);
}

// Rebuilds a column's state from its parameters in three passes: the cell of each slot, the first
// free slot, then the LED and edited gain of each cell. It writes no source parameter, so it can
// run in answer to a parameter change without causing another connection change.
void Matrix::RefreshColumn(uint32_t block, uint32_t column)
{
    MatrixColumn& col = mBlocks[block].mColumns[column];
    for (uint32_t s = 0; s < col.mSourceIds.size(); ++s) {
        const int32_t line = LineOf(col.mSourceIds[s]);
        // Cleared before the tests below, so a slot that is disconnected or has no matching cell
        // does not keep the cell of its former line.
        col.mSlotCells[s] = nullptr;
        if (line <= 0)
            continue;
        MatrixCell* cell = GetCell(static_cast<uint32_t>(line), block, column);
        if (cell == nullptr) {
            // ControllerOf is used without a null test in this message: a line above 0 can come
            // only from a source whose controller exists.
            CLog::GetInstance()->Error(
                kGui, "Button not found on line ", line, " - block ", block, " - column ", column,
                "\n[LOG] ## GetParameterController(inParamId).GetValue() = ", GetParamValue(col.mSourceIds[s]),
                "\n[LOG] ## GetParameterController(inParamId).GetNbDiscreteValue() = ",
                ControllerOf(col.mSourceIds[s])->GetItemCount());
            continue;
        }
        col.mSlotCells[s] = cell;
    }
    // Looks for the slot a click would take, with the same test and order as ClickCell. The two
    // must stay alike, or the knob would be prepared for the gain of a different slot. It stays -1
    // when no slot is free.
    int32_t freeSlot = -1;
    for (uint32_t s = 0; s < col.mSourceIds.size() && freeSlot < 0; ++s)
        if (col.mSourceIds[s] >= 0 && !(GetParamValue(col.mSourceIds[s]) > 0.0f))
            freeSlot = static_cast<int32_t>(s);
    // Every cell of the column: lit exactly when some slot connects it; its knob edits the gain
    // of the first such slot unless it already edits one of them.
    for (int32_t k = 1; k <= LineCount(); ++k) {
        MatrixCell* cell = GetCell(static_cast<uint32_t>(k), block, column);
        if (cell == nullptr)
            continue;
        int32_t firstSlot = -1;
        // Example: slots 1 and 3 both connect this cell and its knob edits the gain of slot 3. The
        // cell keeps that gain; without this flag a refresh would move the knob to slot 1.
        bool keepsCurrent = false;
        for (uint32_t s = 0; s < col.mSlotCells.size(); ++s) {
            if (col.mSlotCells[s] != cell)
                continue;
            if (firstSlot < 0)
                firstSlot = static_cast<int32_t>(s);
            if (s < col.mGainIds.size() && cell->GetCurrentParamIndex() >= 0 &&
                cell->GetParamId(cell->GetCurrentParamIndex()) == static_cast<uint32_t>(col.mGainIds[s]))
                keepsCurrent = true;
        }
        // A free cell already edits the gain of the slot a click would take, so the knob's
        // gesture, which opens at the press, is on the parameter it ends on.
        const int32_t edited = firstSlot >= 0 ? firstSlot : freeSlot;
        if (edited >= 0 && !keepsCurrent && static_cast<size_t>(edited) < col.mGainIds.size() &&
            col.mGainIds[edited] >= 0)
            cell->SetCurrentParamIndex(cell->GetParamIndex(static_cast<uint32_t>(col.mGainIds[edited])));
        if (cell->GetSwitch().GetToggleState() != (firstSlot >= 0))
            SetCellConnected(cell, firstSlot >= 0);
    }
    // The stripe (full or not) and the connection counts follow at once, not at the next click.
    DrawColumnHeaders(col.mHeader);
    DrawLineLabels(nullptr);
}

// Handles clicks from the buttons, headers, labels and cells. The order matters: a block button
// sets its block's visibility first, the mode buttons may then override it, a cell changes its
// connection, and the layout comes last to place and draw the result.
void Matrix::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    GuardCallback(this, "onSmartComponentClicked", [&] {
        mTooltip.setVisible(false);
        for (MatrixBlock& block : mBlocks)
            if (block.mButton != nullptr && block.mButton == component)
                block.mVisible = block.mButton->GetToggleState();
        ClickModeButtons(component);
        auto* cell = dynamic_cast<MatrixCell*>(component);
        const auto found = cell == nullptr ? mCellPositions.end() : mCellPositions.find(cell);
        if (found != mCellPositions.end()) {
            ClickCell(cell, found->second);
            // Logged after ClickCell, so the list shows the connections as the click left them.
            LogModulationSources(found->second.mBlock, found->second.mColumn);
        }
        UpdateLayout();
    });
}

// Keeps the three mode buttons exclusive: the one clicked switches off the other two, and a click
// on anything else switches off all three, because the view may no longer match the mode. The mode
// is applied whichever way the clicked button itself now stands.
void Matrix::ClickModeButtons(SmartComponent* component)
{
    if (component != nullptr && component == mExpandButton) {
        SetButton(mShowUsedButton, false);
        SetButton(mClearButton, false);
        for (MatrixBlock& block : mBlocks) {
            SetButton(block.mButton, true);
            block.mVisible = true;
        }
    } else if (component != nullptr && component == mShowUsedButton) {
        SetButton(mExpandButton, false);
        SetButton(mClearButton, false);
        ShowUsedBlocks();
    } else if (component != nullptr && component == mClearButton) {
        SetButton(mShowUsedButton, false);
        SetButton(mExpandButton, false);
        for (MatrixBlock& block : mBlocks) {
            SetButton(block.mButton, false);
            block.mVisible = false;
        }
    } else {
        SetButton(mShowUsedButton, false);
        SetButton(mExpandButton, false);
        SetButton(mClearButton, false);
    }
}

// Applies a click to the parameters. The LED already has its new state here: unlit means the
// connection is to be removed, lit means either a new connection or the end of a knob movement on
// a cell that was connected.
void Matrix::ClickCell(MatrixCell* cell, const CellPosition& position)
{
    MatrixColumn& column = mBlocks[position.mBlock].mColumns[position.mColumn];
    const int32_t line = static_cast<int32_t>(position.mLine);
    if (!cell->GetSwitch().GetToggleState()) {
        CLog::GetInstance()->Notice(kGui, "Matrix - Deactivate button for block ", position.mBlock, " column ",
                                    position.mColumn, " and item ", line - 1);
        // Frees every slot that holds this line, not just the first, or a duplicate would keep the
        // cell connected. A knob movement on an unconnected cell also comes through here; no slot
        // matches then, and nothing is written.
        for (uint32_t s = 0; s < column.mSourceIds.size(); ++s) {
            if (LineOf(column.mSourceIds[s]) != line)
                continue;
            WriteSource(column.mSourceIds[s], 0.0f);
            column.mSlotCells[s] = nullptr;
        }
        return;
    }
    if (!cell->IsSwitchClick())
        return; // a knob drag has ended
    CLog::GetInstance()->Notice(kGui, "Matrix - Activate button for column ", position.mColumn, " and item ", line - 1);
    for (uint32_t s = 0; s < column.mSourceIds.size(); ++s) {
        // Slots are filled from the lowest number up. One without a source parameter reads as 0 as
        // well, so the id is tested separately to keep it from being taken as free.
        if (column.mSourceIds[s] < 0 || GetParamValue(column.mSourceIds[s]) > 0.0f)
            continue;
        CLog::GetInstance()->Notice(kGui, "Matrix - Modulation source ", s, " is free, update value to ");
        WriteSource(column.mSourceIds[s],
                    MappingTools::Normalize(static_cast<float>(line), 0.0f, static_cast<float>(LineCount())));
        // Entered at once, so the layout and the counts drawn after this click already include the
        // new connection.
        column.mSlotCells[s] = cell;
        // Normally already the edited gain (see RefreshColumn); switching it here, inside the
        // knob's gesture, only happens when the slots changed under the press.
        if (s < column.mGainIds.size() && column.mGainIds[s] >= 0) {
            const int32_t index = cell->GetParamIndex(static_cast<uint32_t>(column.mGainIds[s]));
            if (index != cell->GetCurrentParamIndex())
                cell->SetCurrentParamIndex(index);
        }
        return;
    }
    CLog::GetInstance()->Error(kGui, "Matrix - Button for column ", position.mColumn, " and modsrc ",
                               mMaxConnectionsByColumn, " is not existing.");
    CLog::GetInstance()->Error(kGui, "Matrix - This often happens when parameters are the same accross line");
    // Reached when no slot was free. The click had lit the LED, so it is switched off again to
    // match the parameters, which were not changed.
    cell->GetSwitch().SetToggleState(false);
    cell->repaint();
}

// Forgets a borrowed button that is being destroyed, so later clicks and the destructor do not use
// it. The first loop goes over the addresses of the members, as a copy of the pointers could not
// be used to reset them.
void Matrix::onSmartComponentDeleted(SmartComponent* component)
{
    for (Button** button : {&mShowUsedButton, &mExpandButton, &mClearButton})
        if (*button != nullptr && *button == component)
            *button = nullptr;
    for (MatrixBlock& block : mBlocks)
        if (block.mButton != nullptr && block.mButton == component)
            block.mButton = nullptr;
}

void Matrix::mouseUp(const juce::MouseEvent&) { mTooltip.setVisible(false); }

// ---- layout and drawing ----

void Matrix::BuildColourTable()
{
    mColours.resize(kColourCount);
    for (int i = 0; i < kColourCount; ++i)
        mColours[i] = ColourEntry{kPalette[i].name,
                                  juce::Colour::fromString(mDisplayGrid ? kPalette[i].grid : kPalette[i].plain)};
    if (mColorSelector != nullptr)
        mColorSelector->SetColours(mColours);
}

// Computes the column width, then places the viewport, labels, headers and cells, and redraws.
// Sizes come first because drawing skips headers and labels that have no area yet. It runs in full
// after each click handled by the matrix.
void Matrix::UpdateLayout()
{
    const int32_t visible = CountVisibleColumns(-1);
    // A matrix narrower than its line names (not laid out yet) takes the widest columns; the
    // width is at least one pixel, so a click never meets a layout that cannot be made.
    const int32_t room = getWidth() - mLineNameWidth;
    // The division by one more than the visible columns leaves a share of the width unused on the
    // right and avoids dividing by zero when no block is visible. With 400 pixels beside the names
    // and 7 columns, the width is 400 / 8 = 50, unless the maximum is smaller.
    const int32_t fit = room <= 0 ? static_cast<int32_t>(mMaxDistanceBetweenColumn) : room / (visible + 1);
    mDistanceBetweenColumn = std::max(1, std::min(fit, static_cast<int32_t>(mMaxDistanceBetweenColumn)));
    const int rowHeight = static_cast<int>(mDistanceBetweenLine);
    const int headerHeight = static_cast<int>(mHeaderHeight);
    mViewport.setBounds(0, headerHeight, getWidth(), std::max(0, getHeight() - headerHeight));
    mViewportComp.setBounds(0, 0, std::max(0, mViewport.getWidth() - kViewportScrollbarRoom), rowHeight * LineCount());
    for (size_t i = 0; i < mLineLabels.size(); ++i)
        mLineLabels[i]->setBounds(0, static_cast<int>(i) * rowHeight, mDistanceBetweenColumn * visible + mLineNameWidth,
                                  rowHeight);
    CLog::GetInstance()->Notice(kGui, "mDistanceBetweenLine = ", mDistanceBetweenLine,
                                " - mDistanceBetweenColumn = ", mDistanceBetweenColumn);
    // Counts the headers placed so far and rises for visible blocks only, so a hidden block leaves
    // no gap.
    int32_t placed = 0;
    for (MatrixBlock& block : mBlocks)
        for (MatrixColumn& column : block.mColumns) {
            column.mHeader->setVisible(block.mVisible);
            if (block.mVisible)
                column.mHeader->setBounds(mLineNameWidth + placed++ * mDistanceBetweenColumn, 0, mDistanceBetweenColumn,
                                          getHeight());
        }
    for (auto& [cell, position] : mCellPositions) {
        const MatrixBlock& block = mBlocks[position.mBlock];
        cell->setVisible(block.mVisible);
        const int32_t before = CountVisibleColumns(static_cast<int32_t>(position.mBlock));
        // Centres the cell in its column. With 3 visible columns before the block, column 1, a
        // width of 50, names of 100 and a cell 20 wide, x is 4 * 50 + 25 - 10 + 100 = 315. The
        // vertical position works the same way, with the line taken down to a zero base.
        const int x = (before + static_cast<int32_t>(position.mColumn)) * mDistanceBetweenColumn +
                      mDistanceBetweenColumn / 2 - cell->getWidth() / 2 + mLineNameWidth;
        const int y = (static_cast<int>(position.mLine) - 1) * rowHeight + rowHeight / 2 - cell->getHeight() / 2;
        cell->setTopLeftPosition(x, y);
    }
    // Comes after the cells have moved, since the bubble is attached to the hovered cell and its
    // text depends on the LED.
    UpdateTooltip();
    RedrawAll();
}

// Repaints with the current colours but moves nothing. The headers and labels are drawn into their
// own buffers, so a plain repaint would show the old colours; their Draw methods must run again.
void Matrix::RedrawAll()
{
    mCurrentColumn.SetBackgroundColour(mColours[kCurrent].mColour);
    mCurrentLine.SetBackgroundColour(mColours[kCurrent].mColour);
    DrawLineLabels(nullptr);
    DrawColumnHeaders(nullptr);
    for (auto& [cell, position] : mCellPositions)
        cell->repaint();
    repaint();
}

// Draws one header, or all headers when target is null. The target is compared by address, and
// headers of hidden blocks are passed over in both cases.
void Matrix::DrawColumnHeaders(const juce::Component* target)
{
    int v = 0;
    for (MatrixBlock& block : mBlocks) {
        if (!block.mVisible)
            continue;
        for (MatrixColumn& column : block.mColumns) {
            SmartComponent* header = column.mHeader;
            if ((target != nullptr && target != header) || header->getWidth() <= 0 || header->getHeight() <= 0)
                continue;
            juce::Graphics* g = header->GetBufferGraphics();
            // A column with no free slot takes the full colour; otherwise blocks alternate between
            // two shades. v counts visible blocks, so neighbours still differ when a block between
            // them is hidden, and it also advances when a single target is drawn, which keeps that
            // header's shade right.
            const int index = CountFreeSlots(column) == 0 ? kFull : (v % 2 == 0 ? kBlockEven : kBlockOdd);
            g->setColour(mColours[index].mColour);
            g->fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(mDistanceBetweenColumn),
                                    static_cast<float>(getHeight()), kHeaderCorner);
            if (mDisplayGrid) {
                g->setColour(mColours[kGrid].mColour);
                const float x = static_cast<float>(mDistanceBetweenColumn / 2);
                g->drawLine(x, static_cast<float>(mHeaderHeight), x, static_cast<float>(getHeight()), kGridThickness);
            }
            g->setColour(mColours[kText].mColour);
            g->saveState();
            // A quarter turn anticlockwise about the point (0, mHeaderHeight). The text rectangle,
            // mHeaderHeight long and one column high, lands on the area from the top down to
            // mHeaderHeight, and the name reads from bottom to top.
            g->addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi, 0.0f,
                                                            static_cast<float>(mHeaderHeight)));
            // While the block bands are shown they carry the block name, so the column name is
            // enough; without them the text is block and column, such as "Osc-Pitch".
            const std::string text =
                kTextIndent + (mDisplayBlockHeader ? column.mName : block.mName + "-" + column.mName);
            g->drawText(juce::String::fromUTF8(text.c_str()),
                        juce::Rectangle<int>(0, static_cast<int>(mHeaderHeight), static_cast<int>(mHeaderHeight),
                                             mDistanceBetweenColumn),
                        juce::Justification(kJustifyCentredLeft), true);
            // Undoes the rotation, which would otherwise stay on the buffer's graphics and turn
            // whatever is drawn next.
            g->restoreState();
            header->repaint();
        }
        ++v;
    }
}

// Draws one line, or all lines when target is null: background, grid line, source name, then the
// connection counts. The counts belong to the label because the cell itself shows just lit or
// unlit.
void Matrix::DrawLineLabels(const juce::Component* target)
{
    for (size_t i = 0; i < mLineLabels.size(); ++i) {
        SmartComponent* label = mLineLabels[i].get();
        if ((target != nullptr && target != label) || label->getWidth() <= 0 || label->getHeight() <= 0)
            continue;
        juce::Graphics* g = label->GetBufferGraphics();
        g->setColour(mColours[i % 2 == 0 ? kLineEven : kLineOdd].mColour);
        g->fillRoundedRectangle(label->getLocalBounds().toFloat(), kHeaderCorner);
        if (mDisplayGrid) {
            g->setColour(mColours[kGrid].mColour);
            const float y = static_cast<float>(label->getHeight() / 2);
            g->drawLine(static_cast<float>(mLineNameWidth), y, static_cast<float>(label->getWidth()), y,
                        kGridThickness);
        }
        g->setColour(mColours[kText].mColour);
        g->drawText(juce::String::fromUTF8((kTextIndent + label->GetText()).c_str()),
                    juce::Rectangle<int>(0, 0, mLineNameWidth, static_cast<int>(mDistanceBetweenLine)),
                    juce::Justification(kJustifyLeftCentred), true);
        for (auto& [cell, position] : mCellPositions) {
            // Labels count from 0 and lines from 1, hence i + 1. Cells of hidden blocks are
            // skipped, as their positions may coincide with those of visible ones.
            if (position.mLine != i + 1 || !cell->isVisible() || !cell->GetSwitch().GetToggleState())
                continue;
            const int32_t count = CountCellSlots(cell);
            if (count > 1)
                g->drawText(
                    " " + juce::String(count),
                    juce::Rectangle<int>(cell->getX(), 0, cell->getWidth(), static_cast<int>(mDistanceBetweenLine)),
                    juce::Justification(kJustifyTopLeft), true);
        }
        label->repaint();
    }
}

// Draws the band with the block name over the headers. It has to come after the children, which
// would cover it if it were drawn in paint.
void Matrix::paintOverChildren(juce::Graphics& g)
{
    if (!mDisplayBlockHeader)
        return;
    for (size_t i = 0; i < mBlocks.size(); ++i) {
        const MatrixBlock& block = mBlocks[i];
        if (!block.mVisible)
            continue;
        // The band starts where the visible columns of earlier blocks end. With 4 such columns of
        // 50 pixels and names of 100, a block of 3 columns starts at 300 and is 150 wide.
        const juce::Rectangle<float> band(
            static_cast<float>(CountVisibleColumns(static_cast<int32_t>(i)) * mDistanceBetweenColumn + mLineNameWidth),
            0.0f, static_cast<float>(block.mColumns.size() * static_cast<size_t>(mDistanceBetweenColumn)),
            static_cast<float>(kBlockBandHeight));
        g.setColour(mColours[kHeader].mColour);
        g.fillRoundedRectangle(band, kBandCorner);
        g.setColour(mColours[kText].mColour);
        g.drawText(juce::String::fromUTF8(block.mName.c_str()), band, juce::Justification(kJustifyCentred), true);
    }
}

// ---- hover, tooltip, keys, colours ----

void Matrix::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    GuardCallback(this, "onSmartComponentMouseEnter", [&] {
        CLog::GetInstance()->Error(kGui, "entry in ", component->getName());
        for (auto& label : mLineLabels)
            if (label.get() == component) {
                // Labels and the line highlight are both children of mViewportComp, while headers
                // and the column highlight are both children of the matrix, so bounds can be
                // copied without converting coordinates.
                mCurrentLine.setBounds(component->getBounds());
                mCurrentLine.setVisible(true);
            }
        for (auto& header : mHeaders)
            if (header.get() == component) {
                mCurrentColumn.setBounds(component->getBounds());
                mCurrentColumn.setVisible(true);
            }
        auto* cell = dynamic_cast<MatrixCell*>(component);
        const auto found = cell == nullptr ? mCellPositions.end() : mCellPositions.find(cell);
        // Cleared first, so that entering a header, label or button ends the hold on the previous
        // cell and UpdateTooltip has nothing to show.
        mHoveredCell = nullptr;
        if (found != mCellPositions.end()) {
            mHoveredCell = cell;
            const CellPosition& p = found->second;
            mCurrentLine.setBounds(mLineLabels[p.mLine - 1]->getBounds());
            mCurrentColumn.setBounds(mBlocks[p.mBlock].mColumns[p.mColumn].mHeader->getBounds());
            mCurrentLine.setVisible(true);
            mCurrentColumn.setVisible(true);
        }
        UpdateTooltip();
    });
}

void Matrix::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&)
{
    mCurrentLine.setVisible(false);
    mCurrentColumn.setVisible(false);
    mTooltip.setVisible(false);
}

// Writes the bubble for the hovered cell: source and column, plus the value of the gain being
// edited when the cell is connected, for example "LFO 1 - Cutoff - 0.50". It does nothing when no
// cell is hovered, and leaves a bubble that is already visible as it is.
void Matrix::UpdateTooltip()
{
    const auto found = mHoveredCell == nullptr ? mCellPositions.end() : mCellPositions.find(mHoveredCell);
    if (found == mCellPositions.end())
        return;
    const CellPosition& p = found->second;
    std::string text = mSourceItems[p.mLine] + " - " + mBlocks[p.mBlock].mColumns[p.mColumn].mName;
    if (mHoveredCell->GetSwitch().GetToggleState())
        text += " - " + mHoveredCell->GetParamValueText(
                            mHoveredCell->GetParamId(std::max(0, mHoveredCell->GetCurrentParamIndex())));
    if (mHoveredCell->isShowing())
        mTooltip.Show(*mHoveredCell, juce::String::fromUTF8(text.c_str()));
}

void Matrix::RenewLedOffImages()
{
    for (auto& [cell, position] : mCellPositions)
        cell->GetSwitch().repaint();
}

// JUCE reports here that some key went down or up, without saying which, so the keys of interest
// are polled. The first one held, in the order of the list, is handled and the rest are left out.
// The result is true for any key, which ends the event here instead of passing it to the parent.
bool Matrix::keyStateChanged(bool)
{
    GuardCallback(this, "keyStateChanged", [&] {
        using K = juce::KeyPress;
        for (int key : {K::F1Key, K::F2Key, K::F3Key, K::F4Key, K::escapeKey})
            if (K::isKeyCurrentlyDown(key)) {
                HandleDisplayKey(key);
                break;
            }
        RedrawAll();
    });
    return true;
}

// Changes the display settings but leaves most of the drawing to keyStateChanged, which calls
// RedrawAll afterwards.
void Matrix::HandleDisplayKey(int keyCode)
{
    using K = juce::KeyPress;
    if (keyCode == K::F1Key) {
        mDisplayGrid = !mDisplayGrid;
        // The two settings of the grid use different colours, so the table is rebuilt after the
        // flag has changed, not before.
        BuildColourTable();
        CLog::GetInstance()->Notice(kGui, "Matrix - Press key - Display grid : ", mDisplayGrid);
    } else if (keyCode == K::F2Key) {
        mDisplayBlockHeader = !mDisplayBlockHeader;
        CLog::GetInstance()->Notice(kGui, "Matrix - Press key - Display block header : ", mDisplayBlockHeader);
    } else if (keyCode == K::F3Key) {
        mDisplayButton = !mDisplayButton;
        CLog::GetInstance()->Notice(kGui, "Matrix - Press key - Display button : ", mDisplayButton);
        // The LEDs read the flag themselves when they paint, so a repaint is enough to show or
        // hide the free ones.
        RenewLedOffImages();
    } else if (keyCode == K::F4Key) {
        CLog::GetInstance()->Notice(kGui, "Matrix - Press key F4 - Display color selector");
        mColorSelector->Open();
    } else if (keyCode == K::escapeKey) {
        CLog::GetInstance()->Notice(kGui, "Matrix - Press key - Escape");
        mTooltip.setVisible(false);
    }
}

// Takes over the colours edited in the selector. The resize keeps the table at kColourCount
// entries whatever the selector returns, because the drawing code indexes it without a range
// check.
void Matrix::UpdateOnColorChanged()
{
    CLog::GetInstance()->Notice(kGui, "Color Changed");
    mColours = mColorSelector->GetColours();
    mColours.resize(kColourCount);
    RedrawAll();
}

} // namespace JuceTessolyLib
} // namespace Tessoly
