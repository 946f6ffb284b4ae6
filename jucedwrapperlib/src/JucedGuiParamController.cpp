/*
 * Ties one parameter to one widget: edits from the widget go to the parameter manager, and changes
 * of the parameter come back to the widget. Notifications may arrive on any thread, so they touch
 * no component and only post a message; handleMessage() then updates the view, the label and the
 * MIDI-learn state on the message thread. PaintMidiOverlay() draws from that state, which is why
 * the MIDI messages end in a repaint. The widget and the view are held as plain pointers, and
 * either may be null.
 */
#include "jucedwrapperlib/src/JucedGuiParamController.h"

#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/TColour.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/StringTools.h"
#include "wrapperlib/src/Midi/IMidiAssignmentManager.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/IParamManager.h"

#include <cmath>
#include <exception>

namespace Tessoly {
namespace JucedWrapperLib {

using JuceTessolyLib::DeclarativeUI::IViewControlled;
using JuceTessolyLib::DeclarativeUI::SmartComponent;
using WrapperLib::IMidiAssignmentManager;
using WrapperLib::ParameterDescriptors;
using WrapperLib::ParamValue;

namespace {

// The learn overlay: a black frame round the selected widget, then a half-transparent tint.
const juce::Colour kSelectionFrameColour(0xff000000);
// Red marks a widget that has a MIDI assignment, violet one that has none. withAlpha() replaces
// the full opacity of the literal, so the widget stays visible through the tint.
const juce::Colour kAssignedTint = juce::Colour(0xffff0000).withAlpha(0.5f);
const juce::Colour kUnassignedTint = juce::Colour(0xff8a2be2).withAlpha(0.5f);
constexpr float kSelectionFrameCorner = 1.0f;
constexpr float kSelectionFrameThickness = 2.0f;

} // namespace

// Runs inside the first base initializer, so an unknown id throws before any base or member is
// built. The later GetDescriptor() call can therefore rely on the id being known.
uint32_t JucedGuiParamController::CheckedId(uint32_t paramId)
{
    if (ParameterDescriptors::GetInstance()->FindDescriptor(paramId) == nullptr)
        throw CException("No parameter with id " + UIntToString(paramId) + " to bind a widget to", __FILE__, __LINE__);
    return paramId;
}

JucedGuiParamController::JucedGuiParamController(WrapperLib::IParamManager* manager, uint32_t paramId,
                                                 SmartComponent* widget, IViewControlled* view)
    : GuiParamController(manager, CheckedId(paramId), widget), WidgetParameterController(paramId), mWidget(widget),
      mView(view), mDescriptor(ParameterDescriptors::GetInstance()->GetDescriptor(paramId)), mLabel(kLabelName)
{
    // Without a widget the object still reads, writes and listens to the parameter, but it has no
    // label to place and no component to follow.
    if (mWidget == nullptr)
        return;
    mLabel.SetFont(mLabel.GetFont().withHeight(kLabelFontHeight));
    // A light colour of the table: the label sits on the dark face of the widget.
    const juce::Colour text = JuceTessolyLib::TColour::GetInstance()->GetColour(Layout::kColourLabelActiveBlue);
    mLabel.SetTextColour(text);
    mLabel.setColour(juce::Label::textColourId, text);
    // Clicks pass through the label to the widget beneath, so the strip it covers still works as
    // part of the control.
    mLabel.setInterceptsMouseClicks(false, false);
    // addChildComponent() does not make the label visible. That is left to the message that
    // switches learn mode on.
    mWidget->addChildComponent(mLabel);
    mLabel.toFront(false);
    LayOutLabel();
    mWidget->addComponentListener(this);
}

JucedGuiParamController::~JucedGuiParamController()
{
    // Listening stops in the base (after this body), before any message could still find us:
    // messages reach the listener only through JUCE's weak reference, cleared with this part.
    if (mWidget != nullptr) {
        // The label is a member and not owned by the widget, so it must leave the widget's child
        // list before it is destroyed. The widget has to be alive at this point.
        mWidget->removeComponentListener(this);
        mWidget->removeChildComponent(&mLabel);
    }
}

void JucedGuiParamController::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    // A plain move needs nothing, since the label's bounds are relative to the widget.
    if (wasResized)
        LayOutLabel();
}

void JucedGuiParamController::LayOutLabel()
{
    // The label fills a strip of kLabelHeight along the bottom edge. In a widget lower than that,
    // the y position turns negative and the top of the label is cut off.
    if (mWidget != nullptr)
        mLabel.setBounds(0, mWidget->getHeight() - kLabelHeight, mWidget->getWidth(), kLabelHeight);
}

// ---- values and descriptions ----------------------------------------------------------------

float JucedGuiParamController::GetValue() const
{
    // A missing value and a caught exception both give 0, which a caller can't tell from a
    // parameter that really is at 0.
    try {
        if (const ParamValue* value = GetParamManager()->GetParamInterface(GetParamId())->GetValue())
            return value->GetFloat();
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("gui", ZEM_LOG_LOCATION, e.what());
    }
    return 0.f;
}

std::string JucedGuiParamController::GetValueBytes() const
{
    try {
        if (const ParamValue* value = GetParamManager()->GetParamInterface(GetParamId())->GetValue()) {
            const void* data = nullptr;
            uint64_t size = 0;
            // The explicit size keeps zero bytes inside the data, which a plain C string copy
            // would cut at the first one. An empty string stands for both no data and a failed
            // read.
            if (value->GetData(data, size) && data != nullptr)
                return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
        }
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("gui", ZEM_LOG_LOCATION, e.what());
    }
    return std::string();
}

bool JucedGuiParamController::HasName() const { return !mDescriptor.mName.empty(); }

// This follows the descriptor's discrete flag, while GetItemCount() counts the item texts.
// GetValueText() decides by the count, so a discrete parameter without texts is shown as a number.
bool JucedGuiParamController::HasItems() const { return mDescriptor.mIsDiscrete; }

int32_t JucedGuiParamController::GetItemCount() const { return static_cast<int32_t>(mDescriptor.mItemTexts.size()); }

bool JucedGuiParamController::IsResetable() const { return mDescriptor.mIsResetable; }

float JucedGuiParamController::GetResetValue() const { return mDescriptor.mResetValNorm; }

std::string JucedGuiParamController::GetName() const { return mDescriptor.mName; }

std::string JucedGuiParamController::GetValueText() const
{
    const int32_t count = GetItemCount();
    if (count > 0) {
        const float value = GetValue();
        // The normalized range is cut into equal steps, one per item. With 4 items, 0.24 gives
        // 0.96 and so item 0, 0.5 gives item 2, and 1.0 gives 4, which the next line brings back
        // to 3. The finite test is needed because converting NaN or infinity to an integer is
        // undefined.
        int32_t index = std::isfinite(value) ? static_cast<int32_t>(value * static_cast<float>(count)) : 0;
        index = std::max(0, std::min(index, count - 1));
        return mDescriptor.mItemTexts[static_cast<size_t>(index)];
    }
    if (mView == nullptr)
        return std::string();
    const std::string unit = mDescriptor.ShownUnit();
    const std::string value = mView->GetValueAsText(GetParamId());
    // The view formats the number and the unit follows after one space, so "440" with the unit
    // "Hz" becomes "440 Hz".
    return unit.empty() ? value : value + " " + unit;
}

std::string JucedGuiParamController::GetUnitText() const { return mDescriptor.ShownUnit(); }

std::vector<std::string> JucedGuiParamController::GetItemTexts() const { return mDescriptor.mItemTexts; }

MappingTools::Mapping JucedGuiParamController::GetMapping() const { return mDescriptor.mMapping; }

bool JucedGuiParamController::IsDataParam() const
{
    return mDescriptor.mDataType == ParameterDescriptors::kDataTypeData;
}

int32_t JucedGuiParamController::GetDataSize() const { return mDescriptor.mDataSize; }

// ---- edits ------------------------------------------------------------------------------------

bool JucedGuiParamController::BeginEdit()
{
    // The manager opens the edit before the hook hears of it. Each BeginEdit() needs an EndEdit()
    // for the same parameter, as a host treats the changes between the two as one gesture.
    GetParamManager()->BeginEdit(GetListenerToken(), GetParamId());
    GetParamManager()->ViewHook2(static_cast<int32_t>(GetParamId()), 0, mWidget);
    return true;
}

bool JucedGuiParamController::EndEdit()
{
    GetParamManager()->EndEdit(GetListenerToken(), GetParamId());
    GetParamManager()->ViewHook3(static_cast<int32_t>(GetParamId()), 0, mWidget);
    return true;
}

bool JucedGuiParamController::SelectParameterForMidiLearn(bool rightButton)
{
    GuiParamController::SelectForMidiLearn(rightButton);
    return true;
}

void JucedGuiParamController::SetValue(const ParamValue& value, bool notify)
{
    // A value that does not fit the descriptor is refused (and logged) by the manager.
    GetParamManager()->SetParamValue(GetListenerToken(), GetParamId(), value);
    // Without notify the value is only stored. With it, the hook and the view are called directly,
    // and this happens after a refused value too, since no result is checked.
    if (!notify)
        return;
    GetParamManager()->ViewHook1(static_cast<int32_t>(GetParamId()), 0, mWidget);
    if (mView != nullptr)
        mView->UpdateFromParameter(GetParamId());
}

void JucedGuiParamController::SetValueFromGui(float value, bool notify)
{
    CLog::GetInstance()->Info("gui", "Gui change to ", value, " - update value for parameter ", mDescriptor.mName,
                              " id:", GetParamId());
    SetValue(ParamValue::FromFloat(value), notify);
}

void JucedGuiParamController::SetDataFromGui(const std::string& bytes, bool notify)
{
    ParamValue value;
    // The length is passed along with the pointer, so zero bytes in the data reach the parameter
    // unchanged.
    value.Set(bytes.data(), ParamValue::kTypeData, bytes.size());
    SetValue(value, notify);
}

// ---- notifications (any thread) -----------------------------------------------------------------

void JucedGuiParamController::OnParamChanged(uint32_t id, const ParamValue* value, int32_t notifyType)
{
    // The base dispatches; every hook below only posts.
    GuiParamController::OnParamChanged(id, value, notifyType);
}

void JucedGuiParamController::Post(int type, bool flag, std::string text)
{
    // JUCE takes ownership of the message, and the call returns without waiting for it to be
    // handled. The caller must therefore not expect the widget to have changed yet.
    postMessage(new JucedMessage(type, flag, std::move(text)));
}

// The new value is left out of the message on purpose of order: the handler passes only the id to
// the view.
void JucedGuiParamController::ValueChanged(const ParamValue&) { Post(JucedMessage::ValueChanged); }

// Parameters that can't be assigned ignore learn mode, so their label is never switched on. The
// other MIDI notifications below apply the same test.
void JucedGuiParamController::SetMidiLearnMode(bool on)
{
    if (mDescriptor.mIsMidiAssignable)
        Post(JucedMessage::MidiLabelVisibilityChanged, on);
}

void JucedGuiParamController::SetSelectedForMidiLearn(bool selected)
{
    if (mDescriptor.mIsMidiAssignable)
        Post(JucedMessage::MidiSelectionChanged, selected);
}

void JucedGuiParamController::SetMidiAssignment(int32_t controller, int32_t channel, bool assigned)
{
    // The text is made on the calling thread and travels with the message, so the handler doesn't
    // have to ask for the assignment again.
    if (mDescriptor.mIsMidiAssignable)
        Post(JucedMessage::MidiLabelTextChanged, assigned, AssignmentText(controller, channel, assigned));
}

// Nothing about the assignment is known here, so the handler reads it when the message arrives.
// Several queued messages then all show the state current at that time.
void JucedGuiParamController::MidiAssignmentChanged()
{
    if (mDescriptor.mIsMidiAssignable)
        Post(JucedMessage::MidiAssignmentChanged);
}

// The channel is counted from 0 inside and shown from 1: controller 7 on channel 0 reads "7[1]".
// Without an assignment the text is empty and both numbers are ignored.
std::string JucedGuiParamController::AssignmentText(int32_t controller, int32_t channel, bool assigned)
{
    return assigned ? std::to_string(controller) + "[" + std::to_string(channel + 1) + "]" : std::string();
}

// ---- message thread ---------------------------------------------------------------------------

void JucedGuiParamController::handleMessage(const juce::Message& message)
{
    // Messages of another type are ignored.
    const auto* posted = dynamic_cast<const JucedMessage*>(&message);
    if (posted == nullptr)
        return;
    try {
        switch (posted->mType) {
        case JucedMessage::ValueChanged:
            if (mView != nullptr)
                mView->UpdateFromParameter(GetParamId());
            // Leaves without the repaint at the end, which serves the MIDI cases. Redrawing after
            // a value change is up to the view.
            return;
        case JucedMessage::MidiLabelTextChanged: ShowLabelText(posted->mText, posted->mFlag); break;
        case JucedMessage::MidiAssignmentChanged: {
            int32_t controller = -1;
            int32_t channel = -1;
            const bool assigned = ReadMidiAssignment(controller, channel);
            ShowLabelText(AssignmentText(controller, channel, assigned), assigned);
            break;
        }
        // The flag has no effect until PaintMidiOverlay() reads it, which the repaint below brings
        // about.
        case JucedMessage::MidiSelectionChanged: mSelected = posted->mFlag; break;
        case JucedMessage::MidiLabelVisibilityChanged:
            mMidiLearnMode = posted->mFlag;
            mLabel.setVisible(mMidiLearnMode && mWidget != nullptr);
            break;
        default:
            CLog::GetInstance()->Info("gui", "case not found ", posted->mType, " on JucedMessage::Type enum");
            return;
        }
        if (mWidget != nullptr)
            mWidget->repaint();
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("gui", ZEM_LOG_LOCATION, e.what());
    } catch (...) {
        CLog::GetInstance()->Error("gui", ZEM_LOG_LOCATION, "unknown error");
    }
}

void JucedGuiParamController::ShowLabelText(const std::string& text, bool assigned)
{
    mLabelText = text;
    // Serves only as a flag, 0 for assigned and -1 for not, and does not hold the controller's
    // number. PaintMidiOverlay() compares it with -1 to choose the tint.
    mMidiController = assigned ? 0 : -1;
    mLabel.SetText(mLabelText);
    mLabel.repaint();
}

bool JucedGuiParamController::IsWidgetEnabled() const { return mWidget != nullptr && mWidget->isEnabled(); }

// Internal parameters are excluded even while assign mode is on. Whether the widget is enabled is
// not considered here; IsWidgetEnabled() answers that separately.
bool JucedGuiParamController::LearnsOnPress() const
{
    IMidiAssignmentManager* midi = GetParamManager()->GetMidiAssignmentManager();
    return midi != nullptr && midi->IsMidiAssignOn() && mDescriptor.mIsMidiAssignable &&
           !WrapperLib::InternalParamIds::IsInternalParam(GetParamId());
}

// Draws the frame but not the tint: on true, the tint is left as the current colour of g for the
// caller to fill with. On false, g is untouched. The enabled test also rules out a null widget,
// which the frame's size depends on.
bool JucedGuiParamController::PaintMidiOverlay(juce::Graphics& g)
{
    IMidiAssignmentManager* midi = GetParamManager()->GetMidiAssignmentManager();
    if (midi == nullptr || !midi->IsMidiAssignOn() || !mDescriptor.mIsMidiAssignable || !IsWidgetEnabled())
        return false;
    if (mSelected) {
        g.setColour(kSelectionFrameColour);
        g.drawRoundedRectangle(1.0f, 1.0f, static_cast<float>(mWidget->getWidth() - 1),
                               static_cast<float>(mWidget->getHeight() - 1), kSelectionFrameCorner,
                               kSelectionFrameThickness);
    }
    // The tint must be set after the frame, because the frame changes the current colour too.
    g.setColour(mMidiController != -1 ? kAssignedTint : kUnassignedTint);
    return true;
}

} // namespace JucedWrapperLib
} // namespace Tessoly
