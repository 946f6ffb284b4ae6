/*
 * Holds an instance's parameter values, posts them to the algorithm's fields and packs them into
 * one chunk for saving and restoring. Host updates and restored chunks both go through
 * UpdateParameterNormalizedValue, which stores the value and then dispatches it, so parameter and
 * packet stay in step. Edits made by the plug-in take another path: they become automation
 * requests, and the value is set directly only when there is no automation delegate. Initialize
 * must run before packets can flow, and Uninitialize stops them.
 */
#include "platform/aax/AAX_CEffectParameters.h"

#include "platform/aax/AAX_IHost.h"
#include "platform/aax/AAX_LiveObjects.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {
constexpr size_t kIdLengthBytes = 1;
constexpr size_t kValueBytes = sizeof(double);
constexpr size_t kCountBytes = sizeof(uint32_t);

// Writes the lowest byte first whatever the machine's byte order, so 258 becomes 02 01 00 00.
void PutU32(std::vector<char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
uint32_t GetU32(const char* p)
{
    // Each byte passes through unsigned char because a plain char may be signed: 0xFF would widen
    // to -1 and set all the higher bits.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}
} // namespace

// ---- parameter manager --------------------------------------------------------------------

void AAX_CParameterManager::AddParameter(AAX_IParameter* parameter)
{
    if (parameter != nullptr)
        mParameters.emplace_back(parameter);
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const
{
    return index >= 0 && index < NumParameters() ? mParameters[static_cast<size_t>(index)].get() : nullptr;
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const
{
    if (id == nullptr)
        return nullptr;
    // Compares the text, not the pointer. If two parameters share an identifier, the one added
    // first is found.
    for (const auto& p : mParameters)
        if (std::strcmp(p->Identifier(), id) == 0)
            return p.get();
    return nullptr;
}

// ---- packet dispatcher --------------------------------------------------------------------

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field)
{
    if (id == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    mEntries.push_back({id, field});
    return AAX_SUCCESS;
}

void AAX_CPacketDispatcher::Dispatch(const AAX_IParameter& parameter) const
{
    if (mController == nullptr)
        return;
    // The loop doesn't stop at a match, so one parameter can feed several fields. A parameter with
    // no entry posts nothing.
    for (const auto& e : mEntries) {
        if (e.id != parameter.Identifier())
            continue;
        const double normalized = parameter.GetNormalizedValue();
        uint32_t packet = 0;
        if (parameter.GetType() == AAX_eParameterType_Discrete) {
            const uint32_t steps = parameter.GetNumberOfSteps();
            // Maps 0..1 onto steps 0..steps-1: with 5 steps, 0.5 gives 0.5 * 4 = step 2. The test
            // for more than one step also keeps the unsigned steps - 1 from wrapping when steps is
            // 0.
            const int32_t step = steps > 1 ? static_cast<int32_t>(std::lround(normalized * (steps - 1))) : 0;
            // Copies the bits unchanged, so the reader of the field must know whether it holds an
            // int32 or a float.
            std::memcpy(&packet, &step, sizeof packet);
        } else {
            const float value = static_cast<float>(normalized);
            std::memcpy(&packet, &value, sizeof packet);
        }
        mController->PostPacket(e.field, &packet, sizeof packet);
    }
}

// ---- effect parameters --------------------------------------------------------------------

AAX_CEffectParameters::AAX_CEffectParameters() { AAX_AddLiveObject(1); }
AAX_CEffectParameters::~AAX_CEffectParameters() { AAX_AddLiveObject(-1); }

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
    if (controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    mController = controller;
    // The dispatcher needs the controller before the first Dispatch below, which would otherwise
    // return without posting.
    mPacketDispatcher.Initialize(controller);
    // The parameters and packet entries must exist before the loop runs. An error from here is
    // returned only after the loop has posted whatever was added.
    const AAX_Result result = EffectInit();
    // Every port starts with its parameter's value.
    for (int32_t i = 0; i < mParameterManager.NumParameters(); ++i)
        mPacketDispatcher.Dispatch(*mParameterManager.GetParameter(i));
    return result;
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
    // From here on Dispatch returns early, so a later update still changes the parameter but posts
    // nothing.
    mPacketDispatcher.Initialize(nullptr);
    mController = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    parameter->UpdateNormalizedValue(value);
    // Dispatch reads the value back from the parameter, so the packet carries what was actually
    // stored, for example 1.0 after an update with 1.5.
    mPacketDispatcher.Dispatch(*parameter);
    return AAX_SUCCESS;
}

// Zeroes the block for every field alike; a null block is accepted and left alone.
AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, uint32_t size) const
{
    if (data != nullptr)
        std::memset(data, 0, size);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkId) const
{
    if (chunkId == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (index != 0)
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    *chunkId = kParameterChunkId;
    return AAX_SUCCESS;
}

// Layout: a 4-byte count, then for each parameter one length byte, the identifier without a
// terminator and the 8 bytes of the double in the machine's own order. A single parameter named
// "gain" takes 4 + 1 + 4 + 8 = 17 bytes.
std::vector<char> AAX_CEffectParameters::SaveParameterChunk() const
{
    std::vector<char> out;
    PutU32(out, static_cast<uint32_t>(mParameterManager.NumParameters()));
    for (int32_t i = 0; i < mParameterManager.NumParameters(); ++i) {
        const AAX_IParameter* p = mParameterManager.GetParameter(i);
        // The length has to fit in one byte, hence the cut at 255.
        const std::string id = std::string(p->Identifier()).substr(0, 255);
        out.push_back(static_cast<char>(id.size()));
        out.insert(out.end(), id.begin(), id.end());
        const double v = p->GetNormalizedValue();
        char bytes[kValueBytes];
        std::memcpy(bytes, &v, sizeof bytes);
        out.insert(out.end(), bytes, bytes + sizeof bytes);
    }
    return out;
}

// Builds the whole chunk just to measure it. The size depends on the identifiers and not on the
// values, so it still holds for GetChunk if a value changes in between.
AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID chunkId, uint32_t* size) const
{
    if (size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (chunkId != kParameterChunkId)
        return AAX_ERROR_INVALID_CHUNK_ID;
    *size = static_cast<uint32_t>(SaveParameterChunk().size());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID chunkId, AAX_SPlugInChunk* chunk) const
{
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (chunkId != kParameterChunkId)
        return AAX_ERROR_INVALID_CHUNK_ID;
    const std::vector<char> data = SaveParameterChunk();
    // On entry fSize is the room available in fData; on success it becomes the number of bytes
    // written.
    if (chunk->fSize < 0 || data.size() > static_cast<size_t>(chunk->fSize))
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    std::memcpy(chunk->fData, data.data(), data.size());
    chunk->fSize = static_cast<int32_t>(data.size());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID chunkId, const AAX_SPlugInChunk* chunk)
{
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (chunkId != kParameterChunkId)
        return AAX_ERROR_INVALID_CHUNK_ID;
    // A negative size counts as 0 and is then rejected as too short for the count.
    const size_t size = chunk->fSize > 0 ? static_cast<size_t>(chunk->fSize) : 0;
    const char* p = chunk->fData;
    if (size < kCountBytes)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // Parsed whole before anything is applied: a damaged chunk changes nothing.
    std::vector<std::pair<std::string, double>> values;
    const uint32_t count = GetU32(p);
    size_t at = kCountBytes;
    for (uint32_t i = 0; i < count; ++i) {
        // Each advance of `at` follows a check that the bytes are there, so `at` never passes size
        // and this unsigned subtraction can't wrap.
        if (size - at < kIdLengthBytes)
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        const size_t length = static_cast<unsigned char>(p[at]);
        at += kIdLengthBytes;
        // Covers identifier and value together: a length of 4 needs 12 more bytes.
        if (size - at < length + kValueBytes)
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        std::string id(p + at, length);
        at += length;
        double v = 0;
        // Copied rather than read through a double pointer, since the value can start at any
        // offset after an identifier.
        std::memcpy(&v, p + at, sizeof v);
        at += kValueBytes;
        values.emplace_back(std::move(id), v);
    }
    // Unknown identifiers and values that are infinite or NaN are skipped without an error.
    // Parameters the chunk doesn't mention keep their current value.
    for (const auto& [id, v] : values)
        if (mParameterManager.GetParameterByID(id.c_str()) != nullptr && std::isfinite(v))
            UpdateParameterNormalizedValue(id.c_str(), v, AAX_eUpdateSource_Chunk);
    return AAX_SUCCESS;
}

// A chunk with another ID is reported as not equal, with success as the result.
AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) const
{
    if (chunk == nullptr || isEqual == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *isEqual = false;
    if (chunk->fChunkID != kParameterChunkId)
        return AAX_SUCCESS;
    // The comparison is byte for byte against a fresh chunk, so the order of the parameters counts
    // too. Sizes are compared first, which keeps memcmp within the chunk's stated size.
    const std::vector<char> data = SaveParameterChunk();
    *isEqual =
        chunk->fSize == static_cast<int32_t>(data.size()) && std::memcmp(chunk->fData, data.data(), data.size()) == 0;
    return AAX_SUCCESS;
}

// Null before Initialize and after Uninitialize; callers treat that as having no host to ask.
AAX_IAutomationDelegate* AAX_CEffectParameters::Automation() const
{
    return mController != nullptr ? mController->GetAutomationDelegate() : nullptr;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id)
{
    if (mParameterManager.GetParameterByID(id) == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_IAutomationDelegate* automation = Automation();
    return automation != nullptr ? automation->PostTouchRequest(id) : AAX_SUCCESS;
}

// With a delegate this only posts a request and leaves the stored value as it is. Without one the
// value is applied and dispatched at once.
AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value)
{
    if (mParameterManager.GetParameterByID(id) == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_IAutomationDelegate* automation = Automation();
    if (automation == nullptr)
        return UpdateParameterNormalizedValue(id, value, AAX_eUpdateSource_Parameter);
    return automation->PostSetValueRequest(id, value);
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id)
{
    if (mParameterManager.GetParameterByID(id) == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_IAutomationDelegate* automation = Automation();
    return automation != nullptr ? automation->PostReleaseRequest(id) : AAX_SUCCESS;
}
