// PlugInsManager: binding plug-in parameters to engine parameters by name, sending their values,
// and the lists through which the audio thread reads engine values back for the editor.

#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "wrapperlib/src/OrvessaProcessor/IEngineHostController.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include <thread>

namespace Orvessa::WrapperLib {

using LogText::Log;

using namespace InternalParamIds;

namespace {

void AcquireAll(std::array<SlotLock, PlugInsManager::kMaxSlots>& locks, int32_t value)
{
    for (SlotLock& lock : locks)
    {
        int32_t expected = SlotLock::kFree;
        while (!lock.mWord.compare_exchange_weak(expected, value, std::memory_order_acq_rel))
        {
            expected = SlotLock::kFree;
            std::this_thread::yield();
        }
    }
}

void ReleaseAll(std::array<SlotLock, PlugInsManager::kMaxSlots>& locks)
{
    for (SlotLock& lock : locks)
        lock.mWord.store(SlotLock::kFree, std::memory_order_release);
}

} // namespace

bool PlugInsManager::ReportMissingEngineParam(ParameterDescriptors& descriptors, uint32_t paramIndex,
                                              const ParamDescriptor& d, const PlugInHandler* handler)
{
    const std::string engine = handler != nullptr ? handler->GetName() : std::string();
    if (d.mTransmissionMode == kSharedByPreAndProcessor && !(d.mPreProcessorParamId && d.IsBound()))
    {
        Log("parameters", CLog::kError, "param `", d.mProcessorParamName, "` with flag `SharedByPreAndProcessor` not found in the engine `",
            engine, "`. PreProcessorParamId is: `",
            d.mPreProcessorParamId ? std::to_string(*d.mPreProcessorParamId) : std::string("nullop"),
            "`. ProcessorParamId is: `", std::to_string(d.mProcessorParamId), "`");
        return false;
    }
    if (descriptors.IsReservedParam(paramIndex))
    {
        descriptors.SetShouldBeSentToEngine(paramIndex, false);
        return true;
    }
    Log("parameters", CLog::kError, "param `", d.mProcessorParamName, "` not found in the engine `", engine,
        "`. Meaning VST not recognized");
    return false;
}

bool PlugInsManager::InitBindingParamId(uint32_t slot, uint32_t paramId, uint32_t paramIndex, const ParamDescriptor& d,
                                        ParameterDescriptors& descriptors)
{
    if (slot >= SlotCount())
    {
        Log("parameters", CLog::kError, "InitBindingParamId: slot id out of range: ", slot);
        return false;
    }
    PluginSlot& current = mCurrentSlots[slot];
    if (current.mHandler == nullptr || d.mProcessorId != current.mProcessorId || d.mTransmissionMode == kNotTransmitted)
        return true;
    if (d.mProcessorParamName.empty())
    {
        Log("parameters", CLog::kError, "the parameter ", d.mName,
            " did not provide processor_paramname informations and can't be connected");
        return true;
    }
    if (d.mProcessorParamName == "PresetLoading")
    {
        descriptors.SetShouldBeSentToEngine(paramIndex, false);
        return true;
    }
    PlugInHandler& handler = *current.mHandler;
    std::optional<uint32_t> engineId;
    std::optional<uint32_t> preId;
    if (d.mTransmissionMode == kPreprocessor)
    {
        if (mPreProcessorHandler == nullptr)
        {
            Log("internal", CLog::kError, "could not set bindinginfo of the descriptor ");
            return false;
        }
        engineId = mPreProcessorHandler->FindParameter(d.mProcessorParamName);
        if (!engineId)
            return ReportMissingEngineParam(descriptors, paramIndex, d, mPreProcessorHandler.get());
    }
    else
    {
        engineId = handler.FindParameter(d.mProcessorParamName);
        if (d.mTransmissionMode == kSharedByPreAndProcessor && mPreProcessorHandler != nullptr)
        {
            preId = mPreProcessorHandler->FindParameter(d.mProcessorParamName);
            if (preId && engineId)
                mPreProcessorHandler->MapSharedParameter(*preId, *engineId);
        }
        if (!engineId || (d.mTransmissionMode == kSharedByPreAndProcessor && !preId))
            return ReportMissingEngineParam(descriptors, paramIndex, d, &handler);
    }
    if (!descriptors.SetDescriptorPlugInsBinding(paramIndex, preId, *engineId))
    {
        Log("internal", CLog::kError, "could not set bindinginfo of the descriptor ");
        return false;
    }
    const ParamDescriptor& bound = descriptors.GetDescriptor(paramIndex);
    if (bound.mSendToPreprocessorDuringTransition)
        handler.AddTransitionParameter(preId.value_or(*engineId));
    if (bound.mTriggerTransition)
    {
        handler.AddTransitionTrigger(*engineId);
        if (preId)
            handler.AddTransitionTrigger(*preId);
    }
    if (bound.Has(ParamFlags::kIgnoreOnLoad))
        return true;
    if (!bound.IsDataParameter())
    {
        std::optional<float> value = mController != nullptr ? mController->GetParameterValue(paramId)
                                                            : std::optional<float>(bound.mDefaultValue.GetFloat());
        if (!value)
            return false;
        PlugInHandler* builder = bound.mTransmissionMode == kPreprocessor && mPreProcessorHandler != nullptr
            ? static_cast<PlugInHandler*>(mPreProcessorHandler.get())
            : &handler;
        ParamPacket packet;
        if (!builder->CreateParameterPacket(bound, packet, *value) || !handler.SetParameterValue(bound, packet.mValue))
        {
            Log("parameters", CLog::kWarning, "set parameter failed for param ", bound.mName, " param id ", paramId);
            return false;
        }
        return true;
    }
    std::vector<unsigned char> bytes;
    if (mController == nullptr || !mController->GetParameterData(paramId, bytes))
    {
        const auto* data = static_cast<const unsigned char*>(bound.mDefaultValue.GetData());
        bytes.assign(data, data + bound.mDefaultValue.GetSize());
    }
    if (bound.mTransmissionMode == kPreprocessor)
        return true;
    uint32_t size = static_cast<uint32_t>(bytes.size());
    bool ok = handler.SetParameterData(*engineId, bytes.data(), &size);
    if (ok && preId)
    {
        size = static_cast<uint32_t>(bytes.size());
        ok = handler.SetParameterData(*preId, bytes.data(), &size);
    }
    if (!ok)
        Log("parameters", CLog::kWarning, "set parameter data failed for param ", bound.mName, " param id ", paramId);
    return ok;
}

bool PlugInsManager::BindSlotParameters(uint32_t slot)
{
    PluginSlot& current = mCurrentSlots[slot];
    if (!current.mNeedsBinding)
        return true;
    current.mNeedsBinding = false;
    const uint32_t instrument = current.mHandler != nullptr ? static_cast<uint32_t>(current.mHandler->GetInstrumentId()) : 0;
    ParameterDescriptors* descriptors = InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrument);
    if (descriptors == nullptr)
        return false;
    bool result = true;
    for (uint32_t i = 0; i < descriptors->InternalCount(); ++i)
        result = InitBindingParamId(slot, MakeParamId(slot, i, true), i | kInternalParamFlag,
                                    descriptors->InternalDescriptors()[i], *descriptors)
            && result;
    for (uint32_t i = 0; i < descriptors->VstCount(); ++i)
        result = InitBindingParamId(slot, MakeParamId(slot, i, false), i, descriptors->VstDescriptors()[i], *descriptors)
            && result;
    return result;
}

void PlugInsManager::BuildReadBack(uint32_t slot)
{
    AcquireAll(mSlotAudioLocks, SlotLock::kAudio);
    const int32_t processorId = mCurrentSlots[slot].mProcessorId;
    PlugInHandler* handler = mCurrentSlots[slot].mHandler.get();
    for (std::vector<SlotReadBack>* lists : { &mReadBackBack, &mReadBackFront })
    {
        (*lists)[slot] = SlotReadBack {};
        (*lists)[slot].mProcessorId = processorId;
    }
    const uint32_t instrument = handler != nullptr ? static_cast<uint32_t>(handler->GetInstrumentId()) : 0;
    ParameterDescriptors* descriptors = InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrument);
    if (descriptors != nullptr && handler != nullptr)
    {
        for (const uint32_t index : descriptors->EngineListenerList())
        {
            const ParamDescriptor& d = descriptors->GetDescriptor(index);
            if (d.mProcessorParamName.empty() || !d.IsBound())
                continue;
            ReadBackRecord record;
            record.mParameterIndex = index;
            record.mEngineParamId = d.mProcessorParamId;
            record.mIsData = d.IsDataParameter();
            if (record.mIsData)
                record.mBytes.resize(d.DataSize());
            else
                record.mValue = mController != nullptr ? mController->GetParameterValue(MakeParamId(slot, IndexInSlot(index), IsInternalParam(index))).value_or(0.0f)
                                                       : d.mDefaultValue.GetFloat();
            const ParameterInfoTable& table = handler->GetParameterInfos(d.mTransmissionMode);
            const auto info = table.find(d.mProcessorParamId);
            record.mEngineTextValueCount = info != table.end() ? static_cast<int32_t>(info->second.flags) : 0;
            const bool everyBlock = d.Has(ParamFlags::kSavedInState) || d.Has(ParamFlags::kSavedInPreset) || d.Has(ParamFlags::kSavedInPrefFile);
            (everyBlock ? mReadBackBack[slot].mEveryBlock : mReadBackBack[slot].mEditorView).push_back(std::move(record));
        }
        mReadBackFront[slot] = mReadBackBack[slot];
    }
    ReleaseAll(mSlotAudioLocks);
}

bool PlugInsManager::BindParameters(uint32_t slot, bool asynchronous, const BindingNotification& notification)
{
    if (slot >= SlotCount() || mCurrentSlots[slot].mHandler == nullptr)
        return true;
    PlugInHandler& handler = *mCurrentSlots[slot].mHandler;
    const uint32_t instrument = static_cast<uint32_t>(handler.GetInstrumentId());
    ParameterDescriptors* descriptors = InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrument);
    if (descriptors == nullptr)
        return false;

    // The engine hears that a whole preset is coming.
    std::optional<ParamDescriptor> loading;
    if (mController != nullptr)
        if (const std::optional<uint32_t> id = mController->GetMandatoryParamId(4, slot))
        {
            const ParamDescriptor& d = descriptors->GetDescriptor(IndexInSlot(*id) | (*id & kInternalParamFlag));
            const std::optional<uint32_t> main = handler.FindParameter(d.mProcessorParamName);
            const std::optional<uint32_t> pre = handler.GetPreProcessorParamId(d.mProcessorParamName);
            if (main || pre)
            {
                loading = d;
                loading->mProcessorParamId = main.value_or(pre.value_or(kNoParamId));
                loading->mPreProcessorParamId = main && pre ? pre : std::nullopt;
                loading->mTransmissionMode = main && pre ? kSharedByPreAndProcessor : (main ? kTransmittedToProcessor : kPreprocessor);
                handler.SetParameterValue(*loading, 1.0f);
            }
        }
    bool bindResult = true;
    if (const std::optional<uint32_t> soundsOff = descriptors->FindParamId("VST3_CtrlAllSoundsOff"))
    {
        const ParamDescriptor& d = descriptors->GetDescriptor(*soundsOff);
        if (handler.FindParameter(d.mProcessorParamName))
        {
            if (!d.IsBound() || !d.mPreProcessorParamId)
                bindResult = InitBindingParamId(slot, MakeParamId(slot, *soundsOff, false), *soundsOff, d, *descriptors);
            const ParamDescriptor& bound = descriptors->GetDescriptor(*soundsOff);
            handler.SetParameterValue(bound, 1.0f);
            handler.SetParameterValue(bound, 0.0f);
        }
    }
    const bool slotResult = BindSlotParameters(slot);
    if (mReadBackFront[slot].mProcessorId != mCurrentSlots[slot].mProcessorId)
        BuildReadBack(slot);

    if (notification)
        notification(0);
    std::vector<std::pair<const ParamDescriptor*, float>> values;
    std::vector<std::pair<uint32_t, std::vector<unsigned char>>> data;
    const auto collect = [&](uint32_t id, const ParamDescriptor& d) {
        if (d.Has(ParamFlags::kOptimizeLoad) && mTransitionKind == 0)
            return;
        const std::optional<float> value = mController != nullptr ? mController->GetParameterValue(id)
                                                                  : std::optional<float>(d.mDefaultValue.GetFloat());
        float scaled = value.value_or(0.0f);
        handler.ScaleToIProcessorInPlace(d, &scaled);
        values.emplace_back(&d, scaled);
    };
    for (const uint32_t index : descriptors->EngineList(ParameterDescriptors::kInternalFloat, asynchronous))
        collect(MakeParamId(slot, index, true), descriptors->InternalDescriptors()[index]);
    for (const uint32_t index : descriptors->EngineList(ParameterDescriptors::kInternalData, asynchronous))
    {
        const ParamDescriptor& d = descriptors->InternalDescriptors()[index];
        std::vector<unsigned char> bytes;
        if (mController == nullptr || !mController->GetParameterData(MakeParamId(slot, index, true), bytes))
        {
            const auto* defaults = static_cast<const unsigned char*>(d.mDefaultValue.GetData());
            bytes.assign(defaults, defaults + d.mDefaultValue.GetSize());
        }
        data.emplace_back(d.mProcessorParamId, std::move(bytes));
    }
    for (const uint32_t index : descriptors->EngineList(ParameterDescriptors::kVstList, asynchronous))
        collect(MakeParamId(slot, index, false), descriptors->VstDescriptors()[index]);
    if (mController != nullptr)
        for (const auto& [id, value] : mController->GetPolyLimiterValues(slot))
        {
            const ParamDescriptor& d = mController->GetDescriptor(id);
            if (d.mTransmissionMode == kNotTransmitted)
                continue;
            float scaled = value;
            handler.ScaleToIProcessorInPlace(d, &scaled);
            values.emplace_back(&d, scaled);
        }
    if (notification)
        notification(1);
    for (auto& [id, bytes] : data)
    {
        uint32_t size = static_cast<uint32_t>(bytes.size());
        handler.SetParameterData(id, bytes.data(), &size);
    }
    for (const auto& [descriptor, value] : values)
        handler.SetParameterValue(*descriptor, value);
    if (notification)
        notification(2);
    if (loading)
        handler.SetParameterValue(*loading, 0.0f);
    handler.ResetBuffers();

    const bool result = slotResult && bindResult;
    if (result)
        Log("parameters", CLog::kNotice, "[XML] Binding between vst3 and engine parameters OK");
    else
        Log("parameters", CLog::kError, "[XML] Binding between vst3 and engine parameters FAILED for slot ", slot);
    if (handler.IsInitialised())
        handler.Prepare();
    return result;
}

void PlugInsManager::ReadBackValue(uint32_t slot, ReadBackRecord& record)
{
    PlugInHandler* handler = mCurrentSlots[slot].mHandler.get();
    if (handler == nullptr)
        return;
    if (!record.mIsData)
    {
        float value = 0.0f;
        if (handler->GetParameterValue(record.mEngineParamId, &value))
            record.mValue = value;
        return;
    }
    uint32_t length = static_cast<uint32_t>(record.mBytes.size());
    if (handler->GetParameterText(record.mEngineParamId, reinterpret_cast<char*>(record.mBytes.data()), &length))
        record.mSize = length;
}

bool PlugInsManager::FillReadBack(uint32_t slot)
{
    if (slot >= SlotCount() || mCurrentSlots[slot].mHandler == nullptr)
        return false;
    SlotLock& lock = mSlotAudioLocks[slot];
    int32_t expected = SlotLock::kFree;
    if (!lock.mWord.compare_exchange_strong(expected, SlotLock::kAudio, std::memory_order_acq_rel))
        return false;
    SlotReadBack& lists = mReadBackBack[slot];
    for (ReadBackRecord& record : lists.mEveryBlock)
        ReadBackValue(slot, record);
    if (mController != nullptr && mController->WantsSecondReadBack(slot))
        for (ReadBackRecord& record : lists.mEditorView)
            ReadBackValue(slot, record);
    mReadBackReady.exchange(true);
    lock.mWord.store(SlotLock::kFree, std::memory_order_release);
    return true;
}

const std::vector<SlotReadBack>& PlugInsManager::TakeReadBackValues()
{
    if (mReadBackReady.load())
    {
        AcquireAll(mSlotAudioLocks, SlotLock::kOther);
        std::swap(mReadBackBack, mReadBackFront);
        mReadBackReady.store(false);
        ReleaseAll(mSlotAudioLocks);
    }
    return mReadBackFront;
}

} // namespace Orvessa::WrapperLib
