/*
 * Shows a text bubble as a child of the target's top-level component rather than as a desktop
 * window of its own. Show lays out the text, attaches the bubble, places it and makes it visible,
 * in that order. It starts no countdown itself: SetTimeout does, and the bubble fades when the
 * time is up. HideNow drops the countdown and any running fade and hides the bubble at once.
 */
#include "jucetessolylib/src/widgets/Tooltip.h"

#include "jucetessolylib/src/widgets/CallbackGuard.h"

namespace Tessoly {
namespace JuceTessolyLib {

Tooltip::Tooltip()
{
    setAlwaysOnTop(true);
    // Removes the shadow effect that the bubble base class installs.
    setComponentEffect(nullptr);
}

Tooltip::~Tooltip()
{
    stopTimer();
    // Stops a running fade, so the animator does not go on with a bubble that is gone.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
}

namespace {
juce::Rectangle<int> BoundsIn(juce::Component* parent, juce::Component& target)
{
    return parent != nullptr ? parent->getLocalArea(&target, target.getLocalBounds()) : target.getScreenBounds();
}
} // namespace

bool Tooltip::ShowsAlready(juce::Component& target, const juce::String& text) const
{
    juce::Component* parent = getParentComponent();
    // A bubble with an alpha below 1 does not count as shown. Bounds are compared in the parent's
    // coordinates, so a target that moved or changed size gets its bubble placed anew, while
    // moving the whole editor changes nothing.
    return parent == target.getTopLevelComponent() && isVisible() && !(getAlpha() < 1.0f) &&
           mShownTarget.getComponent() == &target && mShownTargetBounds == BoundsIn(parent, target) && text == mText;
}

void Tooltip::Show(juce::Component& target, const juce::String& text)
{
    // The managers refresh a shown bubble while the mouse rests: unchanged, it costs nothing.
    if (ShowsAlready(target, text))
        return;
    juce::Component* editor = target.getTopLevelComponent();
    // The bubble cannot become a child of itself; its earlier text and place then stay as they
    // were.
    if (editor == nullptr || editor == this)
        return;
    mText = text;
    mShownTarget = &target;
    juce::AttributedString attributed;
    attributed.append(text, juce::Font(kFontHeight));
    attributed.setJustification(juce::Justification::centred);
    // Has to come before setPosition, which asks getContentSize for the size of this layout.
    mTextLayout.createLayoutWithBalancedLineLengths(attributed, kMaxTextWidth);

    if (isOnDesktop())
        removeFromDesktop();
    if (getParentComponent() != editor)
        editor->addChildComponent(this);
    // Placed within the editor's bounds, beside the target.
    setPosition(&target);
    mShownTargetBounds = BoundsIn(editor, target);
    toFront(false);
    setVisible(true);
    // Restores full opacity after a fade; with a lower alpha ShowsAlready would also keep
    // returning false.
    setAlpha(1.0f);
    repaint();
}

void Tooltip::HideNow()
{
    SetTimeout(0);
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    setVisible(false);
}

void Tooltip::SetTimeout(int milliseconds)
{
    // At a counter of 10000, a timeout of 1500 gives an expiry of 11500. Zero stands for nothing
    // pending, so a zero or negative timeout cancels the countdown.
    mExpiryTime = milliseconds > 0 ? juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds) : 0;
    // One tick at the expiry, none while nothing is pending.
    if (mExpiryTime != 0)
        startTimer(milliseconds);
    else
        stopTimer();
}

void Tooltip::getContentSize(int& width, int& height)
{
    width = static_cast<int>(mTextLayout.getWidth()) + kContentPadding;
    height = static_cast<int>(mTextLayout.getHeight()) + kContentPadding;
}

void Tooltip::paintContent(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    mTextLayout.draw(g, juce::Rectangle<int>(0, 0, width, height).toFloat());
}

void Tooltip::timerCallback()
{
    GuardCallback(this, "timerCallback", [&] {
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        // A tick that comes early, say at 11400 for an expiry of 11500, waits for the remaining
        // 100 ms.
        if (mExpiryTime != 0 && now < mExpiryTime) {
            startTimer(static_cast<int>(mExpiryTime - now));
            return;
        }
        // The timer repeats by itself, so it is stopped before the fade begins.
        stopTimer();
        if (mExpiryTime == 0)
            return;
        mExpiryTime = 0;
        // The animator fades a snapshot of its own inside the editor; the bubble itself is
        // hidden at once.
        juce::Desktop::getInstance().getAnimator().fadeOut(this, kFadeOutMs);
    });
}

} // namespace JuceTessolyLib
} // namespace Tessoly
