#pragma once
// The editor's image button: drawn from four state images (on, off and a hover variant of
// each), either a toggle (bistable) or on only while pressed (monostable), acting at the press
// or at the release. State changes go out as "ToggleStateChanged" and to the listeners.
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"
#include "jucetessolylib/src/DeclarativeUI/IToggleState.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/xml_tools.h"

#include <memory>
#include <string>

namespace Tessoly {
namespace JuceTessolyLib {

// The four state images of a layout node, with their paths, and its two behaviour flags.
struct ButtonImages {
    DeclarativeUI::SkinnedImage on;
    DeclarativeUI::SkinnedImage hoverOn;
    DeclarativeUI::SkinnedImage off;
    DeclarativeUI::SkinnedImage hoverOff;
    bool bistable = true;
    bool triggerOnMouseDown = false;
};

// Reads "img-path", "img-on", "img-off", "img-hover-off", "img-hover-on", "monostable" and
// "istrigonmousedown", in that order (later ones override). Paths get the text macros; images
// come from the image cache for the current skin; a missing file leaves a null image. A flag
// other than "0" or "1" throws Tessoly::CException.
ButtonImages LoadStateImages(const XmlNode* node, const DeclarativeUI::ConstantsAndMacros& constants);

class Button : public DeclarativeUI::SmartComponent, public DeclarativeUI::IToggleState {
public:
    // Below this alpha a pixel of the off image lets clicks through.
    static constexpr juce::uint8 kHitAlphaThreshold = 64;

    Button(const std::string& name, DeclarativeUI::SkinnedImage on, DeclarativeUI::SkinnedImage hoverOn,
           DeclarativeUI::SkinnedImage off, DeclarativeUI::SkinnedImage hoverOff, bool bistable);
    // For buttons made in code from images they already hold (no paths, no skin reload).
    Button(const std::string& name, const juce::Image& on, const juce::Image& hoverOn, const juce::Image& off,
           const juce::Image& hoverOff, bool bistable);
    ~Button() override;

    // Factory of the layout tag "button"; the caller owns the result.
    static std::unique_ptr<Button> CreateFromXML(const XmlNode* node, const std::string& name,
                                                 const DeclarativeUI::ConstantsAndMacros& constants);

    bool GetToggleState() const override { return mToggleState; }
    // Stores the state, emits "ToggleStateChanged" (1 or 0), tells the listeners, repaints.
    void SetToggleState(bool on);
    bool IsBistable() const { return mBistable; }
    // The image paint draws for the current state and hover.
    const juce::Image& GetCurrentImage() const;

    // Whether the pointer is over this component itself (children excluded), as the mouse
    // events last placed it.
    virtual bool IsHovered() const;
    // The name other parts use for IsHovered.
    bool IsMouseOver() const { return IsHovered(); }

    // Reports null state images and puts fallbacks in their place (run once the children exist).
    void CheckStateImages();

    DeclarativeUI::SignalInt& GetToggleStateSignal() { return mStateSignal; }

    // ---- juce::Component / SmartComponent ----
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;
    void InitAfterChildrenBuilt() override;
    void ReloadSkin(const std::string& skin) override;

protected:
    // The work of the callbacks, for widgets built on the button (they run inside the guard).
    void HandleMouseDown(const juce::MouseEvent& event);
    void HandleMouseUp(const juce::MouseEvent& event);
    // Whether `event` happens over the button's own visible, hit area.
    bool IsOverButton(const juce::MouseEvent& event);
    // The state image's silhouette in `colour` over the whole component.
    void DrawSilhouette(juce::Graphics& g, const juce::Image& image, juce::Colour colour) const;
    // Inverts the state and publishes it.
    void Toggle() { SetToggleState(!mToggleState); }

private:
    void Construct();
    void SetHovered(bool hovered);

    bool mBistable;
    bool mToggleState = false;
    DeclarativeUI::SkinnedImage mOn;
    DeclarativeUI::SkinnedImage mHoverOn;
    DeclarativeUI::SkinnedImage mOff;
    DeclarativeUI::SkinnedImage mHoverOff;
    juce::Image mFallbackImage;
    DeclarativeUI::SignalInt mStateSignal;
    bool mHovered = false;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
