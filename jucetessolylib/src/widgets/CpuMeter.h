#pragma once
// The processing-load meter: two small gradient bars and the load as a percentage.
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>

namespace Tessoly {
namespace JuceTessolyLib {

class CpuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
public:
    // The bars stand on this row and are at most this high, in pixels.
    static constexpr int kBarBase = 25;
    static constexpr int kBarMaxHeight = 22;

    CpuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex);

    int32_t GetPercent() const { return mPercent; }

    void paint(juce::Graphics& g) override;
    void UpdateFromParameter(uint32_t paramId) override;

private:
    juce::ColourGradient mFirstGradient;
    juce::ColourGradient mSecondGradient;
    int32_t mPercent = 0;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
