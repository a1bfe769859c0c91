#pragma once
// The plug-in's preset manager: the base manager plus what only a plug-in instance has, its
// controller, the loader worker, the parameter wrapper over the controller's parameters and the
// sound-design flags. A preset load runs in two steps: the values are written on the caller's
// thread, then the message thread makes them live, hands them to the engine and makes the preset
// current.

#include "duzezeroduzoze/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Params/UsageStatistics.h"

#include <atomic>
#include <mutex>
#include <string>

namespace Orvessa::DuzeZeroduzOze {

class AsyncPresetLoader;
class IMacroMapping;
class IPresetController;

}

namespace Orvessa::WrapperLib {
struct ParamDescriptor;
class Preferences;
}

namespace Orvessa::DuzeZeroduzOze {

class PresetManager : public IPresetManager
{
public:
    // `machineFolder` is the machine-wide data folder the sound-design marker files lie in.
    explicit PresetManager(IPresetController* controller);
    PresetManager(IPresetController* controller, std::string machineFolder);
    ~PresetManager() override;

    // What the second step works on; posted to the message thread with it.
    struct HandOver
    {
        PresetData mPreset;
        PresetLoader::PresetToLoadInfo mRequest;
        int32_t mMode = 0;
    };

    void MergeUsageStatistics(const nlohmann::json& patch) override { mUsage.Merge(patch); }
    void SendUsageStatistics(const std::string& category, const std::string& event, nlohmann::json&& data,
                             int revision) override;
    void SendUsageStatisticsNow(const std::string& category, const std::string& event, int revision) override;
    bool IsSoundDesignMode() override { return mSoundDesignMode; }
    // Sets the flag and writes the marker file; a write that fails is logged.
    void SetSoundDesignMode(bool on) override;
    bool IsSoundDesignModeAvailable() override { return mSoundDesignModeAvailable; }
    bool IsValidatorMode() override { return mValidatorMode; }
    void SetReservedInternalParam11(float value) override;
    void SetReservedInternalParam12Index(float itemIndex) override;
    void SetMandatoryParam13(float value) override;
    float GetMandatoryParam13() override;
    void ResetMandatoryParam56() override;
    bool IsRestoringState() override;
    bool GetControllerFlag() override;
    void SetControllerFlag(bool on) override;
    bool IsPresetLoading() override;
    bool IsPresetLoadingOrRestoringState() override;
    void SetPresetLoading(bool loading, bool quiet) override;
    void UpdateSlotModeParam(int slot) override;
    void SetCurrentPreset(const PresetData& preset, const std::string& path, int slot) override;
    bool Load(PresetData& preset, const PresetLoader::PresetToLoadInfo& request) override;
    bool SavePreset(const PresetData& naming, int slot, bool refresh) override;
    std::string GetSlotInstrumentName(int slot) override;
    bool SetStateFromPresetData(PresetData& preset) override;
    PresetData GetCurrentPresetData() override;
    bool CanLoadInstrument(int32_t instrumentId) override;
    bool GetPreferenceFloat(const std::string& key, float& value, int slot) override;
    void SetPreferenceFloat(const std::string& key, bool apply, int slot, float value) override;
    bool GetPreferenceString(const std::string& key, std::string& value, int slot) override;
    void SetPreferenceString(const std::string& key, const std::string& value, bool apply, int slot) override;
    void SetPreferenceString(const std::string& key, std::string&& value, bool apply, int slot) override;
    std::string GetParamDisplayNameFromName(const std::string& name) override;
    std::string GetParamDisplayName(int slot, const std::string& name) override;
    std::pair<std::string, std::string> GetParamValueText(int slot, const std::string& name, float value,
                                                          const VersionNumber& version) override;
    void ConvertCurrentEditedPresetFromSingleToMulti(bool copyToOtherParts) override;
    bool ConvertToMulti() override;
    bool ConvertToSingle(int slot) override;
    void SelectEditedPreset(uint32_t paramId, int slot, int index) override;

    // ---- the controller's services, forwarded (PresetManagerServices.cpp) --------------------------
    UIBuilder* GetUIBuilder() override;
    std::shared_ptr<UIBuilder> CreateSlotUIBuilder(int slot) override;
    bool AskPresetBrowserController() override;
    void SendToHardware(const std::string& name) override;
    bool IsAnySlotFlagged() override;
    void SetSelectedSlot(int slot) override;
    bool GenerateMacro(int macro, int slot) override;
    bool LoadSlotMappings(uint32_t slot, bool flag) override;
    bool FixSlotMappings() override;
    // Reads the programs of a SysEx bank into presets of pack `pack` + "_Sysex" and adds them.
    void ImportSysexBank(const std::string& file, std::vector<PresetData>& presets, const std::string& pack) override;
    bool CanImportSysexBank() override;
    bool IsControllerSwitchOn() override;
    int GetControllerHookValue() override;
    int GetControllerHookValue2() override;
    int GetControllerHookValue3();
    void ExportNKSInfo() override;
    OutputHWManager* GetOutputHWManager() override;
    void HandlePresetNameText(const std::string& text) override;
    void CollectPresetFiles(const PresetData& preset, std::vector<FileToExport>& files, int mode) override;
    void InstallPresetFiles(PresetData& preset, std::vector<FileToImport>& files, bool flag) override;
    void SetPreviewAudioUrl(const std::string& url) override;
    WrapperLib::IUndoSystem* GetUndoSystem() override;
    IControllerListener* GetControllerListener() override;
    void BeginPresetUndo(int slot) override;
    void EndPresetUndo() override;
    void CancelPresetUndo() override;
    // Empties a slot of the current host preset; false when the current preset has no name or pack.
    bool RemoveSlot(int slot);

    // The second load step, on the message thread.
    bool LoadStep2(HandOver& record);
    // Set by the controller's terminate before it stops the loader; never cleared.
    void StopLoading() { mStopLoading.store(true); }
    // The host-state restore's reset of the load flags before it loads.
    void ClearLoadFlags();
    bool IsStep2Pending() const { return mStep2Pending.load(); }
    bool IsLoadingStep2() const { return mIsLoading.load(); }
    AsyncPresetLoader& GetAsyncLoader();
    IPresetController* GetController() const { return mController; }
    // Closes the timing of the current preset; also the controller's at terminate.
    void RecordPresetUsage();
    WrapperLib::UsageStatistics& GetUsageStatistics() { return mUsage; }

private:
    void SetMandatoryParam(uint32_t index, int slot, float value);
    WrapperLib::Preferences* SlotPreferences(int slot);
    // The descriptor named `name` of the slot's instrument; null when there is none.
    const WrapperLib::ParamDescriptor* FindSlotDescriptor(int slot, const std::string& name);
    // A pending or running second step: the message thread drops loads, other threads wait.
    bool WaitForPendingStep2(bool& result);
    void FinishEngineSwaps();
    void FadeOut(uint32_t slot);
    IMacroMapping* MacroMapping() const;

    IPresetController* mController;
    std::string mMachineFolder;
    WrapperLib::UsageStatistics mUsage;
    bool mSoundDesignModeAvailable = false;
    bool mSoundDesignMode = false;
    bool mValidatorMode = false;
    std::mutex mLoadMutex;
    std::atomic<bool> mIsLoading { false };
    std::atomic<bool> mStep2Pending { false };
    std::atomic<bool> mStopLoading { false };
    // Posted second steps hold it weakly: a step that outlives the manager does nothing.
    std::shared_ptr<PresetManager*> mAlive;
};

} // namespace Orvessa::DuzeZeroduzOze
