#pragma once
// A parameter value: a float (type 1, size 4) or a shared block of bytes (type 0).
#include <cstdint>
#include <memory>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

class ParamValue {
public:
    static constexpr uint32_t kTypeData = 0;
    static constexpr uint32_t kTypeFloat = 1;
    // Two normalised values closer than this are one value: hosts hand values back through
    // their own float, double and text conversions.
    static constexpr float kSameFloatTolerance = 1e-6f;

    using Block = std::shared_ptr<std::vector<uint8_t>>;

    ParamValue() = default;
    static ParamValue FromFloat(float value);

    // The float when the type is float; otherwise logs "type is wrong" and gives 0.
    float GetFloat() const;
    // Type float, size 4.
    void SetFloat(float value);
    // Copies the value in: a float of size 4 or a block of `size` bytes. False (logged) for a
    // null pointer, a float whose size is not 4 or an unknown type.
    bool Set(const void* data, uint32_t type, uint64_t size);
    // The bytes of the value: the float's own 4 bytes, or the block. False for another type.
    bool GetData(const void*& data, uint64_t& size) const;

    uint32_t GetType() const { return mType; }
    uint64_t GetSize() const { return mSize; }
    const Block& GetBlock() const { return mData; }

    float mFloatValue = 0.f;
    Block mData;
    uint64_t mSize = 4;
    uint32_t mType = kTypeFloat;
};

} // namespace WrapperLib
} // namespace Tessoly
