#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"

#include <stdexcept>

namespace Orvessa::DuzeZeroduzOze {

void PresetBrowserController::AddOrUpdatePresetFromFile(const PresetDataId&, const std::string&, bool, bool)
{
}

void PresetBrowserController::UpdateSmartFilledControllers(bool)
{
}

void PresetBrowserController::BuildFilterQuery(bool, bool)
{
}

std::string PresetBrowserController::FindPresetPath(const PresetDataId&, bool)
{
    return {};
}

bool PresetBrowserController::PresetExists(const PresetDataId&, bool)
{
    return false;
}

bool PresetBrowserController::PackExists(const std::string&)
{
    return false;
}

bool PresetBrowserController::GetPresetPathByName(const std::string&)
{
    return false;
}

std::vector<std::string> PresetBrowserController::GetPackNames(int, int, int32_t)
{
    return {};
}

std::vector<std::string> PresetBrowserController::GetTypeNames(int, const std::string&, int, int32_t)
{
    return {};
}

std::vector<PresetDataId> PresetBrowserController::GetPresets(int, int32_t)
{
    return {};
}

std::vector<PresetDataId> PresetBrowserController::GetPresetsByTypesAndPacks(int, const std::string&, int,
                                                                            const std::string&, int32_t,
                                                                            const std::string&,
                                                                            const std::vector<std::string>&, int)
{
    return {};
}

std::vector<PresetDataId> PresetBrowserController::GetResultRows()
{
    return {};
}

std::string PresetBrowserController::GetSelectedSongPath()
{
    return {};
}

std::string PresetBrowserController::GetPresetsRootFolder()
{
    return {};
}

void PresetBrowserController::SetToolbarBrowser(BrowserToolbarPreset* toolbar)
{
    if (toolbar == nullptr)
        throw std::runtime_error("Failed to load toolbar browser");
    mToolbar = toolbar;
}

void PresetBrowserController::OnPresetLoaded(const PresetData&)
{
}

void PresetBrowserController::OnLoadFinished(bool)
{
}

void PresetBrowserController::OnDefaultPresetLoaded(const PresetData&)
{
}

void PresetBrowserController::OnBeforeSaveFromCurrentSound(PresetData&)
{
}

PresetBrowserController::Entry PresetBrowserController::SelectRelative(int32_t)
{
    return {};
}

void PresetBrowserController::ShowEntry(const Entry&)
{
}

PresetBrowserController::Entry PresetBrowserController::BrowseFilterBy(int32_t, bool)
{
    return {};
}

PresetBrowserController::Entry PresetBrowserController::ValidateFilterItem(int32_t, bool)
{
    return {};
}

PresetBrowserController::Entry PresetBrowserController::GetCurrentEntry()
{
    return {};
}

std::string PresetBrowserController::DescribeBrowsing(const Entry& entry)
{
    // Without a database there are no counts to tell.
    return "Browsing presets, " + entry.mName;
}

bool PresetBrowserController::SetControlledPart(int32_t)
{
    return true;
}

void PresetBrowserController::BrowseBy(int32_t, bool)
{
}

} // namespace Orvessa::DuzeZeroduzOze
