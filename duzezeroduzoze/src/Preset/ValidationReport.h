#pragma once
// What the sound-design validator finds about presets: for every finding code, the presets that
// show it, and the plain code-and-text notes of the name and header checks.

#include "duzezeroduzoze/src/Preset/PresetData.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

struct ValidationFinding
{
    int32_t mCode = 0;
    std::string mText;
};

// One finding for one preset.
struct ValidationEntry
{
    // The preset file shown for the finding.
    std::string mCurrentPath;
    // The path the finding was recorded under; the report finds a preset's entries by it.
    std::string mKeyPath;
    // The file or folder the rule was looking at.
    std::string mSourcePath;
    // The preset as the rule saw it.
    PresetData mPreset;
    int32_t mCode = 0;
};

class ValidationReport
{
public:
    // Entries per code, in the order they were added; a code without entries is not listed.
    using Findings = std::map<int32_t, std::vector<ValidationEntry>>;

    void AddFinding(int32_t code, std::string text) { mNotes.push_back({ code, std::move(text) }); }
    const std::vector<ValidationFinding>& GetFindings() const { return mNotes; }

    const Findings& GetEntries() const { return mEntries; }
    Findings& GetEntries() { return mEntries; }
    // The folder under which preset paths are built.
    const std::string& GetRootText() const { return mRootText; }
    void SetRootText(std::string root) { mRootText = std::move(root); }

private:
    std::vector<ValidationFinding> mNotes;
    Findings mEntries;
    std::string mRootText;
};

// Appends an entry with empty paths and a default preset to the list of `code`. The reference
// holds until the report next changes.
ValidationEntry& AddValidationEntry(ValidationReport& report, int32_t code, const std::string& sourcePath);
// Appends an entry for `preset`, its paths being where the preset's file lies under the report's
// root and its instrument's folder.
ValidationEntry& GetOrCreateValidationEntry(ValidationReport& report, int32_t code, const std::string& sourcePath,
                                            const PresetData& preset);
// After the preset of `entry` was fixed or moved: drops the first entry of its code recorded under
// its key path, and gives the preset's entries under every other code its record and current path.
// `entry` may belong to the report.
void RefreshValidationEntries(ValidationReport& report, const ValidationEntry& entry);

} // namespace Orvessa::DuzeZeroduzOze
