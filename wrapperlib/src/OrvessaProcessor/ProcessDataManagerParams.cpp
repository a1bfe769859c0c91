// ProcessDataManager: the parameter changes of one block (editor rings, other slots, the host).

#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/DeferredLog.h"
#include "wrapperlib/src/OrvessaProcessor/IEngineHostController.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>

namespace Orvessa::WrapperLib {

using namespace InternalParamIds;

namespace {

constexpr uint32_t kMidiHelperCount = 16 * 130;

uint32_t FreeParamRoom(const ProcessDataWithBuffers* record)
{
    return ProcessDataWithBuffers::kParamInCapacity - record->mContext.paramInCount;
}

} // namespace

bool ProcessDataManager::AppendPacket(ProcessDataWithBuffers* record, const ParamDescriptor& descriptor,
                                      PlugInHandler* handler, int32_t offset, float value)
{
    if (handler == nullptr)
        return false;
    ParamPacket packet;
    if (!handler->CreateParameterPacket(descriptor, packet, value))
    {
        DeferredLog::Post("parameters", CLog::kError, "Failed to CreateParameterPacket for param : %s", descriptor.mName.c_str());
        return false;
    }
    const uint32_t needed = descriptor.mPreProcessorParamId ? 2 : 1;
    if (FreeParamRoom(record) < needed)
    {
        DeferredLog::Post("process", CLog::kError, "too many param messages in input, overflow, param %s ignored",
                          descriptor.mName.c_str());
        return false;
    }
    Processor::ProcessContext& context = record->mContext;
    record->ParamIn()[context.paramInCount++] = ParamPacket { packet.mId, offset, packet.mValue };
    if (descriptor.mPreProcessorParamId)
        record->ParamIn()[context.paramInCount++] = ParamPacket { *descriptor.mPreProcessorParamId, offset, packet.mValue };
    return true;
}

bool ProcessDataManager::SetUpParams(Steinberg::Vst::IParameterChanges* changes, ProcessDataWithBuffers* record,
                                     uint32_t slot, PlugInHandler* handler)
{
    SlotQueues& queues = mQueues[slot];
    Processor::ProcessContext& context = record->mContext;
    DataPacket data;
    while (context.dataInCount < ProcessDataWithBuffers::kDataInCapacity && queues.mMessageInputQueue.Pop(data))
        record->DataIn()[context.dataInCount++] = data;

    const uint32_t slotInstrument = mController->GetSlotInstrumentId(slot);
    EditorParam editor;
    while (FreeParamRoom(record) >= 2 && queues.mParamInputQueue.Pop(editor))
    {
        if (editor.mInstrumentId != slotInstrument)
        {
            DeferredLog::Post("process", CLog::kError, " GUI pushed an internal parameter for the wrong instrument");
            continue;
        }
        AppendPacket(record, DescriptorOf(editor.mParamId), handler, 0, editor.mValue);
    }
    CrossSlotParam forwarded;
    while (queues.mParamInputQueue.Empty() && FreeParamRoom(record) >= 2 && queues.mCrossSlotParamQueue.Pop(forwarded))
    {
        const uint32_t owner = SlotOf(forwarded.mParamId);
        if (owner >= mController->GetSlotCount())
        {
            DeferredLog::Post("internal", CLog::kError, "out of range param id %u. Deduced slot id :%u", forwarded.mParamId, owner);
            continue;
        }
        AppendPacket(record, DescriptorOf(forwarded.mParamId), handler, forwarded.mSampleOffset, forwarded.mValue);
    }

    if (changes == nullptr)
        return true;
    bool result = true;
    const bool presetLoading = mController->IsPresetLoading();
    const ParameterDescriptors* slotDescriptors = InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(slotInstrument);
    const uint32_t firstHelper = slotDescriptors != nullptr ? slotDescriptors->GetFirstMidiHelper() : kNoParamId;
    const int32_t count = changes->getParameterCount();
    for (int32_t index = 0; index < count; ++index)
    {
        Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(index);
        if (queue == nullptr || queue->getPointCount() <= 0)
            continue;
        uint32_t target = queue->getParameterId();
        float minimum = 0.0f;
        float maximum = 1.0f;
        std::optional<SHostMidiAssignment> learned;
        const uint32_t index0 = IndexInSlot(target);
        if (!IsInternalParam(target) && firstHelper != kNoParamId && index0 >= firstHelper && index0 < firstHelper + kMidiHelperCount)
        {
            const uint32_t helper = index0 - firstHelper;
            learned = mController->FindMidiAssignment(helper % 130, helper / 130);
            if (!learned || !learned->mEnabled || presetLoading)
                continue;
            target = learned->mParamId;
            minimum = learned->mMin;
            maximum = learned->mMax;
        }
        const ParamDescriptor& descriptor = DescriptorOf(target);
        if (descriptor.mName.empty())
        {
            DeferredLog::Post("process", CLog::kError, "error paramid unknown");
            result = false;
            continue;
        }
        const bool wrapperOnly = descriptor.mTransmissionMode == kNotTransmitted;
        const bool mapped = mController->IsMapped(target);
        if (!wrapperOnly && !mapped)
        {
            if (slot >= mPlugInsManager->SlotCount())
            {
                DeferredLog::Post("process", CLog::kError, "invalid processor slot id");
                if (descriptor.mProcessorId >= 0)
                    continue;
            }
            else if (descriptor.mProcessorId != mPlugInsManager->GetSlotProcessorId(slot))
            {
                continue;
            }
            if (!descriptor.IsBound())
            {
                DeferredLog::Post("process", CLog::kError, "can't forward parameter %s as it was not connected to a processor param",
                                  descriptor.mName.c_str());
                result = false;
                continue;
            }
        }
        if (slot != 0 && wrapperOnly && descriptor.mProcessorId < 0)
            continue;

        const int32_t points = queue->getPointCount();
        for (int32_t point = 0; point < points; ++point)
        {
            int32_t offset = 0;
            Steinberg::Vst::ParamValue raw = 0.0;
            if (queue->getPoint(point, offset, raw) != Steinberg::kResultOk)
            {
                DeferredLog::Post("process", CLog::kError, "error when reading event");
                continue;
            }
            float value = static_cast<float>(raw);
            if (learned)
                value = value * (maximum - minimum) + minimum;
            if (slot == 0 && (target == mAllNotesOffId || (!mAllNotesOffId && target == mAllSoundsOffId)))
            {
                ForwardParamChange(record, target, offset, slot, handler, 1.0f);
                UpdateMirroredValue(target, 0.0f);
            }
            if (!(descriptor.mSlot0Only && slot != 0 && !wrapperOnly))
            {
                ForwardParamChange(record, target, offset, slot, handler, value);
                UpdateMirroredValue(target, value);
            }
            if (!mapped)
                if (const auto translated = mController->TranslateSlotParameter(target, value))
                {
                    ForwardParamChange(record, translated->first, offset, slot, handler, translated->second);
                    UpdateMirroredValue(translated->first, translated->second);
                }
        }
    }
    return result;
}

bool ProcessDataManager::ForwardParamChange(ProcessDataWithBuffers* record, uint32_t id, int32_t offset, uint32_t slot,
                                            PlugInHandler* handler, float value)
{
    if (mPlugInsManager == nullptr)
        return false;
    const uint32_t owner = SlotOf(id);
    if (owner >= mController->GetSlotCount())
    {
        DeferredLog::Post("internal", CLog::kError, "out of range param id %u. Deduced slot id :%u", id, owner);
        return false;
    }
    const ParamDescriptor* descriptor = &DescriptorOf(id);
    // A wrapper-only parameter may stand for another one, inversely.
    for (int hops = 0; descriptor->mTransmissionMode == kNotTransmitted && descriptor->mInverseLinkedParamId != kNoParamId && hops < 8; ++hops)
    {
        id = descriptor->mInverseLinkedParamId;
        value = 1.0f - value;
        descriptor = &DescriptorOf(id);
    }
    if (descriptor->mTransmissionMode == kNotTransmitted)
    {
        if (descriptor->mReportToEditor)
            AddParameterPacketOnOutputQueue(slot, id, 0, value);
        return true;
    }
    if (SlotOf(id) == slot)
        return AppendPacket(record, *descriptor, handler, offset, value);
    mQueues[SlotOf(id)].mCrossSlotParamQueue.Push(CrossSlotParam { id, value, offset });
    return true;
}

void ProcessDataManager::UpdateMirroredValue(uint32_t id, float value)
{
    const uint32_t slot = SlotOf(id);
    if (slot >= 3)
        return;
    std::vector<float>& mirror = IsInternalParam(id) ? mMirroredInternal[slot] : mMirroredVst[slot];
    const uint32_t index = IndexInSlot(id);
    if (index < mirror.size())
        mirror[index] = value;
}

} // namespace Orvessa::WrapperLib
