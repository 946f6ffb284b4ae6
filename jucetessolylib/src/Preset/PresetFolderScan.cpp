#include "jucetessolylib/src/Preset/PresetFolderScan.h"

#include "basictools/CLog.h"
#include "jucetessolylib/src/Preset/PresetArchive.h"
#include "jucetessolylib/src/Preset/PresetNames.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <vector>

namespace fs = boost::filesystem;

namespace Tessoly::JuceTessolyLib {

namespace {

std::vector<fs::path> Entries(const fs::path& folder, bool directories) {
    std::vector<fs::path> out;
    for (fs::directory_iterator it(folder), end; it != end; ++it) {
        boost::system::error_code ec;
        const bool match = directories ? fs::is_directory(it->path(), ec) : fs::is_regular_file(it->path(), ec);
        if (match)
            out.push_back(it->path());
    }
    return out;
}

std::string NameWithoutLastExtension(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

} // namespace

void CollectPresetsFromFiles(const std::string& root, PresetList& list) {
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
            std::ifstream in(file.string(), std::ios::binary);
            if (!in.is_open())
                throw std::runtime_error("cannot open");
            ReadPresetFromStream(preset, in);
            preset.mId.mName = name;
            preset.mId.mBank = bank;
            log->Info("preset", "+ preset ", name, " in bank ", bank, " from file ", file.string());
            list.Add(preset);
        } catch (const std::exception&) {
            log->Error("preset", "Invalid preset : could not read data ", bank, " ", name);
        }
    }
}

namespace {
template <class Field>
std::set<std::string> Collect(const PresetList& list, bool userOnly, Field field) {
    std::set<std::string> out;
    for (const auto& p : list)
        if (!userOnly || !p.mId.mIsFactory)
            out.insert(field(p.mId));
    return out;
}
} // namespace

std::set<std::string> GetPresetBanks(const PresetList& list, bool userOnly) {
    return Collect(list, userOnly, [](const PresetDataId& id) { return id.mBank; });
}

std::set<std::string> GetPresetTypes(const PresetList& list, bool userOnly) {
    return Collect(list, userOnly, [](const PresetDataId& id) { return id.mType; });
}

std::set<std::string> GetPresetNames(const PresetList& list, bool userOnly) {
    return Collect(list, userOnly, [](const PresetDataId& id) { return id.mName; });
}

} // namespace Tessoly::JuceTessolyLib
