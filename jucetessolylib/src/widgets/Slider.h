#pragma once
// The editor's continuous control bound to one parameter: a rotary knob drawn from a film
// strip (normal or reversed), a vertical or horizontal fader, a horizontal bar, or a value text
// that is dragged and can be typed in. A drag moves the value relative to its value at the
// press (250 pixels for the full range, 4000 with Ctrl or the right button) inside the edit
// gesture that the press opens and the release closes; a double-click resets it. Every write
// is published as "ValueScaledChanged" (parameter id, value in display units).
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/math/MappingTools.h"

#include <memory>
#include <string>

namespace Tessoly {
namespace JuceTessolyLib {

class Slider : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlled,
               public juce::TextEditor::Listener {
public:
    enum Style {
        kRotaryKnob = 0,
        kRotaryKnobReverse = 1,
        kVerticalFader = 2,
        kHorizontalFader = 3,
        kHorizontalBar = 4,
        kDraggableText = 5
    };

    // Pixels of drag for the whole range, normally and in fine mode.
    static constexpr double kDragPixelsFullRange = 250.0;
    static constexpr double kFineDragPixelsFullRange = 4000.0;
    // Below this alpha a film-strip pixel lets clicks through.
    static constexpr juce::uint8 kHitAlphaThreshold = 64;
    // The typing field: at most this many of the characters below (no sign).
    static constexpr int kMaxTypedCharacters = 6;
    static constexpr const char* kTypedCharacters = "0.123456789";

    // Throws Tessoly::CException when no controller can be made for the parameter.
    Slider(const std::string& name, const juce::Image& filmStrip, int frameCount,
           DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex, int style);
    ~Slider() override;

    // The style of a "style" attribute: an unknown text gives kRotaryKnob with a warning.
    static Style StyleFromName(const std::string& name);
    // The frame count a film strip's file name carries after its last "_" ("knob_64.png": 64);
    // false when it carries none.
    static bool FrameCountFromPath(const std::string& path, int& frameCount);

    // The display mapping of the value texts and of drag snapping (the node's mapping wins
    // over the parameter's own).
    void SetDisplayMapping(const MappingTools::Mapping& mapping) { mDisplayMapping = mapping; }
    const MappingTools::Mapping& GetDisplayMapping() const { return mDisplayMapping; }

    // The one write path of mouse, double-click and typing: display position 0..1 (reversed
    // for kRotaryKnobReverse), snapped to an item of a discrete parameter.
    void SetNormalizedValue(float displayPosition);
    // The parameter's normalised value, reversed for kRotaryKnobReverse.
    float GetDisplayPosition();
    int GetFrameHeight() const;
    int GetStyle() const { return mStyle; }
    int GetFrameCount() const { return mFrameCount; }
    // Whether an edit gesture opened by this slider is still open.
    bool IsEditing() const { return mGestureOpen; }

    DeclarativeUI::SignalDoubleDouble& GetValueScaledSignal() { return mValueScaledSignal; }

    // ---- IViewControlled ----
    // Repaints; the value is read again when painting.
    void UpdateFromParameter(uint32_t paramId) override;
    // The value in display units, without unit.
    std::string GetValueAsText(uint32_t paramId) override;

    // ---- juce::Component / SmartComponent ----
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void inputAttemptWhenModal() override;
    void enablementChanged() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    DeclarativeUI::StateProperties GetState() override;
    bool SetState(const DeclarativeUI::StateProperties& properties) override;

    // ---- juce::TextEditor::Listener ----
    void textEditorTextChanged(juce::TextEditor&) override {}
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

protected:
    // The work of the mouse callbacks, for the slider with a switch (run inside the guard).
    void HandleMouseDown(const juce::MouseEvent& event);
    void HandleMouseDrag(const juce::MouseEvent& event);
    void HandleMouseUp(const juce::MouseEvent& event);
    // Closes the edit gesture when one is open; every path that ends a gesture goes here.
    void CloseGesture();
    bool IsPointerInside() const { return mPointerInside; }

private:
    IParameterController& Controller() { return *GetParameterController(0); }
    void OpenGesture();
    // A write outside a drag (reset, typed value) in a gesture of its own, closed also when
    // the write throws.
    void WriteAsOneEdit(float displayPosition);
    // The film-strip frame shown at `position`.
    int FrameAt(float position) const;
    // What the face shows at `position` in the unit it is drawn in (frame, pixel); -1 where
    // every change shows. A change of the parameter that leaves it alone draws nothing.
    int DrawnStateAt(float position) const;
    void DrawFilmStrip(juce::Graphics& g, float position);
    void DrawHandle(juce::Graphics& g, float position);
    void DrawBar(juce::Graphics& g, float position);
    void DrawValueText(juce::Graphics& g, float position);
    // The strip's `source` drawn again over `target` as a mask, in the current or the given colour.
    void DrawSilhouette(juce::Graphics& g, juce::Rectangle<int> source, juce::Rectangle<int> target) const;
    void DrawSilhouette(juce::Graphics& g, juce::Rectangle<int> source, juce::Rectangle<int> target,
                        juce::Colour colour) const;
    void OpenTextEditor();
    void CloseTextEditor();
    // The typing box, made at the first typing: every JUCE text editor keeps the desktop's mouse
    // poll timer running as long as it exists, so a slider nobody types into has none.
    juce::TextEditor& TypingEditor();
    // A typed value, written as one edit; false when the text is no number.
    bool WriteTypedValue(const std::string& text);

    int mFrameCount;
    float mItemCount = -1.0f;
    float mGuiOldValueNormalized = 0.0f;
    juce::Image mFilmStrip;
    int mStyle;
    MappingTools::Mapping mDisplayMapping;
    DeclarativeUI::SignalDoubleDouble mValueScaledSignal;
    std::unique_ptr<juce::TextEditor> mTextEditor;
    bool mGestureOpen = false;
    bool mPointerInside = false;
    int mDrawnState = -1; // as last drawn or asked to be drawn
};

} // namespace JuceTessolyLib
} // namespace Tessoly
