#pragma once
// The versioned archive form of the preset records: presets and identities are written at class
// version 7 and read from every version 0 to 9; the side-file and extra-file records alongside.

#include "duzezeroduzoze/src/Preset/PresetData.h"
#include "duzezeroduzoze/src/Preset/PresetRecords.h"
#include "duzezeroduzoze/src/Preset/TextArchive.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

inline constexpr uint32_t kPresetDataVersion = 7;
inline constexpr uint32_t kHighestReadableVersion = 9;

// Whole archives: header, one record, final line feed. Writing a preset changes the record
// itself: non-finite values become 0 and the metadata map is rebuilt from the members.
// Readers throw ArchiveError for framing failures and std::runtime_error for a version above 9,
// and stop right after the record so a further archive in the stream can follow.
void WritePresetArchive(std::ostream& output, PresetData& preset);
void ReadPresetArchive(std::istream& input, PresetData& preset);
// Reads only the identity of a preset archive; what follows it is not looked at.
void ReadPresetIdArchive(std::istream& input, PresetDataId& identity);
void WriteFactoryModifiedArchive(std::ostream& output, const PresetDataFactoryModified& record);
void ReadFactoryModifiedArchive(std::istream& input, PresetDataFactoryModified& record);
void WriteFileListArchive(std::ostream& output, const std::vector<FileToImport>& files);
void ReadFileListArchive(std::istream& input, std::vector<FileToImport>& files);

// Records inside an archive.
void SavePresetData(TextOArchive& archive, PresetData& preset);
void LoadPresetData(TextIArchive& archive, PresetData& preset);
void SavePresetDataId(TextOArchive& archive, PresetDataId& identity);
void LoadPresetDataId(TextIArchive& archive, PresetDataId& identity);

// Mirrors the members kept in the metadata map into it, as every save does first.
void UpdateMetadataForSave(PresetDataId& identity);
// "Genres,Pop;Styles,Ambient|Warm;" and back.
std::string EncodeCharacteristics(const Characteristics& characteristics);
void DecodeCharacteristics(const std::string& text, Characteristics& characteristics);

} // namespace Orvessa::DuzeZeroduzOze
