#pragma once
// Clean-up operations that the sound-design tools run over the presets of a pack: stripping
// macros, writing default or normalised macro names, dropping reserved state entries, filtering
// characteristics against the taxonomy and deriving the type from the subtype.

#include "duzezeroduzoze/src/Preset/PresetData.h"

namespace Orvessa::DuzeZeroduzOze {

// Removes the parameters of one macro (index 0 to 3, with `oneMacro`) or all four of a slot;
// `keepUsed` keeps mappings in use and the macros' values and names. False on a bad index.
bool RemoveMacrosParameters(PresetData& preset, int slot, bool keepUsed, int macroIndex, bool oneMacro);
// Writes the default names of one macro or all four into the preset's active slot.
bool ResetMacroNames(PresetData& preset, int macroIndex, bool oneMacro);
// "fx" becomes "FX", every other name gets a capital first letter and small ones after.
bool NormalizeMacroNames(PresetData& preset);
// Drops text entries whose name contains "__STATE__RESERVED__".
bool RemoveReservedStateEntries(PresetData& preset);
// Keeps only the characteristics the taxonomy allows in the categories it knows.
bool FilterCharacteristics(PresetDataId& identity);
// The first type (by name) that lists the subtype, when it is not the current type.
bool SetTypeFromSubtype(PresetDataId& identity);
// The slot whose macros a preset edits (0, 1 or 2).
int GetPresetActiveSlot(const PresetData& preset);

} // namespace Orvessa::DuzeZeroduzOze
