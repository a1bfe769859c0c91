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

namespace Orvessa::DuzeZeroduzOze {
class PresetManager;
}

namespace Orvessa::WrapperLib {

// The controller's own hooks, over its preset manager and that manager's browser controller.
// The browser has no playlists, songs or hardware views yet: those selections are logged and
// dropped. A program change loads the result row it names, in the background.
class PresetManagerHooks : public IControllerPresetHooks
{
public:
    explicit PresetManagerHooks(DuzeZeroduzOze::PresetManager& manager) : mManager(manager) {}
    bool IsPresetLoading() const override;
    bool HasBrowserController() const override;
    void OnMidiActivity(uint32_t id) override;
    void SelectPreset(int32_t index) override;
    void SelectSong(int32_t index) override;
    void SelectPlaylist(int32_t index) override;
    void SetStartPage(int32_t page) override;
    void RecordUsage(const std::string& category, const std::string& event, int32_t count) override;

private:
    DuzeZeroduzOze::PresetManager& mManager;
};

} // namespace Orvessa::WrapperLib
