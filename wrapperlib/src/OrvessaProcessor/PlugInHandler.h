#pragma once
// One engine processor on the plug-in side: created through the engine library's factory, owned,
// initialised with this handler as its host, its parameter list read into tables by id and by
// name, and driven block by block through the re-blocker with the operation of its interface
// level. Also loads engine libraries and scales discrete values between the two sides.

#include "engine/interface/IProcessorFactory.h"
#include "engine/interface/ProcessorInterface.h"
#include "wrapperlib/src/OrvessaProcessor/IProcessorHandler.h"
#include "wrapperlib/src/OrvessaProcessor/Rebufferizer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Orvessa {
class DynamicLibrary;
}

namespace Orvessa::WrapperLib {

class IPerformanceManager;
using NameTable = std::unordered_map<std::string, uint32_t>;

// The factories an engine library makes; both null when it could not be loaded.
struct SFactoryPair
{
    Processor::IProcessorFactory* mPreProcessorFactory = nullptr;
    Processor::IProcessorFactory* mProcessorFactory = nullptr;
};

class PlugInHandler : public IProcessorHandler
{
public:
    // A processor is created through the factory (none without a factory); not initialised.
    PlugInHandler(const std::string& name, int32_t instrumentId, Processor::IProcessorFactory* processorFactory,
                  IPerformanceManager* performanceManager);
    ~PlugInHandler() override;
    PlugInHandler(const PlugInHandler&) = delete;
    PlugInHandler& operator=(const PlugInHandler&) = delete;

    // Loads the library at `path` into `library` (closing what it held) and creates its
    // factories; every failure is logged and answered with the empty pair.
    static SFactoryPair LoadLibrary(DynamicLibrary& library, const std::string& path);

    // --- the engine's host ----------------------------------------------------------------------
    void LogMessage(const char* text, int32_t severity) override;
    // Writes the text to a new file of the log folder, named after the local time.
    void DataDump(const void* data, std::size_t size) override;

    // --- IProcessorHandler ----------------------------------------------------------------------
    void ResetBuffers() override;
    const ParameterInfoTable& GetParameterInfos(int32_t which) const override;
    bool Process(ProcessDataWithBuffers& host) override;
    bool PreProcess(ProcessDataWithBuffers& host) override;
    bool SetUpProcessing(const float* sampleRate) override;
    bool SetMaxBlockSize(std::optional<uint32_t> size) override;
    bool Initialize(bool legacyInfo) override;
    bool Terminate() override;
    bool SetParameterValue(const ParamDescriptor& descriptor, float value) override;
    bool GetParameterValue(uint32_t id, float* out) override;
    bool SetParameterData(uint32_t id, const void* data, uint32_t* size) override;
    bool GetParameterText(uint32_t id, char* buffer, uint32_t* length) override;
    const Processor::Info_V6& GetInfo() const override { return mInfo; }
    bool IsPreProcessorParameter(uint32_t id) const override;
    bool ApplyParameterPacket(const ParamPacket& packet) override;
    std::optional<uint32_t> GetPreProcessorParamId(const std::string& name) const override;
    void MapSharedParameter(uint32_t key, uint32_t value) override;
    bool IsPreProcessorActive() const override;
    uint32_t GetPreProcessorValueCount(uint32_t id) const override;
    void SetPreProcessorHandler(PrePlugInHandler* handler) override;
    void SetPreProcessorActive(bool active) override;
    void AddTransitionParameter(uint32_t id) override;
    void AddTransitionTrigger(uint32_t id) override;
    const SharedParameterMap& GetSharedParameterMap() const override { return mSharedParameters; }

    // --- non-virtual ---------------------------------------------------------------------------
    // Builds the engine packet of a parameter change; false, with nothing to send, when the
    // parameter is unknown to the engine or its value cannot be scaled.
    bool CreateParameterPacket(const ParamDescriptor& descriptor, ParamPacket& out, float value);
    // A discrete parameter's normalised value as the engine's step value, and back.
    static bool ScaleParamValueToIProcessor(const ParamDescriptor& descriptor, uint32_t engineValueCount, float* out,
                                            float value);
    static float ScaleIProcessorValueToParam(const ParamDescriptor& descriptor, uint32_t engineValueCount, float value);
    bool ScaleToIProcessorInPlace(const ParamDescriptor& descriptor, float* value) const;
    // Whether the engine loads something in the background; logs how long a load took.
    bool PollEngineBusyState();
    // The processor's interface level (0 until initialised).
    int32_t GetInterfaceLevel() const { return mInfo.version; }
    bool IsInitialised() const { return mInitialised; }
    const std::string& GetName() const { return mName; }
    int32_t GetInstrumentId() const { return mInstrumentId; }
    const NameTable& GetNameTable() const { return mNameTable; }
    // The handler id of an engine parameter by name.
    std::optional<uint32_t> FindParameter(const std::string& name) const;
    uint32_t GetEngineBlocksRun() const { return mRebufferizer.GetEngineBlocksRun(); }
    uint32_t GetEngineBlockSize() const { return mRebufferizer.GetEngineBlockSize(); }
    float** GetFeedbackBuffers() { return mFeedbackPointers.empty() ? nullptr : mFeedbackPointers.data(); }
    Processor::IProcessor_V9* GetProcessor() const { return mProcessor; }
    // The processor's engine-side notifications of the engine cache (interface level 6 and up).
    void NotifyCacheEnter();
    void NotifyCacheLeave();
    // The acknowledgement of a reported busy state (interface level 7 and up).
    void AcknowledgeBusy();
    // The preparation call after a binding.
    void Prepare();

protected:
    // Initialises `processor` with this handler as its host and reads its parameters with ids
    // shifted by `idOffset`. Throws CException for duplicate parameter names.
    bool Init(Processor::IProcessor_V9* processor, Rebufferizer& rebufferizer, uint32_t idOffset, bool legacyInfo,
              ParameterInfoTable& infoTable, NameTable& nameTable);

    Processor::IProcessor_V9* mProcessor = nullptr;
    std::string mName;
    int32_t mInstrumentId;
    ParameterInfoTable mInfoTable;
    NameTable mNameTable;
    bool mAllValueCountsZero = false;
    bool mInitialised = false;
    // A refused set-up would leave the engine at another rate and block size than the host's:
    // it renders nothing until a set-up succeeds.
    std::atomic<bool> mSetUpRefused { false };
    Processor::Info_V6 mInfo;
    Rebufferizer mRebufferizer;
    std::vector<std::unique_ptr<float[]>> mFeedbackBuffers;
    std::vector<float*> mFeedbackPointers;
    SharedParameterMap mSharedParameters;
    std::unordered_set<uint32_t> mTransitionTriggers;
    int64_t mBusyStartNs = 0;
    bool mLastBusy = false;
    IPerformanceManager* mPerformanceManager;

private:
    struct SCallback
    {
        uint32_t offset;
        int32_t level;
        Processor::IProcessor_V9* processor;
    };
    static float GetEngineValue(void* context, uint32_t handlerId);
    static bool ProcessBlock(void* argument, ProcessDataWithBuffers& engine);
    void CopyInfo(Processor::IProcessor_V9& processor, int32_t version, bool legacyInfo);
    bool WriteBackBlockSize(uint32_t blockSize);

    SCallback mCallback {};
};

} // namespace Orvessa::WrapperLib
