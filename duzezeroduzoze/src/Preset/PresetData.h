#pragma once
// A preset: the values of its parameters, its identity and, for a multi-slot preset, the
// identities of the presets in its slots.

#include "duzezeroduzoze/src/Preset/PresetDataId.h"

#include <map>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

struct PresetData
{
    PresetDataId mId;
    // Child n - 1 describes slot n of a multi-slot preset.
    std::vector<PresetDataId> mChildren;
    // For each child, the identities of that child's own children.
    std::vector<std::vector<PresetDataId>> mGrandChildren;
    // Parameter name to value, for every float parameter.
    std::map<std::string, float> mParamValues;
    // Parameter name to bytes, for data parameters (and 4-byte parameter ids of mappings).
    std::map<std::string, std::string> mDataValues;
};

} // namespace Orvessa::DuzeZeroduzOze
