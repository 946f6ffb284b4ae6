#include "jucetessolylib/src/DeclarativeUI/ReplaceMacros.h"

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

std::string ReplaceMacros(const std::string& text, const MacroMap& macros, const MacroValueConverter& converter)
{
    std::string result = text;
    for (const auto& [name, value] : macros) {
        // An empty name would match everywhere and never advance.
        if (name.empty())
            continue;
        std::string::size_type position = result.find(name);
        if (position == std::string::npos)
            continue;
        const std::string replacement = converter ? converter(value) : value;
        while (position != std::string::npos) {
            result.replace(position, name.size(), replacement);
            position = result.find(name, position + replacement.size());
        }
    }
    return result;
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
