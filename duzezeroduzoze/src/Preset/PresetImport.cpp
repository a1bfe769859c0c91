#include "duzezeroduzoze/src/Preset/PresetImport.h"

#include "basictools/stlutils/utils.h"
#include "basictools/system/AtomicFile.h"
#include "duzezeroduzoze/src/Preset/IPresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetCompare.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/Preset/PresetMigration.h"
#include "ziptool/src/ZipFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Orvessa::DuzeZeroduzOze {

namespace {

namespace fs = std::filesystem;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string TrimBlanks(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool EndsWithPng(const std::string& name)
{
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

bool HasParentComponent(const fs::path& path)
{
    for (const fs::path& component : path)
    {
        if (component == "..")
            return true;
    }
    return false;
}

// An identity for a failed entry, from its name: pack / preset.
PresetDataId IdentityOfEntry(const std::string& entryName)
{
    const fs::path path(entryName);
    PresetDataId identity;
    identity.mName = path.filename().string();
    identity.mBankName = path.parent_path().filename().string();
    return identity;
}

void WriteBankImage(const std::string& bytes, const SImportPlaces& places)
{
    std::istringstream input(bytes);
    std::vector<FileToImport> files;
    if (!ReadArchivedFileList(input, files) || files.empty())
        return;
    const std::string folder = places.mPackImagesFolder ? places.mPackImagesFolder() : std::string();
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string target = (fs::path(folder) / places.mBankImageKey).string();
    if (!WriteFileAtomically(target, files.back().mContents))
        ORV_PRESET_LOG(CLog::kError, "Couldn't write the bank image of the imported archive to ", target);
}

// Writes the extra files the hook gave destinations; false when one of them could not be written.
bool WriteExtraFiles(const std::vector<FileToImport>& files)
{
    bool written = true;
    for (const FileToImport& file : files)
    {
        const fs::path path(file.mPath);
        if (path.is_relative())
        {
            if (!path.has_parent_path())
                ORV_PRESET_LOG(CLog::kError, "Additional file: ", file.mPath, " has an empty parent directory");
            else
                ORV_PRESET_LOG(CLog::kError, "Couldn't import additional file: ", file.mPath);
            continue;
        }
        const fs::path folder = path.parent_path();
        if (!fs::exists(folder) && !fs::create_directories(folder))
        {
            ORV_PRESET_LOG(CLog::kError, "Additional file: could not creat folder for : ", file.mPath);
            continue;
        }
        if (!WriteFileAtomically(file.mPath, file.mContents))
        {
            ORV_PRESET_LOG(CLog::kError, "Couldn't import additional file: ", file.mPath);
            written = false;
        }
    }
    return written;
}

void Refuse(std::string* error, const std::string& message)
{
    ORV_PRESET_LOG(CLog::kError, message);
    if (error != nullptr)
        *error = message;
}

} // namespace

bool Import(const std::string& path, std::vector<PresetData>& presets, std::vector<PresetDataId>& failures,
            const InstallFilesFunction& install, const SImportPlaces& places, std::string* error)
{
    std::error_code status;
    if (!fs::is_regular_file(path, status))
    {
        Refuse(error, "can only import regular files : " + path);
        return false;
    }
    const uintmax_t size = fs::file_size(path, status);
    if (status || size > kMaxImportArchiveBytes)
    {
        Refuse(error, "The archive " + path + " is larger than an import accepts ("
                          + std::to_string(kMaxImportArchiveBytes >> 20) + " MiB)");
        return false;
    }

    ZipFile archive;
    try
    {
        std::ifstream input(path, std::ios::binary);
        archive.Read(input);
    }
    catch (const std::exception& e)
    {
        Refuse(error, "The archive " + path + " is damaged, compressed or not made by an export: " + e.what());
        return false;
    }
    if (archive.mEntries.empty())
    {
        Refuse(error, "The file " + path + " is not a preset archive");
        return false;
    }

    std::vector<PresetData> imported = presets;
    imported.reserve(presets.size() + archive.mFiles.size());
    for (const auto& [entryName, bytes] : archive.mFiles)
    {
        try
        {
            if (EndsWithPng(entryName))
            {
                WriteBankImage(bytes, places);
                continue;
            }
            std::istringstream input(bytes);
            PresetData preset;
            ReadPresetDataFromStream(preset, input);
            PresetDataId& identity = preset.mId;
            identity.mBankName = CutAtCharacterBoundary(TrimBlanks(identity.mBankName), kMaxPackNameBytes);
            identity.mName = TrimBlanks(identity.mName);
            if (!IsSafePathComponent(identity.mBankName) || !IsSafePathComponent(identity.mName))
                continue;

            std::vector<FileToImport> files;
            const std::streamoff position = input.good() ? std::streamoff(input.tellg()) : std::streamoff(-1);
            if (position >= 0 && static_cast<uint64_t>(position) + 1 < bytes.size())
                ReadArchivedFileList(input, files);

            bool failed = false;
            std::erase_if(files, [&](const FileToImport& file) {
                const fs::path stored(file.mPath);
                if (!stored.is_absolute() && !HasParentComponent(stored))
                    return false;
                ORV_PRESET_LOG(CLog::kError, "Couldn't import additional file: ", file.mPath);
                failed = true;
                return true;
            });
            if (install)
                install(preset, files);
            if (!failed && !files.empty())
                failed = !WriteExtraFiles(files);
            if (failed)
            {
                failures.push_back(std::move(preset.mId));
                continue;
            }
            UpgradePresetIdentity(preset.mId);
            imported.push_back(std::move(preset));
        }
        catch (const std::exception& e)
        {
            ORV_PRESET_LOG(CLog::kError, "Couldn't import file: ", entryName, " With error : ", e.what());
            if (!EndsWithPng(entryName))
                failures.push_back(IdentityOfEntry(entryName));
        }
    }
    presets = std::move(imported);
    return true;
}

bool IPresetManager::Import(const std::string& path, std::vector<PresetData>& presets,
                            std::vector<PresetDataId>& failures, std::string* error)
{
    SImportPlaces places;
    places.mPackImagesFolder = [this] { return GetPackImagesFolder(); };
    places.mBankImageKey = mBankImageKey;
    return DuzeZeroduzOze::Import(
        path, presets, failures, [this](PresetData& preset, std::vector<FileToImport>& files) {
            InstallPresetFiles(preset, files, false);
        },
        places, error);
}

} // namespace Orvessa::DuzeZeroduzOze
