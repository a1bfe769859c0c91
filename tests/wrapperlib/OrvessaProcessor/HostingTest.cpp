#include "HostingSupport.h"

#include "support/AllocationCounter.h"
#include "wrapperlib/src/OrvessaProcessor/SpscRing.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace Orvessa::WrapperLib;
using WrapperTest::HostBlock;

namespace {

bool Contains(const std::vector<std::string>& texts, const std::string& fragment)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(fragment) != std::string::npos; });
}

class HostingTest : public WrapperTest::Hosting
{
};

} // namespace

TEST_F(HostingTest, EveryProcessorIsFreedBeforeItsFactoryAndEveryFactoryBeforeItsLibrary)
{
    EngineHostController& controller = Start();
    PlugInsManager& manager = controller.Manager();
    manager.SetEngineCacheLimits({ { 0, SEngineCacheLimits { 2, 3 } } }, 4);
    manager.InitEngineCache();
    // The lower bound counts every processor of the kind, the slot's included.
    EXPECT_EQ(manager.CachedCount(), 1u);
    EXPECT_EQ(manager.CountEngines(0), 2u);
    ASSERT_TRUE(controller.SwapEngine(0, SEngineTransition::kSwitchAtFirstNote));
    manager.WaitForSlotLock(0);
    EXPECT_EQ(manager.CountEngines(0), 3u); // the retired one stays cached, within the upper bound
    mEngine.Release();
    mController.reset();
    const TestEngine::State& state = State();
    ASSERT_EQ(state.processorsAtUnload.load(), 0);
    ASSERT_EQ(state.factoriesAtUnload.load(), 0);
    // Three processors (slot, cache, retired), one factory, one library.
    const uint32_t count = state.freedCount.load();
    ASSERT_EQ(count, 5u);
    uint32_t lastProcessor = 0;
    uint32_t firstFactory = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (state.freed[i] == TestEngine::kProcessorFreed)
            lastProcessor = i;
        if (state.freed[i] == TestEngine::kFactoryFreed)
            firstFactory = std::min(firstFactory, i);
    }
    EXPECT_LT(lastProcessor, firstFactory);
    EXPECT_EQ(state.freed[count - 1], TestEngine::kLibraryUnloaded);
}

TEST_F(HostingTest, TheCacheKeepsItsLimits)
{
    EngineHostController& controller = Start();
    PlugInsManager& manager = controller.Manager();
    // A smaller lower bound than upper is raised to it; active slots alone over the limit build nothing.
    manager.SetEngineCacheLimits({ { 0, SEngineCacheLimits { 5, 2 } } }, 10);
    manager.InitEngineCache();
    EXPECT_EQ(manager.CountEngines(0), 2u);
    manager.SetEngineCacheLimits({ { 0, SEngineCacheLimits { 0, 0 } } }, 1);
    manager.InitEngineCache();
    EXPECT_EQ(manager.CachedCount(), 0u);
    // With no room, a retired processor goes to the collector, except the main one.
    PluginSlot retired = std::move(manager.CurrentSlot(0));
    EXPECT_TRUE(manager.AddToCacheOrDestroy(std::move(retired)));
    manager.SetEngineCacheLimits({}, 0);
    manager.InitEngineCache();
    manager.FlushCollector();
    EXPECT_EQ(State().liveProcessors.load(), 0);
}

TEST_F(HostingTest, RefusedBlocksAndBusyLocks)
{
    EngineHostController& controller = Start();
    HostBlock block(4097);
    const uint64_t rendered = State().blocks.load();
    EXPECT_FALSE(controller.Process(block.Data()));
    EXPECT_EQ(State().blocks.load(), rendered) << "a refused host block renders nothing";
    EXPECT_TRUE(Contains(Logged("error"), "PlugInsMixer : the requested buffer period is too high : 4097"));
    block.SetFrames(4096);
    EXPECT_TRUE(controller.Process(block.Data()));
    EXPECT_GT(State().blocks.load(), rendered);

    SlotLock& lock = controller.Manager().BusyLock(0);
    lock.AcquireOther();
    block.SetFrames(64);
    EXPECT_FALSE(controller.Process(block.Data()));
    EXPECT_EQ(lock.mWord.load(), SlotLock::kOther);
    lock.ReleaseOther();
    lock.mWaiter = true;
    EXPECT_FALSE(controller.Process(block.Data()));
    lock.mWaiter = false;
    EXPECT_TRUE(controller.Process(block.Data()));
}

TEST_F(HostingTest, AnEngineThatRefusesItsBlockSizeRendersNothing)
{
    EngineHostController& controller = Start();
    // An engine block of 4,096 frames is beyond what the re-blocker can hold.
    State().fixedBlockSize = 4096;
    controller.SetupProcessing(48000.0f, std::nullopt);
    EXPECT_TRUE(Contains(Logged("error"), "New buffer size (4096) is bigger than max allowed"));
    const uint64_t rendered = State().blocks.load();
    HostBlock block(64);
    for (int i = 0; i < 4; ++i)
        controller.Process(block.Data());
    EXPECT_EQ(State().blocks.load(), rendered);
}

TEST_F(HostingTest, TheEngineLibraryLoadsFromTheProductsFoldersNeverTheWorkingDirectory)
{
    // libpath "." names the product's folders; a library of that name only in the working
    // directory is not loaded, unless it is named explicitly.
    const std::string local = mFolder.MakeFolder("cwd");
    std::filesystem::copy_file(mEngine.Path(), local + "/libcwd_only_engine.so");
    std::string text = TestSupport::ReadWholeFile(Document(false));
    const std::string folder = "libpath=\"" + std::filesystem::path(mEngine.Path()).parent_path().string() + "\"";
    text.replace(text.find(folder), folder.size(), "libpath=\".\"");
    text.replace(text.find("test_engine_fixture"), std::strlen("test_engine_fixture"), "cwd_only_engine");
    const std::string document = mFolder.Write("dot.xml", text);
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(local);
    {
        EngineHostController controller;
        EXPECT_FALSE(controller.Initialize(document, "Test Host"));
    }
    std::filesystem::current_path(saved);
    EXPECT_TRUE(Contains(Logged("error"), "unable to find lib: ./libcwd_only_engine.so"));
    EXPECT_EQ(State().liveProcessors.load(), 0);

    Orvessa::WrapperLib::ProcessorDescriptors::GetInstance()->Clear();
    Orvessa::WrapperLib::InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
    EngineHostController controller;
    EXPECT_TRUE(controller.Initialize(mFolder.Write("dot2.xml", text), "Test Host", std::string(mEngine.Path())));
}

TEST_F(HostingTest, ASlotBeyondTheQueuesOrAManagerNotSetUpStopsAfterTheLog)
{
    EngineHostController& controller = Start();
    HostBlock block(64);
    PlugInHandler* handler = controller.Manager().GetSlotHandler(0);
    ProcessDataWithBuffers record;
    record.mContext.midiOutCount = 5;
    record.mContext.dataInCount = 7;
    EXPECT_FALSE(controller.DataManager().SetUpOrvessaProcessData(&block.Data(), &record, 4, handler, true));
    EXPECT_TRUE(Contains(Logged("error"), "audio thread ID is wrong"));
    ProcessDataManager unset;
    EXPECT_FALSE(unset.SetUpOrvessaProcessData(&block.Data(), &record, 0, handler, true));
    EXPECT_TRUE(Contains(Logged("error"), "you need to call setup first"));
    // Nothing beyond the log touched the record.
    EXPECT_EQ(record.mContext.midiOutCount, 5u);
    EXPECT_EQ(record.mContext.dataInCount, 7u);
}

TEST_F(HostingTest, AnotherThreadGetsTheLockWithinABlockWhileAudioRuns)
{
    EngineHostController& controller = Start();
    std::atomic<bool> stop { false };
    std::atomic<int> refused { 0 };
    std::thread audio([&] {
        HostBlock block(64);
        while (!stop.load())
            if (!controller.Process(block.Data()))
                refused.fetch_add(1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto start = std::chrono::steady_clock::now();
    SlotLock& lock = controller.Manager().BusyLock(0);
    lock.AcquireOther();
    const auto waited = std::chrono::steady_clock::now() - start;
    // Hold the lock until the audio thread has met it (bounded, for a loaded test machine).
    for (int i = 0; i < 1000 && refused.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lock.ReleaseOther();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    audio.join();
    EXPECT_LT(waited, std::chrono::milliseconds(500)); // one 64-frame block, with room for a loaded machine
    EXPECT_GT(refused.load(), 0);
}

TEST_F(HostingTest, ReadBackIsPacedAndTheLoadPublished)
{
    EngineHostController& controller = Start();
    PlugInsMixer& mixer = controller.Mixer();
    EXPECT_EQ(mixer.GetReadBackInterval(), 1323);
    HostBlock block(512);
    for (int i = 0; i < 3; ++i)
        controller.Process(block.Data());
    EXPECT_EQ(mixer.GetReadBackCounter(), 213);
    for (int i = 0; i < 50; ++i)
        controller.Process(block.Data());
    controller.Idle();
    const std::optional<uint32_t> cpu = controller.GetReservedInternalParamId(6, 0);
    ASSERT_TRUE(cpu);
    const auto reported = controller.TakeReportedValues();
    EXPECT_TRUE(std::any_of(reported.begin(), reported.end(), [&](const auto& entry) { return entry.first == *cpu; }));
    EXPECT_GT(mixer.GetPublishedLoad(), 0.0f);
}

TEST_F(HostingTest, SwitchAtTheFirstNoteFadesTheOutgoingEngineIn5Milliseconds)
{
    EngineHostController& controller = Start();
    HostBlock block(256);
    controller.Process(block.Data());
    ASSERT_TRUE(controller.SwapEngine(0, SEngineTransition::kSwitchAtFirstNote));
    controller.Process(block.Data());
    block.Events().AddMidi(0x90, 60, 100, 0);
    controller.Process(block.Data());
    // The outgoing engine's output (its running frame number) falls to silence over 221 samples.
    const float step = 200.00000447f / 44100.0f;
    const std::vector<float> out = block.LeftFrames();
    for (uint32_t k = 1; k < 256; ++k)
    {
        const float gain = std::clamp(1.0f - static_cast<float>(k) * step, 0.0f, 1.0f);
        ASSERT_NEAR(out[k], (out[0] + static_cast<float>(k)) * gain, 1e-3f * std::max(1.0f, out[0])) << k;
    }
    EXPECT_EQ(out[221], 0.0f);
    EXPECT_NE(out[220], 0.0f);
    block.Clear();
    controller.Process(block.Data());
    controller.Idle();
    EXPECT_EQ(controller.Transition().mSwapState[0], SEngineTransition::kNormal);
    // The held note-on reaches the new engine once the old one is gone.
    controller.Process(block.Data());
    bool replayed = false;
    for (uint32_t i = 0; i < State().midiCount.load(); ++i)
        replayed = replayed || State().midi[i].data1 == 60;
    EXPECT_TRUE(replayed);
}

TEST_F(HostingTest, PlayBothReleasesTheOutgoingNotesThenFadesSlowly)
{
    EngineHostController& controller = Start();
    HostBlock block(256);
    ASSERT_TRUE(controller.SwapEngine(0, SEngineTransition::kPlayBoth));
    SEngineTransition& t = controller.Transition();
    t.mOutgoingHeldNotes[0] = uint64_t { 1 } << 40;
    t.mOutgoingHeldCount = 1;
    block.Events().AddMidi(0x90, 60, 100, 0);
    controller.Process(block.Data());
    block.Clear();
    controller.Process(block.Data());
    EXPECT_EQ(t.mSwapState[0], SEngineTransition::kBoth);
    EXPECT_EQ(t.mFadePhase[0], SEngineTransition::kNoFade);
    // A note-on of velocity 0 releases the held note: the outgoing engine then fades over 2 s.
    block.Events().AddMidi(0x90, 40, 0, 0);
    controller.Process(block.Data());
    EXPECT_EQ(t.mOutgoingHeldCount, 0);
    EXPECT_EQ(t.mFadePhase[0], SEngineTransition::kSlowFade);
    block.Clear();
    uint32_t blocks = 1;
    while (t.mSwapState[0] != SEngineTransition::kNormal && blocks < 1000)
    {
        controller.Process(block.Data());
        ++blocks;
    }
    EXPECT_EQ(blocks, 88200u / 256u + 1u);
}

TEST_F(HostingTest, ThePartOnSlotBSoundsAsOnTheAudioThread)
{
    std::vector<float> outputs[2];
    State().inputCount = 4; // the instrument hears both parts
    for (const bool onThread : { false, true })
    {
        State().madeProcessors = 0;
        EngineHostController& controller = Start(true);
        controller.Transition().mRenderThreadSwitch = onThread;
        controller.Mixer().SetPartWaitLimitForTests(1.0); // a loaded test machine must not drop a part
        ASSERT_EQ(controller.Mixer().IsPartThreadRunning(), true);
        HostBlock block(100);
        for (int i = 0; i < 50; ++i)
        {
            controller.Process(block.Data());
            const std::vector<float> out = block.LeftFrames();
            outputs[onThread].insert(outputs[onThread].end(), out.begin(), out.end());
        }
        mController.reset();
        Orvessa::WrapperLib::InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
        Orvessa::WrapperLib::ProcessorDescriptors::GetInstance()->Clear();
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    // Three engines rendering the frame number: the instrument hears both parts.
    // The instrument adds both parts, heard one engine block late, to its own frame number.
    EXPECT_EQ(outputs[0][200], (200.0f - 44.0f) + 2.0f * (200.0f - 88.0f));
}

TEST_F(HostingTest, ALatePartIsSilentForItsBlockAndCounted)
{
    EngineHostController& controller = Start(true);
    controller.Transition().mRenderThreadSwitch = true;
    controller.Mixer().SetPartWaitLimitForTests(0.001);
    State().slowProcessor = 2;
    State().slowMicroseconds = 20000;
    HostBlock block(64);
    EXPECT_TRUE(controller.Process(block.Data()));
    EXPECT_EQ(controller.Mixer().GetPartOverruns(), 1u);
    State().slowMicroseconds = 0;
    controller.Mixer().SetPartWaitLimitForTests(1.0); // a loaded test machine must not fail the next blocks
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(controller.Process(block.Data()));
    EXPECT_EQ(controller.Mixer().GetPartOverruns(), 1u);
    EXPECT_TRUE(Contains(Logged("warning"), "Slot B: the second part did not finish in time"));
}

TEST_F(HostingTest, EditorValuesGoStraightToAStoppedEngineAndThroughTheRingsToARunningOne)
{
    EngineHostController& controller = Start();
    controller.SetActive(false);
    const uint32_t before = State().setCount.load();
    ASSERT_TRUE(controller.SetParameterValue(2, 0.75f));
    ASSERT_EQ(State().setCount.load(), before + 1);
    EXPECT_EQ(State().sets[before].id, 2u);
    EXPECT_EQ(State().sets[before].value, 0.75f);

    controller.SetActive(true);
    ASSERT_TRUE(controller.SetParameterValue(3, 0.5f));
    EXPECT_EQ(State().setCount.load(), before + 1);
    HostBlock block(64);
    controller.Process(block.Data());
    bool arrived = false;
    for (uint32_t i = before; i < State().setCount.load(); ++i)
        arrived = arrived || (State().sets[i].id == 3 && State().sets[i].value == 0.5f);
    EXPECT_TRUE(arrived);

    const uint16_t tooShort = 1;
    EXPECT_FALSE(controller.DataManager().PushParamDataToProcessorFromUIThread(3, &tooShort, sizeof(tooShort)));
}

TEST_F(HostingTest, EngineMessagesAreTakenAsFarAsTheRingReaches)
{
    EngineHostController& controller = Start();
    State().messageFlood = 600;
    State().messageSize = 16;
    HostBlock block(44);
    controller.Process(block.Data());
    EXPECT_TRUE(Contains(Logged("error"), "overflow too many output messages"));
    controller.Idle();
    EXPECT_EQ(controller.TakeReportedValues().size(), 512u);

    State().messageFlood = 1;
    State().messageSize = 8193;
    controller.Process(block.Data());
    controller.Idle();
    EXPECT_TRUE(controller.TakeReportedValues().empty());
    EXPECT_TRUE(Contains(Logged("error"), "engine message of 8193 bytes for parameter"));
}

TEST_F(HostingTest, TheTimerDrainsUnderAMessageLoop)
{
    EngineHostController& controller = Start();
    State().messageFlood = 3;
    HostBlock block(44);
    controller.Process(block.Data());
    State().messageFlood = 0;
    juce::MessageManager* messages = juce::MessageManager::getInstance();
    juce::Timer::callAfterDelay(100, [messages] { messages->stopDispatchLoop(); });
    messages->runDispatchLoop();
    EXPECT_EQ(controller.TakeReportedValues().size(), 3u);
}

TEST_F(HostingTest, NothingIsAllocatedOnTheAudioPath)
{
    EngineHostController& controller = Start(true);
    controller.Transition().mRenderThreadSwitch = true;
    HostBlock block(100);
    for (int i = 0; i < 20; ++i)
        controller.Process(block.Data());
    block.Events().AddMidi(0x90, 64, 90, 10);
    block.Changes().Add(1, 0, 0.2);
    block.Changes().Add(1, 99, 0.8);
    EXPECT_NO_ALLOCATION(controller.Process(block.Data()));
}

TEST(SpscRing, AFullRingRefusesAndKeepsItsContentAcrossThreads)
{
    auto ring = std::make_unique<SpscRing<int, 1024>>();
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(ring->Push(i));
    EXPECT_FALSE(ring->Push(-1));
    std::vector<int> received;
    std::thread consumer([&] {
        int value = 0;
        while (received.size() < 1024 + 5000)
            if (ring->Pop(value))
                received.push_back(value);
    });
    for (int i = 1024; i < 1024 + 5000;)
        if (ring->Push(i))
            ++i;
    consumer.join();
    for (int i = 0; i < 1024 + 5000; ++i)
        ASSERT_EQ(received[static_cast<std::size_t>(i)], i);
}
