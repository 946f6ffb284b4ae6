/*
 * Holds presets in one vector, in the order added until Sort rearranges them, and searches it from
 * front to back. What counts as the same preset differs: Find, Update and Duplicate go by bank and
 * name, Contains by the full id, and Remove, GetNext and GetPrevious by the whole content. Add
 * does not look for duplicates. Changes to the list can invalidate iterators it has handed out.
 */
#include "jucetessolylib/src/Preset/PresetList.h"

#include "basictools/CLog.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace fs = boost::filesystem;

namespace Tessoly::JuceTessolyLib {

namespace {
bool IsOfKind(const PresetData& preset, int kind)
{
    return kind == kPresetAllKinds || static_cast<int>(preset.mKind) == kind;
}
} // namespace

void PresetList::Add(const PresetData& preset) { mPresets.push_back(preset); }

void PresetList::Clear() { mPresets.clear(); }

// Compares whole presets, values included, and drops every equal one; a preset whose values
// changed since Add is not matched.
void PresetList::Remove(const PresetData& preset)
{
    mPresets.erase(std::remove(mPresets.begin(), mPresets.end(), preset), mPresets.end());
}

// Returns the first match, whatever its type or origin. After Sort(false) user presets come first,
// so a user preset wins over a factory one with the same bank and name.
PresetList::const_iterator PresetList::FindByBankAndName(const std::string& bank, const std::string& name) const
{
    return std::find_if(mPresets.begin(), mPresets.end(),
                        [&](const PresetData& p) { return p.mId.mBank == bank && p.mId.mName == name; });
}

bool PresetList::Update(const PresetData& preset)
{
    auto it = FindByBankAndName(preset.mId.mBank, preset.mId.mName);
    if (it == mPresets.end())
        return false;
    // The lookup returns a const iterator, so its index is used to write. The whole preset is
    // replaced, type and factory flag included.
    mPresets[static_cast<size_t>(it - mPresets.begin())] = preset;
    return true;
}

// On a miss out is left as it was, whereas GetPresetDataId resets it.
bool PresetList::Find(const std::string& bank, const std::string& name, PresetData& out) const
{
    auto it = FindByBankAndName(bank, name);
    if (it == mPresets.end())
        return false;
    out = *it;
    return true;
}

bool PresetList::GetPresetDataId(const std::string& bank, const std::string& name, PresetDataId& out) const
{
    auto it = FindByBankAndName(bank, name);
    if (it == mPresets.end()) {
        out = PresetDataId();
        return false;
    }
    out = it->mId;
    return true;
}

bool PresetList::Contains(const PresetData& preset) const
{
    return std::any_of(mPresets.begin(), mPresets.end(), [&](const PresetData& p) { return p.mId == preset.mId; });
}

bool PresetList::ContainsUser(const PresetDataId& id) const
{
    return std::any_of(mPresets.begin(), mPresets.end(), [&](const PresetData& p) {
        return p.mId.mBank == id.mBank && p.mId.mName == id.mName && !p.mId.mIsFactory;
    });
}

bool PresetList::ContainsFactory(const PresetDataId& id) const
{
    return std::any_of(mPresets.begin(), mPresets.end(), [&](const PresetData& p) {
        return p.mId.mBank == id.mBank && p.mId.mName == id.mName && p.mId.mIsFactory;
    });
}

// Looks across all banks, so MakeUniqueName yields a name that no bank holds yet.
bool PresetList::IsNameUsed(const std::string& name) const
{
    return std::any_of(mPresets.begin(), mPresets.end(), [&](const PresetData& p) { return p.mId.mName == name; });
}

bool PresetList::IsBankUsed(const std::string& bank) const
{
    return std::any_of(mPresets.begin(), mPresets.end(), [&](const PresetData& p) { return p.mId.mBank == bank; });
}

PresetList PresetList::Filter(const bool& factory, const bool& user, const std::string& bank, const std::string& type,
                              const PresetList& list)
{
    PresetList result;
    result.mPresets.reserve(list.size());
    // Equal flags, both true or both false, set no limit on the origin; an empty bank or type sets
    // none either.
    const bool onlyFactory = factory && !user;
    const bool onlyUser = user && !factory;
    for (const auto& p : list.mPresets) {
        if (!bank.empty() && p.mId.mBank != bank)
            continue;
        if (!type.empty() && p.mId.mType != type)
            continue;
        if ((onlyFactory && !p.mId.mIsFactory) || (onlyUser && p.mId.mIsFactory))
            continue;
        result.mPresets.push_back(p);
    }
    return result;
}

PresetList PresetList::FilterByKind(int kind) const
{
    PresetList result;
    result.mPresets.reserve(mPresets.size());
    for (const auto& p : mPresets)
        if (IsOfKind(p, kind))
            result.mPresets.push_back(p);
    return result;
}

PresetList PresetList::MenuEntries(int kind) const
{
    PresetList result;
    result.mPresets.reserve(mPresets.size());
    for (const auto& p : mPresets) {
        if (!IsOfKind(p, kind))
            continue;
        // The value maps stay empty to keep the entry small. It therefore differs under operator==
        // from a preset with values, so Remove and GetNext cannot find that preset by its entry.
        PresetData entry;
        entry.mId = p.mId;
        entry.mKind = p.mKind;
        entry.mSingles = p.mSingles;
        result.mPresets.push_back(std::move(entry));
    }
    return result;
}

PresetList PresetList::GetPresetsUsingSingle(const std::string& singleName, std::string& report) const
{
    PresetList result;
    for (const auto& p : mPresets) {
        for (const auto& single : p.mSingles) {
            if (single.mName != singleName)
                continue;
            // One copy and one report line per matching single, matched by name alone whatever its
            // bank; the report is appended to, not cleared.
            result.mPresets.push_back(p);
            report += p.mId.mName + " on bank " + p.mId.mBank + "\n";
        }
    }
    return result;
}

std::string PresetList::StripNumberSuffix(const std::string& name)
{
    // Only the last underscore counts: "Lead_12" gives "Lead", "Pad_1_2" gives "Pad_1", and
    // "Lead_x" stays as it is.
    const auto underscore = name.rfind('_');
    if (underscore == std::string::npos)
        return name;
    const std::string tail = name.substr(underscore + 1);
    const char* start = tail.c_str();
    char* end = nullptr;
    // strtol sets errno only on failure, so an older ERANGE would otherwise be taken for this
    // call's.
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    // strtol accepts leading blanks and a sign; at least one digit must have been read.
    bool digits = false;
    for (const char* c = start; c < end; ++c)
        digits = digits || (*c >= '0' && *c <= '9');
    if (!digits || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return name;
    return name.substr(0, underscore);
}

namespace {
// The stripped text when it is free, else the text passed in with "_1", "_2", ...
template <class IsUsed>
std::string MakeUnique(const std::string& text, IsUsed isUsed)
{
    // The number is dropped even when the text itself is free: "Lead_2" becomes "Lead" if no
    // "Lead" exists.
    std::string candidate = PresetList::StripNumberSuffix(text);
    // Numbers are added to the full text, not the stripped one: "Lead_2" with "Lead" taken gives
    // "Lead_2_1".
    for (unsigned n = 1; isUsed(candidate); ++n)
        candidate = text + "_" + std::to_string(n);
    return candidate;
}
} // namespace

std::string PresetList::MakeUniqueName(const std::string& name) const
{
    return MakeUnique(name, [this](const std::string& n) { return IsNameUsed(n); });
}

std::string PresetList::MakeUniqueBankName(const std::string& bank) const
{
    return MakeUnique(bank, [this](const std::string& b) { return IsBankUsed(b); });
}

PresetDataId PresetList::Duplicate(const PresetDataId& source)
{
    const std::string newName = MakeUniqueName(source.mName);
    auto it = FindByBankAndName(source.mBank, source.mName);
    // A missing source adds nothing and returns a default id with empty name and bank.
    if (it == mPresets.end())
        return PresetDataId();
    // Copied out before push_back, which may move the elements and leave the iterator dangling.
    PresetData copy = *it;
    copy.mId.mName = newName;
    mPresets.push_back(copy);
    return copy.mId;
}

PresetList::const_iterator PresetList::GetNext(const PresetData& preset) const
{
    auto it = std::find(mPresets.begin(), mPresets.end(), preset);
    if (it == mPresets.end())
        return mPresets.end();
    return it + 1;
}

PresetList::const_iterator PresetList::GetPrevious(const PresetData& preset) const
{
    auto it = std::find(mPresets.begin(), mPresets.end(), preset);
    // The first preset has none before it, and in an empty list begin() equals end(); both cases
    // return end().
    if (it == mPresets.begin())
        return mPresets.end();
    return it - 1;
}

void PresetList::Sort(bool byName)
{
    // Names alone decide here, so presets with the same name in different banks come in no fixed
    // order, as std::sort is not stable.
    if (byName)
        std::sort(mPresets.begin(), mPresets.end(),
                  [](const PresetData& a, const PresetData& b) { return a.mId.mName < b.mId.mName; });
    else
        std::sort(mPresets.begin(), mPresets.end(),
                  [](const PresetData& a, const PresetData& b) { return a.mId < b.mId; });
    LogAll();
}

void PresetList::LogAll() const
{
    CLog* log = CLog::GetInstance();
    for (const auto& p : mPresets)
        log->Info("preset", p.mId.ToString());
}

std::vector<std::string> PresetList::ListFiles(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> files;
    const fs::path dir(folder);
    if (!fs::is_directory(dir))
        return files;
    try {
        for (fs::directory_iterator it(dir), end; it != end; ++it) {
            boost::system::error_code ec;
            if (!fs::is_regular_file(it->path(), ec))
                continue;
            // extension() includes the dot and case counts, so ".zip" matches "a.zip" but not
            // "a.ZIP".
            if (!extension.empty() && it->path().extension().string() != extension)
                continue;
            files.push_back(it->path().string());
        }
    } catch (const std::exception&) {
        // Files found before the failure are still returned.
        CLog::GetInstance()->Error("gui", "PresetList.cpp", ':', __LINE__,
                                   " [ Tessoly::JuceTessolyLib::PresetList::ListFiles ] ",
                                   "an error occured while trying to iter through the path: ", folder);
    }
    return files;
}

} // namespace Tessoly::JuceTessolyLib
