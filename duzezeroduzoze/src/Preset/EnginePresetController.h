#pragma once
// The least of the plug-in controller that a preset load needs, over the small host object of the
// engine hosting: slot 0's parameter objects, a loading set that an asynchronous load fills on the
// loader worker and the hand-over makes live, the slot locks of the mixer and the sending of a
// slot's values to its engine. Slots 1 and 2 have no parameter objects here; engine swaps and
// slot fades are the plug-in controller's alone.

#include "duzezeroduzoze/src/Preset/IPresetController.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/Preferences.h"

#include <map>
#include <memory>

namespace Orvessa::WrapperLib {
class EngineHostController;
}

namespace Steinberg::Vst {
class IComponentHandler;
}

namespace Orvessa::DuzeZeroduzOze {

class PresetManager;

class EnginePresetController : public IPresetController
{
public:
    // `engine` must have read its description; its parameters become slot 0's.
    explicit EnginePresetController(WrapperLib::EngineHostController& engine);
    ~EnginePresetController() override;

    // The manager whose loading state the controller ends once the engine has the preset.
    void SetPresetManager(PresetManager* manager) { mManager = manager; }
    void SetActive(bool active);
    // Slot 0's preferences file lies in `folder`/tmp; it is read at once.
    void SetPreferencesFolder(const std::string& folder);
    // Message-thread work: the engine host's, then the end of a finished load's loading state.
    void Idle();
    // The host's component handler; none until the host gives one.
    void SetComponentHandler(Steinberg::Vst::IComponentHandler* handler) { mComponentHandler = handler; }
    void SetOutputHWManager(OutputHWManager* hardware) { mHardware = hardware; }

    // ---- IPresetParamHost -------------------------------------------------------------------------
    int32_t GetSlotInstrumentId(int slot, int layout) const override;
    WrapperLib::BaseParameter* FindParameter(uint32_t id) override;
    void PushParamValue(uint32_t id, WrapperLib::ParamValue&& value) override;

    // ---- ILoadStepHost ----------------------------------------------------------------------------
    void PrepareSlotInstrument(int, int32_t) override {}

    // ---- IPresetController ------------------------------------------------------------------------
    bool HasEngineManager() const override { return true; }
    bool HasMixer() const override { return true; }
    int32_t GetPresetTransitionKind() const override;
    uint32_t GetEngineSlotCount() const override;
    void SetSlotsLocked(bool lock, uint32_t slot) override;
    void SwapSlotParameterSets(uint32_t slot, int32_t mode) override;
    bool SendSlotParametersToEngine(uint32_t slot) override;
    void NotifySlotParameters(uint32_t slot, uint32_t origin) override;
    std::optional<uint32_t> GetMandatoryParamId(uint32_t index, uint32_t slot) override;
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t index, uint32_t slot) override;
    WrapperLib::Preferences* GetSlotPreferences(int slot) override { return slot == 0 ? &mPreferences : nullptr; }
    void ApplySlotPreferences(int slot) override;
    // Loads `preset` as the host's state: the load flags start afresh and the request is the default one.
    bool SetStateFromPresetData(PresetData& preset) override;
    bool CanReadInstrumentDescription(int32_t instrumentId) override;
    bool RestartComponent(int32_t flags) override;
    OutputHWManager* GetOutputHWManager() override { return mHardware; }

private:
    using ParameterSet = std::map<uint32_t, std::unique_ptr<WrapperLib::BaseParameter>>;
    ParameterSet& CurrentSet();
    static void CopyValues(const ParameterSet& from, ParameterSet& to);
    bool SendToEngine(const WrapperLib::BaseParameter& parameter);

    WrapperLib::EngineHostController& mEngine;
    PresetManager* mManager = nullptr;
    Steinberg::Vst::IComponentHandler* mComponentHandler = nullptr;
    OutputHWManager* mHardware = nullptr;
    WrapperLib::Preferences mPreferences;
    ParameterSet mLive;
    // Written on the loader worker during an asynchronous load.
    ParameterSet mLoading;
};

} // namespace Orvessa::DuzeZeroduzOze
