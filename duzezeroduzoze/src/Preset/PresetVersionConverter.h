#pragma once
// Values stored by an older version of the instrument, converted to the current mapping or item
// list of their parameter just before a preset is applied, and the product's converter hook.

#include "duzezeroduzoze/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <string>

namespace Orvessa::DuzeZeroduzOze {

// Converts the value stored under `key` (nothing when there is none) from the mapping of the
// slot's preset version to the descriptor's newest versioned mapping. An item that no longer
// exists gives the default value; both faults are logged, neither fails.
void ConvertValues(PresetData& preset, const WrapperLib::ParamDescriptor& descriptor, const std::string& key, int slot);

struct SConverterContext
{
    WrapperLib::ParameterDescriptors* mDescriptors = nullptr;
    std::string mKeyPrefix;
    std::string mDisplayName;
    int mSlot = 0;
    PresetData* mPreset = nullptr;
    PresetDataId* mIdentity = nullptr;
};

// The hook a product supplies for conversions beyond the versioned mappings; this one has none.
class VersionnedPresetConverter
{
public:
    virtual ~VersionnedPresetConverter() = default;
    virtual bool Convert(SConverterContext& context);
};

// The one converter of the process, whoever asks for it.
VersionnedPresetConverter& ProcessPresetConverter();

} // namespace Orvessa::DuzeZeroduzOze
