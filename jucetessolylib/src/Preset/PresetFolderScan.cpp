/*
 * Fills a preset list from disk and derives sets of banks, types and names from a finished list.
 * The scan first gathers the paths of the files two folders below the root, then reads them one by
 * one, so a file that fails is logged and skipped while the rest go on. Bank and name come from
 * where the file lies, type and factory flag from its content.
 */
#include "jucetessolylib/src/Preset/PresetFolderScan.h"

#include "basictools/CLog.h"
#include "basictools/RegularFile.h"
#include "jucetessolylib/src/Preset/PresetArchive.h"
#include "jucetessolylib/src/Preset/PresetNames.h"

#include <boost/filesystem.hpp>

#include <sstream>
#include <vector>

namespace fs = boost::filesystem;

namespace Tessoly::JuceTessolyLib {

namespace {

// The folders or regular files in `folder`. A folder that cannot be listed (or stops being listable
// half-way) is skipped with a warning: the presets of every other folder stay listed.
std::vector<fs::path> Entries(const fs::path& folder, bool directories)
{
    std::vector<fs::path> out;
    boost::system::error_code ec;
    fs::directory_iterator it(folder, ec);
    // The increment with an error code ends the loop instead of throwing; ec is tested after it.
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec: an entry whose type cannot be read is passed over without giving up
        // the folder.
        boost::system::error_code typeError;
        const bool match =
            directories ? fs::is_directory(it->path(), typeError) : fs::is_regular_file(it->path(), typeError);
        if (match)
            out.push_back(it->path());
    }
    if (ec) {
        CLog::GetInstance()->Warning("preset", "preset folder skipped, it cannot be read : ", folder.string(), " : ",
                                     ec.message());
        // Drops what was listed before the failure, so a folder counts whole or not at all.
        out.clear();
    }
    return out;
}

std::string NameWithoutLastExtension(const std::string& fileName)
{
    // Only the last dot counts: "Lead.preset" gives "Lead" and "a.b.c" gives "a.b".
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

} // namespace

// Appends to the list without clearing or sorting it, so scanning twice lists each preset twice.
void CollectPresetsFromFiles(const std::string& root, PresetList& list)
{
    const fs::path rootPath(root);
    boost::system::error_code ec;
    if (!fs::is_directory(rootPath, ec))
        return;

    std::vector<fs::path> files;
    for (const auto& origin : Entries(rootPath, true))
        for (const auto& bank : Entries(origin, true))
            for (const auto& file : Entries(bank, false))
                files.push_back(file);

    if (list.Capacity() < files.size())
        list.Reserve(files.size());

    CLog* log = CLog::GetInstance();
    for (const auto& file : files) {
        const std::string fileName = file.filename().string();
        const std::string name = NameWithoutLastExtension(fileName);
        const std::string bank = file.parent_path().filename().string();
        // Hidden files (our own temporaries among them) and names that cannot be saved again
        // are not presets.
        if (fileName.front() == '.' || !PresetNames::IsSafeComponent(name) || !PresetNames::IsSafeComponent(bank)) {
            log->Warning("preset", "Invalid preset : not a valid preset file name ", bank, " ", fileName);
            continue;
        }
        try {
            PresetData preset;
            std::string text;
            std::string error;
            // Turned into an exception so that read and parse failures share the log line below.
            if (!ReadRegularFile(file.string(), text, kMaxPresetFileBytes, &error))
                throw std::runtime_error(error);
            std::istringstream in(text);
            ReadPresetFromStream(preset, in);
            // Overrides the stored name and bank, so a file renamed or moved on disk is listed
            // under its present place.
            preset.mId.mName = name;
            preset.mId.mBank = bank;
            log->Info("preset", "+ preset ", name, " in bank ", bank, " from file ", file.string());
            list.Add(preset);
        } catch (const std::exception& e) {
            log->Error("preset", "Invalid preset : could not read data ", bank, " ", name, " : ", e.what());
        }
    }
}

namespace {
template <class Field>
std::set<std::string> Collect(const PresetList& list, bool userOnly, Field field)
{
    // The set drops duplicates and keeps the texts in byte-wise order.
    std::set<std::string> out;
    for (const auto& p : list)
        if (!userOnly || !p.mId.mIsFactory)
            out.insert(field(p.mId));
    return out;
}
} // namespace

std::set<std::string> GetPresetBanks(const PresetList& list, bool userOnly)
{
    return Collect(list, userOnly, [](const PresetDataId& id) { return id.mBank; });
}

std::set<std::string> GetPresetTypes(const PresetList& list, bool userOnly)
{
    return Collect(list, userOnly, [](const PresetDataId& id) { return id.mType; });
}

std::set<std::string> GetPresetNames(const PresetList& list, bool userOnly)
{
    return Collect(list, userOnly, [](const PresetDataId& id) { return id.mName; });
}

} // namespace Tessoly::JuceTessolyLib
