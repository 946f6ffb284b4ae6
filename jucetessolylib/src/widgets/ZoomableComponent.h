#pragma once
// Shows one child, the attached component, in a scrolling viewport and lets the user enlarge
// it: the optional child buttons "h_zoom_in" / "h_zoom_out" zoom it horizontally by 10 %, a
// Ctrl-drag zooms continuously (with Shift: vertically), a Ctrl double click fits it back to
// the view. It is never smaller than the view, nor larger than kMaxZoomFactor times the view.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/widgets/Button.h"

#include "basictools/xml_tools.h"

#include <memory>
#include <string>

namespace Tessoly {
namespace JuceTessolyLib {

class ZoomableComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
public:
    static constexpr int kAxisVertical = 0;
    static constexpr int kAxisHorizontal = 1;
    static constexpr float kZoomInFactor = 1.1f;
    static constexpr float kZoomOutFactor = 0.9f;
    // Upper bound of the attached component's size, in multiples of the view's size (and never
    // beyond the largest extent a layout may give), so repeated zooming cannot overflow a size
    // or exhaust memory.
    static constexpr int kMaxZoomFactor = 64;

    ZoomableComponent(const std::string& name, const std::string& attachedName);
    ~ZoomableComponent() override;

    // Factory of the layout tag "zoomablecomponent" ("attached_comp" names the attached child).
    static std::unique_ptr<ZoomableComponent> CreateFromXML(const XmlNode* node, const std::string& name);

    // Axis 0 zooms vertically (centred on the view), 1 horizontally; other axes do nothing.
    void Zoom(int axis, float factor);
    // Gives the attached component exactly the view's bounds.
    void ResetZoom();

    juce::Viewport& GetViewport() { return mViewport; }
    // The largest width or height the attached component may get in a view of `viewExtent`.
    static int MaxExtent(int viewExtent);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void resized() override;
    void InitAfterChildrenBuilt() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

private:
    SmartComponent* FindAttached();
    // `extent` x `factor`, truncated, within the view's extent and MaxExtent of it.
    static int Scaled(int extent, float factor, int viewExtent);
    Button* FindZoomButton(const std::string& name);

    juce::Viewport mViewport;
    std::string mAttachedName;
    int mLastMouseX = -1;
    int mLastMouseY = -1;
    Button* mZoomInButton = nullptr;
    Button* mZoomOutButton = nullptr;
    // Components we listen to as mouse listener, to be let go when we go.
    juce::Component::SafePointer<SmartComponent> mAttached;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
