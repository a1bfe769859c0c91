#include "wrapperlib/src/OrvessaProcessor/PrePlugInHandler.h"

#include "basictools/logging/CLog.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

namespace Orvessa::WrapperLib {

bool PrePlugInHandler::Initialize(bool legacyInfo)
{
    if (mProcessor == nullptr)
    {
        CLog::GetInstance()->LogMessage("process", CLog::kError, "Processor has not been initialized");
        return false;
    }
    const bool result = Init(mProcessor, mRebufferizer, mOffset, legacyInfo, mInfoTable, mNameTable);
    mPresetLoadingId = FindParameter("PresetLoading");
    return result;
}

bool PrePlugInHandler::PreProcess(ProcessDataWithBuffers& host)
{
    return PlugInHandler::Process(host);
}

bool PrePlugInHandler::SetEngineValue(uint32_t handlerId, float value)
{
    if (!mInitialised || mProcessor == nullptr || handlerId < mOffset)
        return false;
    return mProcessor->SetParameterValue(handlerId - mOffset, value);
}

bool PrePlugInHandler::SetEngineData(uint32_t handlerId, const void* data, uint32_t* size)
{
    if (!mInitialised || mProcessor == nullptr || handlerId < mOffset)
        return false;
    return mProcessor->SetParameterData(handlerId - mOffset, data, size);
}

bool PrePlugInHandler::SetParameterValue(const ParamDescriptor& descriptor, float value)
{
    uint32_t id = descriptor.mProcessorParamId;
    if (id < mOffset)
    {
        if (!descriptor.mPreProcessorParamId)
            return false;
        id = *descriptor.mPreProcessorParamId;
    }
    return SetEngineValue(id, value);
}

bool PrePlugInHandler::GetParameterValue(uint32_t id, float* out)
{
    return id >= mOffset && PlugInHandler::GetParameterValue(id - mOffset, out);
}

bool PrePlugInHandler::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    return id >= mOffset && PlugInHandler::SetParameterData(id - mOffset, data, size);
}

bool PrePlugInHandler::GetParameterText(uint32_t id, char* buffer, uint32_t* length)
{
    return id >= mOffset && PlugInHandler::GetParameterText(id - mOffset, buffer, length);
}

bool PrePlugInHandler::ApplyParameterPacket(const ParamPacket& packet)
{
    if (packet.mId >= mOffset)
        SetEngineValue(packet.mId, packet.mValue);
    return mTransitionTriggers.count(packet.mId) != 0;
}

uint32_t PrePlugInHandler::GetPreProcessorValueCount(uint32_t id) const
{
    if (mAllValueCountsZero)
        return 0;
    const auto found = mInfoTable.find(id);
    return found == mInfoTable.end() ? 0 : static_cast<uint32_t>(found->second.flags);
}

} // namespace Orvessa::WrapperLib
