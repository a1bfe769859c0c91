#pragma once
// The preset browser's model and controller as the preset store uses it: the database questions
// of saving and importing, the lists of the popup menu, the browser's selection and playlist, and
// the hooks of a load. Until the database exists it answers as an empty browser would; the real
// browser controller overrides these operations.

#include "duzezeroduzoze/src/Preset/PresetData.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

class BrowserToolbarPreset;

inline constexpr const char* kNoBrowserControllerMessage = "The preset Browser Controller hasn't been created yet";

class PresetBrowserController
{
public:
    virtual ~PresetBrowserController() = default;

    // ---- the database --------------------------------------------------------------------------
    virtual void AddOrUpdatePresetFromFile(const PresetDataId& identity, const std::string& path, bool first,
                                           bool second);
    virtual void UpdateSmartFilledControllers(bool refilter);
    // The filter lists follow the installed packs, unless the browser is busy.
    void RefreshAfterPacksChanged()
    {
        if (!IsBusy())
            UpdateSmartFilledControllers(true);
    }
    virtual bool IsBusy() const { return false; }
    virtual void BuildFilterQuery(bool flag, bool refresh);
    // The file of the visible preset with the identity's name, instrument and pack (and, with the
    // flag, factory flag); empty when there is none.
    virtual std::string FindPresetPath(const PresetDataId& identity, bool factoryFlag);
    virtual bool PresetExists(const PresetDataId& identity, bool factoryTest);
    virtual bool PackExists(const std::string& packName);
    virtual bool GetPresetPathByName(const std::string& presetName);
    virtual std::vector<std::string> GetPackNames(int kind, int queryMode, int32_t instrumentId);
    virtual std::vector<std::string> GetTypeNames(int queryMode, const std::string& pack, int kind,
                                                  int32_t instrumentId);
    virtual std::vector<PresetDataId> GetPresets(int queryMode, int32_t instrumentId);
    virtual std::vector<PresetDataId> GetPresetsByTypesAndPacks(int queryMode, const std::string& pack, int kind,
                                                               const std::string& type, int32_t instrumentId,
                                                               const std::string& subtype,
                                                               const std::vector<std::string>& characteristics,
                                                               int flag);

    // ---- what the browser shows ------------------------------------------------------------------
    virtual std::vector<PresetDataId> GetResultRows();
    virtual const std::set<std::string>& GetSelectedFacetsA() const { return mNoFacets; }
    virtual const std::set<std::string>& GetSelectedFacetsB() const { return mNoFacets; }
    virtual bool IsComplexSelection() const { return false; }
    virtual int32_t GetBrowseMode() const { return 0; }
    // The preset file of the current playlist's selected song; empty when there is none.
    virtual std::string GetSelectedSongPath();
    // The presets folder of the instrument, as the browser model holds it.
    virtual std::string GetPresetsRootFolder();
    BrowserToolbarPreset* GetToolbarBrowser() const { return mToolbar; }
    // Throws std::runtime_error "Failed to load toolbar browser" for none.
    void SetToolbarBrowser(BrowserToolbarPreset* toolbar);

    // ---- hooks of a load and a save --------------------------------------------------------------
    virtual void OnPresetLoaded(const PresetData& preset);
    virtual void OnLoadFinished(bool slotLoad);
    virtual void OnDefaultPresetLoaded(const PresetData& preset);
    virtual void OnBeforeSaveFromCurrentSound(PresetData& preset);
    virtual bool AnswerPresetManager() { return true; }

    // ---- hardware browsing -----------------------------------------------------------------------
    // An entry of the browser's lists as a keyboard shows it. Instrument 0: no preset. A multi
    // entry (instrument 60) names its own instrument in the first of its further ids when that is
    // not 0, else in the second.
    struct Entry
    {
        std::string mName;
        std::string mSecond;
        std::string mThird;
        int32_t mInstrumentId = 0;
        int32_t mMultiInstrumentIds[2] = { 0, 0 };
        int32_t OwnInstrumentId() const
        {
            if (mInstrumentId != kMultiInstrumentId)
                return mInstrumentId;
            return mMultiInstrumentIds[0] != 0 ? mMultiInstrumentIds[0] : mMultiInstrumentIds[1];
        }
    };
    static constexpr int32_t kMultiInstrumentId = 60;

    // Until the database exists these answer as a browser without presets: empty entries, no
    // playlist, no dialog, no hardware part.
    // Blocks until the database is filled, once per browser.
    virtual void WaitForPopulate() {}
    // One of the hardware browser view's two dialogs is showing.
    virtual bool IsHardwareBrowsingBlocked() const { return false; }
    virtual bool IsPlaylistModeActive() const { return false; }
    // Moves the selection by `step` (0: stays) and answers the selected entry.
    virtual Entry SelectRelative(int32_t step);
    virtual void ShowEntry(const Entry& entry);
    // 0 none, else the part (1 or 2) the hardware browses for.
    virtual int32_t GetHardwarePartIndex() const { return 0; }
    // Loads the selected playlist item or result row.
    virtual void LoadSelectedEntry() {}
    virtual Entry BrowseFilterBy(int32_t step, bool flag);
    // Applies or removes the selected filter item.
    virtual Entry ValidateFilterItem(int32_t item, bool flag);
    // What the hardware shows now: the selected playlist item, result row or filter item.
    virtual Entry GetCurrentEntry();
    // What a screen reader says of the browsing position at the entry.
    virtual std::string DescribeBrowsing(const Entry& entry);
    virtual bool SetControlledPart(int32_t part);
    // Moves the selection by `delta` and loads it.
    virtual void BrowseBy(int32_t delta, bool flag);
    // The multi filter button; false when the browser did not take the press.
    virtual bool SelectMultiFilter(bool /*pressed*/) { return false; }
    // Leaves the filter lists (with `display`, shown on the hardware) and answers the selection.
    virtual Entry ExitFilterMode(bool /*display*/) { return {}; }
    // Selects item `item` of the filter display as snapshot `snapshot` (1 and up).
    virtual void SelectFilterItem(int32_t /*item*/, int32_t /*snapshot*/) {}
    // The previous (next) playlist item in playlist mode, else result row; `wrap` goes round.
    virtual void PreviousPlaylistItem(bool /*wrap*/) {}
    virtual void NextPlaylistItem(bool /*wrap*/) {}
    virtual void ClearAllFilters(bool /*refresh*/) {}
    // Opens the filter category lists.
    virtual void BrowseTo() {}
    virtual void BrowseBack() {}

    // The keyboard's part buttons, in this order.
    static constexpr const char* kPartButtonLabels[3] = { "Live", "Part 1", "Part 2" };

    // The hardware controller: its connection (2 connected), a new one chosen, whose browsing
    // list starts afresh.
    virtual void SetMidiControllerConnectionState(int32_t /*state*/) {}
    virtual void ResetHardwareBrowsing() {}
    virtual void OnMidiControllerChanged(const std::string& /*name*/) {}

    // ---- the browser's view ----------------------------------------------------------------------
    virtual bool HasBrowserView() const { return false; }
    // The view's popup about files that are missing, with one button.
    virtual void ShowMissingFilesPopup(const std::string& /*text*/, const std::string& /*button*/) {}

    bool mShift = false;
    bool mValidatePressed = false;
    bool mPreviousPressed = false;
    bool mNextPressed = false;
    bool mPartButtonStates[3] = { false, false, false };
    std::string mLastAnnouncementPrefix;

private:
    BrowserToolbarPreset* mToolbar = nullptr;
    std::set<std::string> mNoFacets;
};

// The preset toolbar as the loader reaches it: the outcome of an asynchronous load.
class BrowserToolbarPreset
{
public:
    virtual ~BrowserToolbarPreset() = default;
    // 0 the preset is shown, 1 "The preset can't be found.", 2 the toolbar's last error.
    virtual void ShowLoadStatus(int status) = 0;
};

} // namespace Orvessa::DuzeZeroduzOze
