#pragma once
// The level meter: reveals part of a foreground image in proportion to its parameter, either
// raw or on a cube-root dB scale with a peak that falls back to zero over ten 40 ms steps.
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace Tessoly {
namespace JuceTessolyLib {

class VuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer {
public:
    static constexpr int kDecayPeriodMs = 40;
    static constexpr int32_t kDecaySteps = 10;

    VuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex,
            const juce::Image& foreground, bool vertical, bool goBackToZero);
    ~VuMeter() override;

    // A linear value as the displayed fraction: -120 dB and below empty, +6 dB and above full.
    static float ScaleLevel(float value);

    float GetLevel() const { return mLevel; }
    bool IsFalling() const { return mStepsLeft >= 0 && isTimerRunning(); }

    void paint(juce::Graphics& g) override;
    void UpdateFromParameter(uint32_t paramId) override;
    void timerCallback() override;
    // The background is known once the layout attributes are applied.
    void InitAfterChildrenBuilt() override;
    void UpdateOnColorChanged() override;

private:
    void DecayStep();
    // Opaque only when the background fills every pixel with opaque colour.
    void UpdateOpacity();

    bool mVertical;
    float mLevel = 0.0f;
    float mDecayStep = 0.0f;
    int32_t mStepsLeft = 0;
    bool mGoBackToZero;
    juce::Image mForeground;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
