#pragma once
// The one interface through which the browser, the toolbar, the loader bars, actions, tools and
// the controller work with presets: loading and saving, the current and edited preset, single and
// multi-slot form, import and export, and the controller's services that editor components reach
// through it. It is also the base class that holds the preset state and the default bodies.

#include "basictools/stlutils/VersionNumber.h"
#include "duzezeroduzoze/src/Preset/IPresetParamWrapper.h"
#include "duzezeroduzoze/src/Preset/PresetData.h"
#include "duzezeroduzoze/src/Preset/PresetLoader.h"
#include "duzezeroduzoze/src/Preset/PresetRecords.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Orvessa::WrapperLib {
class IUndoSystem;
}

namespace Orvessa::DuzeZeroduzOze {

class IPresetManagerMessageListener;
class OutputHWManager;
class PresetBrowserController;
class UIBuilder;
class IControllerListener;

// Events of the preset manager, delivered to its listeners on the message thread.
enum EPresetManagerEvent : int32_t
{
    kEditedPresetChanged = 0,
    kPresetChanged = 1,
    kPresetManagerChanged = 2,
};

// Result of a save into the preset folders: the file written and whether it worked.
struct SSaveResult
{
    std::string mPath;
    bool mSaved = false;
};

// Result of an export: success, or the message its caller shows.
struct ExportResult
{
    bool mSuccess = false;
    std::string mMessage;
};

class IPresetManager
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnPresetManagerChanged() {}
        virtual void OnPresetChanged() {}
        virtual void OnPresetLoadingEnded() {}
        virtual void OnEditedPresetChanged(const PresetDataId& identity, int slot, int index) {}
    };

    explicit IPresetManager(std::unique_ptr<PresetLoader> loader);
    // Builds the loader itself, for managers whose loader needs the manager.
    template <typename Loader>
    static std::unique_ptr<PresetLoader> MakeLoader(IPresetManager& manager)
    {
        return std::make_unique<Loader>(manager);
    }
    virtual ~IPresetManager() = 0;
    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;

    // ---- virtual operations, in interface order ----------------------------------------------------
    virtual UIBuilder* GetUIBuilder();
    // Shared, so that callers need not see the builder's definition.
    virtual std::shared_ptr<UIBuilder> CreateSlotUIBuilder(int slot);
    virtual bool IsPresetAvailable(const PresetDataId& identity);
    virtual bool AskPresetBrowserController();
    virtual void MergeUsageStatistics(const nlohmann::json& patch);
    virtual void SendUsageStatistics(const std::string& category, const std::string& event, nlohmann::json&& data,
                                     int revision);
    virtual void SendUsageStatisticsNow(const std::string& category, const std::string& event, int revision);
    virtual bool IsSoundDesignMode();
    virtual void SetSoundDesignMode(bool on);
    virtual bool IsSoundDesignModeAvailable();
    virtual bool IsValidatorMode();
    virtual void SetReservedInternalParam11(float value);
    virtual void SetReservedInternalParam12Index(float itemIndex);
    virtual void SendToHardware(const std::string& name);
    virtual void SetMandatoryParam13(float value);
    virtual float GetMandatoryParam13();
    virtual bool IsRestoringState();
    virtual bool GetControllerFlag();
    virtual bool IsPresetLoading();
    virtual bool IsPresetLoadingOrRestoringState();
    virtual void SetControllerFlag(bool on);
    virtual void SetPresetLoading(bool loading, bool quiet);
    virtual bool IsBulkSaving();
    virtual void SetBulkSaving(bool on);
    virtual void UpdateSlotModeParam(int slot);
    virtual bool IsAnySlotFlagged();
    virtual int RequestLoad(const PresetLoader::PresetToLoadInfo& request);
    virtual void SetCurrentPreset(const PresetData& preset, const std::string& path, int slot);
    virtual void SetCurrentPresetFavorite(bool favourite);
    virtual void ClearCurrentPresetComment();
    virtual void SelectEditedPreset(uint32_t paramId, int slot, int index);
    virtual bool Load(PresetData& preset, const PresetLoader::PresetToLoadInfo& request);
    virtual bool SavePreset(const PresetData& naming, int slot, bool refresh);
    virtual std::string GetSlotInstrumentName(int slot);
    virtual bool ConvertToMulti();
    virtual bool ConvertToSingle(int slot);
    virtual void SetSelectedSlot(int slot);
    virtual bool GenerateMacro(int macro, int slot);
    virtual bool LoadSlotMappings(uint32_t slot, bool flag);
    virtual bool FixSlotMappings();
    virtual bool SetStateFromPresetData(PresetData& preset);
    virtual PresetData GetCurrentPresetData();
    virtual bool CanLoadInstrument(int32_t instrumentId);
    virtual void ConvertCurrentEditedPresetFromSingleToMulti(bool copyToOtherParts);
    virtual void ConvertCurrentEditedPresetFromMultiToSingle();
    virtual PresetData GetPresetData();
    virtual PresetData GetPresetData(int slot);
    virtual bool SaveCurrentPresetToTemp(std::string& path);
    virtual bool SaveSlotPresetToTemp(std::string& path, int slot);
    virtual bool SaveSlotOfPresetFileToTemp(std::string& path, int slot, const std::string& file, int mode);
    virtual bool SavePresetDataToTemp(std::string& path, const PresetData& preset);
    virtual void ImportSysexBank(const std::string& file, std::vector<PresetData>& presets, const std::string& pack);
    virtual bool CanImportSysexBank();
    virtual bool GetPreferenceFloat(const std::string& key, float& value, int slot);
    virtual void SetPreferenceFloat(const std::string& key, bool apply, int slot, float value);
    virtual bool GetPreferenceString(const std::string& key, std::string& value, int slot);
    virtual void SetPreferenceString(const std::string& key, const std::string& value, bool apply, int slot);
    virtual void SetPreferenceString(const std::string& key, std::string&& value, bool apply, int slot);
    virtual bool IsControllerSwitchOn();
    virtual int GetControllerHookValue();
    virtual void ExportNKSInfo();
    virtual OutputHWManager* GetOutputHWManager();
    virtual void HandlePresetNameText(const std::string& text);
    virtual int GetControllerHookValue2();
    virtual std::string GetParamDisplayNameFromName(const std::string& name);
    virtual void CollectPresetFiles(const PresetData& preset, std::vector<FileToExport>& files, int mode);
    virtual void InstallPresetFiles(PresetData& preset, std::vector<FileToImport>& files, bool flag);
    virtual std::string GetParamDisplayNameById(uint32_t paramId);
    virtual std::string GetParamNameById(uint32_t paramId);
    virtual std::vector<uint32_t> GetSlotParamIds(int slot);
    virtual std::pair<std::string, std::string> GetParamValueText(int slot, const std::string& name, float value,
                                                                  const VersionNumber& version);
    virtual std::string GetParamDisplayName(int slot, const std::string& name);
    virtual std::vector<uint32_t> GetSlotParamIdsForSave(int slot);
    virtual void SetPreviewAudioUrl(const std::string& url);
    virtual void ResetMandatoryParam56();
    virtual WrapperLib::IUndoSystem* GetUndoSystem();
    virtual IControllerListener* GetControllerListener();
    virtual void BeginPresetUndo(int slot);
    virtual void EndPresetUndo();
    virtual void CancelPresetUndo();

    // ---- non-virtual members ---------------------------------------------------------------------
    // Delivers an event to the listeners on the message thread (at once when already there).
    void PostMessage(int32_t event);
    // Throws std::runtime_error when the browser does not exist yet.
    PresetBrowserController& GetPresetBrowserController();
    PresetBrowserController* FindPresetBrowserController() const { return mBrowserController.get(); }
    void SetPresetBrowserController(std::unique_ptr<PresetBrowserController> controller);
    // Throws CException when no wrapper is set.
    void CheckPresetParamWrapper() const;
    void SetEditedPresetData(const PresetDataId& identity, int32_t instrumentId);
    // Every listener's OnPresetChanged, at once, on the calling thread.
    void NotifyPresetChanged();
    void MarkCurrentAsEdited(int slot);
    // Sets the edited flag and, when anybody listens, tells them that `identity` changed.
    void MarkAsEdited(const PresetDataId& identity, int slot, int index);
    // The part list that edits of the active slot work on: the slot's own list inside a host
    // preset with an active slot, the preset's parts otherwise.
    std::vector<PresetDataId>& GetActiveSlotParts();
    PresetData& GetCurrentPresetForEdit() { return mCurrentPreset; }
    void LoadSingleIntoPart(const PresetData& preset, int sourcePart, int targetPart);
    bool CopyPartSound(int sourcePart, int targetPart, int slot, int mode);
    PresetData BuildPresetFromParameters(int slot, bool flag);
    SSaveResult SavePresetFileAndUpdatePresetList(const PresetData& preset, int slot, bool keepVersions, bool refresh);
    // Saves imported presets into one pack under free names.
    void AddPresetsToDataBase(std::vector<PresetData>& presets, bool keepVersions);
    bool CanLoadPresetVersion(const PresetData& preset, int32_t productId);
    // Reads an archive of presets, banks or packs; `error` says why an archive was refused.
    bool Import(const std::string& path, std::vector<PresetData>& presets, std::vector<PresetDataId>& failures,
                std::string* error = nullptr);
    ExportResult Export(const std::string& path, std::vector<PresetData>&& presets);

    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);

    const PresetData& GetCurrentPreset() const { return mCurrentPreset; }
    // The part under edit: 1 or 2, else 0.
    int GetEditedSlot() const { return mEditedSlot; }
    const std::string& GetCurrentPath() const { return mCurrentPath; }
    int GetCurrentSlot() const { return mCurrentSlot; }
    int GetActiveSlot() const { return mActiveSlot; }
    bool IsEdited() const { return mEdited; }
    void SetEdited(bool edited) { mEdited = edited; }
    const PresetDataId& GetEditedIdentity() const { return mEditedIdentity; }
    PresetLoader& GetPresetLoader() { return *mPresetLoader; }
    IPresetParamWrapper* GetPresetParamWrapper() const { return mPresetParamWrapper.get(); }
    // Replaces (and deletes) the wrapper.
    void SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper);
    const std::string& GetPresetsFolderMember() const { return mPresetsFolder; }
    void SetPresetsFolderMember(std::string folder) { mPresetsFolder = std::move(folder); }
    const std::string& GetBankImageKey() const { return mBankImageKey; }
    bool IsPresetChanging() const { return mPresetChange; }
    // The folder of the packs' images; the shared folder's unless set. Throws when there is none.
    std::string GetPackImagesFolder() const;
    void SetPackImagesFolder(std::string folder) { mPackImagesFolder = std::move(folder); }
    void SetPresetChanging(bool changing) { mPresetChange = changing; }

protected:
    // Runs the listeners of one event; called on the message thread.
    void HandleMessage(int32_t event);
    // The identity the edits of the active slot work on and its part list.
    std::pair<PresetDataId*, std::vector<PresetDataId>*> EditedSlotTarget();

    friend class IPresetManagerMessageListener;

    const std::string mBankImageKey;
    std::set<IListener*> mListeners;
    std::unique_ptr<IPresetManagerMessageListener> mMessageListener;
    std::string mPresetsFolder;
    std::unique_ptr<PresetBrowserController> mBrowserController;
    std::unique_ptr<PresetLoader> mPresetLoader;
    PresetData mCurrentPreset;
    bool mEdited = false;
    std::string mCurrentPath;
    int mCurrentSlot = 0;
    int mActiveSlot = 0;
    std::unique_ptr<IPresetParamWrapper> mPresetParamWrapper;
    PresetDataId mEditedIdentity;
    int mEditedSlot = 0;
    int mEditedIndex = -1;
    bool mBulkSaving = false;
    std::string mResourcesFolder;
    bool mPresetChange = false;
    std::string mPackImagesFolder;
};

} // namespace Orvessa::DuzeZeroduzOze
