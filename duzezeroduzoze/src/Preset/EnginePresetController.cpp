#include "duzezeroduzoze/src/Preset/EnginePresetController.h"

#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetMigration.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/PresetLoaderThread.h"
#include "wrapperlib/src/VST3/EngineHostController.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <utility>

namespace Orvessa::DuzeZeroduzOze {

using namespace WrapperLib;
using namespace WrapperLib::InternalParamIds;

EnginePresetController::EnginePresetController(EngineHostController& engine) : mEngine(engine)
{
    ParameterDescriptors& descriptors = engine.Descriptors();
    for (const bool internal : { false, true })
    {
        const std::vector<ParamDescriptor>& table = internal ? descriptors.InternalDescriptors() : descriptors.VstDescriptors();
        for (uint32_t index = 0; index < table.size(); ++index)
        {
            const ParamDescriptor& d = table[index];
            const uint32_t id = MakeParamId(0, index, internal);
            for (ParameterSet* set : { &mLive, &mLoading })
            {
                auto parameter = std::make_unique<InternalParam>(id, d.mDisplayName, d.mDiscrete, &NoItems(), std::string(),
                                                                 d.mDefaultValue.IsFloat() ? d.mDefaultValue.GetFloat() : 0.0f,
                                                                 nullptr);
                parameter->MutableValue() = d.mDefaultValue;
                set->emplace(id, std::move(parameter));
            }
        }
    }
    mAudioRunning.store(engine.IsAudioProcessingActive());
}

EnginePresetController::~EnginePresetController() = default;

bool EnginePresetController::RestartComponent(int32_t flags)
{
    return mComponentHandler != nullptr && mComponentHandler->restartComponent(flags) == Steinberg::kResultOk;
}

void EnginePresetController::SetActive(bool active)
{
    mEngine.SetActive(active);
    mAudioRunning.store(active);
}

void EnginePresetController::Idle()
{
    mEngine.Idle();
    // The engine took the preset with the hand-over's sends.
    if (mManager != nullptr && mPresetLoading.load() && !mManager->IsLoadingStep2())
        mManager->SetPresetLoading(false, false);
}

int32_t EnginePresetController::GetSlotInstrumentId(int slot, int) const
{
    return slot == 0 ? static_cast<int32_t>(mEngine.GetSlotInstrumentId(0)) : 0;
}

EnginePresetController::ParameterSet& EnginePresetController::CurrentSet()
{
    return IsPresetLoaderThread() ? mLoading : mLive;
}

BaseParameter* EnginePresetController::FindParameter(uint32_t id)
{
    ParameterSet& set = CurrentSet();
    const auto found = set.find(id);
    return found != set.end() ? found->second.get() : nullptr;
}

bool EnginePresetController::SendToEngine(const BaseParameter& parameter)
{
    const uint32_t id = parameter.GetId();
    const ParamValue& value = parameter.GetValue();
    if (IsInternalParam(id) || !mEngine.GetDescriptor(id).IsBound())
        return true;
    if (value.IsFloat())
        return mEngine.SetParameterValue(id, value.GetFloat());
    return mEngine.DataManager().PushParamDataToProcessorFromUIThread(id, value.GetData(), value.GetSize());
}

void EnginePresetController::PushParamValue(uint32_t id, ParamValue&& value)
{
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr)
        return;
    parameter->MutableValue() = std::move(value);
    // While a load writes values they reach the engine with the hand-over, all at once.
    if (!IsPresetLoaderThread() && !mControllerFlag.load())
    {
        SendToEngine(*parameter);
        parameter->NotifyListeners(parameter->GetValue(), kLoadOrigin);
    }
}

int32_t EnginePresetController::GetPresetTransitionKind() const
{
    return mEngine.Manager().mTransitionKind;
}

uint32_t EnginePresetController::GetEngineSlotCount() const
{
    return mEngine.Manager().SlotCount();
}

void EnginePresetController::SetSlotsLocked(bool lock, uint32_t slot)
{
    PlugInsManager& manager = mEngine.Manager();
    const uint32_t count = manager.SlotCount();
    for (uint32_t s = slot == 0 ? 0 : slot; s < count && (slot == 0 || s == slot); ++s)
    {
        if (lock)
            manager.BusyLock(s).AcquireOther();
        else
            manager.BusyLock(s).ReleaseOther();
    }
}

void EnginePresetController::CopyValues(const ParameterSet& from, ParameterSet& to)
{
    for (const auto& [id, parameter] : from)
        to.at(id)->MutableValue() = parameter->GetValue();
}

void EnginePresetController::SwapSlotParameterSets(uint32_t slot, int32_t mode)
{
    if (slot != 0 || mode == 0)
        return;
    std::swap(mLive, mLoading);
    // The next asynchronous load starts from what is now live.
    CopyValues(mLive, mLoading);
}

bool EnginePresetController::SendSlotParametersToEngine(uint32_t slot)
{
    if (slot != 0)
        return true;
    bool sent = true;
    for (const auto& entry : mLive)
        sent = SendToEngine(*entry.second) && sent;
    return sent;
}

void EnginePresetController::NotifySlotParameters(uint32_t slot, uint32_t origin)
{
    if (slot != 0)
        return;
    for (const auto& entry : mLive)
        entry.second->NotifyListeners(entry.second->GetValue(), origin);
}

std::optional<uint32_t> EnginePresetController::GetMandatoryParamId(uint32_t index, uint32_t slot)
{
    return mEngine.GetMandatoryParamId(index, slot);
}

void EnginePresetController::SetPreferencesFolder(const std::string& folder)
{
    mPreferences.SetFolder(folder);
    mPreferences.Load();
}

void EnginePresetController::ApplySlotPreferences(int slot)
{
    if (slot != 0)
        return;
    const uint32_t instrument = mEngine.GetSlotInstrumentId(0);
    for (const auto& [name, value] : mPreferences.mParamValues)
        if (const std::optional<uint32_t> id = GetParamIdByName(instrument, name))
            PushParamValue(*id, ParamValue(value));
    mPreferences.Save();
}

bool EnginePresetController::SetStateFromPresetData(PresetData& preset)
{
    if (mManager == nullptr)
        return false;
    mRestoringState.store(true);
    struct Restored
    {
        std::atomic<bool>& mFlag;
        ~Restored() { mFlag.store(false); }
    } restored { mRestoringState };
    mManager->ClearLoadFlags();
    MigratePresetData(preset);
    return mManager->Load(preset, PresetLoader::PresetToLoadInfo());
}

bool EnginePresetController::CanReadInstrumentDescription(int32_t instrumentId)
{
    return instrumentId > 0
           && InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(static_cast<uint32_t>(instrumentId)) != nullptr;
}

std::optional<uint32_t> EnginePresetController::GetReservedInternalParamId(uint32_t index, uint32_t slot)
{
    return mEngine.GetReservedInternalParamId(index, slot);
}

} // namespace Orvessa::DuzeZeroduzOze
