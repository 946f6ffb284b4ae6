#pragma once
// The modulation matrix: lines are modulation sources, columns destinations grouped in named
// blocks; every column has N slots, each a pair of a source parameter (which line it connects)
// and a gain parameter (how much). Every cell is a knob with an LED switch: clicking a free
// cell connects it through the first free slot of its column, a plain click on a connected
// one disconnects it, and source parameter changes from anywhere move the lit cells.
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/TColour.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/ColorSelector.h"
#include "jucetessolylib/src/widgets/SliderTogglable.h"
#include "jucetessolylib/src/widgets/Tooltip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {

using MatrixCell = SliderTogglable;

struct MatrixColumn {
    std::string mName;
    std::vector<int32_t> mSourceIds; // one per slot, -1 when none
    std::vector<int32_t> mGainIds;
    std::vector<MatrixCell*> mSlotCells;              // the cell each slot lights, null when none
    DeclarativeUI::SmartComponent* mHeader = nullptr; // owned by the matrix
};

struct MatrixBlock {
    std::string mName;
    std::vector<MatrixColumn> mColumns;
    Button* mButton = nullptr; // not owned
    bool mVisible = false;
};

struct CellPosition {
    uint32_t mLine = 0; // 1 .. lines
    uint32_t mBlock = 0;
    uint32_t mColumn = 0;
    bool operator<(const CellPosition& o) const
    {
        return std::tie(mLine, mBlock, mColumn) < std::tie(o.mLine, o.mBlock, o.mColumn);
    }
};

class Matrix : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlled,
               public DeclarativeUI::ISmartComponentListener {
public:
    // Geometry, pixels.
    static constexpr int kCellSide = 37;
    static constexpr int kKnobFrames = 95;
    static constexpr int kBlockBandHeight = 40;
    static constexpr int kMinLineDistance = 10;
    static constexpr int kMaxLineDistance = 400;
    static constexpr const char* kKnobStripPath = "bitmap/knobs/MatrixKnob.png";
    // Colour table entries.
    enum ColourIndex {
        kFull,
        kCurrent,
        kHeader,
        kBlockOdd,
        kBlockEven,
        kLineOdd,
        kLineEven,
        kText,
        kGrid,
        kColourCount
    };

    // `paramIds` are all slot ids of the blocks (the -1 of a missing parameter is skipped).
    Matrix(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
           std::vector<uint32_t> paramIds, uint32_t maxConnectionsByColumn, std::vector<MatrixBlock> blocks,
           Button* showUsedButton, Button* expandButton, Button* clearButton);
    ~Matrix() override;

    // ---- model ----
    // (block, column, slot) of the first slot using the parameter; false when none does.
    bool FindParamSlot(uint32_t paramId, uint32_t& block, uint32_t& column, uint32_t& slot) const;
    int32_t CountFreeSlots(const MatrixColumn& column);
    int32_t CountCellSlots(const juce::Component* cell) const;
    int32_t CountVisibleColumns(int32_t blockCount) const;
    void SetCellConnected(MatrixCell* cell, bool on);
    void ShowUsedBlocks();
    void LogModulationSources(uint32_t block, uint32_t column);
    // Slot "ParamValueChanged": the row height, limited to a usable range.
    void SetLineDistance(double value);

    // ---- layout and drawing ----
    void BuildColourTable();
    void UpdateLayout();
    void RedrawAll();
    void DrawColumnHeaders(const juce::Component* target);
    void DrawLineLabels(const juce::Component* target);
    void UpdateTooltip();
    // What one display key does (F1 grid, F2 block headers, F3 LEDs of free cells, F4 colour
    // selector, Escape tooltip); keyStateChanged calls it with the first of them held down.
    void HandleDisplayKey(int keyCode);

    // ---- inspection ----
    const std::vector<MatrixBlock>& GetBlocks() const { return mBlocks; }
    MatrixCell* GetCell(uint32_t line, uint32_t block, uint32_t column) const;
    const std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>>& GetLineLabels() const { return mLineLabels; }
    const std::vector<ColourEntry>& GetColours() const { return mColours; }
    int GetColumnWidth() const { return mDistanceBetweenColumn; }
    uint32_t GetLineDistance() const { return mDistanceBetweenLine; }
    bool GetDisplayGrid() const { return mDisplayGrid; }
    bool GetDisplayBlockHeader() const { return mDisplayBlockHeader; }
    bool GetDisplayButton() const { return mDisplayButton; }
    Tooltip& GetTooltip() { return mTooltip; }
    ColorSelector& GetColorSelector() { return *mColorSelector; }
    DeclarativeUI::SmartComponent& GetCurrentLine() { return mCurrentLine; }
    DeclarativeUI::SmartComponent& GetCurrentColumn() { return mCurrentColumn; }
    // The normalised value of a parameter (0 for an id the matrix does not hold).
    float GetParamValue(int32_t paramId) const;

    // ---- overrides ----
    void mouseUp(const juce::MouseEvent& event) override;
    void paintOverChildren(juce::Graphics& g) override;
    bool keyStateChanged(bool isKeyDown) override;
    void resized() override {}
    void InitAsynchronouslyAtTheEnd() override;
    void UpdateOnColorChanged() override;
    void UpdateFromParameter(uint32_t inParamId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    IParameterController* ControllerOf(int32_t paramId) const;
    int32_t LineOf(int32_t sourceId) const;
    int32_t LineCount() const { return static_cast<int32_t>(mSourceItems.size()) - 1; }
    // Writes a source parameter as one complete edit.
    void WriteSource(int32_t sourceId, float value);
    // Lights exactly the cells of the column that some slot connects, whatever changed.
    void RefreshColumn(uint32_t block, uint32_t column);
    void ClickCell(MatrixCell* cell, const CellPosition& position);
    void ClickModeButtons(DeclarativeUI::SmartComponent* component);
    void SetButton(Button* button, bool on);
    void BuildColumnCells(uint32_t block, uint32_t column, const juce::Image& strip);
    juce::Image LedImage(const char* path) const;
    // The LEDs read mDisplayButton when they draw and hit-test.
    void RenewLedOffImages();

    uint32_t mMaxDistanceBetweenColumn = 30;
    uint32_t mHeaderHeight = 100;
    int32_t mLineNameWidth = 80;
    uint32_t mDistanceBetweenLine = 30;
    int32_t mDistanceBetweenColumn = 30;
    bool mDisplayGrid = false;
    bool mDisplayBlockHeader = true;
    bool mDisplayButton = false;
    uint32_t mMaxConnectionsByColumn;
    std::vector<MatrixBlock> mBlocks;
    juce::Viewport mViewport;
    DeclarativeUI::SmartComponent mViewportComp{"ViewportComp"};
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> mLineLabels;
    DeclarativeUI::SmartComponent mCurrentLine{"CurrentLine"};
    DeclarativeUI::SmartComponent mCurrentColumn{"CurrentColumn"};
    Button* mShowUsedButton;
    Button* mExpandButton;
    Button* mClearButton;
    Tooltip mTooltip;
    std::unique_ptr<ColorSelector> mColorSelector;
    MatrixCell* mHoveredCell = nullptr;
    std::map<MatrixCell*, CellPosition> mCellPositions; // owns the cells
    std::map<CellPosition, MatrixCell*> mCellsByPosition;
    std::vector<ColourEntry> mColours;
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> mHeaders;
    std::vector<std::string> mSourceItems;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
