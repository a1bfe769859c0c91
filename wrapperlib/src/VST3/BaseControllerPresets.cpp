// The controller as its preset manager's controller: loads write the live records on the message
// thread, and a host state read by setState is applied through the manager, its reserved
// entries first.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/stlutils/OnExit.h"
#include "basictools/logging/LogText.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/VST3/ControllerPresetHooks.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParamIds.h"

namespace Orvessa::WrapperLib {

using namespace Steinberg;
using DuzeZeroduzOze::PresetData;
using LogText::Log;

namespace {

// Change source of the values a preset load writes: no undo, no listeners, no modified mark;
// the load tells the listeners once at its end.
constexpr int32_t kPresetLoadSource = 4;

bool TakeEntry(PresetData& data, const char* key, std::string* value)
{
    const auto found = data.mDataValues.find(key);
    if (found == data.mDataValues.end())
        return false;
    if (value != nullptr)
        *value = found->second;
    data.mDataValues.erase(found);
    return true;
}

} // namespace

void BaseController::CreatePresetManager()
{
    mPresetManager = std::make_unique<DuzeZeroduzOze::PresetManager>(this);
    mPresetManager->SetPresetBrowserController(std::make_unique<DuzeZeroduzOze::PresetBrowserController>());
    mOwnPresetHooks = std::make_unique<PresetManagerHooks>(*mPresetManager);
    SetPresetHooks(mOwnPresetHooks.get());
}

template <typename Visit>
void BaseController::ForEachSlotParameter(uint32_t slot, Visit&& visit)
{
    if (slot >= kSlotCount)
        return;
    SlotRecord& record = mSlots[kLiveRecords][slot];
    if (slot == 0)
    {
        for (int32 index = 0; index < parameters.getParameterCount(); ++index)
            if (auto* parameter = dynamic_cast<BaseParameter*>(parameters.getParameterByIndex(index)))
                visit(*parameter);
    }
    else
    {
        for (auto& parameter : record.mVstParameters)
            visit(*parameter);
    }
    for (auto& parameter : record.mInternalParameters)
        visit(*parameter);
}

int32_t BaseController::GetSlotInstrumentId(int slot, int /*layout*/) const
{
    if (slot < 0 || static_cast<uint32_t>(slot) >= kSlotCount)
        return 0;
    return static_cast<int32_t>(GetSlotInstrumentId(static_cast<uint32_t>(slot)));
}

BaseParameter* BaseController::FindParameter(uint32_t id)
{
    return GetParamObject(id);
}

void BaseController::PushParamValue(uint32_t id, ParamValue&& value)
{
    if (GetLoaderMode() == 1 && InternalParamIds::SlotOf(id) < kSlotCount)
    {
        // The worker's own copy: nobody else reads it until the commit, nobody is told now.
        BaseParameter* parameter = GetParamObject(id);
        if (parameter == nullptr || parameter->GetValue().IsFloat() != value.IsFloat())
            return;
        parameter->UpdateValue(std::move(value), kPresetLoadSource, kNotifyNobody);
        parameter->SetChangePending(true);
        return;
    }
    ParamValue moved(std::move(value));
    PushParamValue(kPresetLoadSource, id, moved);
}

void BaseController::NotifySlotParameters(uint32_t slot, uint32_t origin)
{
    ForEachSlotParameter(slot, [origin](BaseParameter& parameter) { parameter.NotifyListeners(parameter.GetValue(), origin); });
}

std::optional<uint32_t> BaseController::GetMandatoryParamId(uint32_t index, uint32_t slot)
{
    return static_cast<const BaseController&>(*this).GetMandatoryParamId(index, slot);
}

std::optional<uint32_t> BaseController::GetReservedInternalParamId(uint32_t index, uint32_t slot)
{
    return static_cast<const BaseController&>(*this).GetReservedInternalParamId(index, slot);
}

Preferences* BaseController::GetSlotPreferences(int slot)
{
    if (slot < 0 || static_cast<uint32_t>(slot) >= kSlotCount)
        return nullptr;
    return &mSlots[kLiveRecords][static_cast<uint32_t>(slot)].mPreferences;
}

bool BaseController::SetStateFromPresetData(PresetData& preset)
{
    // A state restore neither waits for a fade nor has the host re-read every value.
    const bool outer = !mRestoringState.exchange(true);
    const OnExit restored([this, outer] {
        if (outer)
            mRestoringState.store(false);
    });
    return setStateFromPresetData(preset, false) == kResultOk;
}

bool BaseController::CanReadInstrumentDescription(int32_t instrumentId)
{
    return instrumentId > 0
           && InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(static_cast<uint32_t>(instrumentId)) != nullptr;
}

bool BaseController::RestartComponent(int32_t flags)
{
    return componentHandler != nullptr && componentHandler->restartComponent(flags) == kResultOk;
}

tresult BaseController::setStateFromPresetData(PresetData& data, bool restoreModified)
{
    Log("state", CLog::kInfo, "In : ", ORV_LOCATION());
    if (mPresetManager == nullptr)
        return kResultOk;
    mApplyingPresetState = true;
    const OnExit applied([this] { mApplyingPresetState = false; });
    // Throws without a browser controller.
    mPresetManager->GetPresetBrowserController();

    // The browser keeps no liked view, playlists or stage view yet: the entries are taken out of
    // the record, and noted.
    for (const char* key : { kLikedEntry, kPlaylistEntry, kPlaylistEntryId, kStageViewEntry })
    {
        std::string value;
        if (TakeEntry(data, key, &value))
            Log("state", CLog::kNotice, "state entry ", key, "=", value, " has no browser view to restore");
    }

    bool restoreMark = false;
    if (restoreModified && mInitialised)
    {
        const auto modified = data.mDataValues.find(kModifiedEntry);
        if (modified != data.mDataValues.end() && modified->second == "1")
        {
            data.mDataValues.erase(modified);
            restoreMark = true;
        }
    }

    mPresetManager->ClearLoadFlags();
    DuzeZeroduzOze::PresetLoader::PresetToLoadInfo request;
    request.mMode = 1;
    // The load makes `data` the current preset, its children and grandchildren with it.
    const bool loaded = mPresetManager->Load(data, request);
    if (restoreMark)
        mPresetManager->MarkCurrentAsEdited(0);
    // Only a state that was applied is traced out.
    if (loaded)
        Log("state", CLog::kInfo, "Out : ", ORV_LOCATION());
    return loaded ? kResultOk : kResultFalse;
}

void BaseController::RestoreHostState()
{
    mRestoringState.store(true);
    const OnExit restored([this] { mRestoringState.store(false); });
    if (setStateFromPresetData(mHostState, true) != kResultOk)
        Log("state", CLog::kError, ORV_LOCATION(), "the host state could not be applied");
}

} // namespace Orvessa::WrapperLib
