#include "platform/MtsClient.h"

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <utility>

namespace Orvessa::Platform {

namespace {

constexpr int kNoteCount = 128;
constexpr int kChannelCount = 16;
constexpr double kHighestUsableFrequency = 100000.0;

struct Registry
{
    std::mutex mutex;
    std::string pathOverride;
    // Libraries in use, by path: a second client of the same path shares the first's handle.
    std::map<std::string, std::weak_ptr<const MtsClientLibrary>> loaded;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

template <typename Function>
void LookUp(void* handle, const char* name, Function& entry)
{
    entry = reinterpret_cast<Function>(::dlsym(handle, name));
}

} // namespace

std::string MtsLibraryPath()
{
    {
        Registry& registry = GetRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        if (!registry.pathOverride.empty())
            return registry.pathOverride;
    }
    const char* variable = std::getenv(kMtsLibraryPathVariable);
    if (variable != nullptr && variable[0] == '/')
        return variable;
    return kMtsLibraryDefaultPath;
}

bool SetMtsLibraryPath(const std::string& path)
{
    if (!path.empty() && !IsAbsolute(path))
        return false;
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.pathOverride = path;
    return true;
}

MtsClientLibrary::MtsClientLibrary(void* handle, std::string path)
    : mHandle(handle)
    , mPath(std::move(path))
{
    LookUp(mHandle, "MTS_RegisterClient", mEntries.registerClient);
    LookUp(mHandle, "MTS_DeregisterClient", mEntries.deregisterClient);
    LookUp(mHandle, "MTS_HasMaster", mEntries.hasMaster);
    LookUp(mHandle, "MTS_ShouldFilterNote", mEntries.shouldFilterNote);
    LookUp(mHandle, "MTS_ShouldFilterNoteMultiChannel", mEntries.shouldFilterNoteMultiChannel);
    LookUp(mHandle, "MTS_GetTuningTable", mEntries.getTuningTable);
    LookUp(mHandle, "MTS_GetMultiChannelTuningTable", mEntries.getMultiChannelTuningTable);
    LookUp(mHandle, "MTS_UseMultiChannelTuning", mEntries.useMultiChannelTuning);
    LookUp(mHandle, "MTS_GetScaleName", mEntries.getScaleName);
    ::dlerror(); // missing entries are expected; leave no loader text behind
}

MtsClientLibrary::~MtsClientLibrary()
{
    ::dlclose(mHandle);
}

std::shared_ptr<const MtsClientLibrary> MtsClientLibrary::Acquire(const std::string& path, std::string* error)
{
    if (!IsAbsolute(path))
    {
        if (error != nullptr)
            *error = "refused a relative library path \"" + path + "\"";
        return nullptr;
    }
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (auto shared = registry.loaded[path].lock())
        return shared;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = ::dlerror();
        if (error != nullptr)
            *error = reason != nullptr ? reason : "cannot load \"" + path + "\"";
        registry.loaded.erase(path);
        return nullptr;
    }
    std::shared_ptr<const MtsClientLibrary> library(new MtsClientLibrary(handle, path));
    registry.loaded[path] = library;
    return library;
}

MtsClient::MtsClient()
{
    mLibrary = MtsClientLibrary::Acquire(MtsLibraryPath(), &mLoadError);
    Register();
}

MtsClient::MtsClient(std::shared_ptr<const MtsClientLibrary> library)
    : mLibrary(std::move(library))
{
    if (mLibrary == nullptr)
        mLoadError = "no library";
    Register();
}

void MtsClient::Register()
{
    if (mLibrary == nullptr)
        return;
    mLoadError.clear();
    mEntries = mLibrary->Entries();
    if (mEntries.registerClient != nullptr)
        mEntries.registerClient();
}

MtsClient::~MtsClient()
{
    if (mEntries.deregisterClient != nullptr)
        mEntries.deregisterClient();
}

bool MtsClient::HasMaster() const
{
    return mEntries.hasMaster != nullptr && mEntries.hasMaster();
}

bool MtsClient::HasTuningTable() const
{
    return mEntries.getTuningTable != nullptr;
}

bool MtsClient::UsesMultiChannelTuning(int channel) const
{
    return channel >= 0 && channel < kChannelCount && mEntries.useMultiChannelTuning != nullptr
        && mEntries.useMultiChannelTuning(channel);
}

bool MtsClient::ShouldFilterNote(int note, int channel) const
{
    if (UsesMultiChannelTuning(channel))
        return mEntries.shouldFilterNoteMultiChannel != nullptr && mEntries.shouldFilterNoteMultiChannel(note, channel);
    return mEntries.shouldFilterNote != nullptr && mEntries.shouldFilterNote(note, channel);
}

const double* MtsClient::TableFor(int channel) const
{
    if (UsesMultiChannelTuning(channel) && mEntries.getMultiChannelTuningTable != nullptr)
    {
        if (const double* table = mEntries.getMultiChannelTuningTable(channel))
            return table;
    }
    return mEntries.getTuningTable != nullptr ? mEntries.getTuningTable() : nullptr;
}

double MtsClient::GetNoteFrequency(int note, int channel) const
{
    const double tempered = EqualTemperedFrequency(note);
    if (note < 0 || note >= kNoteCount)
        return tempered;
    const double* table = TableFor(channel);
    if (table == nullptr)
        return tempered;
    const double hertz = table[note];
    return IsUsableFrequency(hertz) ? hertz : tempered;
}

std::string MtsClient::GetScaleName() const
{
    const char* name = mEntries.getScaleName != nullptr ? mEntries.getScaleName() : nullptr;
    return name != nullptr ? name : std::string();
}

double MtsClient::EqualTemperedFrequency(int note)
{
    return 440.0 * std::exp2((note - 69) / 12.0);
}

bool MtsClient::IsUsableFrequency(double hertz)
{
    // NaN fails both comparisons.
    return hertz > 0.0 && hertz <= kHighestUsableFrequency;
}

} // namespace Orvessa::Platform
