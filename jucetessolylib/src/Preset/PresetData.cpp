/*
 * Compares presets, builds their file paths, and saves or deletes their files. Save writes the
 * archive to a temporary file, reads it back, compares the result with this preset through
 * operator== and only then renames it to the real name, so a failure on the way leaves an older
 * file as it was. Save and FilePath each put the path together, and Delete goes by FilePath, so
 * the two must stay alike.
 */
#include "jucetessolylib/src/Preset/PresetData.h"

#include "basictools/CLog.h"
#include "basictools/RegularFile.h"
#include "jucetessolylib/src/Preset/PresetArchive.h"
#include "jucetessolylib/src/Preset/PresetNames.h"

#include <boost/filesystem.hpp>

#include <sstream>

#include <unistd.h>

namespace fs = boost::filesystem;

namespace Tessoly::JuceTessolyLib {

std::string PresetData::ToStringWithSingles() const
{
    std::string text = ToString();
    for (const auto& single : mSingles)
        text += "\n Single - " + single.ToString();
    return text;
}

bool PresetData::operator==(const PresetData& other) const
{
    if (mExtraFlag != other.mExtraFlag || mKind != other.mKind || !(mId == other.mId))
        return false;
    if (mExtraByte1 != other.mExtraByte1 || mExtraByte2 != other.mExtraByte2 || mExtraByte3 != other.mExtraByte3)
        return false;
    // Equal sizes are needed before the walk below, which advances both maps but tests only the
    // first for its end.
    if (mHostValues.size() != other.mHostValues.size() || mInternalValues.size() != other.mInternalValues.size() ||
        mSingles.size() != other.mSingles.size())
        return false;
    // Values must match exactly, with no tolerance; Save counts on the text archive giving back
    // the same float.
    for (auto a = mHostValues.begin(), b = other.mHostValues.begin(); a != mHostValues.end(); ++a, ++b)
        if (a->first != b->first || !(a->second == b->second))
            return false;
    return mInternalValues == other.mInternalValues && mSingles == other.mSingles;
}

// Kind and type are not in the path, so presets that differ only in these share one file. A user
// preset "Deep" in bank "Bass" below "/p" gives "/p/User/Bass/Deep".
std::string PresetData::FilePath(const std::string& root) const
{
    return root + "/" + (mId.mIsFactory ? kFactoryFolderName : kUserFolderName) + "/" + mId.mBank + "/" + mId.mName;
}

bool PresetData::Save(const std::string& root) const
{
    CLog* log = CLog::GetInstance();
    if (mId.mBank.empty() || mId.mName.empty()) {
        log->Error("preset", "can not save a preset that has no bank nor preset name : ", ToString());
        return false;
    }
    // Bank and name become parts of the path, so both are checked before any folder or file is
    // touched.
    if (!PresetNames::IsSafeComponent(mId.mBank) || !PresetNames::IsSafeComponent(mId.mName)) {
        log->Error("preset", "can not save a preset whose bank or name is not a valid file name : ", ToString());
        return false;
    }
    const std::string folder =
        root + "/" + (mId.mIsFactory ? kFactoryFolderName : kUserFolderName) + "/" + mId.mBank + "/";
    const std::string file = folder + mId.mName;
    // The temporary name starts with a dot, so a folder scan never lists it.
    const std::string temp = folder + "." + mId.mName + ".saving";

    boost::system::error_code ec;
    if (fs::exists(fs::path(file), ec))
        log->Error("preset", "The file exist but will be erased ", fs::path(file));
    // The result is not tested here: without the folder, opening the temporary file fails next.
    fs::create_directories(fs::path(folder), ec);

    {
        const int fd = OpenRegularFile(temp, FileAccess::kWrite);
        if (fd < 0) {
            log->Error("preset", "could not reopen preset for save for error checking permissions: ", file);
            return false;
        }
        ::close(fd);
        log->Notice("preset", "save preset to file : ", file);
        bool written = true;
        try {
            std::ostringstream out;
            WritePresetToStream(out, *this);
            written = !out.fail() && WriteRegularFile(temp, out.str());
        } catch (const std::exception&) {
            written = false;
        }
        if (!written) {
            log->Error("preset", "error while writing preset ", ToString());
            fs::remove(fs::path(temp), ec);
            return false;
        }
    }

    bool same = false;
    {
        std::string text;
        if (!ReadRegularFile(temp, text, kMaxPresetFileBytes)) {
            log->Error("preset", "could not reopen preset after save for error checking: ", file);
            fs::remove(fs::path(temp), ec);
            return false;
        }
        // A parse error counts as a mismatch, so either way the temporary file is removed and
        // false is returned.
        try {
            PresetData check;
            std::istringstream in(text);
            ReadPresetFromStream(check, in);
            same = check == *this;
        } catch (const std::exception&) {
            same = false;
        }
    }
    if (!same) {
        log->Error("preset", "error while writing preset ", ToString());
        fs::remove(fs::path(temp), ec);
        return false;
    }
    // Temporary and final file share a folder, so this replaces an older preset in one step.
    fs::rename(fs::path(temp), fs::path(file), ec);
    if (ec) {
        log->Error("preset", "error while writing preset ", ToString(), " : ", ec.message());
        fs::remove(fs::path(temp), ec);
        return false;
    }
    return true;
}

// Removes the file only; the bank folder stays, and a PresetList that holds the preset is not
// changed.
bool PresetData::Delete(const std::string& root) const
{
    CLog* log = CLog::GetInstance();
    if (mId.mBank.empty() || mId.mName.empty()) {
        log->Error("preset", "can not delete a preset that has no bank nor preset name : ", ToString());
        return false;
    }
    if (!PresetNames::IsSafeComponent(mId.mBank) || !PresetNames::IsSafeComponent(mId.mName)) {
        log->Error("preset", "can not delete a preset whose bank or name is not a valid file name : ", ToString());
        return false;
    }
    const fs::path file(FilePath(root));
    boost::system::error_code ec;
    if (!fs::exists(file, ec)) {
        log->Error("preset", "The file does not exist : ", ToString());
        return false;
    }
    // remove returns false without an error when the file vanished after the test above, so both
    // results are looked at.
    if (!fs::remove(file, ec) || ec) {
        log->Error("preset", "could not delete the preset file ", file);
        return false;
    }
    log->Error("preset", "File deleted : ", file);
    return true;
}

} // namespace Tessoly::JuceTessolyLib
