#include "wrapperlib/src/VST3/PluginMessageThread.h"

#include "platform/ThreadName.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace juce {
// The Linux message queue's dispatcher, which JUCE defines but declares in no header.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Orvessa::WrapperLib::PluginMessageThread {

namespace {

std::mutex gMutex;
std::condition_variable gChanged;
bool gEnabled = false;
int gUsers = 0;
std::thread gThread;
std::thread::id gThreadId;
bool gReady = false;
// Read by the loop between messages; set by a message so that the loop wakes to see it.
bool gStop = false;
// The last user went: the thread ends (or has ended) and waits to be joined.
bool gStopping = false;

void Run()
{
    Platform::SetCurrentThreadName("Tarsyn messages");
    {
        juce::ScopedJuceInitialiser_GUI framework;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        {
            std::lock_guard<std::mutex> lock(gMutex);
            gReady = true;
        }
        gChanged.notify_all();
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(gMutex);
                if (gStop)
                    break;
            }
            juce::dispatchNextMessageOnSystemQueue(false);
        }
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gReady = false;
}

// Joins a thread that was asked to stop, unless called on it; the caller holds no lock.
void JoinStopped()
{
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gStopping || !gThread.joinable() || std::this_thread::get_id() == gThreadId)
            return;
        finished = std::move(gThread);
    }
    finished.join();
    std::lock_guard<std::mutex> lock(gMutex);
    gStopping = false;
    gStop = false;
    gThreadId = {};
}

} // namespace

void Enable(bool enabled)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gEnabled = enabled;
}

bool IsEnabled()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gEnabled;
}

void Acquire()
{
    JoinStopped();
    std::unique_lock<std::mutex> lock(gMutex);
    if (gUsers++ > 0 || !gEnabled)
        return;
    gReady = false;
    gStop = false;
    gStopping = false;
    gThread = std::thread(Run);
    gThreadId = gThread.get_id();
    gChanged.wait(lock, [] { return gReady; });
}

void Release()
{
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gUsers == 0 || --gUsers > 0 || !gThread.joinable())
            return;
        gStopping = true;
    }
    juce::MessageManager::callAsync([] {
        std::lock_guard<std::mutex> lock(gMutex);
        gStop = true;
    });
    JoinStopped();
}

bool IsRunning()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gReady && !gStopping;
}

bool IsThisTheMessageThread()
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gReady && std::this_thread::get_id() == gThreadId;
}

void Call(const std::function<void()>& work)
{
    if (!IsRunning() || IsThisTheMessageThread())
    {
        work();
        return;
    }
    juce::MessageManager::getInstance()->callFunctionOnMessageThread(
        [](void* data) -> void* {
            (*static_cast<const std::function<void()>*>(data))();
            return nullptr;
        },
        const_cast<std::function<void()>*>(&work));
    // The work may have let the last user go; its thread has then ended.
    JoinStopped();
}

} // namespace Orvessa::WrapperLib::PluginMessageThread
