#pragma once
// Operations on whole presets: equality of presets and identities, reading a preset from any
// stream, repairing a preset file whose stored name or pack disagrees with its place, packing
// extra files behind an exported preset and reading them back, and the validator's checks of
// preset files and values.

#include "duzezeroduzoze/src/Preset/PresetData.h"
#include "duzezeroduzoze/src/Preset/PresetRecords.h"
#include "duzezeroduzoze/src/Preset/ValidationReport.h"

#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

// Values within this distance are equal.
inline constexpr double kPresetValueTolerance = 1e-5;

// Identities, values (within the tolerance), texts, slot children and per-slot lists; the
// first differing value is logged.
bool PresetDataEquals(const PresetData& a, const PresetData& b);
// The fields a user can see or that the file's identity depends on; variation, slot facts and
// the other metadata are not compared.
bool PresetDataIdEquals(const PresetDataId& a, const PresetDataId& b);

// Reads one preset archive from the stream: no migration, no repair; archive errors throw.
PresetData& ReadPresetDataFromStream(PresetData& data, std::istream& input);

// Makes the file's stored name (and pack, unless it is a playlist preset) those of its place on
// disk, rewriting the file when they differ; `identity` takes the repaired names. Failures throw.
void CheckPresetDataAgainstFileSystem(const std::string& path, PresetDataId& identity);

// Appends, as a second archive, the list of the files that could be read; nothing when none could.
void AddFilesToStream(std::ostream& output, const std::vector<FileToExport>& files);
// Reads a list written by AddFilesToStream; false, logged, when it cannot (what was read stays).
bool ReadArchivedFileList(std::istream& input, std::vector<FileToImport>& files);

// The identity's debug text followed by one line per slot child.
std::string DescribePresetDataWithSlots(const PresetData& data);

// Checks that the file starts with the archive header of this system; returns the class version
// of its preset record (the digit after the header), or -1 when there is none. A missing file
// (finding 34) or a wrong or short first line (finding 38) is reported, never thrown.
int CheckPresetFileHeader(ValidationReport& report, const std::string& path);

// (major, minor) of a dotted version text; (0, 0), with a warning when a dot was there.
std::pair<int32_t, int32_t> ParseVersionString(std::string_view text);

struct SNormalizedValueContext
{
    const std::map<std::string, float>& mValues;
    ValidationReport& mReport;
    std::string mPresetText;
};
// Finding 12 for a stored value clearly outside 0 to 1.
void CheckNormalizedValue(const SNormalizedValueContext& context, const std::string& name);

} // namespace Orvessa::DuzeZeroduzOze
