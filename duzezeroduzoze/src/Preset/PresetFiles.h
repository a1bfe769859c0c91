#pragma once
// Where preset files lie and how they are written, verified, read and repaired: the folder
// layout root / instrument / "Factory" or "User" / pack / preset name, the save rules, the
// factory favourites' side files, the default-preset file and the temporary folder, and the
// variation and name checks of the sound-design validator.

#include "duzezeroduzoze/src/Preset/PresetData.h"
#include "duzezeroduzoze/src/Preset/ValidationReport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvessa::DuzeZeroduzOze {

class IPresetManager;

// Read flags of ReadPresetFile and ReadPresetId.
enum EPresetReadFlags : int32_t
{
    kReadCheckFileSystem = 1,
    kReadMigrate = 2,
};

struct SSaveVerdict
{
    bool mAllowed = true;
    std::string mTitle;
    std::string mMessage;
};

// Writes the preset beside `path` and renames it over the file only once it is complete and reads
// back equal; otherwise the old file is left untouched and false is returned.
bool WritePresetFile(const std::string& path, PresetData& data);
// Reads a preset file; with the flags, repairs it against its folder and migrates it.
bool ReadPresetFile(const std::string& path, PresetData& data, int32_t flags);
// Reads only the identity of a preset file.
bool ReadPresetId(const std::string& path, PresetDataId& identity, int32_t flags);

// The presets root: "<resources parent>/preset", else "<machine-wide>/Orvessa/Presets", else the
// first one, created.
std::string GetPresetsRootFolder();
std::string GetPresetsRootFolder(const std::string& resourcesFolder, const std::string& machineFolder);
// The folder the manager works in: its browser's presets folder, else the presets root.
std::string GetPresetsFolder(IPresetManager& manager);
// folder / "Factory" or "User" / pack / preset name.
std::string GetPresetFilePath(const PresetDataId& identity, const std::string& folder, bool factory);
// The name of an instrument's folder under the presets root.
std::string GetInstrumentFolderName(int32_t instrumentId);

// Saves into the folder layout under `folder` (the root joined with the instrument folder).
bool SaveToFile(PresetData& data, const std::string& folder);
bool SaveToFileFromFullPath(PresetData& data, const std::string& path);
// Whether a preset may be saved under this identity, and why not.
SSaveVerdict CanSavePreset(IPresetManager& manager, const PresetDataId& identity);
// A name that can be one component of a path: not empty, not "." or "..", no "/" and no NUL.
bool IsSafePathComponent(std::string_view name);

// "<resources parent>/tmp/defaultpreset.pref" (the suffix is used by effect products only).
std::string GetDefaultPresetPath(const std::string& suffix);
// Removes the presets root's "tmp" folder; true when anything was removed.
bool RemoveTemporaryPresetFolder();
bool RemoveTemporaryPresetFolder(const std::string& root);

// The side file that keeps a factory preset's favourite mark.
std::string GetFactoryPresetInfoPath(const std::string& presetPath);
void ReadFactoryPresetInfo(const std::string& presetPath, PresetDataId& identity);
bool WriteFactoryPresetInfo(const std::string& presetPath, const PresetDataId& identity);

// The multi-instrument host's version stamps of an identity of instrument 60.
void StampHostVersions(int32_t instrumentId, PresetDataId& identity, bool alsoLast);
// The variation index from the stored value of the selecting parameter (which 0 the preset,
// 1 and 2 its slots); false when that value is missing.
bool UpdateVariationIndexFromParameter(PresetData& data, int which);
bool CheckVariationIndex(const PresetData& data, int which);
bool VariationExists(int32_t instrumentId, int32_t index);
// Validator findings 30, 31 and 32 about the preset's name and its file's name.
void CheckPresetName(const PresetData& data, ValidationReport& report, const std::string& fileName,
                     bool checkLength);

// The derived variation index and, for instrument 7, its multi flag (read and save).
void DeriveVariationIndex(PresetData& data);
// Slot instrument ids, variations and versions of a host preset from its children.
void FillSlotFacts(PresetData& data);

} // namespace Orvessa::DuzeZeroduzOze
