#pragma once
// The handler of a slot driven by two processors: it owns the main processor as a plain handler
// does and routes what concerns the pre-processor to the shared pre-processor handler. Only the
// active one drives the pre-processor; an inactive one keeps pre-processor values pending until
// it is activated at the end of an engine swap.

#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/PrePlugInHandler.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace Orvessa::WrapperLib {

class MultiPlugInHandler : public PlugInHandler
{
public:
    using PlugInHandler::PlugInHandler;
    ~MultiPlugInHandler() override;

    void ResetBuffers() override;
    const ParameterInfoTable& GetParameterInfos(int32_t which) const override;
    bool PreProcess(ProcessDataWithBuffers& host) override;
    bool SetUpProcessing(const float* sampleRate) override;
    bool SetMaxBlockSize(std::optional<uint32_t> size) override;
    bool Initialize(bool legacyInfo) override;
    bool Terminate() override;
    bool SetParameterValue(const ParamDescriptor& descriptor, float value) override;
    bool GetParameterValue(uint32_t id, float* out) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterText(uint32_t id, char* buffer, uint32_t* length) override;
    bool IsPreProcessorParameter(uint32_t id) const override;
    bool ApplyParameterPacket(const ParamPacket& packet) override;
    std::optional<uint32_t> GetPreProcessorParamId(const std::string& name) const override;
    void MapSharedParameter(uint32_t key, uint32_t value) override;
    bool IsPreProcessorActive() const override { return mActive; }
    uint32_t GetPreProcessorValueCount(uint32_t id) const override;
    void SetPreProcessorHandler(PrePlugInHandler* handler) override { mPre = handler; }
    void SetPreProcessorActive(bool active) override;
    void AddTransitionParameter(uint32_t id) override { mTransitionParameters.insert(id); }
    void AddTransitionTrigger(uint32_t id) override;
    const SharedParameterMap& GetSharedParameterMap() const override;

    // Values waiting for activation, for tests.
    std::size_t PendingValueCount() const;

private:
    // The main processor's parameter count: ids from it on belong to the pre-processor.
    uint32_t MainCount() const { return static_cast<uint32_t>(std::max(0, mInfo.mParameterNumber)); }
    bool Forward(const ParamDescriptor& descriptor, float value);
    bool ForwardData(uint32_t id, const void* data, uint32_t* size);
    // Slot of a pre-processor id in the pending tables; none outside the reserved range.
    std::optional<std::size_t> PendingSlot(uint32_t id) const;
    void ReservePending();

    PrePlugInHandler* mPre = nullptr;
    bool mActive = false;
    // One entry per pre-processor parameter, reserved at initialisation, so that collecting
    // values during a swap never allocates.
    std::vector<float> mPendingValues;
    std::vector<uint8_t> mHasPendingValue;
    struct SPendingData
    {
        std::vector<unsigned char> bytes;
        uint32_t size = 0;
        bool pending = false;
    };
    std::vector<SPendingData> mPendingData;
    uint32_t mPendingBase = 0;
    std::unordered_set<uint32_t> mTransitionParameters;
    ParameterInfoTable mEmptyInfos;
};

// A plain handler for a pair without a pre-processor factory; otherwise a multi-processor handler
// sharing `preProcessorHandler`, which the first one creates (and activates itself for).
std::unique_ptr<PlugInHandler> CreateProcessorHandler(const std::string& name, int32_t instrumentId,
    const SFactoryPair& factories, std::unique_ptr<PrePlugInHandler>& preProcessorHandler,
    IPerformanceManager* performanceManager);

} // namespace Orvessa::WrapperLib
