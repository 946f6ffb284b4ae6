/*
 * Turns a preset identity into text and compares identities; equality and order read the same four
 * fields, so two ids of which neither sorts first are equal.
 */
#include "jucetessolylib/src/Preset/PresetDataId.h"

namespace Tessoly::JuceTessolyLib {

std::string PresetDataId::ToString() const
{
    return "p : " + mName + " b : " + mBank + " t : " + mType + " (" +
           (mIsFactory ? kFactoryFolderName : kUserFolderName) + ")";
}

bool PresetDataId::operator==(const PresetDataId& other) const
{
    return mType == other.mType && mName == other.mName && mBank == other.mBank && mIsFactory == other.mIsFactory;
}

bool PresetDataId::operator<(const PresetDataId& other) const
{
    // A user preset in bank "Z" thus sorts before a factory preset in bank "A".
    if (mIsFactory != other.mIsFactory)
        return !mIsFactory;
    if (mBank != other.mBank)
        return mBank < other.mBank;
    if (mType != other.mType)
        return mType < other.mType;
    return mName < other.mName;
}

} // namespace Tessoly::JuceTessolyLib
