// The starting sound: which preset file is a bank's default (the user's saved default, the first
// featured preset of the bank, the first file of its factory folder), read into the default
// preset record that the parameter-access face keeps; and the channel configuration's request
// to load it.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/stlutils/utils.h"
#include "basictools/xml_tools/xml_tools.h"
#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetMigration.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Orvessa::WrapperLib {

using DuzeZeroduzOze::PresetData;
using LogText::Log;
using LogText::Value;

namespace fs = std::filesystem;

namespace {

constexpr const char* kProductName = "Tarsyn V4";
constexpr const char* kFactoryBank = "Factory";
// The family code of that host, which asks only for mono or stereo.
constexpr int32_t kReaperHostFamily = 10;

// The first featured preset of the bank; empty when the list is missing, unreadable or names none.
std::string FindFeaturedPreset(const std::string& root, const std::string& bank)
{
    std::error_code error;
    const fs::path listPath = fs::weakly_canonical(fs::path(root) / kProductName / "presets.featured.xml", error);
    if (error || !fs::exists(listPath, error))
        return {};
    XmlDocument document;
    std::string text;
    const XmlNode* list = nullptr;
    try
    {
        list = LoadXmlDocumentRoot(listPath.string(), &document, text, false);
    }
    catch (const std::exception& failure)
    {
        Log("init", CLog::kError, "The featured presets list ", listPath.string(), " cannot be read: ", failure.what());
        return {};
    }
    if (list == nullptr)
        return {};
    const bool anyItem = kProductName == GetInstrumentName(kHostInstrumentId, true);
    for (const XmlNode* item = list->first_node("item"); item != nullptr; item = item->next_sibling("item"))
    {
        const XmlAttribute* attribute = item->first_attribute("path");
        if (attribute == nullptr)
        {
            // One broken entry must not cost the instrument its start-up.
            Log("init", CLog::kError, "An item of the featured presets list ", listPath.string(), " has no path");
            continue;
        }
        const std::string path(attribute->value(), attribute->value_size());
        std::vector<std::string> parts;
        SplitString(path, parts, "/");
        const bool matches = anyItem
                             || (parts.size() >= 2 && parts[0] == kProductName
                                 && (bank.empty() || (parts.size() >= 3 && parts[1] == bank)));
        if (matches)
            return path;
    }
    return {};
}

// The first visible file of the bank's factory folder, as a path below the presets root.
std::string FindFactoryPreset(const std::string& root, const std::string& bank)
{
    const std::string folderBank = bank.empty() ? kFactoryBank : bank;
    const fs::path folder = fs::path(root) / kProductName / kFactoryBank / folderBank;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !it->is_regular_file(error))
            continue;
        return std::string(kProductName) + "/" + kFactoryBank + "/" + folderBank + "/" + name;
    }
    return {};
}

} // namespace

bool IParametersModifier::InitDefaultPreset(const std::string& bank)
{
    const std::string root = DuzeZeroduzOze::GetPresetsRootFolder();
    std::string initPresetPath;
    std::error_code error;
    const fs::file_status saved = fs::status(DuzeZeroduzOze::GetDefaultPresetPath(bank), error);
    if (!error && saved.type() != fs::file_type::not_found)
        initPresetPath = DuzeZeroduzOze::GetDefaultPresetPath(bank);
    else if (fs::exists(fs::path(root) / kProductName / "presets.featured.xml", error))
        initPresetPath = FindFeaturedPreset(root, bank);
    else
        initPresetPath = FindFactoryPreset(root, bank);
    Log("state", CLog::kInfo, "[InitDefaultPreset] Bank:", bank, " Preset:", initPresetPath);

    const std::string& presetDBFolder = root;
    if (initPresetPath.empty())
    {
        Log("init", CLog::kError, "Load default preset failed - init preset path empty");
        return false;
    }
    std::string path = initPresetPath;
    if (!std::ifstream(path).is_open())
    {
        path = presetDBFolder.empty() ? initPresetPath : presetDBFolder + "/" + initPresetPath;
        if (!std::ifstream(path).is_open())
        {
            Log("init", CLog::kError, "Load preset failed [File not found] ", Value("initPresetPath", initPresetPath),
                Value("path", path), Value("presetDBFolder", presetDBFolder));
            return false;
        }
    }
    try
    {
        std::ifstream input(path, std::ios::binary);
        PresetData record;
        DuzeZeroduzOze::ReadPresetArchive(input, record);
        DuzeZeroduzOze::MigratePresetData(record);
        // A record read only in part is never kept: the previous one stays.
        mDefaultPreset = std::move(record);
    }
    catch (const std::exception& failure)
    {
        Log("init", CLog::kError, "Read preset failed : ", failure.what(), " ", Value("initPresetPath", initPresetPath),
            Value("path", path));
        return false;
    }
    return true;
}

void BaseController::LoadMonoStereoDefaultPreset(float value)
{
    std::string bank;
    bool loaded = false;
    if (value == 1.0f)
        loaded = InitDefaultPreset(bank = "Mono");
    else if (value == 0.5f && mHostFamily != kReaperHostFamily)
        loaded = InitDefaultPreset(bank = "MonoToStereo") || InitDefaultPreset(bank = "Stereo");
    else if (value == 0.0f)
        loaded = InitDefaultPreset(bank = "Stereo");
    else
    {
        Log("preset", CLog::kWarning,
            "Unknown value sent to message eLoadMonoStereoDefaultPreset in BaseController, will not load a default preset.");
        return;
    }
    if (!loaded)
        loaded = InitDefaultPreset(bank = kFactoryBank);
    if (!loaded || IsRestoringState())
        return;
    Log("state", CLog::kInfo, "[loadMonoStereoDefault] Bank:", bank, " Preset:", mDefaultPreset.mId.mName);
    PresetData preset = mDefaultPreset;
    setStateFromPresetData(preset, false);
}

} // namespace Orvessa::WrapperLib
