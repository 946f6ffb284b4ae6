#include "jucetessolylib/tests/harness/GuiEnvironment.h"

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

void EnsureJuceGui() {
    // Deliberately never destroyed: the process ends with the GUI still up.
    static auto* gui = new juce::ScopedJuceInitialiser_GUI();
    (void)gui;
}

void PumpMessages(int milliseconds) {
    EnsureJuceGui();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds > 0 ? milliseconds : 1);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    constexpr int kSliceMs = 5;
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done() && juce::Time::getMillisecondCounter() < end)
        PumpMessages(kSliceMs);
    return done();
}

static void ParkRealPointer() {
    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
    juce::Desktop::setMousePosition(area.getBottomRight() - juce::Point<int>(1, 1));
}

TestWindow::TestWindow(juce::Component& content) : mContent(content) {
    EnsureJuceGui();
    ParkRealPointer();
    setOpaque(true);
    addAndMakeVisible(mContent);
    setBounds(0, 0, juce::jmax(1, mContent.getWidth()), juce::jmax(1, mContent.getHeight()));
    addToDesktop(0); // borderless, takes key presses
    setVisible(true);
    PumpMessages(20);
}

TestWindow::~TestWindow() {
    removeChildComponent(&mContent);
    removeFromDesktop();
}

juce::ComponentPeer& TestWindow::GetPeer() const {
    auto* peer = getPeer();
    jassert(peer != nullptr);
    return *peer;
}

void TestWindow::resized() { mContent.setTopLeftPosition(0, 0); }

juce::Image TestWindow::Snapshot() const {
    return mContent.createComponentSnapshot(mContent.getLocalBounds(), true, 1.0f);
}

juce::File TestWindow::SaveSnapshot(const juce::String& fileName) const {
    const auto file = SnapshotFolder().getChildFile(fileName);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(Snapshot(), out);
    return file;
}

juce::File SnapshotFolder() {
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("snapshots");
    folder.createDirectory();
    return folder;
}

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
