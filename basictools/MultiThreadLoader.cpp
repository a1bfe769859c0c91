#include "basictools/MultiThreadLoader.h"

#include "basictools/logging/CLog.h"

#include <exception>
#include <map>
#include <mutex>

namespace Orvessa {

namespace {

struct LoadEntry
{
    std::mutex mutex;
    int32_t status = 0;
};

// Shared by every loader of the process; built on first use so that loaders used by
// static initialisers of other files find it ready.
struct LoadRegistry
{
    std::mutex mapMutex;
    std::map<std::string, LoadEntry> entries;
};

LoadRegistry& Registry()
{
    static LoadRegistry registry;
    return registry;
}

} // namespace

MultiThreadLoader::~MultiThreadLoader() = default;

int32_t MultiThreadLoader::Load(const std::string& name, void* argument)
{
    LoadRegistry& registry = Registry();
    std::unique_lock<std::mutex> entryLock;
    LoadEntry* entry = nullptr;
    {
        std::lock_guard<std::mutex> mapLock(registry.mapMutex);
        entry = &registry.entries[name];
        entryLock = std::unique_lock<std::mutex>(entry->mutex);
    }

    if (entry->status != 0 && !IsItemGone())
        return entry->status;

    currentName = name;
    try
    {
        entry->status = LoadItem(argument);
    }
    catch (const std::exception& error)
    {
        CLog::GetInstance()->LogMessage("description", CLog::kError, "[XML] Error on parse file ", name, " : ",
                                        error.what());
        entry->status = 2;
    }
    catch (...)
    {
        CLog::GetInstance()->LogMessage("description", CLog::kError, "[XML] Error on parse file ", name);
        entry->status = 2;
    }
    return entry->status;
}

} // namespace Orvessa
