// The log view: line colours by level name, lines from several threads that never wait and
// end with the newest, a read-only document that only ever grows at its end and keeps a
// bounded number of lines, long lines cut, and views that leave the log engine safely.
#include "jucetessolylib/src/widgets/LoggerOutputView.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {
constexpr const char* kCategory = "gui";

std::vector<int> TokenTypes(const juce::String& text)
{
    juce::CodeDocument document;
    document.replaceAllContent(text);
    LoggerOutputView::CodeTok tokeniser;
    juce::CodeDocument::Iterator source(document);
    std::vector<int> types;
    while (!source.isEOF() && source.peekNextChar() != 0)
        types.push_back(tokeniser.readNextToken(source));
    return types;
}

int CountOccurrences(const juce::String& text, const juce::String& part)
{
    int count = 0;
    for (int at = text.indexOf(part); at >= 0; at = text.indexOf(at + 1, part))
        ++count;
    return count;
}

class LoggerOutputViewTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }
    // The view the log engine writes to, with the UI categories on at "debug".
    struct Installed {
        explicit Installed(LoggerOutputView& view) { CLog::GetInstance()->SetOutput(&view); }
        LogCapture conf;
    };
    static void Drain(LoggerOutputView& view)
    {
        PumpMessages();
        view.DrainPendingLines();
    }
};
} // namespace

TEST_F(LoggerOutputViewTest, LinesTakeTheHighestLevelTheyName)
{
    using T = LoggerOutputView::CodeTok;
    const struct {
        const char* text;
        std::vector<int> types;
    } cases[] = {
        {"a | notice | the word error\n", {T::kError}},
        {"warning then debug\n", {T::kWarning}},
        {"info line\nsecond line of it\n", {T::kInfo, T::kInfo}},
        {"debug\n\nplain\n", {T::kDebug, T::kDebug, T::kDebug}},
        {"plain first\n", {T::kDebug}},
        {"except\nassert\nError\n", {T::kExcept, T::kAssert, T::kAssert}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TokenTypes(c.text), c.types) << c.text;

    const auto scheme = LoggerOutputView::CodeTok().getDefaultColourScheme();
    ASSERT_EQ(scheme.types.size(), 7);
    EXPECT_EQ(scheme.types[T::kWarning].name, "warning");
    EXPECT_EQ(scheme.types[T::kWarning].colour, juce::Colour(0xffffa500));
    EXPECT_EQ(scheme.types[T::kExcept].colour, juce::Colour(0xff800080));
}

TEST_F(LoggerOutputViewTest, FourWritersNeverWaitAndTheViewEndsWithTheNewestLines)
{
    constexpr int kWriters = 4;
    constexpr int kLines = 5000;
    constexpr int kTotal = kWriters * kLines;
    LoggerOutputView view("Log");
    view.setSize(400, 200);
    Installed installed(view);
    // Each line carries its place in the order of all log calls.
    std::atomic<int> order{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([w, &order, &finished] {
            for (int i = 0; i < kLines; ++i)
                CLog::GetInstance()->Notice(kCategory, "writer ", w, " call #", order.fetch_add(1), "#");
            ++finished;
        });
    // The message thread drains meanwhile, as it does in an editor.
    PumpUntil([&] { return finished.load() == kWriters; }, 30000);
    for (auto& t : writers)
        t.join();
    Drain(view);

    const auto& document = view.GetDocument();
    EXPECT_LE(document.getNumLines(), LoggerOutputView::kMaxLines + 1);
    std::vector<int> calls; // in document order
    for (int line = 0; line < document.getNumLines(); ++line) {
        const juce::String text = document.getLine(line);
        if (text.contains(" call #"))
            calls.push_back(text.fromFirstOccurrenceOf(" call #", false, false)
                                .upToFirstOccurrenceOf("#", false, false)
                                .getIntValue());
    }
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), kTotal - 1) != calls.end()) << "the very last call is shown";
    // The tail of the view is the newest calls: what a full queue lost is older than them.
    const size_t tail = std::min<size_t>(calls.size(), LogLineQueue::kSlotCount / 2);
    for (size_t i = calls.size() - tail; i < calls.size(); ++i)
        EXPECT_GE(calls[i], kTotal - static_cast<int>(2 * LogLineQueue::kSlotCount)) << "line " << i;
}

TEST_F(LoggerOutputViewTest, ReadOnlyAndAppendedAtTheEndWhateverTheUserSelected)
{
    LoggerOutputView view("Log");
    view.setSize(400, 200);
    TestWindow window(view);
    InputDriver input(window);
    Installed installed(view);
    CLog::GetInstance()->Notice(kCategory, "first line");
    Drain(view);
    const juce::String first = view.GetDocument().getAllContent();

    // The user selects part of the first line and types over it.
    input.Play("press; drag 40 0; release", input.PointOf(view, {10, 8}));
    input.Type("xyz");
    EXPECT_EQ(view.GetDocument().getAllContent(), first) << "typing changes nothing";

    CLog::GetInstance()->Notice(kCategory, "second line");
    Drain(view);
    const juce::String all = view.GetDocument().getAllContent();
    EXPECT_TRUE(all.startsWith(first)) << "the selection is not replaced";
    EXPECT_TRUE(all.trimEnd().endsWith("second line"));

    CLog::GetInstance()->Warning(kCategory, "a warning");
    CLog::GetInstance()->Error(kCategory, "an error\nand its second line");
    CLog::GetInstance()->Debug(kCategory, "a debug line");
    Drain(view);
    PumpMessages(100); // the editor re-reads its lines on a timer of its own
    window.SaveSnapshot("logger_output_view.png");
}

TEST_F(LoggerOutputViewTest, KeepsTheNewestLinesAndCutsLongOnes)
{
    LoggerOutputView view("Log");
    for (int i = 0; i < LoggerOutputView::kMaxLines + 700; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        view.Append(line);
        if (i % 500 == 0)
            view.DrainPendingLines();
    }
    view.Append(std::string(3 * LogLineQueue::kSlotBytes, 'x') + "\n");
    view.DrainPendingLines();
    const auto& document = view.GetDocument();
    EXPECT_LE(document.getNumLines(), LoggerOutputView::kMaxLines + 1);
    const juce::String text = document.getAllContent();
    EXPECT_FALSE(text.contains("line 0\n"));
    EXPECT_TRUE(text.contains("line " + juce::String(LoggerOutputView::kMaxLines + 699) + "\n"));
    EXPECT_TRUE(text.trimEnd().endsWith(juce::String(LogLineQueue::kCutMark).trimEnd()));
    EXPECT_EQ(view.GetDroppedCount(), 0u);
}

TEST_F(LoggerOutputViewTest, AViewLeavesTheLogEngineSafely)
{
    LogCapture conf;
    auto older = std::make_unique<LoggerOutputView>("Older");
    auto newer = std::make_unique<LoggerOutputView>("Newer");
    CLog::GetInstance()->SetOutput(older.get());
    CLog::GetInstance()->SetOutput(newer.get());
    older.reset();
    EXPECT_EQ(CLog::GetInstance()->GetOutput(), newer.get()) << "the view built last keeps its lines";

    // Destroyed while other threads are logging: they neither wait nor reach a dead view.
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&] {
            while (!stop.load()) {
                CLog::GetInstance()->Notice(kCategory, "busy");
                ++calls;
            }
        });
    while (calls.load() < 2000)
        std::this_thread::yield();
    newer.reset();
    EXPECT_EQ(CLog::GetInstance()->GetOutput(), nullptr);
    const int afterwards = calls.load();
    while (calls.load() < afterwards + 1000)
        std::this_thread::yield();
    stop = true;
    for (auto& t : writers)
        t.join();
    PumpMessages(50);
}
