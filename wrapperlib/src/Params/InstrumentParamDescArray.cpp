#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Orvessa::WrapperLib {

InstrumentParamDescArray::InstrumentParamDescArray() = default;

InstrumentParamDescArray::~InstrumentParamDescArray() = default;

ParameterDescriptors& InstrumentParamDescArray::AddInstrument(uint32_t instrumentId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::unique_ptr<ParameterDescriptors>& entry = mInstruments[instrumentId];
    if (entry == nullptr)
        entry = std::make_unique<ParameterDescriptors>();
    return *entry;
}

ParameterDescriptors& InstrumentParamDescArray::GetDescriptors(uint32_t instrumentId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mInstruments.find(instrumentId);
    if (found == mInstruments.end())
        throw std::out_of_range("unordered_map::at: key not found");
    return *found->second;
}

ParameterDescriptors* InstrumentParamDescArray::GetDescriptorsIfAny(uint32_t instrumentId)
{
    if (instrumentId == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mInstruments.find(instrumentId);
    return found == mInstruments.end() ? nullptr : found->second.get();
}

const ParamDescriptor& InstrumentParamDescArray::GetDescriptor(uint32_t instrumentId, uint32_t id)
{
    ParameterDescriptors* descriptors = GetDescriptorsIfAny(instrumentId);
    return descriptors != nullptr ? descriptors->GetDescriptor(id) : mNotFound;
}

void InstrumentParamDescArray::RemoveInstrument(uint32_t instrumentId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mInstruments.erase(instrumentId);
}

uint32_t GetVstParamCount(uint32_t instrumentId)
{
    const ParameterDescriptors* descriptors = InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrumentId);
    return descriptors != nullptr ? descriptors->VstCount() : 0;
}

uint32_t GetInternalParamCount(uint32_t instrumentId)
{
    const ParameterDescriptors* descriptors = InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrumentId);
    return descriptors != nullptr ? descriptors->InternalCount() : 0;
}

std::optional<uint32_t> GetParamIdByName(uint32_t instrumentId, std::string_view name)
{
    const ParameterDescriptors* descriptors = InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrumentId);
    return descriptors != nullptr ? descriptors->FindParamId(name) : std::nullopt;
}

std::optional<uint32_t> GetParamId(uint32_t instrumentId, std::string_view name)
{
    constexpr std::string_view kPrefix = "_Slot";
    uint32_t slot = 0;
    std::string_view lookup = name;
    if (name.substr(0, kPrefix.size()) == kPrefix)
    {
        std::size_t end = kPrefix.size();
        uint64_t number = 0;
        while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])))
            number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(name[end++] - '0'), 4096);
        // A slot beyond the id space is no slot: the name is looked up whole and fails.
        if (end > kPrefix.size() && end < name.size() && name[end] == '_' && number < 4096)
        {
            slot = static_cast<uint32_t>(number);
            lookup = name.substr(end + 1);
        }
    }
    const std::optional<uint32_t> id = GetParamIdByName(instrumentId, lookup);
    if (!id)
        return std::nullopt;
    return *id + slot * kParamIdsPerSlot;
}

std::string MakeSlotParamName(uint32_t slot, const std::string& name)
{
    if (slot == 0)
        return name;
    return "_Slot" + std::to_string(slot) + "_" + name;
}

std::optional<uint32_t> GetParamIdFromEngineParam(uint32_t instrumentId, uint32_t slot, uint32_t engineId)
{
    if (slot >= kSlotCount)
        return std::nullopt;
    const ParameterDescriptors* descriptors = InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrumentId);
    if (descriptors == nullptr)
        return std::nullopt;
    const std::optional<uint32_t> id = descriptors->FindParamIdFromEngineParam(engineId);
    if (!id)
        return std::nullopt;
    return *id + slot * kParamIdsPerSlot;
}

InstrumentParamDescProxy::InstrumentParamDescProxy(uint32_t slotCount, uint32_t mainInstrumentId) : mSlotNb(slotCount)
{
    InstrumentParamDescArray::GetInstance()->AddInstrument(mainInstrumentId);
}

bool InstrumentParamDescProxy::GetSlotIdFromParamId(uint32_t id, uint32_t& slot) const
{
    slot = InternalParamIds::SlotOf(id);
    if (slot < mSlotNb)
        return true;
    CLog::GetInstance()->LogMessage("internal", CLog::kError, ORV_LOCATION(), "out of range slot id ",
        LogText::Value("outSlotId", slot), LogText::Value("mSlotNb", mSlotNb));
    return false;
}

} // namespace Orvessa::WrapperLib
