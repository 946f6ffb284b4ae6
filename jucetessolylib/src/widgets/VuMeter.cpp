/*
 * Turns parameter changes into mLevel and paints that fraction of the foreground image. In raw
 * mode the value is stored as it comes. With mGoBackToZero it is first scaled, and a value above
 * the current level starts a fall that DecayStep carries out, first directly and then from the
 * timer.
 */
#include "jucetessolylib/src/widgets/VuMeter.h"

#include "jucetessolylib/src/widgets/CallbackGuard.h"

#include <cmath>

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr float kMinLinear = 1.0e-6f; // -120 dB
constexpr float kMinDb = -120.0f;
constexpr float kMaxDb = 6.0f;
constexpr float kDecayFraction = 0.1f; // of the peak, per step

// Constants of the cube-root scale. The cube root of -120 is about -4.93 and that of 6 about 1.82,
// a span of 6.75, so 0 dB lands at 4.93 / 6.75 = 0.73 and -60 dB at 0.15. std::cbrt takes negative
// numbers, where std::pow with a fractional exponent would give NaN.
struct DbScale {
    float maxLinear = std::pow(10.0f, kMaxDb / 20.0f);
    float rootMin = std::cbrt(kMinDb);
    float rootSpan = std::cbrt(kMaxDb) - std::cbrt(kMinDb);
};
const DbScale& Scale()
{
    static const DbScale scale;
    return scale;
}
} // namespace

VuMeter::VuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex,
                 const juce::Image& foreground, bool vertical, bool goBackToZero)
    : SmartComponent(name), IViewControlled(generator, paramIndex, this), mVertical(vertical),
      mGoBackToZero(goBackToZero), mForeground(foreground)
{
    UpdateOpacity();
}

VuMeter::~VuMeter() { stopTimer(); }

float VuMeter::ScaleLevel(float value)
{
    const DbScale& s = Scale();
    // NaN would slip through jlimit, so it is replaced first. Zero and negative values rise to
    // kMinLinear, which keeps the logarithm finite.
    float x = std::isnan(value) ? kMinLinear : juce::jlimit(kMinLinear, s.maxLinear, value);
    const float db = 20.0f * std::log10(x);
    return (std::cbrt(db) - s.rootMin) / s.rootSpan;
}

void VuMeter::UpdateFromParameter(uint32_t paramId)
{
    const float value = GetParameterController(paramId)->GetValue();
    if (!mGoBackToZero) {
        mLevel = value;
        repaint();
        return;
    }
    const float x = ScaleLevel(value);
    // Values at or below the falling level are ignored, so the fall continues undisturbed.
    if (!(x > mLevel))
        return;
    mLevel = x;
    // The step is fixed from the peak, so high and low peaks take equally long to fall: 0.8 loses
    // 0.08 per step. The direct DecayStep call below takes the first one, so 0.72 is the first
    // level painted.
    mDecayStep = x * kDecayFraction;
    mStepsLeft = kDecaySteps;
    DecayStep();
    // The timer runs only while the level falls, so a settled meter costs nothing.
    if (mStepsLeft >= 0 && !isTimerRunning())
        startTimer(kDecayPeriodMs);
}

void VuMeter::timerCallback()
{
    GuardCallback(this, "timerCallback", [&] { DecayStep(); });
}

void VuMeter::DecayStep()
{
    if (!mGoBackToZero || mStepsLeft < 0) {
        stopTimer();
        return;
    }
    --mStepsLeft;
    mLevel -= mDecayStep;
    // Rounding can leave a tiny remainder after ten steps; one more step makes it negative and
    // ends the fall at exactly 0. The negated test catches NaN too.
    if (!(mLevel >= 0.0f)) {
        mLevel = 0.0f;
        mStepsLeft = -1;
    }
    if (mStepsLeft < 0)
        stopTimer();
    repaint();
}

void VuMeter::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    GuardCallback(this, "paint", [&] {
        if (!mForeground.isValid())
            return;
        const int w = mForeground.getWidth();
        const int h = mForeground.getHeight();
        // Raw values may lie outside 0 to 1, so they are limited here, for drawing only.
        const float level = juce::jlimit(0.0f, 1.0f, std::isnan(mLevel) ? 0.0f : mLevel);
        if (mVertical) {
            // Source and destination rectangles are equal, so the image is cropped, not scaled:
            // with h = 200 and level 0.25, top is 150 and the lowest 50 rows appear.
            const int top = static_cast<int>((1.0f - level) * static_cast<float>(h));
            if (h - top > 0)
                g.drawImage(mForeground, 0, top, w, h - top, 0, top, w, h - top);
        } else {
            const int shown = static_cast<int>(static_cast<float>(w) * level);
            if (shown > 0)
                g.drawImage(mForeground, 0, 0, shown, h, 0, 0, shown, h);
        }
    });
}

void VuMeter::InitAfterChildrenBuilt() { UpdateOpacity(); }

void VuMeter::UpdateOnColorChanged() { UpdateOpacity(); }

void VuMeter::UpdateOpacity() { setOpaque(mBackgroundColour.isOpaque()); }

} // namespace JuceTessolyLib
} // namespace Tessoly
