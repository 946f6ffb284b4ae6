#include "jucetessolylib/src/widgets/Tooltip.h"

#include "jucetessolylib/src/widgets/CallbackGuard.h"

namespace Tessoly {
namespace JuceTessolyLib {

Tooltip::Tooltip() {
    setAlwaysOnTop(true);
    setComponentEffect(nullptr);
}

Tooltip::~Tooltip() {
    stopTimer();
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
}

bool Tooltip::ShowsAlready(juce::Component& target, const juce::String& text) const {
    return isOnDesktop() && isVisible() && !(getAlpha() < 1.0f) && mShownTarget.getComponent() == &target
           && mShownTargetBounds == target.getScreenBounds() && text == mText;
}

void Tooltip::Show(juce::Component& target, const juce::String& text) {
    // The managers refresh a shown bubble while the mouse rests: unchanged, it costs nothing.
    if (ShowsAlready(target, text))
        return;
    mText = text;
    mShownTarget = &target;
    mShownTargetBounds = target.getScreenBounds();
    juce::AttributedString attributed;
    attributed.append(text, juce::Font(kFontHeight));
    attributed.setJustification(juce::Justification::centred);
    mTextLayout.createLayoutWithBalancedLineLengths(attributed, kMaxTextWidth);

    setPosition(&target);
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    toFront(false);
    setVisible(true);
    setAlpha(1.0f);
    repaint();
}

void Tooltip::SetTimeout(int milliseconds) {
    mExpiryTime = milliseconds > 0 ? juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds) : 0;
    // One tick at the expiry, none while nothing is pending.
    if (mExpiryTime != 0)
        startTimer(milliseconds);
    else
        stopTimer();
}

void Tooltip::getContentSize(int& width, int& height) {
    width = static_cast<int>(mTextLayout.getWidth()) + kContentPadding;
    height = static_cast<int>(mTextLayout.getHeight()) + kContentPadding;
}

void Tooltip::paintContent(juce::Graphics& g, int width, int height) {
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    mTextLayout.draw(g, juce::Rectangle<int>(0, 0, width, height).toFloat());
}

void Tooltip::timerCallback() {
    GuardCallback(this, "timerCallback", [&] {
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        if (mExpiryTime != 0 && now < mExpiryTime) {
            startTimer(static_cast<int>(mExpiryTime - now));
            return;
        }
        stopTimer();
        if (mExpiryTime == 0)
            return;
        mExpiryTime = 0;
        // The animator fades a snapshot of its own; the bubble itself is hidden at once and
        // leaves the desktop until it is shown again.
        juce::Desktop::getInstance().getAnimator().fadeOut(this, kFadeOutMs);
        if (isOnDesktop())
            removeFromDesktop();
    });
}

} // namespace JuceTessolyLib
} // namespace Tessoly
