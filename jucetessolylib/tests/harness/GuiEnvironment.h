#pragma once
// The JUCE GUI for widget tests: started once per test program on the calling thread (which
// becomes the message thread), a desktop window to put widgets in, and message pumping.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

// Starts JUCE's GUI on this thread the first time; later calls do nothing. It stays up until
// the process ends (peers and singletons may still need it during static destruction).
void EnsureJuceGui();

// Runs the message loop for `milliseconds` (0: only what is already queued).
void PumpMessages(int milliseconds = 0);
// Runs the message loop until `done` returns true or `timeoutMs` has passed; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 2000);

// A borderless desktop window at the top-left of the screen that shows one content component
// (not owned) at (0, 0) and is sized to it. The real pointer is parked at the far corner of
// the screen first, so the X server sends the window no pointer events of its own: every
// event a test sees is one the driver sent.
class TestWindow : public juce::Component {
public:
    // Every test window opens at the top-left corner unless given a screen position; tests
    // that count repaints place theirs where other tests' windows do not overlap them.
    explicit TestWindow(juce::Component& content, juce::Point<int> screenPosition = {0, 0});
    ~TestWindow() override;

    juce::ComponentPeer& GetPeer() const;
    juce::Component& GetContent() const { return mContent; }

    // Draws the content in software (no screen involved), at scale 1.
    juce::Image Snapshot() const;
    // Writes a snapshot as PNG below the build tree's "snapshots" folder; returns the file.
    juce::File SaveSnapshot(const juce::String& fileName) const;

    void resized() override;

private:
    juce::Component& mContent;
};

// "<working directory>/snapshots", created on first use (tests run in their build folder).
juce::File SnapshotFolder();

// What the X server shows in `screenArea` (screen coordinates), read back from its root window,
// whatever window painted it; a null image when it cannot be read.
juce::Image ReadScreen(juce::Rectangle<int> screenArea);

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
