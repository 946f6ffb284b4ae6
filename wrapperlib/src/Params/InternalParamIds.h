#pragma once
// Parameter ids: a host-visible id is its index; an internal id is 0x80000000 OR its index.
#include <cstdint>

namespace Tessoly {
namespace WrapperLib {
namespace InternalParamIds {

constexpr uint32_t kInternalFlag = 0x80000000u;

// Ids of the internal parameters the plug-in core relies on.
constexpr uint32_t kParamIdMidiAssign = kInternalFlag | 1u;
constexpr uint32_t kParamIdCurrentSelectedForMidiCC = kInternalFlag | 2u;
constexpr uint32_t kParamIdMidiChannel = kInternalFlag | 3u;
constexpr uint32_t kParamIdMidiAssignmentChanged = kInternalFlag | 4u;
constexpr uint32_t kParamIdCPU = kInternalFlag | 5u;

constexpr bool IsInternalParam(uint32_t id) { return (id & kInternalFlag) != 0; }
constexpr uint32_t GetParamIndex(uint32_t id) { return id & ~kInternalFlag; }
constexpr uint32_t MakeInternalId(uint32_t index) { return index | kInternalFlag; }

} // namespace InternalParamIds
} // namespace WrapperLib
} // namespace Tessoly
