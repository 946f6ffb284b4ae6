/*
 * Runs an engine that lives in a shared library and translates parameter values into the engine's
 * terms. LoadEngine opens the library, obtains the factory and creates the engine; Initialize must
 * follow, and reads the parameter descriptions into a list ordered by engine index and a map from
 * name to index. Until then, and again after a successful Terminate, mInitialized keeps
 * processing, state and value calls away from the engine. Descriptor values go through
 * MakeParameterPacket and Scale, which report by result code; CreateParameterPacket and
 * ScaleParamValueToIProcessor turn those codes into log lines.
 */
#include "wrapperlib/src/TessolyProcessor/PlugInHandler.h"

#include "basictools/CLog.h"
#include "basictools/RegularFile.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <sstream>

namespace Tessoly {
namespace WrapperLib {

using Processor::ParameterPacket;
using Processor::ProcessorParamInfo;

PlugInHandler::PlugInHandler(const std::string& name) : mName(name) {}

PlugInHandler::~PlugInHandler()
{
    if (mInitialized) {
        Terminate();
        CLog::GetInstance()->Notice("process", ZEM_LOG_LOCATION, "Dtor (call terminate) for plugins ", mLibraryPath,
                                    "...");
    }
    mParamIndexes.clear();
    mParamInfos.clear();
    mFactory.reset();
    mEngine.reset();
    // The library goes last because the factory and the engine came out of it: unloading it first
    // would remove code that their destruction may still run.
    mLibrary.reset();
}

// Supplies a 0 to 1 range with default 0 for fields the engine leaves unset. The zeroed struct
// also gives an empty name, which MakeParameterPacket reports as kUnknownIndex.
ProcessorParamInfo PlugInHandler::PrefilledParamInfo()
{
    ProcessorParamInfo info;
    std::memset(&info, 0, sizeof(info));
    info.mMinimum = 0.f;
    info.mMaximum = 1.f;
    info.mValuesNb = 0;
    info.mDefault = 0.f;
    info.mFlag = 1;
    return info;
}

// A true result means only that an engine exists; it still needs Initialize. Failures on the way,
// including exceptions, are logged and come back as false.
bool PlugInHandler::LoadEngine(const std::string& path)
{
    try {
        mLibraryPath = path;
        CLog::GetInstance()->Notice("process", ZEM_LOG_LOCATION, "Loading PlugIn ", path, "...");
        // A new library replaces the old one; what came from the old one goes first.
        mInitialized = false;
        mFactory.reset();
        mEngine.reset();
        mLibrary = std::make_unique<LibraryHolder>();
        if (!mLibrary->Load(path)) {
            CLog::GetInstance()->Notice("process", ZEM_LOG_LOCATION, "Library not found - Path = ", path);
            return false;
        }
        CLog::GetInstance()->Notice("process", ZEM_LOG_LOCATION, "Loaded.");
        auto create =
            reinterpret_cast<Processor::GetProcessorFactoryFunc>(mLibrary->Find(Processor::kGetProcessorFactoryName));
        if (create == nullptr) {
            CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION, "ERROR : ", mLibrary->GetError());
            return false;
        }
        CLog::GetInstance()->Notice("process", ZEM_LOG_LOCATION, "Factory Create Ptr found.");
        mFactory.reset(create());
        if (!mFactory) {
            CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION, "ERROR : Factory could not be created");
            return false;
        }
        // The texts are the engine's: never read past their storage.
        auto text = [](const char* t) { return std::string(t, strnlen(t, Processor::kTextSize)); };
        CLog::GetInstance()->Notice("process", ZEM_LOG_LOCATION, "Factory loaded");
        CLog::GetInstance()->Notice("process", ZEM_LOG_LOCATION, " -- Version : ", text(mFactory->mVersion));
        CLog::GetInstance()->Notice("process", ZEM_LOG_LOCATION, " -- Vendor  : ", text(mFactory->mVendor));
        CLog::GetInstance()->Notice("process", ZEM_LOG_LOCATION, " -- Name    : ", text(mFactory->mName));
        mEngine.reset(mFactory->CreateProcessor());
        if (!mEngine) {
            CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION, "ERROR : Processor could not be created");
            return false;
        }
        CLog::GetInstance()->Notice("process", ZEM_LOG_LOCATION, "Processor Created");
        return true;
    } catch (...) {
        CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION, "ERROR : exception catched");
        return false;
    }
}

// An unknown name leaves index untouched, so the result must be checked before index is used.
bool PlugInHandler::FindParameterIndex(const std::string& name, uint32_t& index) const
{
    const auto it = mParamIndexes.find(name);
    if (it == mParamIndexes.end())
        return false;
    index = it->second;
    return true;
}

// The handler argument is ignored; the engine is given this object instead. If one description
// cannot be read, both containers are emptied again, so no partial list remains.
bool PlugInHandler::Initialize(Processor::IProcessorHandler*)
{
    if (!mEngine)
        return false;
    if (!mEngine->Initialize(this))
        return false;
    mParamIndexes.clear();
    mParamInfos.clear();
    for (uint32_t i = 0; i < mEngine->GetInfo()->mParameterNumber; ++i) {
        ProcessorParamInfo info = PrefilledParamInfo();
        if (!mEngine->GetParameterInfo(i, &info)) {
            CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION,
                                       "ERROR : Processor Parameters info can not be accessed");
            mParamIndexes.clear();
            mParamInfos.clear();
            return false;
        }
        info.mName[sizeof(info.mName) - 1] = 0; // the engine's text, kept inside its field
        // The loop order makes a description's position in mParamInfos equal to its engine index.
        // If two parameters share a name, the map keeps the later index while the list holds both.
        mParamIndexes[info.mName] = i;
        mParamInfos.push_back(info);
    }
    CLog::GetInstance()->AssertLogOnly(mEngine->GetInfo()->mParameterNumber != 0,
                                       "mProcessor->GetInfo().mParameterNumber!=0", __LINE__, CLog::FileName(__FILE__),
                                       "process", "ERROR : mProcessor->GetInfo().mParameterNumber empty !");
    mInfo = *mEngine->GetInfo();
    mInitialized = true;
    return true;
}

bool PlugInHandler::Terminate()
{
    if (!mInitialized) {
        CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION,
                                   "ERROR : Handler is not initialized, always call initialize first");
        return false;
    }
    // If the engine refuses, the handler stays initialized and keeps its descriptions.
    if (!mEngine->Terminate())
        return false;
    mParamInfos.clear();
    mInitialized = false;
    return true;
}

// Calling this before Initialize is logged, but the result is still the address of mInfo and never
// null.
const Processor::ProcessorInfo* PlugInHandler::GetInfo()
{
    if (!mInitialized)
        CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION,
                                   "ERROR : Handler is not initialized, always call initialize first");
    return &mInfo;
}

// mInitialized is tested first because mEngine may be null. The flag becomes true only in
// Initialize, which requires an engine, and LoadEngine clears it before releasing the old one. The
// calls below that reach the engine rely on the same order.
bool PlugInHandler::Process(Processor::TessolyProcessData* data) { return mInitialized && mEngine->Process(data); }

bool PlugInHandler::SetUpProcessing(const float* sampleRate)
{
    return mInitialized && mEngine->SetUpProcessing(sampleRate);
}

bool PlugInHandler::GetParameter(uint32_t index, float* value)
{
    return mInitialized && mEngine->GetParameter(index, value);
}

bool PlugInHandler::SetParameter(uint32_t index, float value)
{
    return mInitialized && mEngine->SetParameter(index, value);
}

bool PlugInHandler::SetState(const void* data, uint64_t size)
{
    if (!mInitialized) {
        CLog::GetInstance()->Error("state", ZEM_LOG_LOCATION, "call SetState before plug engine initialization");
        return false;
    }
    return mEngine->SetState(data, size);
}

bool PlugInHandler::GetState(void** data, uint64_t* size)
{
    if (!mInitialized) {
        CLog::GetInstance()->Error("state", ZEM_LOG_LOCATION, "call GetState before plug engine initialization");
        return false;
    }
    return mEngine->GetState(data, size);
}

// Answers from the descriptions stored by Initialize, without asking the engine again. A null info
// gives false even for a valid index.
bool PlugInHandler::GetParameterInfo(uint32_t index, ProcessorParamInfo* info)
{
    if (!mInitialized) {
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, " The Pluginhandler is not initialized ");
        return false;
    }
    if (index >= mParamInfos.size()) {
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "out of range processor param id ", index,
                                   " nb of available parameters in engine is ", mParamInfos.size());
        return false;
    }
    if (info != nullptr)
        *info = mParamInfos[index];
    return info != nullptr;
}

// Continuous values pass unchanged. A discrete value picks an item, the item's engine value is
// looked up, and that value is spread over 0 to 1. With three items mapped to 0, 2 and 4 and an
// engine parameter of 5 values, 0.5 scales to 1.5, so item 1, engine value 2 and output 2 / 4 =
// 0.5. On failure out keeps its previous content, while item and mapped hold what was found so
// far, for the caller's log.
PlugInHandler::ScaleResult PlugInHandler::Scale(const ParameterDescriptor& desc, float value,
                                                const ProcessorParamInfo& info, float& out, int32_t& item,
                                                int32_t& mapped, int32_t& valuesNb)
{
    if (!desc.mIsDiscrete) {
        out = value;
        return ScaleResult::kOk;
    }
    const auto n = static_cast<int32_t>(desc.mItemTexts.size());
    item = 0;
    if (n > 0 && value > 0.f) { // a negative or NaN value selects the first item
        const float scaled = static_cast<float>(n) * value;
        // A value of 1 would otherwise yield n, one past the last item. Comparing as float also
        // keeps oversized values and infinity out of the integer cast.
        item = scaled >= static_cast<float>(n) ? n - 1 : static_cast<int32_t>(scaled);
    }
    // Catches a parameter without items, and a list of engine values shorter than the list of
    // texts.
    if (item < 0 || static_cast<size_t>(item) >= desc.mDiscreteProcessorValues.size())
        return ScaleResult::kItemOutOfList;
    mapped = desc.mDiscreteProcessorValues[static_cast<size_t>(item)];
    valuesNb = info.mValuesNb;
    // Two items with an engine count of 0 are treated as a switch with the values 0 and 1, which
    // become 0 / 1 and 1 / 1. With other item counts, a count of 0 ends in kValueOutOfEngine.
    if (n == 2 && valuesNb == 0)
        valuesNb = 2;
    if (mapped < 0 || mapped >= valuesNb)
        return ScaleResult::kValueOutOfEngine;
    // A one-value engine parameter knows only 0; no division (and no assertion on the audio thread).
    out = valuesNb == 1 ? 0.f : static_cast<float>(mapped) / static_cast<float>(valuesNb - 1);
    return ScaleResult::kOk;
}

bool PlugInHandler::ScaleParamValueToIProcessor(const ParameterDescriptor& desc, float value,
                                                const ProcessorParamInfo& paraminfo, float& out)
{
    int32_t _tmp = 0, _tmp_mapped = 0, valuesNb = 0;
    switch (Scale(desc, value, paraminfo, out, _tmp, _tmp_mapped, valuesNb)) {
    case ScaleResult::kOk: return true;
    case ScaleResult::kItemOutOfList: {
        const size_t size = desc.mDiscreteProcessorValues.size();
        CLog::GetInstance()->Error("parameters", ZEM_LOG_LOCATION, "wrong value to map", ZEM_LOG_VALUE(_tmp), '\n',
                                   "[LOG] ## ", "desc.mDiscreteProcessorValues.size()", " = ", size);
        return false;
    }
    case ScaleResult::kValueOutOfEngine:
        CLog::GetInstance()->Error("parameters", ZEM_LOG_LOCATION, "wrong value to map", '\n', "[LOG] ## ",
                                   "desc.mName", " = ", desc.mName, ZEM_LOG_VALUE(_tmp_mapped), '\n', "[LOG] ## ",
                                   "paraminfo.mValuesNb", " = ", valuesNb);
        return false;
    }
    return false;
}

PlugInHandler::PacketResult PlugInHandler::MakeParameterPacket(const ParameterDescriptor& descriptor, float value,
                                                               ParameterPacket& packet) const
{
    const int32_t index = descriptor.mProcessorParamIndex.Get();
    packet.mIndex = static_cast<uint32_t>(index);
    packet.mSampleOffset = 0;
    // The value stays -1 unless scaling succeeds, so a failed packet carries the index but no
    // usable value.
    packet.mValue = -1.f;
    if (!mInitialized || index < 0 || static_cast<size_t>(index) >= mParamInfos.size())
        return PacketResult::kNoParamInfo;
    const ProcessorParamInfo& info = mParamInfos[static_cast<size_t>(index)];
    if (info.mName[0] == 0)
        return PacketResult::kUnknownIndex;
    float out = -1.f;
    int32_t item = 0, mapped = 0, valuesNb = 0;
    if (Scale(descriptor, value, info, out, item, mapped, valuesNb) != ScaleResult::kOk)
        return PacketResult::kCannotMap;
    packet.mValue = out;
    return PacketResult::kOk;
}

bool PlugInHandler::CreateParameterPacket(const ParameterDescriptor& descriptor, float value,
                                          ParameterPacket& packet) const
{
    const PacketResult result = MakeParameterPacket(descriptor, value, packet);
    switch (result) {
    case PacketResult::kOk: return true;
    case PacketResult::kNoParamInfo:
        CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION, "could not find the right paraminfo");
        CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION, "error paramid unknown");
        return false;
    case PacketResult::kUnknownIndex:
        CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION, "error paramid unknown");
        return false;
    case PacketResult::kCannotMap: {
        float ignored = 0.f;
        // Scales a second time only to write the detailed log line. The index can be used directly
        // because kCannotMap is returned only after it passed the range check against mParamInfos.
        ScaleParamValueToIProcessor(descriptor, value, mParamInfos[static_cast<size_t>(packet.mIndex)], ignored);
        CLog::GetInstance()->Error("parameters", ZEM_LOG_LOCATION, "couldnot map");
        return false;
    }
    }
    return false;
}

void PlugInHandler::Log(const char* text, int32_t kind)
{
    // A std::string must not be built from a null pointer, so null becomes an empty message. Kinds
    // other than warning and error are logged as notices.
    const std::string message = text != nullptr ? text : "";
    if (kind == Processor::kLogWarning)
        CLog::GetInstance()->Warning("external", message);
    else if (kind == Processor::kLogError)
        CLog::GetInstance()->Error("external", message);
    else
        CLog::GetInstance()->Notice("external", message);
}

void PlugInHandler::DumpData(const void* data, uint64_t size)
{
    std::string name = FormatCTime(static_cast<int64_t>(std::time(nullptr)));
    std::string compact;
    // Spaces and line breaks are dropped so that the time text can serve as a file name.
    for (char c : name)
        if (c != ' ' && c != '\n' && c != '\r')
            compact.push_back(c);
    compact += ".dumplog";
    CLog::GetInstance()->Notice("external", ZEM_LOG_LOCATION, "Dump data in file ", compact);
    // Null data or a size of 0 becomes an empty string, and the write is still attempted.
    const std::string bytes =
        data != nullptr && size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : "";
    std::string error;
    if (!WriteRegularFile(compact, bytes, &error))
        CLog::GetInstance()->Error("external", ZEM_LOG_LOCATION, "File failed to open", compact, " ", error);
}

} // namespace WrapperLib
} // namespace Tessoly
