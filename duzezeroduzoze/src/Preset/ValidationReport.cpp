#include "duzezeroduzoze/src/Preset/ValidationReport.h"

#include "duzezeroduzoze/src/Preset/PresetFiles.h"

#include <algorithm>

namespace Orvessa::DuzeZeroduzOze {

ValidationEntry& AddValidationEntry(ValidationReport& report, int32_t code, const std::string& sourcePath)
{
    ValidationEntry& entry = report.GetEntries()[code].emplace_back();
    entry.mSourcePath = sourcePath;
    entry.mCode = code;
    return entry;
}

ValidationEntry& GetOrCreateValidationEntry(ValidationReport& report, int32_t code, const std::string& sourcePath,
                                            const PresetData& preset)
{
    ValidationEntry& entry = AddValidationEntry(report, code, sourcePath);
    const std::string folder = report.GetRootText() + "/" + GetInstrumentFolderName(preset.mId.mInstrumentId);
    entry.mCurrentPath = GetPresetFilePath(preset.mId, folder, preset.mId.mIsFactory);
    entry.mKeyPath = entry.mCurrentPath;
    entry.mPreset = preset;
    return entry;
}

void RefreshValidationEntries(ValidationReport& report, const ValidationEntry& entry)
{
    // The entry may be one of those about to move or change.
    const ValidationEntry fixed = entry;
    ValidationReport::Findings& findings = report.GetEntries();
    if (const auto list = findings.find(fixed.mCode); list != findings.end())
    {
        std::vector<ValidationEntry>& entries = list->second;
        const auto first = std::find_if(entries.begin(), entries.end(),
                                        [&](const ValidationEntry& e) { return e.mKeyPath == fixed.mKeyPath; });
        if (first != entries.end())
            entries.erase(first);
        if (entries.empty())
            findings.erase(list);
    }
    for (auto& [code, entries] : findings)
    {
        if (code == fixed.mCode)
            continue;
        for (ValidationEntry& other : entries)
        {
            if (other.mKeyPath != fixed.mKeyPath)
                continue;
            other.mPreset = fixed.mPreset;
            other.mCurrentPath = fixed.mCurrentPath;
            other.mKeyPath = fixed.mCurrentPath;
        }
    }
}

} // namespace Orvessa::DuzeZeroduzOze
