#include "duzezeroduzoze/src/Preset/AsyncPresetLoader.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetParamWrapper.h"
#include "tests/duzezeroduzoze/Preset/PresetTestSupport.h"
#include "tests/support/LogCapture.h"
#include "wrapperlib/src/Params/PresetLoaderThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace Orvessa::DuzeZeroduzOze;
using namespace PresetTest;
using Request = PresetLoader::PresetToLoadInfo;

namespace {

constexpr auto kPatience = std::chrono::seconds(5);

// Records the statuses shown and whether they came on the message thread.
class RecordingToolbar : public BrowserToolbarPreset
{
public:
    void ShowLoadStatus(int status) override
    {
        mStatuses.push_back(status);
        mOnMessageThread = mOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    std::vector<int> mStatuses;
    bool mOnMessageThread = true;
};

// A manager whose loads record what they load, where, and can be held at a gate.
class LoaderManager : public IPresetManager
{
public:
    LoaderManager() : IPresetManager(std::make_unique<AsyncPresetLoader>(*this)) {}
    ~LoaderManager() override { GetPresetLoader().Stop(); }

    bool Load(PresetData& preset, const Request& request) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mLoads.push_back({ preset.mId.mName, request.mSlot, Orvessa::WrapperLib::IsPresetLoaderThread(),
                           GetPresetLoader().IsLoading() });
        mChanged.notify_all();
        mChanged.wait_for(lock, kPatience, [this] { return !mHeld; });
        if (preset.mId.mName == "Throws")
            throw std::runtime_error("no browser here");
        return preset.mId.mName != "Refused";
    }
    void BeginPresetUndo(int) override {}

    struct LoadRecord
    {
        std::string mName;
        uint32_t mSlot;
        bool mOnLoaderThread;
        bool mLoadingFlag;
        bool operator==(const LoadRecord&) const = default;
    };
    std::vector<std::string> LoadedNames()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> names;
        for (const LoadRecord& load : mLoads)
            names.push_back(load.mName);
        return names;
    }
    bool WaitForLoads(size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, kPatience, [&] { return mLoads.size() >= count; });
    }
    void Hold()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHeld = true;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHeld = false;
        mChanged.notify_all();
    }
    AsyncPresetLoader& Loader() { return static_cast<AsyncPresetLoader&>(GetPresetLoader()); }

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<LoadRecord> mLoads;
    bool mHeld = false;
};

class AsyncLoading : public ::testing::Test
{
protected:
    AsyncLoading()
    {
        mManager.SetPresetBrowserController(std::make_unique<RecordingBrowser>());
        mManager.GetPresetBrowserController().SetToolbarBrowser(&mToolbar);
    }
    ~AsyncLoading() override { mManager.Loader().Stop(); }

    Request Queue(const std::string& name, uint32_t slot, int mode = 1)
    {
        const std::string path = mPlace.Folder() / ("presets/" + name);
        PresetData preset = MakePreset("Bank", name);
        EXPECT_TRUE(WritePresetFile(path, preset));
        Request request;
        request.mPath = path;
        request.mSlot = slot;
        request.mReadFlags = 0;
        request.mMode = mode;
        if (mode != 0)
            mManager.Loader().RequestLoad(request);
        return request;
    }
    bool WaitUntilIdle()
    {
        return RunMessagesUntil([&] { return !mManager.Loader().IsLoading(); });
    }

    ScopedPresetPlace mPlace;
    RecordingToolbar mToolbar;
    LoaderManager mManager;
};

} // namespace

TEST(AsyncPresetLoaderCoalescing, TheNewestRequestPerSlotWinsAndSlotZeroSupersedesAll)
{
    struct Case
    {
        std::vector<std::pair<std::string, uint32_t>> queued;
        std::array<std::string, 3> pending;
    };
    const Case cases[] = {
        { { { "A", 1 }, { "B", 1 }, { "C", 1 } }, { "", "C", "" } },
        { { { "A", 1 }, { "B", 0 }, { "C", 2 } }, { "B", "", "C" } },
        { { { "B", 0 }, { "A", 1 } }, { "B", "A", "" } },
        { { { "A", 2 }, { "B", 1 }, { "C", 0 } }, { "C", "", "" } },
        { { { "A", 1 }, { "X", 3 }, { "Y", 7 } }, { "", "A", "" } },
    };
    for (const Case& c : cases)
    {
        AsyncPresetLoader::PendingRequests pending;
        for (const auto& [path, slot] : c.queued)
        {
            Request request;
            request.mPath = path;
            request.mSlot = slot;
            AsyncPresetLoader::CoalesceRequest(request, pending);
        }
        for (uint32_t slot = 0; slot < 3; ++slot)
            EXPECT_EQ(pending[slot] ? pending[slot]->mPath : "", c.pending[slot]) << c.queued.size() << " slot " << slot;
    }
}

TEST_F(AsyncLoading, RequestsQueuedWhileTheWorkerIsBusyAreCoalescedAndStatusesReachTheMessageThread)
{
    mManager.Hold();
    Queue("First", 0);
    ASSERT_TRUE(mManager.WaitForLoads(1));
    EXPECT_TRUE(mManager.Loader().IsLoading());
    Queue("A", 1);
    Queue("B", 0);
    Queue("C", 2);
    Queue("D", 1);
    Queue("E", 1);
    mManager.Release();
    ASSERT_TRUE(mManager.WaitForLoads(4));
    ASSERT_TRUE(RunMessagesUntil([&] { return mToolbar.mStatuses.size() == 4; }));
    EXPECT_EQ(mManager.LoadedNames(), (std::vector<std::string> { "First", "B", "E", "C" }));
    for (const auto& load : mManager.mLoads)
    {
        EXPECT_TRUE(load.mOnLoaderThread) << load.mName;
        EXPECT_TRUE(load.mLoadingFlag) << load.mName;
    }
    EXPECT_FALSE(Orvessa::WrapperLib::IsPresetLoaderThread());
    EXPECT_EQ(mToolbar.mStatuses, (std::vector<int> { 0, 0, 0, 0 }));
    EXPECT_TRUE(mToolbar.mOnMessageThread);
    EXPECT_TRUE(WaitUntilIdle());
}

TEST_F(AsyncLoading, AFullRingKeepsItsRequestsAndTheNewestOne)
{
    mManager.Hold();
    Queue("Busy", 2);
    ASSERT_TRUE(mManager.WaitForLoads(1));
    for (int i = 0; i < 10; ++i)
        Queue("Queued" + std::to_string(i), 2);
    Queue("Newest", 1);
    Queue("Later", 1);
    mManager.Release();
    ASSERT_TRUE(mManager.WaitForLoads(3));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(mManager.LoadedNames(), (std::vector<std::string> { "Busy", "Later", "Queued9" }));
}

TEST_F(AsyncLoading, ASynchronousRequestWaitsForTheWorkerAndDropsTheQueue)
{
    mManager.Hold();
    Queue("Running", 0);
    ASSERT_TRUE(mManager.WaitForLoads(1));
    Queue("Dropped", 1);
    const Request now = Queue("Now", 0, 0);
    auto synchronous = std::async(std::launch::async, [&] { return mManager.Loader().RequestLoad(now); });
    // Release the worker only once the request has asked it to make way, however late its
    // thread is scheduled; otherwise the worker may rightly take "Dropped" first.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!mManager.Loader().IsStoppingOrYielding() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(mManager.Loader().IsStoppingOrYielding());
    EXPECT_EQ(synchronous.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    mManager.Release();
    ASSERT_EQ(synchronous.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(synchronous.get(), PresetLoader::kStatusReady);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(mManager.LoadedNames(), (std::vector<std::string> { "Running", "Now" }));
    EXPECT_FALSE(mManager.mLoads.back().mOnLoaderThread);

    // Idle: the worker acknowledges at once.
    const Request idle = Queue("Idle", 0, 0);
    EXPECT_EQ(mManager.Loader().RequestLoad(idle), PresetLoader::kStatusReady);
    EXPECT_EQ(mManager.LoadedNames().back(), "Idle");
}

TEST_F(AsyncLoading, FailuresAreShownAndExceptionsStayOnTheWorker)
{
    TestSupport::LogCapture log;
    Request missing;
    missing.mPath = mPlace.Folder() / "presets/none";
    missing.mMode = 1;
    mManager.Loader().RequestLoad(missing);
    ASSERT_TRUE(RunMessagesUntil([&] { return mToolbar.mStatuses.size() == 1; }));
    Queue("Refused", 0);
    ASSERT_TRUE(RunMessagesUntil([&] { return mToolbar.mStatuses.size() == 2; }));
    Queue("Throws", 0);
    ASSERT_TRUE(RunMessagesUntil([&] { return mToolbar.mStatuses.size() == 3; }));
    EXPECT_EQ(mToolbar.mStatuses, (std::vector<int> { 1, 2, 2 }));

    // Without a browser controller the posted report logs instead of throwing.
    mManager.SetPresetBrowserController(nullptr);
    Queue("Unseen", 0);
    ASSERT_TRUE(mManager.WaitForLoads(3));
    ASSERT_TRUE(RunMessagesUntil([&] {
        for (const std::string& text : log.Texts("error"))
            if (text.find("hasn't been created yet") != std::string::npos)
                return true;
        return false;
    }));
    bool thrownLogged = false;
    for (const std::string& text : log.Texts("error"))
        thrownLogged = thrownLogged || text.find("no browser here") != std::string::npos;
    EXPECT_TRUE(thrownLogged);
    EXPECT_TRUE(WaitUntilIdle());
}

TEST_F(AsyncLoading, StoppingEndsTheWorkerOnceAndLaterRequestsDoNotWait)
{
    mManager.Loader().Stop();
    mManager.Loader().Stop();
    Queue("Never", 1);
    const Request now = Queue("Caller", 0, 0);
    EXPECT_EQ(mManager.Loader().RequestLoad(now), PresetLoader::kStatusReady);
    EXPECT_EQ(mManager.LoadedNames(), std::vector<std::string> { "Caller" });
    EXPECT_FALSE(mManager.Loader().IsLoading());
}

namespace {

// A controller that records the instruments the first step prepares.
class StepHost : public ILoadStepHost
{
public:
    bool IsRestoringState() const override { return false; }
    bool IsTransitionActive() const override { return mTransition; }
    void PrepareSlotInstrument(int slot, int32_t instrument) override { mPrepared.emplace_back(slot, instrument); }
    bool mTransition = false;
    std::vector<std::pair<int, int32_t>> mPrepared;
};

// A parameter host without instruments: applying a preset writes nothing and succeeds.
class EmptyHost : public IPresetParamHost
{
public:
    int32_t GetSlotInstrumentId(int, int) const override { return 0; }
    Orvessa::WrapperLib::BaseParameter* FindParameter(uint32_t) override { return nullptr; }
    void PushParamValue(uint32_t, Orvessa::WrapperLib::ParamValue&&) override {}
};

} // namespace

TEST_F(AsyncLoading, TheFirstStepPreparesHostSlotsAndIsSkippedWhenSuperseded)
{
    TestSupport::LogCapture log({ "preset" });
    EmptyHost parameters;
    PresetParamWrapper wrapper(parameters);
    StepHost host;
    AsyncPresetLoader& loader = mManager.Loader();
    PresetData preset = MakePreset("Bank", "Host", 60);
    preset.mChildren = { MakePreset("Bank", "Part", 26).mId };
    Request request;
    request.mMode = 1;
    EXPECT_EQ(loader.LoadNow(preset, request, wrapper), AsyncPresetLoader::kStepSkipped);

    loader.SetLoadStepHost(&host);
    EXPECT_EQ(loader.LoadNow(preset, request, wrapper), AsyncPresetLoader::kStepWritten);
    host.mTransition = true;
    EXPECT_EQ(loader.LoadNow(preset, request, wrapper), AsyncPresetLoader::kStepWritten);
    request.mSlot = 2;
    EXPECT_EQ(loader.LoadNow(preset, request, wrapper), AsyncPresetLoader::kStepWritten);
    EXPECT_EQ(host.mPrepared, (std::vector<std::pair<int, int32_t>> { { 1, 26 }, { 0, 72 }, { 1, 26 }, { 2, 0 } }));
    bool missingLogged = false;
    for (const std::string& text : log.Texts("info"))
        missingLogged = missingLogged || text == "Cannot get instrument on slot 2 - only 1 slots availables";
    EXPECT_TRUE(missingLogged);

    PresetData unnamed = MakePreset("", "No Pack");
    request.mSlot = 1;
    EXPECT_EQ(loader.LoadNow(unnamed, request, wrapper), AsyncPresetLoader::kStepFailed);

    // Only the first waiting request counts: slot 2 waits first, so slot 1 goes on.
    mManager.Hold();
    Queue("Running", 1);
    ASSERT_TRUE(mManager.WaitForLoads(1));
    Queue("Two", 2);
    Queue("One", 1);
    PresetData plain = MakePreset("Bank", "Plain");
    EXPECT_EQ(loader.LoadNow(plain, request, wrapper), AsyncPresetLoader::kStepWritten);
    request.mSlot = 2;
    EXPECT_EQ(loader.LoadNow(plain, request, wrapper), AsyncPresetLoader::kStepSkipped);
    mManager.Release();
    ASSERT_TRUE(WaitUntilIdle());
}
