// Formulas, constants and macros of the layout description: no display needed.
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"
#include "jucetessolylib/src/DeclarativeUI/Formula.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutNumbers.h"
#include "jucetessolylib/src/DeclarativeUI/ReplaceMacros.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <stdexcept>

using namespace Tessoly::JuceTessolyLib::DeclarativeUI;

namespace {

// Gives a set in which the layout variables exist with their reset value of -1, so that formulas
// can name them; tests then overwrite the ones they need.
ConstantsAndMacros WithLayoutVariables()
{
    ConstantsAndMacros constants;
    constants.ResetLayoutVariables();
    return constants;
}

// Returns the message of a failed evaluation. "no error" matches none of the prefixes the tests
// look for, so a formula that unexpectedly succeeds fails the check. Exceptions of other types
// pass through and fail the test.
std::string FormulaError(const std::string& formula, const ConstantsAndMacros& constants)
{
    try {
        EvaluateFormula(formula, constants);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no error";
}

// Runs the test body under a comma locale, as a host may set one.
class CommaLocale {
public:
    // The C library may reuse the string setlocale returns, so the name is copied into mSaved
    // before the next call changes the locale.
    CommaLocale() : mSaved(std::setlocale(LC_ALL, nullptr)), mGlobal(std::locale())
    {
        // When the locale is not installed, setlocale returns null and changes nothing.
        // Constructing std::locale with that name would throw, so it is tried only after this call
        // succeeded.
        mActive = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (mActive)
            std::locale::global(std::locale("de_DE.UTF-8"));
    }
    // Restores both the C and the C++ locale, since number conversions may depend on either; later
    // tests would otherwise run with a decimal comma.
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, mSaved.c_str());
        std::locale::global(mGlobal);
    }
    bool IsActive() const { return mActive; }

private:
    std::string mSaved;
    std::locale mGlobal;
    bool mActive = false;
};

} // namespace

TEST(Formula, PlainNumbersAndExpressions)
{
    ConstantsAndMacros constants = WithLayoutVariables();
    constants.mConstants["PW"] = 400;
    constants.mConstants["KNOB"] = 48;
    // Worked values: (400-48)/2 is 176, and 2*48+400/4 is 96+100 = 196. Powers group from the
    // right, so 2^3^2 is 2^9 = 512. Truncating 0.5 to 0 would turn "0.5&&1" into 0 instead of 1.
    const struct {
        const char* formula;
        double value;
    } cases[] = {
        {"120", 120},
        {" 7.5", 7.5},
        {"1e3", 1000},
        {"0x10", 16},
        {"PW", 400},
        {"PW-50", 350},
        {"(PW-KNOB)/2", 176},
        {"2*KNOB+PW/4", 196},
        {"min(PW,300)", 300},
        {"max(1,KNOB)", 48},
        {"PW>300?1:2", 1},
        {"2^3^2", 512},
        {"-KNOB", -48},
        {"10-PW", -390},
        {"pi*0", 0},
        {"KNOB ", 48},
        // muparser folds && between constants by truncating them; operands here are never folded.
        {"0.5&&1", 1},
        {"epsilon&&pi", 1},
        {"0.5||0", 1},
        {"0&&1", 0},
    };
    // A shape is parsed afresh when first met, then kept and reused: every round gives the same value.
    for (int round = 0; round < 3; ++round)
        for (const auto& c : cases)
            EXPECT_DOUBLE_EQ(EvaluateFormula(c.formula, constants), c.value) << c.formula << " round " << round;
}

TEST(Formula, NegativeValuesStayOneOperand)
{
    // All layout variables are -1 before a component knows its surroundings.
    const ConstantsAndMacros constants = WithLayoutVariables();
    // A negative value is inserted in parentheses. PW^2 becomes (-1.000000)^2, which is 1; without
    // them the sign would apply after the power and give -1. Likewise 10-PW is 10-(-1) = 11.
    const struct {
        const char* formula;
        double value;
    } cases[] = {
        {"PW^2", 1}, {"2^PW", 0.5}, {"10-PW", 11}, {"PW*PH", 1}, {"-PW", 1}, {"PXE+10", 9}, {"PW", -1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(EvaluateFormula(c.formula, constants), c.value) << c.formula;
}

TEST(Formula, ConstantsCountWithSixDecimals)
{
    ConstantsAndMacros constants;
    constants.mConstants["THIRD"] = 0.3333333;
    constants.mConstants["TINY"] = 0.0000004;
    // Even a formula that is just one name gets the value rounded to six decimals, not the double
    // stored in the map; TINY therefore becomes 0.
    EXPECT_DOUBLE_EQ(EvaluateFormula("THIRD", constants), 0.333333);
    EXPECT_DOUBLE_EQ(EvaluateFormula("THIRD*3", constants), 0.999999);
    EXPECT_DOUBLE_EQ(EvaluateFormula("TINY", constants), 0.0);
    EXPECT_EQ(SubstituteConstants("THIRD*3", constants, FormulaValueText), "0.333333*3");
}

TEST(Formula, SubstitutionIsTextual)
{
    ConstantsAndMacros constants;
    constants.mConstants["A"] = 1;
    constants.mConstants["B"] = -2;
    constants.mConstants["PW"] = 400;
    // Each name is replaced wherever it occurs; an inserted value is not searched again for it.
    EXPECT_EQ(SubstituteConstants("PW-50", constants, FormulaValueText), "400.000000-50");
    // The A inside AB is replaced as well, giving "1.000000+1.000000B", and then B is replaced.
    // Word boundaries play no part, which is why AddConstant refuses overlapping names.
    EXPECT_EQ(SubstituteConstants("A+AB", constants, FormulaValueText), "1.000000+1.000000(-2.000000)");
    EXPECT_EQ(SubstituteConstants("x", constants, FormulaValueText), "x");
    // The parentheses around negative values come from FormulaValueText, not from the
    // substitution: with this formatter -2 is inserted bare.
    const auto raw = [](double v) { return std::to_string(static_cast<int>(v)); };
    EXPECT_EQ(SubstituteConstants("B*PW", constants, raw), "-2*400");
}

TEST(Formula, ErrorsKeepTheirLayout)
{
    ConstantsAndMacros constants = WithLayoutVariables();
    constants.mConstants["PW"] = 400;
    // The first line of the message quotes the formula as written, while the Expression line shows
    // it with the values inserted, so both forms are checked.
    const std::string error = FormulaError("(PW-50", constants);
    EXPECT_EQ(error.rfind("Error in formula (PW-50 : [MUPARSER] Error: ", 0), 0u) << error;
    EXPECT_NE(error.find("  Expression: (400.000000-50\n"), std::string::npos) << error;
    EXPECT_NE(error.find("[MUPARSER]    Position:"), std::string::npos) << error;
    EXPECT_NE(error.find(" Type: [Syntax] Msg: "), std::string::npos) << error;
    EXPECT_EQ(error.back(), '\n');
    // A positive value is put in parentheses too when it touches a digit. Plain insertion would
    // make "2PW" the valid number 2400.000000 and hide the mistake.
    EXPECT_NE(FormulaError("2PW", constants).find("  Expression: 2(400.000000)\n"), std::string::npos);
    EXPECT_NE(FormulaError("PXB^", constants).find("  Expression: (-1.000000)^\n"), std::string::npos);

    // No implicit multiplication, unknown names, empty texts and assignments are errors.
    // A value never fuses with a neighbouring digit, point or letter into another number.
    for (const char* bad :
         {"2PW", "PW2", "PW.5", "PWe3", "PWPW", "2x", "WIDTH*2", "", "   ", "1+", "(1))", "PW=3", "\"a\"", "1e400e"})
        EXPECT_EQ(FormulaError(bad, constants).rfind("Error in formula ", 0), 0u) << bad;
}

TEST(Formula, CompileFormulaNamesConstants)
{
    // CompileFormula returns an empty string on success and the error text otherwise; the value
    // goes to the last argument. The entry "bad name", which holds a blank, must not disturb
    // formulas that do not use it.
    const ConstantMap constants{{"W", 30}, {"H", -4}, {"bad name", 1}};
    double result = 0;
    EXPECT_EQ(CompileFormula("W*H", constants, result), "");
    EXPECT_DOUBLE_EQ(result, -120);
    // Negative constants count as one operand here too: (-4)^2 is 16.
    EXPECT_EQ(CompileFormula("H^2", constants, result), "");
    EXPECT_DOUBLE_EQ(result, 16);
    EXPECT_EQ(CompileFormula("inf", constants, result), "");
    EXPECT_TRUE(std::isinf(result));
    EXPECT_EQ(CompileFormula("epsilon>0", constants, result), "");
    EXPECT_DOUBLE_EQ(result, 1);
    // The same shape with other numbers, and a shape that does not parse, after a good one.
    EXPECT_EQ(CompileFormula("3+4", constants, result), "");
    EXPECT_DOUBLE_EQ(result, 7);
    EXPECT_EQ(CompileFormula("30+12", constants, result), "");
    EXPECT_DOUBLE_EQ(result, 42);
    // A known value is set first to show that a failed formula leaves the result untouched.
    result = 5;
    const std::string error = CompileFormula("3+", constants, result);
    EXPECT_EQ(error.rfind("[MUPARSER] Error: ", 0), 0u);
    EXPECT_NE(error.find("  Expression: 3+\n"), std::string::npos) << error;
    EXPECT_DOUBLE_EQ(result, 5);
}

TEST(Formula, InfinitiesAndOverflowAreValues)
{
    // Bounds belong to the readers of positions and counts, not to the evaluator.
    ConstantsAndMacros constants;
    constants.mConstants["BIG"] = 1e300;
    EXPECT_TRUE(std::isinf(EvaluateFormula("inf", constants)));
    // 1e600 is beyond the largest double, about 1.8e308, so the product is infinity and no
    // exception is thrown.
    EXPECT_TRUE(std::isinf(EvaluateFormula("BIG*BIG", constants)));
    // Written with six decimals, 1e300 is a text of over 300 characters, and it must be neither
    // cut short nor changed on the way back.
    EXPECT_DOUBLE_EQ(EvaluateFormula("BIG", constants), 1e300);
    EXPECT_TRUE(std::isnan(EvaluateFormula("nan", constants)));
}

TEST(Formula, IndependentOfTheLocale)
{
    // Must stay alive for the whole body, as its destructor puts the old locale back, also when
    // the test is skipped.
    CommaLocale locale;
    if (!locale.IsActive())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ConstantsAndMacros constants;
    constants.mConstants["HALF"] = 0.5;
    EXPECT_DOUBLE_EQ(EvaluateFormula("1.5", constants), 1.5);
    EXPECT_DOUBLE_EQ(EvaluateFormula("HALF*3", constants), 1.5);
    EXPECT_DOUBLE_EQ(EvaluateFormula("HALF", constants), 0.5);
    EXPECT_EQ(SubstituteConstants("HALF", constants, FormulaValueText), "0.500000");
    EXPECT_EQ(FormatFixedSix(-2.25), "-2.250000");
    EXPECT_DOUBLE_EQ(ReadLeadingDouble("2.75px"), 2.75);
    double value = 0;
    EXPECT_TRUE(ReadWholeDouble("0.125", value));
    EXPECT_DOUBLE_EQ(value, 0.125);
    // The comma is no decimal sign even under this locale: reading stops after "0", and the rest
    // makes the whole-text reader refuse.
    EXPECT_FALSE(ReadWholeDouble("0,125", value));
}

TEST(LayoutNumbers, CConversions)
{
    double value = 0;
    // The whole-text reader accepts leading blanks but refuses empty text, trailing characters and
    // values out of range.
    EXPECT_FALSE(ReadWholeDouble("", value));
    EXPECT_FALSE(ReadWholeDouble("12px", value));
    EXPECT_FALSE(ReadWholeDouble("1e400", value));
    EXPECT_TRUE(ReadWholeDouble("  -3.5e2", value));
    EXPECT_DOUBLE_EQ(value, -350);

    // The leading-number reader has no failure result: text without a number gives 0, trailing
    // text is ignored and overflow gives infinity.
    EXPECT_DOUBLE_EQ(ReadLeadingDouble("abc"), 0);
    EXPECT_DOUBLE_EQ(ReadLeadingDouble(" 12.5abc"), 12.5);
    EXPECT_TRUE(std::isinf(ReadLeadingDouble("1e999")));

    // Starts as true so that the first call has to clear it; a reader that only ever set the flag
    // would fail here.
    bool overflow = true;
    EXPECT_EQ(ReadLeadingInteger(" -42x", overflow), -42);
    EXPECT_FALSE(overflow);
    EXPECT_EQ(ReadLeadingInteger("x", overflow), 0);
    // Overflow returns the nearest limit and sets the flag, which alone tells a clamped value from
    // a real maximum.
    EXPECT_EQ(ReadLeadingInteger("99999999999999999999", overflow), std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(overflow);

    EXPECT_EQ(FormatFixedSix(400), "400.000000");
    EXPECT_EQ(FormatFixedSix(0.3333333), "0.333333");
    EXPECT_EQ(FormatFixedSix(std::numeric_limits<double>::infinity()), "inf");
    // 1e300 has 301 digits before the point; the point and six decimals add the other 7.
    EXPECT_EQ(FormatFixedSix(1e300).size(), 301u + 7u);
}

TEST(ConstantNames, OverlappingNamesAreRefused)
{
    ConstantsAndMacros constants = WithLayoutVariables();
    // Inside a layout variable, holding one, equal to one, or empty.
    for (const char* name : {"W", "X", "FILL2", "PWIDTH", "PW", "", "P"}) {
        try {
            constants.AddConstant(name, 1);
            ADD_FAILURE() << "accepted " << name;
        } catch (const Tessoly::CException& error) {
            EXPECT_EQ(
                std::string(error.what())
                    .rfind(std::string("Constants already existing in map (substring or extrastring) : ") + name, 0),
                0u);
        }
    }
    // KNOB neither holds a layout variable nor lies inside one, so it is accepted. From then on it
    // blocks others the same way: KNOB_W holds it and NO lies inside it.
    constants.AddConstant("KNOB", 48);
    EXPECT_THROW(constants.AddConstant("KNOB_W", 1), Tessoly::CException);
    EXPECT_THROW(constants.AddConstant("NO", 1), Tessoly::CException);
    constants.AddConstant("SIZE", 3);
    // The refused names left the stored value alone.
    EXPECT_EQ(constants.mConstants.at("KNOB"), 48);

    // Macros are tested among themselves only: a macro may overlap a numeric constant.
    constants.AddMacro("KNOB_IMG", "knob.png");
    constants.AddMacro("PW", "text");
    EXPECT_THROW(constants.AddMacro("KNOB_IMG", "x"), Tessoly::CException);
    EXPECT_THROW(constants.AddMacro("IMG", "x"), Tessoly::CException);
    EXPECT_EQ(constants.mMacros.at("KNOB_IMG"), "knob.png");

    // With no macro to compare against, even an empty name is accepted. It is a substring of every
    // name, so any later macro is refused.
    ConstantsAndMacros empty;
    empty.AddMacro("", "first");
    EXPECT_THROW(empty.AddMacro("A", "x"), Tessoly::CException);
}

TEST(ConstantNames, LayoutVariablesAndCopies)
{
    ConstantsAndMacros constants;
    constants.mConstants["PW"] = 400;
    constants.mConstants["KNOB"] = 48;
    // Overwrites the 400 of PW with -1, adds the other six layout variables and leaves KNOB alone,
    // which makes 7 + 1 = 8 entries.
    constants.ResetLayoutVariables();
    EXPECT_EQ(constants.mConstants.size(), 8u);
    for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
        EXPECT_EQ(constants.mConstants.at(name), -1) << name;
    EXPECT_EQ(constants.mConstants.at("KNOB"), 48);

    // A copy owns its two maps, so changing variables or macros in it must not show in the
    // original.
    ConstantsAndMacros copy = constants;
    copy.mConstants["PW"] = 10;
    copy.mMacros["M"] = "x";
    EXPECT_EQ(constants.mConstants.at("PW"), -1);
    EXPECT_TRUE(constants.mMacros.empty());
}

TEST(ReplaceMacros, PlainSubstringReplacement)
{
    // Each macro makes one pass over the text. For "NAME" the IDX pass finds nothing, then NAME
    // turns into "Knob_IDX", whose IDX stays because that pass is over.
    const MacroMap macros{{"IDX", "1"}, {"NAME", "Knob_IDX"}, {"__SKIN__", "dark"}};
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"img/__SKIN__/k.png", "img/dark/k.png"},
        {"IDXIDX", "11"},
        {"NAME", "Knob_IDX"}, // IDX is replaced before NAME produces it
        {"PREFIX_IDX_SUFFIX", "PREFIX_1_SUFFIX"},
        {"nothing", "nothing"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceMacros(c.text, macros), c.result) << c.text;

    // A value holding its own name is not searched again; a later name is searched in it.
    const MacroMap recursive{{"A", "AB"}, {"B", "c"}};
    // The A pass gives "AB-AB" without searching the new A again, which would never end; the B
    // pass then gives "Ac-Ac".
    EXPECT_EQ(ReplaceMacros("A-A", recursive), "Ac-Ac");
    // The function is applied to each value as it is inserted: A becomes "<AB>", then the B inside
    // it becomes "<c>".
    EXPECT_EQ(ReplaceMacros("A", recursive, [](const std::string& v) { return "<" + v + ">"; }), "<A<c>>");
    // An empty name would match at every position, so it has to be passed over.
    EXPECT_EQ(ReplaceMacros("x", MacroMap{{"", "never"}}), "x");
}
