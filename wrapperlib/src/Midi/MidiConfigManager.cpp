/*
 * Keeps named MIDI configurations in a list, with the current one held as a name that is looked up
 * on use, and converts them to and from XML. Writing goes through BuildDocumentOf to a text that
 * is compared with the file before it is replaced. Reading goes through ParseFile into local
 * results, and LoadMIDIConfigs applies them once the whole file has been accepted.
 * MergeMIDIConfigIntoFile joins both paths under a file lock. Writer and reader have to agree on
 * what is valid, since one unacceptable assignment makes the reader refuse the entire file.
 */
#include "wrapperlib/src/Midi/MidiConfigManager.h"

#include "basictools/CLog.h"
#include "basictools/RegularFile.h"
#include "basictools/StringTools.h"
#include "basictools/xml_tools.h"

#include <rapidxml/rapidxml_print.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Tessoly {
namespace WrapperLib {

namespace {

constexpr const char* kRootDefault = "defaultmidiconfig";
constexpr const char* kNodeConfig = "midiconfig";
constexpr const char* kNodeAssignment = "assignment";

// A whole attribute as a decimal integer; false when absent or not exactly a number.
bool ReadInt(const XmlNode* node, const char* name, int64_t& value)
{
    const XmlAttribute* a = node->first_attribute(name);
    if (a == nullptr)
        return false;
    const char* begin = a->value();
    const char* end = begin + a->value_size();
    // from_chars takes no leading space or plus sign and reports overflow, and the end test
    // refuses trailing text such as "12a".
    const auto r = std::from_chars(begin, end, value);
    return r.ec == std::errc() && r.ptr == end;
}

// A float attribute read without the process locale; `fallback` when absent, false when not a number.
bool ReadFloat(const XmlNode* node, const char* name, float fallback, float& value)
{
    const XmlAttribute* a = node->first_attribute(name);
    if (a == nullptr) {
        value = fallback;
        return true;
    }
    const char* begin = a->value();
    const char* end = begin + a->value_size();
    // from_chars does not accept a leading plus sign.
    if (begin != end && *begin == '+')
        ++begin;
    // from_chars also accepts "inf" and "nan", hence the finite test.
    const auto r = std::from_chars(begin, end, value);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// The text of a regular file (a FIFO or device in its place counts as absent, with an error).
std::string ReadFileText(const std::string& path, bool& exists)
{
    std::string text;
    std::string error;
    exists = ReadRegularFile(path, text, kMaxXmlFileBytes, &error);
    if (!exists && ::access(path.c_str(), F_OK) == 0)
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, " midi configuration file refused: ", error);
    return text;
}

} // namespace

MidiConfigManager::MidiConfigManager() = default;
MidiConfigManager::~MidiConfigManager() = default;

int32_t MidiConfigManager::FindMIDIConfig(const std::string& name) const
{
    int32_t index = 0;
    for (const MidiAssignmentConfig& c : mConfigs) {
        if (c.NameEquals(name))
            return index;
        ++index;
    }
    return -1;
}

bool MidiConfigManager::HasMIDIConfig(const std::string& name) const { return FindMIDIConfig(name) != -1; }

// The reference points into the list, so it survives additions and removals of other
// configurations but not the removal of its own, and SetMIDIConfig changes the content behind it.
const MidiAssignmentConfig& MidiConfigManager::GetMIDIConfig(const std::string& name) const
{
    for (const MidiAssignmentConfig& c : mConfigs)
        if (c.NameEquals(name))
            return c;
    return mFallback;
}

std::vector<std::string> MidiConfigManager::GetMIDIConfigNames() const
{
    std::vector<std::string> names;
    for (const MidiAssignmentConfig& c : mConfigs)
        names.push_back(c.GetName());
    return names;
}

int32_t MidiConfigManager::GetMIDIConfigCount() const { return static_cast<int32_t>(mConfigs.size()); }

const MidiAssignmentConfig& MidiConfigManager::GetCurrentMIDIConfig() const { return GetMIDIConfig(mCurrentName); }

const std::string& MidiConfigManager::GetCurrentMIDIConfigName() const { return mCurrentName; }

void MidiConfigManager::SetCurrentMIDIConfigName(const std::string& name)
{
    mCurrentName = HasMIDIConfig(name) ? name : std::string();
}

void MidiConfigManager::SetMIDIConfig(const std::string& name, const MidiAssignmentConfig& config)
{
    for (MidiAssignmentConfig& c : mConfigs)
        if (c.NameEquals(name)) {
            // Replacing in place keeps the list order, and so the order in the file. The copy
            // brings its own name: storing a configuration named B under A leaves it reachable as
            // B only.
            c = config;
            return;
        }
    mConfigs.push_back(config);
}

void MidiConfigManager::RemoveMIDIConfig(const std::string& name)
{
    auto it = mConfigs.begin();
    while (it != mConfigs.end() && !it->NameEquals(name))
        ++it;
    if (it == mConfigs.end())
        return;
    // erase returns the following element, which becomes current if the removed one was: with A,
    // B, C and B current, removing B selects C.
    it = mConfigs.erase(it);
    if (mCurrentName == name && it != mConfigs.end())
        mCurrentName = it->GetName();
}

bool MidiConfigManager::BuildDocument(const std::string& nameFilter, XmlDocumentHandle& document) const
{
    std::vector<const MidiAssignmentConfig*> configs;
    for (const MidiAssignmentConfig& c : mConfigs)
        if (nameFilter.empty() || c.NameEquals(nameFilter))
            configs.push_back(&c);
    return BuildDocumentOf(mCurrentName, configs, document);
}

// Takes the configurations as pointers so that it can write either this manager's list or the
// merged content of a file. The fixed order, channel by channel, makes equal configurations give
// equal text, which the unchanged-file tests rely on.
bool MidiConfigManager::BuildDocumentOf(const std::string& current,
                                        const std::vector<const MidiAssignmentConfig*>& configs,
                                        XmlDocumentHandle& document)
{
    document.reset(new XmlDocument());
    XmlNode* root = CreateXMLRootNode(document);
    if (root == nullptr)
        return false;
    AppendXmlNode(document, kRootDefault, root, "name", current);
    for (const MidiAssignmentConfig* c : configs) {
        XmlNode* node = AppendXmlNode(document, kNodeConfig, root, "name", c->GetName());
        for (int32_t ch = 0; ch < kNbChannels; ++ch)
            for (int32_t cc = 0; cc < kNbControllersPerChannel; ++cc) {
                const MidiAssignment& e = c->GetEntryAt(cc + ch * kNbControllersPerChannel);
                // An entry holding -1 must not be written, as ParseFile refuses a file with a
                // negative parameter id. A cleared entry is left out too, so its remembered range
                // does not survive a save and load.
                if (!e.mAssigned || e.mParamId == -1)
                    continue;
                // The range goes out normalised: 64 is written as 0.503937, and ToMidiValue turns
                // that back into 64.
                AppendXmlNode(document, kNodeAssignment, node, "controller", std::to_string(cc), "channel",
                              std::to_string(ch), "paramid", std::to_string(e.mParamId), "min",
                              FloatToString(c->GetMin(cc, ch)), "max", FloatToString(c->GetMax(cc, ch)), "isrelative",
                              e.mRelative == 1 ? "1" : "0");
            }
    }
    return true;
}

std::string MidiConfigManager::BuildMIDIConfigsText(const std::string& nameFilter) const
{
    XmlDocumentHandle document;
    std::string text;
    if (BuildDocument(nameFilter, document))
        rapidxml::print(std::back_inserter(text), *document, 0);
    return text;
}

// Replaces the whole content of the file: with a filter, the result holds that one configuration,
// whereas MergeMIDIConfigIntoFile keeps the others.
bool MidiConfigManager::SaveMIDIConfigs(const std::string& path, const std::string& nameFilter)
{
    XmlDocumentHandle document;
    if (!BuildDocument(nameFilter, document)) {
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, " Error on opening XML document.");
        return false;
    }
    std::string text;
    rapidxml::print(std::back_inserter(text), *document, 0);
    bool exists = false;
    if (ReadFileText(path, exists) == text && exists)
        return true; // unchanged: leave the user's file alone
    if (!SaveXMLFile(path, document)) {
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, " Failed to save midi config pref on file ", path);
        return false;
    }
    return true;
}

bool MidiConfigManager::MergeMIDIConfigIntoFile(const std::string& path, const std::string& name)
{
    // The user's folder is made on its first write; a read-only one fails at the lock below.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // Other instances merge into the same file: the lock spans read to replace.
    const std::string lockPath = path + ".lock";
    // The lock is a file of its own because saving replaces the data file, and a lock on the
    // replaced file would not stop the next opener. It stays on disk for the same reason.
    // O_CLOEXEC keeps a child process from inheriting the descriptor, which would prolong the
    // lock.
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "could not lock the midi configurations at ", lockPath);
        if (lock >= 0)
            ::close(lock);
        return false;
    }
    NamedConfigs onDisk;
    std::string fileCurrent;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !ParseFile(path, onDisk, fileCurrent)) {
        // Nothing to keep from a broken file: it is replaced by this configuration alone.
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "broken midi configurations replaced: ", path);
        // ParseFile may have added configurations before it failed.
        onDisk.clear();
    }
    const int32_t ours = FindMIDIConfig(name);
    auto it = std::find_if(onDisk.begin(), onDisk.end(), [&](const auto& c) { return c.second.NameEquals(name); });
    // Absence from this manager means the configuration was deleted. With A and B in the file and
    // only B here, merging A leaves B, while merging B replaces B in place and keeps A.
    if (ours < 0) {
        if (it != onDisk.end())
            onDisk.erase(it);
    } else if (it != onDisk.end()) {
        it->second = GetMIDIConfig(name);
    } else {
        onDisk.emplace_back(name, GetMIDIConfig(name));
    }
    // Pointers are taken only now, since an insertion or erasure in the vector could move its
    // elements.
    std::vector<const MidiAssignmentConfig*> configs;
    for (const auto& c : onDisk)
        configs.push_back(&c.second);
    XmlDocumentHandle document;
    bool ok = BuildDocumentOf(mCurrentName, configs, document);
    std::string text;
    if (ok)
        rapidxml::print(std::back_inserter(text), *document, 0);
    bool exists = false;
    const bool unchanged = ok && ReadFileText(path, exists) == text && exists;
    ok = ok && (unchanged || SaveXMLFile(path, document));
    if (!ok)
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, " Failed to save midi config pref on file ", path);
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return ok;
}

// Fills configs as it goes, so after a false return the caller must discard what is there. The
// manager itself is not touched.
bool MidiConfigManager::ParseFile(const std::string& path, NamedConfigs& configs, std::string& current) const
{
    XmlDocumentHandle document(new XmlDocument());
    // A rapidxml tree points into the text it was parsed from, so this buffer must live as long as
    // the nodes are read.
    std::string buffer;
    const XmlNode* root = nullptr;
    try {
        root = ReadXmlFileRoot(path, document, buffer);
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, " Error on reading XML file : ", path, " : ", e.what());
        return false;
    }
    if (root == nullptr) {
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION,
                                   " Error on opening XML file : filename_plug_prefmidi = ", path);
        return false;
    }
    for (const XmlNode* node = root->first_node(kNodeConfig); node != nullptr; node = node->next_sibling(kNodeConfig)) {
        const XmlAttribute* name = node->first_attribute("name");
        if (name == nullptr) {
            CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "Attribute (name) required not defined in ", path);
            return false;
        }
        MidiAssignmentConfig config;
        config.SetName(name->value());
        for (const XmlNode* a = node->first_node(kNodeAssignment); a != nullptr; a = a->next_sibling(kNodeAssignment)) {
            // Wide integers let the range checks run before narrowing. An absent isrelative means
            // an absolute controller, while an unreadable one refuses the file.
            int64_t controller = -1, channel = -1, paramId = -1, relative = 0;
            float minimum = 0.f, maximum = 1.f;
            const bool numbers = ReadInt(a, "controller", controller) && ReadInt(a, "channel", channel) &&
                                 ReadInt(a, "paramid", paramId) && ReadFloat(a, "min", 0.f, minimum) &&
                                 ReadFloat(a, "max", 1.f, maximum) &&
                                 (a->first_attribute("isrelative") == nullptr || ReadInt(a, "isrelative", relative));
            if (!numbers) {
                CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "malformed assignment in midi config \"",
                                           config.GetName(), "\" of ", path);
                return false;
            }
            // Clamping keeps a huge number out of range: 4294967303 cast directly to 32 bits would
            // typically become 7, a valid controller.
            if (MidiAssignmentConfig::GetControllerIndex(
                    static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(controller, INT32_MAX), INT32_MIN)),
                    static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(channel, INT32_MAX), INT32_MIN))) < 0) {
                CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "assignment out of the table (controller ",
                                           controller, ", channel ", channel, ") in ", path);
                return false;
            }
            // The bounds are tested before the cast, so the validator sees the number from the
            // file. Without a validator, any id from 0 up to INT32_MAX passes, and the emptiness
            // test is needed because calling an empty std::function throws.
            if (paramId < 0 || paramId > INT32_MAX || (mValidator && !mValidator(static_cast<int32_t>(paramId)))) {
                CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "assignment to unknown parameter ", paramId,
                                           " in ", path);
                return false;
            }
            const auto cc = static_cast<int32_t>(controller);
            const auto ch = static_cast<int32_t>(channel);
            // SetAssignment comes first because it resets the entry to absolute with the full
            // range. If the file names the same pair twice, the later assignment wins.
            config.SetAssignment(cc, ch, static_cast<int32_t>(paramId));
            config.SetRelative(cc, ch, relative == 1);
            config.SetMinMax(cc, ch, minimum, maximum);
        }
        configs.emplace_back(name->value(), config);
    }
    const XmlNode* def = root->first_node(kRootDefault);
    const XmlAttribute* defName = def != nullptr ? def->first_attribute("name") : nullptr;
    if (defName == nullptr) {
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION,
                                   def == nullptr ? "Node (defaultmidiconfig) required not defined "
                                                  : "Attribute (name) required not defined",
                                   " in ", path);
        return false;
    }
    current = defName->value();
    return true;
}

bool MidiConfigManager::LoadMIDIConfigs(const std::string& path)
{
    // Parsing into locals is what leaves the manager unchanged on failure. Configurations it holds
    // that the file lacks are kept.
    NamedConfigs configs;
    std::string current;
    if (!ParseFile(path, configs, current))
        return false;
    // Lookups go by the name as written; a name cut to 127 characters is not found again and
    // adds a copy.
    // Not through the virtual setter: reading a file is no change to write back.
    for (const auto& [name, config] : configs)
        MidiConfigManager::SetMIDIConfig(name, config);
    // Selected after the loop, because the name is accepted only once its configuration is in the
    // list.
    MidiConfigManager::SetCurrentMIDIConfigName(current);
    return true;
}

} // namespace WrapperLib
} // namespace Tessoly
