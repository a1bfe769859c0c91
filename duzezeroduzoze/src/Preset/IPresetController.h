#pragma once
// What the plug-in's preset manager needs of the controller that owns it: its flags, the slots'
// transition and engine-swap states shared with the audio thread, the engine hand-over and the
// slot parameter sets that a load makes live.

#include "duzezeroduzoze/src/Preset/AsyncPresetLoader.h"
#include "duzezeroduzoze/src/Preset/PresetParamWrapper.h"
#include "duzezeroduzoze/src/Preset/PresetRecords.h"
#include "duzezeroduzoze/src/Preset/PresetServices.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orvessa::WrapperLib {
class IUndoSystem;
class Preferences;
}

namespace Orvessa::DuzeZeroduzOze {

class IControllerListener;
class IPresetManager;
class UIBuilder;

class IPresetController : public IPresetParamHost, public ILoadStepHost
{
public:
    // Parameter-change origin of the values a load makes live.
    static constexpr uint32_t kLoadOrigin = 4;
    // The host's restartComponent flag for changed parameter values.
    static constexpr int32_t kParamValuesChanged = 4;

    // ---- flags ------------------------------------------------------------------------------------
    // Set while the first load step writes values: the controller then ignores what the engine
    // reports back.
    std::atomic<bool> mControllerFlag { false };
    // Set from a load's hand-over until the engine has taken the preset.
    std::atomic<bool> mPresetLoading { false };
    std::atomic<bool> mRestoringState { false };
    std::atomic<bool> mAudioRunning { false };
    bool mSmoothTransition = true;
    // Per slot: 0 idle, 1 fade-out requested, 2 fading, 3 silent (the audio thread moves 1 to 3).
    std::atomic<int32_t> mTransitionState[3] = { 0, 0, 0 };
    // Per slot: 0 idle, 1 and 2 a swap in progress, 3 a new engine ready to install.
    std::atomic<int32_t> mEngineSwapState[3] = { 0, 0, 0 };

    bool IsRestoringState() const override { return mRestoringState.load(); }
    bool IsTransitionActive() const override
    {
        return HasEngineManager() && GetPresetTransitionKind() != 0 && mAudioRunning.load();
    }

    // ---- engines ----------------------------------------------------------------------------------
    virtual bool HasEngineManager() const = 0;
    virtual bool HasMixer() const = 0;
    virtual int32_t GetPresetTransitionKind() const = 0;
    virtual uint32_t GetEngineSlotCount() const = 0;
    virtual void InstallReadyEngines() {}
    // Moves a slot's waiting engine in under the slot's busy lock.
    virtual void WaitForSlotLock(uint32_t) {}
    // Stops the timer that polls the engine-swap states.
    virtual void StopSwapTimer() {}
    virtual void SwapEngines(int32_t, int32_t, int32_t, int32_t) {}
    virtual void SwapSlotEngine(uint32_t, int32_t, int32_t) {}
    // Takes (true) or releases (false) the mixer's busy lock of the slot; of every slot for slot 0.
    virtual void SetSlotsLocked(bool lock, uint32_t slot) = 0;

    // ---- parameter sets ---------------------------------------------------------------------------
    // Around the first step of a load of `slot`, on the thread that writes its values.
    virtual void BeginLoadStep(uint32_t, int32_t) {}
    virtual void EndLoadStep() {}
    // Brings an asynchronous load's set in line with the live one where the instrument is the same.
    virtual void PrepareAsyncHandOver(uint32_t) {}
    // The slot's newly loaded set becomes the live one.
    virtual void SwapSlotParameterSets(uint32_t slot, int32_t mode) = 0;
    // Locked values put back, linked parameters set again, samples reloaded, for the slot (all
    // three for slot 0); true when a locked value was put back.
    virtual bool ReapplySlotActions(uint32_t) { return false; }
    // Every value of the slot's live set to the slot's engine; true when all were taken.
    virtual bool SendSlotParametersToEngine(uint32_t slot) = 0;
    // The parameters of the slot (all three for slot 0) tell their listeners their values.
    virtual void NotifySlotParameters(uint32_t slot, uint32_t origin) = 0;
    virtual std::optional<uint32_t> GetMandatoryParamId(uint32_t index, uint32_t slot) = 0;
    virtual std::optional<uint32_t> GetReservedInternalParamId(uint32_t, uint32_t) { return std::nullopt; }

    // ---- preferences and host state ---------------------------------------------------------------
    // The slot's preferences; null when the slot has none.
    virtual WrapperLib::Preferences* GetSlotPreferences(int) { return nullptr; }
    // Applies the slot's stored preferences to its parameters and saves them.
    virtual void ApplySlotPreferences(int) {}
    // The host-state restore: applies `preset` as the controller's state.
    virtual bool SetStateFromPresetData(PresetData&) { return false; }
    // Whether the instrument's parameter description can be read.
    virtual bool CanReadInstrumentDescription(int32_t) { return false; }

    // ---- macros, hardware, host -------------------------------------------------------------------
    virtual void ResetMappedValues() {}
    virtual void OnSlotPresetLoaded(uint32_t) {}
    // The host's restartComponent; false when the host gave no component handler.
    virtual bool RestartComponent(int32_t) { return false; }
    virtual IMacroMapping* GetParamMappingMgr() { return nullptr; }
    virtual OutputHWManager* GetOutputHWManager() { return nullptr; }

    // ---- editor, browser and host services --------------------------------------------------------
    virtual UIBuilder* GetUIBuilder() { return nullptr; }
    // A UI builder for one instrument slot, bound to `manager` and the MIDI assignment manager.
    virtual std::shared_ptr<UIBuilder> CreateSlotUIBuilder(int, IPresetManager&) { return nullptr; }
    // Shows the slot's instrument panel; the browser follows it.
    virtual void ShowSlotPanel(int) {}
    // The browser controller's answer to the manager's query; none answers true.
    virtual bool AskPresetBrowserController() { return true; }
    virtual void ExportNKSInfo() {}
    // Hands the address to the preview audio player when there is one.
    virtual void SetPreviewAudioUrl(const std::string&) {}
    virtual void HandlePresetNameText(const std::string&) {}
    // Files a preset needs, from the sample configuration of the preset's instrument: added to
    // an export's list, or installed from an import's.
    virtual void CollectPresetFiles(const PresetData&, std::vector<FileToExport>&, int) {}
    virtual void InstallPresetFiles(PresetData&, std::vector<FileToImport>&, bool) {}
    // None: this product reads no SysEx banks.
    virtual std::unique_ptr<ISysexBankReader> CreateSysexBankReader() { return nullptr; }
    virtual bool IsAnySlotFlagged() { return false; }
    virtual bool IsControllerSwitchOn() { return false; }
    // Hooks 1 to 3 of the controller; this product's answer 0.
    virtual int GetControllerHookValue(int) { return 0; }
    virtual WrapperLib::IUndoSystem* GetUndoSystem() { return nullptr; }
    virtual IControllerListener* GetControllerListener() { return nullptr; }
    // Opening, recording and dropping an undoable preset change.
    virtual void BeginPresetUndo(int) {}
    virtual void EndPresetUndo() {}
    virtual void CancelPresetUndo() {}
};

} // namespace Orvessa::DuzeZeroduzOze
