#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/DeferredLog.h"
#include "wrapperlib/src/OrvessaProcessor/IEngineHostController.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

namespace Orvessa::WrapperLib {

using Steinberg::Vst::ProcessData;

ProcessDataManager::ProcessDataManager()
    : mFramework(std::make_unique<juce::ScopedJuceInitialiser_GUI>())
    , mQueues(std::make_unique<SlotQueues[]>(kQueueSlots))
{
    for (uint32_t slot = 0; slot < kQueueSlots; ++slot)
        mQueues[slot].mArena.mBytes = std::make_unique<unsigned char[]>(kArenaCapacity + kArenaOverhang + 1);
    startTimer(20);
}

ProcessDataManager::~ProcessDataManager()
{
    CLog::GetInstance()->LogMessage("exit", CLog::kDebug, "In : ", __FILE__, " ~ProcessDataManager ", __LINE__);
    stopTimer();
    for (uint32_t slot = 0; slot < kQueueSlots; ++slot)
    {
        // A destructor has nobody to tell: an inconsistent ring is logged and the rest freed.
        try
        {
            ClearSlotQueues(slot, true);
        }
        catch (const std::exception& error)
        {
            CLog::GetInstance()->LogMessage("exit", CLog::kError, "ClearSlotQueues of slot ", slot, " failed: ", error.what());
        }
    }
    DeferredLog::Flush();
    CLog::GetInstance()->LogMessage("exit", CLog::kDebug, "Out : ", __FILE__, " ~ProcessDataManager ", __LINE__);
}

void ProcessDataManager::SetUp(IEngineHostController* controller, PlugInsManager* plugInsManager)
{
    if (controller == nullptr)
        return;
    if (mController != nullptr)
        CLog::GetInstance()->LogMessage("internal", CLog::kError, "second call to this function processDataManager::SetUp should not happen");
    mController = controller;
    mSetUp.exchange(true);
    mMidiChannelId = controller->GetReservedInternalParamId(5, 0);
    if (!mMidiChannelId)
        CLog::GetInstance()->LogMessage("internal", CLog::kError, "Couldn't find \"MIDI Channel\" reserved param.");
    mFirstKeyboardNoteId = controller->GetMandatoryParamId(0, 0);
    mPlugInsManager = plugInsManager;
}

void ProcessDataManager::InitSlot(uint32_t slot)
{
    if (mController == nullptr || slot >= 3)
        return;
    const uint32_t instrument = mController->GetSlotInstrumentId(slot);
    if (instrument == 0)
        return;
    const uint32_t vstCount = GetVstParamCount(instrument);
    const uint32_t internalCount = GetInternalParamCount(instrument);
    mMirroredVst[slot].assign(vstCount, 0.0f);
    mMirroredInternal[slot].assign(internalCount, 0.0f);
    for (uint32_t i = 0; i < vstCount; ++i)
        mMirroredVst[slot][i] = mController->GetParameterValue(InternalParamIds::MakeParamId(slot, i, false)).value_or(0.0f);
    for (uint32_t i = 0; i < internalCount; ++i)
        if (const std::optional<float> value = mController->GetParameterValue(InternalParamIds::MakeParamId(slot, i, true)))
            mMirroredInternal[slot][i] = *value;
    mAllSoundsOffId = GetParamIdByName(kTarsynInstrumentId, "VST3_CtrlAllSoundsOff");
    mAllNotesOffId = GetParamIdByName(kTarsynInstrumentId, "VST3_CtrlAllNotesOff");
    mSlotFirstKeyboardNoteId[slot] = mController->GetMandatoryParamId(0, slot);
}

void ProcessDataManager::SetFeedbackStreams(uint32_t slot, uint32_t count, float sampleRate)
{
    if (slot >= kQueueSlots)
        return;
    std::vector<std::unique_ptr<FeedbackStream>>& streams = mFeedbackStreams[slot];
    streams.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        auto stream = std::make_unique<FeedbackStream>();
        stream->mSamples.assign(static_cast<std::size_t>(sampleRate * 0.2f) + 1, 0.0f);
        streams.push_back(std::move(stream));
    }
}

ProcessDataManager::FeedbackStream* ProcessDataManager::GetFeedbackStream(uint32_t slot, uint32_t index)
{
    if (slot >= kQueueSlots || index >= mFeedbackStreams[slot].size())
        return nullptr;
    return mFeedbackStreams[slot][index].get();
}

const ParamDescriptor& ProcessDataManager::DescriptorOf(uint32_t id)
{
    return mController->GetDescriptor(id);
}

bool ProcessDataManager::SetUpOrvessaProcessData(ProcessData* data, ProcessDataWithBuffers* record, uint32_t slot,
                                                 PlugInHandler* handler, bool withParameters)
{
    // Neither call can be served: nothing beyond the log touches the record or the rings.
    if (!mSetUp.load(std::memory_order_acquire))
    {
        DeferredLog::Post("message", CLog::kError, "you need to call setup first");
        return false;
    }
    if (slot >= kQueueSlots)
    {
        DeferredLog::Post("process", CLog::kError, "This function be called from the audio thread, OR the audio thread ID is "
                                                   "wrong which means another functions has been called from the wrong thread");
        return false;
    }
    record->ClearCounts();
    record->RestoreOwnMidiOut();
    SetUpAudio(data, record, handler);
    const bool result = withParameters ? SetUpParams(data != nullptr ? data->inputParameterChanges : nullptr, record, slot, handler) : true;
    record->mContext.midiOutCount = 0;
    const uint32_t buses = record->mContext.busCount;
    if (buses > ProcessDataWithBuffers::kMaxMidiOutBuses)
        DeferredLog::Post("midi", CLog::kError, "The engine requires %u slot midi outputs, but ProcessDataWithBuffers supports a maximum of %u",
                          buses, ProcessDataWithBuffers::kMaxMidiOutBuses);
    for (uint32_t bus = 0; bus < std::min(buses, ProcessDataWithBuffers::kMaxMidiOutBuses); ++bus)
        record->Bus(bus).count = 0;
    return result;
}

void ProcessDataManager::SetUpAudio(ProcessData* data, ProcessDataWithBuffers* record, PlugInHandler* handler)
{
    Processor::ProcessContext& context = record->mContext;
    const bool auxOnly = context.inputCount == 0 && context.auxInputCount != 0;
    context.frameCount = data != nullptr ? static_cast<uint32_t>(std::max(0, data->numSamples)) : 0;
    const bool hasOutput = data != nullptr && data->numOutputs > 0 && data->outputs != nullptr;
    context.outputCount = hasOutput ? static_cast<uint32_t>(std::max(0, data->outputs[0].numChannels)) : 0;
    const bool hasInput = data != nullptr && data->numInputs > 0 && data->inputs != nullptr;
    if (!hasInput)
    {
        context.inputCount = 0;
        context.auxInputCount = 0;
    }
    else if (auxOnly)
    {
        context.inputCount = 0;
        context.auxInputCount = static_cast<uint32_t>(std::max(0, data->inputs[0].numChannels));
    }
    else if (handler != nullptr && handler->GetInterfaceLevel() != 0)
    {
        context.inputCount = static_cast<uint32_t>(std::max(0, data->inputs[0].numChannels));
        context.auxInputCount = data->numInputs > 1 ? static_cast<uint32_t>(std::max(0, data->inputs[1].numChannels)) : 0;
    }
    else
    {
        context.inputCount = 0;
        context.auxInputCount = 0;
    }
    if (!hasOutput)
    {
        DeferredLog::Post("process", CLog::kInfo, "no output bus ...");
        return;
    }
    // A layout the engine cannot take passes no channels at all, never the last block's pointers.
    const auto channels = [](uint32_t& count, float**& pointers, const Steinberg::Vst::AudioBusBuffers* bus, const char* what) {
        if (count == 0 || bus == nullptr || bus->channelBuffers32 == nullptr || bus->channelBuffers32[0] == nullptr)
        {
            count = 0;
            pointers = nullptr;
        }
        else if (count > 2)
        {
            DeferredLog::Post("process", CLog::kInfo, "%s%u", what, count);
            count = 0;
            pointers = nullptr;
        }
        else
        {
            pointers = bus->channelBuffers32;
        }
    };
    channels(context.inputCount, context.inputs, hasInput ? &data->inputs[0] : nullptr, "nb of channels not supported: ");
    channels(context.outputCount, context.outputs, &data->outputs[0], "nb of channels not supported: ");
    const Steinberg::Vst::AudioBusBuffers* side = hasInput ? (auxOnly ? &data->inputs[0] : (data->numInputs > 1 ? &data->inputs[1] : nullptr)) : nullptr;
    channels(context.auxInputCount, context.auxInputs, side, "nb of aux channels not supported: ");
    const uint32_t feedback = handler != nullptr ? static_cast<uint32_t>(std::max(0, handler->GetInfo().feedbackCount)) : 0;
    context.feedbackCount = feedback;
    context.feedback = feedback != 0 ? handler->GetFeedbackBuffers() : nullptr;
}

bool ProcessDataManager::AddParameterPacketOnOutputQueue(uint32_t slot, uint32_t id, int32_t offset, float value)
{
    if (slot >= kQueueSlots)
        return false;
    if (mQueues[slot].mParamOutputQueue.Push(OutputParam { id, offset, value }))
        return true;
    DeferredLog::Post("parameters", CLog::kError, "ProcessDataManager.cpp [AddParameterPacketOnOutputQueue] No more space "
                                                  "available in the parameter output queue");
    return false;
}

} // namespace Orvessa::WrapperLib
