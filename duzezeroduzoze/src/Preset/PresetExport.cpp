#include "duzezeroduzoze/src/Preset/PresetExport.h"

#include "basictools/resources/Resources.h"
#include "basictools/stlutils/utils.h"
#include "basictools/system/AtomicFile.h"
#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "duzezeroduzoze/src/Preset/PresetCompare.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetImport.h"
#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/Preset/PresetNames.h"
#include "duzezeroduzoze/src/Preset/PresetSlots.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetNameRules.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "ziptool/src/ZipFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Orvessa::DuzeZeroduzOze {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSoundDesignMarker = "sounddesignmode.txt";
constexpr const char* kValidatorMarker = "validatormode.txt";

ExportResult Failed(std::string message)
{
    return { false, std::move(message) };
}

} // namespace

ExportResult Export(const std::string& path, std::vector<PresetData>& presets, const CollectFilesFunction& collect,
                    const std::function<std::string()>& packImagesFolder)
{
    std::error_code status;
    if (fs::exists(fs::symlink_status(path, status)))
        CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kNotice,
                                        "This file is already existing, the export replaces it: ", path);
    if (presets.empty())
    {
        ORV_PRESET_LOG(CLog::kError, "Cannot export an empty preset list", path);
        return Failed("Cannot export an empty preset list");
    }

    ZipFile archive;
    for (PresetData& preset : presets)
    {
        PresetDataId& identity = preset.mId;
        if (identity.mInstrumentId == WrapperLib::kHostInstrumentId && identity.mMode == 0)
            ConvertKelmoraSlotToPluginSingle(preset, 1, false);
        if (identity.mIsFactory)
        {
            identity.mOriginalFactory = true;
            identity.mOriginalPackName = identity.mBankName;
            identity.mOriginalPresetName = identity.mName;
            identity.mIsFactory = false;
        }
        const std::string entryName
            = GetPresetFilePath(identity, WrapperLib::GetInstrumentBaseName(identity.mInstrumentId), false);
        std::vector<FileToExport> files;
        if (collect)
            collect(preset, files);
        std::stringstream entry;
        WritePresetArchive(entry, preset);
        AddFilesToStream(entry, files);
        if (archive.mFiles.count(entryName) != 0)
        {
            // The writer logs the refusal; the first preset of that name stays.
            archive.AddFile(entryName, entry);
            continue;
        }
        if (!archive.AddFile(entryName, entry))
        {
            ORV_PRESET_LOG(CLog::kError, "Preset ", entryName, " could not be exported in the zip");
            return Failed("Cannot export preset " + identity.mName);
        }
    }

    const std::string imageName = presets.front().mId.mBankName + ".png";
    try
    {
        const std::string source = (fs::path(packImagesFolder()) / imageName).string();
        if (fs::exists(fs::symlink_status(source, status)))
        {
            std::stringstream image;
            AddFilesToStream(image, { { source, imageName, {} } });
            if (!archive.AddFile(imageName, image))
                ORV_PRESET_LOG(CLog::kError, "Bank image ", imageName, " could not be exported in the zip");
        }
    }
    catch (const std::exception& e)
    {
        CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kDebug, "No bank image found in path : ", imageName,
                                        ". error : ", e.what());
    }

    std::ostringstream bytes;
    bytes << archive;
    if (!bytes || !WriteFileAtomically(path, bytes.str()))
    {
        ORV_PRESET_LOG(CLog::kError, "Cannot write the exported archive ", path);
        return Failed("Cannot write the archive " + path);
    }
    return { true, {} };
}

ExportResult IPresetManager::Export(const std::string& path, std::vector<PresetData>&& presets)
{
    if (mPresetParamWrapper != nullptr)
    {
        mPresetParamWrapper->SelectParamsForSaving();
        for (PresetData& preset : presets)
        {
            if (preset.mId.mBankName == mCurrentPreset.mId.mBankName && preset.mId.mName == mCurrentPreset.mId.mName)
            {
                // The loaded preset goes out with its unsaved edits.
                preset = BuildPresetFromParameters(0, false);
                break;
            }
        }
    }
    return DuzeZeroduzOze::Export(
        path, presets,
        [this](const PresetData& preset, std::vector<FileToExport>& files) { CollectPresetFiles(preset, files, false); },
        [this] { return GetPackImagesFolder(); });
}

std::string IPresetManager::GetPackImagesFolder() const
{
    return mPackImagesFolder.empty() ? Resources::GetInstance()->GetPackImagesFolder() : mPackImagesFolder;
}

bool PresetFileExists(IPresetManager& manager, const PresetDataId& identity)
{
    const std::string folder
        = (fs::path(GetPresetsFolder(manager)) / GetInstrumentFolderName(identity.mInstrumentId)).string();
    std::error_code status;
    return fs::exists(fs::symlink_status(GetPresetFilePath(identity, folder, identity.mIsFactory), status));
}

std::optional<PresetData> GetPresetFromBrowser(IPresetManager& manager, const PresetDataId& identity)
{
    PresetBrowserController* browser = manager.FindPresetBrowserController();
    if (browser == nullptr)
        return std::nullopt;
    const std::string path = browser->FindPresetPath(identity, true);
    if (path.empty())
        return std::nullopt;
    PresetData preset;
    if (!ReadPresetFile(path, preset, kReadCheckFileSystem | kReadMigrate))
        return std::nullopt;
    return preset;
}

nlohmann::json GetPresetInfoJson(const PresetDataId& identity, bool modified)
{
    nlohmann::json info = nlohmann::json::object();
    info["path"] = WrapperLib::GetInstrumentName(identity.mInstrumentId, true) + "/"
        + std::string(identity.mIsFactory ? PresetNames::kFactory : PresetNames::kUser) + "/" + identity.mBankName + "/"
        + identity.mName;
    if (!identity.mIsFactory)
    {
        info["preset_name"] = identity.mName;
        info["type_name"] = identity.mType;
        info["instrument_name"] = WrapperLib::GetInstrumentBaseName(identity.mInstrumentId);
    }
    if (modified)
        info["preset_modified"] = "1";
    return info;
}

std::string StripNumericSuffix(const std::string& text)
{
    const size_t underscore = text.rfind('_');
    if (underscore == std::string::npos || underscore + 1 == text.size())
        return text;
    for (size_t i = underscore + 1; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return text;
    }
    return text.substr(0, underscore);
}

std::string GetSoundDesignMarkerPath(const std::string& machineFolder)
{
    return (fs::path(machineFolder) / "Orvessa" / kSoundDesignMarker).string();
}

SoundDesignModes ReadSoundDesignModes(const std::string& machineFolder)
{
    SoundDesignModes modes;
    const std::string marker = GetSoundDesignMarkerPath(machineFolder);
    std::error_code status;
    if (fs::exists(marker, status))
    {
        std::ifstream input(marker, std::ios::binary);
        const int first = input.get();
        modes.mToolsPresent = true;
        modes.mSoundDesignMode = first != '0';
        return modes;
    }
    modes.mValidatorMode = fs::exists(fs::path(machineFolder) / "Orvessa" / kValidatorMarker, status);
    return modes;
}

SoundDesignModes ReadSoundDesignModes()
{
    return ReadSoundDesignModes(Resources::GetInstance()->GetProgramDataPath());
}

// ---- Adding imported presets ------------------------------------------------------------------------

void IPresetManager::AddPresetsToDataBase(std::vector<PresetData>& presets, bool keepVersions)
{
    if (presets.empty())
        return;
    std::string pack = presets.front().mId.mBankName;
    if (mBrowserController != nullptr)
    {
        bool clash = false;
        for (const PresetData& preset : presets)
        {
            if (mBrowserController->PresetExists(preset.mId, false))
            {
                clash = true;
                break;
            }
        }
        if (clash)
        {
            const std::string base = StripNumericSuffix(pack);
            for (int n = 1; mBrowserController != nullptr && mBrowserController->PackExists(pack); ++n)
            {
                const std::string suffix = "_" + std::to_string(n);
                pack = CutAtCharacterBoundary(base, kMaxPackNameBytes - suffix.size()) + suffix;
            }
        }
    }

    try
    {
        const fs::path folder(GetPackImagesFolder());
        const fs::path source = folder / mBankImageKey;
        if (fs::exists(fs::symlink_status(source)))
            fs::rename(source, folder / (pack + ".png"));
    }
    catch (const std::exception& e)
    {
        ORV_PRESET_LOG(CLog::kError, "could not rename bank png file to ", pack, ".png ", e.what());
    }

    for (PresetData& preset : presets)
    {
        PresetDataId& identity = preset.mId;
        identity.mBankName = pack;
        if (mBrowserController != nullptr && mBrowserController->PresetExists(identity, true))
        {
            const std::string base = StripNumericSuffix(identity.mName);
            for (int n = 1; mBrowserController != nullptr && mBrowserController->GetPresetPathByName(identity.mName); ++n)
                identity.mName = base + "_" + std::to_string(n);
        }
        identity.mIsFactory = false;
        mBulkSaving = true;
        if (!SavePresetFileAndUpdatePresetList(preset, 0, keepVersions, false).mSaved)
            ORV_PRESET_LOG(CLog::kError, "Import : could not save to file ", PresetIdToDebugString(identity));
    }
    mBulkSaving = false;
    if (mBrowserController != nullptr)
        mBrowserController->UpdateSmartFilledControllers(true);
}

} // namespace Orvessa::DuzeZeroduzOze
