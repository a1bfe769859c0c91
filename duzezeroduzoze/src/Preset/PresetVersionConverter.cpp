#include "duzezeroduzoze/src/Preset/PresetVersionConverter.h"

#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/Preset/PresetSlots.h"
#include "wrapperlib/src/OrvessaProcessor/ItemList.h"
#include "wrapperlib/src/Params/ParamValueConversion.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::DuzeZeroduzOze {

namespace {

using WrapperLib::ParamDescriptor;
using WrapperLib::SVersionedEntry;

size_t ItemIndex(float value, size_t count)
{
    const float index = std::trunc(value * static_cast<float>(count));
    return static_cast<size_t>(std::clamp(index, 0.0f, static_cast<float>(count - 1)));
}

void ConvertItem(float& value, PresetData& preset, const ParamDescriptor& descriptor, const VersionNumber& version)
{
    std::string text;
    for (const SVersionedEntry& entry : descriptor.mVersionedEntries)
    {
        if (entry.mVersion <= version && entry.mItems != nullptr && !entry.mItems->mTexts.empty())
            text = entry.mItems->mTexts[ItemIndex(value, entry.mItems->mTexts.size())];
    }
    const WrapperLib::ItemList* newest = descriptor.mVersionedEntries.back().mItems;
    if (newest != nullptr)
    {
        const auto found = std::find(newest->mTexts.begin(), newest->mTexts.end(), text);
        if (found != newest->mTexts.end())
        {
            const size_t count = descriptor.mItems != nullptr ? descriptor.mItems->mTexts.size() : 0;
            value = count <= 1 ? 0.0f
                               : static_cast<float>(found - newest->mTexts.begin()) / static_cast<float>(count - 1);
            return;
        }
    }
    CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kError, "This preset [", preset.mId.mName, "] Had value [",
                                    text, "] for parameter [", descriptor.mName, "] which does not exist anymore.");
    value = descriptor.mDefaultValue.GetFloat();
}

void ConvertContinuous(float& value, PresetData& preset, const ParamDescriptor& descriptor, const VersionNumber& version)
{
    bool applies = false;
    double plain = 0.0;
    for (const SVersionedEntry& entry : descriptor.mVersionedEntries)
    {
        if (!(entry.mVersion <= version))
            continue;
        applies = true;
        plain = WrapperLib::NormalisedToPlain(entry.mMapping, value);
    }
    if (!applies)
    {
        CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kError, "Preset [", preset.mId.mName,
                                        "] was saved with version '", version.mMajor, ".", version.mMinor, ".",
                                        version.mPatch, "', which is not found in versionned descriptor for param ",
                                        descriptor.mName);
        return;
    }
    value = WrapperLib::MappedToNormalised(descriptor.mVersionedEntries.back().mMapping, static_cast<float>(plain));
}

} // namespace

void ConvertValues(PresetData& preset, const ParamDescriptor& descriptor, const std::string& key, int slot)
{
    const auto stored = preset.mParamValues.find(key);
    if (stored == preset.mParamValues.end() || descriptor.mVersionedEntries.empty())
        return;
    float& value = stored->second;
    if (descriptor.Has(WrapperLib::ParamFlags::kResetOnLoad))
        value = descriptor.mResetValue;
    const VersionNumber version = GetSlotInstrumentVersionNumber(preset, slot);
    if (descriptor.mDiscrete)
        ConvertItem(value, preset, descriptor, version);
    else
        ConvertContinuous(value, preset, descriptor, version);
}

bool VersionnedPresetConverter::Convert(SConverterContext&)
{
    return false;
}

VersionnedPresetConverter& ProcessPresetConverter()
{
    static VersionnedPresetConverter converter;
    return converter;
}

} // namespace Orvessa::DuzeZeroduzOze
