/*
 * Fills two separate tables, numeric constants and text macros, refusing a new name that overlaps
 * one in the same table, while the layout variables are simply overwritten.
 */
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"

#include "basictools/CException.h"

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

void ConstantsAndMacros::ResetLayoutVariables()
{
    // Assigning through operator[] creates or replaces the entry without the overlap check, so the
    // reset can be repeated.
    for (const std::string* name : {&Layout::kLayoutParentWidth, &Layout::kLayoutParentHeight,
                                    &Layout::kLayoutPreviousXBegin, &Layout::kLayoutPreviousXEnd,
                                    &Layout::kLayoutPreviousYBegin, &Layout::kLayoutPreviousYEnd, &Layout::kLayoutFill})
        mConstants[*name] = kLayoutVariableUnset;
}

void ConstantsAndMacros::ThrowNameOverlap(const std::string& name)
{
    throw CException("Constants already existing in map (substring or extrastring) : " + name, __FILE__, __LINE__);
}

void ConstantsAndMacros::AddConstant(const std::string& name, double value)
{
    // Only constants are compared here, so a macro's name does not block a constant.
    if (NameOverlaps(mConstants, name))
        ThrowNameOverlap(name);
    mConstants.emplace(name, value);
}

void ConstantsAndMacros::AddMacro(const std::string& name, const std::string& value)
{
    if (NameOverlaps(mMacros, name))
        ThrowNameOverlap(name);
    mMacros.emplace(name, value);
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
