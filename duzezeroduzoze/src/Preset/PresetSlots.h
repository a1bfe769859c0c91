#pragma once
// The multi-instrument host's presets hold up to two instrument presets side by side, one per
// slot, their parameters named with the slot's prefix. These operations put a single preset into
// a slot and take it out again, replace, remove and rename slots, and answer what a slot holds.

#include "duzezeroduzoze/src/Preset/IPresetParamWrapper.h"
#include "duzezeroduzoze/src/Preset/PresetData.h"
#include "basictools/stlutils/VersionNumber.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

// Makes a single preset slot `slot` (1 or 2) of a new host preset with the multi flag `mode`.
bool ConvertPresetToKelmoraSlot(PresetData& preset, int slot, int32_t mode);
// Makes slot `slot` of a host preset the single preset it holds; with `keepName` a preset that is
// not a full multi keeps the host preset's name and pack.
bool ConvertKelmoraSlotToPluginSingle(PresetData& preset, int slot, bool keepName);
// Puts `single` into slot `slot` of the two-slot host preset `host`, the other slot untouched.
bool ReplaceKelmoraSlotWithPluginSingle(PresetData& host, const PresetData& single, int slot);
// Empties one slot of a host preset.
bool RemoveSlot(PresetData& host, int slot);
// Renames one internal part's parameters (counted from 0) to another part's names.
void ConvertPresetChildXToChildY(PresetData& preset, int from, int to);

// Instrument id and version text of slot `slot` (0 the preset itself); 0 and empty text, logged,
// when the slot does not exist.
int32_t GetSlotInstrumentId(const PresetData& preset, int slot);
std::string GetSlotInstrumentVersion(const PresetData& preset, int slot);
// The slot's version cut to three numbers; 0.0.0 for none.
VersionNumber GetSlotInstrumentVersionNumber(const PresetData& preset, int slot);
// The preset's instrument id, then each slot child's.
std::vector<int32_t> GetInstrumentIds(const PresetData& preset);

// Every identity of the preset gets the version the wrapper reports for its instrument.
void StampInstrumentVersions(IPresetParamWrapper& wrapper, PresetData& preset);
// Whether the running instruments (as the wrapper reports their versions) can load a preset that
// `productId` would load; a preset saved by a newer version cannot.
bool CanLoadPresetVersion(IPresetParamWrapper* wrapper, const PresetData& preset, int32_t productId);

// The host preset's effect selectors from its first slot's instrument.
bool SetFxSelectorsFromSlots(PresetData& preset);
// Erases the listed names; true when anything was erased.
bool RemoveParameters(PresetData& preset, const std::vector<std::string>& valueNames,
                      const std::vector<std::string>& textNames);
// The wrapper's items of `listSlot` that it maps to `slot`.
std::vector<uint32_t> SelectWrapperItemsOfSlot(IPresetParamWrapper& wrapper, int slot, int listSlot, int mode);

} // namespace Orvessa::DuzeZeroduzOze
