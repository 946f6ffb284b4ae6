#pragma once
// The named MIDI controller configurations of the plug-in and the current one, read from and
// written to "plugin.prefmidi.xml". A file is taken whole or not at all: a broken or
// inconsistent file is logged and changes nothing.
#include "wrapperlib/src/Midi/MidiAssignmentConfig.h"

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

class MidiConfigManager {
public:
    // Says whether a parameter id read from a file names a parameter that may be assigned.
    using ParamIdValidator = std::function<bool(int32_t paramId)>;

    MidiConfigManager();
    virtual ~MidiConfigManager();

    virtual void RemoveMIDIConfig(const std::string& name);
    // Adds a copy, or replaces the configuration found under name (the copy keeps its own name).
    virtual void SetMIDIConfig(const std::string& name, const MidiAssignmentConfig& config);
    virtual bool HasMIDIConfig(const std::string& name) const;
    // The configuration of that name, else the all-zero fallback.
    virtual const MidiAssignmentConfig& GetMIDIConfig(const std::string& name) const;
    virtual std::vector<std::string> GetMIDIConfigNames() const;
    virtual int32_t GetMIDIConfigCount() const;
    virtual const MidiAssignmentConfig& GetCurrentMIDIConfig() const;
    virtual const std::string& GetCurrentMIDIConfigName() const;
    // Empty when no configuration has that name.
    virtual void SetCurrentMIDIConfigName(const std::string& name);
    // Writes every configuration (or only the one named by filter) atomically; a file that
    // already holds exactly that text is left untouched. False (logged) on failure.
    virtual bool SaveMIDIConfigs(const std::string& path, const std::string& nameFilter);
    // Merges the file's configurations and takes its current one. False (logged, nothing
    // changed) for a missing, unreadable or inconsistent file.
    virtual bool LoadMIDIConfigs(const std::string& path);
    // Writes one configuration into the file at path, or takes it out when this manager no
    // longer has it, and keeps every other configuration the file holds (read, merge, atomic
    // replace, under a lock beside the file), so instances sharing the file lose nothing of
    // each other's. The file's current name becomes this manager's. False (logged) on failure.
    bool MergeMIDIConfigIntoFile(const std::string& path, const std::string& name);
    virtual int32_t FindMIDIConfig(const std::string& name) const;

    void SetParamIdValidator(ParamIdValidator validator) { mValidator = std::move(validator); }

    // The file's text for the current configurations (what SaveMIDIConfigs writes).
    std::string BuildMIDIConfigsText(const std::string& nameFilter) const;

private:
    // Each configuration with the name the file gives it (lookups use that name).
    using NamedConfigs = std::vector<std::pair<std::string, MidiAssignmentConfig>>;
    bool BuildDocument(const std::string& nameFilter, std::unique_ptr<rapidxml::xml_document<char>>& document) const;
    static bool BuildDocumentOf(const std::string& current, const std::vector<const MidiAssignmentConfig*>& configs,
                                std::unique_ptr<rapidxml::xml_document<char>>& document);
    bool ParseFile(const std::string& path, NamedConfigs& configs, std::string& current) const;

    MidiAssignmentConfig mFallback;
    std::string mCurrentName;
    std::list<MidiAssignmentConfig> mConfigs;
    ParamIdValidator mValidator;
};

} // namespace WrapperLib
} // namespace Tessoly
