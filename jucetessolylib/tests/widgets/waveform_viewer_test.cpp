// The waveform viewer: widths from the files' durations, folders, files that are not shown or
// cannot be read, the selection by double-click, and thumbnails drawn once the background
// thread has read them, without the slot ever waiting for it.
#include "jucetessolylib/src/widgets/WaveformViewer.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {
// Durations become frame counts through this rate, so 2.0 seconds is 16000 frames. Widths depend
// on the ratio of durations alone, and a low rate keeps the files small.
constexpr double kRate = 8000.0;

// A mono (or stereo) WAV file of `seconds` of a loud sine.
juce::File WriteWav(const juce::File& folder, const std::string& name, double seconds, int channels = 1)
{
    // Some tests pass a subfolder such as "three" or "set" that does not exist yet, so it is made
    // here.
    folder.createDirectory();
    const juce::File file = folder.getChildFile(name);
    // A JUCE FileOutputStream on an existing file appends to it, so an old file has to go first or
    // the new header would land behind the old data.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::FileOutputStream> stream(file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), kRate, static_cast<unsigned>(channels), 16, {}, 0));
    // The writer deletes the stream it was given. Without this release the unique_ptr would delete
    // it a second time.
    stream.release();
    juce::AudioBuffer<float> buffer(channels, static_cast<int>(seconds * kRate));
    // The sine goes into channel 0 and any further channel stays silent. The thumbnail test
    // depends on this: whatever is drawn there can come from the first channel alone.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(c, i, c == 0 ? 0.9f * std::sin(i * 0.05f) : 0.0f);
    writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    // The writer is destroyed on return, which completes the WAV header and closes the stream. The
    // file must not be read before this function has returned.
    return file;
}

std::string PathOf(const juce::File& f) { return f.getFullPathName().toStdString(); }

std::vector<juce::Rectangle<int>> Bounds(const WaveformViewer& viewer)
{
    std::vector<juce::Rectangle<int>> bounds;
    for (const auto& w : viewer.GetWaveforms())
        bounds.push_back(w->getBounds());
    return bounds;
}

class WaveformViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureJuceGui();
        folder = MakeTempFolder("waveforms");
    }
    juce::File folder;
};
} // namespace

TEST_F(WaveformViewerTest, WidthsAreSharesOfTheTotalDuration)
{
    const juce::File two = WriteWav(folder, "two.wav", 2.0);
    const juce::File six = WriteWav(folder, "six.wav", 6.0);
    const juce::File sub = folder.getChildFile("pair");
    sub.createDirectory();
    two.copyFileTo(sub.getChildFile("a.wav"));
    six.copyFileTo(sub.getChildFile("b.wav"));
    sub.getChildFile("notes.txt").replaceWithText("x");
    sub.getChildFile("nested").createDirectory();

    WaveformViewer viewer("Waves");
    // The two files last 2 + 6 = 8 seconds, so over 400 pixels they get 400 x 2 / 8 = 100 and 400
    // x 6 / 8 = 300.
    viewer.setSize(400, 80);
    viewer.FileChanged(PathOf(sub));
    ASSERT_EQ(viewer.GetWaveforms().size(), 2u) << "the text file and the folder are not shown";
    // At once, before any thumbnail is read: the widths come from the files' headers.
    std::vector<int> widths;
    for (const auto& b : Bounds(viewer))
        widths.push_back(b.getWidth());
    // Sorted because the test does not fix the order in which the folder's files are listed. The
    // position checks below hold for either order too.
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<int>{100, 300}));
    EXPECT_EQ(viewer.GetWaveforms()[0]->getX(), 0);
    EXPECT_EQ(viewer.GetWaveforms()[1]->getX(), viewer.GetWaveforms()[0]->getWidth());
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(viewer.GetWaveforms()[i]->getHeight(), 80);

    for (const char* name : {"x.wav", "y.wav", "z.wav"})
        WriteWav(folder.getChildFile("three"), name, 1.0);
    WaveformViewer narrow("Narrow");
    narrow.setSize(100, 40);
    narrow.FileChanged(PathOf(folder.getChildFile("three")));
    ASSERT_EQ(narrow.GetWaveforms().size(), 3u);
    // 100 / 3 is truncated to 33 pixels each, so the third waveform starts at 66 and ends before
    // column 99.
    EXPECT_EQ(Bounds(narrow).back(), juce::Rectangle<int>(66, 0, 33, 40)) << "the last pixel column stays empty";
}

TEST_F(WaveformViewerTest, FilesThatAreNotShownOrCannotBeRead)
{
    const juce::File good = WriteWav(folder, "good.wav", 1.0);
    const juce::File broken = folder.getChildFile("broken.wav");
    broken.replaceWithText("this is no audio");
    const juce::File text = folder.getChildFile("readme.txt");
    text.replaceWithText("x");
    WaveformViewer viewer("Waves");
    viewer.setSize(200, 50);
    // A refused extension is reported by the return value. The second path has no extension and
    // does not exist on disk either.
    EXPECT_FALSE(viewer.AddWaveform(PathOf(text)));
    EXPECT_FALSE(viewer.AddWaveform(PathOf(folder.getChildFile("noextension"))));
    viewer.FileChanged(PathOf(broken));
    ASSERT_EQ(viewer.GetWaveforms().size(), 1u) << "a claimed extension is shown even when unreadable";
    EXPECT_EQ(viewer.GetWaveforms()[0]->GetLengthSeconds(), 0.0);
    // The one file shown has no length, so the total duration is zero as well, and the width must
    // come out as 0 without dividing by that total.
    EXPECT_EQ(viewer.GetWaveforms()[0]->getWidth(), 0) << "no width";
    // A FIFO with an audio name is never handed to the readers, which would block on it.
    const std::string fifo = PathOf(folder.getChildFile("pipe.wav"));
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0666));
    ::alarm(20);
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here.
    // SIGALRM then ends the process after 20 seconds instead of letting the run hang; the call
    // below cancels it.
    viewer.FileChanged(fifo);
    ::alarm(0);
    ASSERT_EQ(viewer.GetWaveforms().size(), 1u);
    EXPECT_EQ(viewer.GetWaveforms()[0]->GetLengthSeconds(), 0.0);
    viewer.FileChanged(PathOf(good));
    EXPECT_EQ(viewer.GetWaveforms()[0]->getWidth(), 200);
    // The address is kept because a viewer that rebuilt its waveforms would show the same file and
    // width, and just the object's identity could tell the difference.
    const Waveform* shown = viewer.GetWaveforms()[0].get();
    viewer.FileChanged(PathOf(good));
    EXPECT_EQ(viewer.GetWaveforms()[0].get(), shown) << "the same path twice does nothing";
    // An empty path is a valid request that clears the view, not an error that keeps the old
    // content.
    viewer.FileChanged("");
    EXPECT_TRUE(viewer.GetWaveforms().empty());
}

TEST_F(WaveformViewerTest, ThumbnailIsDrawnWhenTheBackgroundThreadHasReadIt)
{
    const juce::File stereo = WriteWav(folder, "stereo.wav", 2.0, 2);
    WaveformViewer viewer("Waves");
    viewer.setSize(300, 60);
    TestWindow window(viewer);
    viewer.FileChanged(PathOf(stereo));
    // This reference stays good because the path is not changed again in this test; a new path
    // replaces the waveforms.
    Waveform& waveform = *viewer.GetWaveforms()[0];
    // Both conditions are needed: having read the file does not yet mean that an image has been
    // drawn from it.
    ASSERT_TRUE(PumpUntil([&] { return waveform.IsFullyLoaded() && waveform.HasBufferImage(); }, 5000));
    PumpMessages(50);
    const juce::Image shot = waveform.createComponentSnapshot(waveform.getLocalBounds(), true, 1.0f);
    // Rows 5 and 54 lie equally far from the edges of the 60 pixel height. A 0.9 peak over a half
    // height of 30 reaches 27 pixels from the middle, enough for both. Were the channels drawn in
    // separate halves, the silent second one would leave row 54 without blue. A column covers
    // about 53 of the sine's 126 samples per period, so many columns miss a peak, hence 100 of
    // 300.
    int blueTop = 0, blueBottom = 0;
    for (int x = 0; x < shot.getWidth(); ++x) {
        blueTop += shot.getPixelAt(x, 5).getBlue() > 150 ? 1 : 0;
        blueBottom += shot.getPixelAt(x, 54).getBlue() > 150 ? 1 : 0;
    }
    EXPECT_GT(blueTop, 100) << "the first channel over the whole height";
    EXPECT_GT(blueBottom, 100);
    window.SaveSnapshot("waveform_viewer.png");
}

TEST_F(WaveformViewerTest, DoubleClickSelectsAndSelectionSurvivesANewPath)
{
    const juce::File a = WriteWav(folder.getChildFile("set"), "a.wav", 1.0);
    const juce::File b = WriteWav(folder.getChildFile("set"), "b.wav", 1.0);
    WaveformViewer viewer("Waves");
    viewer.setSize(200, 50);
    TestWindow window(viewer);
    InputDriver mouse(window);
    std::vector<int> selected;
    viewer.GetSelectWaveformSignal().connect([&](int index) { selected.push_back(index); });
    viewer.FileChanged(PathOf(folder.getChildFile("set")));
    ASSERT_EQ(viewer.GetWaveforms().size(), 2u);
    // The second waveform has index 1, and that index is what the signal must carry, once for the
    // whole double click.
    mouse.DoubleClick(mouse.CentreOf(*viewer.GetWaveforms()[1]));
    EXPECT_EQ(selected, (std::vector<int>{1}));
    EXPECT_EQ(viewer.GetSelectedIndex(), 1);
    // The viewer's own drawing, under its waveforms.
    juce::Image shot(juce::Image::ARGB, 200, 50, true);
    {
        juce::Graphics g(shot);
        viewer.paint(g);
    }
    // Two files of equal length split the 200 pixels at x = 100, so 50 and 150 are the middles of
    // the two columns.
    EXPECT_EQ(shot.getPixelAt(100, 25).getRed(), 0x80) << "the separator";
    EXPECT_GT(shot.getPixelAt(150, 2).getAlpha(), 0) << "the selected column is shaded";
    // The image starts out cleared, so alpha 0 means that nothing was painted over the column that
    // is not selected.
    EXPECT_EQ(shot.getPixelAt(50, 2).getAlpha(), 0);
    viewer.FileChanged(PathOf(a));
    // One waveform is shown now, so the selected index 1 lies past the end of the list. Code that
    // uses the index has to check it against the number of waveforms.
    EXPECT_EQ(viewer.GetSelectedIndex(), 1) << "kept as an index";
    // With a single waveform, 7 is out of range and must have no effect.
    viewer.SetWaveformReversed(7, true); // ignored
    viewer.SetWaveformReversed(0, true);
    EXPECT_TRUE(viewer.GetWaveforms()[0]->IsReversed());
}
