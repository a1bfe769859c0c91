#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/DeferredLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/resources/Resources.h"
#include "basictools/timing/CTiming.h"
#include "wrapperlib/src/OrvessaProcessor/IEngineHostController.h"
#include "wrapperlib/src/OrvessaProcessor/PluginGC.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

namespace Orvessa::WrapperLib {

using LogText::Log;

PluginSlot::PluginSlot(PluginSlot&& other) noexcept
{
    *this = std::move(other);
}

PluginSlot& PluginSlot::operator=(PluginSlot&& other) noexcept
{
    if (this == &other)
        return *this;
    mHandler = std::move(other.mHandler);
    mProcessorId = other.mProcessorId;
    mNeedsBinding = other.mNeedsBinding;
    mAppliedSampleRate = other.mAppliedSampleRate;
    mAppliedMaxBlockSize = other.mAppliedMaxBlockSize;
    other.mProcessorId = -1;
    other.mNeedsBinding = true;
    other.mAppliedSampleRate = 0.0f;
    other.mAppliedMaxBlockSize.reset();
    return *this;
}

PluginSlot::~PluginSlot() = default;

void PluginSlot::Reset()
{
    mHandler.reset();
    mProcessorId = -1;
    mNeedsBinding = true;
    mAppliedSampleRate = 0.0f;
    mAppliedMaxBlockSize.reset();
}

PlugInsManager::PlugInsManager() : mCollector(std::make_unique<PluginGC>())
{
    mCollector->Start("PluginGC");
}

PlugInsManager::~PlugInsManager()
{
    // Every processor before its factory, every factory before its library.
    while (!mCacheOrder.empty())
        mCacheOrder.pop_front();
    mCollector.reset();
    mIncomingSlots.clear();
    mOutgoingSlots.clear();
    mCurrentSlots.clear();
    mPreProcessorHandler.reset();
    for (auto& [id, pair] : mPlugInFactories)
    {
        delete pair.mPreProcessorFactory;
        delete pair.mProcessorFactory;
    }
    mPlugInFactories.clear();
    mLibraries.clear();
}

bool PlugInsManager::Init(IEngineHostController* controller, IPerformanceManager* performanceManager)
{
    mController = controller;
    mPerformanceManager = performanceManager;
    mPlugInsLoaded = false;
    const std::vector<ProcessorDescriptor> descriptors = ProcessorDescriptors::GetInstance()->GetAll();
    const std::size_t slots = descriptors.size() == 1 ? 1 : kMaxSlots;
    for (std::vector<PluginSlot>* vector : { &mCurrentSlots, &mOutgoingSlots, &mIncomingSlots })
    {
        vector->resize(slots);
        for (PluginSlot& slot : *vector)
            slot.Reset();
    }
    mReadBackBack.assign(slots, SlotReadBack {});
    mReadBackFront.assign(slots, SlotReadBack {});
    for (std::size_t i = 0; i < kMaxSlots; ++i)
    {
        mSlotBusyLocks[i].mWord.exchange(0);
        mSlotAudioLocks[i].mWord.exchange(0);
    }
    for (std::size_t i = 0; i < descriptors.size(); ++i)
    {
        const ProcessorDescriptor& d = descriptors[i];
        if (d.mInstanceName.empty() || d.mProcessorId != static_cast<int32_t>(i))
        {
            Log("description", CLog::kError, "one of the processor is bad");
            return false;
        }
        if (mPlugInFactories.count(static_cast<int32_t>(i)) != 0)
        {
            std::string dump;
            for (std::size_t j = 0; j < descriptors.size(); ++j)
                dump += "ProcessorDescriptor idx" + std::to_string(j) + " Type:" + descriptors[j].mLibraryPath
                    + " Name:" + descriptors[j].mInstanceName + " Id:" + std::to_string(descriptors[j].mProcessorId) + "\n";
            Log("description", CLog::kError, "twice the same ", LogText::Value("desc.mProcessorId", i),
                LogText::Value("desc.mProcessorInstanceName", d.mInstanceName), " ProcessorDescriptor state:\n ", dump);
            return false;
        }
    }
    return true;
}

void PlugInsManager::SetLibraryOverride(int32_t processorId, const std::string& path)
{
    mLibraryOverrides[processorId] = path;
}

bool PlugInsManager::LoadPlugInsFactories()
{
    if (mPlugInsLoaded)
    {
        Log("internal", CLog::kError, "Plugins already loaded, no need to reload");
        return true;
    }
    const std::vector<ProcessorDescriptor> descriptors = ProcessorDescriptors::GetInstance()->GetAll();
    mLibraries.resize(descriptors.size());
    bool result = true;
    for (std::size_t i = 0; i < descriptors.size(); ++i)
    {
        const ProcessorDescriptor& d = descriptors[i];
        const int32_t id = static_cast<int32_t>(i);
        // The library comes from the product's folders only, never from the working directory.
        std::string found;
        bool located = false;
        if (const auto override = mLibraryOverrides.find(id); override != mLibraryOverrides.end())
        {
            found = override->second;
            located = true;
        }
        else if (!d.mLibraryPath.empty())
        {
            located = Resources::GetInstance()->FindFile(d.mLibraryPath, found);
            if (!located && d.mLibraryPath.rfind("./", 0) == 0)
                located = Resources::GetInstance()->FindFile(d.mLibraryPath.substr(2), found);
        }
        bool loaded = false;
        if (located)
        {
            Log("process", CLog::kNotice, "Loading PlugIn ", found, "...");
            mLibraries[i] = std::make_unique<DynamicLibrary>();
            try
            {
                const SFactoryPair pair = PlugInHandler::LoadLibrary(*mLibraries[i], found);
                if (const auto old = mPlugInFactories.find(id); old != mPlugInFactories.end())
                {
                    delete old->second.mPreProcessorFactory;
                    delete old->second.mProcessorFactory;
                }
                mPlugInFactories[id] = pair;
                loaded = pair.mProcessorFactory != nullptr;
            }
            catch (...)
            {
                Log("process", CLog::kError, "ERROR : exception caught");
            }
        }
        else
        {
            Log("process", CLog::kError, "unable to find lib: ", d.mLibraryPath);
        }
        if (loaded && d.mIsMain)
            result = PutProcessorInstanceInSlot(mCurrentSlots[0], id, kTarsynInstrumentId) && result;
        if (!loaded)
        {
            Log("internal", CLog::kError, "could not load the engine ", LogText::Value("processor_name.c_str()", d.mInstanceName));
            result = false;
        }
    }
    mPlugInsLoaded = true;
    InitEngineCache();
    return result;
}

bool PlugInsManager::SetUpProcessing(float sampleRate, std::optional<int32_t> maxBlockSize)
{
    mSampleRate = sampleRate;
    mMaxBlockSize = maxBlockSize;
    for (std::vector<PluginSlot>* vector : { &mCurrentSlots, &mOutgoingSlots, &mIncomingSlots })
        for (PluginSlot& slot : *vector)
            SetUpPluginSlot(slot);
    for (std::vector<PluginSlot>* vector : { &mCurrentSlots, &mOutgoingSlots, &mIncomingSlots })
        for (PluginSlot& slot : *vector)
            if (slot.mHandler != nullptr)
                slot.mHandler->ResetBuffers();
    return true;
}

bool PlugInsManager::SetUpPluginSlot(PluginSlot& slot)
{
    if (slot.mHandler == nullptr)
    {
        slot.mAppliedSampleRate = 0.0f;
        slot.mAppliedMaxBlockSize.reset();
        return true;
    }
    bool result = true;
    if (slot.mAppliedSampleRate != mSampleRate)
    {
        if (slot.mHandler->SetUpProcessing(&mSampleRate))
        {
            slot.mAppliedSampleRate = mSampleRate;
        }
        else
        {
            Log("init", CLog::kError, "error when setting processor::setup on plug in handler ", slot.mHandler->GetName(), " ",
                LogText::Location(__FILE__, __LINE__, "SetUpPluginSlot"));
            slot.mAppliedSampleRate = 0.0f;
            result = false;
        }
    }
    if (slot.mAppliedMaxBlockSize != mMaxBlockSize)
    {
        const std::optional<uint32_t> size = mMaxBlockSize ? std::optional<uint32_t>(static_cast<uint32_t>(*mMaxBlockSize)) : std::nullopt;
        if (slot.mHandler->SetMaxBlockSize(size))
        {
            slot.mAppliedMaxBlockSize = mMaxBlockSize;
        }
        else
        {
            Log("init", CLog::kError, "error when setting processor::setup on plug in handler ", slot.mHandler->GetName(), " ",
                LogText::Location(__FILE__, __LINE__, "SetUpPluginSlot"));
            slot.mAppliedMaxBlockSize.reset();
            result = false;
        }
    }
    return result;
}

bool PlugInsManager::PutProcessorInstanceInSlot(PluginSlot& slot, int32_t processorId, uint32_t instrumentId)
{
    const CTiming timing("PutProcessorInstanceInSlot " + GetInstrumentName(instrumentId), "timing", CLog::kInfo);
    if (mController == nullptr)
        return false;
    if (slot.mHandler != nullptr)
    {
        if (slot.mProcessorId == processorId)
            return SetUpPluginSlot(slot);
        PluginSlot released = std::move(slot);
        AddToCacheOrDestroy(std::move(released));
    }
    if (processorId == -1)
    {
        slot.mProcessorId = -1;
        return true;
    }
    for (auto entry = mCacheOrder.begin(); entry != mCacheOrder.end(); ++entry)
    {
        if (entry->mProcessorId != processorId || entry->mSlot.mHandler == nullptr)
            continue;
        slot = std::move(entry->mSlot);
        mCacheOrder.erase(entry);
        if (slot.mHandler->GetInterfaceLevel() > 5)
            slot.mHandler->NotifyCacheLeave();
        return SetUpPluginSlot(slot);
    }
    if (ActiveCount() + mCacheOrder.size() >= mEngineCacheMaxCount)
        EvictOne();
    return CreatePluginInstance(slot, static_cast<uint32_t>(processorId), instrumentId, instrumentId == 16);
}

bool PlugInsManager::CreatePluginInstance(PluginSlot& slot, uint32_t processorId, uint32_t instrumentId, bool initialisationFlag)
{
    slot.Reset();
    slot.mProcessorId = static_cast<int32_t>(processorId);
    const auto found = mPlugInFactories.find(static_cast<int32_t>(processorId));
    if (found == mPlugInFactories.end())
    {
        Log("process", CLog::kError, "invalid processorid ", processorId, " for mPlugInFactories");
        return false;
    }
    if (found->second.mProcessorFactory == nullptr)
    {
        Log("process", CLog::kError, "invalid handler ", processorId, " for mPlugInFactories");
        return false;
    }
    const std::string name(found->second.mProcessorFactory->name,
                           strnlen(found->second.mProcessorFactory->name, Processor::kFactoryStringSize));
    {
        // The cache builds engines on several threads; the shared pre-processor is made once.
        static std::mutex creation;
        const std::lock_guard<std::mutex> lock(creation);
        slot.mHandler = CreateProcessorHandler(name, static_cast<int32_t>(instrumentId), found->second, mPreProcessorHandler,
                                               mPerformanceManager);
    }
    bool initialised = false;
    try
    {
        initialised = slot.mHandler->Initialize(initialisationFlag);
    }
    catch (const std::exception& error)
    {
        Log("internal", CLog::kError, error.what());
    }
    if (!initialised)
    {
        Log("internal", CLog::kError, "could not init the engine ", name);
        return false;
    }
    slot.mNeedsBinding = true;
    return SetUpPluginSlot(slot);
}

bool PlugInsManager::CreateParameterPacket(uint32_t slot, const ParamDescriptor& descriptor, ParamPacket& packet, float value)
{
    if (slot >= SlotCount() || mCurrentSlots[slot].mHandler == nullptr)
        return false;
    return mCurrentSlots[slot].mHandler->CreateParameterPacket(descriptor, packet, value);
}

PlugInHandler* PlugInsManager::GetSlotHandler(uint32_t slot)
{
    if (slot >= SlotCount())
    {
        DeferredLog::Post("process", CLog::kError, "invalid processor slot id");
        return nullptr;
    }
    return mCurrentSlots[slot].mHandler.get();
}

int32_t PlugInsManager::GetSlotProcessorId(uint32_t slot) const
{
    return slot < mCurrentSlots.size() ? mCurrentSlots[slot].mProcessorId : -1;
}

void PlugInsManager::WaitForSlotLock(uint32_t slot)
{
    if (slot >= SlotCount())
        return;
    const ScopedSlotLock lock(mOutgoingBusyLocks[slot]);
    if (mOutgoingSlots[slot].mHandler != nullptr)
    {
        PluginSlot released = std::move(mOutgoingSlots[slot]);
        AddToCacheOrDestroy(std::move(released));
    }
}

} // namespace Orvessa::WrapperLib
