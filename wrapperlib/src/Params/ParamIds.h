#pragma once
// The arithmetic of parameter ids: bit 31 marks a parameter the host never sees, the rest is
// slot × 1,000,000 + the index in that slot's descriptor table.

#include <cstdint>

namespace Orvessa::WrapperLib {

// "No parameter": the initial id of every id field and the answer of failed plain lookups.
inline constexpr uint32_t kNoParamId = 0xFFFFFFFFu;
inline constexpr uint32_t kInternalParamFlag = 0x80000000u;
inline constexpr uint32_t kParamIdsPerSlot = 1000000u;
// Slots 0 (the instrument) and 1, 2 (the parts); every per-slot table has this many entries.
inline constexpr uint32_t kSlotCount = 3;

namespace InternalParamIds {

constexpr bool IsInternalParam(uint32_t id)
{
    return (id & kInternalParamFlag) != 0;
}

constexpr uint32_t GetParamIndex(uint32_t id)
{
    return id & ~kInternalParamFlag;
}

constexpr uint32_t SlotOf(uint32_t id)
{
    return GetParamIndex(id) / kParamIdsPerSlot;
}

constexpr uint32_t IndexInSlot(uint32_t id)
{
    return GetParamIndex(id) % kParamIdsPerSlot;
}

constexpr uint32_t MakeParamId(uint32_t slot, uint32_t index, bool internal)
{
    return (slot * kParamIdsPerSlot + index) | (internal ? kInternalParamFlag : 0u);
}

} // namespace InternalParamIds

} // namespace Orvessa::WrapperLib
