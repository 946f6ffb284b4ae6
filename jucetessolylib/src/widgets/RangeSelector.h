#pragma once
// Two or more draggable markers over a child component (usually a keyboard), each the
// normalised value of one parameter between the child's left and right edges. Markers never
// pass each other: dragging one beyond its neighbour drags the neighbour instead. With two
// parameters the parts outside the zone are shaded.
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {

class RangeSelector : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
public:
    // A press this close to a marker (pixels) grabs it.
    static constexpr float kGrabDistance = 10.0f;
    static constexpr int kArrowHeight = 10;
    static constexpr int kArrowHalfWidth = 7;

    // Values out of order or out of 0..1 do not fail: they are shown clamped, with a warning,
    // and nothing is written back until the user drags.
    RangeSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<uint32_t>& paramIds, const std::vector<juce::Image>& markerImages);
    ~RangeSelector() override;

    // The values as shown: each limited to 0..1 and to at least the one before it.
    std::vector<float> GetShownValues();
    float PositionOf(float value) const;
    float ValueAt(float x) const;
    bool IsDragging() const { return mDragging; }
    uint32_t GetDraggedParam() const { return mDraggedParam; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    // Throws Tessoly::CException when the child "<name>_Child" is missing.
    void InitAfterChildrenBuilt() override;
    void UpdateFromParameter(uint32_t paramId) override;

private:
    void WarnAboutStoredValues();
    void DrawMarker(juce::Graphics& g, size_t index, float value);
    void LogHiddenArrows();
    // The gesture of the dragged parameter: opened at the grab, moved with the drag, closed at
    // the release, so a host sees exactly one gesture per parameter touched.
    void BeginDragGesture(uint32_t paramId);
    void EndDragGesture();

    juce::Component* mChild = nullptr;
    bool mDragging = false;
    uint32_t mDraggedParam = 0;
    std::vector<juce::Image> mMarkerImages;
    bool mGestureOpen = false;
    int mLoggedChildY = -1;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
