#include "duzezeroduzoze/src/Preset/PresetFiles.h"

#include "basictools/resources/Resources.h"
#include "basictools/system/AtomicFile.h"
#include "basictools/system/SystemUtils.h"
#include "duzezeroduzoze/src/Preset/IPresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "duzezeroduzoze/src/Preset/PresetCompare.h"
#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/Preset/PresetMigration.h"
#include "duzezeroduzoze/src/Preset/PresetNames.h"
#include "duzezeroduzoze/src/Preset/PresetSlots.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetNameRules.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetTaxonomy.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Orvessa::DuzeZeroduzOze {

namespace {

namespace fs = std::filesystem;
using WrapperLib::IsHostInstrument;

constexpr int32_t kFindingBadCharacter = 30;
constexpr int32_t kFindingBadName = 31;
constexpr int32_t kFindingNameTooLong = 32;

std::string Join(const std::string& folder, std::string_view name)
{
    return (fs::path(folder) / fs::path(std::string(name))).string();
}

int32_t VariationIndexFromValue(size_t count, float value)
{
    if (count == 0)
        return 0;
    const double scaled = std::trunc(static_cast<double>(count) * static_cast<double>(value));
    if (!(scaled > 0.0))
        return 0;
    return static_cast<int32_t>(std::min(scaled, static_cast<double>(count - 1)));
}

// The selecting parameter of the variations of `which` (0 the preset, 1 and 2 its slots).
const SInstrumentVariations* VariationsOf(const PresetData& data, int which, std::string& parameter)
{
    const int32_t instrumentId = which == 0 ? data.mId.mInstrumentId
        : which == 1                        ? static_cast<int32_t>(data.mId.mInstrumentPart1)
                                            : static_cast<int32_t>(data.mId.mInstrumentPart2);
    const SInstrumentVariations* variations = PresetTaxonomy::Get().FindVariations(instrumentId);
    if (variations != nullptr)
        parameter = (which == 0 ? std::string() : "_Slot" + std::to_string(which) + "_") + variations->mParameterName;
    return variations;
}

size_t Utf8Length(std::string_view text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                              [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool HasOnlyNameCharacters(std::string_view text)
{
    return text.find_first_not_of(PresetNames::kPresetNameCharacters) == std::string_view::npos;
}

// Runs a read; any failure is logged as an unreadable preset and gives false.
template <typename Read>
bool ReadLogged(const std::string& path, Read read)
{
    try
    {
        read();
        return true;
    }
    catch (const std::exception& e)
    {
        ORV_PRESET_LOG(CLog::kError, "Invalid preset : could not read data \"", path, "\" with error : ", e.what());
    }
    catch (...)
    {
        ORV_PRESET_LOG(CLog::kError, "Invalid preset : could not read data \"", path, "\"");
    }
    return false;
}

bool CheckPresetNames(const PresetDataId& identity)
{
    if (identity.mName.empty() || identity.mBankName.empty())
    {
        ORV_PRESET_LOG(CLog::kError, "can not save a preset that has no pack nor preset name : ",
                       PresetIdToDebugString(identity));
        return false;
    }
    return true;
}

} // namespace

bool IsSafePathComponent(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

bool WritePresetFile(const std::string& path, PresetData& data)
{
    if (path.empty())
    {
        ORV_PRESET_LOG(CLog::kError, "Couldn't write preset file, empty path");
        return false;
    }
    std::error_code error;
    if (fs::exists(fs::symlink_status(path, error)))
        CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kInfo, "Writing preset to a file that already exists.",
                                        QuotedPath(path));
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::exists(folder, error))
    {
        fs::create_directories(folder, error);
        if (error)
        {
            ORV_PRESET_LOG(CLog::kError, "Failed to write data to ", QuotedPath(path), " with error : ", error.message());
            return false;
        }
    }

    std::ostringstream text;
    try
    {
        WritePresetArchive(text, data);
    }
    catch (const std::exception& e)
    {
        ORV_PRESET_LOG(CLog::kError, "Failed to write data to ", QuotedPath(path), " with error : ", e.what());
        return false;
    }

    bool checked = false;
    const auto readsBackEqual = [&](const std::string& written) {
        checked = true;
        try
        {
            std::ifstream input(written, std::ios::binary);
            if (!input.is_open())
                ORV_PRESET_LOG(CLog::kError, "could not reopen preset after save for error checking: ", path);
            PresetData fresh;
            ReadPresetDataFromStream(fresh, input);
            if (!PresetDataEquals(fresh, data))
            {
                ORV_PRESET_LOG(CLog::kError, "error while writing preset ", PresetIdToDebugString(data.mId));
                return false;
            }
            return true;
        }
        catch (const std::exception& e)
        {
            ORV_PRESET_LOG(CLog::kError, "Failed to check for errors in file ", QuotedPath(path), " with error : ",
                           e.what());
            return false;
        }
    };
    if (!WriteFileAtomically(path, text.str(), readsBackEqual))
    {
        if (!checked)
        {
            ORV_PRESET_LOG(CLog::kError, "could not reopen preset for save for error checking permissions: ", path);
            ORV_PRESET_LOG(CLog::kError, "Failed to write data to ", QuotedPath(path), " with error : ",
                           "output stream error");
        }
        return false;
    }
    CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kNotice, "save preset to file : ", QuotedPath(path));
    return true;
}

void DeriveVariationIndex(PresetData& data)
{
    PresetDataId& identity = data.mId;
    identity.mVariation = 0;
    std::string parameter;
    const SInstrumentVariations* variations = VariationsOf(data, 0, parameter);
    const auto stored = variations != nullptr ? data.mParamValues.find(parameter) : data.mParamValues.end();
    const bool found = stored != data.mParamValues.end();
    if (found)
        identity.mVariation = VariationIndexFromValue(variations->mNames.size(), stored->second);
    if (identity.mInstrumentId == 7 && (found || variations == nullptr))
        identity.mMode = identity.mVariation != 0 ? 1 : 0;
}

void FillSlotFacts(PresetData& data)
{
    PresetDataId& identity = data.mId;
    const auto child = [&](size_t index) -> const PresetDataId* {
        if (index < data.mChildren.size())
            return &data.mChildren[index];
        CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kInfo, "Cannot get instrument on slot ", index + 1,
                                        " - only ", data.mChildren.size(), " slots availables");
        return nullptr;
    };
    const PresetDataId* first = child(0);
    const PresetDataId* second = child(1);
    identity.mInstrumentPart1 = first != nullptr ? static_cast<uint32_t>(first->mInstrumentId) : 0;
    identity.mInstrumentPart2 = second != nullptr ? static_cast<uint32_t>(second->mInstrumentId) : 0;
    identity.mInstrumentPart1VariationIdx = first != nullptr ? std::max(first->mVariation, 0) : -1;
    identity.mInstrumentPart2VariationIdx = second != nullptr ? std::max(second->mVariation, 0) : -1;
    identity.mInstVersionPart1 = first != nullptr ? first->mInstrumentVersion : std::string();
    identity.mInstVersionPart2 = second != nullptr ? second->mInstrumentVersion : std::string();
}

bool ReadPresetFile(const std::string& path, PresetData& data, int32_t flags)
{
    std::ifstream input(path, std::ios::binary);
    if (!input.is_open())
    {
        ORV_PRESET_LOG(CLog::kError, "Could not read preset. File not found: ", QuotedPath(path));
        return false;
    }
    return ReadLogged(path, [&] {
        ReadPresetDataFromStream(data, input);
        input.close();
        if ((flags & kReadCheckFileSystem) != 0)
            CheckPresetDataAgainstFileSystem(path, data.mId);
        if (data.mId.mIsFactory)
            ReadFactoryPresetInfo(path, data.mId);
        if (data.mId.mVariation == -1)
            DeriveVariationIndex(data);
        const PresetDataId& identity = data.mId;
        const bool slot1Facts = identity.mInstrumentPart1 != 0 && !identity.mInstVersionPart1.empty();
        const bool slot2Facts = identity.mInstrumentPart2 != 0 && !identity.mInstVersionPart2.empty();
        if (IsHostInstrument(identity.mInstrumentId) && !slot1Facts && !slot2Facts)
            FillSlotFacts(data);
        if ((flags & kReadMigrate) != 0)
            MigratePresetData(data);
        CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kInfo, "+ preset ", data.mId.mName, " in bank ",
                                        data.mId.mBankName, " from file ", QuotedPath(path));
    });
}

bool ReadPresetId(const std::string& path, PresetDataId& identity, int32_t flags)
{
    return ReadLogged(path, [&] {
        std::ifstream input(path, std::ios::binary);
        ReadPresetIdArchive(input, identity);
        input.close();
        if ((flags & kReadCheckFileSystem) != 0)
            CheckPresetDataAgainstFileSystem(path, identity);
        if (identity.mIsFactory)
            ReadFactoryPresetInfo(path, identity);
        if ((flags & kReadMigrate) != 0)
            UpgradePresetIdentity(identity);
    });
}

std::string GetPresetsRootFolder(const std::string& resourcesFolder, const std::string& machineFolder)
{
    const std::string first = GetParentPath(resourcesFolder) + "/preset";
    std::error_code error;
    std::string root = first;
    if (!fs::exists(fs::symlink_status(first, error)))
    {
        const std::string second = (fs::path(machineFolder) / "Orvessa" / "Presets").string();
        if (fs::exists(fs::symlink_status(second, error)))
            root = second;
        else
            fs::create_directories(first, error);
    }
    CLog::GetInstance()->LogMessage("description", CLog::kInfo, "[CONF] Presets located on ", root);
    return root;
}

std::string GetPresetsRootFolder()
{
    Resources* resources = Resources::GetInstance();
    return GetPresetsRootFolder(resources->GetResourcesFolder(), resources->GetProgramDataPath());
}

std::string GetPresetsFolder(IPresetManager& manager)
{
    if (PresetBrowserController* browser = manager.FindPresetBrowserController())
        return GetParentPath(browser->GetPresetsRootFolder());
    return GetPresetsRootFolder();
}

std::string GetPresetFilePath(const PresetDataId& identity, const std::string& folder, bool factory)
{
    return (fs::path(folder) / std::string(factory ? PresetNames::kFactory : PresetNames::kUser) / identity.mBankName
            / identity.mName)
        .string();
}

std::string GetInstrumentFolderName(int32_t instrumentId)
{
    return WrapperLib::GetInstrumentName(instrumentId, true);
}

bool SaveToFile(PresetData& data, const std::string& folder)
{
    if (!CheckPresetNames(data.mId))
        return false;
    // The names become path components: they must not lead out of the pack folder.
    if (!IsSafePathComponent(data.mId.mName) || !IsSafePathComponent(data.mId.mBankName))
    {
        ORV_PRESET_LOG(CLog::kError, "can not save a preset whose name or pack is not a file name : ",
                       PresetIdToDebugString(data.mId));
        return false;
    }
    return WritePresetFile(GetPresetFilePath(data.mId, folder, data.mId.mIsFactory), data);
}

bool SaveToFileFromFullPath(PresetData& data, const std::string& path)
{
    if (!CheckPresetNames(data.mId))
        return false;
    if (path.empty())
    {
        ORV_PRESET_LOG(CLog::kError, "can not save a preset with an empty path");
        return false;
    }
    return WritePresetFile(path, data);
}

SSaveVerdict CanSavePreset(IPresetManager& manager, const PresetDataId& identity)
{
    const auto refuse = [](std::string title, std::string message) {
        return SSaveVerdict { false, std::move(title), std::move(message) };
    };
    if (identity.mName.empty())
        return refuse("Missing information", "Preset's name is mandatory");
    if (identity.mSoundDesigner.empty())
        return refuse("Missing information", "Author's name is mandatory");
    if (identity.mBankName.empty())
        return refuse("Missing information", "Bank's name is mandatory");
    const bool soundDesign = manager.IsSoundDesignMode();
    // The template's type is still its legacy type: its type field is empty.
    const bool factoryTemplate
        = identity.mLegacyType == "Template" && identity.mBankName == "Factory" && identity.mName == "Default";
    if (identity.mType.empty() && !(factoryTemplate && soundDesign))
        return refuse("Missing information", "Type's name is mandatory");
    std::string lowered = identity.mBankName;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!soundDesign && lowered == "factory")
        return refuse("Reserved bank name", identity.mBankName + " is a reserved bank name");
    if (const int code = ValidateFileName(identity.mBankName); code != kFileNameValid)
        return refuse("Action canceled", GetFileNameErrorMessage(code, "bank"));
    if (const int code = ValidateFileName(identity.mName); code != kFileNameValid)
        return refuse("Action canceled", GetFileNameErrorMessage(code, "preset"));
    return {};
}

std::string GetDefaultPresetPath(const std::string& suffix)
{
    const bool effectProduct = WrapperLib::IsEffectInstrument(WrapperLib::kTarsynInstrumentId);
    return GetParentPath(Resources::GetInstance()->GetResourcesFolder()) + "/tmp/defaultpreset"
        + (effectProduct ? suffix : std::string()) + ".pref";
}

bool RemoveTemporaryPresetFolder(const std::string& root)
{
    const fs::path folder = fs::path(root) / std::string(PresetNames::kTmp);
    if (!fs::exists(fs::symlink_status(folder)))
        return false;
    return fs::remove_all(folder) > 0;
}

bool RemoveTemporaryPresetFolder()
{
    return RemoveTemporaryPresetFolder(GetPresetsRootFolder());
}

std::string GetFactoryPresetInfoPath(const std::string& presetPath)
{
    const fs::path path(presetPath);
    const fs::path packFolder = path.parent_path();
    const fs::path originFolder = packFolder.parent_path();
    const fs::path instrumentFolder = originFolder.parent_path();
    const fs::path root = instrumentFolder.parent_path();
    std::string pack = packFolder.filename().string();
    if (pack == "Vintage Factory")
        pack = std::string(PresetNames::kFactory);
    return (root / std::string(PresetNames::kFactoryEdit) / instrumentFolder.filename() / originFolder.filename() / pack
            / (path.filename().string() + ".info"))
        .string();
}

void ReadFactoryPresetInfo(const std::string& presetPath, PresetDataId& identity)
{
    std::ifstream input(GetFactoryPresetInfoPath(presetPath), std::ios::binary);
    if (!input.is_open())
        return;
    try
    {
        PresetDataFactoryModified record;
        ReadFactoryModifiedArchive(input, record);
        identity.mIsFavorite = record.mIsFavorite;
    }
    catch (const std::exception& e)
    {
        // A damaged side file loses the favourite mark, not the preset.
        ORV_PRESET_LOG(CLog::kWarning, "Unreadable favourite file of ", presetPath, " : ", e.what());
    }
}

bool WriteFactoryPresetInfo(const std::string& presetPath, const PresetDataId& identity)
{
    const std::string path = GetFactoryPresetInfoPath(presetPath);
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    std::ostringstream text;
    WriteFactoryModifiedArchive(text, PresetDataFactoryModified { identity.mIsFavorite });
    if (!WriteFileAtomically(path, text.str()))
    {
        ORV_PRESET_LOG(CLog::kError, "could not write the favourite file ", path);
        return false;
    }
    return true;
}

void StampHostVersions(int32_t instrumentId, PresetDataId& identity, bool alsoLast)
{
    if (instrumentId != WrapperLib::kHostInstrumentId)
        return;
    const std::string version(WrapperLib::kTarsynInstrumentVersion);
    if (identity.mIsFactory && identity.mKMQVersionFirst.empty())
        identity.mKMQVersionFirst = version;
    if (alsoLast)
        identity.mKMQVersionLast = version;
}

bool UpdateVariationIndexFromParameter(PresetData& data, int which)
{
    std::string parameter;
    const SInstrumentVariations* variations = VariationsOf(data, which, parameter);
    if (variations == nullptr)
        return true;
    const auto stored = data.mParamValues.find(parameter);
    if (stored == data.mParamValues.end())
        return false;
    const int32_t index = VariationIndexFromValue(variations->mNames.size(), stored->second);
    if (which == 0)
    {
        data.mId.mVariation = index;
        return true;
    }
    const size_t child = static_cast<size_t>(which - 1);
    (which == 1 ? data.mId.mInstrumentPart1VariationIdx : data.mId.mInstrumentPart2VariationIdx) = index;
    if (child < data.mChildren.size())
        data.mChildren[child].mVariation = index;
    return true;
}

bool VariationExists(int32_t instrumentId, int32_t index)
{
    const SInstrumentVariations* variations = PresetTaxonomy::Get().FindVariations(instrumentId);
    if (variations == nullptr)
        return true;
    return index != -1 && index >= 0 && index < static_cast<int32_t>(variations->mNames.size());
}

bool CheckVariationIndex(const PresetData& data, int which)
{
    const PresetDataId& identity = data.mId;
    const int32_t instrumentId = which == 0 ? identity.mInstrumentId
        : which == 1                        ? static_cast<int32_t>(identity.mInstrumentPart1)
                                            : static_cast<int32_t>(identity.mInstrumentPart2);
    std::string parameter;
    const SInstrumentVariations* variations = VariationsOf(data, which, parameter);
    if (PresetTaxonomy::Get().mVariations.empty() || variations == nullptr || instrumentId == 0)
        return true;
    const bool hostMulti = (identity.mInstrumentId == 1 || identity.mInstrumentId == WrapperLib::kHostInstrumentId)
        && identity.mMode == 1;
    const auto stored = data.mParamValues.find(parameter);
    if (stored == data.mParamValues.end())
    {
        if (instrumentId == 26)
            return true;
        return hostMulti && (identity.mInstrumentPart1 == 0 || identity.mInstrumentPart2 == 0);
    }
    const int32_t index = VariationIndexFromValue(variations->mNames.size(), stored->second);
    if (which == 0)
        return index == identity.mVariation && VariationExists(instrumentId, index);
    const int32_t slotIndex = which == 1 ? identity.mInstrumentPart1VariationIdx : identity.mInstrumentPart2VariationIdx;
    if (index != slotIndex || !VariationExists(instrumentId, index))
        return false;
    if (hostMulti && identity.mInstrumentPart1 != 0 && identity.mInstrumentPart2 != 0)
    {
        const size_t child = static_cast<size_t>(which - 1);
        return child < data.mChildren.size() && data.mChildren[child].mVariation == index;
    }
    return true;
}

void CheckPresetName(const PresetData& data, ValidationReport& report, const std::string& fileName, bool checkLength)
{
    const std::string& name = data.mId.mName;
    const size_t limit = data.mId.mInstrumentId == 66 ? 13 : 32;
    if (checkLength && Utf8Length(name) > limit)
        report.AddFinding(kFindingNameTooLong, name + " (" + std::to_string(limit) + " characters max for instrument "
                                                   + WrapperLib::GetInstrumentName(data.mId.mInstrumentId, true) + ")");
    if (const int code = ValidateFileName(name); code != kFileNameValid)
        report.AddFinding(kFindingBadName, GetFileNameErrorMessage(code, ""));
    if (!HasOnlyNameCharacters(name))
        report.AddFinding(kFindingBadCharacter, name + " - [PDATA]");
    if (!HasOnlyNameCharacters(fileName))
        report.AddFinding(kFindingBadCharacter, fileName + " - [DISK]");
}

// ---- Saving through the manager ----------------------------------------------------------------

SSaveResult IPresetManager::SavePresetFileAndUpdatePresetList(const PresetData& preset, int slot, bool keepVersions,
                                                              bool refresh)
{
    PresetData copy = preset;
    copy.mId.mIsFactory = IsSoundDesignMode();
    if (slot != 0)
        ConvertKelmoraSlotToPluginSingle(copy, slot, false);
    DeriveVariationIndex(copy);
    if (IsHostInstrument(copy.mId.mInstrumentId))
        FillSlotFacts(copy);
    if (!keepVersions)
    {
        CheckPresetParamWrapper();
        StampInstrumentVersions(*mPresetParamWrapper, copy);
    }

    std::string path;
    bool saved = false;
    if (copy.mId.mPlaylistPreset != 0)
    {
        if (mBrowserController != nullptr)
            path = mBrowserController->GetSelectedSongPath();
        saved = SaveToFileFromFullPath(copy, path);
    }
    else
    {
        const std::string folder = Join(mPresetsFolder, GetInstrumentFolderName(copy.mId.mInstrumentId));
        saved = SaveToFile(copy, folder);
        path = GetPresetFilePath(copy.mId, folder, copy.mId.mIsFactory);
    }
    if (!saved)
    {
        ORV_PRESET_LOG(CLog::kError, "could not save to file ", PresetIdToDebugString(copy.mId));
        return {};
    }
    if (mBrowserController != nullptr)
    {
        mBrowserController->AddOrUpdatePresetFromFile(copy.mId, path, false, true);
        if (!mBulkSaving)
        {
            mBrowserController->UpdateSmartFilledControllers(false);
            mBrowserController->BuildFilterQuery(true, refresh);
        }
    }
    mBulkSaving = false;
    return { path, true };
}

} // namespace Orvessa::DuzeZeroduzOze
