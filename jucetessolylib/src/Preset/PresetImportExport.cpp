/*
 * Packs presets into one ZIP bank and unpacks such a bank, with the preset archive functions
 * handling each entry. Export builds the whole ZIP in memory before it writes to disk. Import
 * takes identities from the entry contents and ignores the entry names.
 */
#include "jucetessolylib/src/Preset/PresetImportExport.h"

#include "basictools/CLog.h"
#include "basictools/RegularFile.h"
#include "jucetessolylib/src/Preset/PresetArchive.h"
#include "ziptool/src/ZipFile.h"

#include <boost/filesystem.hpp>

#include <sstream>

namespace fs = boost::filesystem;

namespace Tessoly::JuceTessolyLib {

bool ExportPresetsToZip(const std::string& targetPath, const PresetList& presets)
{
    const fs::path target(targetPath);
    // symlink_status does not follow links, so a dangling link also counts as an existing target.
    if (fs::exists(fs::symlink_status(target))) {
        CLog::GetInstance()->Error("preset", "This file cannot be exported, it already exist: ", targetPath);
        return false;
    }
    zip::ZipFile archive;
    for (const auto& preset : presets) {
        std::stringstream text;
        WritePresetToStream(text, preset);
        // Nothing is on disk yet, so giving up here needs no cleanup.
        if (!archive.AddFile(preset.mId.mBank + "/" + preset.mId.mName, text))
            return false;
    }
    // Written beside the target and renamed, so a failed write leaves nothing behind.
    const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".exporting");
    {
        std::ostringstream out;
        archive.Write(out);
        std::string error;
        if (out.fail() || !WriteRegularFile(temp.string(), out.str(), &error)) {
            boost::system::error_code ec;
            // Something other than a regular file under the temporary name, such as a folder, is
            // left alone.
            if (fs::is_regular_file(temp, ec))
                fs::remove(temp, ec);
            CLog::GetInstance()->Error("preset", "could not write the bank archive ", targetPath, " ", error);
            return false;
        }
    }
    boost::system::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        CLog::GetInstance()->Error("preset", "could not write the bank archive ", targetPath);
        return false;
    }
    return true;
}

PresetList ImportPresetFile(const std::string& sourcePath)
{
    PresetList list;
    if (!fs::is_regular_file(fs::path(sourcePath))) {
        CLog::GetInstance()->Error("preset", "can only import regular files : ", sourcePath);
        return list;
    }
    zip::ZipFile archive;
    {
        std::string content;
        std::string error;
        if (!ReadRegularFile(sourcePath, content, kMaxBankFileBytes, &error)) {
            CLog::GetInstance()->Error("preset", "can not import ", error);
            return list;
        }
        std::istringstream in(content);
        archive.Read(in);
    }
    list.Reserve(archive.mDatas.size());
    for (const auto& entry : archive.mDatas) {
        std::istringstream in(entry.second);
        PresetData preset;
        // Not caught here: one bad entry ends the import and the presets read so far are lost,
        // unlike the folder scan, which skips bad files.
        ReadPresetFromStream(preset, in);
        list.Add(preset);
    }
    list.Sort(false);
    return list;
}

} // namespace Tessoly::JuceTessolyLib
