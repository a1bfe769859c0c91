#include "duzezeroduzoze/src/Preset/PresetParamWrapper.h"

#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/Preset/PresetSlots.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <algorithm>

namespace Orvessa::DuzeZeroduzOze {

namespace {

using namespace WrapperLib;
using namespace WrapperLib::InternalParamIds;

ParameterDescriptors* DescriptorsOf(int32_t instrumentId)
{
    return instrumentId == 0 ? nullptr
                             : InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(static_cast<uint32_t>(instrumentId));
}

const ParamDescriptor& Fallback()
{
    if (const ParameterDescriptors* main = DescriptorsOf(kTarsynInstrumentId))
        return main->GetFallbackDescriptor();
    static const ParamDescriptor none;
    return none;
}

void EraseKey(PresetData& preset, const std::string& key)
{
    preset.mParamValues.erase(key);
    preset.mDataValues.erase(key);
}

} // namespace

VersionnedPresetConverter& IPresetParamHost::GetPresetConverter()
{
    return ProcessPresetConverter();
}

std::string PresetStorageKey(int slot, const std::string& name)
{
    return slot == 0 ? name : "_Slot" + std::to_string(slot) + "_" + name;
}

PresetParamWrapper::PresetParamWrapper(IPresetParamHost& host) : mHost(host)
{
}

bool PresetParamWrapper::IsSelected(const ParamDescriptor& descriptor) const
{
    return descriptor.Has(ParamFlags::kResetOnLoad) || (mMask != 0 && (descriptor.mFlags & mMask) == mMask);
}

const ParamDescriptor& PresetParamWrapper::DescriptorOf(uint32_t id, int layout) const
{
    const uint32_t slot = SlotOf(id);
    if (slot >= mHost.GetSlotCount())
    {
        CLog::GetInstance()->LogMessage("internal", CLog::kError, "out of range param id ", id, ". Deduced slot id :", slot);
        return Fallback();
    }
    const int32_t instrument = mHost.GetSlotInstrumentId(static_cast<int>(slot), layout);
    return InstrumentParamDescArray::GetInstance()->GetDescriptor(static_cast<uint32_t>(instrument),
                                                                   MakeParamId(0, IndexInSlot(id), IsInternalParam(id)));
}

const ParamDescriptor& PresetParamWrapper::NamedDescriptorOf(uint32_t id) const
{
    // Every slot past the count falls back, not only those from 4 on: slot 3 has no record.
    if (SlotOf(id) >= mHost.GetSlotCount())
        return Fallback();
    const int32_t instrument = mHost.GetSlotInstrumentId(static_cast<int>(SlotOf(id)), 0);
    return InstrumentParamDescArray::GetInstance()->GetDescriptor(static_cast<uint32_t>(instrument),
                                                                   MakeParamId(0, IndexInSlot(id), IsInternalParam(id)));
}

std::vector<int> PresetParamWrapper::SlotList(int slot, int layout) const
{
    if (slot != 0)
        return { slot };
    std::vector<int> slots;
    for (int s = 0; s < static_cast<int>(kSlotCount); ++s)
        if (mHost.GetSlotInstrumentId(s, layout) != 0)
            slots.push_back(s);
    return slots;
}

std::vector<uint32_t> PresetParamWrapper::GetSlotParamIds(int slot, int layout)
{
    std::vector<uint32_t> ids;
    for (const int s : SlotList(slot, layout))
    {
        const ParameterDescriptors* descriptors = DescriptorsOf(mHost.GetSlotInstrumentId(s, layout));
        if (descriptors == nullptr)
            continue;
        for (const bool internal : { true, false })
        {
            const auto& table = internal ? descriptors->InternalDescriptors() : descriptors->VstDescriptors();
            for (uint32_t index = 0; index < table.size(); ++index)
                if (mMask == 0 || IsSelected(table[index]))
                    ids.push_back(MakeParamId(static_cast<uint32_t>(s), index, internal));
        }
    }
    return ids;
}

void PresetParamWrapper::RemoveUnselectedValues(PresetData& preset, int slot, int layout)
{
    const ParameterDescriptors* descriptors = mMask == 0 ? nullptr : DescriptorsOf(mHost.GetSlotInstrumentId(slot, layout));
    if (descriptors == nullptr)
        return;
    for (const auto* table : { &descriptors->InternalDescriptors(), &descriptors->VstDescriptors() })
        for (const ParamDescriptor& descriptor : *table)
            if ((descriptor.mFlags & mMask) != mMask)
                EraseKey(preset, PresetStorageKey(slot, descriptor.mName));
}

void PresetParamWrapper::ConvertStoredValue(PresetData& preset, uint32_t paramId, int layout)
{
    const int slot = static_cast<int>(SlotOf(paramId));
    const ParamDescriptor& descriptor = DescriptorOf(paramId, layout);
    ConvertValues(preset, descriptor, PresetStorageKey(slot, descriptor.mName), slot);
}

bool PresetParamWrapper::RunPresetConverter(PresetData& preset, int slot, int layout)
{
    SConverterContext context;
    context.mDescriptors = DescriptorsOf(mHost.GetSlotInstrumentId(slot, layout));
    std::tie(context.mKeyPrefix, context.mDisplayName) = GetSlotDisplayName(slot, kHostInstrumentId);
    context.mSlot = slot;
    context.mPreset = &preset;
    context.mIdentity = slot >= 1 && static_cast<size_t>(slot) <= preset.mChildren.size()
                            ? &preset.mChildren[static_cast<size_t>(slot - 1)]
                            : &preset.mId;
    return mHost.GetPresetConverter().Convert(context);
}

void PresetParamWrapper::StoreParamValue(PresetData& preset, uint32_t paramId, int layout)
{
    const ParamDescriptor& descriptor = DescriptorOf(paramId, layout);
    const std::string key = PresetStorageKey(static_cast<int>(SlotOf(paramId)), descriptor.mName);
    const BaseParameter* parameter = mHost.FindParameter(paramId);
    ParamValue current;
    if (parameter != nullptr)
        current = parameter->GetValue();
    else if (IsInternalParam(paramId))
        current.SetData("", 0);
    else
        return;

    if ((descriptor.Has(ParamFlags::kOptimizeSave) && current == descriptor.mDefaultValue)
        || descriptor.Has(ParamFlags::kResetOnLoad)
        || (descriptor.Has(ParamFlags::kSavedInPresetIfUserChangeMacro) && !mHost.IsMacroMappingUserChanged()))
    {
        EraseKey(preset, key);
        return;
    }
    if (current.IsFloat())
        preset.mParamValues[key] = current.GetFloat();
    else
        preset.mDataValues[key] = std::string(static_cast<const char*>(current.GetData()), current.GetSize());
}

void PresetParamWrapper::ApplyStoredValue(PresetData& preset, uint32_t paramId, int layout)
{
    const ParamDescriptor& descriptor = DescriptorOf(paramId, layout);
    const std::string key = PresetStorageKey(static_cast<int>(SlotOf(paramId)), descriptor.mName);
    BaseParameter* parameter = mHost.FindParameter(paramId);
    const bool onlyWhenChanged = descriptor.Has(ParamFlags::kOptimizeLoad) && layout != kMultiLayout;
    const auto unchanged = [&](const ParamValue& value) {
        return onlyWhenChanged && parameter != nullptr && parameter->GetValue() == value;
    };

    ParamValue value = descriptor.mDefaultValue;
    if (descriptor.Has(ParamFlags::kResetOnLoad))
    {
        if (descriptor.mDefaultValue.IsFloat())
            value = ParamValue(descriptor.mResetValue);
    }
    else if (descriptor.mDefaultValue.IsFloat())
    {
        const auto stored = preset.mParamValues.find(key);
        if (stored != preset.mParamValues.end())
            value = ParamValue(stored->second);
        if (unchanged(value))
            return;
    }
    else
    {
        const auto stored = preset.mDataValues.find(key);
        const size_t size = descriptor.DataSize();
        if (stored == preset.mDataValues.end())
        {
            if (unchanged(value))
                return;
        }
        else if (stored->second.size() == size || descriptor.Has(ParamFlags::kVariableSize))
        {
            value.SetData(stored->second.data(), stored->second.size());
        }
        else
        {
            // An empty value is the parameter's zero bytes; any other size is logged, then fitted.
            if (!stored->second.empty())
                CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kError,
                                                stored->second.size() > size ? "Data size too big for parameter "
                                                                             : "Unexpected data size for parameter ",
                                                descriptor.mName, " in preset: ", preset.mId.mName,
                                                ", in bank: ", preset.mId.mBankName, ", expected:", size,
                                                ", received: ", stored->second.size());
            std::string fitted = stored->second;
            fitted.resize(size, '\0');
            value.SetData(fitted.data(), fitted.size());
        }
    }

    if (mApplyMode == kApplyThroughController)
    {
        mHost.PushParamValue(paramId, std::move(value));
        return;
    }
    if (parameter == nullptr || value.IsFloat() != descriptor.mDefaultValue.IsFloat()
        || (!value.IsFloat() && value.GetSize() > descriptor.DataSize() && !descriptor.Has(ParamFlags::kVariableSize)))
        return;
    parameter->SetChangePending(true);
    parameter->MutableValue() = std::move(value);
    parameter->SetValue(parameter->GetValue(), static_cast<uint32_t>(mApplyMode));
}

std::string PresetParamWrapper::GetParamDisplayNameById(uint32_t paramId)
{
    return NamedDescriptorOf(paramId).mDisplayName;
}

std::string PresetParamWrapper::GetParamNameById(uint32_t paramId)
{
    return NamedDescriptorOf(paramId).mName;
}

int PresetParamWrapper::GetParamMappedSlot(uint32_t paramId)
{
    return NamedDescriptorOf(paramId).mMappedSlot;
}

bool PresetParamWrapper::ApplyPresetToSlot(PresetData& preset, int slot, int layout)
{
    if (IsHostInstrument(preset.mId.mInstrumentId) && preset.mId.mMode != 1)
        slot = 0;
    const std::vector<int> slots = SlotList(slot, layout);
    const auto child = static_cast<size_t>(slot - 1);
    const bool convert = slot == 0 || child >= preset.mChildren.size()
                         || (!preset.mChildren[child].mName.empty() && !preset.mChildren[child].mBankName.empty());
    if (convert)
    {
        for (const int s : slots)
            if (const ParameterDescriptors* descriptors = DescriptorsOf(mHost.GetSlotInstrumentId(s, layout)))
                for (const auto* table : { &descriptors->InternalDescriptors(), &descriptors->VstDescriptors() })
                    for (const ParamDescriptor& descriptor : *table)
                        if (!descriptor.mVersionedEntries.empty())
                            ConvertValues(preset, descriptor, PresetStorageKey(s, descriptor.mName), s);
        RunPresetConverter(preset, slot, layout);
        StampInstrumentVersions(*this, preset);
    }
    if (mMask == 0)
        return true;
    for (const int s : slots)
        for (const uint32_t id : GetSlotParamIds(s, layout))
            ApplyStoredValue(preset, id, layout);
    return true;
}

std::string PresetParamWrapper::GetInstrumentVersion(int32_t instrumentId)
{
    if (instrumentId == kTarsynInstrumentId)
        return std::string(kTarsynInstrumentVersion);
    const ParameterDescriptors* descriptors = DescriptorsOf(instrumentId);
    if (descriptors == nullptr)
        return {};
    if (!descriptors->GetGeneratedVersion().empty())
        return descriptors->GetGeneratedVersion();
    const auto version = descriptors->GetVersion();
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]);
}

} // namespace Orvessa::DuzeZeroduzOze
