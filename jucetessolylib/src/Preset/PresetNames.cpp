/*
 * One test decides which characters are unfit for a path component; the checker rejects names that
 * contain them and the maker replaces them.
 */
#include "jucetessolylib/src/Preset/PresetNames.h"

namespace Tessoly::JuceTessolyLib::PresetNames {

namespace {
bool IsBadChar(unsigned char c) { return c < 0x20 || c == 0x7F || c == '/' || c == '\\'; }
} // namespace

bool IsSafeComponent(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.front() == '.')
        return false;
    // Unsigned bytes keep UTF-8 values from 0x80 up out of the control range.
    for (unsigned char c : name)
        if (IsBadChar(c))
            return false;
    return true;
}

std::string MakeSafeComponent(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (unsigned char c : name)
        out.push_back(IsBadChar(c) ? '_' : static_cast<char>(c));
    // "../a/b" is ".._a_b" here and leaves as "_a_b".
    size_t first = out.find_first_not_of('.');
    out = first == std::string::npos ? std::string() : out.substr(first);
    if (out.empty())
        out = "Unnamed";
    return out;
}

} // namespace Tessoly::JuceTessolyLib::PresetNames
