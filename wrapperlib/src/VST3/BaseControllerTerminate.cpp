// terminate: undoes initialize in an order that keeps the preset machinery and the editor from
// touching what is already gone, and leaves the controller ready for another initialize.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "duzezeroduzoze/src/Preset/AsyncPresetLoader.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"

#include <chrono>
#include <exception>
#include <thread>

namespace Orvessa::WrapperLib {

using namespace Steinberg;
using LogText::Log;

namespace {

// A swap the message thread never finishes must not hold the host's thread for good.
constexpr auto kSwapWaitStep = std::chrono::milliseconds(50);
constexpr int kSwapWaitSteps = 40;

template <typename Block>
bool RunProtected(Block&& block)
{
    try
    {
        block();
        return true;
    }
    catch (const std::exception& error)
    {
        Log("internal", CLog::kError, "could not terminate with exception : ", error.what());
    }
    catch (...)
    {
        Log("internal", CLog::kError, "could not terminate");
    }
    return false;
}

} // namespace

void BaseController::WaitForEngineSwaps()
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        const std::atomic<int32_t>& state = mEngineSwapState[slot];
        int steps = 0;
        while (state.load() == 1 && steps++ < kSwapWaitSteps)
            std::this_thread::sleep_for(kSwapWaitStep);
        if (state.load() == 1)
            Log("exit", CLog::kError, ORV_LOCATION(), "the engine swap of slot ", slot, " did not end");
    }
}

void BaseController::EmptySlots()
{
    for (const ERecordSet set : { kLiveRecords, kLoadingRecords })
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        {
            SlotData data { &mSlots[set][slot], &GetHostParameters(set), mListenerRegistry.get(), slot,
                            set == kLoadingRecords };
            CreateSlotParameters(data, mReservedIds[set], 0);
            mSlots[set][slot].mName.clear();
        }
}

tresult PLUGIN_API BaseController::terminate()
{
    Log("exit", CLog::kDebug, "In : ", ORV_LOCATION());
    mTerminating = true;

    const bool done =
        RunProtected([this] {
            if (mPresetManager != nullptr)
            {
                mPresetManager->StopLoading();
                mPresetManager->GetAsyncLoader().Stop();
                mPresetManager->RecordPresetUsage();
            }
        })
        && RunProtected([this] {
               WaitForEngineSwaps();
               // The view is the host's: the controller only forgets it.
               mPlugView = nullptr;
               mListenerRegistry->ClearAll();
           })
        && RunProtected([this] {
               if (mPresetHooks == mOwnPresetHooks.get())
                   SetPresetHooks(nullptr);
               mOwnPresetHooks.reset();
               // Its preset steps would outlive the manager they load through.
               mUndoSystem.Clear();
               mPresetUndoPending = false;
               mPresetManager.reset();
               ReleaseProcessing();
               EmptySlots();
           })
        && RunProtected([this] {
               Log("exit", CLog::kDebug, "terminate");
               RemoveUnitsAndProgramLists();
               mLoadingHostParameters.removeAll();
               SingleComponentEffect::terminate();
           });
    DropNKSHostExtension();
    if (!done)
    {
        parameters.removeAll();
        RemoveUnitsAndProgramLists();
        SingleComponentEffect::terminate();
    }
    mInitialised = false;
    ShutdownJuceGui(this);
    if (done)
        Log("exit", CLog::kDebug, "Out : ", ORV_LOCATION());
    return done ? kResultOk : kResultFalse;
}

} // namespace Orvessa::WrapperLib
