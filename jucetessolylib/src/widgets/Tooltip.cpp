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

void Tooltip::Show(juce::Component& target, const juce::String& text) {
    mText = text;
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
    if (!isTimerRunning())
        startTimer(kExpiryCheckMs);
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
        if (mExpiryTime == 0 || juce::Time::getMillisecondCounter() <= mExpiryTime)
            return;
        stopTimer();
        mExpiryTime = 0;
        juce::Desktop::getInstance().getAnimator().fadeOut(this, kFadeOutMs);
    });
}

} // namespace JuceTessolyLib
} // namespace Tessoly
