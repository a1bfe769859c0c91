// PlugInsManager: the engine cache, its limits and the collector that frees retired processors.

#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"

#include "basictools/logging/CLog.h"
#include "basictools/stlutils/utils.h"
#include "basictools/timing/CTiming.h"
#include "wrapperlib/src/OrvessaProcessor/PluginGC.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace Orvessa::WrapperLib {

void PlugInsManager::SetEngineCacheLimits(std::unordered_map<int32_t, SEngineCacheLimits> config, uint32_t maxCount)
{
    mEngineCacheConfig = std::move(config);
    mEngineCacheMaxCount = maxCount;
}

SEngineCacheLimits& PlugInsManager::LimitsOf(int32_t processorId)
{
    return mEngineCacheConfig[processorId];
}

uint32_t PlugInsManager::ActiveCount() const
{
    uint32_t count = 0;
    for (const std::vector<PluginSlot>* vector : { &mCurrentSlots, &mOutgoingSlots, &mIncomingSlots })
        for (const PluginSlot& slot : *vector)
            count += slot.mHandler != nullptr ? 1 : 0;
    return count;
}

uint32_t PlugInsManager::CountEngines(int32_t processorId)
{
    uint32_t count = 0;
    for (const std::vector<PluginSlot>* vector : { &mCurrentSlots, &mOutgoingSlots, &mIncomingSlots })
        for (const PluginSlot& slot : *vector)
            count += slot.mHandler != nullptr && slot.mProcessorId == processorId ? 1 : 0;
    for (const CacheEntry& entry : mCacheOrder)
        count += entry.mProcessorId == processorId ? 1 : 0;
    return count;
}

void PlugInsManager::Dispose(PluginSlot&& slot)
{
    if (slot.mHandler != nullptr)
        mCollector->Dispose(std::move(slot));
}

void PlugInsManager::FlushCollector()
{
    mCollector->Flush();
}

void PlugInsManager::InsertInCache(PluginSlot&& slot)
{
    if (slot.mHandler != nullptr)
        slot.mHandler->NotifyCacheEnter();
    const int32_t id = slot.mProcessorId;
    mCacheOrder.push_back(CacheEntry { id, std::move(slot) });
}

bool PlugInsManager::EvictOne()
{
    for (auto entry = mCacheOrder.begin(); entry != mCacheOrder.end(); ++entry)
    {
        if (CountEngines(entry->mProcessorId) <= LimitsOf(entry->mProcessorId).mMinCount)
            continue;
        Dispose(std::move(entry->mSlot));
        mCacheOrder.erase(entry);
        return true;
    }
    return false;
}

bool PlugInsManager::AddToCacheOrDestroy(PluginSlot&& slot)
{
    const CTiming timing("AddToCacheOrDestroy " + (slot.mHandler != nullptr ? slot.mHandler->GetName() : std::string("Unknown")),
                         "timing", CLog::kNotice);
    const int32_t id = slot.mProcessorId;
    const uint32_t sameKind = CountEngines(id);
    const uint32_t total = ActiveCount() + static_cast<uint32_t>(mCacheOrder.size());
    const ProcessorDescriptor main = ProcessorDescriptors::GetInstance()->FindMain();
    if (main.mProcessorId < 0)
        CLog::GetInstance()->LogMessage("description", CLog::kError, "ProcessorDescriptors: main processor not found.");
    const bool isMain = id == main.mProcessorId;
    if (!isMain && (mEngineCacheMaxCount == 0 || sameKind >= LimitsOf(id).mMaxCount))
    {
        Dispose(std::move(slot));
        return false;
    }
    if (total < mEngineCacheMaxCount)
    {
        InsertInCache(std::move(slot));
        return true;
    }
    if (!EvictOne() && !isMain)
    {
        Dispose(std::move(slot));
        return false;
    }
    // The main processor's engine is always kept, even beyond the limit.
    InsertInCache(std::move(slot));
    return true;
}

uint32_t PlugInsManager::InstrumentOfProcessor(int32_t processorId) const
{
    const ProcessorDescriptor descriptor = ProcessorDescriptors::GetInstance()->Get(processorId);
    if (descriptor.mProcessorId < 0)
        CLog::GetInstance()->LogMessage("description", CLog::kError, "parameter not found");
    if (descriptor.mIsMain)
        return kTarsynInstrumentId;
    std::vector<std::string> parts;
    SplitString(descriptor.mLibraryPath, parts, "/");
    for (const std::string& part : parts)
        if (const uint32_t id = GetInstrumentIdFromName(part); id != 0)
            return id;
    return 0;
}

void PlugInsManager::InitEngineCache()
{
    const uint32_t max = mEngineCacheMaxCount;
    if (max == 0)
    {
        mCacheOrder.clear();
        return;
    }
    for (auto& [id, limits] : mEngineCacheConfig)
    {
        limits.mMinCount = std::min(limits.mMinCount, limits.mMaxCount);
        uint32_t active = 0;
        for (const PluginSlot& slot : mCurrentSlots)
            active += slot.mHandler != nullptr && slot.mProcessorId == id ? 1 : 0;
        uint32_t cached = 0;
        for (const CacheEntry& entry : mCacheOrder)
            cached += entry.mProcessorId == id ? 1 : 0;
        for (auto entry = mCacheOrder.begin(); entry != mCacheOrder.end() && cached > 0 && active + cached > limits.mMaxCount;)
        {
            if (entry->mProcessorId != id)
            {
                ++entry;
                continue;
            }
            Dispose(std::move(entry->mSlot));
            entry = mCacheOrder.erase(entry);
            --cached;
        }
    }
    uint32_t active = 0;
    for (const PluginSlot& slot : mCurrentSlots)
        active += slot.mHandler != nullptr ? 1 : 0;
    while (!mCacheOrder.empty() && max < mCacheOrder.size() + active)
    {
        Dispose(std::move(mCacheOrder.front().mSlot));
        mCacheOrder.pop_front();
    }

    CLog::GetInstance()->LogMessage("init", CLog::kNotice, "Initializing audio engine cache...");
    std::list<PluginSlot> prepared;
    std::vector<std::pair<PluginSlot*, int32_t>> jobs;
    std::size_t cachedNow = mCacheOrder.size();
    for (auto& [id, limits] : mEngineCacheConfig)
    {
        limits.mMinCount = std::min(limits.mMinCount, limits.mMaxCount);
        const int64_t wanted = std::max<int64_t>(0, int64_t(limits.mMinCount) - CountEngines(id));
        const int64_t budget = std::max<int64_t>(0, int64_t(max) - int64_t(cachedNow + active));
        const int64_t count = std::min(budget, wanted);
        for (int64_t k = 0; k < count; ++k)
        {
            prepared.emplace_back();
            jobs.emplace_back(&prepared.back(), id);
        }
        cachedNow += static_cast<std::size_t>(count);
    }
    {
        const CTiming timing("Create " + std::to_string(jobs.size()) + " engines in cache", "timing", CLog::kNotice);
        boost::asio::thread_pool pool(4);
        for (const auto& [slot, id] : jobs)
        {
            const uint32_t instrument = InstrumentOfProcessor(id);
            const std::string name = ProcessorDescriptors::GetInstance()->Get(id).mInstanceName;
            boost::asio::post(pool, [this, slot = slot, id = id, instrument, name] {
                if (!CreatePluginInstance(*slot, static_cast<uint32_t>(id), instrument, false))
                    CLog::GetInstance()->LogMessage("init", CLog::kError, "Failed to create processor for ", name);
            });
        }
        pool.join();
    }
    for (PluginSlot& slot : prepared)
        if (slot.mHandler != nullptr && slot.mHandler->IsInitialised())
            InsertInCache(std::move(slot));
}

} // namespace Orvessa::WrapperLib
