/*
 * Once the layout is built, the named child is moved into a viewport, and the component listens to
 * the mouse on it and on everything nested in it. Zooming means resizing that child, while the
 * viewport does the scrolling. Buttons and drags both compute the new size with Scaled, which
 * keeps it between the view's size and MaxExtent. The viewport never owns the child.
 */
#include "jucetessolylib/src/widgets/ZoomableComponent.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"

#include <algorithm>
#include <functional>

namespace Tessoly {
namespace JuceTessolyLib {

using DeclarativeUI::SmartComponent;

namespace {
const std::string kListenerSuffix = "_Listener";
const std::string kZoomInName = "h_zoom_in";
const std::string kZoomOutName = "h_zoom_out";
constexpr const char* kViewportName = "Viewport";

// Visits the component itself first, then its descendants. The action must not add or remove
// children, since the child list is being walked.
void ForEachNested(juce::Component& component, const std::function<void(juce::Component&)>& action)
{
    action(component);
    for (juce::Component* child : component.getChildren())
        ForEachNested(*child, action);
}
} // namespace

ZoomableComponent::ZoomableComponent(const std::string& name, const std::string& attachedName)
    : SmartComponent(name), ISmartComponentListener(name + kListenerSuffix), mViewport(kViewportName),
      mAttachedName(attachedName)
{}

ZoomableComponent::~ZoomableComponent()
{
    // The safe pointer is null if the attached component died first. Otherwise its components
    // would keep a mouse listener that no longer exists.
    if (mAttached != nullptr)
        ForEachNested(*mAttached, [this](juce::Component& c) { c.removeMouseListener(this); });
    if (mZoomInButton != nullptr)
        mZoomInButton->RemoveListener(this);
    if (mZoomOutButton != nullptr)
        mZoomOutButton->RemoveListener(this);
    // Detaches the attached component without deleting it.
    mViewport.setViewedComponent(nullptr, false);
}

std::unique_ptr<ZoomableComponent> ZoomableComponent::CreateFromXML(const XmlNode* node, const std::string& name)
{
    return std::make_unique<ZoomableComponent>(name, DeclarativeUI::ReadAttributeText(node, Layout::kAttrAttachedComp));
}

SmartComponent* ZoomableComponent::FindAttached() { return FindChild(mAttachedName, false); }

int ZoomableComponent::MaxExtent(int viewExtent)
{
    // Computed in double so the product cannot overflow an int. A view of 500 allows 32000 unless
    // kMaxLayoutExtent is smaller; an empty view counts as 1.
    const double bound =
        std::min(static_cast<double>(std::max(viewExtent, 1)) * kMaxZoomFactor, DeclarativeUI::kMaxLayoutExtent);
    // The view's extent wins over the bound, so the lower limit in Scaled never exceeds the upper
    // one.
    return std::max(static_cast<int>(bound), viewExtent);
}

int ZoomableComponent::Scaled(int extent, float factor, int viewExtent)
{
    const float scaled = static_cast<float>(extent) * factor;
    // Also catches NaN: a factor from a degenerate drag leaves the view's extent.
    if (!(scaled > static_cast<float>(viewExtent)))
        return viewExtent;
    const int limit = MaxExtent(viewExtent);
    // Compared as float before the cast, because converting a float beyond the int range is
    // undefined. In a view of 500, 500 x 1.1 gives 550, while 500 x 0.9 stays at 500.
    return scaled >= static_cast<float>(limit) ? limit : static_cast<int>(scaled);
}

void ZoomableComponent::Zoom(int axis, float factor)
{
    SmartComponent* attached = FindAttached();
    if (attached == nullptr)
        return;
    if (axis == kAxisVertical) {
        // A child 600 high in a view of 400 gets y = -100, so equal parts stick out above and
        // below.
        const int h = Scaled(attached->getHeight(), factor, getHeight());
        attached->setBounds(attached->getX(), (getHeight() - h) / 2, attached->getWidth(), h);
    } else if (axis == kAxisHorizontal) {
        attached->setSize(Scaled(attached->getWidth(), factor, getWidth()), attached->getHeight());
    }
}

void ZoomableComponent::ResetZoom()
{
    if (SmartComponent* attached = FindAttached())
        attached->setBounds(0, 0, getWidth(), getHeight());
}

void ZoomableComponent::resized() { mViewport.setBounds(0, 0, getWidth(), getHeight()); }

void ZoomableComponent::InitAfterChildrenBuilt()
{
    SmartComponent* attached = FindAttached();
    if (attached == nullptr)
        return;
    removeChildComponent(attached);
    // `false` limits each registration to that component's own events, so an event arrives once.
    // Components nested later are not covered.
    ForEachNested(*attached, [this](juce::Component& c) { c.addMouseListener(this, false); });
    mAttached = attached;
    mViewport.setViewedComponent(attached, false);
    // The viewport is added last and would cover the zoom buttons, so they are looked up
    // afterwards and brought to the front.
    addAndMakeVisible(mViewport);
    mZoomInButton = FindZoomButton(kZoomInName);
    mZoomOutButton = FindZoomButton(kZoomOutName);
}

Button* ZoomableComponent::FindZoomButton(const std::string& name)
{
    // Null when the child is missing or is not a Button; the zoom buttons are optional.
    auto* button = dynamic_cast<Button*>(FindChild(name, false));
    if (button != nullptr) {
        button->toFront(false);
        button->AddListener(this);
    }
    return button;
}

void ZoomableComponent::mouseDown(const juce::MouseEvent& event)
{
    mLastMouseX = event.x;
    mLastMouseY = event.y;
}

void ZoomableComponent::mouseDrag(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseDrag", [&] {
        SmartComponent* attached = FindAttached();
        if (attached == nullptr)
            return;
        const float dy = static_cast<float>(event.y - mLastMouseY);
        if (event.mods.isCtrlDown()) {
            if (event.mods.isShiftDown()) {
                // Vertical movement controls both directions, and dragging down enlarges: 20
                // pixels at a height of 400 give 1.05. A height of zero makes the factor NaN or
                // infinite, which Scaled still turns into a size within its limits.
                Zoom(kAxisVertical, dy / static_cast<float>(attached->getHeight()) + 1.0f);
            } else {
                const float factor = dy / static_cast<float>(getHeight()) + 1.0f;
                attached->setSize(Scaled(attached->getWidth(), factor, getWidth()), attached->getHeight());
            }
        }
        // Updated on every drag event, even without Ctrl, so each factor covers only the latest
        // movement and pressing Ctrl midway causes no jump.
        mLastMouseX = event.x;
        mLastMouseY = event.y;
    });
}

void ZoomableComponent::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (event.mods.isCtrlDown())
        ResetZoom();
}

void ZoomableComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // A missing button is a null pointer, which a null component would match without the first
    // test. The two factors are not inverses: 1000 zoomed in and out again becomes 1100, then 990.
    if (component != nullptr && component == mZoomInButton)
        Zoom(kAxisHorizontal, kZoomInFactor);
    else if (component != nullptr && component == mZoomOutButton)
        Zoom(kAxisHorizontal, kZoomOutFactor);
}

} // namespace JuceTessolyLib
} // namespace Tessoly
