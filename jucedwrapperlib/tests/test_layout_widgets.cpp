// The editor's test layout in process, over the real edit controller and the built images: it
// builds every tag strictly, and the widgets that only this layout exercises work as a person
// uses them: a matrix cell's drag, the log view, the file navigator and the waveform viewer.
#include "InstrumentLayoutEditor.h"

#include "jucetessolylib/src/widgets/ColorSelector.h"
#include "jucetessolylib/src/widgets/DataMessageTextBox.h"
#include "jucetessolylib/src/widgets/FileNavigator.h"
#include "jucetessolylib/src/widgets/Keyboard.h"
#include "jucetessolylib/src/widgets/LoggerOutputView.h"
#include "jucetessolylib/src/widgets/Matrix.h"
#include "jucetessolylib/src/widgets/RangeSelector.h"
#include "jucetessolylib/src/widgets/WaveformViewer.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"

#include "basictools/CLog.h"
#include "basictools/tests/support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
namespace W = Tessoly::JuceTessolyLib;
using InstrumentLayout::Editor;
using W::Testing::InputDriver;
using W::Testing::TestWindow;
using Edit = Tessoly::Vst3::Host::ComponentHandler::Edit;
using SmartComponent = Editor::SmartComponent;

// From the content description and the test layout.
constexpr uint32_t kMidiMode = 0; // the matrix's source: 5 items, lines 1 .. 4
constexpr uint32_t kSwell = 68;   // the matrix column's gain
constexpr int kKeys = 25;
// Compared with whole ARGB values, so it has to match the viewer's opaque background exactly; one
// differing bit would count every background pixel as drawn.
constexpr uint32_t kWaveformBackground = 0xff101418;
constexpr double kSampleRate = 44100.0;
constexpr const char* kLogConf = "gui notice\ndescription error\ninit error\n";

std::string LayoutFixture() { return std::string(ZEM_TEST_FIXTURES) + "/test_layout.xml"; }

// A short sine tone as a 16-bit mono WAV.
bool WriteTone(const std::string& path, double seconds, double frequency)
{
    const juce::File file(path);
    // The unique_ptr keeps the stream until a writer exists. createWriterFor takes ownership only
    // when it succeeds, so both early returns still free the stream here.
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), kSampleRate, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    // The cast drops a partial sample: 0.25 s gives 11025 samples and 0.5 s gives 22050.
    const int samples = static_cast<int>(seconds * kSampleRate);
    juce::AudioBuffer<float> buffer(1, samples);
    // The peak of 0.8 stays below full scale, so no sample clips when it is converted to 16 bits.
    for (int i = 0; i < samples; ++i)
        buffer.setSample(0, i, 0.8f * static_cast<float>(std::sin(2.0 * M_PI * frequency * i / kSampleRate)));
    // The writer is destroyed on return, which completes the WAV header and closes the file, so
    // callers can open it at once.
    return writer->writeFromAudioSampleBuffer(buffer, 0, samples);
}

// Snapshots to look at, below the build tree.
constexpr float kLookScale = 3.0f;
// A failure to write is a non-fatal test failure named after the file, so the rest of the calling
// test still runs.
void SavePng(const juce::Image& image, const std::string& name)
{
    fs::create_directories(ZEM_TEST_OUTPUT_DIR);
    const juce::File file(std::string(ZEM_TEST_OUTPUT_DIR) + "/" + name);
    // A juce::FileOutputStream appends to an existing file. Without the delete, a second run would
    // put its image behind the old one and the old picture would still show.
    file.deleteFile();
    juce::FileOutputStream out(file);
    EXPECT_TRUE(out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out)) << name;
}

// Each test gets a fresh fixture with its own working folder, log capture and built editor. The
// capture is a member, so it exists before SetUp builds the layout and can hold what the build
// logs; Errors() then supplies the text for a failed build. Tests that need another layout replace
// mEditor.
class TestLayoutWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        W::Testing::EnsureJuceGui();
        // Some widgets write files beside the program when they go.
        mPreviousFolder = fs::current_path();
        // The previous folder is stored first because TearDown returns to it, and TearDown also
        // runs when one of the assertions below fails.
        fs::current_path(mWork.Path());
        mEditor = std::make_unique<Editor>();
        ASSERT_TRUE(mEditor->Initialised());
        // A fatal failure here skips the test body, so the tests can rely on an editor that was
        // built.
        ASSERT_TRUE(mEditor->Build(LayoutFixture())) << Errors();
        W::Testing::PumpMessages(50);
    }
    void TearDown() override
    {
        // The editor goes while the working folder is still current, so files its widgets write on
        // destruction land there. Messages it leaves behind are pumped next, and only then is the
        // old folder restored, before mWork itself is destroyed.
        mEditor.reset();
        W::Testing::PumpMessages();
        fs::current_path(mPreviousFolder);
    }

    // Collects the captured lines that look like failures. Leaving out the first letter matches
    // both "Error" and "error", and likewise "Exception" and "exception". Lines that went to the
    // log view after it took over the output are not among them.
    std::string Errors() const
    {
        std::string text;
        for (const std::string& line : mLog.Lines())
            if (line.find("rror") != std::string::npos || line.find("xcept") != std::string::npos)
                text += line;
        return text;
    }
    template <typename T>
    T* Find(const std::string& title)
    {
        // Gives null for an unknown title as well as for a component of another type, so one null
        // check covers both.
        return dynamic_cast<T*>(mEditor->Find(title));
    }
    // The `argb` pixels of the component's snapshot along its middle row.
    static int CountOtherPixels(juce::Component& component, uint32_t argb)
    {
        // Counts the pixels that differ from `argb`, not those that equal it. At scale 1 the image
        // has one pixel per component pixel, so the result can be compared with getWidth().
        const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
        int other = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            other += image.getPixelAt(x, image.getHeight() / 2).getARGB() != argb ? 1 : 0;
        return other;
    }

    // Members are destroyed in reverse order, so the folder outlives the log capture and the
    // editor.
    Tessoly::Testing::TempFolder mWork{"zem_test_layout_"};
    fs::path mPreviousFolder;
    W::Testing::LogCapture mLog{kLogConf};
    std::unique_ptr<Editor> mEditor;
};

TEST_F(TestLayoutWidgets, BuildsEveryTagStrictlyIntoItsWidget)
{
    // The log view takes the log's output while it is built: what it logged since lies there.
    EXPECT_EQ(mLog.Count("[XML] Error"), 0u) << Errors();
    auto* view = Find<W::LoggerOutputView>("Log");
    ASSERT_NE(view, nullptr);
    // Lines wait in the view until they are drained, so this has to come before the document is
    // read.
    view->DrainPendingLines();
    EXPECT_FALSE(view->GetDocument().getAllContent().contains("[XML] Error"));
    // This guards the check above: an empty document would also contain no error.
    EXPECT_TRUE(view->GetDocument().getAllContent().contains("Parse file OK"));
    // Pairs each title with a cast to the widget class its tag must produce, so a tag that builds
    // some other component fails under its own title.
    const std::pair<const char*, std::function<bool(SmartComponent*)>> widgets[] = {
        {"Matrix", [](SmartComponent* c) { return dynamic_cast<W::Matrix*>(c) != nullptr; }},
        {"Log", [](SmartComponent* c) { return dynamic_cast<W::LoggerOutputView*>(c) != nullptr; }},
        {"Navigator", [](SmartComponent* c) { return dynamic_cast<W::FileNavigator*>(c) != nullptr; }},
        {"Waveform", [](SmartComponent* c) { return dynamic_cast<W::WaveformViewer*>(c) != nullptr; }},
        {"KeyZone_Child", [](SmartComponent* c) { return dynamic_cast<W::Keyboard*>(c) != nullptr; }},
        {"KeyZone", [](SmartComponent* c) { return dynamic_cast<W::RangeSelector*>(c) != nullptr; }},
        {"SwellValue", [](SmartComponent* c) { return dynamic_cast<W::DataMessageTextBox*>(c) != nullptr; }},
    };
    for (const auto& [title, isIt] : widgets) {
        SCOPED_TRACE(title);
        SmartComponent* component = mEditor->Find(title);
        ASSERT_NE(component, nullptr);
        EXPECT_TRUE(isIt(component));
    }
    // The keyboard found every key of the drawn folder; the matrix one cell per source line.
    EXPECT_EQ(Find<W::Keyboard>("KeyZone_Child")->GetKeyTable().size(), static_cast<size_t>(kKeys));
    auto* matrix = Find<W::Matrix>("Matrix");
    for (uint32_t line = 1; line <= 4; ++line)
        EXPECT_NE(matrix->GetCell(line, 0, 0), nullptr) << line;
    EXPECT_EQ(matrix->GetCell(5, 0, 0), nullptr);
    // The visible block switched its button on; the log view is the log's output.
    EXPECT_TRUE(Find<W::Button>("MatrixBlockButton")->GetToggleState());
    EXPECT_EQ(CLog::GetInstance()->GetOutput(), Find<W::LoggerOutputView>("Log"));

    // Look at it: the whole test layout as drawn.
    SavePng(mEditor->Snapshot(), "test_layout_widgets.png");
}

// Walks the desktop's top-level windows instead of asking an editor, so it also finds a selector
// that outlived its editor. The pointers do not own the windows and dangle once the editor closes
// them.
std::vector<W::ColorSelector*> OpenColourSelectors()
{
    std::vector<W::ColorSelector*> found;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* selector = dynamic_cast<W::ColorSelector*>(juce::Desktop::getInstance().getComponent(i)))
            found.push_back(selector);
    return found;
}

TEST_F(TestLayoutWidgets, TheSharedColourSelectorOpensOnceWithItsOneColourAndGoesWithTheEditor)
{
    const std::string layout = mWork.File("selector.xml");
    // The temporary stream closes at the end of the statement, so the text is on disk before Build
    // reads it.
    std::ofstream(layout) << "<rootnode><sharedcomponents><color_selector/></sharedcomponents>"
                             "<components x=\"0\" y=\"0\" w=\"100\" h=\"100\"/></rootnode>";
    // The new editor is constructed before the assignment destroys the fixture's old one, so both
    // exist for a moment.
    mEditor = std::make_unique<Editor>();
    ASSERT_TRUE(mEditor->Build(layout)) << Errors();
    // A second build replaces the window, it does not add one.
    ASSERT_TRUE(mEditor->Build(layout)) << Errors();
    const std::vector<W::ColorSelector*> open = OpenColourSelectors();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open.front()->isVisible());
    const std::vector<W::ColourEntry> colours = open.front()->GetColours();
    // The element lists no colours of its own, so this single red entry is what the selector shows
    // by default.
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours.front().mName, "MyColor");
    EXPECT_EQ(colours.front().mColour, juce::Colours::red);
    mEditor.reset();
    EXPECT_TRUE(OpenColourSelectors().empty());
}

// The matrix node's errors: each fails the build with its message and leaves no matrix.
TEST_F(TestLayoutWidgets, MatrixNodesThatNameNoButtonsOrLackAttributesFailClearly)
{
    // All four buttons share these image attributes, so the only faults in the layout are those
    // the cases introduce.
    const std::string button =
        R"(img-off="bitmap/test/button_off.png" img-on="bitmap/test/button_on.png" )"
        R"(img-hover-off="bitmap/test/button_hover.png" img-hover-on="bitmap/test/button_on.png")";
    // S, E, C and B are real buttons for the matrix and its block to name. The label exists under
    // its title but is no button, which tests the type of the named component and not just its
    // presence.
    const std::string buttons =
        "<button title=\"S\" x=\"0\" y=\"0\" " + button + "/><button title=\"E\" x=\"30\" y=\"0\" " + button +
        "/><button title=\"C\" x=\"60\" y=\"0\" " + button + "/><button title=\"B\" x=\"90\" y=\"0\" " + button +
        "/><label title=\"NotAButton\" x=\"0\" y=\"30\" w=\"10\" h=\"10\"/>";
    const std::string column = R"(<column name="Swell" param="m__TYPE____LINE__"/>)";
    // Each case breaks one thing in an otherwise complete matrix node and gives the message
    // expected for it. When adding a case, keep the other attributes valid, or an earlier check
    // may answer first. The value 2000000000 still fits a 32-bit integer, so it tests the upper
    // limit of 128 and not a failed number conversion.
    const struct {
        const char* matrixAttributes;
        std::string block;
        const char* message;
    } cases[] = {
        {R"(show-used="S" expand="E" clear="C")", "<block name=\"K\" button=\"B\" visible=\"1\">" + column + "</block>",
         "Attribute (max-connections-by-colum) required not defined"},
        {R"(max-connections-by-colum="0" show-used="S" expand="E" clear="C")", "",
         "Matrix M: max-connections-by-colum must be from 1 to 128"},
        {R"(max-connections-by-colum="2000000000" show-used="S" expand="E" clear="C")", "",
         "Matrix M: max-connections-by-colum must be from 1 to 128"},
        {R"(max-connections-by-colum="1" show-used="Nobody" expand="E" clear="C")", "",
         "Show Used button not found for matrix M"},
        {R"(max-connections-by-colum="1" show-used="S" expand="NotAButton" clear="C")", "",
         "Expand button not found for matrix M"},
        {R"(max-connections-by-colum="1" show-used="S" expand="E")", "", "Attribute (clear) required not defined"},
        {R"(max-connections-by-colum="1" show-used="S" expand="E" clear="C")",
         "<block name=\"K\" button=\"Nobody\" visible=\"1\">" + column + "</block>", "Button not existing for block K"},
        {R"(max-connections-by-colum="1" show-used="S" expand="E" clear="C")",
         "<block name=\"K\" button=\"B\">" + column + "</block>", "Attribute (visible) required not defined"},
        {R"(max-connections-by-colum="1" show-used="S" expand="E" clear="C")",
         R"(<block name="K" button="B" visible="1"><column param="m__TYPE____LINE__"/></block>)",
         "Attribute (name) required not defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string layout = mWork.File("matrix.xml");
        // Opening the stream truncates the file, so nothing of the previous case's layout remains.
        std::ofstream(layout) << R"(<rootnode><constants><string name="mSrc1" value="MidiMode"/>)"
                              << R"(<string name="mGain1" value="Swell"/></constants>)"
                              << R"(<components x="0" y="0" w="300" h="300">)" << buttons << "<matrix title=\"M\" "
                              << c.matrixAttributes << R"( x="0" y="50" w="200" h="200">)" << c.block
                              << "</matrix></components></rootnode>";
        // A new editor for each case means that a matrix found below could only come from this
        // build.
        mEditor = std::make_unique<Editor>();
        // The test layout's log view had taken the log's one output; this capture takes it back.
        W::Testing::LogCapture log{kLogConf};
        EXPECT_FALSE(mEditor->Build(layout));
        // Exactly one match: a message that is missing and one that is reported twice both fail.
        EXPECT_EQ(log.Count(c.message), 1u);
        EXPECT_EQ(mEditor->Find("M"), nullptr);
    }
}

TEST_F(TestLayoutWidgets, ADragOnAConnectedMatrixCellWritesItsGainInOneGesture)
{
    // The host connects line 2 ("Bass") through the column's only slot.
    mEditor->SetFromHost(kMidiMode, 0.5);
    auto* matrix = Find<W::Matrix>("Matrix");
    W::MatrixCell* cell = matrix->GetCell(2, 0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(matrix->CountCellSlots(cell), 1);
    const double before = mEditor->Controller().getParamNormalized(kSwell);

    TestWindow window(mEditor->Root());
    InputDriver input(window);
    // A component shows only when it and its parents are visible in a window, so the window has to
    // exist before this check and before any input.
    ASSERT_TRUE(cell->isShowing());
    // The handler's list already holds earlier edits, so the position is noted here and only the
    // entries behind it are judged.
    const size_t editsBefore = mEditor->Handler().Edits().size();
    // The drag goes 40 pixels up, as y grows downwards, and the gain is expected to rise with it.
    input.Play("press; drag 0 -40 4; release", input.CentreOf(*cell));
    W::Testing::PumpMessages(30);

    const std::vector<Edit> all = mEditor->Handler().Edits();
    const std::vector<Edit> edits(all.begin() + static_cast<long>(editsBefore), all.end());
    int begins = 0;
    int ends = 0;
    int performs = 0;
    for (const Edit& e : edits) {
        EXPECT_EQ(e.id, kSwell) << "only the gain is written";
        begins += e.kind == Edit::Kind::kBegin ? 1 : 0;
        ends += e.kind == Edit::Kind::kEnd ? 1 : 0;
        performs += e.kind == Edit::Kind::kPerform ? 1 : 0;
    }
    // One begin and one end, found first and last in the list, place every perform between them.
    // That is the VST3 order of a gesture, which lets a host record the drag as a single change.
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_GE(performs, 1);
    // Must be fatal, since front() and back() on an empty vector are undefined.
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.front().kind, Edit::Kind::kBegin);
    EXPECT_EQ(edits.back().kind, Edit::Kind::kEnd);
    EXPECT_GT(mEditor->Controller().getParamNormalized(kSwell), before);
    // Still connected: the drag was no click.
    EXPECT_EQ(matrix->CountCellSlots(cell), 1);

    // Look at it: the connected cell's knob and the panel around it, magnified.
    SavePng(mEditor->Find("MatrixPanel")
                ->createComponentSnapshot(mEditor->Find("MatrixPanel")->getLocalBounds(), true, kLookScale),
            "test_layout_matrix.png");
}

TEST_F(TestLayoutWidgets, TheLogViewShowsALineLoggedOnAnotherThread)
{
    auto* view = Find<W::LoggerOutputView>("Log");
    ASSERT_NE(view, nullptr);
    const std::string marker = "worker says hello 4711";
    std::thread worker([&] { CLog::GetInstance()->Warning("gui", marker); });
    // After the join the line has certainly been logged, so the wait below covers only its way
    // into the document on the message thread.
    worker.join();
    // The message thread appends on its own.
    EXPECT_TRUE(W::Testing::PumpUntil([&] { return view->GetDocument().getAllContent().contains(marker); }));
}

TEST_F(TestLayoutWidgets, TheFileNavigatorStepsTheFilesOfAFolderAndTheWaveformFollows)
{
    Tessoly::Testing::TempFolder folder{"zem_wavs_"};
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        ASSERT_TRUE(WriteTone(folder.File(name), 0.25, 220.0));
    auto* navigator = Find<W::FileNavigator>("Navigator");
    auto* waveform = Find<W::WaveformViewer>("Waveform");
    ASSERT_NE(navigator, nullptr);
    ASSERT_NE(waveform, nullptr);
    // Starts the walk at a known file; the list of visited names below begins with the same one.
    ASSERT_TRUE(navigator->SetFile(folder.File("a.wav"), true));

    TestWindow window(mEditor->Root());
    InputDriver input(window);
    SmartComponent* next = mEditor->Find("next_file");
    SmartComponent* previous = mEditor->Find("previous_file");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(previous, nullptr);
    // The folder's own order: Next visits every file once and comes back, Previous walks it back.
    const auto step = [&](SmartComponent* button) {
        input.Click(input.CentreOf(*button));
        input.Pause();
        W::Testing::PumpMessages(10);
        return fs::path(navigator->GetCurrentFile()).filename().string();
    };
    // The order of the files is not assumed. Three steps from a.wav give four names, for example
    // a, c, b, a: the last equals the first and the set holds three different ones.
    std::vector<std::string> forward = {"a.wav"};
    for (int i = 0; i < 3; ++i)
        forward.push_back(step(next));
    EXPECT_EQ(forward.back(), "a.wav");
    EXPECT_EQ(std::set<std::string>(forward.begin(), forward.end()).size(), 3u);
    // Going back from the last entry has to give forward[2], forward[1] and forward[0] in turn.
    for (int i = 2; i >= 0; --i)
        EXPECT_EQ(step(previous), forward[static_cast<size_t>(i)]);
    // The layout's connection hands every step to the waveform viewer.
    ASSERT_EQ(waveform->GetWaveforms().size(), 1u);
}

TEST_F(TestLayoutWidgets, TheWaveformViewerDrawsAGeneratedWav)
{
    Tessoly::Testing::TempFolder folder{"zem_wav_"};
    ASSERT_TRUE(WriteTone(folder.File("tone.wav"), 0.5, 110.0));
    auto* waveform = Find<W::WaveformViewer>("Waveform");
    ASSERT_NE(waveform, nullptr);
    // The baseline counts whatever the empty viewer already draws on that row, so only the
    // additional pixels are credited to the tone.
    const int blank = CountOtherPixels(*waveform, kWaveformBackground);
    waveform->FileChanged(folder.File("tone.wav"));
    ASSERT_EQ(waveform->GetWaveforms().size(), 1u);
    const W::Waveform& shown = *waveform->GetWaveforms().front();
    EXPECT_NEAR(shown.GetLengthSeconds(), 0.5, 0.01);
    // Has to succeed before the pixels are counted, because a partly loaded waveform would cover
    // less of the row. The reference `shown` stays usable only while the viewer keeps this
    // waveform.
    ASSERT_TRUE(W::Testing::PumpUntil([&] { return shown.IsFullyLoaded(); }, 5000));
    W::Testing::PumpMessages(30);
    // The tone fills the middle row across most of the width.
    EXPECT_GT(CountOtherPixels(*waveform, kWaveformBackground), blank + waveform->getWidth() / 2);
}

} // namespace
