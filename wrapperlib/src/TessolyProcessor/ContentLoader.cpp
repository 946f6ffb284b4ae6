/*
 * Reads the XML description of processors, item lists and parameters, checks it, and hands the
 * result to the global descriptor registries. Load drives the steps in a fixed order: processors
 * and shared item lists come first because parameters refer to them by name. Blocks are expanded
 * recursively into flat lists of (id, descriptor) entries, with -1 for an id still to be assigned,
 * and each section's ids must then fill 0 to n-1. A bad description throws before Publish, so the
 * registries are only written once everything was read and checked.
 */
#include "wrapperlib/src/TessolyProcessor/ContentLoader.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "basictools/SharedConstants.h"
#include "basictools/math/IndexConversions.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/TessolyProcessor/ContentNumbers.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>

namespace Tessoly {
namespace WrapperLib {

namespace {

constexpr size_t kMaxItemTextLength = 256;
// Bounds that keep a broken description from asking for absurd amounts of memory.
constexpr int64_t kMaxItems = 65536;
constexpr int64_t kMaxDataSize = 1 << 20;
constexpr int64_t kMaxBlockCopies = 65536;
constexpr int64_t kMaxParamId = 1 << 20;

// A macro rather than a function, so that the exception carries the file and line of the check
// that failed.
#define CONTENT_THROW(message) throw CException((message), __FILE__, __LINE__)

// Built from pointer and length, because rapidxml does not terminate its strings in every parse
// mode. The copy also stays valid after the document is gone.
std::string Text(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

std::string NodeName(const XmlNode* node) { return std::string(node->name(), node->name_size()); }

// Callers pass the result straight to Text, which dereferences it, so a missing attribute has to
// be stopped by the check here.
const XmlAttribute* Required(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    TESSOLY_CHECK_REQUIRED_ATTRIBUTE(attribute, name);
    return attribute;
}

// "Osc1" and "Gain" give "Osc1_Gain"; when either side is empty the other is returned without an
// underscore.
std::string Prefixed(const std::string& prefix, const std::string& name)
{
    if (prefix.empty())
        return name;
    return name.empty() ? prefix : prefix + "_" + name;
}

// Comments and text between the tags are nodes too in rapidxml; only elements reach the callback.
template <class F>
void ForEachElement(const XmlNode* parent, F&& f)
{
    for (const XmlNode* child = parent->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            f(child);
}

struct ReservedParam {
    const char* mName;
    int32_t mController;
};
// Controllers 128 and 129 are the numbers VST3 gives to aftertouch and pitch bend, just past the 0
// to 127 of MIDI itself. Publish registers these pairs.
constexpr ReservedParam kReservedParams[] = {
    {"VST3_PitchBend", 129},  {"VST3_AfterTouch", 128},      {"VST3_CtrlSustainOnOff", 64},
    {"VST3_CtrlModWheel", 1}, {"VST3_CtrlAllNotesOff", 123}, {"VST3_CtrlAllSoundsOff", 120},
};

struct MandatoryParam {
    uint32_t mId;
    const char* mName;
};
// CheckMandatoryInternalParams compares these names exactly, so a change of spelling here must go
// with one in the description.
constexpr MandatoryParam kMandatoryParams[] = {
    {InternalParamIds::kParamIdMidiAssign, "MIDI Assign"},
    {InternalParamIds::kParamIdCurrentSelectedForMidiCC, "CurrentParamIdSelectedForMidiCCAssignment"},
    {InternalParamIds::kParamIdMidiChannel, "MIDI Channel"},
    {InternalParamIds::kParamIdMidiAssignmentChanged, "ParamIdMidiAssignmentChanged"},
    {InternalParamIds::kParamIdCPU, "CPU"},
};

// The steps of ContentLoader::ReadParam, in the order the description is read; each throws
// with the description's message on a bad attribute.

void ReadEngineParameter(const XmlNode* element, const std::string& prefix, ParameterDescriptor& d)
{
    // The engine name gets the same prefix as the parameter, so each copy of a block addresses its
    // own engine parameter. This runs before the items are read, since ReadItemList uses
    // mHasNoProcessorParam to decide whether a processor value may be left out.
    if (const XmlAttribute* a = element->first_attribute("processor_paramname")) {
        d.mHasNoProcessorParam = false;
        d.mProcessorParamName = Prefixed(prefix, Text(a));
    } else {
        d.mHasNoProcessorParam = true;
        d.mProcessorParamName.clear();
    }
}

void ReadDataParam(const XmlNode* element, bool internal, ParameterDescriptor& d)
{
    const std::string& name = d.mName;
    const XmlAttribute* dataSize = element->first_attribute("datasize");
    const XmlAttribute* dataType = element->first_attribute("datatype");
    if (!internal)
        CONTENT_THROW("Param Data not allowed in vst params " + name);
    // Either attribute alone leads here, because ReadParam takes the data path as soon as one of
    // them is present.
    if (dataSize == nullptr || dataType == nullptr)
        CONTENT_THROW("when using param data specify the size and type " + name);
    const int64_t size = ContentNumbers::ReadInteger(Text(dataSize), "datasize", name);
    const int32_t type = ParameterDescriptors::DataTypeFromName(Text(dataType));
    if (type == ParameterDescriptors::kDataTypeUnknown)
        CONTENT_THROW("Data type not defined " + Text(dataType) + " for param " + name);
    if (type == ParameterDescriptors::kDataTypeFloat && size != 4)
        CONTENT_THROW("A float param must have a data size of 4 " + name);
    if (size <= 0 || size > kMaxDataSize)
        CONTENT_THROW("A data param must have a positive data size " + name);
    // The range check above makes this narrowing exact: sizes from 1 to 1048576 get through.
    d.mDataSize = static_cast<int32_t>(size);
    d.mDataType = type;
    // The default content is size zero bytes, held by a shared pointer, so copies of the
    // descriptor refer to one buffer.
    d.mDefaultData = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size), 0);
}

// A number, or "IDX_" + key: the number that follows the key in the parameter's name, less one.
int32_t ReadSingleId(const std::string& value, const std::string& name)
{
    // Example: "IDX_Osc" for the parameter "Osc3_Gain" gives the key "Osc", found at 0, with the
    // underscore at 4; the text between them is "3" and the result is 2. This lets one line in a
    // block yield a different id for each copy.
    const size_t idx = value.find("IDX_");
    if (idx == std::string::npos)
        return static_cast<int32_t>(ContentNumbers::ReadInteger(value, "singleid", name));
    const std::string key = value.substr(idx + 4);
    // An empty key counts as not found, as find would otherwise match it at position 0.
    const size_t at = key.empty() ? std::string::npos : name.find(key);
    const size_t underscore = at == std::string::npos ? std::string::npos : name.find('_', at);
    if (at == std::string::npos || underscore == std::string::npos)
        CONTENT_THROW("Error when computing SingleId for parameter " + name);
    const std::string number = name.substr(at + key.size(), underscore - at - key.size());
    return static_cast<int32_t>(ContentNumbers::ReadInteger(number, "singleid", name) - 1);
}

void ReadMidiAssignment(const XmlNode* element, bool internal, ParameterDescriptor& d)
{
    // For an internal parameter the mere presence of the attribute is an error, whatever its
    // value.
    if (const XmlAttribute* a = element->first_attribute("midiassignable")) {
        if (internal)
            CONTENT_THROW("An internal parameter cannot be midiassignable : " + d.mName);
        d.mIsMidiAssignable = ReadBoolAttribute(a, d.mName);
    }
    // Overrides the descriptor's own default, so an internal parameter ends up unassignable even
    // without the attribute.
    if (internal)
        d.mIsMidiAssignable = false;
}

float ReadFractionAttribute(const XmlAttribute* a, const char* attribute, const std::string& name)
{
    return static_cast<float>(ContentNumbers::ReadFraction(Text(a), attribute, name));
}

// The order matters: the default is also taken as the reset value, and resetvalnorm, read later,
// replaces it. With defaultvalnorm 0.5 alone both are 0.5; with resetvalnorm 0.2 added, only the
// reset value becomes 0.2.
void ReadDefaults(const XmlNode* element, ParameterDescriptor& d)
{
    const std::string& name = d.mName;
    if (const XmlAttribute* a = element->first_attribute("defaultvalnorm")) {
        d.mDefaultValNorm = ReadFractionAttribute(a, "defaultvalnorm", name);
        d.mResetValNorm = d.mDefaultValNorm;
    }
    if (const XmlAttribute* a = element->first_attribute("resetable"))
        d.mIsResetable = ReadBoolAttribute(a, name);
    if (const XmlAttribute* a = element->first_attribute("resetvalnorm"))
        d.mResetValNorm = ReadFractionAttribute(a, "resetvalnorm", name);
    if (const XmlAttribute* a = element->first_attribute("vstunitid"))
        d.mVstUnitId = static_cast<int32_t>(ContentNumbers::ReadInteger(Text(a), "vstunitid", name));
}

// Without any of the three attributes the descriptor keeps the mapping it was built with. As soon
// as one is present both bounds are required, and only the curve may be left out, which then is
// kCurveLinear.
void ReadMapping(const XmlNode* element, ParameterDescriptor& d)
{
    const XmlAttribute* mapping = element->first_attribute("mapping");
    const XmlAttribute* mappingMin = element->first_attribute("mapping-min");
    const XmlAttribute* mappingMax = element->first_attribute("mapping-max");
    if (mapping == nullptr && mappingMin == nullptr && mappingMax == nullptr)
        return;
    const std::string curve = mapping != nullptr ? Text(mapping) : std::string(kCurveLinear);
    TESSOLY_CHECK_REQUIRED_ATTRIBUTE(mappingMin, "mapping-min");
    TESSOLY_CHECK_REQUIRED_ATTRIBUTE(mappingMax, "mapping-max");
    d.mMapping = MappingTools::Mapping(ReadFractionAttribute(mappingMin, "mapping-min", d.mName),
                                       ReadFractionAttribute(mappingMax, "mapping-max", d.mName), curve, -1);
}

// Only values that change something are accepted, so bypass must be "1", automatable must be "0"
// and midicc must not be "0". Each attribute assigns the flags whole instead of adding a bit, so
// when several are present the last one read here decides.
void ReadHostFlags(const XmlNode* element, ParameterDescriptor& d)
{
    if (const XmlAttribute* a = element->first_attribute("bypass")) {
        if (Text(a) != "1")
            CONTENT_THROW("Useless parameters bypass");
        d.mHostFlags = kHostFlagBypass;
    }
    if (const XmlAttribute* a = element->first_attribute("automatable")) {
        if (Text(a) != "0")
            CONTENT_THROW("Useless parameters CanAutomate");
        d.mHostFlags = kHostFlagNone;
    }
    if (const XmlAttribute* a = element->first_attribute("midicc")) {
        if (Text(a) == "0")
            CONTENT_THROW("Useless parameters IsMidiCCHelper");
        d.mHostFlags = kHostFlagMidiCCHelper;
    }
}

// No unit attribute leaves the descriptor's unit as it was; an unknown name is an error rather
// than a fallback.
void ReadUnit(const XmlNode* element, ParameterDescriptor& d)
{
    const XmlAttribute* a = element->first_attribute("unit");
    if (a == nullptr)
        return;
    const std::string unit = Text(a);
    const auto& units = ParameterDescriptors::UnitNames();
    const auto it = units.find(unit);
    if (it == units.end())
        CONTENT_THROW("Unit not defined " + unit + " for param " + d.mName);
    d.mUnit = it->second;
    d.mUnitName = unit;
}

void ReadStorageFlags(const XmlNode* element, ParameterDescriptor& d)
{
    const std::string& name = d.mName;
    // Works in three states: true sets the bit, false clears it, and a missing attribute leaves
    // whatever the descriptor or an earlier step put there.
    auto flag = [&](const char* attribute, uint32_t bit) {
        if (const XmlAttribute* a = element->first_attribute(attribute)) {
            if (ReadBoolAttribute(a, name))
                d.mStorageFlags |= bit;
            else
                d.mStorageFlags &= ~bit;
        }
    };
    // Read before the saved flags because true also clears two of them. A parameter with
    // notsetmodified true and savedinstate true thus ends up saved in the state but not in the
    // preset; the other order would lose the explicit choice.
    if (const XmlAttribute* a = element->first_attribute("notsetmodified")) {
        if (ReadBoolAttribute(a, name)) {
            d.mStorageFlags |= kNotSetModified;
            d.mStorageFlags &= ~(kSavedInState | kSavedInPreset);
        } else {
            d.mStorageFlags &= ~kNotSetModified;
        }
    }
    flag("savedinstate", kSavedInState);
    flag("savedinpreset", kSavedInPreset);
    flag("savedinpreffile", kSavedInPrefFile);
    flag("transmittedtoprocessor", kTransmittedToProcessor);
    flag("resetonload", kResetOnLoad);
    flag("sendatendloading", kSendAtEndLoading);
}

// The "paramid" attribute: a number, or "next" (-1: the caller numbers it).
int32_t ReadParamId(const XmlNode* element, const std::string& ownName, const std::string& name)
{
    const XmlAttribute* idAttribute = element->first_attribute("paramid");
    if (idAttribute == nullptr)
        CONTENT_THROW("Error in param ids for node " + ownName);
    const std::string idText = Text(idAttribute);
    // -1 cannot clash with a written id, since negative numbers are rejected below.
    if (idText == "next")
        return -1;
    const int64_t value = ContentNumbers::ReadInteger(idText, "paramid", name);
    if (value < 0 || value > kMaxParamId)
        CONTENT_THROW("Invalid number " + idText + " for attribute paramid in node " + name);
    return static_cast<int32_t>(value);
}

} // namespace

// Returns 0 on success and kLoadFailed for an empty path or a failed check of the mandatory
// parameters; errors in the description itself leave as exceptions, so callers must handle both.
int32_t ContentLoader::Load()
{
    if (mPath.empty()) {
        CLog::GetInstance()->Notice("description", ZEM_LOG_LOCATION, "[XML] File not initialized, unlock and exit.");
        return kLoadFailed;
    }
    CLog::GetInstance()->Notice("description", ZEM_LOG_LOCATION, "Parsing processor contents file ", mPath);

    // Drops what an earlier call read, so that a second Load does not trip over duplicate list
    // names or append to the old processors.
    mParams.clear();
    mItemLists.clear();
    mProcessors.clear();
    mVst.clear();
    mInternal.clear();

    // The nodes may point into the text buffer, so both locals have to live until the last section
    // has been read.
    XmlDocumentHandle document(new XmlDocument());
    std::string buffer;
    const XmlNode* root = ReadXmlFileRoot(mPath, document, buffer);
    TESSOLY_CHECK_REQUIRED_NODE(root, "rootnode");

    int version[3] = {0, 0, 0};
    ReadVersionAttribute(root, version[0], version[1], version[2]);
    for (int i = 0; i < 3; ++i) {
        // Each part is stored in one byte; without this test 256 would silently become 0.
        if (version[i] < 0 || version[i] > 255)
            CONTENT_THROW("Version out of range : " + Text(root->first_attribute("version")));
        mVersion[i] = static_cast<uint8_t>(version[i]);
    }

    // Must precede the parameter sections: ProcessorIndex can only resolve instances already
    // collected here.
    for (const XmlNode* p = root->first_node("processor"); p != nullptr; p = p->next_sibling("processor"))
        ReadProcessor(p);

    for (const XmlNode* l = root->first_node("item_list"); l != nullptr; l = l->next_sibling("item_list")) {
        const std::string name = Text(Required(l, "name"));
        if (mItemLists.count(name) != 0)
            CONTENT_THROW("Duplicated Item List name " + name);
        // ReadItemList fills a descriptor, so a throwaway one stands in for the parameter. Marking
        // it as having no engine parameter relaxes the demand for a processor value on every item.
        // Only texts and values are kept, so a default_item on the shared list has no effect on
        // the parameters using it.
        ParameterDescriptor scratch;
        scratch.mHasNoProcessorParam = true;
        scratch.mName = name;
        // The map is passed while it is still being filled, so a list can refer to another one
        // only if that one stands above it.
        ReadItemList(l, mItemLists, scratch);
        mItemLists[name] = ItemList{scratch.mItemTexts, scratch.mDiscreteProcessorValues};
    }

    // One set serves both sections, which makes a name unique across host and internal parameters
    // together.
    std::set<std::string> names;
    ReadParamSection(root, "vst", true, names);
    ReadParamSection(root, "internal", false, names);

    CLog::GetInstance()->Notice("description", ZEM_LOG_LOCATION, "[XML] Parse file OK");
    CLog::GetInstance()->Notice("description", ZEM_LOG_LOCATION, "[XML] Nb Vst      Params = ", mVst.size());
    CLog::GetInstance()->Notice("description", ZEM_LOG_LOCATION, "[XML] Nb Internal Params = ", mInternal.size());
    // No node may be used from here on; descriptors hold their own copies of the strings.
    document.reset();

    CLog::GetInstance()->Info("description", ZEM_LOG_LOCATION, "[XML] Check Internal Params Mandatory.");
    // Runs before Publish so that a failed check leaves the registries as they were.
    if (!CheckMandatoryInternalParams()) {
        CLog::GetInstance()->Notice("description", ZEM_LOG_LOCATION,
                                    "[XML] CheckInternalTessolyMandatoryParameterDescriptors failed, exit.", mPath);
        return kLoadFailed;
    }

    CLog::GetInstance()->Info("description", ZEM_LOG_LOCATION, "[XML] Init Vst Reserved parameters.");
    Publish();
    CLog::GetInstance()->Info("description", ZEM_LOG_LOCATION, "[XML] Init Vst Reserved parameters done.");
    return 0;
}

void ContentLoader::ReadProcessor(const XmlNode* element)
{
    const std::string instance = Text(Required(element, "instance"));
    const std::string libname = Text(Required(element, "libname"));
    // Only has to exist; its value is not used, the path is built from libpath64.
    Required(element, "libpath");
    std::string libpath64 = Text(Required(element, "libpath64"));

    // The engine is code: it is only ever loaded from the module's own folder, by its bare name.
    if (libname.empty() || libname == "." || libname == ".." || libname.find_first_of("/\\") != std::string::npos)
        CONTENT_THROW("Invalid libname " + libname + " for processor " + instance +
                      ": a library file name without a path is required");
    // A libpath64 of "lib\x64" with the libname "engine" gives "lib/x64/engine.so" as path and
    // "engine.so" as file name.
    std::replace(libpath64.begin(), libpath64.end(), '\\', '/');
    const std::string fileName = libname + ".so";
    const std::string libraryPath = libpath64 + "/" + fileName;

    // An empty instance is logged and skipped instead of thrown, and takes up no index; parameters
    // that name it then fail in ProcessorIndex.
    if (instance.empty()) {
        CLog::GetInstance()->Error("description", ZEM_LOG_LOCATION, "empty id or type of descriptor");
        CLog::GetInstance()->Error("description", ZEM_LOG_LOCATION, "procssor descriptor could not be added");
    } else {
        mProcessors.push_back(Processor{libraryPath, instance, fileName});
    }
    CLog::GetInstance()->Info("description", ZEM_LOG_LOCATION, "Processor : id=", instance, ", name=", libraryPath);
}

void ContentLoader::ReadParamSection(const XmlNode* root, const char* node, bool vst, std::set<std::string>& names)
{
    const XmlNode* section = root->first_node(node);
    TESSOLY_CHECK_REQUIRED_NODE(section, node);
    if (section->next_sibling(node) != nullptr)
        CONTENT_THROW(vst ? "Only one vst node is allowed" : "Only one internal node is allowed");

    // mParams is only a workspace for one section: filled here, emptied by PublishDescriptors into
    // mVst or mInternal. That is why both sections may start at id 0.
    mParams.clear();
    std::vector<ParamEntry> entries;
    {
        CTiming timing(vst ? "Params Vst : Read" : "Params Internal : Read", true);
        entries = ReadParamsTags(section, mItemLists, node, std::string(), 0);
    }
    for (auto& entry : entries) {
        // An entry marked "next" gets the number of entries placed before it. Entries 0, next,
        // next become 0, 1, 2. An explicit id further down that repeats one of these is caught as
        // a duplicate.
        const int32_t id = entry.first == -1 ? static_cast<int32_t>(mParams.size()) : entry.first;
        if (mParams.count(id) != 0)
            CONTENT_THROW("Duplicated param id " + std::to_string(id) + " for param " + entry.second.mName);
        mParams.emplace(id, std::move(entry.second));
    }
    PublishDescriptors(vst, names);
}

// Calls itself through ReadBlock for nested blocks. It may run on several threads at once, so it
// must stay free of writes to members; it relies on mProcessors and the item lists being complete
// and unchanged while the tasks run.
std::vector<ContentLoader::ParamEntry> ContentLoader::ReadParamsTags(const XmlNode* element, const ItemLists& lists,
                                                                     const std::string& kind, const std::string& prefix,
                                                                     int depth) const
{
    CLog::GetInstance()->Info("description", ZEM_LOG_LOCATION, "ReadParamsTags ", NodeName(element),
                              ", inBlockNodeName:", prefix);
    std::vector<ParamEntry> entries;
    ForEachElement(element, [&](const XmlNode* child) {
        const std::string name = NodeName(child);
        if (name == "param") {
            entries.push_back(ReadParam(child, lists, kind, prefix));
        } else if (name == "block") {
            // The count of entries so far is what a block with paramid "next" starts from, so it
            // follows the parameters above it at the same level.
            auto copies = ReadBlock(child, lists, kind, prefix, static_cast<int32_t>(entries.size()), depth);
            for (auto& e : copies)
                entries.push_back(std::move(e));
        } else {
            CONTENT_THROW("Node not enabled " + name);
        }
    });
    return entries;
}

std::vector<ContentLoader::ParamEntry> ContentLoader::ReadBlock(const XmlNode* block, const ItemLists& lists,
                                                                const std::string& kind, const std::string& prefix,
                                                                int32_t entriesSoFar, int depth) const
{
    const std::string blockName = Text(Required(block, "name"));
    const std::string paramId = Text(Required(block, "paramid"));
    const std::string nbBlock = Text(Required(block, "nbblock"));
    // The base is relative to the enclosing level. For a nested block the outer call adds its own
    // base and copy offset on top.
    const int64_t base = paramId == "next" ? entriesSoFar : ContentNumbers::ReadInteger(paramId, "paramid", blockName);
    const int64_t copies = ContentNumbers::ReadInteger(nbBlock, "nbblock", blockName);
    if (base < 0 || base > kMaxParamId)
        CONTENT_THROW("Invalid number " + paramId + " for attribute paramid in node " + blockName);
    if (copies > kMaxBlockCopies)
        CONTENT_THROW("Invalid number " + nbBlock + " for attribute nbblock in node " + blockName);
    // A count of zero or less is no error; the block simply adds nothing.
    if (copies <= 0)
        return {};

    // Copies are numbered from 1, and only when there are several: two copies of "Osc" are "Osc1"
    // and "Osc2", a single one stays "Osc". Inside an outer copy this becomes "Voice1_Osc2".
    auto copyPrefix = [&](int64_t i) {
        return (prefix.empty() ? std::string() : prefix + "_") + blockName +
               (copies == 1 ? std::string() : std::to_string(i + 1));
    };

    // The copies of an outer block are read on a few tasks at once; each task reads a run of
    // copies, and the results are taken in copy order. Nested blocks are read on their task.
    std::vector<std::vector<ParamEntry>> results(static_cast<size_t>(copies));
    // Each copy writes to its own slot of a vector already at full size, so the tasks need no
    // lock. Everything is captured by reference, hence they must end before this function does.
    auto readRange = [&](int64_t from, int64_t to) {
        for (int64_t i = from; i < to; ++i)
            results[static_cast<size_t>(i)] = ReadParamsTags(block, lists, kind, copyPrefix(i), depth + 1);
    };
    // hardware_concurrency may return 0 when the number is unknown, so at least one task is
    // assumed. Nested blocks get one, which keeps the number of threads from multiplying with
    // depth.
    const int64_t tasks =
        depth == 0 ? std::min<int64_t>(copies, std::max(1u, std::min(4u, std::thread::hardware_concurrency()))) : 1;
    if (tasks <= 1) {
        readRange(0, copies);
    } else {
        std::vector<std::future<void>> futures;
        // Rounded up so that the runs cover all copies: 10 copies on 4 tasks give runs of 3, 3, 3
        // and 1. Rounding can also leave fewer runs than tasks, as 5 copies on 4 tasks make runs
        // of 2, 2 and 1.
        const int64_t perTask = (copies + tasks - 1) / tasks;
        for (int64_t from = 0; from < copies; from += perTask)
            futures.push_back(std::async(std::launch::async, readRange, from, std::min(copies, from + perTask)));
        // Every task ends before its exception (if any) leaves, so no task outlives this frame.
        std::exception_ptr failure;
        for (auto& f : futures) {
            try {
                f.get();
            } catch (...) {
                // Keeps the first failure in copy order, so the reported error does not depend on
                // which task failed first.
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    std::vector<ParamEntry> entries;
    for (int64_t i = 0; i < copies; ++i) {
        auto& copy = results[static_cast<size_t>(i)];
        // The copies come from the same node and so have the same number of entries, which makes i
        // * m the offset of copy i.
        const int64_t m = static_cast<int64_t>(copy.size());
        for (auto& e : copy) {
            if (e.first != -1) {
                // With base 10 and 3 parameters per copy, the id 2 in the second copy becomes 10 +
                // 1 * 3 + 2 = 15. The sum is made in 64 bits and tested before it is narrowed.
                // Entries at -1 pass untouched and are numbered by ReadParamSection from their
                // place in the whole section.
                const int64_t id = base + i * m + e.first;
                if (id > kMaxParamId)
                    CONTENT_THROW("Error in param ids for node " + e.second.mName);
                e.first = static_cast<int32_t>(id);
            }
            entries.push_back(std::move(e));
        }
    }
    return entries;
}

ContentLoader::ParamEntry ContentLoader::ReadParam(const XmlNode* element, const ItemLists& lists,
                                                   const std::string& kind, const std::string& prefix) const
{
    ParameterDescriptor d;
    const bool internal = kind == "internal";

    const std::string ownName = Text(Required(element, "name"));
    // Set before the other steps, which use the full name in their messages and, for singleid, as
    // input.
    d.mName = Prefixed(prefix, ownName);
    const std::string& name = d.mName;
    d.mProcessorId = ProcessorIndex(Text(Required(element, "processor_instance")));
    ReadEngineParameter(element, prefix, d);

    // Data parameters, else items.
    if (element->first_attribute("datasize") != nullptr || element->first_attribute("datatype") != nullptr) {
        ReadDataParam(element, internal, d);
    } else if (element->first_node("item") != nullptr || element->first_node("item_list") != nullptr) {
        ReadItemList(element, lists, d);
        // Reached for instance when a range runs backwards and so yields nothing.
        if (d.mItemTexts.empty())
            CONTENT_THROW("List param without item " + name);
    } else {
        d.mIsDiscrete = false;
    }

    if (const XmlAttribute* a = element->first_attribute("singleid"))
        d.mSingleId = ReadSingleId(Text(a), name);
    ReadMidiAssignment(element, internal, d);
    // Comes after the items on purpose: an explicit defaultvalnorm replaces the default that
    // ReadItemList derived from default_item.
    ReadDefaults(element, d);
    ReadMapping(element, d);
    ReadHostFlags(element, d);
    ReadUnit(element, d);
    ReadStorageFlags(element, d);

    const int32_t id = ReadParamId(element, ownName, name);
    CLog::GetInstance()->Info("description", ZEM_LOG_LOCATION, NodeName(element), ": ", d.ToString());
    return ParamEntry(id, std::move(d));
}

// The position in mProcessors is the processor id stored in the parameter, so the order of that
// vector must not change once parameters are read. If two processors share an instance name, the
// first is taken.
int32_t ContentLoader::ProcessorIndex(const std::string& instance) const
{
    for (size_t i = 0; i < mProcessors.size(); ++i)
        if (mProcessors[i].mInstanceName == instance)
            return static_cast<int32_t>(i);
    CONTENT_THROW("Processor name not defined " + instance);
}

void ContentLoader::ReadItemList(const XmlNode* element, const ItemLists& lists, ParameterDescriptor& d) const
{
    d.mIsDiscrete = true;
    d.mItemTexts.clear();
    d.mDiscreteProcessorValues.clear();
    d.mItemTexts.reserve(100);
    d.mDiscreteProcessorValues.reserve(100);
    const std::string& name = d.mName;

    // A reference to a shared list takes precedence; items written beside it are not looked at.
    if (const XmlNode* shared = element->first_node("item_list")) {
        const std::string listName = Text(Required(shared, "name"));
        const auto it = lists.find(listName);
        if (it == lists.end())
            CONTENT_THROW("Item List " + listName + " not existing");
        d.mItemTexts = it->second.mTexts;
        d.mDiscreteProcessorValues = it->second.mValues;
    } else {
        int32_t counter = 0;
        // True until an item gives its own processor value. Up to that point items are numbered 0,
        // 1, 2 by the counter.
        bool automatic = true;
        ForEachElement(element, [&](const XmlNode* item) {
            const std::string itemName = NodeName(item);
            if (itemName != "item")
                CONTENT_THROW("Node not enabled " + itemName);
            // One element stands for a run of items: text "Voice " from 1 to 3 gives "Voice 1",
            // "Voice 2", "Voice 3" with the values 1, 2, 3. A missing text leaves just the number,
            // and a last below the first adds no items.
            if (const XmlAttribute* from = item->first_attribute("from")) {
                const XmlAttribute* to = Required(item, "to");
                const int64_t first = ContentNumbers::ReadInteger(Text(from), "from", name);
                const int64_t last = ContentNumbers::ReadInteger(Text(to), "to", name);
                const XmlAttribute* text = item->first_attribute("text");
                const std::string base = text != nullptr ? Text(text) : std::string();
                // The run adds last - first + 1 items, so >= here allows a total of exactly
                // kMaxItems: 1 to 65536 fits an empty list, 0 to 65536 does not.
                if (last >= first && last - first + static_cast<int64_t>(d.mItemTexts.size()) >= kMaxItems)
                    CONTENT_THROW("Too many items in list " + name);
                if (first < INT32_MIN || last > INT32_MAX)
                    CONTENT_THROW("Invalid number " + Text(from) + " for attribute from in node " + name);
                for (int64_t v = first; v <= last; ++v) {
                    d.mItemTexts.push_back(base + std::to_string(v));
                    d.mDiscreteProcessorValues.push_back(static_cast<int32_t>(v));
                }
                return;
            }
            const std::string text = Text(Required(item, "text"));
            if (text.size() > kMaxItemTextLength)
                CONTENT_THROW("Item too long " + text);
            if (static_cast<int64_t>(d.mItemTexts.size()) >= kMaxItems)
                CONTENT_THROW("Too many items in list " + name);
            const XmlAttribute* processorValue = item->first_attribute("processorvalue");
            // Once one item has an explicit value, later ones need it too if an engine parameter
            // is attached. Without an engine parameter the gap is only logged below and the
            // counter is used.
            if (processorValue == nullptr && !d.mHasNoProcessorParam && !automatic)
                TESSOLY_CHECK_REQUIRED_ATTRIBUTE(processorValue, "processorvalue");
            d.mItemTexts.push_back(text);
            if (processorValue != nullptr) {
                automatic = false;
                const double value = ContentNumbers::ReadFraction(Text(processorValue), "processorvalue", name);
                // Tested before the cast, because converting a double outside the range of int32_t
                // is undefined in C++.
                if (value < INT32_MIN || value > INT32_MAX)
                    CONTENT_THROW("Invalid number " + Text(processorValue) + " for attribute processorvalue in node " +
                                  name);
                if (value != std::trunc(value))
                    CLog::GetInstance()->Error("description", ZEM_LOG_LOCATION, "item",
                                               " uses a non int discrete value, the items should be mapped to int "
                                               "values for the processor");
                // Fractions are cut towards zero after the log line: 2.7 becomes 2 and -2.7
                // becomes -2.
                d.mDiscreteProcessorValues.push_back(static_cast<int32_t>(std::trunc(value)));
            } else {
                if (!automatic)
                    CLog::GetInstance()->Error(
                        "description", ZEM_LOG_LOCATION, "item",
                        " uses item without specifying the value for the processor", '\n', std::string(110, ' '),
                        "If you prefer to have automatic values use just never set the processor value for any of the "
                        "items and values will be starting at zero like an enumeration ");
                d.mDiscreteProcessorValues.push_back(counter);
            }
            ++counter;
        });
    }

    const int32_t count = static_cast<int32_t>(d.mItemTexts.size());
    // Read from the parameter's own element, so parameters using the same shared list can each
    // have a different default.
    if (const XmlAttribute* defaultItem = element->first_attribute("default_item")) {
        const int64_t index = ContentNumbers::ReadInteger(Text(defaultItem), "default_item", name);
        if (index < 0 || index >= count)
            CONTENT_THROW("default_item out of range " + Text(defaultItem) + " for param " + name);
        // A list of one item has a single position, so its default is 0 without a conversion.
        d.mDefaultValNorm = count > 1 ? MappingTools::IndexToNormalized(static_cast<uint32_t>(index), count) : 0.f;
    } else if (count >= 1) {
        d.mDefaultValNorm = 0.f;
    }
}

void ContentLoader::PublishDescriptors(bool vst, std::set<std::string>& names)
{
    std::vector<ParameterDescriptor>& target = vst ? mVst : mInternal;
    target.clear();
    target.reserve(mParams.size());
    // Looking up 0 to n-1 among n distinct ids succeeds only if there is no gap. Ids 0, 1, 3 fail
    // at 2. Afterwards the index in the target vector equals the parameter id.
    for (size_t i = 0; i < mParams.size(); ++i) {
        const auto it = mParams.find(static_cast<int32_t>(i));
        if (it == mParams.end())
            CONTENT_THROW("internal ids are not starting at zero or contiguous");
        if (!names.insert(it->second.mName).second)
            CONTENT_THROW("Parameter " + it->second.mName + " already existing.");
        target.push_back(it->second);
    }
    mParams.clear();
}

bool ContentLoader::CheckMandatoryInternalParams() const
{
    // Comes first because the lookups below index mInternal directly.
    if (mInternal.size() < 6) {
        CLog::GetInstance()->Error("description", ZEM_LOG_LOCATION, "[XML] Missing Internal Params mandatory");
        return false;
    }
    bool ok = true;
    for (const auto& m : kMandatoryParams) {
        // The constants are parameter ids, not positions, so they go through GetParamIndex before
        // they index the vector. The first mismatch ends the loop, so one run reports a single
        // wrong name.
        const std::string& actual = mInternal[InternalParamIds::GetParamIndex(m.mId)].mName;
        if (actual != m.mName) {
            CLog::GetInstance()->Error("description", ZEM_LOG_LOCATION, "[XML] Internal Params Mandatory (", m.mId,
                                       ") shoud be ", m.mName, " but is ", actual);
            ok = false;
            break;
        }
    }
    const ParameterDescriptor& changed =
        mInternal[InternalParamIds::GetParamIndex(InternalParamIds::kParamIdMidiAssignmentChanged)];
    if (changed.HasStorageFlag(kTransmittedToProcessor)) {
        CLog::GetInstance()->Error("description", ZEM_LOG_LOCATION,
                                   "[XML] Internal Params Mandatory kParamIdMidiAssignmentChanged shoud have the flag "
                                   "kTransmittedToProcessor = 0");
        return false;
    }
    return ok;
}

void ContentLoader::Publish() const
{
    ProcessorDescriptors* processors = ProcessorDescriptors::GetInstance();
    // Processors are added in description order, the order ProcessorIndex counted in. A refused
    // one is logged and the rest still goes ahead.
    for (const auto& p : mProcessors)
        if (!processors->AddDescriptor(p.mLibraryPath, p.mInstanceName, p.mLibraryFileName))
            CLog::GetInstance()->Error("description", ZEM_LOG_LOCATION, "procssor descriptor could not be added");

    ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
    descriptors->SetVersion(mVersion[0], mVersion[1], mVersion[2]);
    // Added in id order, which PublishDescriptors established. The helpers further down must come
    // after all of these so that they do not shift the ids of the described parameters.
    for (const auto& d : mVst)
        descriptors->AddVstDescriptor(d, false);
    for (const auto& d : mInternal)
        descriptors->AddInternalDescriptor(d);
    for (const auto& r : kReservedParams)
        descriptors->SetReservedController(r.mName, r.mController);

    // The hidden MIDI CC helpers close the host-visible list: id = first + channel * 128 + controller.
    for (uint32_t c = 0; c < kMidiChannels; ++c)
        for (uint32_t n = 0; n < kMidiControllers; ++n) {
            ParameterDescriptor helper;
            // The controller is shown from 0 and the channel from 1: c = 1 and n = 7 give "MIDI CC
            // helper 7 [2]", placed at first + 135.
            helper.mName = "MIDI CC helper " + std::to_string(n) + " [" + std::to_string(c + 1) + "]";
            // -1 lies outside the normalized range of 0 to 1, so it cannot be mistaken for a real
            // default.
            helper.mDefaultValNorm = -1.f;
            helper.mResetValNorm = -1.f;
            helper.mHostFlags = kHostFlagMidiCCHelper;
            // Clears just these three bits and leaves the descriptor's other storage defaults, so
            // helpers are neither saved nor sent to the processor.
            helper.mStorageFlags &= ~(kSavedInState | kSavedInPreset | kTransmittedToProcessor);
            helper.mHasNoProcessorParam = true;
            descriptors->AddVstDescriptor(helper, true);
        }
}

} // namespace WrapperLib
} // namespace Tessoly
