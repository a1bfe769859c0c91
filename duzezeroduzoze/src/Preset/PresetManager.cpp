#include "duzezeroduzoze/src/Preset/PresetManager.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/stlutils/OnExit.h"
#include "basictools/resources/Resources.h"
#include "basictools/system/AtomicFile.h"
#include "basictools/timing/CTiming.h"
#include "duzezeroduzoze/src/Preset/AsyncPresetLoader.h"
#include "duzezeroduzoze/src/Preset/IPresetController.h"
#include "duzezeroduzoze/src/Preset/PresetExport.h"
#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/Preset/PresetParamWrapper.h"
#include "duzezeroduzoze/src/Preset/PresetServices.h"
#include "duzezeroduzoze/src/Preset/PresetSlots.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetNameRules.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/Params/ParamValueConversion.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/Preferences.h"
#include "wrapperlib/src/Params/SlotFade.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <thread>

namespace Orvessa::DuzeZeroduzOze {

namespace {

constexpr uint32_t kPresetLoadingParam = 4;
constexpr uint32_t kSlotModeParam = 5;

bool IsOnMessageThread()
{
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages != nullptr && messages->isThisTheMessageThread();
}

} // namespace

PresetManager::PresetManager(IPresetController* controller)
    : PresetManager(controller, Resources::GetInstance()->GetProgramDataPath())
{
}

PresetManager::PresetManager(IPresetController* controller, std::string machineFolder)
    : IPresetManager(MakeLoader<AsyncPresetLoader>(*this)), mController(controller),
      mMachineFolder(std::move(machineFolder)),
      mAlive(std::make_shared<PresetManager*>(this))
{
    GetAsyncLoader().SetLoadStepHost(controller);
    if (controller != nullptr)
        SetPresetParamWrapper(std::make_unique<PresetParamWrapper>(*controller));
    const SoundDesignModes modes = ReadSoundDesignModes(mMachineFolder);
    mSoundDesignModeAvailable = modes.mToolsPresent;
    mSoundDesignMode = modes.mSoundDesignMode;
    mValidatorMode = modes.mValidatorMode;
    mCurrentPreset.mId.mInstrumentId = WrapperLib::kTarsynInstrumentId;
}

PresetManager::~PresetManager()
{
    // The loader's worker may be in a load that calls back into this manager.
    GetPresetLoader().Stop();
    mAlive.reset();
}

AsyncPresetLoader& PresetManager::GetAsyncLoader()
{
    return static_cast<AsyncPresetLoader&>(GetPresetLoader());
}

// ---- Usage statistics -----------------------------------------------------------------------------------

void PresetManager::SendUsageStatistics(const std::string& category, const std::string& event, nlohmann::json&& data,
                                        int revision)
{
    mUsage.Send(category, event, std::move(data), revision);
}

void PresetManager::SendUsageStatisticsNow(const std::string& category, const std::string& event, int revision)
{
    mUsage.Send(category, event, nullptr, revision);
}

void PresetManager::RecordPresetUsage()
{
    const PresetDataId& current = mCurrentPreset.mId;
    mUsage.RecordPresetUsage({ current.mInstrumentId, current.mName, current.mType }, mController != nullptr);
}

// ---- Flags and parameters -----------------------------------------------------------------------------

void PresetManager::SetSoundDesignMode(bool on)
{
    mSoundDesignMode = on;
    const std::string path = GetSoundDesignMarkerPath(mMachineFolder);
    if (!WriteFileAtomically(path, on ? "1" : "0"))
        ORV_PRESET_LOG(CLog::kError, "The sound-design mode could not be written to ", QuotedPath(path));
}

void PresetManager::SetMandatoryParam(uint32_t index, int slot, float value)
{
    if (mController == nullptr)
        return;
    if (const std::optional<uint32_t> id = mController->GetMandatoryParamId(index, static_cast<uint32_t>(slot)))
        mController->PushParamValue(*id, WrapperLib::ParamValue(value));
}

void PresetManager::SetReservedInternalParam11(float value)
{
    if (mController == nullptr)
        return;
    if (const std::optional<uint32_t> id = mController->GetReservedInternalParamId(11, 0))
        mController->PushParamValue(*id, WrapperLib::ParamValue(value));
}

void PresetManager::SetReservedInternalParam12Index(float itemIndex)
{
    if (mController == nullptr)
        return;
    const std::optional<uint32_t> id = mController->GetReservedInternalParamId(12, 0);
    const WrapperLib::BaseParameter* parameter = id ? mController->FindParameter(*id) : nullptr;
    if (parameter == nullptr)
        return;
    const uint32_t items = parameter->GetNbItems();
    const float value = items > 1 ? std::trunc(itemIndex) / static_cast<float>(items - 1) : 0.0f;
    mController->PushParamValue(*id, WrapperLib::ParamValue(value));
}

void PresetManager::SetMandatoryParam13(float value)
{
    SetMandatoryParam(13, 0, value);
}

float PresetManager::GetMandatoryParam13()
{
    if (mController == nullptr)
        return 0.0f;
    const std::optional<uint32_t> id = mController->GetMandatoryParamId(13, 0);
    const WrapperLib::BaseParameter* parameter = id ? mController->FindParameter(*id) : nullptr;
    return parameter != nullptr && parameter->GetValue().IsFloat() ? parameter->GetValue().GetFloat() : 0.0f;
}

void PresetManager::ResetMandatoryParam56()
{
    SetMandatoryParam(56, 0, 0.0f);
}

bool PresetManager::IsRestoringState()
{
    return mController != nullptr && mController->IsRestoringState();
}

bool PresetManager::GetControllerFlag()
{
    return mController != nullptr && mController->mControllerFlag.load();
}

void PresetManager::SetControllerFlag(bool on)
{
    if (mController != nullptr)
        mController->mControllerFlag.store(on);
}

bool PresetManager::IsPresetLoading()
{
    return mController != nullptr && mController->mPresetLoading.load();
}

bool PresetManager::IsPresetLoadingOrRestoringState()
{
    return IsPresetLoading() || IsRestoringState();
}

void PresetManager::SetPresetLoading(bool loading, bool quiet)
{
    if (mController == nullptr)
        return;
    mController->mPresetLoading.store(loading);
    if (!quiet && !mController->IsRestoringState())
    {
        if (const std::optional<uint32_t> id = mController->GetMandatoryParamId(kPresetLoadingParam, 0))
        {
            CLog::GetInstance()->LogMessage("audio_engine", CLog::kNotice, "[Controller] set param PresetLoading to ",
                                            loading ? 1 : 0);
            mController->PushParamValue(*id, WrapperLib::ParamValue(loading ? 1.0f : 0.0f));
        }
    }
    if (loading)
    {
        BeginPresetUndo(0);
        return;
    }
    EndPresetUndo();
    for (IListener* listener : std::set<IListener*>(mListeners))
        listener->OnPresetLoadingEnded();
}

void PresetManager::UpdateSlotModeParam(int slot)
{
    bool multi = false;
    if (slot == 0)
        multi = mCurrentPreset.mId.mMode == 1;
    else if (static_cast<size_t>(slot) <= mCurrentPreset.mChildren.size())
        multi = mCurrentPreset.mChildren[static_cast<size_t>(slot - 1)].mMode == 1;
    SetMandatoryParam(kSlotModeParam, slot, multi ? 1.0f : 0.0f);
}

void PresetManager::SetCurrentPreset(const PresetData& preset, const std::string& path, int slot)
{
    RecordPresetUsage();
    IPresetManager::SetCurrentPreset(preset, path, slot);
    if (WrapperLib::IsHostInstrument(mCurrentPreset.mId.mInstrumentId) && slot == 0 && mCurrentPreset.mId.mMode == 0)
        slot = 1;
    UpdateSlotModeParam(slot);
}

bool PresetManager::SavePreset(const PresetData& naming, int slot, bool refresh)
{
    PresetData copy = naming;
    copy.mId.mStoreProductIds.clear();
    copy.mId.mExtraText.clear();
    for (PresetDataId& child : copy.mChildren)
    {
        child.mStoreProductIds.clear();
        child.mExtraText.clear();
    }
    return IPresetManager::SavePreset(copy, slot, refresh);
}

std::string PresetManager::GetSlotInstrumentName(int slot)
{
    const int32_t instrument = mController != nullptr ? mController->GetSlotInstrumentId(slot, 0)
                                                      : WrapperLib::kTarsynInstrumentId;
    return WrapperLib::GetInstrumentName(instrument, true);
}

bool PresetManager::SetStateFromPresetData(PresetData& preset)
{
    return mController != nullptr && mController->SetStateFromPresetData(preset);
}

PresetData PresetManager::GetCurrentPresetData()
{
    return mController != nullptr ? GetPresetData(0) : PresetData();
}

bool PresetManager::CanLoadInstrument(int32_t instrumentId)
{
    return instrumentId != 0 && mController != nullptr && mController->CanReadInstrumentDescription(instrumentId);
}

// ---- Preferences and names ----------------------------------------------------------------------------

WrapperLib::Preferences* PresetManager::SlotPreferences(int slot)
{
    return mController != nullptr ? mController->GetSlotPreferences(slot) : nullptr;
}

bool PresetManager::GetPreferenceFloat(const std::string& key, float& value, int slot)
{
    WrapperLib::Preferences* preferences = SlotPreferences(slot);
    return preferences != nullptr && preferences->GetGuiValue(key, value);
}

void PresetManager::SetPreferenceFloat(const std::string& key, bool apply, int slot, float value)
{
    WrapperLib::Preferences* preferences = SlotPreferences(slot);
    if (preferences == nullptr)
        return;
    preferences->mGuiValues[key] = value;
    if (apply)
        mController->ApplySlotPreferences(slot);
}

bool PresetManager::GetPreferenceString(const std::string& key, std::string& value, int slot)
{
    WrapperLib::Preferences* preferences = SlotPreferences(slot);
    return preferences != nullptr && preferences->GetValue(key, value);
}

void PresetManager::SetPreferenceString(const std::string& key, const std::string& value, bool apply, int slot)
{
    SetPreferenceString(key, std::string(value), apply, slot);
}

void PresetManager::SetPreferenceString(const std::string& key, std::string&& value, bool apply, int slot)
{
    WrapperLib::Preferences* preferences = SlotPreferences(slot);
    if (preferences == nullptr)
        return;
    preferences->mGuiTexts[key] = std::move(value);
    if (apply)
        mController->ApplySlotPreferences(slot);
}

const WrapperLib::ParamDescriptor* PresetManager::FindSlotDescriptor(int slot, const std::string& name)
{
    if (mController == nullptr)
        return nullptr;
    const int32_t instrument = mController->GetSlotInstrumentId(slot, 0);
    WrapperLib::ParameterDescriptors* descriptors =
        instrument != 0 ? WrapperLib::InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(static_cast<uint32_t>(instrument))
                        : nullptr;
    if (descriptors == nullptr)
        return nullptr;
    for (const auto* table : { &descriptors->VstDescriptors(), &descriptors->InternalDescriptors() })
        for (const WrapperLib::ParamDescriptor& descriptor : *table)
            if (descriptor.mName == name)
                return &descriptor;
    return nullptr;
}

std::string PresetManager::GetParamDisplayNameFromName(const std::string& name)
{
    const WrapperLib::ParamDescriptor* descriptor = FindSlotDescriptor(0, name);
    return descriptor != nullptr ? descriptor->mDisplayName : std::string();
}

std::string PresetManager::GetParamDisplayName(int slot, const std::string& name)
{
    const WrapperLib::ParamDescriptor* descriptor = FindSlotDescriptor(slot, name);
    return descriptor != nullptr ? descriptor->mDisplayName : name;
}

std::pair<std::string, std::string> PresetManager::GetParamValueText(int slot, const std::string& name, float value,
                                                                     const VersionNumber& version)
{
    const WrapperLib::ParamDescriptor* descriptor = FindSlotDescriptor(slot, name);
    if (descriptor == nullptr)
        return IPresetManager::GetParamValueText(slot, name, value, version);
    const WrapperLib::ItemList* items = descriptor->mItems;
    for (const WrapperLib::SVersionedEntry& entry : descriptor->mVersionedEntries)
        if (entry.mVersion <= version && entry.mItems != nullptr && !entry.mItems->mTexts.empty())
            items = entry.mItems;
    if (items != nullptr && !items->mTexts.empty())
    {
        const float count = static_cast<float>(items->mTexts.size());
        const float index = std::clamp(std::trunc(value * count), 0.0f, count - 1.0f);
        return { descriptor->mDisplayName, items->mTexts[static_cast<size_t>(index)] };
    }
    std::ostringstream text;
    text << static_cast<float>(WrapperLib::NormalisedToPlain(descriptor->mMapping, value));
    return { descriptor->mDisplayName, text.str() };
}

void PresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyToOtherParts)
{
    IPresetManager::ConvertCurrentEditedPresetFromSingleToMulti(copyToOtherParts);
    UpdateSlotModeParam(mActiveSlot);
}

bool PresetManager::ConvertToMulti()
{
    if (GetPresetLoader().IsLoading())
    {
        ORV_PRESET_LOG(CLog::kWarning, "Cannot convert to multi during a preset load");
        return false;
    }
    IPresetManager::ConvertToMulti();
    return true;
}

bool PresetManager::ConvertToSingle(int slot)
{
    if (GetPresetLoader().IsLoading())
    {
        ORV_PRESET_LOG(CLog::kWarning, "Cannot come back to single during a preset load");
        return false;
    }
    return IPresetManager::ConvertToSingle(slot);
}

// ---- The load sequence ----------------------------------------------------------------------------------

void PresetManager::ClearLoadFlags()
{
    mIsLoading.store(false);
    mStep2Pending.store(false);
    GetPresetLoader().ResetCurrentRequest();
    GetPresetLoader().ClearRequestMark();
}

bool PresetManager::WaitForPendingStep2(bool& result)
{
    if (IsOnMessageThread() && (mStep2Pending.load() || mIsLoading.load()))
    {
        result = true;
        return true;
    }
    while (mStep2Pending.load())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (mStopLoading.load())
        {
            result = false;
            return true;
        }
        // The message thread waits for this worker to take a synchronous request: waiting on
        // for a step it cannot run would hold both threads for ever.
        if (GetAsyncLoader().IsStoppingOrYielding())
        {
            result = true;
            return true;
        }
    }
    return false;
}

void PresetManager::FadeOut(uint32_t slot)
{
    if (slot < 3)
        WrapperLib::FadeOutSlot(mController->mTransitionState[slot]);
}

void PresetManager::FinishEngineSwaps()
{
    bool busy = false;
    for (uint32_t slot = 0; slot < mController->GetEngineSlotCount() && slot < 3; ++slot)
    {
        const int32_t state = mController->mEngineSwapState[slot].load();
        if (state == 3)
        {
            mController->WaitForSlotLock(slot);
            mController->mEngineSwapState[slot].store(0);
        }
        else if (state == 1 || state == 2)
        {
            busy = true;
        }
    }
    if (!busy)
        mController->StopSwapTimer();
}

bool PresetManager::Load(PresetData& preset, const PresetLoader::PresetToLoadInfo& request)
{
    bool early = false;
    if (WaitForPendingStep2(early))
        return early;
    if (mController == nullptr)
        return true;
    // A preset of a newer instrument version must not reach the parameters at all.
    if (!CanLoadPresetVersion(preset, WrapperLib::kTarsynInstrumentId))
    {
        ORV_PRESET_LOG(CLog::kError, "The preset was saved by a newer version and is not loaded: ",
                       PresetIdToDebugString(preset.mId));
        return false;
    }
    const uint32_t slot = request.mSlot;
    std::unique_lock<std::mutex> lock(mLoadMutex);
    if (mController->IsTransitionActive())
    {
        mController->InstallReadyEngines();
        if (mController->GetPresetTransitionKind() != 0)
        {
            if (!mController->IsRestoringState() && mController->mSmoothTransition && mController->mAudioRunning.load())
                FadeOut(slot);
            if (slot < 3)
                mController->mTransitionState[slot].store(0);
        }
        FinishEngineSwaps();
    }

    CheckPresetParamWrapper();
    auto* wrapper = dynamic_cast<PresetParamWrapper*>(mPresetParamWrapper.get());
    if (wrapper == nullptr)
        throw CException("The preset manager's wrapper is not the controller's", "duzezeroduzoze/src/Preset/PresetManager",
                         __LINE__);
    int outcome = AsyncPresetLoader::kStepFailed;
    {
        SetControllerFlag(true);
        mController->BeginLoadStep(slot, request.mMode);
        const OnExit clearFlag([this] {
            mController->EndLoadStep();
            SetControllerFlag(false);
        });
        outcome = GetAsyncLoader().LoadNow(preset, request, *wrapper);
    }
    if (outcome != AsyncPresetLoader::kStepWritten)
        return outcome == AsyncPresetLoader::kStepSkipped;

    mStep2Pending.store(true);
    lock.unlock();
    auto record = std::make_shared<HandOver>(HandOver { preset, request, request.mMode });
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr && !IsOnMessageThread())
    {
        const bool posted = juce::MessageManager::callAsync([alive = std::weak_ptr<PresetManager*>(mAlive), record] {
            const auto manager = alive.lock();
            if (manager == nullptr)
                return;
            try
            {
                (*manager)->LoadStep2(*record);
            }
            catch (const std::exception& e)
            {
                ORV_PRESET_LOG(CLog::kError, "The second step of loading ", QuotedPath(record->mRequest.mPath),
                               " failed: ", e.what());
            }
        });
        if (!posted)
        {
            mStep2Pending.store(false);
            ORV_PRESET_LOG(CLog::kError, "The second step of loading ", QuotedPath(request.mPath),
                           " could not be posted to the message thread");
        }
        return posted;
    }
    return LoadStep2(*record);
}

bool PresetManager::LoadStep2(HandOver& record)
{
    // Every early end clears the pending mark too: left set, it would hold later loads off for good.
    const auto endEarly = [this](bool result) {
        mStep2Pending.store(false);
        return result;
    };
    if (mIsLoading.load())
        return endEarly(false);
    if (mController == nullptr)
        return endEarly(true);
    if (std::filesystem::path(record.mRequest.mPath) != std::filesystem::path(GetPresetLoader().GetCurrentRequest().mPath))
        return endEarly(true);
    if (mIsLoading.exchange(true))
        return endEarly(false);
    const OnExit notLoading([this] { mIsLoading.store(false); });
    const uint32_t slot = record.mRequest.mSlot;
    const PresetData& preset = record.mPreset;
    CTiming timing("Load '" + preset.mId.mName + "' Step 2", "timing", CLog::kNotice);
    const std::lock_guard<std::mutex> lock(mLoadMutex);
    mStep2Pending.store(false);

    bool swapped = false;
    if (mController->IsTransitionActive())
    {
        if (slot == 0)
        {
            const bool host = WrapperLib::IsHostInstrument(preset.mId.mInstrumentId);
            mController->SwapEngines(preset.mId.mInstrumentId, host ? GetSlotInstrumentId(preset, 1) : 0,
                                     host ? GetSlotInstrumentId(preset, 2) : 0, record.mMode);
        }
        else
        {
            mController->SwapSlotEngine(slot, preset.mId.mInstrumentId, record.mMode);
        }
        mController->InstallReadyEngines();
        swapped = true;
    }
    else if ((!mController->HasEngineManager() || mController->GetPresetTransitionKind() == 0)
             && !mController->IsRestoringState() && mController->mSmoothTransition && mController->mAudioRunning.load())
    {
        FadeOut(slot);
    }

    SetPresetLoading(true, slot != 0);
    const bool lockSlots = mController->HasMixer() && mController->HasEngineManager();
    bool locked = false;
    // An exception must not leave the audio thread skipping the slots.
    const OnExit releaseSlots([&] {
        if (locked)
            mController->SetSlotsLocked(false, slot);
    });
    if (lockSlots)
    {
        mController->SetSlotsLocked(true, slot);
        locked = true;
    }
    if (record.mMode == 1)
        mController->PrepareAsyncHandOver(slot);
    if (slot == 0)
        mController->ResetMappedValues();
    if (!swapped && slot < 3)
        mController->mTransitionState[slot].store(0);
    mController->SwapSlotParameterSets(slot, record.mMode);
    const bool dirty = mController->ReapplySlotActions(slot);
    const bool result = mController->SendSlotParametersToEngine(slot);
    SetCurrentPreset(preset, record.mRequest.mPath, static_cast<int>(slot));
    mController->OnSlotPresetLoaded(slot);
    if (locked)
    {
        locked = false;
        mController->SetSlotsLocked(false, slot);
    }
    if (mBrowserController != nullptr)
        mBrowserController->OnPresetLoaded(preset);
    mController->NotifySlotParameters(slot, IPresetController::kLoadOrigin);
    if (OutputHWManager* hardware = GetOutputHWManager())
        hardware->UpdatePresetInfo(0);
    if (!mController->IsRestoringState())
        mController->RestartComponent(IPresetController::kParamValuesChanged);
    if (record.mMode == 1)
    {
        if (dirty || record.mRequest.mMarkEdited)
        {
            mEdited = true;
            NotifyPresetChanged();
        }
        GetPresetBrowserController().OnLoadFinished(slot != 0);
    }
    return result;
}

} // namespace Orvessa::DuzeZeroduzOze
