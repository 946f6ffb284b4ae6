/*
 * Builds the start failure messages and writes them to stderr. Both report functions pass their
 * finished text to Tell, which asks FirstTime whether the same text was already told.
 */
#include "wrapperlib/src/VST3/StartFailure.h"

#include "basictools/Resources.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace Tessoly::WrapperLib {

namespace {

// True the first time `text` is told in this module.
bool FirstTime(const std::string& text)
{
    static std::mutex mutex;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> lock(mutex);
    // insert reports false in second when the text is already in the set.
    return told.insert(text).second;
}

void Tell(const std::string& text)
{
    // The text goes through "%s" because a path may contain percent signs.
    if (FirstTime(text))
        std::fprintf(stderr, "%s", text.c_str());
}

} // namespace

void ReportMissingFile(const std::string& what, const std::string& fileName)
{
    std::string text = "Zem V: cannot start: " + what + " \"" + fileName + "\" was not found. Looked for:\n";
    const std::vector<std::string> folders = Resources::GetInstance()->GetSearchFolders();
    if (folders.empty())
        text += "  (nowhere: the module's own path or the data folder is unknown)\n";
    // Folder and name are joined as they are, so each folder has to bring its own trailing
    // separator.
    for (const std::string& folder : folders)
        text += "  " + folder + fileName + "\n";
    Tell(text);
}

void ReportUnloadableFile(const std::string& what, const std::string& path)
{
    Tell("Zem V: cannot start: " + what + " \"" + path +
         "\" could not be read or is not valid; the log (category \"description\") has the details.\n");
}

} // namespace Tessoly::WrapperLib
