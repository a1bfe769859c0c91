#pragma once
// The preset loader owned by a preset manager: it takes load requests, reads the requested preset
// file and has the manager load it. This base loads on the caller's thread; the product's loader
// (a worker of its own) derives from it.

#include "duzezeroduzoze/src/Preset/PresetData.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace Orvessa::DuzeZeroduzOze {

class IPresetManager;
class IPresetParamWrapper;

class PresetLoader
{
public:
    struct PresetToLoadInfo
    {
        std::string mPath;
        // 0 the whole preset or main instrument, 1 and 2 the slots of a multi-slot preset.
        uint32_t mSlot = 0;
        uint32_t mReserved = 0;
        // Read flags of the preset-file reader: 1 the file-system check, 2 the migration.
        int32_t mReadFlags = 1;
        bool mMarkEdited = false;
        // 0 synchronous, anything else asynchronous.
        int32_t mMode = 0;
    };

    // Load statuses shown by the toolbar.
    static constexpr int kStatusReady = 0;
    static constexpr int kStatusNotFound = 1;
    static constexpr int kStatusFailed = 2;

    explicit PresetLoader(IPresetManager& manager);
    virtual ~PresetLoader();
    PresetLoader(const PresetLoader&) = delete;
    PresetLoader& operator=(const PresetLoader&) = delete;

    // Prepares the request and loads it on the calling thread; the status of the preparation.
    virtual int RequestLoad(const PresetToLoadInfo& request);
    // The manager's load of `preset`: 0 done, 1 failed.
    virtual int LoadNow(PresetData& preset, const PresetToLoadInfo& request);
    virtual void Stop() {}
    virtual bool IsLoading() const { return false; }

    // Makes `request` the current one (opening the manager's undo step when `notify`) and reads
    // its file into `preset`, brought up to date: 0 ready, 1 the file does not exist or cannot be
    // read.
    int InitPresetToLoad(const PresetToLoadInfo& request, PresetData& preset, bool notify);
    // Has the manager load a prepared preset; false for a preset without name or pack.
    bool LoadAndNotify(const PresetToLoadInfo& request, PresetData& preset);
    // Applies `preset` to the slot through the wrapper, in its state-restore or preset-load selection.
    static bool LoadPreset(PresetData& preset, int slot, IPresetParamWrapper& wrapper, bool stateRestore, int mode);

    // The request being loaded now; readers on other threads get a copy.
    PresetToLoadInfo GetCurrentRequest() const;
    void ResetCurrentRequest();
    bool IsRequestMarked() const { return mRequestMark.load(); }
    void ClearRequestMark() { mRequestMark.store(false); }
    std::string GetLastSlot0Path() const;

protected:
    IPresetManager& mManager;

private:
    void SetCurrentRequest(const PresetToLoadInfo& request);

    mutable std::mutex mRequestMutex;
    PresetToLoadInfo mCurrentRequest;
    std::string mLastSlot0Path;
    // True while the current request is complete.
    std::atomic<bool> mRequestMark { false };
};

} // namespace Orvessa::DuzeZeroduzOze
