/*
 * Turns presses, drags, double-clicks and typed text into writes on the parameter's controller,
 * and draws the value back as a film-strip frame, a moving handle, a bar or a text. User input
 * ends in SetNormalizedValue, which undoes the reversal, snaps to items, writes and then signals;
 * restoring a state writes to the controllers directly. The value itself stays in the controller
 * and is read again for drawing; the slider keeps only the position at the press, the open-gesture
 * flag and the state last drawn. Writes and signals can run code that destroys the slider, so the
 * callers hold a SafePointer across them and test it before touching a member.
 */
#include "jucetessolylib/src/widgets/Slider.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"

#include "basictools/CLog.h"
#include "basictools/StringTools.h"
#include "basictools/math/IndexConversions.h"

#include <iostream>
#include <stdexcept>

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr const char* kStateSliderValue = "slidervalue";
// JUCE may squeeze the value text down to 70% of its normal width before it shortens it.
constexpr float kTextMinimumHorizontalScale = 0.7f;
const juce::Colour kTypedTextColour{0xffff0000};
const juce::Colour kTypedHighlightColour = juce::Colour::fromRGB(255, 153, 0).withAlpha(0.4f);

struct StyleName {
    const char* name;
    Slider::Style style;
};
const StyleName kStyleNames[] = {
    {"kRotaryKnobReverse", Slider::kRotaryKnobReverse}, {"kHorizontalBar", Slider::kHorizontalBar},
    {"kHorizontalFader", Slider::kHorizontalFader},     {"kVerticalFader", Slider::kVerticalFader},
    {"kDraggableText", Slider::kDraggableText},         {"kRotaryKnob", Slider::kRotaryKnob},
};

// The two horizontal styles follow the x distance; knobs, the vertical fader and the draggable
// text follow the y distance.
bool DragsHorizontally(int style) { return style == Slider::kHorizontalFader || style == Slider::kHorizontalBar; }
} // namespace

Slider::Slider(const std::string& name, const juce::Image& filmStrip, int frameCount,
               DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex, int style)
    : SmartComponent(name), IViewControlled(generator, paramIndex, this), mFrameCount(frameCount),
      mFilmStrip(filmStrip), mStyle(style)
{
    // The slider starts at the size of one frame: a 64 x 6400 strip with 100 frames gives 64 x 64.
    // Without a frame count the whole image is the size.
    const int height = mFrameCount > 0 ? mFilmStrip.getHeight() / mFrameCount : mFilmStrip.getHeight();
    setSize(mFilmStrip.getWidth(), height);

    IParameterController& controller = Controller();
    // A continuous parameter leaves mItemCount at -1, which SetNormalizedValue takes as "do not
    // snap" and mouseDoubleClick as "may be reset or typed in".
    if (controller.HasItems())
        mItemCount = static_cast<float>(controller.GetItemCount());
    // The parameter's own mapping is the starting point; SetDisplayMapping can replace it later.
    mDisplayMapping = controller.GetMapping();
    mGuiOldValueNormalized = GetDisplayPosition();

    // JUCE then repaints when the pointer enters or leaves, so the hover tint follows
    // mPointerInside without a repaint call in mouseEnter or mouseExit.
    setRepaintsOnMouseActivity(true);
    repaint();
    RegisterSignal(Layout::kSignalValueScaledChanged, DeclarativeUI::SignalType::kDoubleDouble, &mValueScaledSignal);
}

Slider::~Slider()
{
    // The controllers are still alive here: an editor closed mid-drag ends its gesture.
    try {
        // EndEdit may throw, and an exception must not leave a destructor.
        CloseGesture();
    } catch (...) {}
    // Detached first, so that the editor's own destruction cannot call back into a slider that is
    // already being taken down.
    if (mTextEditor != nullptr)
        mTextEditor->removeListener(this);
}

Slider::Style Slider::StyleFromName(const std::string& name)
{
    // The match is exact, including upper and lower case.
    for (const auto& entry : kStyleNames)
        if (name == entry.name)
            return entry.style;
    CLog::GetInstance()->Warning("description", "unknown style :", name, ", set it to defult value kRotaryKnob");
    return kRotaryKnob;
}

bool Slider::FrameCountFromPath(const std::string& path, int& frameCount)
{
    std::string stem = path;
    // The last dot starts an extension only when no backslash follows it: in "a.b\knob_12" the dot
    // belongs to the folder and nothing is cut off.
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && stem.find('\\', dot) == std::string::npos)
        stem.erase(dot);
    // Without an underscore the whole stem is tried, so "31.png" gives 31.
    const size_t underscore = stem.rfind('_');
    const std::string tail = underscore == std::string::npos ? stem : stem.substr(underscore + 1);
    try {
        // std::stoi reads leading digits and ignores what follows, so "knob_31x" also gives 31. No
        // digits or a number too large for int throws, and frameCount is then left as it was.
        frameCount = std::stoi(tail);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

float Slider::GetDisplayPosition()
{
    // On a reversed knob a parameter value of 0.25 is shown at 0.75. Drawing, hit test and drag
    // all work with this position, not with the raw value.
    const float value = Controller().GetValue();
    return mStyle == kRotaryKnobReverse ? 1.0f - value : value;
}

int Slider::GetFrameHeight() const
{
    return mFrameCount > 0 ? mFilmStrip.getHeight() / mFrameCount : mFilmStrip.getHeight();
}

void Slider::SetNormalizedValue(float displayPosition)
{
    float v = juce::jlimit(0.0f, 1.0f, displayPosition);
    // Undone before the snapping below, so that items are counted along the parameter's own
    // direction.
    if (mStyle == kRotaryKnobReverse)
        v = 1.0f - v;
    if (mItemCount > 0.0f) {
        // Items get equal shares of the range, and the result is the item's index normalised over
        // 0..n-1. With 4 items, 0.6 gives 4 * 0.6 = 2.4, so index 2 of 0..3; 1.0 would give 4 and
        // is held at 3.
        const int n = static_cast<int>(mItemCount);
        const int k = n <= 0 ? 0 : juce::jmin(static_cast<int>(static_cast<float>(n) * v), n - 1);
        v = MappingTools::Normalize(static_cast<float>(k), 0.0f, mItemCount - 1.0f);
    }
    // The write and the signal can both lead to this slider's destruction, hence a test after
    // each.
    juce::Component::SafePointer<juce::Component> alive(this);
    SetValueOnAllControllers(v, true);
    if (alive == nullptr)
        return;
    // Sends the snapped, un-reversed value just written, converted to display units; the
    // controller is not asked again.
    mValueScaledSignal(static_cast<double>(Controller().GetParamId()),
                       static_cast<double>(mDisplayMapping.NormalizedToPlain(v)));
    if (alive != nullptr)
        repaint();
}

void Slider::OpenGesture()
{
    if (mGestureOpen)
        return;
    // The flag is set after BeginEdit, so a BeginEdit that throws leaves no gesture to close.
    Controller().BeginEdit();
    mGestureOpen = true;
}

void Slider::CloseGesture()
{
    if (!mGestureOpen)
        return;
    // Cleared before EndEdit, so a second close arriving during the call, for example because the
    // slider gets disabled, returns at once and EndEdit is not called twice.
    mGestureOpen = false;
    Controller().EndEdit();
}

void Slider::UpdateFromParameter(uint32_t)
{
    // Skips the repaint when the picture would not change: on a 64-frame strip 0.500 and 0.505
    // both show frame 32. The new state is stored at once, so further updates before the next
    // paint are compared with what was already requested. A negative state repaints without
    // comparison.
    const int state = DrawnStateAt(GetDisplayPosition());
    if (state >= 0 && state == mDrawnState)
        return;
    mDrawnState = state;
    repaint();
}

std::string Slider::GetValueAsText(uint32_t)
{
    // Uses the raw parameter value, so a reversed knob's text is not reversed. The id argument is
    // ignored.
    return mDisplayMapping.FormatValue(mDisplayMapping.NormalizedToPlain(Controller().GetValue()));
}

// ---- mouse ----------------------------------------------------------------------------------

void Slider::mouseEnter(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseEnter", [&] {
        mPointerInside = true;
        SmartComponent::mouseEnter(event);
    });
}

void Slider::mouseExit(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseExit", [&] {
        mPointerInside = false;
        SmartComponent::mouseExit(event);
    });
}

void Slider::mouseDown(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseDown", [&] { HandleMouseDown(event); });
}

void Slider::mouseDrag(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseDrag", [&] { HandleMouseDrag(event); });
}

void Slider::mouseUp(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseUp", [&] { HandleMouseUp(event); });
}

void Slider::HandleMouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    // In this mode the press only selects the parameter. No gesture is opened, which also makes
    // HandleMouseDrag ignore the movement that follows.
    if (Controller().LearnsOnPress()) {
        Controller().SelectForMidiLearn(event.mods.isRightButtonDown());
        return;
    }
    juce::Component::SafePointer<juce::Component> alive(this);
    // Opened before the faders' jump below, so that the jump and the drag after it belong to one
    // edit.
    OpenGesture();
    Controller().SelectForMidiLearn(event.mods.isRightButtonDown());
    // Converted to this component's coordinates, since the event may have been raised on another
    // one.
    const auto position = event.getEventRelativeTo(this).getPosition();
    // Faders and the bar jump to the pressed point, while knobs and text wait for the drag. At y =
    // 25 of a height of 100 the vertical fader goes to 0.75, as y grows downwards. The size tests
    // prevent a division by zero.
    if (mStyle == kVerticalFader && getHeight() > 0)
        SetNormalizedValue(1.0f - static_cast<float>(position.y) / static_cast<float>(getHeight()));
    else if ((mStyle == kHorizontalFader || mStyle == kHorizontalBar) && getWidth() > 0)
        SetNormalizedValue(static_cast<float>(position.x) / static_cast<float>(getWidth()));
    if (alive == nullptr)
        return;
    // Read after the jump, so the drag starts from the value really reached, snapping included.
    mGuiOldValueNormalized = GetDisplayPosition();
    SmartComponent::mouseDown(event);
}

void Slider::HandleMouseDrag(const juce::MouseEvent& event)
{
    // A drag whose press this slider did not take (disabled then, or the gesture was cut
    // short) changes nothing.
    if (!isEnabled() || !mGestureOpen)
        return;
    // Read again at each event. As the distance counts from the press, pressing Ctrl in mid-drag
    // rescales the whole movement so far, not just the rest of it.
    const bool fine = event.mods.isRightButtonDown() || event.mods.isCtrlDown();
    const double sensitivity = fine ? kFineDragPixelsFullRange : kDragPixelsFullRange;
    // Negated for vertical drags, so that moving up raises the value.
    const int offset =
        DragsHorizontally(mStyle) ? event.getDistanceFromDragStartX() : -event.getDistanceFromDragStartY();
    // 50 pixels add 50 / 250 = 0.2 to the position at the press, or 50 / 4000 = 0.0125 in fine
    // mode.
    const auto diff = static_cast<float>((1.0 / sensitivity) * offset);
    // The trip to display units and back lets the mapping's own snapping act on the drag. The sum
    // starts from the position at the press, so rounding does not add up from event to event.
    const float newValue =
        mDisplayMapping.PlainToNormalized(mDisplayMapping.NormalizedToPlain(mGuiOldValueNormalized + diff));
    juce::Component::SafePointer<juce::Component> alive(this);
    SetNormalizedValue(newValue);
    if (alive == nullptr)
        return;
    CLog::GetInstance()->Notice("gui_event", "Slider::MouseDrag mGuiOldValueNormalized=", mGuiOldValueNormalized,
                                " - mParamFloatValue=", GetDisplayPosition(), '\n', "[LOG] ## new_val = ", newValue,
                                '\n', "[LOG] ## sensitivity = ", sensitivity, '\n', "[LOG] ## mouseDiff = ", diff, '\n',
                                "[LOG] ## offset = ", offset);
    SmartComponent::mouseDrag(event);
}

void Slider::HandleMouseUp(const juce::MouseEvent& event)
{
    // The gesture ends at every release, also on a slider disabled while it was dragged.
    CloseGesture();
    if (isEnabled())
        SmartComponent::mouseUp(event);
}

void Slider::mouseDoubleClick(const juce::MouseEvent&)
{
    GuardCallback(this, "mouseDoubleClick", [&] {
        // Parameters with items and sliders in learn mode take no reset and no typing.
        if (mItemCount != -1.0f || !isEnabled() || Controller().LearnsOnPress())
            return;
        if (mStyle == kDraggableText) {
            OpenTextEditor();
            return;
        }
        IParameterController& controller = Controller();
        if (!controller.IsResetable())
            return;
        // SetNormalizedValue expects a display position and will reverse it again: on a reversed
        // knob a reset value of 0.2 is passed as 0.8 and written as 0.2.
        const float reset = controller.GetResetValue();
        // A reset is a user change like any other: inside a gesture of its own.
        WriteAsOneEdit(mStyle == kRotaryKnobReverse ? 1.0f - reset : reset);
    });
}

void Slider::WriteAsOneEdit(float displayPosition)
{
    juce::Component::SafePointer<juce::Component> alive(this);
    OpenGesture();
    // If the slider is destroyed during the write, its destructor has already closed the gesture
    // and no member may be touched; otherwise it is closed here before the exception goes on.
    try {
        SetNormalizedValue(displayPosition);
    } catch (...) {
        if (alive != nullptr)
            CloseGesture();
        throw;
    }
    if (alive != nullptr)
        CloseGesture();
}

void Slider::enablementChanged()
{
    GuardCallback(this, "enablementChanged", [&] {
        // The rest of the drag is then ignored, even if the slider is enabled again, until a new
        // press opens a gesture.
        if (!isEnabled())
            CloseGesture();
    });
}

void Slider::visibilityChanged()
{
    GuardCallback(this, "visibilityChanged", [&] {
        if (!isVisible())
            CloseGesture();
    });
}

void Slider::parentHierarchyChanged()
{
    GuardCallback(this, "parentHierarchyChanged", [&] {
        // Ends the gesture only when the slider has lost its parent and is no desktop window
        // itself; a change higher up that leaves it attached lets the drag continue.
        if (getParentComponent() == nullptr && !isOnDesktop())
            CloseGesture();
    });
}

// ---- hit test and drawing -------------------------------------------------------------------

int Slider::FrameAt(float position) const
{
    if (mFrameCount < 1)
        return 0;
    // With 64 frames 0.5 gives frame 32, and 1.0 would give 64 and is held at 63.
    return juce::jlimit(0, mFrameCount - 1, static_cast<int>(static_cast<float>(mFrameCount) * position));
}

int Slider::DrawnStateAt(float position) const
{
    // These sums must match those of DrawFilmStrip, DrawHandle and DrawBar: if they differ,
    // UpdateFromParameter may skip a repaint that was needed. A 20-pixel handle on a 200-pixel
    // horizontal fader at 0.5 gives (200 - 20) * 0.5 = 90.
    switch (mStyle) {
    case kVerticalFader:
    case kHorizontalFader:
        if (mFrameCount > 0 || !mFilmStrip.isValid())
            return FrameAt(position);
        return mStyle == kVerticalFader
                   ? static_cast<int>(static_cast<float>(getHeight() - mFilmStrip.getHeight()) * (1.0f - position))
                   : static_cast<int>(static_cast<float>(getWidth() - mFilmStrip.getWidth()) * position);
    case kHorizontalBar: return std::max(0, static_cast<int>(static_cast<float>(getWidth()) * position));
    case kRotaryKnob:
    case kRotaryKnobReverse: return FrameAt(position);
    default: return -1;
    }
}

bool Slider::hitTest(int x, int y)
{
    bool hit = true;
    GuardCallback(this, "hitTest", [&] {
        // These cases accept the whole rectangle. The style test relies on the enum order, in
        // which the two knobs come before kVerticalFader.
        if (mIgnoreAlphaHitTest || mStyle >= kVerticalFader || !mFilmStrip.isValid() || getWidth() <= 0 ||
            getHeight() <= 0)
            return;
        const int frameHeight = GetFrameHeight();
        const int frame = FrameAt(GetDisplayPosition());
        // Scales the point from component size to strip pixels, then moves it down to the frame
        // now shown. With 64 x 64 frames on a 32 x 32 slider at frame 3, the point (10, 10)
        // becomes x = 20 and y = 3 * 64 + 20 = 212.
        const int ix = static_cast<int>(static_cast<double>(mFilmStrip.getWidth()) / getWidth() * x);
        const int iy = frameHeight * frame + static_cast<int>(static_cast<double>(frameHeight) / getHeight() * y);
        hit = ix >= 0 && iy >= 0 && ix < mFilmStrip.getWidth() && iy < mFilmStrip.getHeight() &&
              mFilmStrip.getPixelAt(ix, iy).getAlpha() >= kHitAlphaThreshold;
    });
    return hit;
}

void Slider::DrawSilhouette(juce::Graphics& g, juce::Rectangle<int> source, juce::Rectangle<int> target) const
{
    // The last argument makes JUCE use the image's alpha as a mask filled with the current brush,
    // instead of drawing its colours.
    g.drawImage(mFilmStrip, target.getX(), target.getY(), target.getWidth(), target.getHeight(), source.getX(),
                source.getY(), source.getWidth(), source.getHeight(), true);
}

void Slider::DrawSilhouette(juce::Graphics& g, juce::Rectangle<int> source, juce::Rectangle<int> target,
                            juce::Colour colour) const
{
    g.setColour(colour);
    DrawSilhouette(g, source, target);
}

void Slider::DrawFilmStrip(juce::Graphics& g, float position)
{
    if (!mFilmStrip.isValid() || mFrameCount < 1)
        return;
    const int frameHeight = mFilmStrip.getHeight() / mFrameCount;
    const juce::Rectangle<int> source(0, FrameAt(position) * frameHeight, mFilmStrip.getWidth(), frameHeight);
    const auto target = getLocalBounds();
    g.drawImage(mFilmStrip, 0, 0, target.getWidth(), target.getHeight(), source.getX(), source.getY(),
                source.getWidth(), source.getHeight());
    // The mask is filled with the brush g holds after PaintMidiOverlay, so no colour may be set
    // between the two calls. Hover and foreground tints come afterwards and lie on top.
    if (Controller().PaintMidiOverlay(g))
        DrawSilhouette(g, source, target);
    if (mPointerInside && mHoverColour.getAlpha() > 0)
        DrawSilhouette(g, source, target, mHoverColour);
    if (mForegroundColour.getAlpha() > 0)
        DrawSilhouette(g, source, target, mForegroundColour);
}

void Slider::DrawHandle(juce::Graphics& g, float position)
{
    const float imageWidth = static_cast<float>(mFilmStrip.getWidth());
    const float imageHeight = static_cast<float>(mFilmStrip.getHeight());
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    juce::Rectangle<int> target;
    // The handle travels over the space its image leaves free: a 20-pixel-high image on a
    // 200-pixel fader has its top at 0 for position 1 and at 180 for position 0.
    if (mStyle == kVerticalFader)
        target = {0, static_cast<int>((height - imageHeight) * (1.0f - position)), static_cast<int>(imageWidth),
                  static_cast<int>(imageHeight * (imageWidth / width))};
    else
        target = {static_cast<int>((width - imageWidth) * position), 0,
                  static_cast<int>(imageWidth * (imageHeight / height)), static_cast<int>(imageHeight)};
    const auto source = mFilmStrip.getBounds();
    g.drawImage(mFilmStrip, target.getX(), target.getY(), target.getWidth(), target.getHeight(), 0, 0,
                source.getWidth(), source.getHeight());
    if (Controller().PaintMidiOverlay(g))
        DrawSilhouette(g, source, target);
    if (mPointerInside && mHoverColour.getAlpha() > 0)
        DrawSilhouette(g, source, target, mHoverColour);
}

void Slider::DrawBar(juce::Graphics& g, float position)
{
    g.fillAll(mBackgroundColour);
    const int barWidth = static_cast<int>(static_cast<float>(getWidth()) * position);
    const juce::Rectangle<int> bar(0, 0, barWidth, getHeight());
    if (!mFilmStrip.isValid()) {
        // With the overlay active the same bar is filled a second time, in the brush
        // PaintMidiOverlay left in g.
        g.setColour(mForegroundColour);
        g.fillRect(bar);
        if (Controller().PaintMidiOverlay(g))
            g.fillRect(bar);
        return;
    }
    // The whole image is squeezed into the bar's width; it is not cropped.
    g.drawImage(mFilmStrip, 0, 0, barWidth, getHeight(), 0, 0, mFilmStrip.getWidth(), mFilmStrip.getHeight());
    if (Controller().PaintMidiOverlay(g))
        DrawSilhouette(g, mFilmStrip.getBounds(), getLocalBounds());
}

void Slider::DrawValueText(juce::Graphics& g, float position)
{
    g.fillAll(mBackgroundColour);
    g.setColour(mTextColour);
    g.setFont(mFont);
    std::string text;
    IParameterController& controller = Controller();
    if (controller.HasItems()) {
        const std::vector<std::string> items = controller.GetItemTexts();
        const int index = MappingTools::NormalizedToIndex(position, controller.GetItemCount());
        // An index without a text draws an empty string instead of reading past the list.
        if (index >= 0 && index < static_cast<int>(items.size()))
            text = items[static_cast<size_t>(index)];
        mText = text; // shown without asking for another repaint
    } else {
        text = GetValueAsText(0);
    }
    g.drawFittedText(juce::String::fromUTF8(text.c_str()), getLocalBounds(), juce::Justification::centred, 1,
                     kTextMinimumHorizontalScale);
}

void Slider::paint(juce::Graphics& g)
{
    GuardCallback(this, "paint", [&] {
        const float position = GetDisplayPosition();
        // Recorded at each paint, so UpdateFromParameter compares with what is really on screen.
        mDrawnState = DrawnStateAt(position);
        switch (mStyle) {
        case kVerticalFader:
        case kHorizontalFader:
            // A fader image with a frame count is a strip of complete pictures; without one it is
            // a single handle that is moved. A missing image also goes to DrawFilmStrip, which
            // then draws nothing.
            if (mFrameCount > 0 || !mFilmStrip.isValid())
                DrawFilmStrip(g, position);
            else
                DrawHandle(g, position);
            break;
        case kHorizontalBar: DrawBar(g, position); break;
        case kDraggableText: DrawValueText(g, position); break;
        default: DrawFilmStrip(g, position); break;
        }
    });
}

void Slider::resized()
{
    // Can already run from the constructor's setSize, when no editor exists; one made later takes
    // its bounds in TypingEditor.
    if (mTextEditor != nullptr)
        mTextEditor->setBounds(getLocalBounds());
}

// ---- typing (kDraggableText) ----------------------------------------------------------------

juce::TextEditor& Slider::TypingEditor()
{
    if (mTextEditor == nullptr) {
        mTextEditor = std::make_unique<juce::TextEditor>();
        mTextEditor->setInputRestrictions(kMaxTypedCharacters, kTypedCharacters);
        // The first typed character thus replaces the old value.
        mTextEditor->setSelectAllWhenFocused(true);
        mTextEditor->setColour(juce::TextEditor::textColourId, kTypedTextColour);
        mTextEditor->setColour(juce::TextEditor::highlightColourId, kTypedHighlightColour);
        mTextEditor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        mTextEditor->setBounds(getLocalBounds());
        // Added hidden; OpenTextEditor shows it.
        addChildComponent(*mTextEditor);
    }
    return *mTextEditor;
}

void Slider::OpenTextEditor()
{
    juce::TextEditor& editor = TypingEditor();
    editor.setText(juce::String::fromUTF8(GetValueAsText(0).c_str()), true);
    editor.setCaretVisible(true);
    editor.setVisible(true);
    // JUCE keeps a listener once however often it is added, so reopening the box does not double
    // the callbacks and closing need not remove it.
    editor.addListener(this);
    // While the slider is modal, a click elsewhere arrives in inputAttemptWhenModal. It does not
    // take the focus itself, as the editor, visible by now, takes it next.
    enterModalState(false);
    editor.grabKeyboardFocus();
}

void Slider::CloseTextEditor()
{
    // Hiding the focused editor can bring a focus-lost callback that lands here again; each step
    // can be repeated without effect.
    exitModalState(0);
    if (mTextEditor == nullptr)
        return;
    mTextEditor->setVisible(false);
    // A caret blinks on its own timer even when hidden; the closed box has none.
    mTextEditor->setCaretVisible(false);
}

bool Slider::WriteTypedValue(const std::string& text)
{
    float typed = 0.0f;
    try {
        // Reads the leading number and ignores the rest: "1.2.3" gives 1.2. Empty text or a lone
        // "." throws invalid_argument, and the parameter keeps its value.
        typed = std::stof(text);
    } catch (const std::invalid_argument&) {
        std::cout << "std::invalid_argument";
        return false;
    } catch (const std::out_of_range&) {
        std::cout << "std::out_of_range";
        return false;
    }
    // The typed number is in display units. The box opens only for kDraggableText, which is not
    // reversed, so the normalised value serves directly as display position.
    WriteAsOneEdit(mDisplayMapping.PlainToNormalized(typed));
    return true;
}

void Slider::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    GuardCallback(this, "textEditorReturnKeyPressed", [&] {
        juce::Component::SafePointer<juce::Component> alive(this);
        // The result is not used: the box closes on unreadable text too. The write may destroy the
        // slider, so closing needs the test.
        WriteTypedValue(editor.getText().toStdString());
        if (alive != nullptr)
            CloseTextEditor();
    });
}

void Slider::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    GuardCallback(this, "textEditorEscapeKeyPressed", [&] { CloseTextEditor(); });
}

void Slider::textEditorFocusLost(juce::TextEditor&)
{
    // Text not confirmed with Return is dropped, as with Escape or a click outside.
    GuardCallback(this, "textEditorFocusLost", [&] { CloseTextEditor(); });
}

void Slider::inputAttemptWhenModal()
{
    GuardCallback(this, "inputAttemptWhenModal", [&] {
        if (mTextEditor != nullptr && mTextEditor->isVisible())
            CloseTextEditor();
    });
}

// ---- state ----------------------------------------------------------------------------------

DeclarativeUI::StateProperties Slider::GetState()
{
    DeclarativeUI::StateProperties properties = SmartComponent::GetState();
    // Saves the raw parameter value, not the display position, so SetState can write it back
    // without regard to the style.
    properties[kStateSliderValue] = FloatToString(Controller().GetValue());
    return properties;
}

bool Slider::SetState(const DeclarativeUI::StateProperties& properties)
{
    if (!SmartComponent::SetState(properties))
        return false;
    const auto it = properties.find(kStateSliderValue);
    // The base part of the state has already been applied at this point, although the result is
    // false.
    if (it == properties.end())
        return false;
    // Goes around SetNormalizedValue: no gesture, no snapping to items and no ValueScaledChanged
    // from here. The text must begin with a number, or std::stof throws to the caller.
    SetValueOnAllControllers(std::stof(it->second), false);
    return true;
}

} // namespace JuceTessolyLib
} // namespace Tessoly
