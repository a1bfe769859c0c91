#include "duzezeroduzoze/src/Preset/PresetSlots.h"

#include "duzezeroduzoze/src/Preset/MappedIdBytes.h"
#include "duzezeroduzoze/src/Preset/PresetCompare.h"
#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetNameRules.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <algorithm>

namespace Orvessa::DuzeZeroduzOze {

namespace {

using WrapperLib::IsHostInstrument;
using WrapperLib::kHostInstrumentId;

constexpr std::string_view kHardwareMapped = "__HW_Mapped__";
// Slot 2 stores the hardware mappings of its single preset shifted by this much.
constexpr int32_t kSlot2HardwareOffset = 20;

std::string SlotPrefix(int slot, int32_t instrumentId)
{
    return WrapperLib::GetSlotDisplayName(slot, instrumentId).first;
}

bool StartsWith(const std::string& name, std::string_view prefix)
{
    return name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

// The hardware mapping of `bytes` moved by `offset`; `skipUnmapped` leaves -1 alone.
void OffsetHardwareMapping(std::string& bytes, int32_t offset, bool skipUnmapped)
{
    const std::optional<uint32_t> stored = ReadMappedId(bytes);
    if (!stored || (skipUnmapped && *stored == kNoMappedId))
        return;
    bytes = MappedIdBytes(static_cast<uint32_t>(static_cast<int32_t>(*stored) + offset));
}

void SetSlotFacts(PresetDataId& identity, int slot, uint32_t instrumentId, int32_t variation, const std::string& version)
{
    if (slot == 1)
    {
        identity.mInstrumentPart1 = instrumentId;
        identity.mInstrumentPart1VariationIdx = variation;
        identity.mInstVersionPart1 = version;
    }
    else if (slot == 2)
    {
        identity.mInstrumentPart2 = instrumentId;
        identity.mInstrumentPart2VariationIdx = variation;
        identity.mInstVersionPart2 = version;
    }
}

void StampHostProductVersion(PresetDataId& identity)
{
    ORV_PRESET_LOG(CLog::kError, "VERSION_STRING not defined !");
    identity.mInstrumentVersion = std::to_string(WrapperLib::GetInstrumentVersionNumber(kHostInstrumentId));
}

template <typename Map>
Map Prefixed(const Map& map, const std::string& prefix)
{
    Map renamed;
    for (const auto& [name, value] : map)
        renamed.emplace(prefix + name, value);
    return renamed;
}

// The entries under `prefix`, without it; every other entry dropped.
template <typename Map>
Map Unprefixed(const Map& map, const std::string& prefix)
{
    Map kept;
    for (const auto& [name, value] : map)
    {
        if (StartsWith(name, prefix))
            kept.emplace(name.substr(prefix.size()), value);
    }
    return kept;
}

} // namespace

bool ConvertPresetToKelmoraSlot(PresetData& preset, int slot, int32_t mode)
{
    if (slot <= 0)
    {
        ORV_PRESET_LOG(CLog::kInfo, "Cannot load a preset on slot 0 ", PresetIdToDebugString(preset.mId));
        return false;
    }
    if (slot >= 3)
    {
        ORV_PRESET_LOG(CLog::kError, "Cannot convert on slot bigger than 2 (kelmora slots nb)",
                       PresetIdToDebugString(preset.mId));
        return false;
    }
    const PresetDataId oldIdentity = preset.mId;
    std::vector<PresetDataId> oldChildren = std::move(preset.mChildren);
    preset.mChildren.assign(2, PresetDataId());
    preset.mGrandChildren.assign(2, {});
    const size_t index = static_cast<size_t>(slot - 1);
    preset.mChildren[index] = oldIdentity;
    preset.mGrandChildren[index] = std::move(oldChildren);
    SetSlotFacts(preset.mId, slot, static_cast<uint32_t>(oldIdentity.mInstrumentId), oldIdentity.mVariation,
                 oldIdentity.mInstrumentVersion);
    preset.mId.mInstrumentId = kHostInstrumentId;
    preset.mId.mMode = mode;
    StampHostProductVersion(preset.mId);

    const std::string prefix = SlotPrefix(slot, kHostInstrumentId);
    preset.mParamValues = Prefixed(preset.mParamValues, prefix);
    std::map<std::string, std::string> texts;
    for (auto& [name, bytes] : preset.mDataValues)
    {
        if (slot == 2 && StartsWith(name, kHardwareMapped))
            OffsetHardwareMapping(bytes, kSlot2HardwareOffset, false);
        texts.emplace(prefix + name, std::move(bytes));
    }
    preset.mDataValues = std::move(texts);
    return true;
}

bool ConvertKelmoraSlotToPluginSingle(PresetData& preset, int slot, bool keepName)
{
    const std::string debug = PresetIdToDebugString(preset.mId);
    if (slot <= 0)
    {
        ORV_PRESET_LOG(CLog::kInfo, "Cannot convert slot 0 (Not supported) - ", debug);
        return false;
    }
    if (!IsHostInstrument(preset.mId.mInstrumentId))
    {
        ORV_PRESET_LOG(CLog::kError, "Can convert ONLY kelmora - ", debug);
        return false;
    }
    if (slot != 1 && preset.mId.mMode == 0)
    {
        ORV_PRESET_LOG(CLog::kError, "Cannot convert slot ", slot, " as the current slot is a Single - ", debug);
        return false;
    }
    if (static_cast<size_t>(slot) > preset.mChildren.size())
    {
        ORV_PRESET_LOG(CLog::kError, "Trying to extract slot ", slot, " to single when preset only has ",
                       preset.mChildren.size(), " children - ", debug);
        return false;
    }
    const PresetDataId& own = preset.mId;
    const bool fullMulti = own.mMode == 1 && (own.mInstrumentId == kHostInstrumentId || own.mInstrumentId == 1)
        && own.mInstrumentPart1 != 0 && own.mInstrumentPart2 != 0;
    std::string keptName;
    std::string keptPack;
    if (!fullMulti && keepName)
    {
        keptName = own.mName;
        keptPack = own.mBankName;
    }

    const size_t index = static_cast<size_t>(slot - 1);
    PresetDataId identity = preset.mChildren[index];
    std::vector<PresetDataId> children
        = index < preset.mGrandChildren.size() ? preset.mGrandChildren[index] : std::vector<PresetDataId>();
    preset.mId = std::move(identity);
    preset.mChildren = std::move(children);
    preset.mGrandChildren.resize(preset.mChildren.size());
    if (!keptName.empty())
        preset.mId.mName = keptName;
    if (!keptPack.empty())
        preset.mId.mBankName = keptPack;

    const std::string prefix = SlotPrefix(slot, kHostInstrumentId);
    preset.mParamValues = Unprefixed(preset.mParamValues, prefix);
    preset.mDataValues = Unprefixed(preset.mDataValues, prefix);
    if (slot == 2)
    {
        for (auto& [name, bytes] : preset.mDataValues)
        {
            if (StartsWith(name, kHardwareMapped))
                OffsetHardwareMapping(bytes, -kSlot2HardwareOffset, true);
        }
    }
    return true;
}

bool ReplaceKelmoraSlotWithPluginSingle(PresetData& host, const PresetData& single, int slot)
{
    const std::string debug = PresetIdToDebugString(host.mId);
    if (slot <= 0)
    {
        ORV_PRESET_LOG(CLog::kInfo, "Cannot load a preset on slot 0 ", debug);
        return false;
    }
    if (slot >= 3)
    {
        ORV_PRESET_LOG(CLog::kError, "Cannot convert on slot bigger than 2 (kelmora slots nb)", debug);
        return false;
    }
    if (host.mId.mInstrumentId != kHostInstrumentId)
    {
        ORV_PRESET_LOG(CLog::kError, "Cannot replace a slot in a preset that is not an kelmora preset.", debug);
        return false;
    }
    if (single.mId.mInstrumentId == kHostInstrumentId)
    {
        ORV_PRESET_LOG(CLog::kError, "Must replace an kelmora slot with a single instrument preset data source.", debug);
        return false;
    }
    if (host.mId.mMode != 1)
    {
        ORV_PRESET_LOG(CLog::kError, "Kelmora presets must have eMode_Multi.", debug);
        return false;
    }
    if (host.mChildren.size() < 2)
        host.mChildren.resize(2);
    if (host.mGrandChildren.size() < 2)
        host.mGrandChildren.resize(2);
    const size_t index = static_cast<size_t>(slot - 1);
    host.mChildren[index] = single.mId;
    host.mGrandChildren[index] = single.mChildren;
    SetSlotFacts(host.mId, slot, static_cast<uint32_t>(single.mId.mInstrumentId), single.mId.mVariation,
                 single.mId.mInstrumentVersion);
    StampHostProductVersion(host.mId);

    const std::string prefix = SlotPrefix(slot, kHostInstrumentId);
    std::vector<std::string> values;
    for (const auto& [name, value] : host.mParamValues)
    {
        if (StartsWith(name, prefix))
            values.push_back(name);
    }
    std::vector<std::string> texts;
    for (const auto& [name, value] : host.mDataValues)
    {
        if (StartsWith(name, prefix))
            texts.push_back(name);
    }
    RemoveParameters(host, values, texts);
    for (const auto& [name, value] : single.mParamValues)
        host.mParamValues[prefix + name] = value;
    for (const auto& [name, bytes] : single.mDataValues)
        host.mDataValues[prefix + name] = bytes;
    return true;
}

bool RemoveSlot(PresetData& host, int slot)
{
    const std::string debug = PresetIdToDebugString(host.mId);
    if (slot <= 0)
    {
        ORV_PRESET_LOG(CLog::kError, "This preset is a Single - cannot remove slot - ", debug);
        return false;
    }
    if (!IsHostInstrument(host.mId.mInstrumentId))
    {
        ORV_PRESET_LOG(CLog::kError, "Can remove slot ONLY on kelmora - ", debug);
        return false;
    }
    if (static_cast<size_t>(slot) > host.mChildren.size())
    {
        ORV_PRESET_LOG(CLog::kError, "Trying to remove slot ", slot, " when preset only has ", host.mChildren.size(),
                       " children - ", debug);
        return false;
    }
    SetSlotFacts(host.mId, slot, 0, -1, std::string());
    const size_t index = static_cast<size_t>(slot - 1);
    host.mChildren[index] = PresetDataId();
    if (index < host.mGrandChildren.size())
        host.mGrandChildren[index].clear();
    const std::string prefix = SlotPrefix(slot, kHostInstrumentId);
    std::erase_if(host.mParamValues, [&](const auto& entry) { return StartsWith(entry.first, prefix); });
    std::erase_if(host.mDataValues, [&](const auto& entry) { return StartsWith(entry.first, prefix); });
    return true;
}

void ConvertPresetChildXToChildY(PresetData& preset, int from, int to)
{
    if (from == to)
    {
        ORV_PRESET_LOG(CLog::kInfo, "Do not convert when src and dest are identical");
        return;
    }
    const int32_t instrumentId = preset.mId.mInstrumentId;
    if (SlotPrefix(0, instrumentId).empty())
    {
        ORV_PRESET_LOG(CLog::kError, "Cannot convert slot when no instrument specified - ",
                       PresetIdToDebugString(preset.mId));
        return;
    }
    const std::string source = SlotPrefix(from + 1, instrumentId);
    const std::string target = SlotPrefix(to + 1, instrumentId);
    preset.mParamValues = Prefixed(Unprefixed(preset.mParamValues, source), target);
    preset.mDataValues = Prefixed(Unprefixed(preset.mDataValues, source), target);
}

namespace {

const PresetDataId* SlotIdentity(const PresetData& preset, int slot)
{
    if (slot == 0)
        return &preset.mId;
    if (slot > 0 && static_cast<size_t>(slot) <= preset.mChildren.size())
        return &preset.mChildren[static_cast<size_t>(slot - 1)];
    CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kInfo, ORV_LOCATION(), "Cannot get instrument on slot ",
                                    slot, " - only ", preset.mChildren.size(), " slots availables");
    return nullptr;
}

} // namespace

int32_t GetSlotInstrumentId(const PresetData& preset, int slot)
{
    const PresetDataId* identity = SlotIdentity(preset, slot);
    return identity != nullptr ? identity->mInstrumentId : 0;
}

std::string GetSlotInstrumentVersion(const PresetData& preset, int slot)
{
    const PresetDataId* identity = SlotIdentity(preset, slot);
    return identity != nullptr ? identity->mInstrumentVersion : std::string();
}

VersionNumber GetSlotInstrumentVersionNumber(const PresetData& preset, int slot)
{
    std::string version = GetSlotInstrumentVersion(preset, slot);
    if (version.empty())
        return {};
    while (std::count(version.begin(), version.end(), '.') > 2)
        version.erase(version.rfind('.'));
    return VersionNumber(version);
}

std::vector<int32_t> GetInstrumentIds(const PresetData& preset)
{
    std::vector<int32_t> ids = { preset.mId.mInstrumentId };
    for (const PresetDataId& child : preset.mChildren)
        ids.push_back(child.mInstrumentId);
    return ids;
}

void StampInstrumentVersions(IPresetParamWrapper& wrapper, PresetData& preset)
{
    preset.mId.mInstrumentVersion = wrapper.GetInstrumentVersion(preset.mId.mInstrumentId);
    for (PresetDataId& child : preset.mChildren)
        child.mInstrumentVersion = wrapper.GetInstrumentVersion(child.mInstrumentId);
    if (!preset.mChildren.empty())
        preset.mId.mInstVersionPart1 = preset.mChildren[0].mInstrumentVersion;
    if (preset.mChildren.size() >= 2)
        preset.mId.mInstVersionPart2 = preset.mChildren[1].mInstrumentVersion;
    for (std::vector<PresetDataId>& list : preset.mGrandChildren)
    {
        for (PresetDataId& identity : list)
            identity.mInstrumentVersion = wrapper.GetInstrumentVersion(identity.mInstrumentId);
    }
}

bool CanLoadPresetVersion(IPresetParamWrapper* wrapper, const PresetData& preset, int32_t productId)
{
    if (productId == 0)
        return false;
    const auto atLeast = [](const std::string& current, const std::string& stored) {
        const auto [currentMajor, currentMinor] = ParseVersionString(current);
        const auto [storedMajor, storedMinor] = ParseVersionString(stored);
        return currentMajor > storedMajor || (currentMajor == storedMajor && currentMinor >= storedMinor);
    };
    const auto currentOf = [&](int32_t instrumentId) {
        return wrapper != nullptr ? wrapper->GetInstrumentVersion(instrumentId) : std::string();
    };
    if (productId == kHostInstrumentId)
    {
        for (const PresetDataId& child : preset.mChildren)
        {
            if (child.mInstrumentId == 0)
                continue;
            const std::string current = currentOf(child.mInstrumentId);
            if (current.empty())
                return true;
            if (!atLeast(current, child.mInstrumentVersion))
                return false;
        }
        return true;
    }
    const std::string current = currentOf(preset.mId.mInstrumentId);
    return current.empty() || atLeast(current, preset.mId.mInstrumentVersion);
}

bool SetFxSelectorsFromSlots(PresetData& preset)
{
    if (preset.mId.mInstrumentId != kHostInstrumentId || preset.mChildren.empty())
        return false;
    constexpr float kTwelfth = 1.0f / 12.0f;
    const auto [first, second] = WrapperLib::GetDefaultEffectSelectors(preset.mChildren[0].mInstrumentId);
    preset.mParamValues["FX1_SELECTOR"] = static_cast<float>(first) * kTwelfth;
    preset.mParamValues["FX2_SELECTOR"] = static_cast<float>(second) * kTwelfth;
    return true;
}

bool RemoveParameters(PresetData& preset, const std::vector<std::string>& valueNames,
                      const std::vector<std::string>& textNames)
{
    bool removed = false;
    for (const std::string& name : valueNames)
        removed = preset.mParamValues.erase(name) != 0 || removed;
    for (const std::string& name : textNames)
        removed = preset.mDataValues.erase(name) != 0 || removed;
    return removed;
}

std::vector<uint32_t> SelectWrapperItemsOfSlot(IPresetParamWrapper& wrapper, int slot, int listSlot, int mode)
{
    std::vector<uint32_t> items;
    for (uint32_t item : wrapper.GetSlotParamIds(listSlot, mode))
    {
        if (wrapper.GetParamMappedSlot(item) == slot)
            items.push_back(item);
    }
    return items;
}

} // namespace Orvessa::DuzeZeroduzOze
