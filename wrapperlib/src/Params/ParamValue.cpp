/*
 * Moves a value in and out of its two forms, with mType telling which member counts: mFloatValue
 * or the block in mData. Copies of a ParamValue share one block, but Set makes a new block instead
 * of writing into the old one, so earlier copies keep their bytes. GetData copies nothing; its
 * pointer leads into this object or its block.
 */
#include "wrapperlib/src/Params/ParamValue.h"

#include "basictools/CLog.h"

#include <cstring>

namespace Tessoly {
namespace WrapperLib {

ParamValue ParamValue::FromFloat(float value)
{
    ParamValue v;
    v.SetFloat(value);
    return v;
}

float ParamValue::GetFloat() const
{
    if (mType == kTypeFloat)
        return mFloatValue;
    ZEM_ASSERT_LOG_ONLY(mType == kTypeFloat, "internal", "type is wrong");
    return 0.f;
}

void ParamValue::SetFloat(float value)
{
    mFloatValue = value;
    // Lets go of the block, so a value that turns into a float does not keep old data alive.
    mData.reset();
    mSize = 4;
    mType = kTypeFloat;
}

bool ParamValue::Set(const void* data, uint32_t type, uint64_t size)
{
    if (data == nullptr)
        return false;
    if (type == kTypeFloat) {
        std::memcpy(&mFloatValue, data, sizeof(float));
        if (size != 4) {
            CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "datasize should be 4");
            return false;
        }
    } else if (type == kTypeData) {
        mSize = size;
        const auto* bytes = static_cast<const uint8_t*>(data);
        mData = std::make_shared<std::vector<uint8_t>>(bytes, bytes + size);
    } else {
        CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, '\n', "[LOG] ## ", "mType", " = ", type);
        return false;
    }
    mType = type;
    if (type == kTypeFloat)
        mSize = 4;
    return true;
}

bool ParamValue::GetData(const void*& data, uint64_t& size) const
{
    if (mType == kTypeFloat) {
        data = &mFloatValue;
        size = 4;
        return true;
    }
    if (mType == kTypeData) {
        // A data value without a block still succeeds, with a null pointer and size 0, so callers
        // must look at the size before reading.
        data = mData ? mData->data() : nullptr;
        size = mData ? mData->size() : 0;
        return true;
    }
    CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "type is wrong");
    return false;
}

} // namespace WrapperLib
} // namespace Tessoly
