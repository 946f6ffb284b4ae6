/*
 * Shows and edits the MIDI assignment of one parameter in a bubble-shaped panel. Refresh looks up
 * the controller and channel of mShownParameter, keeps them in mShownController and mShownChannel,
 * and fills the widgets; the button and slider handlers use that pair to write changes back
 * through the MIDI manager. Parameter notifications may come from any thread, so they are only
 * turned into messages, which handleMessage acts on later. Placement records the chosen sides in
 * mPlacedLeft and mPlacedAbove, and drawing reads them to point the bubble at its widget.
 */
#include "jucedwrapperlib/src/ParamMidiAssignDialog.h"

#include "jucetessolylib/src/TessolyImageManager.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/IMidiAssignmentManager.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/IParamManager.h"

#include <exception>

namespace Tessoly {
namespace JucedWrapperLib {

using JuceTessolyLib::GuardCallback;
using JuceTessolyLib::TessolyImageManager;
using JuceTessolyLib::DeclarativeUI::SmartComponent;
using WrapperLib::MidiAssignmentConfig;
using WrapperLib::ParamValue;
namespace Ids = WrapperLib::InternalParamIds;
namespace Predefined = JuceTessolyLib::PredefinedImage;

namespace {

constexpr const char* kGui = "gui";

// The bubble's geometry: drawn inside a 10 px inset, the pointer reaching the outer corner.
constexpr float kInset = 10.0f;
// Also the distance from a body corner at which the outline leaves each edge for the tip.
constexpr float kPointer = 10.0f;
// The header runs from y = 10 to y = 29, so it is 19 px high.
constexpr float kHeaderBottom = 29.0f;
constexpr float kMidX = ParamMidiAssignDialog::kWidth / 2.0f;
constexpr float kRight = ParamMidiAssignDialog::kWidth - kInset;
constexpr float kBottom = ParamMidiAssignDialog::kHeight - kInset;
constexpr float kOuterRight = ParamMidiAssignDialog::kWidth;
constexpr float kOuterBottom = ParamMidiAssignDialog::kHeight;

// The leading byte is alpha: 0xE8 is 232 of 255, so body and header let a little of the editor
// through, while the lines at 0xFF are opaque.
const juce::Colour kBodyTop(0xE8323232);
const juce::Colour kBodyBottom(0xE8252525);
const juce::Colour kHeaderColour(0xE82A2F39);
const juce::Colour kHeaderLineColour(0xFF000000);
const juce::Colour kOutlineColour(0xFF323232);
constexpr float kOutlineThickness = 1.0f;
// Below this y the body keeps its bottom colour.
constexpr float kGradientEndY = 100.0f;

// Room a side needs: the panel and its gap, strictly exceeded.
constexpr int kRoomAcross = ParamMidiAssignDialog::kWidth + ParamMidiAssignDialog::kGap;
constexpr int kRoomAlong = ParamMidiAssignDialog::kHeight + ParamMidiAssignDialog::kGap;

// The panel's start on one axis: before the widget when `room` fits between the window's edge and
// `begin`, else after `end` when it fits up to `extent`; 0 and an error logged when neither does.
int PlaceOnAxis(int begin, int end, int extent, int room, bool& placedBefore)
{
    // With a panel of 100 and a gap of 10, `room` is 110. A widget at 200 to 240 gives a start of
    // 90, so the panel ends at 190, a gap away from it. A `begin` of exactly 110 is not enough.
    if (begin > room) {
        placedBefore = true;
        return begin - room;
    }
    // With the same numbers, a widget at 50 to 90 in an extent of 400 leaves 310 behind it, and
    // the panel starts at 100.
    if (extent - end > room) {
        placedBefore = false;
        return end + ParamMidiAssignDialog::kGap;
    }
    // `placedBefore` is not written on this path, so the side from the previous placement remains.
    CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION);
    return 0;
}

constexpr int kSliderDecimals = 2;

} // namespace

// The MIDI manager comes from the parameter manager, so both are null together when no parameter
// manager is given. The panel can still be built then, and its handlers test for it.
ParamMidiAssignDialog::ParamMidiAssignDialog(WrapperLib::IParamManager* paramManager)
    : SmartComponent(kName), ISmartComponentListener(std::string(kName) + "_Listener"), mBubble(kBubbleFadeMs),
      mParamManager(paramManager),
      mMidiManager(paramManager != nullptr ? paramManager->GetMidiAssignmentManager() : nullptr)
{
    AddLabel(mTitleLabel, "MIDI Control Setup");
    TessolyImageManager* images = TessolyImageManager::GetInstance();
    const juce::Image inactive = images->GetPredefinedImage(Predefined::kCrossButtonInactive);
    mCloseButton = std::make_unique<JuceTessolyLib::Button>(
        kCloseButtonName, images->GetPredefinedImage(Predefined::kCrossButtonPressed),
        images->GetPredefinedImage(Predefined::kCrossButtonHover), inactive, inactive, false);
    addAndMakeVisible(*mCloseButton, -1);
    AddLabel(mParamNameLabel, juce::String());
    AddLabel(mLearningLabel, "Learning...");
    AddLabel(mStateLabel, juce::String());
    AddLabel(mRelativeLabel, "Is Relative");
    AddLabel(mSourceLabel, juce::String());
    AddLabel(mMinLabel, "MIN");
    AddLabel(mMaxLabel, "MAX");
    mUnassignButton = std::make_unique<juce::TextButton>("UNASSIGN");
    addAndMakeVisible(*mUnassignButton, -1);
    mRelativeToggle = std::make_unique<juce::ToggleButton>();
    // The state flips before buttonClicked is called, so the handler reads the new state.
    mRelativeToggle->setClickingTogglesState(true);
    mRelativeToggle->setEnabled(false);
    addAndMakeVisible(*mRelativeToggle, -1);
    // The loop runs over the addresses of the owning pointers because it creates the sliders as
    // well as setting them up.
    for (std::unique_ptr<juce::Slider>* slider : {&mMinSlider, &mMaxSlider}) {
        *slider = std::make_unique<juce::Slider>(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        (*slider)->setRange(0.0, 1.0, 0.0);
        (*slider)->addListener(this);
        addAndMakeVisible(**slider, -1);
    }
    // Added hidden: it appears only when a slider moves.
    addChildComponent(mBubble);
    mBubble.setAlwaysOnTop(true);
    setAlwaysOnTop(true);
    // The panel's own surface lets clicks through to what lies behind it; only its child controls
    // take them.
    setInterceptsMouseClicks(false, true);

    mCloseButton->AddListener(this);
    mUnassignButton->addListener(this);
    mRelativeToggle->addListener(this);
    // Setting the size calls resized(), which dereferences the child widgets, so this must stay
    // after they have all been created.
    setSize(kWidth, kHeight);
    // A content description without the learn parameters gives an editor without MIDI learn.
    try {
        // The parameter listeners are added last: a notification can come from any thread once
        // they are in place, and by then the panel is complete.
        if (mParamManager != nullptr) {
            mParamManager->GetParamInterface(Ids::kParamIdMidiAssign)->AddListener(this);
            mParamManager->GetParamInterface(Ids::kParamIdMidiAssignmentChanged)->AddListener(this);
        }
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "no MIDI learn: ", e.what());
    }
}

ParamMidiAssignDialog::~ParamMidiAssignDialog()
{
    // The parameter listeners go first, while the panel is still whole. GetParamInterface can
    // throw, and an exception leaving a destructor would end the process, so it is caught and
    // logged.
    try {
        if (mParamManager != nullptr) {
            mParamManager->GetParamInterface(Ids::kParamIdMidiAssignmentChanged)->RemoveListener(this);
            mParamManager->GetParamInterface(Ids::kParamIdMidiAssign)->RemoveListener(this);
        }
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, e.what());
    }
    mCloseButton->RemoveListener(this);
    mUnassignButton->removeListener(this);
    mRelativeToggle->removeListener(this);
    mMinSlider->removeListener(this);
    mMaxSlider->removeListener(this);
}

// The label belongs to the member passed in; the panel as parent only refers to it. The first
// constructor argument is the component name, left empty, and the second is the visible text.
void ParamMidiAssignDialog::AddLabel(std::unique_ptr<juce::Label>& label, const juce::String& text)
{
    label = std::make_unique<juce::Label>(juce::String(), text);
    addAndMakeVisible(*label, -1);
}

// ---- refresh ------------------------------------------------------------------------------------

bool ParamMidiAssignDialog::SourceText(int32_t controller, int32_t channel, juce::String& text)
{
    // Channels count from 0 internally and from 1 on screen: controller 7 on channel 0 reads "CC#
    // 7, Ch 1".
    if (controller >= 0 && controller < WrapperLib::kControllerAftertouch) {
        text = "CC# " + juce::String(controller) + ", Ch " + juce::String(channel + 1);
        return true;
    }
    // Aftertouch and pitch-bend are numbered from kControllerAftertouch up, beyond the plain
    // controllers, and are shown without their channel.
    if (controller == WrapperLib::kControllerAftertouch) {
        text = "Aftertouch";
        return true;
    }
    if (controller == WrapperLib::kControllerPitchBend) {
        text = "Pitch-bend";
        return true;
    }
    // `text` is left untouched for an unknown controller, so the caller must test the result.
    return false;
}

// Rebuilds the whole display from the manager's current state, so it can be called after any
// change without knowing what changed.
void ParamMidiAssignDialog::Refresh()
{
    const WrapperLib::ParameterDescriptor* descriptor =
        WrapperLib::ParameterDescriptors::GetInstance()->FindDescriptor(static_cast<uint32_t>(mShownParameter));
    mParamNameLabel->setText(descriptor != nullptr ? descriptor->mName : std::string(), juce::dontSendNotification);
    // Cleared before the query, so that a missing manager or a parameter without an assignment
    // ends in the unassigned display instead of keeping the previous pair.
    mShownController = -1;
    mShownChannel = -1;
    if (mMidiManager != nullptr && mShownParameter != kNoParameter)
        mMidiManager->GetMIDICCAssignedToParam(mShownParameter, mShownController, mShownChannel);
    // A controller of -1 is the mark for "unassigned" throughout the panel.
    if (mShownController == -1)
        ShowUnassigned();
    else
        ShowAssigned();
    repaint();
}

void ParamMidiAssignDialog::ShowUnassigned()
{
    mStateLabel->setText("UNASSIGNED", juce::dontSendNotification);
    mSourceLabel->setText(juce::String(), juce::dontSendNotification);
    for (juce::Label* label : {mStateLabel.get(), mMinLabel.get(), mMaxLabel.get()})
        label->setColour(juce::Label::textColourId, juce::Colours::grey);
    mUnassignButton->setEnabled(false);
    // The full range from 0 to 1 is displayed. No notification is sent, because sliderValueChanged
    // would treat the change as a user's edit and pop up the bubble.
    mMinSlider->setValue(0.0, juce::dontSendNotification);
    mMaxSlider->setValue(1.0, juce::dontSendNotification);
    mMinSlider->setEnabled(false);
    mMaxSlider->setEnabled(false);
    mRelativeToggle->setEnabled(false);
    mRelativeToggle->setToggleState(true, juce::dontSendNotification);
}

// Needs a MIDI manager: Refresh gets here only after the manager has supplied a controller, so the
// pointer is not tested again.
void ParamMidiAssignDialog::ShowAssigned()
{
    mStateLabel->setText("ASSIGNED TO:", juce::dontSendNotification);
    juce::String source;
    if (SourceText(mShownController, mShownChannel, source))
        mSourceLabel->setText(source, juce::dontSendNotification);
    else
        ZEM_ASSERT_LOG_ONLY(false, kGui, "controller ", mShownController);
    mUnassignButton->setEnabled(true);
    // Asked of the look-and-feel and not of a label, since the labels may still carry the grey
    // that ShowUnassigned set on them.
    const juce::Colour text = getLookAndFeel().findColour(juce::Label::textColourId);
    for (juce::Label* label : {mStateLabel.get(), mMinLabel.get(), mMaxLabel.get()})
        label->setColour(juce::Label::textColourId, text);
    // Read only here; edits are made on a copy and handed back whole.
    const MidiAssignmentConfig& config = mMidiManager->GetCurrentMIDIConfig();
    // Range and relative flag belong to the controller and channel pair, not to the parameter.
    // Values are set silently, or merely showing an assignment would store it again.
    mMinSlider->setValue(config.GetMin(mShownController, mShownChannel), juce::dontSendNotification);
    mMaxSlider->setValue(config.GetMax(mShownController, mShownChannel), juce::dontSendNotification);
    mMinSlider->setEnabled(true);
    mMaxSlider->setEnabled(true);
    mRelativeToggle->setEnabled(true);
    mRelativeToggle->setToggleState(config.IsRelative(mShownController, mShownChannel), juce::dontSendNotification);
}

// ---- placement and drawing ------------------------------------------------------------------------

void ParamMidiAssignDialog::PlaceNextToComponent(juce::Component* widget)
{
    if (widget == nullptr)
        return;
    // Without a parent this is the panel itself, so it is not null.
    juce::Component* top = getTopLevelComponent();
    // Both rectangles are taken in screen coordinates because the widget may sit at any depth. A
    // window at (100, 50) and a widget at (400, 300) put the widget at (300, 250) in the window.
    const juce::Rectangle<int> area = top->getScreenBounds();
    const juce::Rectangle<int> target = widget->getScreenBounds();
    // In the top-level component's coordinates.
    const juce::Rectangle<int> w = target - area.getPosition();
    // Each axis is decided on its own, so the panel always lies diagonally from the widget when
    // both fit, and the two flags name one of four corners.
    const int x = PlaceOnAxis(w.getX(), w.getRight(), area.getWidth(), kRoomAcross, mPlacedLeft);
    const int y = PlaceOnAxis(w.getY(), w.getBottom(), area.getHeight(), kRoomAlong, mPlacedAbove);
    juce::Point<int> topLeft(x, y);
    // setTopLeftPosition expects the parent's coordinates; when the parent is the top-level
    // component they are already right.
    if (juce::Component* parent = getParentComponent(); parent != nullptr && parent != top)
        topLeft = parent->getLocalPoint(top, topLeft);
    setTopLeftPosition(topLeft);
    // The pointer may have changed corner even if the position is the same, so the panel is
    // redrawn explicitly.
    repaint();
}

// The pointer sits at the corner nearest the widget.
juce::Path ParamMidiAssignDialog::Outline() const
{
    // Exactly one of these four is true, so the outline has a single pointer.
    const bool topRight = mPlacedLeft && !mPlacedAbove;
    const bool bottomRight = mPlacedLeft && mPlacedAbove;
    const bool bottomLeft = mPlacedAbove && !mPlacedLeft;
    const bool topLeft = !mPlacedLeft && !mPlacedAbove;
    juce::Path p;
    // Starts in the middle of the top edge, away from any corner, and runs clockwise.
    p.startNewSubPath(kMidX, kInset);
    // The top edge stops 10 px before the body's corner, goes out to the component's corner and
    // comes back 10 px down the right edge. The other corners follow the same pattern.
    if (topRight) {
        p.lineTo(kRight - kPointer, kInset);
        p.lineTo(kOuterRight, 0.0f);
        p.lineTo(kRight, kInset + kPointer);
    } else {
        p.lineTo(kRight, kInset);
    }
    if (bottomRight) {
        p.lineTo(kRight, kBottom - kPointer);
        p.lineTo(kOuterRight, kOuterBottom);
        p.lineTo(kRight - kPointer, kBottom);
    } else {
        p.lineTo(kRight, kBottom);
    }
    // Going clockwise, the bottom edge is reached before the left one, hence the order of these
    // points.
    if (bottomLeft) {
        p.lineTo(kInset + kPointer, kBottom);
        p.lineTo(0.0f, kOuterBottom);
        p.lineTo(kInset, kBottom - kPointer);
    } else {
        p.lineTo(kInset, kBottom);
    }
    if (topLeft) {
        p.lineTo(kInset, kInset + kPointer);
        p.lineTo(0.0f, 0.0f);
        p.lineTo(kInset + kPointer, kInset);
    } else {
        p.lineTo(kInset, kInset);
    }
    p.closeSubPath();
    return p;
}

// Repeats the two top corners of Outline, so that a pointer there gets the header's colour. A
// change to the top of one path must be made in the other too.
juce::Path ParamMidiAssignDialog::HeaderBand() const
{
    juce::Path p;
    p.startNewSubPath(kMidX, kInset);
    // The pointer rejoins the right edge at y = 20, above the header's end at 29, so the band can
    // hold it whole.
    if (mPlacedLeft && !mPlacedAbove) {
        p.lineTo(kRight - kPointer, kInset);
        p.lineTo(kOuterRight, 0.0f);
        p.lineTo(kRight, kInset + kPointer);
    } else {
        p.lineTo(kRight, kInset);
    }
    // The band's lower edge is straight in every case, as the bottom pointers lie outside the
    // header.
    p.lineTo(kRight, kHeaderBottom);
    p.lineTo(kInset, kHeaderBottom);
    if (!mPlacedLeft && !mPlacedAbove) {
        p.lineTo(kInset, kInset + kPointer);
        p.lineTo(0.0f, 0.0f);
        p.lineTo(kInset + kPointer, kInset);
    } else {
        p.lineTo(kInset, kInset);
    }
    p.closeSubPath();
    return p;
}

// The order matters: the translucent header blends over the body, the dividing line covers the
// header's lower edge, and the outline comes last so that no fill hides it.
void ParamMidiAssignDialog::paint(juce::Graphics& g)
{
    const juce::Path outline = Outline();
    // Both ends share x = 0, which makes the gradient vertical, from y = 10 to y = 100.
    g.setGradientFill(juce::ColourGradient(kBodyTop, 0.0f, kInset, kBodyBottom, 0.0f, kGradientEndY, false));
    g.fillPath(outline);
    g.setColour(kHeaderColour);
    g.fillPath(HeaderBand());
    g.setColour(kHeaderLineColour);
    g.drawLine(kInset, kHeaderBottom, kRight, kHeaderBottom);
    g.setColour(kOutlineColour);
    g.strokePath(outline, juce::PathStrokeType(kOutlineThickness));
}

void ParamMidiAssignDialog::resized()
{
    // The positions are fixed pixels for the size set in the constructor; nothing is scaled to
    // another size.
    mCloseButton->setBounds(279, 11, 18, 18);
    mTitleLabel->setBounds(12, 10, 286, 16);
    mLearningLabel->setBounds(12, 32, 94, 20);
    mParamNameLabel->setBounds(110, 32, 94, 20);
    mMinLabel->setBounds(230, 32, 45, 20);
    mMaxLabel->setBounds(262, 32, 45, 20);
    mStateLabel->setBounds(12, 55, 114, 20);
    mSourceLabel->setBounds(110, 55, 114, 20);
    mUnassignButton->setBounds(110, 75, 80, 20);
    mMinSlider->setBounds(223, 58, 45, 50);
    mMaxSlider->setBounds(256, 58, 45, 50);
    mRelativeToggle->setBounds(12, 80, 20, 20);
    // Placed from the toggle, so it follows if that moves: the toggle ends at 12 + 20 = 32, and
    // the label starts at 37.
    mRelativeLabel->setBounds(mRelativeToggle->getRight() + 5, mRelativeToggle->getY(), 80, 20);
}

// ---- user actions -------------------------------------------------------------------------------

void ParamMidiAssignDialog::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Learn mode, the selection and the assignment stay as they are.
    if (component == mCloseButton.get())
        setVisible(false);
}

void ParamMidiAssignDialog::buttonClicked(juce::Button* button)
{
    GuardCallback(this, "buttonClicked", [&] {
        if (mMidiManager == nullptr)
            return;
        // The shown pair is cleared, then -1 for both controller and channel removes the
        // assignment. Refresh runs directly, so the panel does not wait for a posted notification.
        if (button == mUnassignButton.get()) {
            mShownController = -1;
            mShownChannel = -1;
            mMidiManager->SetMIDICCAssigned(mShownParameter, -1, -1);
            Refresh();
        } else if (button == mRelativeToggle.get() && mShownController != -1 && mShownChannel != -1) {
            // Only the entry's relative flag changes: the assignment itself stays.
            MidiAssignmentConfig copy = mMidiManager->GetCurrentMIDIConfig();
            copy.SetRelative(mShownController, mShownChannel, mRelativeToggle->getToggleState());
            // The edited copy replaces the whole configuration under its current name.
            mMidiManager->SetMIDIConfig(mMidiManager->GetCurrentMIDIConfigName(), copy);
        }
    });
}

// Serves both sliders; a move counts only while a parameter is shown.
void ParamMidiAssignDialog::sliderValueChanged(juce::Slider* slider)
{
    GuardCallback(this, "sliderValueChanged", [&] {
        if (mShownParameter != kNoParameter && slider != nullptr)
            StoreRange(*slider);
    });
}

// The bubble comes first, so the value is shown even when there is no assignment to store it in.
void ParamMidiAssignDialog::StoreRange(juce::Slider& moved)
{
    juce::AttributedString text;
    // Two decimals for display: 0.456 reads 0.46, while the unrounded value is stored.
    text.setText(juce::String(moved.getValue(), kSliderDecimals));
    text.setColour(juce::Colours::white);
    // The first flag lets a mouse click dismiss the bubble. The last must stay false: it would
    // make the bubble delete itself after use, and it is a member of the panel.
    mBubble.showAt(&moved, text, kBubbleShowMs, true, false);
    // Restores full opacity in case an earlier showing was already fading out.
    mBubble.setAlpha(1.0f);
    if (mMidiManager == nullptr || mShownController == -1 || mShownChannel == -1)
        return;
    // Minimum and maximum are stored independently, also out of order.
    MidiAssignmentConfig copy = mMidiManager->GetCurrentMIDIConfig();
    // Both ends are written on each move, whichever slider was dragged, because the entry takes
    // them together.
    copy.SetMinMax(mShownController, mShownChannel, static_cast<float>(mMinSlider->getValue()),
                   static_cast<float>(mMaxSlider->getValue()));
    mMidiManager->SetMIDIConfig(mMidiManager->GetCurrentMIDIConfigName(), copy);
}

// ---- notifications ------------------------------------------------------------------------------

void ParamMidiAssignDialog::OnParamChanged(uint32_t id, const ParamValue* value, int32_t)
{
    // Any thread: nothing of the panel is read here, the message thread decides.
    if (value == nullptr)
        return;
    // The number is copied into the message, so `value` is not needed after this call returns.
    // JUCE takes ownership of the posted message and deletes it once delivered.
    if (id == Ids::kParamIdMidiAssignmentChanged)
        postMessage(new ParamMidiAssignDialogMessage(ParamMidiAssignDialogMessage::Refresh, value->GetFloat()));
    else if (id == Ids::kParamIdMidiAssign)
        postMessage(new ParamMidiAssignDialogMessage(ParamMidiAssignDialogMessage::Hide, value->GetFloat()));
}

void ParamMidiAssignDialog::handleMessage(const juce::Message& message)
{
    // Messages of another type are ignored.
    const auto* posted = dynamic_cast<const ParamMidiAssignDialogMessage*>(&message);
    if (posted == nullptr)
        return;
    // Exceptions are caught here so that none reaches JUCE's message loop.
    try {
        switch (posted->mType) {
        case ParamMidiAssignDialogMessage::Refresh: {
            // With no parameter shown there is nothing to bring up to date.
            if (mShownParameter == kNoParameter)
                return;
            // -1 announces that every assignment may have changed.
            const int32_t announced = static_cast<int32_t>(posted->mValue);
            // The value carries a parameter id: with parameter 12 shown, 12 and -1 refresh the
            // panel and 13 does nothing.
            if (announced == -1 || announced == mShownParameter)
                Refresh();
            return;
        }
        case ParamMidiAssignDialogMessage::Hide:
            // Only the value 0 acts, and it can only hide the panel; a non-zero value does not
            // show it.
            if (posted->mValue == 0.0f && isVisible())
                setVisible(false);
            return;
        default:
            CLog::GetInstance()->Info(kGui, "case not found ", posted->mType,
                                      " on ParamMidiAssignDialogMessage::Type enum");
        }
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, e.what());
    } catch (...) {
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "unknown error");
    }
}

} // namespace JucedWrapperLib
} // namespace Tessoly
