// ProcessDataManager: the message thread's side: editor pushes, the 20 ms drain, clean-up.

#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/DeferredLog.h"
#include "basictools/logging/LogText.h"
#include "wrapperlib/src/OrvessaProcessor/IEngineHostController.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Orvessa::WrapperLib {

using LogText::Log;

using namespace InternalParamIds;

bool ProcessDataManager::PushParamDataToProcessorFromUIThread(uint32_t id, const void* data, uint64_t size)
{
    if (!mSetUp.load() || mController == nullptr)
    {
        Log("message", CLog::kError, "you need to call setup first to use the base processor ptr");
        return false;
    }
    const uint32_t slot = SlotOf(id);
    if (slot >= mController->GetSlotCount() || slot >= kQueueSlots)
    {
        Log("internal", CLog::kError, "out of range slot id ", LogText::Value("outSlotId", slot),
            LogText::Value("mSlotNb", mController->GetSlotCount()));
        return false;
    }
    const ParamDescriptor& descriptor = DescriptorOf(id);
    if (descriptor.mName.empty())
    {
        Log("internal", CLog::kError, "message could not be delivered because descriptor does not exist for param ", id);
        return false;
    }
    if (descriptor.mTransmissionMode == kNotTransmitted)
    {
        const std::optional<uint32_t> first = slot == 0 ? mFirstKeyboardNoteId : mSlotFirstKeyboardNoteId[slot];
        if (first && id >= *first && id < *first + 128 && data != nullptr && size >= 4)
        {
            float value = 0.0f;
            std::memcpy(&value, data, 4);
            const int velocity = static_cast<int>(value * 127.0f);
            const MidiPacket note = MidiPacket::Make((velocity & 0xFF) != 0 ? 0x90 : 0x80, static_cast<uint8_t>(id - *first),
                                                     static_cast<uint8_t>(velocity & 0x7F), 0);
            if (slot != 0)
                mQueues[slot].mMidiInputQueue.Push(note);
            else
                for (uint32_t s = 0; s < kQueueSlots; ++s)
                    mQueues[s].mMidiInputQueue.Push(note);
            return true;
        }
        Log("internal", CLog::kInfo, "this message is not handled yet for param ", descriptor.mName);
        return true;
    }
    if (size > descriptor.DataSize() && !descriptor.Has(ParamFlags::kVariableSize) && descriptor.IsDataParameter())
    {
        Log("internal", CLog::kError, "message and data size are not coherent for param ", descriptor.mName);
        return false;
    }
    if (GetParamIndex(id) >= kQueueSlots * kParamIdsPerSlot)
    {
        Log("process", CLog::kError, "Slot id not defined ", id);
        return false;
    }
    PlugInHandler* handler = mPlugInsManager != nullptr ? mPlugInsManager->GetSlotHandler(slot) : nullptr;
    if (!descriptor.IsDataParameter())
    {
        // A float is four bytes: anything shorter is refused rather than read past its end.
        if (data == nullptr || size < 4)
        {
            Log("message", CLog::kError, " Push refused, no float value for param ", descriptor.mName);
            return false;
        }
        float value = 0.0f;
        std::memcpy(&value, data, 4);
        if (mController->IsAudioProcessingActive())
        {
            if (!mQueues[slot].mParamInputQueue.Push(EditorParam { mController->GetSlotInstrumentId(slot), id, value }))
            {
                Log("message", CLog::kError, " Push failed in mParamInputQueue for param ", descriptor.mName);
                return false;
            }
            return true;
        }
        ParamPacket packet;
        if (mPlugInsManager == nullptr || handler == nullptr || !mPlugInsManager->CreateParameterPacket(slot, descriptor, packet, value))
        {
            Log("message", CLog::kError, " CreateParamPacket failed for param ", descriptor.mName);
            return false;
        }
        return handler->SetParameterValue(descriptor, packet.mValue);
    }
    Log("parameters", CLog::kInfo, "Controller::pushToProcessQueue Data (", descriptor.mName, ")");
    if (!mController->IsAudioProcessingActive())
    {
        uint32_t byteCount = static_cast<uint32_t>(size);
        return handler != nullptr && handler->SetParameterData(descriptor.mProcessorParamId, data, &byteCount);
    }
    void* copy = std::malloc(size == 0 ? 1 : size);
    if (copy == nullptr)
        return false;
    if (data != nullptr && size != 0)
        std::memcpy(copy, data, size);
    Log("message", CLog::kDebug, " Push on message queue ", descriptor.mName, " : data ");
    if (!mQueues[slot].mMessageInputQueue.Push(DataPacket { descriptor.mProcessorParamId, 0, size, copy }))
    {
        std::free(copy);
        Log("message", CLog::kError, " Push failed in mMessageInputQueue for param ", descriptor.mName);
        return false;
    }
    return true;
}

void ProcessDataManager::timerCallback()
{
    Drain();
}

void ProcessDataManager::Drain()
{
    DeferredLog::Flush();
    if (!mSetUp.load())
        Log("message", CLog::kError, "you need to call setup first");
    Log("message", CLog::kDebug, "run ProcessDataManager::timerCallback");
    if (mController == nullptr)
        return;
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        try
        {
            DrainSlot(slot);
        }
        catch (...)
        {
            Log("message", CLog::kError, "ProcessDataManager::timerCallback working quit unexpectedly");
        }
    }
    if (mSetUp.load())
        mController->UpdateParametersFromProcessor();
}

void ProcessDataManager::DrainSlot(uint32_t slot)
{
    SlotQueues& queues = mQueues[slot];
    DataPacket released;
    for (int pops = 0; pops < 4098 && queues.mDataReleaseQueue.Pop(released); ++pops)
        std::free(const_cast<void*>(released.data));

    int32_t budget = kMessagesPerTick;
    OutputMessage message;
    while (queues.mMessageOutputQueue.Pop(message))
    {
        MessageArena& arena = queues.mArena;
        const uint64_t release = arena.mRelease.load();
        const unsigned char* expected = arena.mBytes.get() + (release > kArenaCapacity ? 0 : release);
        if (message.mInArena != 0 && message.mBytes != expected)
            throw std::logic_error("forgot to free");
        ParamValue value;
        value.SetData(message.mBytes, message.mSize);
        mController->PushParamValue(kFromProcessor, message.mParamId, value);
        ReleaseMessage(slot, message);
        if (budget-- < 0)
            break;
    }
    if (budget < 0)
        Log("message", CLog::kError, "Condition failed  => nb_messages_max >= 0\nin file : ",
            LogText::Location(__FILE__, __LINE__, "timerCallback"), "too many messages pushed on mMessageOutputQueue by audioengine");

    OutputParam parameter;
    for (int pops = 0; pops < 513 && queues.mParamOutputQueue.Pop(parameter); ++pops)
        mController->PushParamValue(kFromProcessor, parameter.mParamId, ParamValue(parameter.mValue));
    mParamOutputOverflow[slot].exchange(false);
}

void ProcessDataManager::ReleaseMessage(uint32_t slot, OutputMessage& message)
{
    if (message.mBytes == nullptr)
        throw std::logic_error("invalid free");
    if (message.mInArena != 0)
    {
        MessageArena& arena = mQueues[slot].mArena;
        const uint64_t release = arena.mRelease.load();
        const unsigned char* base = arena.mBytes.get();
        uint64_t next = 0;
        if (release <= kArenaCapacity && message.mBytes == base + release)
            next = release + message.mSize;
        else if (release > kArenaCapacity && message.mBytes == base)
            next = message.mSize;
        else
            throw std::logic_error("double free");
        arena.mRelease.exchange(next);
    }
    else
    {
        std::free(message.mBytes);
    }
    message = OutputMessage {};
}

void ProcessDataManager::ClearSlotQueues(uint32_t slot, bool alsoMidi)
{
    if (slot >= kQueueSlots)
        return;
    SlotQueues& queues = mQueues[slot];
    DataPacket packet;
    while (queues.mMessageInputQueue.Pop(packet))
        std::free(const_cast<void*>(packet.data));
    while (queues.mDataReleaseQueue.Pop(packet))
        std::free(const_cast<void*>(packet.data));
    queues.mParamInputQueue.Clear();
    queues.mCrossSlotParamQueue.Clear();
    if (alsoMidi)
    {
        queues.mMidiInputQueue.Clear();
        queues.mPendingMidiQueue.Clear();
    }
    OutputMessage message;
    while (queues.mMessageOutputQueue.Pop(message))
    {
        const uint64_t release = queues.mArena.mRelease.load();
        const unsigned char* expected = queues.mArena.mBytes.get() + (release > kArenaCapacity ? 0 : release);
        if (message.mInArena != 0 && message.mBytes != expected)
            throw std::logic_error("forgot to free");
        ReleaseMessage(slot, message);
    }
    queues.mParamOutputQueue.Clear();
}

} // namespace Orvessa::WrapperLib
