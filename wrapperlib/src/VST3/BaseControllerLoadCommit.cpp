// The hand-over of a background preset load: the worker writes a slot's loading copy, and the
// message thread aligns what the load left alone and makes the loaded values live.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"

#include <algorithm>
#include <utility>

namespace Orvessa::WrapperLib {

using LogText::Log;

namespace {

// Slot 0's host-visible parameters live in the SDK's containers, the other slots' in their records.
BaseParameter* HostParameterAt(Steinberg::Vst::ParameterContainer& container, SlotRecord& record, uint32_t slot,
                               size_t index)
{
    if (slot == 0)
        return index < static_cast<size_t>(container.getParameterCount())
                   ? dynamic_cast<BaseParameter*>(container.getParameterByIndex(static_cast<Steinberg::int32>(index)))
                   : nullptr;
    return index < record.mVstParameters.size() ? record.mVstParameters[index].get() : nullptr;
}

size_t HostParameterCount(Steinberg::Vst::ParameterContainer& container, SlotRecord& record, uint32_t slot)
{
    return slot == 0 ? static_cast<size_t>(container.getParameterCount()) : record.mVstParameters.size();
}

template <typename Visit>
void ForEachPair(BaseController& controller, uint32_t slot, Visit&& visit)
{
    SlotRecord& live = controller.GetSlotRecord(kLiveRecords, slot);
    SlotRecord& loading = controller.GetSlotRecord(kLoadingRecords, slot);
    Steinberg::Vst::ParameterContainer& liveHost = controller.GetHostParameters(kLiveRecords);
    Steinberg::Vst::ParameterContainer& loadingHost = controller.GetHostParameters(kLoadingRecords);
    const size_t hostCount = std::min(HostParameterCount(liveHost, live, slot), HostParameterCount(loadingHost, loading, slot));
    for (size_t index = 0; index < hostCount; ++index)
    {
        BaseParameter* a = HostParameterAt(liveHost, live, slot, index);
        BaseParameter* b = HostParameterAt(loadingHost, loading, slot, index);
        if (a != nullptr && b != nullptr)
            visit(*a, *b);
    }
    const size_t internalCount = std::min(live.mInternalParameters.size(), loading.mInternalParameters.size());
    for (size_t index = 0; index < internalCount; ++index)
        visit(*live.mInternalParameters[index], *loading.mInternalParameters[index]);
}

} // namespace

void BaseController::CreateLoadingCopy()
{
    const uint32_t instrument = mSlots[kLiveRecords][0].mInstrumentId;
    SlotData loading { &mSlots[kLoadingRecords][0], &mLoadingHostParameters, mListenerRegistry.get(), 0, true };
    CreateSlotParameters(loading, mReservedIds[kLoadingRecords], instrument);
    ForEachPair(*this, 0, [](BaseParameter& live, BaseParameter& copy) {
        copy.UpdateValue(ParamValue(live.GetValue()), IPresetController::kLoadOrigin, kNotifyNobody);
        copy.SetChangePending(false);
    });
}

void BaseController::BeginLoadStep(uint32_t slot, int32_t mode)
{
    // Under the manager's load lock, so the worker is not writing the copy: the marks an earlier,
    // abandoned step left are not this load's.
    if (slot < kSlotCount)
        ForEachPair(*this, slot, [](BaseParameter&, BaseParameter& copy) { copy.SetChangePending(false); });
    mLoadStepMode.store(mode);
}

void BaseController::EndLoadStep()
{
    mLoadStepMode.store(0);
}

void BaseController::AlignLoadedSlot(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    const uint32_t instrument = mSlots[kLiveRecords][slot].mInstrumentId;
    if (instrument == 0 || mSlots[kLoadingRecords][slot].mInstrumentId != instrument)
        return;
    ForEachPair(*this, slot, [](BaseParameter& live, BaseParameter& loaded) {
        if (loaded.IsChangePending())
        {
            // The load put back what is live: nothing changes for the listeners.
            if (!live.IsChangePending() && live.GetValue() == loaded.GetValue())
                loaded.SetChangePending(false);
            return;
        }
        // What the load left alone keeps what was set meanwhile, so the commit cannot undo an edit.
        if (!(live.GetValue() == loaded.GetValue()))
        {
            loaded.UpdateValue(ParamValue(live.GetValue()), IPresetController::kLoadOrigin, kNotifyNobody);
            loaded.SetChangePending(false);
        }
    });
}

void BaseController::CommitLoadedSlot(uint32_t slot, bool withTables)
{
    if (slot >= kSlotCount || !withTables)
        return;
    SlotRecord& live = mSlots[kLiveRecords][slot];
    SlotRecord& loading = mSlots[kLoadingRecords][slot];
    if (loading.mInstrumentId == live.mInstrumentId)
    {
        // The parameter objects stay, since the editor, listeners and the host hold them: the
        // values the load wrote (marked) move in, and both records are equal again. A load that
        // ran elsewhere than on the worker wrote the live records and marked nothing here.
        ForEachPair(*this, slot, [](BaseParameter& current, BaseParameter& loaded) {
            if (!loaded.IsChangePending())
                return;
            current.UpdateValue(ParamValue(loaded.GetValue()), IPresetController::kLoadOrigin, kNotifyNobody);
            loaded.SetChangePending(false);
        });
    }
    else if (slot != 0)
    {
        Log("preset", CLog::kNotice, "slot ", slot, " takes instrument ", loading.mInstrumentId, " in place of ",
            live.mInstrumentId);
        std::swap(live.mVstParameters, loading.mVstParameters);
        std::swap(live.mInternalParameters, loading.mInternalParameters);
        std::swap(live.mInstrumentId, loading.mInstrumentId);
        std::swap(live.mName, loading.mName);
        SwapSlotParamTables(slot, true);
    }
    else
    {
        Log("preset", CLog::kError, ORV_LOCATION(), "slot 0 cannot take instrument ", loading.mInstrumentId);
        return;
    }
    mListenerRegistry->CommitPending(slot);
}

} // namespace Orvessa::WrapperLib
