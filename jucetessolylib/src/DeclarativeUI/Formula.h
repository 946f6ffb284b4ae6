#pragma once
// Formulas of the layout description: positions, sizes and counters written as numbers or as
// expressions over the named numeric constants and layout variables ("PW-50", "(FILL-10)/2").
// Evaluated with muparser, which knows no implicit multiplication: layouts write "2*x".
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"

#include <functional>
#include <string>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

using ConstantValueConverter = std::function<std::string(double)>;

// Replaces, for each numeric constant in ascending name order, every occurrence of its name in
// `text` by converter(value), resuming after each inserted text (later names are searched in
// it). Names match inside longer words too, which is why names of one map may not overlap.
std::string SubstituteConstants(const std::string& text, const ConstantsAndMacros& constants,
                                const ConstantValueConverter& converter);

// How a constant's value enters a formula's text: six decimals as "%f" writes them, a negative
// value in parentheses so that it stays one operand ("PW^2" with PW -1 is 1, not -1).
std::string FormulaValueText(double value);

// The formula's value over the constants' values: the substituted text read as one number when
// it is one, else evaluated. Throws std::invalid_argument
// "Error in formula <formula> : <evaluator's error text>" when it cannot be evaluated.
double EvaluateFormula(const std::string& formula, const ConstantsAndMacros& constants);

// Evaluates `formula`, in which names of `constants` stand for their values (besides pi,
// epsilon and inf). Sets `result` and returns an empty text on success; otherwise returns the
// error text "[MUPARSER] Error: <message>  Expression: <formula>\n" followed by one line
// "[MUPARSER]    Position:<pos> Type: [<kind>] Msg: <message>\n".
std::string CompileFormula(const std::string& formula, const ConstantMap& constants, double& result);

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
