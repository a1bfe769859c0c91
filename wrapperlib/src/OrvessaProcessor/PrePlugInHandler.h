#pragma once
// The handler of the pre-processor that every engine made from a pre-processor factory shares:
// a processor handler whose parameter ids follow those of the main processor in one id space.

#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"

#include <optional>

namespace Orvessa::WrapperLib {

class PrePlugInHandler : public PlugInHandler
{
public:
    using PlugInHandler::PlugInHandler;

    bool Initialize(bool legacyInfo) override;
    bool PreProcess(ProcessDataWithBuffers& host) override;
    bool SetParameterValue(const ParamDescriptor& descriptor, float value) override;
    bool GetParameterValue(uint32_t id, float* out) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterText(uint32_t id, char* buffer, uint32_t* length) override;
    bool IsPreProcessorParameter(uint32_t id) const override { return id >= mOffset; }
    bool ApplyParameterPacket(const ParamPacket& packet) override;
    std::optional<uint32_t> GetPreProcessorParamId(const std::string& name) const override { return FindParameter(name); }
    uint32_t GetPreProcessorValueCount(uint32_t id) const override;

    // The handler id of the pre-processor's engine parameter 0.
    uint32_t GetOffset() const { return mOffset; }
    void SetOffset(uint32_t offset) { mOffset = offset; }
    std::optional<uint32_t> GetPresetLoadingId() const { return mPresetLoadingId; }
    // Sets the pre-processor's parameter of a handler id directly.
    bool SetEngineValue(uint32_t handlerId, float value);
    bool SetEngineData(uint32_t handlerId, const void* data, uint32_t* size);

private:
    uint32_t mOffset = 0;
    std::optional<uint32_t> mPresetLoadingId;
};

} // namespace Orvessa::WrapperLib
