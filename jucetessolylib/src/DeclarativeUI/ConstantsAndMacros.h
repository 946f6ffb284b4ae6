#pragma once
// The layout description's named values for one editor build: numeric constants (the layout
// variables among them), text macros and the current skin, plus what the builder's readers need
// to resolve parameters. A copy is independent; attribute readers work on copies.
#include "jucetessolylib/src/DeclarativeUI/ReplaceMacros.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

class SmartComponent;
class IParameterControllerGenerator;

// Constant name -> value, in byte-wise order of names.
using ConstantMap = std::map<std::string, double>;
// (component title, parameter name, internal) -> parameter index.
using ParameterIndexFunction = std::function<int32_t(const std::string&, const std::string&, bool)>;

class ConstantsAndMacros {
public:
    // Value of every layout variable before a component is laid out.
    static constexpr double kLayoutVariableUnset = -1.0;

    ConstantMap mConstants;
    MacroMap mMacros;
    std::string mCurrentSkin;

    // Set by the builder; none here.
    SmartComponent* mRootComponent = nullptr;
    IParameterControllerGenerator* mControllerGenerator = nullptr;
    ParameterIndexFunction mGetParameterIndex;
    bool mStrict = false;

    // Sets "PW", "PH", "PXB", "PXE", "PYB", "PYE" and "FILL" to -1, creating them when absent.
    void ResetLayoutVariables();

    // Stores a numeric constant or a text macro of the "constants" node after the name test:
    // a name that occurs inside a name of the same map, or inside which one occurs (equal and
    // empty names included), throws CException
    // "Constants already existing in map (substring or extrastring) : <name>".
    void AddConstant(const std::string& name, double value);
    void AddMacro(const std::string& name, const std::string& value);

    // The name test alone, against any map keyed by names.
    template <class Map>
    static bool NameOverlaps(const Map& map, const std::string& name);
    static void ThrowNameOverlap(const std::string& name);
};

template <class Map>
bool ConstantsAndMacros::NameOverlaps(const Map& map, const std::string& name)
{
    for (const auto& entry : map) {
        const std::string& existing = entry.first;
        if (existing.find(name) != std::string::npos || name.find(existing) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
