#pragma once
// Writing presets, banks and packs into one archive that the import reads back elsewhere, and
// the small operations beside it: whether a preset's file exists, a preset fetched through the
// browser, a preset's description for the usage statistics, the numeric name suffix of the
// import and the sound-design marker files.

#include "duzezeroduzoze/src/Preset/IPresetManager.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

using CollectFilesFunction = std::function<void(const PresetData&, std::vector<FileToExport>&)>;

// Writes the presets (changed in place: factory presets become user presets) and the first one's
// pack image into an archive at `path`. The target is replaced only by a complete archive; on any
// failure it is left as it was and the result says why.
ExportResult Export(const std::string& path, std::vector<PresetData>& presets, const CollectFilesFunction& collect,
                    const std::function<std::string()>& packImagesFolder);

bool PresetFileExists(IPresetManager& manager, const PresetDataId& identity);
// The visible preset of that name, instrument and pack, read (checked and migrated) from its file.
std::optional<PresetData> GetPresetFromBrowser(IPresetManager& manager, const PresetDataId& identity);
nlohmann::json GetPresetInfoJson(const PresetDataId& identity, bool modified);
// "Bass_12" gives "Bass"; a text without a final "_" and digits is returned whole.
std::string StripNumericSuffix(const std::string& text);

struct SoundDesignModes
{
    bool mToolsPresent = false;
    bool mSoundDesignMode = false;
    bool mValidatorMode = false;
};

// The marker files in the maker's folder of the machine-wide data folder.
SoundDesignModes ReadSoundDesignModes();
SoundDesignModes ReadSoundDesignModes(const std::string& machineFolder);
std::string GetSoundDesignMarkerPath(const std::string& machineFolder);

} // namespace Orvessa::DuzeZeroduzOze
