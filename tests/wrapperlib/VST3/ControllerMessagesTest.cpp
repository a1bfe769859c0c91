#include "wrapperlib/VST3/ControllerTestSupport.h"
#include "wrapperlib/VST3/RecordingComponentHandler.h"

#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ControllerMessageQueue.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"
#include "support/MessageLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using namespace ControllerTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

SControllerMessage MakeMessage(int32_t kind, uint32_t id, float value)
{
    SControllerMessage message;
    message.mKind = kind;
    message.mParamId = id;
    message.mValue.SetFloat(value);
    return message;
}

using ControllerMessages = HandMadeParameters;

} // namespace

TEST(ControllerMessageQueue, KeepsEachProducersOrderAndRefusesWhenFull)
{
    ControllerMessageQueue queue(8);
    ASSERT_EQ(queue.Capacity(), 8u);
    for (uint32_t i = 0; i < 8; ++i)
    {
        SControllerMessage message = MakeMessage(1, i, 0.0f);
        ASSERT_TRUE(queue.Push(message));
    }
    // Full: the data value stays with the caller.
    SControllerMessage refused;
    const char bytes[] = "twenty bytes of data";
    refused.mValue.SetData(bytes, sizeof(bytes));
    EXPECT_FALSE(queue.Push(refused));
    EXPECT_EQ(refused.mValue.GetSize(), sizeof(bytes));
    EXPECT_EQ(queue.TakeDropCount(), 1u);
    EXPECT_EQ(queue.TakeDropCount(), 0u);

    SControllerMessage out;
    for (uint32_t i = 0; i < 8; ++i)
    {
        ASSERT_TRUE(queue.Pop(out));
        EXPECT_EQ(out.mParamId, i);
    }
    EXPECT_FALSE(queue.Pop(out));

    // Four producers at once: every message arrives once, each producer's in its order.
    ControllerMessageQueue shared(4096);
    std::vector<std::thread> producers;
    for (int producer = 0; producer < 4; ++producer)
        producers.emplace_back([&shared, producer] {
            for (uint32_t i = 0; i < 1000; ++i)
            {
                SControllerMessage message = MakeMessage(producer, i, 0.0f);
                while (!shared.Push(message))
                    std::this_thread::yield();
            }
        });
    std::vector<uint32_t> next(4, 0);
    size_t received = 0;
    while (received < 4000)
    {
        if (!shared.Pop(out))
            continue;
        ASSERT_EQ(out.mParamId, next[static_cast<size_t>(out.mKind)]++);
        ++received;
    }
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_THAT(next, ElementsAre(1000u, 1000u, 1000u, 1000u));
}

TEST_F(ControllerMessages, AudioThreadChangesAreQueuedWithoutAllocatingAndAppliedOnTheMessageThread)
{
    RecordingListener listener;
    mController->AddParamListener(ControllerTest::kInternalBit | 0, &listener);
    mController->AddParamListener(ControllerTest::kInternalBit | 1, &listener);
    mController->CreateMessageListener();

    std::thread audio([this] {
        ParamValue value(0.75f);
        ParamValue bytes;
        const char text[] = "Vantor mk3 with a long name";
        bytes.SetData(text, sizeof(text));
        ParamValue same(0.75f);
        bool setTaken = false;
        int32_t pushTaken = 0;
        bool sameTaken = false;
        EXPECT_NO_ALLOCATION(setTaken = mController->SetParamValueFromAnyThread(2, ControllerTest::kInternalBit | 0, value),
                             pushTaken = mController->PushParamValue(2, ControllerTest::kInternalBit | 1, bytes),
                             sameTaken = mController->SetParamValueFromAnyThread(2, ControllerTest::kInternalBit | 0, same));
        EXPECT_TRUE(setTaken);
        EXPECT_EQ(pushTaken, 1);
        EXPECT_TRUE(sameTaken);
        // Handed over: the callers' values are left as a float 0.
        EXPECT_TRUE(value == 0.0f);
        EXPECT_TRUE(bytes == 0.0f);
    });
    audio.join();
    EXPECT_EQ(mController->GetParamValue(ControllerTest::kInternalBit | 0), 0.5f);

    ASSERT_TRUE(TestSupport::RunMessagesUntil([&] { return listener.mChanges.size() >= 2; }));
    // The second set of an equal value changes nothing and tells nobody.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    TestSupport::RunMessagesUntil([&] { return std::chrono::steady_clock::now() > settled; });
    ASSERT_EQ(listener.mChanges.size(), 2u);
    EXPECT_EQ(listener.mChanges[0].id, ControllerTest::kInternalBit | 0);
    EXPECT_EQ(listener.mChanges[0].value, 0.75f);
    EXPECT_EQ(listener.mChanges[0].origin, 2u);
    size_t size = 0;
    const void* data = nullptr;
    ASSERT_TRUE(mController->GetParamData(ControllerTest::kInternalBit | 1, size, data));
    EXPECT_STREQ(static_cast<const char*>(data), "Vantor mk3 with a long name");
}

TEST_F(ControllerMessages, RefusesUnknownSlotsKindsAndIdsOnTheMessageThread)
{
    TestSupport::LogCapture log;
    ParamValue value(0.5f);
    EXPECT_FALSE(mController->SetParamValueFromAnyThread(2, 3000000, value));
    EXPECT_THAT(log.Texts("error"), ::testing::Contains(HasSubstr("out of range slot id 3")));
    EXPECT_EQ(mController->PushParamValue(2, 3000000, value), 0);
    EXPECT_FALSE(mController->SetParamValueFromAnyThread(2, 7, value));
    // A float for the data parameter, data for a float one: refused, nothing stored.
    EXPECT_FALSE(mController->SetParamValueFromAnyThread(2, ControllerTest::kInternalBit | 1, value));
    ParamValue bytes;
    bytes.SetData("ab", 2);
    EXPECT_EQ(mController->PushParamValue(2, 0, bytes), 0);
    EXPECT_THAT(log.Texts("error"), ::testing::Contains(HasSubstr("Invalid parameter type Cutoff")));
    EXPECT_EQ(mController->GetParamValue(0), 0.25f);
}

TEST_F(ControllerMessages, EditGesturesReachTheHostInOrder)
{
    RecordingComponentHandler host;
    mController->setComponentHandler(&host);
    mController->MarkInitialised(true);
    TestSupport::LogCapture log;

    // An editor knob: its own gesture around one edit per value.
    mController->BeginEdit(13, 0);
    ParamValue first(0.5f);
    ParamValue second(0.625f);
    mController->PushParamValue(13, 0, first);
    mController->PushParamValue(13, 0, second);
    mController->EndEdit(13, 0);
    EXPECT_THAT(host.mEvents, ElementsAre("begin 0", "perform 0 0.50", "perform 0 0.62", "end 0"));
    EXPECT_EQ(mController->GetParamUnderEdition(), kNoParamId);

    // A one-shot edit opens and closes its own gesture.
    host.mEvents.clear();
    ParamValue once(0.25f);
    EXPECT_EQ(mController->PushParamValue(10, 1, once), 1);
    EXPECT_THAT(host.mEvents, ElementsAre("begin 1", "perform 1 0.25", "end 1"));

    // Host automation is not echoed back to the host.
    host.mEvents.clear();
    ParamValue automated(0.75f);
    EXPECT_EQ(mController->PushParamValue(0, 0, automated), 1);
    EXPECT_TRUE(host.mEvents.empty());
    EXPECT_EQ(mController->GetParamValue(0), 0.75f);

    // A second gesture first ends the open one; ending another id logs and still closes it.
    host.mEvents.clear();
    mController->BeginEdit(13, 0);
    mController->BeginEdit(13, 1);
    mController->EndEdit(13, 0);
    EXPECT_THAT(host.mEvents, ElementsAre("begin 0", "end 0", "begin 1", "end 0"));
    EXPECT_THAT(log.Texts("error"),
                ::testing::IsSupersetOf({ HasSubstr("[BeginEdit] Currently editing param 0 while receiving another param 1"),
                                          HasSubstr("[EndEdit] Trying to end parameter 0 while the edited parameter is 1") }));

    // A refused edit is logged; the value stays applied here.
    host.mEvents.clear();
    host.mRefuseEdits = true;
    ParamValue refused(0.125f);
    mController->PushParamValue(13, 0, refused);
    EXPECT_EQ(mController->GetParamValue(0), 0.125f);
    EXPECT_THAT(log.Texts("error"), ::testing::Contains(HasSubstr("could not send vst param perform edit : id 0")));
    mController->setComponentHandler(nullptr);
}

TEST_F(ControllerMessages, AnUnsupportedSampleRateAsksTheHostToRestartOnce)
{
    RecordingComponentHandler host;
    mController->setComponentHandler(&host);
    mController->PostControllerMessage(eNotifySamplerateUnsupported, 0, 0.0f);
    EXPECT_TRUE(host.mEvents.empty());

    mController->SetSampleRateSupported(false);
    mController->CreateMessageListener();
    std::thread other([this] { mController->PostControllerMessage(eNotifySamplerateUnsupported, 0, 0.0f); });
    other.join();
    EXPECT_TRUE(host.mEvents.empty());
    ASSERT_TRUE(TestSupport::RunMessagesUntil([&] { return !host.mEvents.empty(); }));
    EXPECT_THAT(host.mEvents, ElementsAre("restart " + std::to_string(Steinberg::Vst::kLatencyChanged)));
    mController->setComponentHandler(nullptr);
}

TEST_F(ControllerMessages, TheEngineSwapTimerEndsFinishedSwapsAndThenStops)
{
    std::atomic<int32_t>& swap1 = mController->mEngineSwapState[1];
    std::atomic<int32_t>& swap2 = mController->mEngineSwapState[2];
    swap1 = 3;
    swap2 = 1;
    EXPECT_TRUE(mController->RunTimerChore(BaseControllerMessageListener::kEngineSwapTimer));
    EXPECT_EQ(swap1.load(), 0);
    EXPECT_EQ(swap2.load(), 1);
    swap2 = 3;
    EXPECT_FALSE(mController->RunTimerChore(BaseControllerMessageListener::kEngineSwapTimer));
    EXPECT_EQ(swap2.load(), 0);
}

namespace {

// An engine side that fails on one parameter.
class ThrowingEngineController : public StartedController
{
public:
    using StartedController::StartedController;
    void SendParamToProcessor(uint32_t id, const ParamValue& value) override
    {
        if (id == (ControllerTest::kInternalBit | 0))
            throw std::runtime_error("engine gone");
        StartedController::SendParamToProcessor(id, value);
    }
};

} // namespace

TEST(ControllerMessageFailures, AThrowingMessageIsLoggedAndTheNextOneStillRuns)
{
    Steinberg::IPtr<ThrowingEngineController> controller(new ThrowingEngineController("libCtrlThrowing.so"), false);
    ParamListenerRegistry* registry = &controller->GetListenerRegistry();
    SlotRecord& slot0 = controller->GetSlotRecord(kLiveRecords, 0);
    for (uint32_t index = 0; index < 2; ++index)
        slot0.mInternalParameters.push_back(std::make_unique<InternalParam>(
            ControllerTest::kInternalBit | index, "Internal" + std::to_string(index), false, &NoItems(), "", 0.0f, registry));
    controller->MarkInitialised(true);
    controller->CreateMessageListener();
    TestSupport::LogCapture log;

    std::thread other([&controller] {
        ParamValue first(0.5f);
        ParamValue second(0.75f);
        controller->PushParamValue(2, ControllerTest::kInternalBit | 0, first);
        controller->PushParamValue(2, ControllerTest::kInternalBit | 1, second);
    });
    other.join();
    ASSERT_TRUE(TestSupport::RunMessagesUntil(
        [&] { return controller->GetParamValue(ControllerTest::kInternalBit | 1) == 0.75f; }));
    EXPECT_THAT(log.Texts("error"), ::testing::Contains(HasSubstr("controller message 0: engine gone")));
}
