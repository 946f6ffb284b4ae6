#pragma once
// The speech bubble of the tooltips beside a target component, showing a text laid out in
// balanced lines, that fades out at a set time. It is a child of the target's top-level
// component (the editor) and never a window of its own: every pixel round it is the editor's,
// with or without a compositor, and it cannot outlive the editor on screen or cover another
// window. `ParamTooltip` marks the bubble of the parameter tooltips.
#include <juce_gui_basics/juce_gui_basics.h>

namespace Tessoly {
namespace JuceTessolyLib {

class Tooltip : public juce::BubbleComponent, public juce::Timer {
public:
    static constexpr float kFontHeight = 14.0f;
    static constexpr float kMaxTextWidth = 256.0f;
    // Added to the text's width and height.
    static constexpr int kContentPadding = 16;
    // How long the fade-out takes.
    static constexpr int kFadeOutMs = 150;

    Tooltip();
    ~Tooltip() override;

    // Shows `text` beside `target`, arrow pointing at it, inside the target's top-level
    // component; the same text at the same place again lays out and paints nothing. A pending
    // fade-out stays pending.
    void Show(juce::Component& target, const juce::String& text);
    // Hides the bubble at once, without a fade; a pending fade-out is cancelled.
    void HideNow();
    // Fades the bubble out `milliseconds` from now; 0 or less cancels a pending fade-out.
    void SetTimeout(int milliseconds);
    bool HasPendingTimeout() const { return mExpiryTime != 0; }
    // The text of the last Show.
    const juce::String& GetText() const { return mText; }
    const juce::TextLayout& GetTextLayout() const { return mTextLayout; }

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;
    void timerCallback() override;

private:
    bool ShowsAlready(juce::Component& target, const juce::String& text) const;

    juce::String mText;
    juce::TextLayout mTextLayout;
    juce::Component::SafePointer<juce::Component> mShownTarget;
    // The target's bounds in the bubble's parent when it was last placed.
    juce::Rectangle<int> mShownTargetBounds;
    juce::uint32 mExpiryTime = 0;
};

class ParamTooltip : public Tooltip {};

} // namespace JuceTessolyLib
} // namespace Tessoly
