// The widget library: repainting a panel of 200 knobs (goal: under 16 ms, one frame at 60 Hz)
// and the work of one drag step on one knob (its write and its own repaint).
#include "jucetessolylib/src/widgets/Slider.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {
constexpr int kKnobs = 200;
constexpr int kColumns = 20;
constexpr int kSide = 48;
constexpr int kFrames = 64;

struct KnobPanel {
    KnobPanel()
    {
        EnsureJuceGui();
        generator.SetJournalling(false);
        const juce::Image strip = MakeKnobStrip(kFrames, kSide);
        for (int i = 0; i < kKnobs; ++i) {
            const auto id = static_cast<uint32_t>(i);
            generator.DefineContinuous(id, static_cast<float>(i) / kKnobs);
            knobs.push_back(std::make_unique<Slider>("Knob" + std::to_string(i), strip, kFrames, &generator, id,
                                                     Slider::kRotaryKnob));
            knobs.back()->setTopLeftPosition((i % kColumns) * kSide, (i / kColumns) * kSide);
            panel.addAndMakeVisible(*knobs.back());
        }
        panel.setSize(kColumns * kSide, (kKnobs / kColumns) * kSide);
    }
    FakeParameterControllerGenerator generator;
    juce::Component panel;
    std::vector<std::unique_ptr<Slider>> knobs;
};

void BM_Repaint200Knobs(benchmark::State& state)
{
    KnobPanel p;
    juce::Image target(juce::Image::ARGB, p.panel.getWidth(), p.panel.getHeight(), true);
    for (auto _ : state) {
        juce::Graphics g(target);
        p.panel.paintEntireComponent(g, false);
        benchmark::ClobberMemory();
    }
    state.counters["knobs"] = kKnobs;
}
BENCHMARK(BM_Repaint200Knobs)->Unit(benchmark::kMillisecond);

// One drag step: the value written through the controller, then the dragged knob's own area
// repainted, as the peer would after the step.
void BM_KnobDragStep(benchmark::State& state)
{
    KnobPanel p;
    Slider& knob = *p.knobs[kKnobs / 2];
    juce::Image target(juce::Image::ARGB, kSide, kSide, true);
    float position = 0.0f;
    for (auto _ : state) {
        position = position >= 1.0f ? 0.0f : position + 1.0f / 250.0f;
        knob.SetNormalizedValue(position);
        juce::Graphics g(target);
        knob.paintEntireComponent(g, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KnobDragStep)->Unit(benchmark::kMicrosecond);
} // namespace
