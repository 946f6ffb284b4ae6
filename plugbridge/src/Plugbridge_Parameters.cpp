/*
 * Connects the AAX host to one hosted plug-in: the constructor finds, loads and checks it,
 * EffectInit turns its parameters into AAX ones, and later calls carry values and state between
 * the two. The shared state is mFakeHost; if loading or checking leaves it null, the object goes
 * on working without a plug-in. Bypass is the first AAX parameter and hosted parameter i follows
 * at index i + 1, with the decimal text of i as its id. Plug-in state travels in an extra chunk
 * listed after those of the base class, and mGate keeps audio out while it is applied.
 */
#include "plugbridge/src/Plugbridge_Parameters.h"

#include "plugbridge/src/AlgorithmContext.h"
#include "plugbridge/src/BridgeIdentity.h"
#include "plugbridge/src/ChunkFormat.h"
#include "plugbridge/src/Guarded.h"
#include "plugbridge/src/IFakeHost.h"
#include "plugbridge/src/ModuleLocations.h"
#include "plugbridge/src/vst2/CFakeHostVST2.h"
#include "plugbridge/src/vst3/CFakeHostVST3.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "platform/aax/AAX_CParameter.h"
#include "platform/aax/AAX_IHost.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

namespace Tessoly::Plugbridge {

namespace {
constexpr uint32_t kHostedParameterSteps = 50;
constexpr uint32_t kBypassSteps = 2;
constexpr size_t kMaxIdLength = 31;
constexpr float kDefaultSampleRate = 44100.f;
constexpr int32_t kDefaultMaxBlock = 1024;
constexpr const char* kLine = "########################################";

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can give for non-ASCII bytes. CheckFakeHost compares the result with
    // kExpectedVendor, so that constant has to be lower case to match.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
} // namespace

AAX_IEffectParameters* Plugbridge_Parameters::Create()
{
    CLog::GetInstance()->Error("parameters", "Plugbridge_Parameters::Create");
    // An exception must not reach the AAX host, so it becomes a log entry and nullptr. A refused
    // plug-in is no exception by itself: the object is still returned, with mFakeHost null.
    try {
        return new Plugbridge_Parameters();
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("parameters", "Plugbridge_Parameters::Create failed: ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("parameters", "Plugbridge_Parameters::Create failed");
    }
    return nullptr;
}

Plugbridge_Parameters::Plugbridge_Parameters(const std::string& modulePath)
{
    LoadLogConfiguration();
    const std::string extension = ModuleFileExtension(kHostedModuleExtension);
    LogBundleInfo(extension);
    CreateFakeHost(modulePath.empty() ? FindModule(extension) : modulePath, extension);
    if (mFakeHost == nullptr) {
        CLog::GetInstance()->Error("fakehost", "Fakehost null.");
        return;
    }
    CheckFakeHost();
}

Plugbridge_Parameters::Plugbridge_Parameters(std::unique_ptr<IFakeHost> host)
{
    LoadLogConfiguration();
    mFakeHost = std::move(host);
    if (mFakeHost != nullptr)
        CheckFakeHost();
}

void Plugbridge_Parameters::LoadLogConfiguration()
{
    // Counted, so that the log engine stays while any instance may still log.
    FirstCtor();
    std::string conf;
    if (Resources::GetInstance()->FindFile("log.conf", conf)) {
        CLog::GetInstance()->LoadConf(conf);
        CLog::GetInstance()->Info("fakehost", "Config file : ", conf);
    }
}

Plugbridge_Parameters::~Plugbridge_Parameters()
{
    CLog::GetInstance()->Info("parameters", ZEM_LOG_LOCATION, "Plugbridge_Parameters::~Plugbridge_Parameters");
    // Quit comes before the reset because it closes the plug-in while its library is still loaded.
    // An exception leaving a destructor would terminate the process, hence the Guarded wrapper.
    Guarded("Plugbridge_Parameters::~Plugbridge_Parameters", [&] {
        if (mFakeHost != nullptr) {
            mFakeHost->Quit();
            CLog::GetInstance()->Info("parameters", ZEM_LOG_LOCATION, " QUIT OK");
            mFakeHost.reset();
            CLog::GetInstance()->Info("parameters", ZEM_LOG_LOCATION, " DELETE  OK");
            CLog::GetInstance()->Info("parameters", ZEM_LOG_LOCATION, " NULL  OK");
        }
        return AAX_SUCCESS;
    });
    mFakeHost.release(); // what an exception left behind is not touched again
    // Pairs with FirstCtor in LoadLogConfiguration and comes last, since the lines above still
    // log.
    LastDtor("Plugbridge_Parameters");
}

void Plugbridge_Parameters::LogBundleInfo(const std::string& extension) const
{
    CLog* log = CLog::GetInstance();
    log->Notice("fakehost", kLine);
    log->Notice("fakehost", "###########   Bundle Info   ############");
    log->Notice("fakehost", kLine);
    log->Notice("fakehost", "## Bundle id           : ", kEffectIdentifier);
    log->Notice("fakehost", "## Plugbridge Version : ", kBridgeVersion);
    log->Notice("fakehost", "## VST Plugin          : ", kProductName);
    log->Notice("fakehost", "## File extension      : ", extension);
    log->Notice("fakehost", "## AAX Unique ID       : ", static_cast<uint32_t>(kProductCode));
    log->Notice("fakehost", "## Git Revision        : ", kBuildRevision);
    log->Notice("fakehost", kLine);
}

std::string Plugbridge_Parameters::FindModule(const std::string& extension) const
{
    for (const std::string& candidate : ModuleCandidates(kProductName, extension)) {
        if (ModuleCandidateOpens(candidate))
            return candidate;
        CLog::GetInstance()->Warning("fakehost", "VST file not found on ", candidate);
    }
    return {};
}

void Plugbridge_Parameters::CreateFakeHost(const std::string& modulePath, const std::string& extension)
{
    const std::string hosted = kHostedModuleExtension;
    if (hosted == "vst")
        mFakeHost = std::make_unique<CFakeHostVST2>(this, modulePath);
    else if (hosted == "vst3")
        mFakeHost = std::make_unique<CFakeHostVST3>(this, modulePath);
    else
        CLog::GetInstance()->Error("fakehost", "Extension not well defined ",
                                   "\n[LOG] ## VST_PLUGIN_NAME = ", kProductName,
                                   "\n[LOG] ## file_extension = ", extension);
}

void Plugbridge_Parameters::CheckFakeHost()
{
    CLog* log = CLog::GetInstance();
    const std::string vendor = mFakeHost->GetVendorString();
    const int32_t uniqueId = mFakeHost->GetUniqueID();
    log->Notice("fakehost", "###########   Plugins Info   ###########");
    log->Notice("fakehost", "## Vendor   : ", vendor);
    log->Notice("fakehost", "## Version  : ", mFakeHost->GetVendorVersion());
    log->Notice("fakehost", "## Unique ID: ", uniqueId);
    log->Notice("fakehost", kLine);
    // The comparison ignores the case of the plug-in's text. A mismatch resets mFakeHost, which
    // the other methods read as having no plug-in: no hosted parameters are added, and
    // ProcessInstance writes silence unless bypass is on.
    if (Lower(vendor) != kExpectedVendor) {
        log->Error("fakehost", "WARNING !!! Plugins not enabled, coming from ", vendor);
        mFakeHost.reset();
        return;
    }
    // An id of 0 passes as not given, and any other value must equal kExpectedUniqueId. The VST2
    // host returns -1 when it has no effect, so that case does not get the exemption for 0.
    if (uniqueId != 0 && uniqueId != kExpectedUniqueId) {
        log->Error("fakehost", "WARNING !!! AAX Plugins product ID different of VST unique id ",
                   "\n[LOG] ## VSTUniqueID = ", uniqueId, "\n[LOG] ## cWrapper_ProductID = ", kExpectedUniqueId);
        mFakeHost.reset();
        return;
    }
    mFakeHost->Create();
}

float Plugbridge_Parameters::HostSampleRate() const
{
    float rate = 0.f;
    // Written as !(rate > 0) so that NaN fails too, which a test for rate <= 0 would let through.
    // A null controller, a failed call and a rate of 0 all give 44100.
    if (Controller() == nullptr || Controller()->GetSampleRate(&rate) != AAX_SUCCESS || !(rate > 0.f))
        return kDefaultSampleRate;
    return rate;
}

int32_t Plugbridge_Parameters::HostMaxBlock() const
{
    int32_t samples = 0;
    if (Controller() == nullptr || Controller()->GetMaxBufferLength(&samples) != AAX_SUCCESS || samples <= 0)
        return kDefaultMaxBlock;
    return samples;
}

AAX_Result Plugbridge_Parameters::EffectInit()
{
    return Guarded("Plugbridge_Parameters::EffectInit", [&]() -> AAX_Result {
        // Bypass must be added first: it takes AAX index 0, and MirrorHostedValues relies on
        // hosted parameter i sitting at i + 1. It is added even without a plug-in. The parameter
        // manager takes ownership of the raw pointer.
        auto* bypass = new AAX_CParameter<bool>(kBypassId, "Master Bypass", false, AAX_CBinaryTaperDelegate(),
                                                AAX_CBinaryDisplayDelegate("bypass", "on"), true);
        bypass->SetNumberOfSteps(kBypassSteps);
        bypass->SetType(AAX_eParameterType_Discrete);
        mParameterManager.AddParameter(bypass);
        mPacketDispatcher.RegisterPacket(kBypassId, 0);
        if (mFakeHost != nullptr) {
            mFakeHost->SetupProcessing(HostSampleRate(), HostMaxBlock());
            AddHostedParameters();
        }
        return AAX_SUCCESS;
    });
}

void Plugbridge_Parameters::AddHostedParameters()
{
    const int32_t count = mFakeHost->GetParameterCount();
    if (count <= 0)
        return;
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        float value = 0.f;
        // A parameter whose info cannot be read is still added, with value 0, because skipping it
        // would shift the AAX index of the later ones away from i + 1.
        if (!mFakeHost->GetParameterInfo(i, name, value))
            value = 0.f;
        // The id is the decimal index, for example "12" for i = 12, and HostedIndex parses it
        // back. An int32_t has at most 10 digits, so the cut at 31 characters never takes effect.
        const std::string id = std::to_string(i).substr(0, kMaxIdLength);
        auto* parameter =
            new AAX_CParameter<float>(id.c_str(), name.c_str(), value, AAX_CLinearTaperDelegate<float>(0.f, 1.f),
                                      AAX_CNumberDisplayDelegate<float, 2, 0>(), true);
        parameter->SetNumberOfSteps(kHostedParameterSteps);
        mParameterManager.AddParameter(parameter);
        CLog::GetInstance()->Debug("parameters", "Plugbridge_Parameters::EffectInit", " Add Parameter id:", id,
                                   " name:", name, " value:", value, " uid=", parameter->Identifier());
    }
    // Set last, so while the loop runs HostedIndex still answers -1 and an update arriving as
    // parameters are added is not sent back to the plug-in.
    mHostedCount = count;
}

void Plugbridge_Parameters::MirrorHostedValues()
{
    for (int32_t i = 0; i < mHostedCount; ++i) {
        double value = 0;
        // Index 0 is bypass, so hosted parameter 0 is AAX index 1. Only the AAX side is changed
        // here; the plug-in already holds the value.
        AAX_IParameter* parameter = mParameterManager.GetParameter(i + 1);
        if (parameter != nullptr && mFakeHost->GetCurrentValue(i, value))
            parameter->UpdateNormalizedValue(value);
    }
}

int32_t Plugbridge_Parameters::HostedIndex(AAX_CParamID id) const
{
    // An empty id would otherwise skip the loop and come out as index 0.
    if (id == nullptr || *id == '\0' || std::strlen(id) > kMaxIdLength)
        return -1;
    int64_t index = 0;
    for (const char* p = id; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
        index = index * 10 + (*p - '0');
        // Testing the range after each digit also prevents overflow: the index is below
        // mHostedCount before the next multiplication, however many digits follow. With 12
        // parameters, "11" goes 1, 11 and is accepted, while "12" reaches 12 and gives -1.
        if (index >= mHostedCount)
            return -1;
    }
    return static_cast<int32_t>(index);
}

AAX_Result Plugbridge_Parameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value,
                                                                 AAX_EUpdateSource source)
{
    return Guarded("Plugbridge_Parameters::UpdateParameterNormalizedValue", [&]() -> AAX_Result {
        // The plug-in's state comes with its own chunk; the base's chunk of AAX values only
        // brings the mirror up to date, it never overwrites what "ZemA" restored.
        const int32_t index = mFakeHost != nullptr && source != AAX_eUpdateSource_Chunk ? HostedIndex(id) : -1;
        if (index >= 0 && std::isfinite(value)) {
            std::string name;
            float reported = 0.f;
            mFakeHost->GetParameterInfo(index, name, reported);
            // Compared with what the plug-in holds now, so a move back to the default still arrives.
            double current = 0;
            const bool known = mFakeHost->GetCurrentValue(index, current);
            // An unknown current value counts as a change. The comparison is exact: a VST2 plug-in
            // hands back floats, so 0.5 compares equal once set, while 0.1 as a double differs
            // from 0.1f and is sent again.
            if (!known || value != current) {
                CLog::GetInstance()->Debug("parameters", "Plugbridge_Parameters::UpdateParameterNormalizedValue",
                                           " Update parameter ", name, " from ", current, " to ", value);
                mFakeHost->SetControllerParameter(index, value);
                mFakeHost->AddInputChangeForProcessing(index, value);
            }
        }
        return AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
    });
}

AAX_Result Plugbridge_Parameters::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const
{
    CLog::GetInstance()->Info("parameters", "Plugbridge_Parameters::ResetFieldData");
    if (field != kFieldPrivateData)
        return AAX_CEffectParameters::ResetFieldData(field, data, size);
    if (data == nullptr || size < sizeof(Plugbridge_Parameters*))
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    std::memset(data, 0, size);
    // The field receives the address of this object, which the process procedure reads back
    // through mPrivate to reach the gate and the plug-in. The object must therefore outlive the
    // algorithm's use of the field.
    const Plugbridge_Parameters* self = this;
    std::memcpy(data, &self, sizeof self);
    return AAX_SUCCESS;
}

AAX_Result Plugbridge_Parameters::GetNumberOfChunks(int32_t* count) const
{
    const AAX_Result r = AAX_CEffectParameters::GetNumberOfChunks(count);
    if (r == AAX_SUCCESS)
        ++*count;
    return r;
}

AAX_Result Plugbridge_Parameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkId) const
{
    int32_t own = 0;
    AAX_CEffectParameters::GetNumberOfChunks(&own);
    // With one base chunk, index 0 belongs to the base class and index 1 is the plug-in's chunk.
    // Indexes past the end go to the base class too, whose answer is returned.
    if (index != own)
        return AAX_CEffectParameters::GetChunkIDFromIndex(index, chunkId);
    if (chunkId == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *chunkId = kChunkId;
    return AAX_SUCCESS;
}

AAX_Result Plugbridge_Parameters::GetChunkSize(AAX_CTypeID chunkId, uint32_t* size) const
{
    return Guarded("Plugbridge_Parameters::GetChunkSize", [&]() -> AAX_Result {
        if (chunkId != kChunkId)
            return AAX_CEffectParameters::GetChunkSize(chunkId, size);
        if (size == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        if (mFakeHost != nullptr) {
            uint32_t reported = 0;
            mFakeHost->GetState(reported, nullptr, 0);
            *size = reported;
        }
        return AAX_SUCCESS;
    });
}

AAX_Result Plugbridge_Parameters::GetChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const
{
    return Guarded("Plugbridge_Parameters::GetChunk", [&]() -> AAX_Result {
        if (chunkId != kChunkId)
            return AAX_CEffectParameters::GetChunk(chunkId, chunk);
        if (chunk == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        CLog::GetInstance()->Info("parameters", "Plugbridge_Parameters::GetChunk", " IN ", chunkId,
                                  " size = ", chunk->fSize);
        if (mFakeHost == nullptr)
            return AAX_SUCCESS;
        // fSize holds what the host allocated after GetChunkSize: never write past it.
        const uint64_t capacity = chunk->fSize > 0 ? static_cast<uint64_t>(chunk->fSize) : 0;
        uint32_t size = 0;
        // The state is fetched anew and may have grown since GetChunkSize. The call then fails
        // with the needed size in the log, and fSize keeps the allocated size.
        if (!mFakeHost->GetState(size, chunk->fData, capacity)) {
            CLog::GetInstance()->Error("parameters", "Plugbridge_Parameters::GetChunk", " state of ", size,
                                       " bytes does not fit the ", capacity, " bytes allocated");
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        }
        chunk->fSize = static_cast<int32_t>(size);
        CLog::GetInstance()->Info("parameters", "Plugbridge_Parameters::GetChunk", " OUT ", chunkId,
                                  " size = ", chunk->fSize);
        return AAX_SUCCESS;
    });
}

AAX_Result Plugbridge_Parameters::SetChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk)
{
    return Guarded("Plugbridge_Parameters::SetChunk", [&]() -> AAX_Result {
        // Raises mRestoring for the scope and lowers it on each exit, exceptions included. It is
        // declared before the gate lock, so destruction in reverse order reopens the gate first
        // and the flag covers the whole time audio is shut out.
        struct Restoring {
            std::atomic<bool>& flag;
            explicit Restoring(std::atomic<bool>& f) : flag(f) { flag.store(true); }
            ~Restoring() { flag.store(false); }
        } restoring(mRestoring);
        // No block runs while the state is applied.
        AudioGate::Closed closed(mGate);
        const int32_t size = chunk != nullptr ? chunk->fSize : 0;
        CLog::GetInstance()->Info("parameters", "Plugbridge_Parameters::SetChunk", " IN ", chunkId, " size = ", size);
        if (chunkId != kChunkId)
            return AAX_CEffectParameters::SetChunk(chunkId, chunk);
        if (chunk == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        if (mFakeHost == nullptr)
            return AAX_SUCCESS;
        // The sign is tested before the cast, since -1 would become 4294967295 bytes. A refused
        // chunk returns before MirrorHostedValues, so the AAX values are not touched.
        if (size < 0 || !mFakeHost->SetState(static_cast<uint32_t>(size), chunk->fData)) {
            CLog::GetInstance()->Error("parameters", "Plugbridge_Parameters::SetChunk", " chunk of ", size,
                                       " bytes refused");
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        }
        MirrorHostedValues();
        CLog::GetInstance()->Info("parameters", "Plugbridge_Parameters::SetChunk", " OUT ", chunkId, " size = ", size);
        return AAX_SUCCESS;
    });
}

AAX_Result Plugbridge_Parameters::TimerWakeup()
{
    return Guarded("Plugbridge_Parameters::TimerWakeup", [&]() -> AAX_Result {
        if (mFakeHost != nullptr)
            mFakeHost->Idle();
        return AAX_SUCCESS;
    });
}

} // namespace Tessoly::Plugbridge
