#pragma once
// Shows the waveforms of one audio file, or of every audio file of a folder, side by side, each
// as wide as its share of the total duration; a double-click selects one ("SelectWaveform").
// Driven by its slot "FileChanged". Thumbnails are built in the background and drawn when they
// arrive, so the editor never waits for a file to be read.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/xml_tools.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {

class WaveformViewer;

class Waveform : public DeclarativeUI::SmartComponent, private juce::ChangeListener {
public:
    static constexpr int kSamplesPerThumbnailSample = 512;

    // Returns at once: the duration comes from the file's header, the drawing follows later.
    Waveform(const std::string& path, juce::AudioThumbnailCache& cache, juce::AudioFormatManager& formats,
             WaveformViewer* viewer, int32_t index);
    ~Waveform() override;

    // Seconds, from the file's header; 0 for a file that cannot be read.
    double GetLengthSeconds() const { return mLengthSeconds; }
    bool IsFullyLoaded() const { return mThumbnail.isFullyLoaded(); }
    bool IsReversed() const { return mReversed; }
    void SetFile(const std::string& path);
    void SetReversed(bool reversed);

    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void resized() override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    // Draws the thumbnail into the component's buffer image (nothing before any data arrived).
    void Render();
    static double ReadLength(const juce::File& file, juce::AudioFormatManager& formats);

    juce::AudioFormatManager& mFormats;
    juce::AudioThumbnail mThumbnail;
    WaveformViewer* mViewer;
    int32_t mIndex;
    bool mReversed = false;
    double mLengthSeconds = 0.0;
};

class WaveformViewer : public DeclarativeUI::SmartComponent {
public:
    static constexpr int kCacheSize = 128;

    explicit WaveformViewer(const std::string& name);
    ~WaveformViewer() override;

    static std::unique_ptr<WaveformViewer> CreateFromXML(const XmlNode* node, const std::string& title);

    void FileChanged(const std::string& path);
    bool AddWaveform(const std::string& path);
    void SetSelectedWaveform(int32_t index, bool emit);
    void SetWaveformReversed(int32_t index, bool reversed);

    int32_t GetSelectedIndex() const { return mSelectedIndex; }
    const std::vector<std::unique_ptr<Waveform>>& GetWaveforms() const { return mWaveforms; }
    DeclarativeUI::SignalInt& GetSelectWaveformSignal() { return mSelectWaveformSignal; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void ClearWaveforms();

    std::string mCurrentPath;
    juce::AudioThumbnailCache mThumbnailCache{kCacheSize};
    juce::AudioFormatManager mFormatManager;
    std::vector<std::unique_ptr<Waveform>> mWaveforms;
    int32_t mSelectedIndex = -1;
    DeclarativeUI::SignalInt mSelectWaveformSignal;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
