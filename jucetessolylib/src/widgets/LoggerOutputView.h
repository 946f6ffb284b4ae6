#pragma once
// The live view of the log: every line the log engine writes, coloured by the level it names,
// in a read-only code editor. Lines come from any thread (the audio thread included) through a
// lock-free queue and are appended on the message thread; the view keeps the newest lines only.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/widgets/LogLineQueue.h"

#include "basictools/CLog.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>

namespace Tessoly {
namespace JuceTessolyLib {

class LoggerOutputView : public DeclarativeUI::SmartComponent, public CLog::Output, private juce::AsyncUpdater {
public:
    // Lines kept in the document; older ones are removed as new ones arrive.
    static constexpr int kMaxLines = 5000;

    // One token per line, typed by the highest level name the line contains; a line naming
    // none keeps the type of the line before it.
    class CodeTok : public juce::CodeTokeniser {
    public:
        enum TokenType { kDebug, kInfo, kNotice, kWarning, kError, kExcept, kAssert };
        int readNextToken(juce::CodeDocument::Iterator& source) override;
        juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

    private:
        int32_t mCurrentType = 0;
    };

    explicit LoggerOutputView(const std::string& name);
    // Stops the log engine's output when it is this view, then waits for no writer.
    ~LoggerOutputView() override;

    // The log engine's listener: any thread, never waits.
    void Append(const std::string& line) override;
    // Appends what the queue holds now (the message thread does this on its own after lines
    // arrive; tests call it to make that moment deterministic).
    void DrainPendingLines();

    juce::CodeDocument& GetDocument() { return mDocument; }
    juce::CodeEditorComponent& GetEditor() { return mEditor; }
    CodeTok& GetTokeniser() { return mTokeniser; }
    uint64_t GetDroppedCount() const { return mQueue.GetDroppedCount(); }

    void resized() override;

private:
    void handleAsyncUpdate() override;
    void AppendBatch(const juce::String& text);

    CodeTok mTokeniser;
    juce::CodeDocument mDocument;
    juce::CodeEditorComponent mEditor;
    LogLineQueue mQueue;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
