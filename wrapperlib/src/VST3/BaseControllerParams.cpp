// The controller's parameter lookups and value reads: by id, by reserved-table index and by
// listener registration, on the record set of the calling thread.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"
#include "wrapperlib/src/Params/PresetLoaderThread.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Orvessa::WrapperLib {

using namespace InternalParamIds;
using LogText::Log;
using LogText::Value;

int32_t BaseController::GetLoaderMode() const
{
    return IsPresetLoaderThread() && mPresetManager != nullptr ? mLoadStepMode.load() : 0;
}

ERecordSet BaseController::ChosenRecordSet() const
{
    return IsPresetLoaderThread() && GetLoaderMode() == 1 ? kLoadingRecords : kLiveRecords;
}

SlotData BaseController::GetSlotData(uint32_t slot)
{
    const ERecordSet set = ChosenRecordSet();
    return { &mSlots[set][slot], &GetHostParameters(set), mListenerRegistry.get(), slot, set == kLoadingRecords };
}

BaseParameter* BaseController::GetParamInterfaceFromId(uint32_t id, const SlotData& slotData)
{
    const uint32_t index = GetParamIndex(id) - slotData.mSlotId * kParamIdsPerSlot;
    BaseParameter* found = nullptr;
    if (IsInternalParam(id))
    {
        if (index < slotData.mSlot->mInternalParameters.size())
            found = slotData.mSlot->mInternalParameters[index].get();
    }
    else if (slotData.mSlotId == 0)
    {
        if (index < static_cast<uint32_t>(slotData.mVstParameters->getParameterCount()))
            found = dynamic_cast<VstParam*>(slotData.mVstParameters->getParameterByIndex(static_cast<int32_t>(index)));
    }
    else if (index < slotData.mSlot->mVstParameters.size())
    {
        found = slotData.mSlot->mVstParameters[index].get();
    }
    if (found == nullptr)
        Log("internal", CLog::kError, "Param not found (wrong id) ", Value("inParamId", id),
            Value("InternalParamIds::GetParamIndex(inParamId)", GetParamIndex(id)),
            Value("inSlotData.mSlot->mInternalParameters.size()", slotData.mSlot->mInternalParameters.size()),
            Value("inSlotData.mVstParameters->getParameterCount()", slotData.mVstParameters->getParameterCount()),
            Value("inSlotData.mSlot->mInstrumentUI", slotData.mSlot->mInstrumentId),
            Value("inSlotData.mSlotId", slotData.mSlotId));
    return found;
}

BaseParameter* BaseController::GetParamObject(uint32_t id)
{
    if (id == kNoParamId)
        return nullptr;
    const uint32_t slot = SlotOf(id);
    if (slot >= kSlotCount)
    {
        Log("internal", CLog::kError, "out of range slot id ", slot);
        return nullptr;
    }
    return GetParamInterfaceFromId(id, GetSlotData(slot));
}

ParamInterface* BaseController::GetParamInterface(uint32_t id)
{
    ParamInterface* found = GetParamObject(id);
    if (found == nullptr)
    {
        Log("internal", CLog::kError, "paraminterface is null ", Value("inParamId", id),
            Value("InternalParamIds::IsInternalParam(inParamId)", IsInternalParam(id)));
        throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
    }
    return found;
}

const ParamInterface* BaseController::GetParamInterfaceConst(uint32_t id)
{
    return GetParamInterface(id);
}

std::pair<ParamInterface*, bool> BaseController::AddParamListener(uint32_t id, IParamListener* listener)
{
    ParamInterface* param = GetParamInterface(id);
    if (listener == nullptr || mListenerRegistry->IsRegistered(id, listener, false)
        || mListenerRegistry->IsRegistered(id, listener, true))
        return { param, false };
    return { param, mListenerRegistry->AddListener(id, listener, ChosenRecordSet() == kLoadingRecords) };
}

std::optional<uint32_t> BaseController::ReservedId(EReservedTable table, uint32_t index, uint32_t slot) const
{
    if (slot >= kSlotCount)
        return std::nullopt;
    const ReservedParamIds& ids = mReservedIds[GetLoaderMode() == 1 ? kLoadingRecords : kLiveRecords][slot];
    const uint32_t* entries = nullptr;
    size_t width = 0;
    switch (table)
    {
    case kMandatoryTable:
        entries = ids.mMandatory.data();
        width = ids.mMandatory.size();
        break;
    case kReservedVstTable:
        entries = ids.mVst.data();
        width = ids.mVst.size();
        break;
    case kReservedInternalTable:
        entries = ids.mInternal.data();
        width = ids.mInternal.size();
        break;
    }
    if (index >= width || entries[index] == kNoParamId)
        return std::nullopt;
    return entries[index];
}

std::optional<uint32_t> BaseController::GetMandatoryParamId(uint32_t index, uint32_t slot) const
{
    return ReservedId(kMandatoryTable, index, slot);
}

std::optional<uint32_t> BaseController::GetReservedVstParamId(uint32_t index, uint32_t slot) const
{
    return ReservedId(kReservedVstTable, index, slot);
}

std::optional<uint32_t> BaseController::GetReservedInternalParamId(uint32_t index, uint32_t slot) const
{
    return ReservedId(kReservedInternalTable, index, slot);
}

bool BaseController::HasReservedInternalParam(uint32_t index, uint32_t slot) const
{
    return GetReservedInternalParamId(index, slot).has_value();
}

bool BaseController::HasReservedVstParam(uint32_t index, uint32_t slot) const
{
    return GetReservedVstParamId(index, slot).has_value();
}

ParamInterface* BaseController::GetMandatoryParamInterface(uint32_t index, uint32_t slot)
{
    const std::optional<uint32_t> id = GetMandatoryParamId(index, slot);
    return id ? GetParamInterface(*id) : nullptr;
}

ParamInterface* BaseController::ReservedInterface(EReservedTable table, uint32_t index, uint32_t slot)
{
    const std::optional<uint32_t> id = ReservedId(table, index, slot);
    if (id)
        return GetParamInterface(*id);
    const bool internal = table == kReservedInternalTable;
    std::string name;
    if (internal && index < kReservedInternalParamNames.size())
        name = kReservedInternalParamNames[index];
    else if (!internal && index < kReservedVstParamNames.size())
        name = kReservedVstParamNames[index];
    throw std::out_of_range(std::string("ParamInterface for reserved ") + (internal ? "internal " : "vst ") + name
                            + " not found");
}

ParamInterface* BaseController::GetReservedInternalParamInterface(uint32_t index, uint32_t slot)
{
    return ReservedInterface(kReservedInternalTable, index, slot);
}

ParamInterface* BaseController::GetReservedVstParamInterface(uint32_t index, uint32_t slot)
{
    return ReservedInterface(kReservedVstTable, index, slot);
}

void BaseController::AddMandatoryParamListener(uint32_t index, uint32_t slot, IParamListener* listener)
{
    if (const std::optional<uint32_t> id = GetMandatoryParamId(index, slot))
        AddParamListener(*id, listener);
}

void BaseController::RemoveMandatoryParamListener(uint32_t index, uint32_t slot, IParamListener* listener)
{
    if (const std::optional<uint32_t> id = GetMandatoryParamId(index, slot))
        mListenerRegistry->RemoveListener(*id, listener);
}

void BaseController::AddReservedInternalParamListener(uint32_t index, uint32_t slot, IParamListener* listener)
{
    if (const std::optional<uint32_t> id = GetReservedInternalParamId(index, slot))
        AddParamListener(*id, listener);
}

void BaseController::RemoveReservedInternalParamListener(uint32_t index, uint32_t slot, IParamListener* listener)
{
    if (const std::optional<uint32_t> id = GetReservedInternalParamId(index, slot))
        mListenerRegistry->RemoveListener(*id, listener);
}

bool BaseController::GetParamInfo(uint32_t id, bool& flag, uint32_t& itemCount, std::string& name)
{
    if (id == kNoParamId || IsInternalParam(id) || SlotOf(id) >= kSlotCount)
        return false;
    const SlotData slotData = GetSlotData(SlotOf(id));
    const uint32_t index = IndexInSlot(id);
    const BaseParameter* param = nullptr;
    if (slotData.mSlotId == 0)
    {
        if (index < static_cast<uint32_t>(slotData.mVstParameters->getParameterCount()))
            param = dynamic_cast<VstParam*>(slotData.mVstParameters->getParameterByIndex(static_cast<int32_t>(index)));
    }
    else if (index < slotData.mSlot->mVstParameters.size())
    {
        param = slotData.mSlot->mVstParameters[index].get();
    }
    if (param == nullptr)
        return false;
    flag = param->IsDiscrete();
    itemCount = param->GetNbItems();
    name = param->GetName();
    return true;
}

float BaseController::GetParamValue(uint32_t id)
{
    const BaseParameter* param = GetParamObject(id);
    if (param == nullptr || !param->GetValue().IsFloat())
        return -1.0f;
    return param->GetValue().GetFloat();
}

bool BaseController::GetParamData(uint32_t id, size_t& size, const void*& data)
{
    size = 0;
    data = nullptr;
    // Only internal parameters carry data; a host-visible id of the same index is another one.
    if (id == kNoParamId || !IsInternalParam(id) || SlotOf(id) >= kSlotCount)
        return false;
    const SlotData slotData = GetSlotData(SlotOf(id));
    const uint32_t index = IndexInSlot(id);
    if (index >= slotData.mSlot->mInternalParameters.size())
        return false;
    const ParamValue& value = slotData.mSlot->mInternalParameters[index]->GetValue();
    // A float's bytes are not addressable through the value; GetParamValue reads it.
    if (value.IsFloat())
        return false;
    size = value.GetSize();
    data = value.GetData();
    return true;
}

void BaseController::SetParamName(uint32_t id, const std::string& name)
{
    BaseParameter* param = GetParamObject(id);
    if (param == nullptr || param->GetName() == name)
        return;
    std::string newName = name;
    if (newName.empty())
    {
        const ParamDescriptor* descriptor = SlotOf(id) < kSlotCount ? FindDescriptor(id, SlotOf(id)) : nullptr;
        if (descriptor == nullptr)
            return;
        newName = descriptor->mName;
    }
    param->SetName(newName);
    if (componentHandler != nullptr && !IsInternalParam(id) && mInitialised && !mRebuildingSlotGui
        && !mApplyingPresetState)
        componentHandler->restartComponent(Steinberg::Vst::kParamTitlesChanged);
}

bool BaseController::UpdateMpeSettings(uint32_t id)
{
    // Indexes of the MPE rows of the mandatory table.
    constexpr uint32_t kEnabled = 44;
    constexpr uint32_t kGlobalChannel = 45;
    constexpr uint32_t kNoteChannels = 46;
    constexpr uint32_t kSlideCC = 47;
    auto is = [&](uint32_t index) { return GetMandatoryParamId(index, 0) == std::optional<uint32_t>(id); };
    const BaseParameter* param = GetParamObject(id);
    if (param == nullptr)
        return false;
    // A data value reads as 0 (and is logged by the value itself).
    const float value = param->GetValue().GetFloat();
    const SMpeSettings before = mMpe;
    if (is(kEnabled))
        mMpe.mEnabled = value >= 0.5f;
    else if (is(kGlobalChannel))
        mMpe.mGlobalChannel = value > 0.5f ? 15 : 0;
    else if (is(kSlideCC))
        mMpe.mSlideCC = std::clamp(static_cast<int32_t>(std::trunc(value * 120.0f)), 0, 119);
    else if (is(kNoteChannels))
        mMpe.mNoteChannels = std::clamp(static_cast<int32_t>(std::trunc(value * 15.0f)) + 1, 1, 15);
    else
        return false;
    return before.mEnabled != mMpe.mEnabled || before.mGlobalChannel != mMpe.mGlobalChannel
           || before.mSlideCC != mMpe.mSlideCC || before.mNoteChannels != mMpe.mNoteChannels;
}

} // namespace Orvessa::WrapperLib
