#include "duzezeroduzoze/src/Preset/BasicPresetParamWrapper.h"

#include "duzezeroduzoze/src/Preset/PresetSlots.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

namespace Orvessa::DuzeZeroduzOze {

namespace {

constexpr uint32_t kIdsPerSlot = 1000000;
constexpr uint32_t kInternalFlag = 0x80000000u;

int SlotOf(uint32_t paramId)
{
    return static_cast<int>((paramId & ~kInternalFlag) / kIdsPerSlot);
}

} // namespace

BasicParamTable& BasicParamTable::Get()
{
    static BasicParamTable table;
    return table;
}

void BasicParamTable::Set(uint32_t paramId, SBasicParam param)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mParams[paramId] = std::move(param);
}

std::optional<SBasicParam> BasicParamTable::Find(uint32_t paramId) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mParams.find(paramId);
    return found == mParams.end() ? std::nullopt : std::optional<SBasicParam>(found->second);
}

std::vector<uint32_t> BasicParamTable::Ids() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<uint32_t> ids;
    for (const auto& [id, param] : mParams)
        ids.push_back(id);
    return ids;
}

void BasicParamTable::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mParams.clear();
}

void BasicPresetParamWrapper::ApplyStoredValue(PresetData& preset, uint32_t paramId, int)
{
    std::optional<SBasicParam> param = BasicParamTable::Get().Find(paramId);
    if (!param)
        return;
    if (const auto value = preset.mParamValues.find(param->mName); value != preset.mParamValues.end())
    {
        param->mValue = value->second;
        param->mData.reset();
    }
    else if (const auto data = preset.mDataValues.find(param->mName); data != preset.mDataValues.end())
    {
        param->mData = data->second;
    }
    else
    {
        return;
    }
    BasicParamTable::Get().Set(paramId, std::move(*param));
}

void BasicPresetParamWrapper::StoreParamValue(PresetData& preset, uint32_t paramId, int)
{
    const std::optional<SBasicParam> param = BasicParamTable::Get().Find(paramId);
    if (!param)
        return;
    if (param->mData)
        preset.mDataValues[param->mName] = *param->mData;
    else
        preset.mParamValues[param->mName] = param->mValue;
}

std::string BasicPresetParamWrapper::GetParamDisplayNameById(uint32_t paramId)
{
    const std::optional<SBasicParam> param = BasicParamTable::Get().Find(paramId);
    return param ? param->mDisplayName : std::string();
}

std::string BasicPresetParamWrapper::GetParamNameById(uint32_t paramId)
{
    const std::optional<SBasicParam> param = BasicParamTable::Get().Find(paramId);
    return param ? param->mName : std::string();
}

int BasicPresetParamWrapper::GetParamMappedSlot(uint32_t paramId)
{
    const std::optional<SBasicParam> param = BasicParamTable::Get().Find(paramId);
    return param ? param->mMappedSlot : 0;
}

std::vector<uint32_t> BasicPresetParamWrapper::GetSlotParamIds(int slot, int)
{
    std::vector<uint32_t> ids;
    for (uint32_t id : BasicParamTable::Get().Ids())
    {
        if (SlotOf(id) == slot)
            ids.push_back(id);
    }
    return ids;
}

bool BasicPresetParamWrapper::ApplyPresetToSlot(PresetData& preset, int slot, int layout)
{
    const bool singleHostPreset = WrapperLib::IsHostInstrument(preset.mId.mInstrumentId) && preset.mId.mMode == 0;
    const std::vector<uint32_t> items = GetSlotParamIds(singleHostPreset ? 0 : slot, layout);
    const bool unnamedChild = slot != 0 && static_cast<size_t>(slot) <= preset.mChildren.size()
        && (preset.mChildren[static_cast<size_t>(slot - 1)].mName.empty()
            || preset.mChildren[static_cast<size_t>(slot - 1)].mBankName.empty());
    if (!unnamedChild)
    {
        for (uint32_t item : items)
            ConvertStoredValue(preset, item, layout);
        RunPresetConverter(preset, slot, layout);
        StampInstrumentVersions(*this, preset);
    }
    for (uint32_t item : items)
        ApplyStoredValue(preset, item, layout);
    return true;
}

std::string BasicPresetParamWrapper::GetInstrumentVersion(int32_t instrumentId)
{
    return instrumentId == WrapperLib::kTarsynInstrumentId ? std::string(WrapperLib::kTarsynInstrumentVersion)
                                                           : std::string();
}

} // namespace Orvessa::DuzeZeroduzOze
