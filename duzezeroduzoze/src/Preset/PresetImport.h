#pragma once
// Reading an archive of presets, banks or packs into presets in memory, with the extra files
// that travel with them and the bank image.

#include "duzezeroduzoze/src/Preset/PresetData.h"
#include "duzezeroduzoze/src/Preset/PresetRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

using InstallFilesFunction = std::function<void(PresetData&, std::vector<FileToImport>&)>;

// Archives larger than this are refused before anything is read.
inline constexpr uint64_t kMaxImportArchiveBytes = 1ull << 30;
// Pack names keep at most this many bytes.
inline constexpr size_t kMaxPackNameBytes = 24;

struct SImportPlaces
{
    // The folder where the archive's bank image is stored under the temporary name; asked only
    // when the archive holds an image, and may throw.
    std::function<std::string()> mPackImagesFolder;
    std::string mBankImageKey;
};

// Appends the archive's presets (in entry-name order) to `presets` and the identities of presets
// dropped because of their extra files to `failures`. False, with `error` saying why, when the
// archive is refused as a whole (not a file, too large, not a ZIP archive, damaged, compressed) or
// when an entry failed; presets of the other entries are still appended.
bool Import(const std::string& path, std::vector<PresetData>& presets, std::vector<PresetDataId>& failures,
            const InstallFilesFunction& install, const SImportPlaces& places, std::string* error = nullptr);

} // namespace Orvessa::DuzeZeroduzOze
