/*
 * Converts the parameter's value to a whole percentage and draws it as two bars of equal height
 * beside a text. UpdateFromParameter stores the number in mPercent and requests a repaint; paint
 * derives the bars and the text from that member alone.
 */
#include "jucetessolylib/src/widgets/CpuMeter.h"

#include "jucetessolylib/src/widgets/CallbackGuard.h"

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr int kTextWidth = 28;
constexpr int kImageX = 30;
constexpr int kFirstBarX = 32;
constexpr int kSecondBarX = 37;
constexpr int kBarWidth = 5;
constexpr float kTextHeight = 10.0f;
// The gradients are fixed to these rows of the widget, not to the bar. A bar that stays below row
// 17, up to 8 pixels high, shows just the lower colour, and a higher one reaches towards the upper
// colour.
constexpr float kGradientTop = 3.0f;
constexpr float kGradientBottom = 17.0f;
} // namespace

CpuMeter::CpuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   uint32_t paramIndex)
    : SmartComponent(name), IViewControlled(generator, paramIndex, this),
      mFirstGradient(juce::Colour(0xffff7f27), 0.0f, kGradientTop, juce::Colour::fromRGB(145, 224, 250), 0.0f,
                     kGradientBottom, false),
      mSecondGradient(juce::Colour(0xffff0000), 0.0f, kGradientTop, juce::Colour::fromRGB(19, 178, 230), 0.0f,
                      kGradientBottom, false)
{}

void CpuMeter::UpdateFromParameter(uint32_t paramId)
{
    // In single precision, so 1.3 shows 130 rather than 129.99999.
    const float percent = GetParameterController(paramId)->GetValue() * 100.0f;
    // A value that is no number, or far out of range, shows as 0 rather than overflowing.
    mPercent = (percent > -1.0e9f && percent < 1.0e9f) ? static_cast<int32_t>(percent) : 0;
    repaint();
}

void CpuMeter::paint(juce::Graphics& g)
{
    GuardCallback(this, "paint", [&] {
        if (mBackgroundImage.mImage.isValid())
            g.drawImage(mBackgroundImage.mImage, juce::Rectangle<float>(static_cast<float>(kImageX), 0.0f,
                                                                        static_cast<float>(getWidth() - kImageX),
                                                                        static_cast<float>(getHeight())));
        // The bar is limited to 0..100 while the text below shows mPercent as it is. Multiplying
        // before the integer division keeps small loads visible: 50 gives 50 * 22 / 100 = 11, so
        // the bar covers rows 14 to 24.
        const int e = juce::jlimit(0, 100, mPercent) * kBarMaxHeight / 100;
        g.setGradientFill(mFirstGradient);
        g.fillRect(kFirstBarX, kBarBase - e, kBarWidth, e);
        g.setGradientFill(mSecondGradient);
        g.fillRect(kSecondBarX, kBarBase - e, kBarWidth, e);
        g.setColour(juce::Colours::white);
        g.setFont(kTextHeight);
        g.drawText(juce::String(mPercent) + " %", juce::Rectangle<int>(0, 0, kTextWidth, getHeight()),
                   juce::Justification::centredRight, false);
    });
}

} // namespace JuceTessolyLib
} // namespace Tessoly
