#include "jucetessolylib/src/DeclarativeUI/Formula.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutNumbers.h"

#include <muParser.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace {

// A layout evaluates a few formula shapes many times over ("PXE+10" for every knob of a row):
// each shape is parsed once, its numbers becoming variables, and evaluated with the numbers of
// the moment. Parsing is what costs; evaluating a parsed shape costs next to nothing.
constexpr const char* kShapeNumberPrefix = "_zem_number_";
constexpr std::size_t kMaxCachedShapes = 256;
constexpr std::size_t kMaxShapeNumbers = 64;
// muparser refuses longer expressions itself; longer ones go the uncached way to get its message.
constexpr std::size_t kMaxShapeLength = 4096;
constexpr double kPi = 3.14159265358979323846;
// Tag of the evaluator's lines in a formula's error text.
constexpr const char* kEvaluatorTag = "[MUPARSER]";

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// muparser's reader of number tokens, replaced so that numbers never depend on the locale and
// read the same in a shape and in a whole formula.
int ReadNumberToken(const char* text, int* position, double* value)
{
    const int taken = ReadUnsignedNumber(text, *value);
    if (taken == 0)
        return 0;
    *position += taken;
    return 1;
}

// What a formula may name besides the layout's constants.
struct StandardValues {
    double pi = kPi;
    double epsilon = std::numeric_limits<double>::epsilon();
    double inf = std::numeric_limits<double>::infinity();
};

// The whole text's parser knows them as constants (it reports errors and evaluates what
// cannot be split); muparser's "_pi" and "_e" go.
void DefineStandardConstants(mu::Parser& parser, const StandardValues& values)
{
    parser.ClearConst();
    parser.DefineConst("pi", values.pi);
    parser.DefineConst("epsilon", values.epsilon);
    parser.DefineConst("inf", values.inf);
}

// Parsers of split formulas know them as variables: muparser folds operations between
// constants at parse time by rules of its own (it truncates the operands of && and || there),
// so a formula evaluates the same whatever its operands are only when none is a constant.
void DefineStandardVariables(mu::Parser& parser, StandardValues& values)
{
    parser.ClearConst();
    parser.DefineVar("pi", &values.pi);
    parser.DefineVar("epsilon", &values.epsilon);
    parser.DefineVar("inf", &values.inf);
}

const char* ErrorKind(mu::EErrorCodes code)
{
    if (code >= mu::ecUNEXPECTED_OPERATOR && code <= mu::ecSTR_RESULT)
        return "Syntax";
    if (code >= mu::ecUNEXPECTED_CONDITIONAL && code <= mu::ecMISPLACED_COLON)
        return "Syntax";
    if (code >= mu::ecINVALID_NAME && code <= mu::ecOPT_PRI)
        return "Symbol";
    if (code == mu::ecDOMAIN_ERROR || code == mu::ecDIV_BY_ZERO)
        return "Numeric";
    if (code >= mu::ecUNREASONABLE_NUMBER_OF_COMPUTATIONS && code <= mu::ecINVALID_CHARACTERS_FOUND)
        return "Limit";
    return "Internal";
}

// The evaluator's error text, laid out as the layout tools expect it: a summary line naming the
// expression, then one line per error recorded (muparser records one).
std::string DescribeError(const std::string& formula, const std::string& message, int position, const char* kind)
{
    const std::string tag = kEvaluatorTag;
    return tag + " Error: " + message + "  Expression: " + formula + "\n" + tag +
           "    Position:" + std::to_string(position) + " Type: [" + kind + "]" + " Msg: " + message + "\n";
}

// A formula split into its shape and operands: every number becomes a numbered variable, every
// name of a layout constant a variable of that name.
struct SplitFormula {
    std::string shape;
    std::vector<double> numbers;
    std::vector<std::pair<std::string, double>> named;
};

// False when the formula has to be evaluated as it is: it assigns, holds a text literal, uses
// the shapes' own variable names, or is too long or too rich in operands.
bool Split(const std::string& formula, const ConstantMap& constants, SplitFormula& split)
{
    if (formula.size() > kMaxShapeLength)
        return false;
    split.shape.clear();
    split.numbers.clear();
    split.named.clear();
    const char* text = formula.c_str();
    std::size_t i = 0;
    while (i < formula.size()) {
        const char c = text[i];
        if (IsNameStart(c)) {
            std::size_t end = i + 1;
            while (end < formula.size() && IsNameChar(text[end]))
                ++end;
            const std::string name(text + i, end - i);
            if (name.compare(0, 5, "_zem_") == 0)
                return false;
            const auto constant = constants.find(name);
            if (constant != constants.end()) {
                if (split.named.size() == kMaxShapeNumbers)
                    return false;
                split.named.emplace_back(name, constant->second);
            }
            split.shape += name;
            i = end;
            continue;
        }
        if (c == '=' || c == '"' || c == '\0')
            return false;
        double value = 0.0;
        const int taken = ReadUnsignedNumber(text + i, value);
        if (taken > 0) {
            if (split.numbers.size() == kMaxShapeNumbers)
                return false;
            split.shape += kShapeNumberPrefix;
            split.shape += std::to_string(split.numbers.size());
            split.numbers.push_back(value);
            i += static_cast<std::size_t>(taken);
            continue;
        }
        split.shape += c;
        ++i;
    }
    return true;
}

// A parser whose variables are a shape's operands, with their storage.
struct ShapeParser {
    mu::Parser parser;
    std::vector<double> numbers;
    std::vector<double> named;
};

class FormulaEngine {
public:
    FormulaEngine()
    {
        for (std::size_t n = 0; n < kMaxShapeNumbers; ++n)
            mNumberNames.push_back(kShapeNumberPrefix + std::to_string(n));
        mScratch.numbers.assign(kMaxShapeNumbers, 0.0);
        mScratch.named.assign(kMaxShapeNumbers, 0.0);
        mScratch.parser.AddValIdent(ReadNumberToken);
        mWhole.AddValIdent(ReadNumberToken);
    }

    // Evaluates the split formula: a kept shape when there is one, else a fresh parse of the
    // shape. False when the formula is to be evaluated as it is, which also gives its errors.
    bool EvaluateSplit(const std::string& formula, const ConstantMap& constants, double& result)
    {
        if (!Split(formula, constants, mSplit))
            return false;
        if (mSplit.named.empty()) {
            // A shape kept as none does not parse: the whole text gives its error.
            const auto found = mShapes.find(mSplit.shape);
            if (found != mShapes.end())
                return found->second != nullptr && EvaluateKept(*found->second, result);
            // A shape is kept from its second use on: one met once costs one parse, not two.
            if (!mSeenOnce.insert(mSplit.shape).second) {
                if (mShapes.size() >= kMaxCachedShapes)
                    mShapes.clear();
                std::unique_ptr<ShapeParser>& kept = mShapes[mSplit.shape];
                kept = MakeKept();
                return kept != nullptr && EvaluateKept(*kept, result);
            }
            if (mSeenOnce.size() > kMaxCachedShapes)
                mSeenOnce.clear();
        }
        return EvaluateScratch(result);
    }

    // The formula as it is, with the constants it names defined: gives the error texts.
    std::string EvaluateWhole(const std::string& formula, const ConstantMap& constants, double& result)
    {
        try {
            DefineStandardConstants(mWhole, mStandard);
            DefineNamedConstants(formula, constants);
            mWhole.SetExpr(formula);
            result = mWhole.Eval();
            return std::string();
        } catch (const mu::Parser::exception_type& error) {
            return DescribeError(formula, error.GetMsg(), error.GetPos(), ErrorKind(error.GetCode()));
        } catch (const std::exception& error) {
            return DescribeError(formula, error.what(), -1, "Internal");
        }
    }

private:
    // Binds the split formula's operands as variables of `target` and gives it the shape.
    void BindOperands(ShapeParser& target)
    {
        target.parser.ClearVar();
        DefineStandardVariables(target.parser, mStandard);
        for (std::size_t n = 0; n < mSplit.numbers.size(); ++n) {
            target.numbers[n] = mSplit.numbers[n];
            target.parser.DefineVar(mNumberNames[n], &target.numbers[n]);
        }
        for (std::size_t n = 0; n < mSplit.named.size(); ++n) {
            target.named[n] = mSplit.named[n].second;
            target.parser.DefineVar(mSplit.named[n].first, &target.named[n]);
        }
        target.parser.SetExpr(mSplit.shape);
    }

    bool EvaluateScratch(double& result)
    {
        try {
            BindOperands(mScratch);
            result = mScratch.parser.Eval();
            return true;
        } catch (const mu::Parser::exception_type&) {
            return false;
        }
    }

    // A parser for the current shape, parsed once; none when the shape does not parse.
    std::unique_ptr<ShapeParser> MakeKept()
    {
        auto kept = std::make_unique<ShapeParser>();
        kept->numbers.assign(mSplit.numbers.size(), 0.0);
        try {
            kept->parser.AddValIdent(ReadNumberToken);
            BindOperands(*kept);
            kept->parser.Eval();
            return kept;
        } catch (const mu::Parser::exception_type&) {
            return nullptr;
        }
    }

    bool EvaluateKept(ShapeParser& kept, double& result)
    {
        std::copy(mSplit.numbers.begin(), mSplit.numbers.end(), kept.numbers.begin());
        try {
            result = kept.parser.Eval();
            return true;
        } catch (const mu::Parser::exception_type&) {
            return false;
        }
    }

    // Defines the constants whose names occur as names in the formula; a name muparser refuses
    // is left out.
    void DefineNamedConstants(const std::string& formula, const ConstantMap& constants)
    {
        std::size_t i = 0;
        while (i < formula.size()) {
            if (!IsNameStart(formula[i]) || (i > 0 && IsNameChar(formula[i - 1]))) {
                ++i;
                continue;
            }
            std::size_t end = i + 1;
            while (end < formula.size() && IsNameChar(formula[end]))
                ++end;
            const auto found = constants.find(formula.substr(i, end - i));
            if (found != constants.end()) {
                try {
                    mWhole.DefineConst(found->first, found->second);
                } catch (const mu::Parser::exception_type&) {}
            }
            i = end;
        }
    }

    StandardValues mStandard;
    std::vector<std::string> mNumberNames;
    std::unordered_map<std::string, std::unique_ptr<ShapeParser>> mShapes;
    std::unordered_set<std::string> mSeenOnce;
    ShapeParser mScratch;
    mu::Parser mWhole;
    SplitFormula mSplit;
};

std::mutex gEngineMutex;

FormulaEngine& Engine()
{
    static FormulaEngine engine;
    return engine;
}

} // namespace

std::string SubstituteConstants(const std::string& text, const ConstantsAndMacros& constants,
                                const ConstantValueConverter& converter)
{
    std::string result = text;
    // Names whose first character the text does not hold cannot occur in it.
    std::array<bool, 256> present{};
    for (const char c : result)
        present[static_cast<unsigned char>(c)] = true;
    for (const auto& [name, value] : constants.mConstants) {
        if (name.empty() || !present[static_cast<unsigned char>(name[0])])
            continue;
        std::string::size_type position = result.find(name);
        if (position == std::string::npos)
            continue;
        const std::string valueText = converter(value);
        while (position != std::string::npos) {
            result.replace(position, name.size(), valueText);
            position = result.find(name, position + valueText.size());
        }
        for (const char c : valueText)
            present[static_cast<unsigned char>(c)] = true;
    }
    return result;
}

std::string FormulaValueText(double value)
{
    std::string text = FormatFixedSix(value);
    if (!text.empty() && text[0] == '-')
        return "(" + text + ")";
    return text;
}

std::string CompileFormula(const std::string& formula, const ConstantMap& constants, double& result)
{
    std::lock_guard<std::mutex> lock(gEngineMutex);
    FormulaEngine& engine = Engine();
    if (engine.EvaluateSplit(formula, constants, result))
        return std::string();
    return engine.EvaluateWhole(formula, constants, result);
}

namespace {

// Inserted values are marked while names are replaced, then each becomes one operand: wrapped
// in parentheses when it is negative or when it would fuse with its neighbours into another
// number or name ("2PW" must not read as 2400, "PWe3" not as 400000).
constexpr char kValueBegin = '\x01';
constexpr char kValueEnd = '\x02';

std::string MarkedValueText(double value) { return kValueBegin + FormatFixedSix(value) + kValueEnd; }

bool FusesWith(char c) { return IsNameChar(c) || c == '.'; }

std::string ResolveValueMarks(const std::string& marked)
{
    std::string text;
    text.reserve(marked.size() + 8);
    std::size_t i = 0;
    while (i < marked.size()) {
        if (marked[i] != kValueBegin) {
            text += marked[i++];
            continue;
        }
        const std::size_t end = marked.find(kValueEnd, i + 1);
        const std::string value = marked.substr(i + 1, end - i - 1);
        i = end + 1;
        // A following value that starts with a minus sign will be wrapped itself.
        char next = i < marked.size() ? marked[i] : '\0';
        if (next == kValueBegin)
            next = i + 1 < marked.size() && marked[i + 1] != '-' ? marked[i + 1] : '\0';
        const bool fuses = (!text.empty() && FusesWith(text.back())) || FusesWith(next);
        if (fuses || value[0] == '-')
            text += "(" + value + ")";
        else
            text += value;
    }
    return text;
}

// The formula's text with every constant's value in place of its name.
std::string FormulaText(const std::string& formula, const ConstantsAndMacros& constants)
{
    if (formula.find_first_of(std::string{kValueBegin, kValueEnd}) != std::string::npos)
        return SubstituteConstants(formula, constants, FormulaValueText);
    return ResolveValueMarks(SubstituteConstants(formula, constants, MarkedValueText));
}

} // namespace

double EvaluateFormula(const std::string& formula, const ConstantsAndMacros& constants)
{
    const std::string text = FormulaText(formula, constants);
    double value = 0.0;
    if (ReadWholeDouble(text, value))
        return value;
    const std::string error = CompileFormula(text, constants.mConstants, value);
    if (!error.empty())
        throw std::invalid_argument("Error in formula " + formula + " : " + error);
    return value;
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
