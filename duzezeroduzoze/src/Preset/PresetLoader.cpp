#include "duzezeroduzoze/src/Preset/PresetLoader.h"

#include "duzezeroduzoze/src/Preset/IPresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetCompare.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/Preset/PresetMigration.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetNameRules.h"

#include <chrono>
#include <filesystem>

namespace Orvessa::DuzeZeroduzOze {

PresetLoader::PresetLoader(IPresetManager& manager) : mManager(manager)
{
}

PresetLoader::~PresetLoader() = default;

void PresetLoader::SetCurrentRequest(const PresetToLoadInfo& request)
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    mCurrentRequest = request;
}

PresetLoader::PresetToLoadInfo PresetLoader::GetCurrentRequest() const
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    return mCurrentRequest;
}

void PresetLoader::ResetCurrentRequest()
{
    SetCurrentRequest(PresetToLoadInfo());
}

std::string PresetLoader::GetLastSlot0Path() const
{
    std::lock_guard<std::mutex> lock(mRequestMutex);
    return mLastSlot0Path;
}

int PresetLoader::RequestLoad(const PresetToLoadInfo& request)
{
    PresetData preset;
    const int status = InitPresetToLoad(request, preset, true);
    if (status == kStatusReady)
        LoadAndNotify(GetCurrentRequest(), preset);
    else
        // Nothing was loaded: the undo step opened for it must not keep the history from recording.
        mManager.CancelPresetUndo();
    return status;
}

int PresetLoader::LoadNow(PresetData& preset, const PresetToLoadInfo& request)
{
    return mManager.Load(preset, request) ? 0 : 1;
}

int PresetLoader::InitPresetToLoad(const PresetToLoadInfo& request, PresetData& preset, bool notify)
{
    mRequestMark.store(false);
    SetCurrentRequest(request);
    mRequestMark.store(true);
    if (notify)
        mManager.BeginPresetUndo(static_cast<int>(request.mSlot));
    std::error_code error;
    if (!std::filesystem::exists(request.mPath, error))
    {
        ORV_PRESET_LOG(CLog::kError, "Error preset file does not exist at path: ", request.mPath);
        return kStatusNotFound;
    }
    if (!ReadPresetFile(request.mPath, preset, request.mReadFlags))
        return kStatusNotFound;
    // The reader migrates when asked to; a preset is never migrated twice.
    if ((request.mReadFlags & kReadMigrate) == 0)
        MigratePresetData(preset);
    return kStatusReady;
}

bool PresetLoader::LoadAndNotify(const PresetToLoadInfo& request, PresetData& preset)
{
    if (preset.mId.mName.empty() || preset.mId.mBankName.empty() || (request.mSlot == 0 && request.mPath.empty()))
        return false;
    if (request.mSlot == 0)
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        mLastSlot0Path = request.mPath;
    }
    CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kInfo, "Load preset ", DescribePresetDataWithSlots(preset));
    const bool loaded = mManager.Load(preset, request);
    mRequestMark.store(false);
    if (request.mMode != 0)
        return loaded;
    if (request.mMarkEdited)
    {
        mManager.SetEdited(true);
        mManager.NotifyPresetChanged();
    }
    mManager.GetPresetBrowserController().OnLoadFinished(request.mSlot != 0);
    return loaded;
}

bool PresetLoader::LoadPreset(PresetData& preset, int slot, IPresetParamWrapper& wrapper, bool stateRestore, int mode)
{
    if (stateRestore)
        wrapper.SelectStateParams();
    else
        wrapper.SelectPresetParams();
    if (preset.mId.mName.empty() || preset.mId.mBankName.empty())
    {
        CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kError,
                                        "can not load a preset that has no bank nor preset name : ",
                                        PresetIdToDebugString(preset.mId));
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool applied = wrapper.ApplyPresetToSlot(preset, slot, mode);
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    CLog::GetInstance()->LogMessage("timing", CLog::kInfo, "PresetLoader::LoadPreset ", PresetIdToDebugString(preset.mId),
                                    " : ", elapsed, " ms");
    return applied;
}

} // namespace Orvessa::DuzeZeroduzOze
