// The parameters of an instrument slot, made from its instrument's descriptions, the reserved
// tables that name the slot's fixed roles, and the queries over the slot records.

#include "wrapperlib/src/VST3/BaseController.h"

#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <string>
#include <utility>

namespace Orvessa::WrapperLib {

using namespace InternalParamIds;

std::optional<std::size_t> MidiControllerParamList::Find(uint32_t id, bool byId) const
{
    for (std::size_t i = 0; i < mEntries.size(); ++i)
        if (byId ? (mEntries[i].mAssigned && mEntries[i].mId == id) : !mEntries[i].mAssigned)
            return i;
    return std::nullopt;
}

namespace {

const std::vector<std::string>* ItemsOf(const ParamDescriptor& descriptor)
{
    return descriptor.mItems != nullptr ? &descriptor.mItems->mTexts : &NoItems();
}

float DefaultFloat(const ParamDescriptor& descriptor)
{
    return descriptor.mDefaultValue.IsFloat() ? descriptor.mDefaultValue.GetFloat() : 0.0f;
}

template <std::size_t N>
void FillReserved(std::array<uint32_t, N>& row, const std::array<std::string_view, N>& names,
                  const ParameterDescriptors* descriptors, uint32_t slot)
{
    for (std::size_t i = 0; i < N; ++i)
    {
        const std::optional<uint32_t> id = descriptors != nullptr ? descriptors->FindParamId(names[i]) : std::nullopt;
        row[i] = id ? *id + slot * kParamIdsPerSlot : kNoParamId;
    }
}

void FillMidiControllers(ReservedParamIds& row, const ParameterDescriptors* descriptors)
{
    const auto find = [descriptors](const std::string& name) {
        return descriptors != nullptr ? descriptors->FindParamId(name) : std::nullopt;
    };
    for (std::size_t c = 0; c < kMidiControllerParamNames.size(); ++c)
    {
        const std::string name(kMidiControllerParamNames[c]);
        auto& entries = row.mMidiControllers[c].mEntries;
        const std::optional<uint32_t> own = find(name);
        entries[0] = { own.value_or(0), own.has_value() };
        for (uint32_t channel = 1; channel <= 16; ++channel)
        {
            const std::optional<uint32_t> id = find("Channel" + std::to_string(channel) + "_" + name);
            entries[channel] = { id.value_or(0), id.has_value() };
        }
    }
}

} // namespace

bool BaseController::CreateSlotParameters(SlotData& slotData, std::array<ReservedParamIds, kSlotCount>& tables,
                                          uint32_t instrumentId)
{
    SlotRecord& slot = *slotData.mSlot;
    const uint32_t slotId = slotData.mSlotId;
    if (instrumentId != 0 && instrumentId == slot.mInstrumentId && !slot.mInternalParameters.empty())
        return true;
    if (slotId != 0)
        slotData.mRegistry->EmptyTable(slotId, slotData.mLoadingCopy);
    while (!slot.mInternalParameters.empty())
        slot.mInternalParameters.pop_back();

    ParameterDescriptors* descriptors =
        instrumentId != 0 ? InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrumentId) : nullptr;
    if (descriptors != nullptr)
    {
        const std::vector<ParamDescriptor>& internal = descriptors->InternalDescriptors();
        slot.mInternalParameters.reserve(internal.size());
        for (uint32_t k = 0; k < internal.size(); ++k)
        {
            const ParamDescriptor& d = internal[k];
            auto param = std::make_unique<InternalParam>(MakeParamId(slotId, k, true), d.mName, d.mDiscrete, ItemsOf(d),
                                                         d.mUnit, DefaultFloat(d), slotData.mRegistry);
            param->UpdateValue(ParamValue(d.mDefaultValue), 0, kNotifyWhenChanged);
            slot.mInternalParameters.push_back(std::move(param));
        }
    }

    if (slotId != 0)
        while (!slot.mVstParameters.empty())
            slot.mVstParameters.pop_back();
    else
        slotData.mVstParameters->removeAll();
    if (descriptors != nullptr)
    {
        const std::vector<ParamDescriptor>& vst = descriptors->VstDescriptors();
        for (uint32_t k = 0; k < vst.size(); ++k)
        {
            const ParamDescriptor& d = vst[k];
            auto* param = new VstParam(MakeParamId(slotId, k, false), d.mDiscrete, d.mName, d.mUnit, d.mVst3Flags,
                                       DefaultFloat(d), ItemsOf(d), Steinberg::Vst::kRootUnitId, d.mMapping,
                                       slotData.mRegistry);
            if (slotId == 0)
                slotData.mVstParameters->addParameter(param);
            else
                slot.mVstParameters.emplace_back(param);
        }
    }

    if (slotId < kSlotCount)
    {
        ReservedParamIds& row = tables[slotId];
        FillReserved(row.mMandatory, kMandatoryParamNames, descriptors, slotId);
        FillReserved(row.mVst, kReservedVstParamNames, descriptors, slotId);
        FillReserved(row.mInternal, kReservedInternalParamNames, descriptors, slotId);
        if (slotId == 0)
            FillMidiControllers(row, descriptors);
    }
    slot.mInstrumentId = instrumentId;
    return true;
}

bool BaseController::IsSlotLoaded(uint32_t slot) const
{
    return GetSlotInstrumentId(slot) != 0;
}

uint32_t BaseController::GetSlotInstrumentId(uint32_t slot) const
{
    return slot < kSlotCount ? mSlots[ChosenRecordSet()][slot].mInstrumentId : 0;
}

const ParamDescriptor& BaseController::GetParamDescriptor(uint32_t id) const
{
    const uint32_t masked = id & ~(kInternalParamFlag | 0x3Fu);
    InstrumentParamDescArray& array = *InstrumentParamDescArray::GetInstance();
    if (masked >= 4 * kParamIdsPerSlot)
        return array.GetDescriptor(0, 0);
    const uint32_t slot = masked / kParamIdsPerSlot;
    const uint32_t instrument = slot < kSlotCount ? GetSlotInstrumentId(slot) : 0;
    return array.GetDescriptor(instrument, id - slot * kParamIdsPerSlot);
}

bool BaseController::IsMidiControllerParam(uint32_t id) const
{
    const uint32_t slot = SlotOf(id);
    if (slot >= kSlotCount)
        return false;
    const ReservedParamIds& row = mReservedIds[GetLoaderMode() == 1 ? kLoadingRecords : kLiveRecords][slot];
    for (const MidiControllerParamList& list : row.mMidiControllers)
        if (list.Find(id, true))
            return true;
    return false;
}

Steinberg::tresult PLUGIN_API BaseController::getUnitByBus(Steinberg::Vst::MediaType type,
                                                          Steinberg::Vst::BusDirection dir, Steinberg::int32 busIndex,
                                                          Steinberg::int32 channel, Steinberg::Vst::UnitID& unitId)
{
    if (type != Steinberg::Vst::kEvent || dir != Steinberg::Vst::kInput || busIndex != 0 || channel < 0 || channel > 15)
        return Steinberg::kResultFalse;
    unitId = channel + 1;
    return Steinberg::kResultOk;
}

} // namespace Orvessa::WrapperLib
