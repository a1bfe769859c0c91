#pragma once
// The plug-in side of one engine processor, as the engine sees it (its log sink and data dump,
// the first two operations) and as the rest of the hosting drives it. The order of the virtual
// operations is fixed: the engine calls the first two by position.

#include "engine/interface/ProcessorInterface.h"
#include "wrapperlib/src/OrvessaProcessor/Packets.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace Orvessa::WrapperLib {

struct ParamDescriptor;
struct ProcessDataWithBuffers;
class PrePlugInHandler;

using ParameterInfoTable = std::unordered_map<uint32_t, Processor::ParameterInfo>;
using SharedParameterMap = std::unordered_map<uint32_t, uint32_t>;

class IProcessorHandler : public Processor::IProcessorHandler
{
public:
    // 0: the engine's log sink, inherited.
    virtual void DataDump(const void* data, std::size_t size) = 0; // 1
    virtual ~IProcessorHandler() = default; // 2, 3
    virtual void ResetBuffers() = 0; // 4
    virtual const ParameterInfoTable& GetParameterInfos(int32_t which) const = 0; // 5
    virtual bool Process(ProcessDataWithBuffers& host) = 0; // 6
    virtual bool PreProcess(ProcessDataWithBuffers& host) = 0; // 7
    virtual bool SetUpProcessing(const float* sampleRate) = 0; // 8
    virtual bool SetMaxBlockSize(std::optional<uint32_t> size) = 0; // 9
    virtual bool Initialize(bool legacyInfo) = 0; // 10
    virtual bool Terminate() = 0; // 11
    virtual bool SetParameterValue(const ParamDescriptor& descriptor, float value) = 0; // 12
    virtual bool GetParameterValue(uint32_t id, float* out) = 0; // 13
    virtual bool SetParameterData(uint32_t id, const void* data, uint32_t* size) = 0; // 14
    virtual bool GetParameterText(uint32_t id, char* buffer, uint32_t* length) = 0; // 15
    virtual const Processor::Info_V6& GetInfo() const = 0; // 16
    virtual bool IsPreProcessorParameter(uint32_t id) const = 0; // 17
    virtual bool ApplyParameterPacket(const ParamPacket& packet) = 0; // 18
    virtual std::optional<uint32_t> GetPreProcessorParamId(const std::string& name) const = 0; // 19
    virtual void MapSharedParameter(uint32_t key, uint32_t value) = 0; // 20
    virtual bool IsPreProcessorActive() const = 0; // 21
    virtual uint32_t GetPreProcessorValueCount(uint32_t id) const = 0; // 22
    virtual void SetPreProcessorHandler(PrePlugInHandler* handler) = 0; // 23
    virtual void SetPreProcessorActive(bool active) = 0; // 24
    virtual void AddTransitionParameter(uint32_t id) = 0; // 25
    virtual void AddTransitionTrigger(uint32_t id) = 0; // 26
    virtual const SharedParameterMap& GetSharedParameterMap() const = 0; // 27
};

} // namespace Orvessa::WrapperLib
