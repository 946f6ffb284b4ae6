#pragma once
// Text macros of the layout description: plain substring replacement of macro names by values.
#include <functional>
#include <map>
#include <string>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

// Macro name -> value, in byte-wise order of names.
using MacroMap = std::map<std::string, std::string>;
using MacroValueConverter = std::function<std::string(const std::string&)>;

// For each macro in ascending name order, replaces every occurrence of its name in `text` by
// `converter(value)` (the value itself when no converter is given), scanning from the start and
// resuming after each inserted value. A later name can match text an earlier value produced;
// an empty name matches nothing.
std::string ReplaceMacros(const std::string& text, const MacroMap& macros,
                          const MacroValueConverter& converter = nullptr);

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
