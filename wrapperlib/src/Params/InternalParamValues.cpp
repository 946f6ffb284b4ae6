/*
 * Keeps one block of bytes per internal parameter, in descriptor order, so the index part of an id
 * picks its entry directly. Init fixes the size of each entry from its descriptor, and Set accepts
 * only that same size. Before Init and after Clear the list is empty, so Get, GetFloat and Set all
 * return false.
 */
#include "wrapperlib/src/Params/InternalParamValues.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cstring>

namespace Tessoly {
namespace WrapperLib {

bool InternalParamValues::Init()
{
    const ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
    // Held for the whole rebuild, so a Get or Set from another thread waits until Init has
    // finished with the list.
    std::lock_guard<std::mutex> lock(mMutex);
    mInitialised = false;
    mEntries.clear();
    const uint32_t count = descriptors->GetInternalParamCount();
    mEntries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const ParameterDescriptor& d = descriptors->GetInternalDescriptorAt(i);
        // The bytes start at zero, which matters when the default is shorter than the entry. A
        // zero or negative data size gives an empty entry.
        std::vector<uint8_t> entry(d.mDataSize > 0 ? static_cast<size_t>(d.mDataSize) : 0, 0);
        // A float parameter declared with a size other than 4 matches neither branch and makes
        // Init fail.
        if (d.mDataType == ParameterDescriptors::kDataTypeFloat && entry.size() == sizeof(float)) {
            std::memcpy(entry.data(), &d.mDefaultValNorm, sizeof(float));
        } else if (d.mDataType == ParameterDescriptors::kDataTypeData && d.mDefaultData) {
            // A default of 3 bytes for an entry of 8 fills the first three and leaves five zeros;
            // a default longer than the entry is cut.
            const size_t n = std::min(entry.size(), d.mDefaultData->size());
            std::memcpy(entry.data(), d.mDefaultData->data(), n);
        } else {
            return false;
        }
        mEntries.push_back(std::move(entry));
    }
    mInitialised = true;
    return true;
}

bool InternalParamValues::IsInitialised() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mInitialised;
}

void InternalParamValues::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.clear();
    mInitialised = false;
}

bool InternalParamValues::Get(uint32_t inParamId, std::vector<uint8_t>& bytes) const
{
    ZEM_ASSERT_LOG_ONLY(InternalParamIds::IsInternalParam(inParamId), "parameters", "not internal param id");
    if (!InternalParamIds::IsInternalParam(inParamId))
        return false;
    const uint32_t index = InternalParamIds::GetParamIndex(inParamId);
    std::lock_guard<std::mutex> lock(mMutex);
    if (index >= mEntries.size())
        return false;
    bytes = mEntries[index];
    return true;
}

// Goes by the size alone, not the declared type, so a data entry of four bytes is read as a float
// too. Unlike Get, it logs nothing when the id is not internal.
bool InternalParamValues::GetFloat(uint32_t id, float& value) const
{
    if (!InternalParamIds::IsInternalParam(id))
        return false;
    const uint32_t index = InternalParamIds::GetParamIndex(id);
    std::lock_guard<std::mutex> lock(mMutex);
    if (index >= mEntries.size() || mEntries[index].size() != sizeof(float))
        return false;
    std::memcpy(&value, mEntries[index].data(), sizeof(float));
    return true;
}

bool InternalParamValues::Set(uint32_t inParamId, int32_t inDataByteSize, const void* inData)
{
    const bool internal = InternalParamIds::IsInternalParam(inParamId);
    CLog::GetInstance()->AssertLogOnly(internal, "InternalParamIds::IsInternalParam(inParamId)", __LINE__,
                                       CLog::FileName(__FILE__), "parameters", "not internal param id");
    if (!internal)
        return false;
    const uint32_t index = InternalParamIds::GetParamIndex(inParamId);
    std::lock_guard<std::mutex> lock(mMutex);
    if (index >= mEntries.size())
        return false;
    std::vector<uint8_t>& value = mEntries[index];
    // The sign is tested before the cast, which would turn -1 into a huge size.
    const bool sizeOk = inDataByteSize >= 0 && value.size() == static_cast<size_t>(inDataByteSize);
    CLog::GetInstance()->AssertLogOnly(sizeOk, "value.mSize == inDataByteSize", __LINE__, CLog::FileName(__FILE__),
                                       "parameters", "nbad size");
    ZEM_ASSERT_LOG_ONLY(inData != nullptr, "parameters", "nbad size");
    // The assertions above serve the log; this test is what keeps memcpy from a null source or a
    // wrong length.
    if (!sizeOk || inData == nullptr)
        return false;
    std::memcpy(value.data(), inData, value.size());
    return true;
}

} // namespace WrapperLib
} // namespace Tessoly
