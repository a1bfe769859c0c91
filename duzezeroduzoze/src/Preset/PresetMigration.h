#pragma once
// Brings preset records written by older versions up to date in memory: the identity upgrade
// that fills type, subtype and characteristics from older fields, and the value migration that
// renames, converts, adds and removes stored values by instrument, factory flag and version.

#include "duzezeroduzoze/src/Preset/PresetData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

// The whole migration: identities, slot lists, then the values of the preset and of each slot.
bool MigratePresetData(PresetData& preset);
// Type, subtype and characteristics of one identity, from its legacy fields.
void UpgradePresetIdentity(PresetDataId& identity);
// The value rules for the preset itself (index 0) or its slot `index` (1-based).
void MigrateIdentityValues(PresetData& preset, int index);

// Three-number comparisons of dotted versions; anything after the third number is ignored.
bool IsVersionOlderOrEqual(std::string_view version, std::string_view reference);
bool IsVersionOlder(std::string_view version, std::string_view reference);

// Mapping entries of `macro` ("Macro1" ...) under `prefix` that hold one of `oldIds` (as internal
// ids) move by one constant so that the first old id becomes `base`.
void RemapMappedParamIds(PresetData& preset, const std::string& prefix, const std::string& macro,
                         const std::vector<uint32_t>& oldIds, uint32_t base);
// Mapping entries move up by `shifts[i]` for every `thresholds[i]` they reach.
void ShiftMappedParamIds(PresetData& preset, const std::string& prefix, const std::string& macro,
                         const std::vector<uint32_t>& thresholds, const std::vector<uint32_t>& shifts);

// A record for the browser: `identity` placed at `index` (0 the preset itself, i its slot i)
// of a copy of `source` without values. An index beyond the slots throws std::out_of_range.
PresetData MakeSlotPresetData(const PresetData& source, const PresetDataId& identity, int index, int32_t instrumentId);

} // namespace Orvessa::DuzeZeroduzOze
