/*
 * Connects the audio and MIDI settings panel to the HostIOManager. A choice in a list is passed to
 * the manager, which answers with the value now in force; the panel compares that with the
 * request, refills its lists from the device, shows or hides an error and stores the preferences.
 * Changes from the other side arrive through the manager's change broadcasts and, after a choice
 * that left no device open, through a polling timer. Lists are refilled without notifications, so
 * that a refresh is not taken for a choice by the user. The manager and the preferences are
 * borrowed pointers and may be null.
 */
#include "standalonevst3/src/DeviceSelector.h"

#include "standalonevst3/src/HostIOManager.h"

#include "basictools/CLog.h"

namespace Tessoly::Standalone {

namespace {
const juce::Colour kPanelFill(0xff181818);
const juce::Colour kInactive(0xff808080);
const juce::Colour kPanelBackground(0xff202020);
const char* const kNotConnected = " - Not connected - ";
const char* const kFailed = "Failed to change the audio setup.";
const char* const kFailedTryAnother = "Failed to change the audio setup: please try another one";
const char* const kFailedFallBack = "Failed to change the audio setup: using last working device by default ";

// Clearing the lowest set bit leaves nothing for a power of two: 64 & 63 is 0, but 96 & 95 is 64.
// Zero passes too. The sign test comes first so that n - 1 cannot overflow.
bool IsPowerOfTwo(int n) { return n >= 0 && (n & (n - 1)) == 0; }
} // namespace

// ---- MIDI list ------------------------------------------------------------------------------

MidiDeviceItem::MidiDeviceItem(MidiDeviceList& owner, const juce::String& name, bool enabled)
    : mEnabled(enabled), mOwner(owner)
{
    mLabel.setText(name, juce::dontSendNotification);
    mLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    // Clicks on the name must fall through to the row, whose mouseDown does the toggling.
    mLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(mLabel);
}

void MidiDeviceItem::SetEnabled(bool enabled)
{
    mEnabled = enabled;
    repaint();
}

void MidiDeviceItem::mouseDown(const juce::MouseEvent&) { mOwner.OnItemClicked(*this); }

void MidiDeviceItem::paint(juce::Graphics& g)
{
    g.fillAll(kPanelFill);
    const juce::Rectangle<float> box(8.f, 5.f, 12.f, 12.f);
    if (mEnabled) {
        g.setColour(juce::Colours::white);
        g.fillRoundedRectangle(box, 2.f);
    } else {
        g.setColour(kInactive);
        g.drawRoundedRectangle(box, 2.f, 1.f);
    }
}

void MidiDeviceItem::resized()
{
    mLabel.setBounds(static_cast<int>(getWidth() * 0.15), 0, static_cast<int>(getWidth() * 0.8), getHeight());
}

MidiDeviceList::MidiDeviceList(HostIOManager* manager, juce::PropertiesFile* preferences)
    : mManager(manager), mPreferences(preferences)
{
    mNoDevices.setText("No MIDI devices detected", juce::dontSendNotification);
    mNoDevices.setColour(juce::Label::textColourId, juce::Colours::white);
    // Added hidden; Refresh shows it when there are no inputs.
    addChildComponent(mNoDevices);
}

// Asks the manager each time, so it can differ from GetNumItems until the next Refresh. The panel
// uses that difference to notice inputs that came or went.
int MidiDeviceList::GetNumDevices() const { return mManager != nullptr ? mManager->AvailableMidiInputs().size() : 0; }

void MidiDeviceList::Refresh()
{
    const auto devices = mManager != nullptr ? mManager->AvailableMidiInputs() : juce::Array<juce::MidiDeviceInfo>();
    mNoDevices.setVisible(devices.isEmpty());
    // Deletes the row components, so a pointer obtained from GetItem is not valid after a Refresh.
    mItems.clear();
    // Two extra pixels hold the border: three inputs give 62. With none, one row's height is kept
    // for the notice.
    setSize(getWidth(), kRowHeight * juce::jmax(devices.size(), 1) + 2);
    for (int i = 0; i < devices.size(); ++i) {
        const bool enabled = mManager != nullptr && mManager->IsMidiInputEnabled(devices[i].identifier);
        auto* item = mItems.add(new MidiDeviceItem(*this, devices[i].name, enabled));
        addAndMakeVisible(item);
    }
    // Called directly because setSize lays out only when the size changes, and the rows were added
    // after it.
    resized();
    repaint();
}

void MidiDeviceList::OnItemClicked(MidiDeviceItem& item)
{
    // The row changes only if the manager accepted the switch, so the square never shows a state
    // that was refused.
    if (mManager != nullptr && mManager->EnableMidiDevice(item.GetDeviceName(), !item.IsEnabled()))
        item.SetEnabled(!item.IsEnabled());
    SaveMidiPreferences();
    repaint();
}

void MidiDeviceList::SaveMidiPreferences()
{
    if (mPreferences == nullptr || mManager == nullptr)
        return;
    // Every enabled name, the absent inputs' too: a keyboard unplugged while another input is
    // switched on still opens when it comes back.
    int n = 0;
    // Names are numbered from 1 without gaps, in the manager's order, overwriting what the keys
    // held before.
    for (const juce::String& name : mManager->EnabledMidiNames())
        mPreferences->setValue(juce::String(kPrefMidiDevicePrefix) + "_" + juce::String(++n), name);
    // Keys beyond the enabled ones are emptied, never removed.
    const juce::StringArray keys = mPreferences->getAllProperties().getAllKeys();
    for (const juce::String& key : keys) {
        // The key is cut at its first underscore, so this match relies on the prefix having none.
        if (key.upToFirstOccurrenceOf("_", false, false) != kPrefMidiDevicePrefix)
            continue;
        const int k = HostIOManager::LeadingInteger(key.fromFirstOccurrenceOf("_", false, false));
        // With two names enabled and four keys stored, keys 3 and 4 are emptied; otherwise inputs
        // switched off would still be listed.
        if (k > n)
            mPreferences->setValue(key, juce::String());
    }
    mPreferences->saveIfNeeded();
}

void MidiDeviceList::paint(juce::Graphics& g)
{
    g.fillAll(kPanelFill);
    g.setColour(juce::Colours::black);
    g.drawRect(getLocalBounds(), 1);
}

void MidiDeviceList::resized()
{
    mNoDevices.setBounds(1, 1, getWidth() - 2, kRowHeight);
    // Row i starts at 1 + 20 * i, inside the one-pixel border that paint draws.
    for (int i = 0; i < mItems.size(); ++i)
        mItems[i]->setBounds(1, 1 + kRowHeight * i, getWidth() - 2, kRowHeight);
}

void AntiBufferOverrunTextButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Hover is read from the mouse position for the background; the highlighted flag only reaches
    // the text drawing.
    const bool over = isMouseOver(true);
    juce::ColourGradient gradient(over ? juce::Colour(0xff252525) : juce::Colour(0xff323232), 0.f, 1.f,
                                  over ? juce::Colour(0xff373f46) : juce::Colour(0xff252525), 0.f, h - 2.f, false);
    g.setGradientFill(gradient);
    g.fillRoundedRectangle(1.f, 1.f, w - 2.f, h - 2.f, 2.f);
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(0.5f, 0.5f, w - 1.f, h - 1.f, 1.f, 1.f);
    getLookAndFeel().drawButtonText(g, *this, highlighted, down);
}

// ---- panel ----------------------------------------------------------------------------------

DeviceSelector::DeviceSelector(HostIOManager* manager, juce::PropertiesFile* preferences)
    : juce::Component("Device Selector"), mManager(manager), mPreferences(preferences), mMidiList(manager, preferences)
{
    // An opaque component has to cover its whole area itself, which paint does with a full fill.
    setOpaque(true);
    for (juce::ComboBox* box : {&mDeviceTypes, &mOutputs, &mBufferSizes, &mSampleRates}) {
        box->addListener(this);
        box->setTextWhenNothingSelected(kNotConnected);
        addAndMakeVisible(*box);
    }
    // Overrides the text set in the loop: the type list stays blank rather than reporting a
    // missing connection.
    mDeviceTypes.setTextWhenNothingSelected({});
    for (juce::Label* label : {&mDeviceCaption, &mBufferCaption, &mRateCaption, &mMidiCaption}) {
        label->setColour(juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible(*label);
    }
    addChildComponent(mMessage);
    mControlPanel.addListener(this);
    mTestTone.addListener(this);
    mTestTone.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    addAndMakeVisible(mControlPanel);
    addAndMakeVisible(mTestTone);
    // False leaves ownership here: the list is a member, and the viewport must not delete it.
    mViewport.setViewedComponent(&mMidiList, false);
    mViewport.setScrollBarsShown(true, false);
    addAndMakeVisible(mViewport);
    // Refresh sets only the height and keeps the current width, so the list needs a width first.
    mMidiList.setSize(static_cast<int>(kWidth * 0.8), MidiDeviceList::kRowHeight + 2);
    mMidiList.Refresh();
    UpdateDeviceTypes();
    setSize(kWidth, kHeight);
    if (mManager != nullptr)
        mManager->addChangeListener(this);
    // Comes after setSize because the advice is laid out from the panel's width.
    ShowDeviceAdvice();
}

// Unregisters from the manager, which must therefore still exist when the panel is destroyed.
DeviceSelector::~DeviceSelector()
{
    stopTimer();
    if (mManager != nullptr)
        mManager->removeChangeListener(this);
}

void DeviceSelector::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (mManager == nullptr)
        return;
    UpdateDeviceTypes();
    // Existing rows are rebuilt even when the count is unchanged, since a name or an enabled state
    // may differ. Only an empty list that stays empty is skipped.
    if (mMidiList.GetNumItems() != mMidiList.GetNumDevices() || mMidiList.GetNumItems() > 0)
        mMidiList.Refresh();
    ShowDeviceAdvice();
    repaint();
}

void DeviceSelector::ShowDeviceAdvice()
{
    if (mManager == nullptr)
        return;
    const juce::String advice = mManager->NoDeviceAdvice();
    if (advice.isEmpty()) {
        // Only advice is cleared here. Texts starting with "Failed" report a refused change and
        // must survive the broadcasts that may follow it.
        if (mMessage.isVisible() && mMessage.getText() != kFailed && !mMessage.getText().startsWith("Failed"))
            HideError();
        return;
    }
    // ShowError sets its own font and a box 30 pixels high, so the smaller font and the taller box
    // for the longer advice have to come after it.
    ShowError(advice);
    mMessage.setFont(juce::Font(12.f));
    mMessage.setBounds(10, 2, getWidth() - 20, 56);
}

void DeviceSelector::visibilityChanged()
{
    if (isVisible() && mManager != nullptr) {
        UpdateDeviceTypes();
        repaint();
    }
}

void DeviceSelector::SelectText(juce::ComboBox& box, const juce::String& text)
{
    // Without a match the selection stays as it was; with equal names the last one is selected.
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText(i) == text)
            box.setSelectedItemIndex(i, juce::dontSendNotification);
}

void DeviceSelector::UpdateDeviceTypes()
{
    if (mManager == nullptr)
        return;
    auto& dm = mManager->GetDeviceManager();
    mDeviceTypes.clear(juce::dontSendNotification);
    const auto& types = dm.getAvailableDeviceTypes();
    // Item ids start at 1 because a JUCE combo box reserves 0 for no selection.
    for (int i = 0; i < types.size(); ++i)
        mDeviceTypes.addItem(types[i]->getTypeName(), i + 1);
    SelectText(mDeviceTypes, dm.getCurrentAudioDeviceType());
    updateLists();
}

juce::String DeviceSelector::BufferSizeText(int size, double rate)
{
    const double ms = rate > 0 ? size * 1000.0 / rate : 0.0;
    // Below 100 ms one decimal is shown: 512 samples at 44100 Hz give "11.6". From 100 ms on, up
    // to six decimals are kept and trailing zeros dropped, then the bare point, so 4800 samples at
    // 48000 Hz give "100". An unknown rate shows 0.0.
    const juce::String msText =
        ms < 100.0 ? juce::String(ms, 1) : juce::String(ms, 6).trimCharactersAtEnd("0").trimCharactersAtEnd(".");
    return juce::String(size) + " samples (" + msText + " ms)";
}

juce::Array<int> DeviceSelector::OfferedBufferSizes(const juce::Array<int>& available, int current)
{
    juce::Array<int> offered;
    // From 64, 96, 128, 144, 192 and 256 with 144 in use, the list offers 64, 128, 144 and 256.
    // Keeping the current size lets updateLists select it.
    for (const int s : available)
        if (IsPowerOfTwo(s) || available.size() < 5 || s == current)
            offered.add(s);
    return offered;
}

void DeviceSelector::updateLists()
{
    if (mManager == nullptr)
        return;
    auto& dm = mManager->GetDeviceManager();
    mSampleRates.clear(juce::dontSendNotification);
    mBufferSizes.clear(juce::dontSendNotification);
    mOutputs.clear(juce::dontSendNotification);
    auto* device = dm.getCurrentAudioDevice();
    // The outputs come from the device type, so they are listed even when no device is open and
    // one can still be picked. Buffer sizes and rates need an open device and otherwise stay
    // empty.
    if (auto* type = dm.getCurrentDeviceTypeObject()) {
        const juce::StringArray names = type->getDeviceNames(false);
        for (int i = 0; i < names.size(); ++i)
            mOutputs.addItem(names[i], i + 1);
        if (device != nullptr)
            SelectText(mOutputs, device->getName());
    }
    if (device != nullptr) {
        const double rate = device->getCurrentSampleRate();
        const int current = device->getCurrentBufferSizeSamples();
        int id = 1;
        for (const int s : OfferedBufferSizes(device->getAvailableBufferSizes(), current)) {
            mBufferSizes.addItem(BufferSizeText(s, rate), id);
            if (s == current)
                mBufferSizes.setSelectedId(id, juce::dontSendNotification);
            ++id;
        }
        const juce::Array<double> rates = device->getAvailableSampleRates();
        for (int j = 0; j < rates.size(); ++j) {
            mSampleRates.addItem(juce::String(static_cast<int>(rates[j])) + " Hz", j + 1);
            // Compared in whole hertz, matching the entries, which drop any fraction.
            if (static_cast<int>(rate) == static_cast<int>(rates[j]))
                mSampleRates.setSelectedId(j + 1, juce::dontSendNotification);
        }
    }
    // The control panel button is laid out according to the current device, which may have just
    // changed.
    resized();
}

void DeviceSelector::comboBoxChanged(juce::ComboBox* box)
{
    if (mManager == nullptr)
        return;
    // Read before anything else, since updateLists clears the box it comes from.
    const juce::String text = box->getText();
    bool ok = true;
    if (box == &mBufferSizes) {
        // An entry begins with its number, so "512 samples (11.6 ms)" requests 512.
        const int requested = HostIOManager::LeadingInteger(text);
        const int inForce = mManager->SetNewBufferSize(requested);
        ok = inForce == requested;
        // Refilled on success and failure alike, so after a refusal the list goes back to the size
        // really in use.
        updateLists();
        if (!ok)
            ShowError(kFailed);
    } else if (box == &mSampleRates) {
        const int requested = HostIOManager::LeadingInteger(text);
        const int inForce = mManager->SetNewSampleRate(requested);
        ok = inForce == requested;
        updateLists();
        if (!ok)
            ShowError(kFailed);
    } else if (box == &mOutputs || box == &mDeviceTypes) {
        const juce::String inForce =
            box == &mOutputs ? mManager->SetDeviceOutput(text) : mManager->SetNewDeviceType(text);
        ok = inForce == text;
        // updateLists does not touch the type list, so its selection is brought back in line here.
        if (box == &mDeviceTypes)
            SelectText(mDeviceTypes, mManager->GetDeviceManager().getCurrentAudioDeviceType());
        updateLists();
        if (!ok)
            ShowError(inForce.isEmpty() ? kFailedTryAnother : kFailedFallBack);
    } else {
        ZEM_ASSERT_LOG_ONLY(false, "deprecated_printf ");
        return;
    }
    if (ok)
        HideError();
    AfterChange();
}

// Shared end of every list change. It uses mManager unchecked, so the caller must have tested it,
// as comboBoxChanged does.
void DeviceSelector::AfterChange()
{
    // A change that left no device open waits for one, on this panel's own timer.
    mWaiting = !mManager->IsDeviceOpen();
    if (mWaiting)
        startTimer(kWaitIntervalMs);
    else
        stopTimer();
    resized();
    SaveAudioPreferences();
    repaint();
}

// Runs every 200 ms until a device is open, then stops itself. The preferences are saved again
// because the save in AfterChange had no device whose name, rate and size it could store.
void DeviceSelector::timerCallback()
{
    if (mManager == nullptr || !mManager->IsDeviceOpen())
        return;
    stopTimer();
    mWaiting = false;
    updateLists();
    SaveAudioPreferences();
    repaint();
}

void DeviceSelector::ShowError(const juce::String& text)
{
    mMessage.setText(text, juce::dontSendNotification);
    mMessage.setBounds(static_cast<int>(getWidth() * 0.1), 5, static_cast<int>(getWidth() * 0.8), 30);
    mMessage.setFont(mMessage.getFont().boldened());
    mMessage.setColour(juce::Label::textColourId, juce::Colour(0xffff0000));
    mMessage.setVisible(true);
}

void DeviceSelector::HideError() { mMessage.setVisible(false); }

void DeviceSelector::SaveAudioPreferences()
{
    if (mPreferences == nullptr || mManager == nullptr)
        return;
    auto& dm = mManager->GetDeviceManager();
    mPreferences->setValue(kPrefDeviceType, dm.getCurrentAudioDeviceType());
    // With no device open, the stored name, rate and buffer size of the last one are left as they
    // are.
    if (auto* device = dm.getCurrentAudioDevice()) {
        mPreferences->setValue(kPrefDeviceName, device->getName());
        // Written with six decimals and then trimmed, so 44100 is stored as "44100" while a
        // fractional rate keeps its digits.
        mPreferences->setValue(
            kPrefSampleRate,
            juce::String(device->getCurrentSampleRate(), 6).trimCharactersAtEnd("0").trimCharactersAtEnd("."));
        mPreferences->setValue(kPrefBufferSize, juce::String(device->getCurrentBufferSizeSamples()));
        mPreferences->saveIfNeeded();
    }
}

void DeviceSelector::buttonClicked(juce::Button* button)
{
    if (mManager == nullptr)
        return;
    if (button == &mControlPanel)
        mManager->ShowCurrentDeviceControlPanel();
    else if (button == &mTestTone)
        mManager->PlayTestSound();
}

void DeviceSelector::paint(juce::Graphics& g) { g.fillAll(kPanelBackground); }

void DeviceSelector::resized()
{
    // A visible message keeps the box that ShowError or ShowDeviceAdvice gave it; only a hidden
    // one returns to the default place.
    if (!mMessage.isVisible())
        mMessage.setBounds(30, 10, 300, 28);
    mDeviceCaption.setBounds(30, 60, 80, 25);
    mDeviceTypes.setBounds(120, 60, kListWidth, 25);
    mOutputs.setBounds(120, 90, kListWidth, 25);
    mBufferCaption.setBounds(30, 130, 80, 25);
    mBufferSizes.setBounds(120, 130, kListWidth, 25);
    mRateCaption.setBounds(30, 160, 80, 25);
    mSampleRates.setBounds(120, 160, kListWidth, 25);
    // Zero height makes the button disappear for devices without a control panel, leaving the rest
    // of the layout in place.
    mControlPanel.setBounds(120, 200, kListWidth, mManager != nullptr && mManager->HasControlPanel() ? 25 : 0);
    mTestTone.setBounds(120, 235, kListWidth, 25);
    mMidiCaption.setBounds(30, 265, 80, 25);
    const int listWidth = static_cast<int>(getWidth() * 0.8);
    // Only the width is set here; the height belongs to Refresh, which derives it from the number
    // of rows.
    mMidiList.setSize(listWidth, mMidiList.getHeight());
    // Widened by the scroll bar so that it does not cover the rows. The height of 102 shows five
    // rows of 20 plus the border; more inputs scroll.
    mViewport.setBounds(static_cast<int>(getWidth() * 0.1), 290, listWidth + mViewport.getScrollBarThickness(), 102);
}

} // namespace Tessoly::Standalone
