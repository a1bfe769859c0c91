#pragma once
// Everything between the processor descriptions and the processors that render: the loaded
// engine libraries and their factories, the shared pre-processor, and up to three slots of
// current, outgoing and incoming processors, kept at the host's sample rate and block size. It
// binds plug-in parameters to engine parameters, keeps engines ready in a cache, and frees
// retired ones on its collector thread: every processor before its factory, every factory
// before its library.

#include "basictools/system/DynamicLibrary.h"
#include "wrapperlib/src/OrvessaProcessor/MultiPlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/PrePlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/SlotLock.h"
#include "wrapperlib/src/OrvessaProcessor/WorkerThread.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Orvessa::WrapperLib {

class IEngineHostController;
class IPerformanceManager;
struct ParamDescriptor;
class ParameterDescriptors;

// One processor and the settings it was last given; moving leaves the source empty.
struct PluginSlot
{
    PluginSlot() = default;
    PluginSlot(PluginSlot&& other) noexcept;
    PluginSlot& operator=(PluginSlot&& other) noexcept;
    ~PluginSlot();
    void Reset();

    std::unique_ptr<PlugInHandler> mHandler;
    int32_t mProcessorId = -1;
    bool mNeedsBinding = true;
    float mAppliedSampleRate = 0.0f;
    std::optional<int32_t> mAppliedMaxBlockSize;
};

// A value the audio thread reads back from an engine for the editor.
struct ReadBackRecord
{
    uint32_t mParameterIndex = 0;
    uint32_t mEngineParamId = 0;
    bool mIsData = false;
    float mValue = 0.0f;
    // Room for a data value, reserved when the list is built, and the size last read.
    std::vector<unsigned char> mBytes;
    uint32_t mSize = 0;
    int32_t mEngineTextValueCount = 0;
};

struct SlotReadBack
{
    std::vector<ReadBackRecord> mEveryBlock;
    std::vector<ReadBackRecord> mEditorView;
    int32_t mProcessorId = -1;
};

struct SEngineCacheLimits
{
    uint32_t mMinCount = 0;
    uint32_t mMaxCount = 0;
};

class PlugInsManager
{
public:
    static constexpr uint32_t kMaxSlots = 3;
    // "auto" of the engine-cache settings, resolved by the controller before each block.
    static constexpr int32_t kTransitionAuto = 3;

    PlugInsManager();
    ~PlugInsManager();
    PlugInsManager(const PlugInsManager&) = delete;
    PlugInsManager& operator=(const PlugInsManager&) = delete;

    bool Init(IEngineHostController* controller, IPerformanceManager* performanceManager);
    // Loads the engine library of every processor description and puts the main processor in slot 0.
    bool LoadPlugInsFactories();
    // The library file of a processor, instead of the one its description names (a tool's choice).
    void SetLibraryOverride(int32_t processorId, const std::string& path);
    bool SetUpProcessing(float sampleRate, std::optional<int32_t> maxBlockSize);
    bool SetUpPluginSlot(PluginSlot& slot);
    // Makes the slot hold a processor of the id (-1 empties it), from the cache when it can.
    bool PutProcessorInstanceInSlot(PluginSlot& slot, int32_t processorId, uint32_t instrumentId);
    bool CreatePluginInstance(PluginSlot& slot, uint32_t processorId, uint32_t instrumentId, bool initialisationFlag);
    bool CreateParameterPacket(uint32_t slot, const ParamDescriptor& descriptor, ParamPacket& packet, float value);

    // --- slots and their locks ------------------------------------------------------------------
    uint32_t SlotCount() const { return static_cast<uint32_t>(mCurrentSlots.size()); }
    PluginSlot& CurrentSlot(uint32_t slot) { return mCurrentSlots[slot]; }
    PluginSlot& OutgoingSlot(uint32_t slot) { return mOutgoingSlots[slot]; }
    PluginSlot& IncomingSlot(uint32_t slot) { return mIncomingSlots[slot]; }
    SlotLock& BusyLock(uint32_t slot) { return mSlotBusyLocks[slot]; }
    SlotLock& OutgoingBusyLock(uint32_t slot) { return mOutgoingBusyLocks[slot]; }
    // The current handler of a slot; null, logged, for a slot out of range.
    PlugInHandler* GetSlotHandler(uint32_t slot);
    int32_t GetSlotProcessorId(uint32_t slot) const;
    // Retires the slot's outgoing processor once it has faded out.
    void WaitForSlotLock(uint32_t slot);

    // --- engine cache and collector ---------------------------------------------------------------
    void SetEngineCacheLimits(std::unordered_map<int32_t, SEngineCacheLimits> config, uint32_t maxCount);
    void InitEngineCache();
    // Keeps a released processor in the cache (true) or hands it to the collector (false).
    bool AddToCacheOrDestroy(PluginSlot&& slot);
    uint32_t CountEngines(int32_t processorId);
    std::size_t CachedCount() const { return mCacheOrder.size(); }
    // Waits until the collector has freed everything handed to it so far; for tests and shut-down.
    void FlushCollector();
    int32_t mTransitionKind = 0;
    bool mWaitForAsyncLoad = false;

    // --- binding and read-back --------------------------------------------------------------------
    using BindingNotification = std::function<void(int step)>;
    bool BindParameters(uint32_t slot, bool asynchronous, const BindingNotification& notification = {});
    bool BindSlotParameters(uint32_t slot);
    bool InitBindingParamId(uint32_t slot, uint32_t paramId, uint32_t paramIndex, const ParamDescriptor& descriptor,
                            ParameterDescriptors& descriptors);
    // Audio side: refreshes a slot's read-back values; false when it could not (never waits).
    bool FillReadBack(uint32_t slot);
    // Message side: the latest read-back values, valid until the next call.
    const std::vector<SlotReadBack>& TakeReadBackValues();

private:
    class PluginGC;
    struct CacheEntry
    {
        int32_t mProcessorId;
        PluginSlot mSlot;
    };

    bool ReportMissingEngineParam(ParameterDescriptors& descriptors, uint32_t paramIndex, const ParamDescriptor& descriptor,
                                  const PlugInHandler* handler);
    void Dispose(PluginSlot&& slot);
    void InsertInCache(PluginSlot&& slot);
    bool EvictOne();
    SEngineCacheLimits& LimitsOf(int32_t processorId);
    uint32_t ActiveCount() const;
    uint32_t InstrumentOfProcessor(int32_t processorId) const;
    void BuildReadBack(uint32_t slot);
    void ReadBackValue(uint32_t slot, ReadBackRecord& record);

    IEngineHostController* mController = nullptr;
    IPerformanceManager* mPerformanceManager = nullptr;
    float mSampleRate = 44100.0f;
    std::optional<int32_t> mMaxBlockSize;
    bool mPlugInsLoaded = false;
    std::vector<std::unique_ptr<DynamicLibrary>> mLibraries;
    std::map<int32_t, SFactoryPair> mPlugInFactories;
    std::map<int32_t, std::string> mLibraryOverrides;
    std::unique_ptr<PluginGC> mCollector;
    std::unique_ptr<PrePlugInHandler> mPreProcessorHandler;
    std::vector<PluginSlot> mCurrentSlots;
    std::vector<PluginSlot> mOutgoingSlots;
    std::vector<PluginSlot> mIncomingSlots;
    std::list<CacheEntry> mCacheOrder;
    std::unordered_map<int32_t, SEngineCacheLimits> mEngineCacheConfig;
    uint32_t mEngineCacheMaxCount = 0;
    std::array<SlotLock, kMaxSlots> mSlotAudioLocks;
    std::atomic<bool> mReadBackReady { false };
    std::vector<SlotReadBack> mReadBackBack;
    std::vector<SlotReadBack> mReadBackFront;
    std::array<SlotLock, kMaxSlots> mSlotBusyLocks;
    std::array<SlotLock, kMaxSlots> mOutgoingBusyLocks;
};

} // namespace Orvessa::WrapperLib
