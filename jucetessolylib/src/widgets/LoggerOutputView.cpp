#include "jucetessolylib/src/widgets/LoggerOutputView.h"

#include "jucetessolylib/src/widgets/CallbackGuard.h"

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
struct TokenStyle {
    const char* name;
    juce::uint32 argb;
};
// The log engine's level names, in level order, with their colours.
constexpr TokenStyle kTokenStyles[] = {
    {"debug", 0xff0000ff}, {"info", 0xff000000},   {"notice", 0xff000000}, {"warning", 0xffffa500},
    {"error", 0xffff0000}, {"except", 0xff800080}, {"assert", 0xffff0000},
};
constexpr juce::uint32 kSelectionArgb = 0x603a8fd8;
} // namespace

int LoggerOutputView::CodeTok::readNextToken(juce::CodeDocument::Iterator& source)
{
    juce::String line;
    while (!source.isEOF()) {
        const juce::juce_wchar c = source.nextChar();
        if (c == '\n')
            break;
        line += juce::String::charToString(c);
    }
    for (int type = 0; type < static_cast<int>(std::size(kTokenStyles)); ++type)
        if (line.contains(kTokenStyles[type].name))
            mCurrentType = type;
    return mCurrentType;
}

juce::CodeEditorComponent::ColourScheme LoggerOutputView::CodeTok::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    for (const TokenStyle& style : kTokenStyles)
        scheme.set(style.name, juce::Colour(style.argb));
    return scheme;
}

LoggerOutputView::LoggerOutputView(const std::string& name)
    : SmartComponent(name), mEditor(mDocument, &mTokeniser), mQueue([this] { triggerAsyncUpdate(); })
{
    // The log is for reading: lines are only ever appended at the end, never at the caret.
    mEditor.setReadOnly(true);
    mEditor.setLineNumbersShown(false);
    // The level colours (black for info and notice) are made for a light page.
    mEditor.setColour(juce::CodeEditorComponent::backgroundColourId, juce::Colours::white);
    mEditor.setColour(juce::CodeEditorComponent::defaultTextColourId, juce::Colours::black);
    mEditor.setColour(juce::CodeEditorComponent::highlightColourId, juce::Colour(kSelectionArgb));
    addAndMakeVisible(mEditor);
}

LoggerOutputView::~LoggerOutputView()
{
    // Only our own registration is taken back: another view built later keeps its lines. When
    // SetOutput returns no writer is inside Append any more.
    CLog* log = CLog::GetInstance();
    if (log->GetOutput() == this)
        log->SetOutput(nullptr);
    mQueue.Stop();
    cancelPendingUpdate();
}

void LoggerOutputView::Append(const std::string& line) { mQueue.Push(line.data(), line.size()); }

void LoggerOutputView::resized() { mEditor.setBounds(getLocalBounds()); }

void LoggerOutputView::handleAsyncUpdate()
{
    GuardCallback(this, "handleAsyncUpdate", [&] { DrainPendingLines(); });
}

void LoggerOutputView::DrainPendingLines()
{
    juce::String batch;
    mQueue.Drain(
        [&](const char* text, size_t length) { batch += juce::String::fromUTF8(text, static_cast<int>(length)); });
    if (batch.isNotEmpty())
        AppendBatch(batch);
}

void LoggerOutputView::AppendBatch(const juce::String& text)
{
    const int linesBefore = mDocument.getNumLines();
    const bool followingTheEnd = mEditor.getFirstLineOnScreen() + mEditor.getNumLinesOnScreen() >= linesBefore;
    mDocument.insertText(mDocument.getNumCharacters(), text);
    const int excess = mDocument.getNumLines() - kMaxLines;
    if (excess > 0)
        mDocument.deleteSection(0, juce::CodeDocument::Position(mDocument, excess, 0).getPosition());
    // Nothing to undo in a read-only log; the history would only grow.
    mDocument.clearUndoHistory();
    if (followingTheEnd)
        mEditor.scrollToLine(std::max(0, mDocument.getNumLines() - mEditor.getNumLinesOnScreen()));
}

} // namespace JuceTessolyLib
} // namespace Tessoly
