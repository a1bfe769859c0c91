#pragma once
// The collector: a worker thread, "PluginGC", that frees the processors the manager retires, in
// batches, so that neither the audio thread nor the user-interface thread waits for it.

#include "basictools/system/SystemUtils.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"

#include <cstring>
#include <vector>

namespace Orvessa::WrapperLib {

class PlugInsManager::PluginGC : public WorkerThread<PlugInsManager::PluginGC>
{
public:
    PluginGC() { mQueue.reserve(10); }
    ~PluginGC() override
    {
        Stop();
        // What came after the last batch is freed here, on the destroying thread.
        std::lock_guard<std::mutex> lock(mQueueLock);
        FreeAll();
    }

    // Queues a processor for freeing and wakes the worker.
    void Dispose(PluginSlot&& slot)
    {
        {
            std::lock_guard<std::mutex> lock(mQueueLock);
            mQueue.push_back(std::move(slot));
        }
        Wake();
    }
    // Returns once everything queued before the call is freed.
    void Flush()
    {
        Wake();
        while (true)
        {
            {
                std::lock_guard<std::mutex> lock(mQueueLock);
                if (mQueue.empty())
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Execute()
    {
        const CTiming timing("PluginGC::Execute ", "timing", CLog::kNotice);
        std::lock_guard<std::mutex> lock(mQueueLock);
        FreeAll();
    }

private:
    void FreeAll()
    {
        while (!mQueue.empty())
            mQueue.pop_back();
    }

    std::mutex mQueueLock;
    std::vector<PluginSlot> mQueue;
};

} // namespace Orvessa::WrapperLib
