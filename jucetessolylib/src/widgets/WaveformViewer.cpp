/*
 * A new path discards the old waveforms and creates one child per recognised audio file, then
 * resized shares out the width by duration. Each child reads its length directly but draws from a
 * thumbnail filled in the background, rendering again into its buffer image on every change
 * message. A double-click travels from the child to the viewer by index, which highlights it and
 * emits the signal. An index is a position in mWaveforms, so the order of that vector has to stay
 * fixed while its waveforms live.
 */
#include "jucetessolylib/src/widgets/WaveformViewer.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"

#include "basictools/CLog.h"
#include "basictools/RegularFile.h"

#include <boost/filesystem.hpp>

namespace Tessoly {
namespace JuceTessolyLib {

namespace fs = boost::filesystem;

namespace {
constexpr const char* kGui = "gui";
const juce::Colour kWaveColour = juce::Colour::fromRGB(0, 120, 205);
const juce::Colour kGrey = juce::Colour(0xff808080);
constexpr float kSelectionAlpha = 0.3f;
} // namespace

// ---- Waveform ----

Waveform::Waveform(const std::string& path, juce::AudioThumbnailCache& cache, juce::AudioFormatManager& formats,
                   WaveformViewer* viewer, int32_t index)
    : SmartComponent(path), mFormats(formats), mThumbnail(kSamplesPerThumbnailSample, formats, cache), mViewer(viewer),
      mIndex(index)
{
    // Listening starts before SetFile sets the source, so no change message of the loading is
    // missed.
    mThumbnail.addChangeListener(this);
    SetFile(path);
}

Waveform::~Waveform() { mThumbnail.removeChangeListener(this); }

double Waveform::ReadLength(const juce::File& file, juce::AudioFormatManager& formats)
{
    // Only the header is read here; the samples are read by the thumbnail's thread.
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    // The rate is checked because it is the divisor below: 441000 samples at 44100 Hz give 10
    // seconds.
    if (reader == nullptr || reader->sampleRate <= 0.0)
        return 0.0;
    return static_cast<double>(reader->lengthInSamples) / reader->sampleRate;
}

void Waveform::SetFile(const std::string& path)
{
    const juce::File file(juce::String::fromUTF8(path.c_str()));
    // JUCE's readers would block on a FIFO: only a regular file is handed to them.
    const bool regular = IsReadableRegularFile(path);
    if (!regular)
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "not a readable regular file, no waveform: ", path);
    mLengthSeconds = regular ? ReadLength(file, mFormats) : 0.0;
    // The thumbnail takes ownership of the source, and a null source empties it. The `false` keeps
    // the file's modification time out of the hash that identifies the thumbnail in the cache.
    mThumbnail.setSource(regular ? new juce::FileInputSource(file, false) : nullptr);
    Render();
    SetText(path);
    repaint();
}

void Waveform::SetReversed(bool reversed)
{
    mReversed = reversed;
    Render();
}

void Waveform::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // The thumbnail reports changes as more samples arrive, so the drawing fills in step by step.
    GuardCallback(this, "changeListenerCallback", [&] { Render(); });
}

void Waveform::resized() { Render(); }

void Waveform::Render()
{
    const double length = mThumbnail.getTotalLength();
    // Skips a thumbnail that has no length yet and a component that has not been laid out, as
    // during construction. The later change message or resized call renders again.
    if (!(length > 0.0) || getWidth() <= 0 || getHeight() <= 0)
        return;
    juce::Graphics* g = GetBufferGraphics();
    g->setColour(kWaveColour);
    // Draws channel 0 over the whole length, so a stereo file shows its first channel only.
    mThumbnail.drawChannel(*g, getLocalBounds(), 0.0, length, 0, 1.0f);
    if (mReversed) {
        // The mirrored picture goes back into the component's own buffer, so it is drawn from a
        // copy. Scaling by -1 and shifting by the width maps x to width - x: at width 300, 0
        // becomes 300 and 300 becomes 0.
        const juce::Image drawn = mBufferImage->createCopy();
        CreateBufferImage();
        GetBufferGraphics()->drawImageTransformed(
            drawn, juce::AffineTransform::scale(-1.0f, 1.0f).translated(static_cast<float>(getWidth()), 0.0f));
    }
    repaint();
}

void Waveform::mouseDoubleClick(const juce::MouseEvent&)
{
    GuardCallback(this, "mouseDoubleClick", [&] {
        if (mViewer != nullptr)
            mViewer->SetSelectedWaveform(mIndex, true);
    });
}

// ---- WaveformViewer ----

WaveformViewer::WaveformViewer(const std::string& name) : SmartComponent(name)
{
    // AddWaveform looks extensions up among these formats, so they are registered before the slot
    // can deliver a path.
    mFormatManager.registerBasicFormats();
    RegisterSlot(Layout::kSignalFileChanged, DeclarativeUI::SignalType::kString,
                 [this](const std::string& path) { FileChanged(path); });
    RegisterSignal(Layout::kSignalSelectWaveform, DeclarativeUI::SignalType::kInt, &mSelectWaveformSignal);
}

// The waveforms refer to the viewer's format manager and thumbnail cache, so they are destroyed
// while both still exist.
WaveformViewer::~WaveformViewer() { ClearWaveforms(); }

std::unique_ptr<WaveformViewer> WaveformViewer::CreateFromXML(const XmlNode*, const std::string& title)
{
    return std::make_unique<WaveformViewer>(title);
}

void WaveformViewer::ClearWaveforms()
{
    // This only detaches the children; clearing the vector, which owns them, destroys them.
    removeAllChildren();
    mWaveforms.clear();
}

void WaveformViewer::FileChanged(const std::string& path)
{
    // The same path again keeps the present waveforms and does not read the folder anew.
    if (path == mCurrentPath)
        return;
    mCurrentPath = path;
    ClearWaveforms();
    if (path.empty())
        return;
    boost::system::error_code error;
    // With the error code, a path that does not exist yields false instead of an exception and is
    // then tried as a single file.
    if (fs::is_directory(fs::path(path), error)) {
        try {
            // Only the folder's top level is listed, in the order the file system gives, which
            // also sets the indices. If the iteration throws, the waveforms added so far stay.
            for (const auto& entry : fs::directory_iterator(fs::path(path)))
                if (!fs::is_directory(entry.path(), error))
                    AddWaveform(entry.path().string());
        } catch (const std::exception&) {
            CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION,
                                       "an error occured while trying to iter through the path: ", path);
        }
    } else {
        AddWaveform(path);
    }
    // The viewer's own size has not changed, so JUCE would not call resized for the new children.
    if (!mWaveforms.empty())
        resized();
    repaint();
}

bool WaveformViewer::AddWaveform(const std::string& path)
{
    const juce::String extension = juce::File(juce::String::fromUTF8(path.c_str())).getFileExtension();
    // Filters by extension alone, before any file is opened, so other files in a folder are passed
    // over.
    if (extension.isEmpty() || mFormatManager.findFormatForFileExtension(extension) == nullptr)
        return false;
    // The size before push_back is the position the new waveform will take.
    auto waveform = std::make_unique<Waveform>(path, mThumbnailCache, mFormatManager, this,
                                               static_cast<int32_t>(mWaveforms.size()));
    addAndMakeVisible(*waveform);
    mWaveforms.push_back(std::move(waveform));
    return true;
}

void WaveformViewer::SetSelectedWaveform(int32_t index, bool emit)
{
    // No range check is needed: an index without a waveform, such as -1, matches nothing in paint.
    mSelectedIndex = index;
    repaint();
    if (emit)
        mSelectWaveformSignal(index);
}

void WaveformViewer::SetWaveformReversed(int32_t index, bool reversed)
{
    if (index >= 0 && static_cast<size_t>(index) < mWaveforms.size())
        mWaveforms[static_cast<size_t>(index)]->SetReversed(reversed);
}

void WaveformViewer::resized()
{
    double total = 0.0;
    for (const auto& waveform : mWaveforms)
        total += waveform->GetLengthSeconds();
    // Without a known duration there is nothing to share out, and the division below would be by
    // zero.
    if (!(total > 0.0))
        return;
    int x = 0;
    for (const auto& waveform : mWaveforms) {
        // Shares are truncated: in 800 pixels, files of 10 and 30 seconds get 200 and 600, while
        // three equal files in 100 pixels get 33 each and leave one free.
        const int width = static_cast<int>(getWidth() * (waveform->GetLengthSeconds() / total));
        if (width > 0) {
            waveform->setBounds(x, 0, width, getHeight());
            x += width;
        }
    }
}

void WaveformViewer::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    int x = 0;
    for (size_t i = 0; i < mWaveforms.size(); ++i) {
        // The columns are rebuilt by adding up the children's widths, which matches the gapless
        // layout of resized. A separator is drawn at each column's right edge.
        const int w = mWaveforms[i]->getWidth();
        if (static_cast<int32_t>(i) == mSelectedIndex) {
            g.setColour(kGrey.withAlpha(kSelectionAlpha));
            g.fillRect(x, 0, w, getHeight());
        }
        x += w;
        g.setColour(kGrey);
        g.drawVerticalLine(x, 0.0f, static_cast<float>(getHeight()));
    }
}

} // namespace JuceTessolyLib
} // namespace Tessoly
