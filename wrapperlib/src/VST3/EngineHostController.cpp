#include "wrapperlib/src/VST3/EngineHostController.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include "basictools/logging/CLog.h"
#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsMixer.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace Orvessa::WrapperLib {

using namespace InternalParamIds;

EngineHostController::EngineHostController() = default;

EngineHostController::~EngineHostController()
{
    // The mixer stops its thread before the engines go; the engines go before their libraries.
    if (mMixer != nullptr)
        mMixer->SetActive(false);
    mMixer.reset();
    mDataManager.reset();
    mManager.reset();
}

ParameterDescriptors& EngineHostController::Descriptors()
{
    return InstrumentParamDescArray::GetInstance()->GetDescriptors(kTarsynInstrumentId);
}

bool EngineHostController::Initialize(const std::string& documentPath, const std::string& hostName,
                                      const std::optional<std::string>& engineOverride)
{
    mLoader = std::make_unique<ContentLoader>(kTarsynInstrumentId, true, std::vector<std::string> {});
    if (mLoader->Load(documentPath, hostName) != 1)
        return false;
    ParameterDescriptors& descriptors = Descriptors();
    mVstValues.clear();
    mInternalValues.clear();
    for (const ParamDescriptor& d : descriptors.VstDescriptors())
        mVstValues.push_back(d.mDefaultValue);
    for (const ParamDescriptor& d : descriptors.InternalDescriptors())
        mInternalValues.push_back(d.mDefaultValue);
    mLoaded = true;

    mManager = std::make_unique<PlugInsManager>();
    mDataManager = std::make_unique<ProcessDataManager>();
    if (!mManager->Init(this, nullptr))
        CLog::GetInstance()->LogMessage("init", CLog::kError, "mPlugInsManager->Init(this) failed");
    if (engineOverride)
    {
        const ProcessorDescriptor main = ProcessorDescriptors::GetInstance()->FindMain();
        mManager->SetLibraryOverride(main.mProcessorId, *engineOverride);
    }
    const bool loaded = mManager->LoadPlugInsFactories();
    if (!loaded)
        CLog::GetInstance()->LogMessage("init", CLog::kError, "mPlugInsManager->LoadPlugInsFactories() failed");
    mDataManager->SetUp(this, mManager.get());
    mMixer = std::make_unique<PlugInsMixer>(mManager.get(), mDataManager.get());
    if (const std::optional<uint32_t> cpu = GetReservedInternalParamId(6, 0))
        mMixer->SetLoadParamId(*cpu);
    if (!loaded || mManager->GetSlotHandler(0) == nullptr)
        return false;
    const bool bound = mManager->BindParameters(0, true);
    mDataManager->InitSlot(0);
    return bound;
}

void EngineHostController::SetupProcessing(float sampleRate, std::optional<int32_t> maxBlockSize)
{
    mTransition.SetSampleRate(sampleRate);
    if (maxBlockSize && (*maxBlockSize < 1 || *maxBlockSize > 4095))
        maxBlockSize.reset();
    mMixer->SetSampleRate(maxBlockSize, sampleRate);
    if (PlugInHandler* handler = mManager->GetSlotHandler(0))
        mDataManager->SetFeedbackStreams(0, static_cast<uint32_t>(std::max(0, handler->GetInfo().feedbackCount)), sampleRate);
}

void EngineHostController::SetActive(bool active)
{
    mMixer->SetActive(active);
    mAudioActive.store(active);
}

bool EngineHostController::Process(Steinberg::Vst::ProcessData& data)
{
    if ((data.numSamples == 0 || data.numOutputs == 0) && data.inputParameterChanges != nullptr)
    {
        mMixer->FlushParameters(data.inputParameterChanges);
        return true;
    }
    const bool result = mMixer->Process(&data, mTransition);
    // A fade that reached silence ends its transition; the outgoing engine is retired off this thread.
    const uint32_t finished = mTransition.LowerFades(static_cast<uint32_t>(std::max(0, data.numSamples)));
    for (uint32_t slot = 0; slot < 3; ++slot)
        if ((finished & (1u << slot)) != 0)
            mTransition.EndTransition(slot);
    mFinishedTransitions.fetch_or(finished);
    return result;
}

void EngineHostController::Idle()
{
    mDataManager->Drain();
    const uint32_t finished = mFinishedTransitions.exchange(0);
    for (uint32_t slot = 0; slot < 3; ++slot)
        if ((finished & (1u << slot)) != 0)
            mManager->WaitForSlotLock(slot);
}

bool EngineHostController::SwapEngine(uint32_t slot, int32_t kind)
{
    if (slot >= mManager->SlotCount())
        return false;
    const int32_t processorId = mManager->GetSlotProcessorId(slot);
    PluginSlot fresh;
    if (!mManager->CreatePluginInstance(fresh, static_cast<uint32_t>(processorId), GetSlotInstrumentId(slot), false))
        return false;
    {
        const ScopedSlotLock current(mManager->BusyLock(slot));
        const ScopedSlotLock outgoing(mManager->OutgoingBusyLock(slot));
        mManager->OutgoingSlot(slot) = std::move(mManager->CurrentSlot(slot));
        mManager->CurrentSlot(slot) = std::move(fresh);
        mManager->BindParameters(slot, true);
        mTransition.mKind = kind;
        mTransition.mSwapState[slot] = SEngineTransition::kOutgoingOnly;
    }
    return true;
}

ParamValue* EngineHostController::ValueOf(uint32_t id)
{
    if (SlotOf(id) != 0)
        return nullptr;
    std::vector<ParamValue>& values = IsInternalParam(id) ? mInternalValues : mVstValues;
    const uint32_t index = IndexInSlot(id);
    return index < values.size() ? &values[index] : nullptr;
}

bool EngineHostController::SetParameterValue(uint32_t id, float normalised)
{
    ParamValue* value = ValueOf(id);
    if (value == nullptr)
        return false;
    value->SetFloat(normalised);
    return mDataManager->PushParamDataToProcessorFromUIThread(id, &normalised, sizeof(normalised));
}

bool EngineHostController::Rebind()
{
    const ScopedSlotLock lock(mManager->BusyLock(0));
    return mManager->BindParameters(0, true);
}

std::vector<std::pair<uint32_t, ParamValue>> EngineHostController::TakeReportedValues()
{
    const std::lock_guard<std::mutex> lock(mReportedMutex);
    return std::exchange(mReported, {});
}

const ParamDescriptor& EngineHostController::GetDescriptor(uint32_t id)
{
    const uint32_t slot = SlotOf(id);
    const uint32_t local = IndexInSlot(id) | (id & kInternalParamFlag);
    return InstrumentParamDescArray::GetInstance()->GetDescriptor(GetSlotInstrumentId(slot), local);
}

std::optional<float> EngineHostController::GetParameterValue(uint32_t id)
{
    const ParamValue* value = ValueOf(id);
    if (value == nullptr || !value->IsFloat())
        return std::nullopt;
    return value->GetFloat();
}

bool EngineHostController::GetParameterData(uint32_t id, std::vector<unsigned char>& bytes)
{
    const ParamValue* value = ValueOf(id);
    if (value == nullptr)
        return false;
    if (value->IsFloat())
    {
        const float f = value->GetFloat();
        bytes.resize(4);
        std::memcpy(bytes.data(), &f, 4);
        return true;
    }
    const auto* data = static_cast<const unsigned char*>(value->GetData());
    bytes.assign(data, data + value->GetSize());
    return true;
}

void EngineHostController::PushParamValue(int32_t source, uint32_t id, const ParamValue& value)
{
    if (source == kFromProcessor)
        if (ParamValue* stored = ValueOf(id))
            *stored = value;
    const std::lock_guard<std::mutex> lock(mReportedMutex);
    mReported.emplace_back(id, value);
}

uint32_t EngineHostController::GetSlotCount() const
{
    return mManager != nullptr ? mManager->SlotCount() : 1;
}

uint32_t EngineHostController::GetSlotInstrumentId(uint32_t slot) const
{
    if (!mLoaded)
        return 0;
    if (slot == 0)
        return kTarsynInstrumentId;
    PlugInHandler* handler = mManager != nullptr && slot < mManager->SlotCount() ? mManager->CurrentSlot(slot).mHandler.get() : nullptr;
    return handler != nullptr ? static_cast<uint32_t>(handler->GetInstrumentId()) : 0;
}

std::optional<uint32_t> EngineHostController::FindNamedParamId(std::string_view name, uint32_t slot)
{
    const std::optional<uint32_t> id = GetParamIdByName(GetSlotInstrumentId(slot), name);
    if (!id)
        return std::nullopt;
    return MakeParamId(slot, IndexInSlot(*id), IsInternalParam(*id));
}

std::optional<uint32_t> EngineHostController::GetMandatoryParamId(uint32_t index, uint32_t slot)
{
    if (index >= kMandatoryParamNames.size() || slot >= 3)
        return std::nullopt;
    return FindNamedParamId(kMandatoryParamNames[index], slot);
}

std::optional<uint32_t> EngineHostController::GetReservedInternalParamId(uint32_t index, uint32_t slot)
{
    if (index >= kReservedInternalParamNames.size() || slot >= 3)
        return std::nullopt;
    return FindNamedParamId(kReservedInternalParamNames[index], slot);
}

} // namespace Orvessa::WrapperLib
