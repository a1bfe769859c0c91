#include "duzezeroduzoze/src/Preset/PresetCleanup.h"

#include "duzezeroduzoze/src/Preset/MappedIdBytes.h"
#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/Preset/PresetSlots.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetTaxonomy.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Orvessa::DuzeZeroduzOze {

namespace {

constexpr int kMacroCount = 4;
constexpr int kMappingsPerMacro = 36;
constexpr int kEnvelopePoints = 32;
constexpr int kHardwareMappings = 20;
constexpr std::array<const char*, kMacroCount> kDefaultMacroNames = { "Brightness", "Timbre", "Time", "Movement" };

std::string N(int number)
{
    return std::to_string(number);
}

std::string ActivePrefix(const PresetData& preset)
{
    const int slot = GetPresetActiveSlot(preset);
    return WrapperLib::GetSlotDisplayName(slot, preset.mId.mInstrumentId).first;
}

} // namespace

int GetPresetActiveSlot(const PresetData& preset)
{
    const PresetDataId& identity = preset.mId;
    if (!WrapperLib::IsHostInstrument(identity.mInstrumentId))
        return 0;
    if (identity.mMode == 1 && (identity.mInstrumentId == 60 || identity.mInstrumentId == 1)
        && identity.mInstrumentPart1 != 0 && identity.mInstrumentPart2 != 0)
        return 0;
    if (identity.mInstrumentPart1 != 0)
        return 1;
    if (identity.mInstrumentPart2 != 0)
        return 2;
    if (preset.mChildren.size() >= 2)
    {
        if (preset.mChildren[0].mInstrumentId != 0)
            return 1;
        if (preset.mChildren[1].mInstrumentId != 0)
            return 2;
    }
    return 0;
}

bool RemoveMacrosParameters(PresetData& preset, int slot, bool keepUsed, int macroIndex, bool oneMacro)
{
    const std::string prefix = slot == 0 ? std::string()
                                         : WrapperLib::GetSlotDisplayName(slot, preset.mId.mInstrumentId).first;
    if (oneMacro && (macroIndex < 0 || macroIndex > 3))
    {
        ORV_PRESET_LOG(CLog::kError, "Cannot remove macro at index ", macroIndex);
        return false;
    }
    const int first = oneMacro ? macroIndex + 1 : 1;
    const int last = oneMacro ? macroIndex + 1 : kMacroCount;
    std::vector<std::string> values;
    std::vector<std::string> texts;
    for (int macro = first; macro <= last; ++macro)
    {
        const std::string name = prefix + "Macro" + N(macro);
        if (!keepUsed)
        {
            values.push_back(prefix + "__Macro" + N(macro));
            texts.push_back(prefix + "__Macro" + N(macro) + "_Name");
        }
        for (int mapping = 1; mapping <= kMappingsPerMacro; ++mapping)
        {
            const std::string mapped = name + "_Mapped" + N(mapping);
            if (keepUsed)
            {
                const auto found = preset.mDataValues.find(mapped);
                if (found != preset.mDataValues.end())
                {
                    const std::optional<uint32_t> id = ReadMappedId(found->second);
                    if (id && *id != kNoMappedId)
                        continue;
                }
            }
            texts.push_back(mapped);
            for (const char* field : { "_Amount", "_MinValue", "_MaxValue", "_BaseValue", "_TotalValue" })
                values.push_back(name + field + N(mapping));
            const std::string envelope = name + "_Env" + N(mapping);
            values.push_back(envelope + "_LastActivePointIndex");
            for (int point = 1; point <= kEnvelopePoints; ++point)
            {
                values.push_back(envelope + "_PointX" + N(point));
                values.push_back(envelope + "_PointY" + N(point));
            }
        }
    }
    if (!oneMacro && !keepUsed)
    {
        for (int i = 0; i < kHardwareMappings; ++i)
        {
            texts.push_back(prefix + "__HW_Mapped__" + N(i));
            texts.push_back(prefix + "__Mapped__" + N(i));
        }
    }
    return RemoveParameters(preset, values, texts);
}

bool ResetMacroNames(PresetData& preset, int macroIndex, bool oneMacro)
{
    const std::string prefix = ActivePrefix(preset);
    for (int index = 0; index < kMacroCount; ++index)
    {
        if (oneMacro && index != macroIndex)
            continue;
        preset.mDataValues[prefix + "__Macro" + N(index + 1) + "_Name"] = kDefaultMacroNames[static_cast<size_t>(index)];
    }
    return true;
}

bool NormalizeMacroNames(PresetData& preset)
{
    const std::string prefix = ActivePrefix(preset);
    for (int macro = 1; macro <= kMacroCount; ++macro)
    {
        const auto found = preset.mDataValues.find(prefix + "__Macro" + N(macro) + "_Name");
        if (found == preset.mDataValues.end())
            continue;
        std::string& name = found->second;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == "fx")
            name = "FX";
        else if (!name.empty())
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return true;
}

bool RemoveReservedStateEntries(PresetData& preset)
{
    return std::erase_if(preset.mDataValues,
                         [](const auto& entry) { return entry.first.find("__STATE__RESERVED__") != std::string::npos; })
        > 0;
}

bool FilterCharacteristics(PresetDataId& identity)
{
    const STaxonomyVariant& variant = PresetTaxonomy::Get().VariantFor(identity.mInstrumentId);
    for (auto& [category, values] : identity.mCharacteristics)
    {
        const auto allowed = variant.mCharacteristics.find(category);
        if (allowed == variant.mCharacteristics.end())
            continue;
        std::erase_if(values, [&](const std::string& value) {
            return std::find(allowed->second.begin(), allowed->second.end(), value) == allowed->second.end();
        });
    }
    return true;
}

bool SetTypeFromSubtype(PresetDataId& identity)
{
    const STaxonomyVariant& variant = PresetTaxonomy::Get().VariantFor(identity.mInstrumentId);
    for (const auto& [type, subtypes] : variant.mTypes)
    {
        if (type != identity.mType && std::find(subtypes.begin(), subtypes.end(), identity.mSubtype) != subtypes.end())
        {
            identity.mType = type;
            return true;
        }
    }
    return false;
}

} // namespace Orvessa::DuzeZeroduzOze
