#include "wrapperlib/src/VST3/ControllerPresetHooks.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "duzezeroduzoze/src/Preset/AsyncPresetLoader.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"

#include <nlohmann/json.hpp>

namespace Orvessa::WrapperLib {

using LogText::Log;

bool PresetManagerHooks::IsPresetLoading() const
{
    return mManager.IsPresetLoading();
}

bool PresetManagerHooks::HasBrowserController() const
{
    return mManager.FindPresetBrowserController() != nullptr;
}

void PresetManagerHooks::OnMidiActivity(uint32_t /*id*/)
{
    // Only a hardware browsing view shows MIDI activity, and there is none.
}

void PresetManagerHooks::SelectPreset(int32_t index)
{
    DuzeZeroduzOze::PresetBrowserController& browser = mManager.GetPresetBrowserController();
    const std::vector<DuzeZeroduzOze::PresetDataId> rows = browser.GetResultRows();
    if (index < 0 || static_cast<size_t>(index) >= rows.size())
    {
        Log("preset", CLog::kNotice, "program change ", index, " names no preset of the ", rows.size(), " listed");
        return;
    }
    DuzeZeroduzOze::PresetLoader::PresetToLoadInfo request;
    request.mPath = browser.FindPresetPath(rows[static_cast<size_t>(index)], false);
    if (request.mPath.empty())
    {
        Log("preset", CLog::kError, "program change ", index, ": the file of preset \"",
            rows[static_cast<size_t>(index)].mName, "\" was not found");
        return;
    }
    // In the background: the host's MIDI must not wait for a preset file.
    request.mMode = 1;
    mManager.GetAsyncLoader().RequestLoad(request);
}

void PresetManagerHooks::SelectSong(int32_t index)
{
    Log("preset", CLog::kNotice, "song ", index, " not selected: the browser has no playlists");
}

void PresetManagerHooks::SelectPlaylist(int32_t index)
{
    Log("preset", CLog::kNotice, "playlist ", index, " not selected: the browser has no playlists");
}

void PresetManagerHooks::SetStartPage(int32_t /*page*/)
{
    // The browser shows one page only.
}

void PresetManagerHooks::RecordUsage(const std::string& category, const std::string& event, int32_t count)
{
    mManager.SendUsageStatistics(category, event, nlohmann::json(count), 1);
}

} // namespace Orvessa::WrapperLib
