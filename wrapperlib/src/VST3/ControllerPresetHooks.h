#pragma once
// What MIDI input asks of the preset manager and its browser: whether a preset is loading, the
// song, playlist and preset that bank select and program change pick, and the usage events they
// record. The controller holds none until a preset manager is attached.

#include <cstdint>
#include <string>

namespace Orvessa::WrapperLib {

class IControllerPresetHooks
{
public:
    virtual ~IControllerPresetHooks() = default;
    virtual bool IsPresetLoading() const = 0;
    // False while the preset manager has not created its browser controller yet.
    virtual bool HasBrowserController() const = 0;
    // The browser controller's operations.
    virtual void OnMidiActivity(uint32_t id) = 0;
    virtual void SelectPreset(int32_t index) = 0;
    virtual void SelectSong(int32_t index) = 0;
    virtual void SelectPlaylist(int32_t index) = 0;
    virtual void SetStartPage(int32_t page) = 0;
    // The preset manager's usage statistics.
    virtual void RecordUsage(const std::string& category, const std::string& event, int32_t count) = 0;
};

} // namespace Orvessa::WrapperLib
