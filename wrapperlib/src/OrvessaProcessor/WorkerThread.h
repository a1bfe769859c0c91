#pragma once
// A thread that sleeps until woken and then does its owner's work (Derived::Execute). A wake-up
// that comes with the stop request still runs the work once; the work sees the request itself.
// Derived classes stop it in their own destructor, before their members go.

#include "basictools/system/SystemUtils.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace Orvessa::WrapperLib {

template <typename Derived>
class WorkerThread
{
public:
    WorkerThread() = default;
    virtual ~WorkerThread() { Stop(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Start(const char* name);
    void Stop();
    void Wake();

protected:
    std::thread mThread;
    std::atomic<bool> mStopRequest { false };
    std::mutex mWorkerLock;
    std::condition_variable mCondition;
    bool mWake = false;
};

template <typename Derived>
void WorkerThread<Derived>::Start(const char* name)
{
    Stop();
    mStopRequest.store(false);
    mThread = std::thread([this, name] {
        SetCurrentThreadName(name, std::strlen(name));
        std::unique_lock<std::mutex> lock(mWorkerLock);
        while (!mStopRequest.load())
        {
            mCondition.wait(lock, [this] { return mWake; });
            mWake = false;
            lock.unlock();
            static_cast<Derived*>(this)->Execute();
            lock.lock();
        }
    });
}

template <typename Derived>
void WorkerThread<Derived>::Stop()
{
    if (!mThread.joinable())
        return;
    mStopRequest.store(true);
    Wake();
    mThread.join();
}

template <typename Derived>
void WorkerThread<Derived>::Wake()
{
    {
        std::lock_guard<std::mutex> lock(mWorkerLock);
        mWake = true;
    }
    mCondition.notify_one();
}

} // namespace Orvessa::WrapperLib
