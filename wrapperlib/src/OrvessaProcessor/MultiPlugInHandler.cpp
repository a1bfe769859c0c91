#include "wrapperlib/src/OrvessaProcessor/MultiPlugInHandler.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/DeferredLog.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <cstring>

namespace Orvessa::WrapperLib {

MultiPlugInHandler::~MultiPlugInHandler() = default;

void MultiPlugInHandler::ResetBuffers()
{
    PlugInHandler::ResetBuffers();
    if (mActive && mPre != nullptr)
        mPre->ResetBuffers();
}

const ParameterInfoTable& MultiPlugInHandler::GetParameterInfos(int32_t which) const
{
    if (which == kPreprocessor)
        return mPre != nullptr ? mPre->GetParameterInfos(which) : mEmptyInfos;
    return mInfoTable;
}

bool MultiPlugInHandler::PreProcess(ProcessDataWithBuffers& host)
{
    return mActive && mPre != nullptr && mPre->PreProcess(host);
}

bool MultiPlugInHandler::SetUpProcessing(const float* sampleRate)
{
    if (mActive && mPre != nullptr)
        mPre->SetUpProcessing(sampleRate);
    return PlugInHandler::SetUpProcessing(sampleRate);
}

bool MultiPlugInHandler::SetMaxBlockSize(std::optional<uint32_t> size)
{
    if (mActive && mPre != nullptr)
        mPre->SetMaxBlockSize(size);
    return PlugInHandler::SetMaxBlockSize(size);
}

bool MultiPlugInHandler::Initialize(bool legacyInfo)
{
    bool ok = false;
    if (mProcessor == nullptr)
        CLog::GetInstance()->LogMessage("process", CLog::kError, "Processor has not been initialized");
    else
        ok = Init(mProcessor, mRebufferizer, 0, legacyInfo, mInfoTable, mNameTable);
    if (mActive && mPre != nullptr)
    {
        mPre->SetOffset(MainCount());
        ok = mPre->Initialize(legacyInfo) && ok;
    }
    if (mPre != nullptr)
        ReservePending();
    return ok;
}

void MultiPlugInHandler::ReservePending()
{
    const std::size_t count = mPre->GetParameterInfos(0).size();
    mPendingBase = mPre->GetOffset();
    mPendingValues.assign(count, 0.0f);
    mHasPendingValue.assign(count, 0);
    mPendingData.clear();
    mPendingData.resize(count);
    for (const auto& [id, info] : mPre->GetParameterInfos(0))
    {
        if (info.kind != Processor::kParameterKindData || id < mPendingBase || id - mPendingBase >= count)
            continue;
        mPendingData[id - mPendingBase].bytes.resize(info.dataSize);
    }
}

std::optional<std::size_t> MultiPlugInHandler::PendingSlot(uint32_t id) const
{
    if (id < mPendingBase || id - mPendingBase >= mPendingValues.size())
        return std::nullopt;
    return id - mPendingBase;
}

std::size_t MultiPlugInHandler::PendingValueCount() const
{
    std::size_t count = 0;
    for (const uint8_t pending : mHasPendingValue)
        count += pending;
    for (const SPendingData& data : mPendingData)
        count += data.pending ? 1 : 0;
    return count;
}

bool MultiPlugInHandler::Terminate()
{
    const bool base = PlugInHandler::Terminate();
    if (!base)
        return false;
    // The shared pre-processor is terminated only by the handler that drives it.
    if (mActive && mPre != nullptr)
        return mPre->Terminate();
    return true;
}

void MultiPlugInHandler::SetPreProcessorActive(bool active)
{
    if (!active)
    {
        mActive = false;
        return;
    }
    mActive = mPre != nullptr;
    if (!mActive)
        return;
    const std::optional<uint32_t> loading = mPre->GetPresetLoadingId();
    if (loading)
        mPre->SetEngineValue(*loading, 1.0f);
    for (std::size_t i = 0; i < mHasPendingValue.size(); ++i)
    {
        if (mHasPendingValue[i] == 0)
            continue;
        mPre->SetEngineValue(mPendingBase + static_cast<uint32_t>(i), mPendingValues[i]);
        mHasPendingValue[i] = 0;
    }
    for (std::size_t i = 0; i < mPendingData.size(); ++i)
    {
        SPendingData& data = mPendingData[i];
        if (!data.pending)
            continue;
        uint32_t size = data.size;
        mPre->SetEngineData(mPendingBase + static_cast<uint32_t>(i), data.bytes.data(), &size);
        data.pending = false;
    }
    if (loading)
        mPre->SetEngineValue(*loading, 0.0f);
}

bool MultiPlugInHandler::Forward(const ParamDescriptor& descriptor, float value)
{
    return mPre != nullptr && mPre->SetParameterValue(descriptor, value);
}

bool MultiPlugInHandler::SetParameterValue(const ParamDescriptor& descriptor, float value)
{
    bool result = true;
    if (descriptor.mTransmissionMode != kPreprocessor)
    {
        result = mInitialised && mProcessor != nullptr
            && mProcessor->SetParameterValue(descriptor.mProcessorParamId, value);
        if (descriptor.mTransmissionMode != kSharedByPreAndProcessor)
            return result;
    }
    const uint32_t key = descriptor.mPreProcessorParamId.value_or(descriptor.mProcessorParamId);
    if (mActive)
        return Forward(descriptor, value) && result;
    if (mPre != nullptr && descriptor.mSendToPreprocessorDuringTransition)
    {
        if (const auto slot = PendingSlot(key))
            mHasPendingValue[*slot] = 0;
        return Forward(descriptor, value) && result;
    }
    if (const auto slot = PendingSlot(key))
    {
        mPendingValues[*slot] = value;
        mHasPendingValue[*slot] = 1;
    }
    return result;
}

bool MultiPlugInHandler::ForwardData(uint32_t id, const void* data, uint32_t* size)
{
    return mPre != nullptr && mPre->SetEngineData(id, data, size);
}

bool MultiPlugInHandler::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    if (id < MainCount())
        return mInitialised && mProcessor != nullptr && mProcessor->SetParameterData(id, data, size);
    if (mActive)
        return ForwardData(id, data, size);
    const std::optional<std::size_t> slot = PendingSlot(id);
    if (mPre != nullptr && mTransitionParameters.count(id) != 0)
    {
        if (slot)
            mPendingData[*slot].pending = false;
        return ForwardData(id, data, size);
    }
    // The caller's bytes live only for the call: the entry keeps its own copy, in room reserved
    // for the parameter's declared size.
    if (!slot || size == nullptr || *size > mPendingData[*slot].bytes.size() || (data == nullptr && *size != 0))
    {
        DeferredLog::Post("process", CLog::kError, "pre-processor data for parameter %u does not fit its reserved room", id);
        return false;
    }
    SPendingData& entry = mPendingData[*slot];
    if (*size != 0)
        std::memcpy(entry.bytes.data(), data, *size);
    entry.size = *size;
    entry.pending = true;
    return true;
}

bool MultiPlugInHandler::GetParameterValue(uint32_t id, float* out)
{
    if (id < MainCount())
        return PlugInHandler::GetParameterValue(id, out);
    return mPre != nullptr && mPre->GetParameterValue(id, out);
}

bool MultiPlugInHandler::GetParameterText(uint32_t id, char* buffer, uint32_t* length)
{
    if (id < MainCount())
        return PlugInHandler::GetParameterText(id, buffer, length);
    return mPre != nullptr && mPre->GetParameterText(id, buffer, length);
}

bool MultiPlugInHandler::IsPreProcessorParameter(uint32_t id) const
{
    return id >= MainCount();
}

bool MultiPlugInHandler::ApplyParameterPacket(const ParamPacket& packet)
{
    if (packet.mId < MainCount())
        return PlugInHandler::ApplyParameterPacket(packet);
    if (mActive && mPre != nullptr)
        return mPre->ApplyParameterPacket(packet);
    const std::optional<std::size_t> slot = PendingSlot(packet.mId);
    if (mPre != nullptr && mTransitionParameters.count(packet.mId) != 0)
    {
        if (slot)
            mHasPendingValue[*slot] = 0;
        return mPre->ApplyParameterPacket(packet);
    }
    if (slot)
    {
        mPendingValues[*slot] = packet.mValue;
        mHasPendingValue[*slot] = 1;
    }
    return false;
}

std::optional<uint32_t> MultiPlugInHandler::GetPreProcessorParamId(const std::string& name) const
{
    if (!mActive || mPre == nullptr)
        return std::nullopt;
    return mPre->GetPreProcessorParamId(name);
}

void MultiPlugInHandler::MapSharedParameter(uint32_t key, uint32_t value)
{
    if (mActive && mPre != nullptr)
        mPre->MapSharedParameter(key, value);
    else
        PlugInHandler::MapSharedParameter(key, value);
}

uint32_t MultiPlugInHandler::GetPreProcessorValueCount(uint32_t id) const
{
    return mPre != nullptr ? mPre->GetPreProcessorValueCount(id) : 0;
}

void MultiPlugInHandler::AddTransitionTrigger(uint32_t id)
{
    if (id < MainCount())
        PlugInHandler::AddTransitionTrigger(id);
    else if (mPre != nullptr)
        mPre->AddTransitionTrigger(id);
}

const SharedParameterMap& MultiPlugInHandler::GetSharedParameterMap() const
{
    return mActive && mPre != nullptr ? mPre->GetSharedParameterMap() : mSharedParameters;
}

std::unique_ptr<PlugInHandler> CreateProcessorHandler(const std::string& name, int32_t instrumentId,
    const SFactoryPair& factories, std::unique_ptr<PrePlugInHandler>& preProcessorHandler,
    IPerformanceManager* performanceManager)
{
    if (factories.mPreProcessorFactory == nullptr)
        return std::make_unique<PlugInHandler>(name, instrumentId, factories.mProcessorFactory, performanceManager);
    auto handler = std::make_unique<MultiPlugInHandler>(name, instrumentId, factories.mProcessorFactory, performanceManager);
    if (preProcessorHandler != nullptr)
    {
        handler->SetPreProcessorHandler(preProcessorHandler.get());
        return handler;
    }
    preProcessorHandler
        = std::make_unique<PrePlugInHandler>(name, instrumentId, factories.mPreProcessorFactory, performanceManager);
    handler->SetPreProcessorHandler(preProcessorHandler.get());
    handler->SetPreProcessorActive(true);
    return handler;
}

} // namespace Orvessa::WrapperLib
