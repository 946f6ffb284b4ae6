// The builder's factories of the modulation matrix and of the log, file and waveform views.
// The matrix reader gathers the slot parameters of every block and column; the log view becomes
// the log engine's output as soon as it is made.
#include "jucetessolylib/src/DeclarativeUI/Builder/UIBuilder.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutPreprocessing.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/widgets/FileNavigator.h"
#include "jucetessolylib/src/widgets/LoggerOutputView.h"
#include "jucetessolylib/src/widgets/Matrix.h"
#include "jucetessolylib/src/widgets/WaveformViewer.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/CTiming.h"

#include <cstdlib>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace L = Tessoly::Layout;

namespace {

// The layout's own spelling.
// Slots per column: each costs two parameter reads per column, so a typo must not stall the build.
constexpr int kMaxConnectionsByColumn = 128;

// The children named `tag` of `node` and of its array copies, each copy's macros applied first.
template <typename Read>
void ForEachExpandedChild(const XmlNode* node, const std::string& tag, ConstantsAndMacros& constants, Read read)
{
    for (const DuplicatedNode& copy : DuplicateArrayNodes(node, constants)) {
        OverrideConstants(copy, constants.mMacros);
        for (const XmlNode* child = FindChild(copy.mNode, tag); child != nullptr; child = NextSibling(child, tag))
            read(child);
    }
}

} // namespace

void UIBuilder::RegisterMatrixAndViewWidgets()
{
    RegisterWidget(
        L::kNodeMatrix,
        [this](const XmlNode* node, const std::string& title) { return ReadMatrixAttributes(node, title); }, false);
    RegisterWidget(L::kNodeLoggerOutput, [](const XmlNode*, const std::string& title) {
        auto view = std::make_unique<LoggerOutputView>(title);
        // The view stops the log's output itself when it goes.
        CLog::GetInstance()->SetOutput(view.get());
        return std::unique_ptr<SmartComponent>(std::move(view));
    });
    RegisterWidget(L::kNodeFileNavigator, [](const XmlNode* node, const std::string& title) {
        return std::unique_ptr<SmartComponent>(FileNavigator::CreateFromXML(node, title));
    });
    RegisterWidget(L::kNodeWaveformViewer, [](const XmlNode* node, const std::string& title) {
        return std::unique_ptr<SmartComponent>(WaveformViewer::CreateFromXML(node, title));
    });
}

Button* UIBuilder::RequireButton(const XmlNode* node, const std::string& attributeName, const std::string& error)
{
    const std::string name = ReadMacroAttribute(RequireAttribute(node, attributeName), mConstants);
    auto* button = dynamic_cast<Button*>(GetComponent(name));
    if (button == nullptr)
        throw CException(error, __FILE__, __LINE__);
    return button;
}

MatrixColumn UIBuilder::ReadMatrixColumn(const XmlNode* node, const std::string& title, uint32_t connections)
{
    MatrixColumn column;
    column.mName = ReadMacroAttribute(RequireAttribute(node, L::kAttrName), mConstants);
    // A column's "param" names its 2 x N slot parameters through the line and type macros.
    for (uint32_t i = 1; i <= connections; ++i) {
        mConstants.mMacros[L::kMacroLine] = std::to_string(i);
        mConstants.mMacros[L::kMacroType] = L::kMacroTypeSource;
        column.mSourceIds.push_back(ReadMultiParamAttributes(node, title).mIndex);
        mConstants.mMacros[L::kMacroType] = L::kMacroTypeGain;
        column.mGainIds.push_back(ReadMultiParamAttributes(node, title).mIndex);
    }
    column.mSlotCells.assign(connections, nullptr);
    return column;
}

MatrixBlock UIBuilder::ReadMatrixBlock(const XmlNode* node, const std::string& title, uint32_t connections)
{
    MatrixBlock block;
    block.mName = ReadMacroAttribute(RequireAttribute(node, L::kAttrName), mConstants);
    CLog::GetInstance()->Notice("gui", "Reading block ", block.mName);
    block.mButton = RequireButton(node, L::kNodeButton, "Button not existing for block " + block.mName);
    block.mVisible = std::atoi(RequireAttribute(node, L::kAttrVisible)->value()) >= 1;
    if (block.mVisible)
        block.mButton->SetToggleState(true);
    ForEachExpandedChild(node, L::kNodeColumn, mConstants, [&](const XmlNode* column) {
        block.mColumns.push_back(ReadMatrixColumn(column, title, connections));
    });
    return block;
}

std::unique_ptr<SmartComponent> UIBuilder::ReadMatrixAttributes(const XmlNode* node, const std::string& title)
{
    const int connections = std::atoi(RequireAttribute(node, L::kAttrMaxConnections)->value());
    if (connections < 1 || connections > kMaxConnectionsByColumn)
        throw CException("Matrix " + title + ": " + L::kAttrMaxConnections + " must be from 1 to " +
                             std::to_string(kMaxConnectionsByColumn),
                         __FILE__, __LINE__);
    Button* showUsed = RequireButton(node, L::kAttrShowUsed, "Show Used button not found for matrix " + title);
    Button* expand = RequireButton(node, L::kAttrExpand, "Expand button not found for matrix " + title);
    Button* clear = RequireButton(node, L::kAttrClear, "Clear button not found for matrix " + title);

    std::vector<MatrixBlock> blocks;
    ForEachExpandedChild(node, L::kNodeBlock, mConstants, [&](const XmlNode* block) {
        blocks.push_back(ReadMatrixBlock(block, title, static_cast<uint32_t>(connections)));
    });
    // Source before gain, slot by slot, column by column.
    std::vector<uint32_t> ids;
    for (const MatrixBlock& block : blocks)
        for (const MatrixColumn& column : block.mColumns)
            for (size_t i = 0; i < column.mSourceIds.size(); ++i)
                for (int32_t id : {column.mSourceIds[i], column.mGainIds[i]})
                    ids.push_back(static_cast<uint32_t>(id));
    CTiming timing("Creation of the Matrix component.");
    return std::make_unique<Matrix>(title, this, std::move(ids), static_cast<uint32_t>(connections), std::move(blocks),
                                    showUsed, expand, clear);
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
