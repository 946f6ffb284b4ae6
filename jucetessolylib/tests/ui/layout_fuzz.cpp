// Random attribute values, formulas, array counters and animation elements: the readers never
// crash and either give a valid layout or throw an exception of the standard family, which the
// builder catches and logs. Bounded for CI; ZEM_FUZZ_ITERATIONS=100000 runs the long version.
#include "jucetessolylib/src/DeclarativeUI/Animation.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"

#include "jucetessolylib/src/TessolyImageManager.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace Tessoly::JuceTessolyLib::DeclarativeUI;

namespace {

constexpr int kDefaultIterations = 3000;

// A missing variable, text that is no number, zero and negative values all lead to the default, so
// the loops are never empty by mistake.
int Iterations()
{
    const char* text = std::getenv("ZEM_FUZZ_ITERATIONS");
    const int iterations = text ? std::atoi(text) : 0;
    return iterations > 0 ? iterations : kDefaultIterations;
}

// Each test adds its own small number to this seed, so they draw different values from one
// setting.
unsigned Seed()
{
    const char* text = std::getenv("ZEM_FUZZ_SEED");
    return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 20261227u;
}

// One random engine feeds all methods, so every value depends on all draws before it: adding or
// removing a draw changes everything that follows for the same seed. The standard leaves the
// distributions to the library, so a seed repeats a run only with the same build.
class Generator {
public:
    explicit Generator(unsigned seed) : mRandom(seed) {}

    // Gives 0 to n - 1. The distribution needs a range that is not empty, so n must be at least 1,
    // and Pick needs a list with at least one entry.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRandom); }
    template <class T>
    const T& Pick(const std::vector<T>& values)
    {
        return values[static_cast<std::size_t>(Below(static_cast<int>(values.size())))];
    }

    std::string Number()
    {
        // Values at and just past the limits of 32-bit integers, too large or too small for a
        // double, not finite, or spelled so that number readers disagree about them.
        static const std::vector<std::string> special{
            "0",          "-0",         "1",           "-1",         "1e300",
            "-1e300",     "1e400",      "inf",         "-inf",       "nan",
            "2147483647", "2147483648", "-2147483649", "4294967296", "99999999999999999999",
            "0.3333333",  "1e-400",     "0x7fffffff",  ".5",         "5.",
            "1e",         "100000",     "100001",      "99999.9"};
        switch (Below(3)) {
        case 0: return Pick(special);
        // From -500 to 1499, so ordinary numbers fall inside the 400 x 300 parent as well as on
        // both sides of it.
        case 1: return std::to_string(Below(2000) - 500);
        default: return std::to_string(std::uniform_real_distribution<double>(-1e3, 1e3)(mRandom));
        }
    }

    // Builds a text from the top down, one random form a level. The result is often no valid
    // formula, and this is intended: the tests accept a value or the right exception.
    std::string Formula(int depth = 0)
    {
        static const std::vector<std::string> names{"PW",  "PH",   "PXB",     "PXE", "PYB",
                                                    "PYE", "FILL", "KNOB",    "BIG", "NEG",
                                                    "pi",  "inf",  "epsilon", "x",   "_zem_number_0"};
        // The empty operator and the blank put two operands side by side, so names and numbers run
        // into each other, as in "PW" and "12" giving "PW12".
        static const std::vector<std::string> operators{
            "+", "-", "*", "/", "^", "<", ">", "==", "&&", "||", ",", "=", "", " ", "?", ":"};
        static const std::vector<std::string> functions{"min(", "max(", "sin(", "sqrt(", "sum(", "avg(", "(", "abs("};
        // Ends the recursion: a third of the calls stop at a name or number, and from depth 5 on
        // all of them do, so a formula has at most five levels of forms above its leaves.
        if (depth > 4 || Below(3) == 0)
            return Below(2) ? Pick(names) : Number();
        switch (Below(4)) {
        case 0: return Formula(depth + 1) + Pick(operators) + Formula(depth + 1);
        case 1:
            // Three in four calls get a second argument, and one in eight lacks its closing
            // bracket.
            return Pick(functions) + Formula(depth + 1) + (Below(4) ? "," + Formula(depth + 1) : "") +
                   (Below(8) ? ")" : "");
        case 2: return "-" + Formula(depth + 1);
        default: return Formula(depth + 1) + "?" + Formula(depth + 1) + ":" + Formula(depth + 1);
        }
    }

    // Up to 23 bytes from 1 to 255. Zero is left out because it would end the value early, and
    // most of these texts are not valid UTF-8.
    std::string Bytes()
    {
        std::string text;
        const int length = Below(24);
        for (int i = 0; i < length; ++i)
            text += static_cast<char>(1 + Below(255));
        return text;
    }

    std::string Value()
    {
        static const std::vector<std::string> words{"0",
                                                    "1",
                                                    "2",
                                                    "",
                                                    "yes",
                                                    "red",
                                                    "ff102030",
                                                    "0x123456789",
                                                    "1234567890abcdef",
                                                    "NAME_M",
                                                    "DejaVu Sans",
                                                    "../x",
                                                    "http://a.b",
                                                    "file:///etc/passwd",
                                                    "__SKIN__/x.png",
                                                    "/nonexistent.png"};
        // The four sources are equally likely, so each attribute meets words, numbers, formulas
        // and raw bytes regardless of what it takes.
        switch (Below(4)) {
        case 0: return Pick(words);
        case 1: return Number();
        case 2: return Formula();
        default: return Bytes();
        }
    }

private:
    std::mt19937 mRandom;
};

const std::vector<std::string>& GenericAttributes()
{
    static const std::vector<std::string> names{"x",
                                                "y",
                                                "w",
                                                "h",
                                                "offset-x",
                                                "offset-y",
                                                "check-bounds",
                                                "bg-image",
                                                "bg-image-hover",
                                                "bg-color",
                                                "fg-color",
                                                "hover-color",
                                                "disable",
                                                "disable-color",
                                                "alpha-hit-test",
                                                "intercept-mouse",
                                                "url",
                                                "text",
                                                "uppercase",
                                                "text-justify",
                                                "text-x",
                                                "text-y",
                                                "text-w",
                                                "text-h",
                                                "fontsize",
                                                "bold",
                                                "italic",
                                                "underline",
                                                "text-color",
                                                "text-display",
                                                "tooltip",
                                                "border",
                                                "hide",
                                                "dropshadow"};
    return names;
}

// A node whose attributes are random values (any bytes but NUL, no XML escaping involved).
Tessoly::XmlNode* RandomNode(rapidxml::xml_document<char>& document, Generator& random, const char* tag,
                             const std::vector<std::string>& names, int count)
{
    // rapidxml keeps the pointer to the tag and copies nothing, so the tag must live as long as
    // the document. The callers pass string literals.
    Tessoly::XmlNode* node = document.allocate_node(rapidxml::node_element, tag);
    for (int i = 0; i < count; ++i) {
        // Names are drawn with repeats, so a node can carry the same attribute twice.
        const char* name = document.allocate_string(random.Pick(names).c_str());
        const std::string value = random.Value();
        node->append_attribute(
            document.allocate_attribute(name, document.allocate_string(value.c_str(), value.size() + 1)));
    }
    // The node hangs directly under the document, which owns its memory. A caller who wants it
    // elsewhere has to take it out first.
    document.append_node(node);
    return node;
}

// Defines the constants and macros that the generator's words refer to. Its "x" and
// "_zem_number_0" are left undefined on purpose of no entry here, so formulas also meet unknown
// names.
ConstantsAndMacros FuzzConstants()
{
    ConstantsAndMacros constants;
    constants.ResetLayoutVariables();
    constants.AddConstant("KNOB", 48);
    constants.AddConstant("BIG", 1e300);
    constants.AddConstant("NEG", -7.5);
    constants.AddMacro("NAME_M", "Drawbar");
    return constants;
}

// No exception, or one of the standard family: the builder catches those and logs them.
template <class Body>
bool RunsCleanly(Body body, std::string& failure)
{
    // A failing ASSERT inside the body leaves only the body: the failure is recorded, and this
    // function still returns true.
    try {
        body();
    } catch (const std::exception&) {
    } catch (...) {
        failure = "an exception outside the standard family";
        return false;
    }
    return true;
}

// Writes the node for failure messages only. Nothing is escaped, so the text need not be XML that
// parses back to the same node.
std::string Describe(const Tessoly::XmlNode* node)
{
    std::string text = std::string("<") + node->name();
    for (const Tessoly::XmlAttribute* a = node->first_attribute(); a; a = a->next_attribute())
        text += std::string(" ") + a->name() + "=\"" + a->value() + "\"";
    return text + "/>";
}

} // namespace

TEST(LayoutFuzz, RandomAttributesGiveValidLayoutsOrStandardErrors)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Generator random(Seed());
    const ConstantsAndMacros original = FuzzConstants();
    // A separate copy goes through all rounds, and the original is there to compare it with, so a
    // value left behind by one node is noticed in that round.
    ConstantsAndMacros constants = original;
    const int iterations = Iterations();
    int applied = 0;
    for (int i = 0; i < iterations; ++i) {
        SmartComponent parent("P");
        parent.setBounds(0, 0, 400, 300);
        auto* previous = new SmartComponent("Previous");
        parent.addAndMakeVisible(previous);
        // The sibling ends at 99 + 100 = 199 at most, well inside the parent, so offsets start
        // from a possible place.
        previous->setBounds(random.Below(100), random.Below(100), 1 + random.Below(100), 1 + random.Below(100));
        parent.AddChild(previous);

        rapidxml::xml_document<char> document;
        Tessoly::XmlNode* node = RandomNode(document, random, "label", GenericAttributes(), 1 + random.Below(4));
        // Most nodes also get a plain placement after the random attributes (the first of a name
        // counts), so that the later steps are reached too.
        if (random.Below(4) != 0) {
            for (const char* name : {"x", "y", "w", "h"}) {
                // x + w and y + h are at most 120 + 120 = 240, which fits both 400 and 300, so
                // this placement alone is never the reason for a refusal.
                const std::string value = std::to_string(1 + random.Below(120));
                node->append_attribute(document.allocate_attribute(name, document.allocate_string(value.c_str())));
            }
        }
        auto* component = new SmartComponent("C");
        parent.addAndMakeVisible(component);
        std::string failure;
        // Becomes false only after the call has returned, so an exception at any point leaves it
        // true and skips the checks on the layout.
        bool threw = true;
        const bool clean = RunsCleanly(
            [&] {
                SmartComponent::ApplyXMLAttributes(node, component, constants);
                threw = false;
            },
            failure);
        ASSERT_TRUE(clean) << failure << " for " << Describe(node);
        // Thrown or not, the next component reads the table as it was.
        ASSERT_EQ(constants.mConstants, original.mConstants) << Describe(node);
        ASSERT_EQ(constants.mMacros, original.mMacros) << Describe(node);
        if (!threw) {
            ++applied;
            const juce::Rectangle<int> bounds = component->getBounds();
            ASSERT_GE(bounds.getX(), 0) << Describe(node);
            ASSERT_GE(bounds.getY(), 0) << Describe(node);
            // This wider limit holds even with check-bounds off, when the position and the size
            // are bounded but need not fit the parent.
            ASSERT_LE(bounds.getRight(), 4 * kMaxLayoutExtent) << Describe(node);
            ASSERT_LE(bounds.getBottom(), 4 * kMaxLayoutExtent) << Describe(node);
            if (component->GetCheckBounds()) {
                ASSERT_LE(bounds.getRight(), 400) << Describe(node);
                ASSERT_LE(bounds.getBottom(), 300) << Describe(node);
            }
            // Painting takes the accepted values through the drawing code too, where an extreme
            // font size or text box would have its effect.
            juce::Image image(juce::Image::ARGB, 32, 32, true);
            juce::Graphics graphics(image);
            component->paintEntireComponent(graphics, true);
        }
        parent.AddChild(component);
    }
    Tessoly::JuceTessolyLib::TessolyImageManager::ReleaseInstance();
    // The seed is printed so that a run can be repeated through ZEM_FUZZ_SEED.
    std::cout << "[ fuzz ] " << iterations << " nodes, " << applied << " applied, seed " << Seed() << "\n";
}

TEST(LayoutFuzz, RandomFormulasEvaluateOrThrowInvalidArgument)
{
    Generator random(Seed() + 1);
    const ConstantsAndMacros constants = FuzzConstants();
    const int iterations = Iterations() * 4;
    for (int i = 0; i < iterations; ++i) {
        // One text in five is raw bytes, the rest have the shape of formulas.
        const std::string formula = random.Below(5) ? random.Formula() : random.Bytes();
        try {
            // Met first, a formula's shape is parsed afresh, then kept and reused: always the same value.
            const double first = EvaluateFormula(formula, constants);
            for (int round = 0; round < 2; ++round) {
                const double again = EvaluateFormula(formula, constants);
                // NaN is unequal to itself, so two NaN results have to be accepted separately or
                // every 0/0 would fail.
                ASSERT_TRUE(again == first || (std::isnan(again) && std::isnan(first))) << formula;
            }
        } catch (const std::invalid_argument& error) {
            // The message has to quote the formula unchanged, raw bytes included, so the exception
            // is known to be about this text.
            ASSERT_EQ(std::string(error.what()).rfind("Error in formula " + formula + " : ", 0), 0u) << formula;
        } catch (...) {
            FAIL() << "unexpected exception for formula " << formula;
        }
    }
}

// Texts that trouble expression parsers: ternaries mixed with argument lists, empty
// arguments, deep nesting, long operator runs.
TEST(LayoutFuzz, HardFormulasEvaluateOrThrowInvalidArgument)
{
    const ConstantsAndMacros constants = FuzzConstants();
    // No values are expected for these: a result or std::invalid_argument is right, and anything
    // else fails.
    std::vector<std::string> formulas{
        "sum(0?1,0,0:3)",
        "sum(2>3?2,4,2:4)",
        "min(0?1,2:3)",
        "sum(0?1,2,3,4:5)",
        "1?(2:3)",
        "1?2:0?(7:1)",
        "avg(0>3?4:(1),0^3?4:(1))",
        "0^3^avg(0>3?4:(1),0^3?4:(1))",
        "sum(3,(4,5))",
        "sum(,1,2)",
        "sum(1,2,)",
        "1?1:avg(0,0,1,1,1,1,1,1,1,1,1,1,1,1)",
        "6,+,+,+,+,1,+,+",
        "(1,2)?3:4",
        "1?2:3,4",
        "?",
        ":",
        "1?:2",
        "()",
        "(,)",
        "min()",
        "max(,)",
        "1+(2",
        "1+2)",
        "--1",
        "+-+-1",
        "1^^2",
        "PW?PH:PXB?PXE:PYB",
        "sin(cos(tan(1)))",
        "min(max(1,2),max(3,min(4,5)))",
        "1e308*10",
        "-1e308*10",
        "0/0",
        "sqrt(-1)",
    };
    // 5000 nested brackets, then 20000 signs in a row: a parser that calls itself for each level
    // without a limit could run out of stack here.
    formulas.push_back(std::string(5000, '(') + "1" + std::string(5000, ')'));
    formulas.push_back(std::string(20000, '-') + "1");
    std::string chain;
    for (int i = 0; i < 3000; ++i)
        chain += "1?";
    // Opens 3000 ternaries and closes them with colons that have nothing between them, so deep
    // nesting and empty branches come together.
    formulas.push_back(chain + "1" + std::string(3000, ':'));
    for (const std::string& formula : formulas) {
        try {
            EvaluateFormula(formula, constants);
        } catch (const std::invalid_argument&) {
        } catch (...) {
            // The text is cut to 80 characters to keep the long ones out of the log. ADD_FAILURE
            // does not return, so the formulas after it are still tried.
            ADD_FAILURE() << "unexpected exception for formula " << formula.substr(0, 80);
        }
    }
}

TEST(LayoutFuzz, RandomArraysAndAnimations)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Generator random(Seed() + 2);
    const ConstantsAndMacros constants = FuzzConstants();
    const std::vector<std::string> replaceNames{"src", "from", "to", "src2", "from2"};
    const std::vector<std::string> itemNames{"src", "dest", "src2", "dest2"};
    const std::vector<std::string> animationNames{"time-ms", "nb-step",      "type",        "img-path",
                                                  "reverse", "alpha-fading", "alpha-begin", "alpha-end"};
    const int iterations = Iterations();
    for (int i = 0; i < iterations; ++i) {
        rapidxml::xml_document<char> document;
        Tessoly::XmlNode* array = RandomNode(document, random, "array", {"title"}, 1);
        // Builds up to two "replace" elements with up to two "item" elements each. Any of them may
        // lack attributes.
        for (int r = random.Below(3); r > 0; --r) {
            Tessoly::XmlNode* replace = RandomNode(document, random, "replace", replaceNames, random.Below(6));
            // RandomNode has already hung the node under the document, and a rapidxml node can
            // have only one parent, so it is taken out before it goes under the array. The same
            // holds for the items below.
            document.remove_node(replace);
            array->append_node(replace);
            for (int k = random.Below(3); k > 0; --k) {
                Tessoly::XmlNode* item = RandomNode(document, random, "item", itemNames, random.Below(5));
                document.remove_node(item);
                replace->append_node(item);
            }
        }
        std::string failure;
        ASSERT_TRUE(RunsCleanly(
            [&] {
                // A fresh copy for each round, but shared by all copies of the array within it, so
                // one copy's overrides are applied on top of those before.
                MacroMap macros = constants.mMacros;
                for (const DuplicatedNode& copy : DuplicateArrayNodes(array, constants)) {
                    ASSERT_NE(copy.mNode, nullptr);
                    OverrideConstants(copy, macros);
                }
            },
            failure))
            << failure;

        SmartComponent component("Animated");
        const Tessoly::XmlNode* element = RandomNode(document, random, "animation", animationNames, random.Below(9));
        ASSERT_TRUE(RunsCleanly(
            [&] {
                // The animation is given a pointer to the component. It is created inside the body
                // and so is gone before the component is.
                auto animation = Animation::Create(element, "A", &component, constants);
                // Two random settings give each order of showing and hiding, including one that
                // changes nothing.
                component.setVisible(random.Below(2) == 0);
                component.setVisible(random.Below(2) == 0);
                // No message loop runs here to fire timers, so the ticks are made by hand. Five of
                // them take the animation several steps on from whatever the random attributes set
                // up.
                for (int tick = 0; tick < 5; ++tick)
                    animation->timerCallback();
            },
            failure))
            << failure << " for " << Describe(element);
    }
    Tessoly::JuceTessolyLib::TessolyImageManager::ReleaseInstance();
}
