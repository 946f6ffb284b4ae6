/*
 * Edits a list of named colours through a JUCE colour chooser, with one current entry shared by
 * the keys, the title and the chooser. A change in the chooser arrives at changeListenerCallback,
 * which stores the colour in the current entry, rewrites the file and then emits the signal.
 * Stepping with the keys only moves the index and refreshes the display. SetColours does not touch
 * the chooser, so Open or UpdateTitle has to follow it before the first entry is shown.
 */
#include "jucetessolylib/src/widgets/ColorSelector.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"
#include "jucetessolylib/src/widgets/KeyState.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/PathTools.h"

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr const char* kGui = "gui";
constexpr const char* kTitle = "Color Selector";
constexpr int kChooserEdgeGap = 4;
constexpr int kChooserColourSpaceGap = 7;
constexpr int kChooserFlags =
    juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders;
} // namespace

ColorSelector::ColorSelector(DeclarativeUI::SmartComponent* target)
    // On the desktop only while open: a window there runs JUCE's repaint timer even when hidden.
    : juce::DocumentWindow(kTitle, juce::Colours::white, juce::DocumentWindow::allButtons, false),
      mChooser(kChooserFlags, kChooserEdgeGap, kChooserColourSpaceGap)
{
    RegisterSignal(Layout::kSignalColorChanged, DeclarativeUI::SignalType::kVoid, &mColorChangedSignal);
    mChooser.addChangeListener(this);
    // Without a target nothing is connected, and the window still works alone.
    if (target != nullptr && !DeclarativeUI::SignalConnector::Connect(this, Layout::kSignalColorChanged, target,
                                                                      Layout::kSlotUpdateOnColorChanged)) {
        // The destructor does not run when a constructor throws, so the listener is taken off
        // here.
        mChooser.removeChangeListener(this);
        throw CException(std::string("Cannot connect signal ColorChanged from ColorSelector to slot ") +
                             Layout::kSlotUpdateOnColorChanged + " from SmartComponent",
                         __FILE__, __LINE__);
    }
}

ColorSelector::~ColorSelector()
{
    mChooser.removeChangeListener(this);
    // The window holds the chooser without owning it. It is detached here because members are
    // destroyed before the window base class.
    clearContentComponent();
}

void ColorSelector::SetColours(const std::vector<ColourEntry>& colours)
{
    mColours = colours;
    // An index of -1 stands for no current entry.
    mCurrentIndex = mColours.empty() ? -1 : 0;
}

void ColorSelector::Open()
{
    if (!isOnDesktop())
        addToDesktop();
    setVisible(true);
    // Non-owned because the chooser is a member; the window must not delete it. The false keeps
    // the window from resizing itself to its content.
    setContentNonOwned(&mChooser, false);
    setResizable(true, true);
    setSize(kWidth, kHeight);
    // Set after the window's size, since resizing a window lays out its content again. At 400 x
    // 200 the chooser is asked to be 400 x 400.
    mChooser.setSize(getWidth(), 2 * getHeight());
    UpdateTitle();
}

void ColorSelector::UpdateTitle()
{
    if (mCurrentIndex < 0 || mCurrentIndex >= static_cast<int32_t>(mColours.size()))
        return;
    const ColourEntry& entry = mColours[static_cast<size_t>(mCurrentIndex)];
    setName(juce::String(kTitle) + " : " + juce::String::fromUTF8(entry.mName.c_str()));
    // Sent without notification: otherwise merely showing an entry would reach
    // changeListenerCallback, save the file and emit the signal.
    mChooser.setCurrentColour(entry.mColour, juce::dontSendNotification);
}

juce::File ColorSelector::ChooseColourFile()
{
    // After the first successful save the same file is reused. Without this, the existence test
    // below would take our own file for a foreign one and pick a new name at each save.
    if (mColourFile != juce::File())
        return mColourFile;
    std::string desktop;
    // An empty file tells SaveColours that there is nowhere to write.
    if (!GetKnownFolderPath(FOLDERID_Desktop, desktop))
        return {};
    juce::File file = juce::File(juce::String::fromUTF8(desktop.c_str())).getChildFile(kFileName);
    if (file.exists()) {
        // Someone else's file of that name: keep it, write beside it.
        file = file.getNonexistentSibling(false);
        CLog::GetInstance()->Notice(kGui, "Color selector keeps the existing ", kFileName, " and writes ",
                                    file.getFullPathName().toStdString());
    }
    return file;
}

bool ColorSelector::SaveColours()
{
    const juce::File file = ChooseColourFile();
    if (file == juce::File())
        return false;
    juce::String text;
    // One line per entry, name and colour separated by " : ", and the whole list replaces the
    // previous content.
    for (const ColourEntry& entry : mColours)
        text << juce::String::fromUTF8(entry.mName.c_str()) << " : " << entry.mColour.toString() << "\n";
    if (!file.replaceWithText(text, false, false, "\n")) {
        CLog::GetInstance()->Warning(kGui, "Color selector cannot write ", file.getFullPathName().toStdString());
        return false;
    }
    // Remembered only after a successful write, so a failed first save chooses its file afresh
    // next time.
    mColourFile = file; // ours from now on
    return true;
}

void ColorSelector::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    GuardCallback(this, "changeListenerCallback", [&] {
        // The entry is updated before saving and signalling, so the file and the slots both see
        // the new colour. The signal goes out even when the save fails.
        if (source == &mChooser && mCurrentIndex >= 0 && mCurrentIndex < static_cast<int32_t>(mColours.size()))
            mColours[static_cast<size_t>(mCurrentIndex)].mColour = mChooser.getCurrentColour();
        SaveColours();
        mColorChangedSignal();
    });
}

void ColorSelector::Step(int delta)
{
    const int32_t count = static_cast<int32_t>(mColours.size());
    if (count == 0)
        return;
    const int32_t from = mCurrentIndex < 0 ? 0 : mCurrentIndex;
    // Wraps at both ends. Adding count handles the negative remainder: with 3 entries, stepping
    // back from 0 gives -1, then 2; stepping on from 2 gives 3, then 0.
    mCurrentIndex = ((from + delta) % count + count) % count;
}

bool ColorSelector::keyStateChanged(bool)
{
    GuardCallback(this, "keyStateChanged", [&] {
        KeyStateReader& keys = KeyStateReader::Get();
        // Backspace is tested first and wins when both keys are down. With neither down, the
        // return leaves only the lambda, and the method still reports the event as handled.
        if (keys.IsKeyDown(juce::KeyPress::backspaceKey))
            Step(-1);
        else if (keys.IsKeyDown(juce::KeyPress::spaceKey))
            Step(1);
        else
            return;
        UpdateTitle();
    });
    return true;
}

void ColorSelector::closeButtonPressed()
{
    setVisible(false);
    // The counterpart of addToDesktop in Open; the entries and the current index stay for the next
    // opening.
    removeFromDesktop();
}

} // namespace JuceTessolyLib
} // namespace Tessoly
