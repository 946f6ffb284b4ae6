/*
 * Supplies preset tests with a fixed parameter table, a value store behind IParametersModifier and
 * helpers for folders on disk. DeclareParameters fills the shared descriptor table, and the id
 * constants depend on the order in which it adds entries. FakeParameters keeps host values as
 * floats and internal values as raw bytes, whatever the table declares. Snapshots taken before and
 * after an operation show which files it changed.
 */
#pragma once
// A small parameter world for the preset tests: a few host-visible and internal descriptors
// and an IParametersModifier that keeps values in maps and records who set them.
#include "wrapperlib/src/Params/IParametersModifier.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <boost/filesystem.hpp>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace PresetTestSupport {

using namespace Tessoly::WrapperLib;

// Host ids 0..3, internal ids 0x80000000 | 0..1.
inline void DeclareParameters()
{
    // The descriptor table is shared by the whole process, so a second call must not append the
    // same entries again.
    static bool done = false;
    if (done)
        return;
    done = true;
    auto* d = ParameterDescriptors::GetInstance();
    auto host = [&](const char* name, uint32_t flags, int32_t single, float defaultValue) {
        ParameterDescriptor p;
        p.mName = name;
        p.mStorageFlags = flags;
        p.mSingleId = single;
        p.mDefaultValNorm = defaultValue;
        d->AddVstDescriptor(p, false);
    };
    host("Drive", kSavedInState | kSavedInPreset, -1, 0.25f);
    // The only entry without kSavedInPreset, so it tells preset content from state content.
    host("Volume", kSavedInState, -1, 0.5f);
    host("Upper", kSavedInState | kSavedInPreset, 0, 0.75f);
    host("Lower", kSavedInState | kSavedInPreset, 1, 0.125f);
    ParameterDescriptor f;
    f.mName = "Tuning";
    f.mDataType = ParameterDescriptors::kDataTypeFloat;
    f.mStorageFlags = kSavedInState | kSavedInPreset;
    d->AddInternalDescriptor(f);
    ParameterDescriptor t;
    t.mName = "Label";
    t.mDataType = ParameterDescriptors::kDataTypeData;
    t.mDataSize = 32;
    t.mStorageFlags = kSavedInState | kSavedInPreset;
    d->AddInternalDescriptor(t);
}

// Tied to the order of the declarations above: moving one there means renumbering here.
constexpr uint32_t kDrive = 0, kVolume = 1, kUpper = 2, kLower = 3;
constexpr uint32_t kTuning = InternalParamIds::kInternalFlag | 0, kLabel = InternalParamIds::kInternalFlag | 1;

class FakeParameters : public IParametersModifier {
public:
    // Looks before indexing, since operator[] would insert a zero for an unknown id.
    float GetVstValue(uint32_t id) override { return mHost.count(id) ? mHost[id] : -1.f; }
    bool SetVstValue(uint32_t id, float value, int32_t notifyType) override
    {
        mHost[id] = value;
        mOrigins.push_back(notifyType);
        return true;
    }
    bool GetInternalValue(uint32_t id, ParamValue& value) override
    {
        auto it = mInternal.find(id);
        if (it == mInternal.end())
            return false;
        // The declared type is not consulted: kTuning is a float and every other id is data.
        const bool isFloat = id == kTuning;
        return value.Set(it->second.data(), isFloat ? ParamValue::kTypeFloat : ParamValue::kTypeData,
                         it->second.size());
    }
    bool SetInternalValue(uint32_t id, uint32_t size, const void* data, int32_t notifyType) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Copies the bytes and replaces the old value with its length. A size of 0 leaves an empty
        // entry that GetInternalValue still finds.
        mInternal[id].assign(bytes, bytes + size);
        mOrigins.push_back(notifyType);
        return true;
    }
    float Tuning()
    {
        float v = 0;
        // Needs a four-byte Tuning value set beforehand, for instance by SetTuning.
        std::memcpy(&v, mInternal[kTuning].data(), 4);
        return v;
    }
    // Takes the normal path, so it also adds a 0 to mOrigins.
    void SetTuning(float v) { SetInternalValue(kTuning, 4, &v, 0); }

    std::map<uint32_t, float> mHost;
    std::map<uint32_t, std::vector<uint8_t>> mInternal;
    // Host and internal sets share this list in call order, without their ids; setting an equal
    // value again adds another entry.
    std::vector<int32_t> mOrigins;
};

inline std::string TempRoot(const std::string& tag)
{
    namespace fs = boost::filesystem;
    // Each % becomes a random hex digit, so tests running side by side get separate folders.
    // Removing the folder is left to the caller.
    const fs::path p = fs::temp_directory_path() / fs::unique_path("zem_" + tag + "_%%%%%%%%");
    fs::create_directories(p);
    return p.string();
}

// Every regular file below `root` with its bytes: the "hash" of a tree, compared whole.
inline std::map<std::string, std::string> Snapshot(const std::string& root)
{
    namespace fs = boost::filesystem;
    std::map<std::string, std::string> files;
    // A missing root gives the same empty map as a tree without files; the iterator would throw on
    // it.
    if (!fs::exists(root))
        return files;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        // Directories are left out, so adding or removing an empty one does not change the result.
        if (!fs::is_regular_file(it->path()))
            continue;
        std::ifstream in(it->path().string(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Keys are relative to root, so equal trees in different places compare equal:
        // root/a/b.xml is stored as a/b.xml.
        files[fs::relative(it->path(), root).string()] = bytes.str();
    }
    return files;
}

} // namespace PresetTestSupport
