// The declarative UI core: building a generated 500-component layout description (goal: under
// 100 ms) and evaluating one layout formula (goal: under 2 us).
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

using namespace Tessoly::JuceTessolyLib::DeclarativeUI;

namespace {

// The two numbers multiply out to 10 * (49 + 1) = 500 components, the total that
// BM_BuildGeneratedLayout checks after each build; the root window is not in it.
constexpr int kPanels = 10;
constexpr int kKnobsPerPanel = 49; // with its panel, 50 components per panel

// Constants of a layout of the instrument's size: a few dozen sizes and offsets.
ConstantsAndMacros LayoutConstants()
{
    ConstantsAndMacros constants;
    constants.ResetLayoutVariables();
    // The digit after the letter keeps the names distinct once the alphabet is used up: i = 0
    // gives SIZE_A0_K = 10, i = 26 gives SIZE_A1_K = 36, and i = 39 ends at SIZE_N1_K = 49.
    for (int i = 0; i < 40; ++i)
        constants.AddConstant("SIZE_" + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i / 26) + "_K",
                              10.0 + i);
    constants.AddConstant("KNOB_W", 48);
    constants.AddConstant("GAP", 4.5);
    constants.AddMacro("IDX", "0");
    constants.AddMacro("PANEL", "0");
    constants.AddMacro("__SKIN__", "");
    return constants;
}

// Panels in a column, each with one array of knobs laid out after one another in rows.
std::string GeneratedLayout()
{
    std::string xml = R"(<components x="0" y="0" w="1400" h="1000">)";
    for (int p = 0; p < kPanels; ++p) {
        const std::string panel = std::to_string(p);
        xml += R"(<smartcomponent title="Panel)" + panel +
               R"(" x="0" offset-y="0" w="PW" h="100" bg-color="ff202020" border="1">)";
        // The text holds one label per panel; the other 48 come from expanding the array while
        // building, so that expansion is part of the measured work.
        xml += R"(<array title="Row)" + panel + R"("><replace src="IDX" from="1" to=")" +
               std::to_string(kKnobsPerPanel) + R"("/><components>)";
        // The second piece needs the delimiter x because min(KNOB_W,PH-10) is followed by a quote,
        // and that pair would end a plain raw string. In panel 3, the copy with IDX = 7 gets the
        // title Knob_3_7.
        xml += R"(<label title="Knob_)" + panel +
               R"x(_IDX" offset-x="GAP" w="KNOB_W/2" h="min(KNOB_W,PH-10)" )x"
               R"(text="IDX" text-color="ffe0e0e0" fontsize="11" bold="1" tooltip="Drawbar IDX"/>)";
        xml += "</components></array></smartcomponent>";
    }
    return xml + "</components>";
}

// The builder's walk over component nodes, as the editor assembly makes it.
class MiniBuilder {
public:
    explicit MiniBuilder(ConstantsAndMacros constants) : mConstants(std::move(constants)) {}

    // Builds depth first under the given parent. A child that is not an array must carry a title
    // attribute, since its value is read without a null check.
    void BuildChildren(const Tessoly::XmlNode* node, SmartComponent* parent)
    {
        for (const Tessoly::XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
            if (std::string(child->name()) == "array") {
                // An array makes no component of its own: its contents go straight to the current
                // parent, and it is not counted.
                BuildArray(child, parent);
                continue;
            }
            const std::string title = ReplaceMacros(child->first_attribute("title")->value(), mConstants.mMacros);
            auto* component = new SmartComponent(title);
            // Attached before the attributes are applied, so the component already has its parent
            // when its layout formulas are evaluated.
            parent->addAndMakeVisible(component);
            // One table serves the whole recursion, so the reset is made for each component, right
            // before its attributes are read.
            mConstants.ResetLayoutVariables();
            SmartComponent::ApplyXMLAttributes(child, component, mConstants);
            BuildChildren(child, component);
            component->InitAfterChildrenBuilt();
            parent->AddChild(component);
            ++mCount;
        }
    }

    int Count() const { return mCount; }

private:
    void BuildArray(const Tessoly::XmlNode* node, SmartComponent* parent)
    {
        for (const DuplicatedNode& copy : DuplicateArrayNodes(node, mConstants)) {
            // The copy's values must be in the macros before its children are built, because
            // BuildChildren reads the macros for each title.
            OverrideConstants(copy, mConstants.mMacros);
            BuildChildren(copy.mNode->first_node("components"), parent);
        }
    }

    ConstantsAndMacros mConstants;
    int mCount = 0;
};

void BM_BuildGeneratedLayout(benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the components that need JUCE running.
    juce::ScopedJuceInitialiser_GUI juce;
    const std::string layout = GeneratedLayout();
    ConstantsAndMacros constants = LayoutConstants();
    for (auto _ : state) {
        // rapidxml parses in place: it writes into the buffer, needs the closing zero, and its
        // nodes point into the text. Each iteration therefore takes a fresh copy, declared before
        // the document so that it outlives it.
        std::vector<char> text(layout.begin(), layout.end());
        text.push_back('\0');
        rapidxml::xml_document<char> document;
        document.parse<0>(text.data());
        const Tessoly::XmlNode* components = document.first_node();
        auto root = std::make_unique<SmartComponent>("RootWindow");
        // The builder works on its own copy, so the macros it overrides for array copies do not
        // carry over into the next iteration.
        MiniBuilder builder(constants);
        SmartComponent::ApplyXMLAttributes(components, root.get(), constants);
        builder.BuildChildren(components, root.get());
        benchmark::DoNotOptimize(builder.Count());
        if (builder.Count() != kPanels * (kKnobsPerPanel + 1))
            state.SkipWithError("wrong component count");
        // Torn down inside the timed iteration, so the result covers destroying the components as
        // well as parsing and building.
        root.reset();
    }
    state.counters["components"] = kPanels * (kKnobsPerPanel + 1);
}
BENCHMARK(BM_BuildGeneratedLayout)->Unit(benchmark::kMillisecond);

void BM_EvaluateFormula(benchmark::State& state)
{
    ConstantsAndMacros constants = LayoutConstants();
    // With KNOB_W = 48 the formula gives (400 - 48) / 2 + 120 = 296.
    constants.mConstants["PW"] = 400;
    constants.mConstants["PXE"] = 120;
    double sum = 0;
    for (auto _ : state) {
        sum += EvaluateFormula("(PW-KNOB_W)/2+PXE", constants);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EvaluateFormula);

void BM_EvaluatePlainNumber(benchmark::State& state)
{
    const ConstantsAndMacros constants = LayoutConstants();
    double sum = 0;
    for (auto _ : state) {
        sum += EvaluateFormula("120", constants);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EvaluatePlainNumber);

// A formula whose shape was not met before: parsed, then kept among the known shapes. 375
// short shapes in turn, more than are kept, so each round meets one that is not kept.
void BM_EvaluateNewFormulaShape(benchmark::State& state)
{
    const ConstantsAndMacros constants = LayoutConstants();
    const char* const operators[] = {"+", "-", "*", "/", "^"};
    std::size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        // The index is read as mixed-radix digits: three operators in base 5, then the grouping,
        // for 5 * 5 * 5 * 3 = 375 shapes. For i = 137 the digits are 2, 2, 0 and grouping 1, which
        // gives (1*2)*3+4.
        const std::string a = operators[i % 5], b = operators[i / 5 % 5], c = operators[i / 25 % 5];
        const std::size_t grouping = i / 125 % 3;
        const std::string formula = grouping == 0   ? "1" + a + "2" + b + "3" + c + "4"
                                    : grouping == 1 ? "(1" + a + "2)" + b + "3" + c + "4"
                                                    : "1" + a + "(2" + b + "3" + c + "4)";
        sum += EvaluateFormula(formula, constants);
        i = (i + 1) % 375;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EvaluateNewFormulaShape);

} // namespace
