#pragma once
// The small records stored beside presets: the user's favourite mark on a factory preset, and
// the extra files (samples and the like) that travel with an exported preset.

#include <string>

namespace Orvessa::DuzeZeroduzOze {

// The user's edit of a factory preset, kept in a side file so the factory file is never written.
struct PresetDataFactoryModified
{
    bool mIsFavorite = false;
};

// One extra file inside an exported preset: where it belongs and its whole content.
struct FileToImport
{
    std::string mPath;
    std::string mContents;
};

// One extra file the export reads: its source and the name it is stored under.
struct FileToExport
{
    std::string mSourcePath;
    std::string mName;
    std::string mThirdText;
};

} // namespace Orvessa::DuzeZeroduzOze
