/*
 * Turns normalised parameter values into marker positions over a child component, and mouse
 * positions back into values. Values are read from the parameter controllers whenever they are
 * needed, so painting and hit-testing share one clamped, ascending view of them. A press picks a
 * marker and opens a host gesture, drags write values and may hand the gesture to a neighbour, and
 * the release closes it. InitAfterChildrenBuilt must have found the child first: until then
 * positions and values come out as 0 and nothing is painted.
 */
#include "jucetessolylib/src/widgets/RangeSelector.h"

#include "jucetessolylib/src/widgets/CallbackGuard.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cmath>
#include <cstdio>

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr const char* kGui = "gui";
constexpr float kShadeAlpha = 0.5f;

// NaN fails every comparison and would pass through jlimit unchanged, so it is turned into 0 here.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : juce::jlimit(0.0f, 1.0f, v); }
} // namespace

RangeSelector::RangeSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<uint32_t>& paramIds, const std::vector<juce::Image>& markerImages)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mMarkerImages(markerImages)
{
    WarnAboutStoredValues();
}

RangeSelector::~RangeSelector()
{
    // Destroyed mid-drag (the editor closing): the host's gesture must still end.
    GuardCallback(this, "~RangeSelector", [&] { EndDragGesture(); });
    // The child keeps a plain pointer to its mouse listener, so it has to be withdrawn before this
    // object goes.
    if (mChild != nullptr)
        mChild->removeMouseListener(this);
}

// A stored state (a preset, a host's project) may hold values out of order or out of range; the
// editor must still open, so they are reported and shown clamped instead of refused.
void RangeSelector::WarnAboutStoredValues()
{
    float previous = 0.0f;
    for (int32_t i = 0; i < GetParamCount(); ++i) {
        const uint32_t id = GetParamId(i);
        const float value = mParamControllers.at(id).controller->GetValue();
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // reported too.
        if (!(value >= 0.0f && value <= 1.0f)) {
            char text[32];
            std::snprintf(text, sizeof(text), "%.6f", static_cast<double>(value));
            CLog::GetInstance()->Warning(kGui, "RangeSelector ", getName(), ": Param Value should be normalized ", text,
                                         " (param ", static_cast<int32_t>(id), "), shown clamped");
        } else if (i > 0 && value < previous) {
            CLog::GetInstance()->Warning(kGui, "RangeSelector ", getName(), ": Value param ", static_cast<int32_t>(id),
                                         " is lower than value param ", static_cast<int32_t>(GetParamId(i - 1)),
                                         ", shown clamped");
        }
        previous = value;
    }
}

std::vector<float> RangeSelector::GetShownValues()
{
    std::vector<float> values;
    float previous = 0.0f;
    for (int32_t i = 0; i < GetParamCount(); ++i) {
        // The running maximum keeps the markers in order: stored values 0.8, 0.3 and 1.2 are shown
        // as 0.8, 0.8 and 1.0. The controllers keep what they hold.
        const float v = std::max(previous, Clamp01(mParamControllers.at(GetParamId(i)).controller->GetValue()));
        values.push_back(v);
        previous = v;
    }
    return values;
}

float RangeSelector::PositionOf(float value) const
{
    if (mChild == nullptr)
        return 0.0f;
    // With a child at x = 20 that is 200 wide, 0.25 lands at 70. ValueAt is the inverse and gives
    // 0.25 back for 70.
    return value * static_cast<float>(mChild->getWidth()) + static_cast<float>(mChild->getX());
}

float RangeSelector::ValueAt(float x) const
{
    // A child not yet laid out has no width, and the division below needs one.
    if (mChild == nullptr || mChild->getWidth() <= 0)
        return 0.0f;
    const double v = (static_cast<double>(x) - mChild->getX()) / static_cast<double>(mChild->getWidth());
    // A mouse dragged beyond either edge of the child gives exactly 0 or 1.
    return static_cast<float>(juce::jlimit(0.0, 1.0, v));
}

void RangeSelector::InitAfterChildrenBuilt()
{
    const std::string childName = getName().toStdString() + "_Child";
    mChild = FindChild(childName, false);
    if (mChild == nullptr)
        throw CException("Midi Zone should have a keyboard child name " + childName, __FILE__, __LINE__);
    // Presses on the child (and on its keys) reach the markers too.
    mChild->addMouseListener(this, true);
}

void RangeSelector::resized()
{
    // Only the size follows; the child keeps its position, whose y decides in paintOverChildren
    // whether the markers have room.
    if (mChild != nullptr)
        mChild->setSize(getWidth(), getHeight());
}

// No value is cached here, so a repaint is enough to pick up a change to any of the parameters.
void RangeSelector::UpdateFromParameter(uint32_t) { repaint(); }

void RangeSelector::BeginDragGesture(uint32_t paramId)
{
    // Closes the gesture of the previous marker before another opens, so two are never open
    // together. It does nothing when none is open.
    EndDragGesture();
    mDraggedParam = paramId;
    mParamControllers.at(paramId).controller->BeginEdit();
    mGestureOpen = true;
}

void RangeSelector::EndDragGesture()
{
    if (!mGestureOpen)
        return;
    // Cleared before EndEdit, so a nested or later call finds the gesture closed and cannot end it
    // twice.
    mGestureOpen = false;
    const auto found = mParamControllers.find(mDraggedParam);
    if (found != mParamControllers.end())
        found->second.controller->EndEdit();
}

// Events of the child and its keys come relative to them; they are taken in our coordinates.
void RangeSelector::mouseDown(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseDown", [&] {
        mDragging = false;
        const float x = event.getEventRelativeTo(this).position.x;
        const std::vector<float> values = GetShownValues();
        for (size_t i = 0; i < values.size(); ++i) {
            // The first marker in range wins, not the nearest: with markers at 50 and 55, a press
            // at 54 grabs the one at 50. Markers lying on top of each other can still be
            // separated, because dragging to the right passes the gesture on to the next one.
            if (std::fabs(x - PositionOf(values[i])) < kGrabDistance) {
                mDragging = true;
                BeginDragGesture(GetParamId(static_cast<int32_t>(i)));
                break;
            }
        }
    });
}

void RangeSelector::mouseDrag(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseDrag", [&] {
        if (mDragging) {
            const float v = ValueAt(event.getEventRelativeTo(this).position.x);
            const std::vector<float> values = GetShownValues();
            const int32_t i = GetParamIndex(mDraggedParam);
            const int32_t last = static_cast<int32_t>(values.size()) - 1;
            // Crossing a neighbour switches parameters instead of reordering values. With 0.3 and
            // 0.6, dragging the first to 0.7 ends its gesture, opens one for the second and writes
            // 0.7 there; the first stays at the last value it was given.
            if (i > 0 && v < values[static_cast<size_t>(i - 1)])
                BeginDragGesture(GetParamId(i - 1));
            else if (i >= 0 && i < last && v > values[static_cast<size_t>(i + 1)])
                BeginDragGesture(GetParamId(i + 1));
            CLog::GetInstance()->Notice(kGui, "Drag (", getName(), ": val = ", v, " for param ", mDraggedParam);
            // Must come after the switch above, since BeginDragGesture may have changed
            // mDraggedParam.
            SetValueFromGui(mDraggedParam, v);
        }
        repaint();
    });
}

void RangeSelector::mouseUp(const juce::MouseEvent&)
{
    GuardCallback(this, "mouseUp", [&] {
        mDragging = false;
        EndDragGesture();
    });
}

void RangeSelector::paintOverChildren(juce::Graphics& g)
{
    GuardCallback(this, "paintOverChildren", [&] {
        if (mChild == nullptr)
            return;
        const std::vector<float> values = GetShownValues();
        // Shading needs exactly one zone. For a child 400 wide at x = 0 and values 0.25 and 0.75,
        // it covers 0 to 100 and 300 to 400.
        if (values.size() == 2) {
            g.setColour(juce::Colours::darkgrey.withAlpha(kShadeAlpha));
            const int start = static_cast<int>(PositionOf(values[0]));
            const int end = static_cast<int>(PositionOf(values[1]));
            g.fillRect(0, 0, start, getHeight());
            g.fillRect(end, 0, getWidth() - end, getHeight());
        }
        // Markers start at the top edge of this component, so the child has to begin at least
        // kArrowHeight below it. Otherwise neither arrows nor images are drawn, though the shading
        // above already is.
        if (mChild->getY() - kArrowHeight < 0) {
            LogHiddenArrows();
            return;
        }
        for (size_t i = 0; i < values.size(); ++i)
            DrawMarker(g, i, values[i]);
    });
}

void RangeSelector::DrawMarker(juce::Graphics& g, size_t index, float value)
{
    int x = static_cast<int>(PositionOf(value));
    // A marker with no valid image of its own falls through to the blue arrow and line.
    if (index < mMarkerImages.size() && mMarkerImages[index].isValid()) {
        const juce::Image& image = mMarkerImages[index];
        // The first marker stands right of its position, the others left of it.
        if (index > 0)
            x -= image.getWidth();
        // Keeps the whole image inside the component: at width 400, a 12 pixel image due at 400 is
        // drawn at 388. The inner max stops the upper limit from going below 0 when the image is
        // wider than the component.
        x = juce::jlimit(0, std::max(0, getWidth() - image.getWidth()), x);
        // The image keeps its width but is stretched to the full height of the component.
        g.drawImage(image, x, 0, image.getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
        return;
    }
    g.setColour(juce::Colours::blue);
    juce::Path arrow;
    arrow.addTriangle(static_cast<float>(x - kArrowHalfWidth), 0.0f, static_cast<float>(x + kArrowHalfWidth), 0.0f,
                      static_cast<float>(x), static_cast<float>(kArrowHeight));
    g.fillPath(arrow);
    g.drawVerticalLine(x, 0.0f, static_cast<float>(getHeight()));
}

// Once per child position rather than on every repaint.
void RangeSelector::LogHiddenArrows()
{
    if (mLoggedChildY == mChild->getY())
        return;
    mLoggedChildY = mChild->getY();
    CLog::GetInstance()->Error(
        kGui, "assert fail  => mCompChild->getY()-kArrowHeight>=0\nat file : RangeSelector.cpp +", __LINE__,
        "\nArrow on RangeSelector will not be displayed\n[LOG] ## getName().toStdString() = ", getName(),
        "\n[LOG] ## mCompChild->getY() = ", mChild->getY(), "\n[LOG] ## kArrowHeight = ", kArrowHeight);
}

} // namespace JuceTessolyLib
} // namespace Tessoly
