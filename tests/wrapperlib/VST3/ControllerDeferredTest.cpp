// Work a controller hands out or schedules: the parameter-name resolver, the start-up milestone
// posted by the process's only controller, and the one-shot key-colour update for NKS hosts.

#include "ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "platform/nks/NKSHostExtension.h"
#include "wrapperlib/src/Params/ParamIds.h"
#include "wrapperlib/src/VST3/NKSColorUpdaterTimer.h"
#include "support/MessageLoop.h"
#include "support/RecordingPerformance.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;

namespace ControllerDeferredTest {

using TestSupport::RecordingPerformance;

class CountingExtension : public nks::INKSHostExtension
{
public:
    tresult PLUGIN_API queryInterface(const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API VendorSpecific(int32 index, int32, void*) override
    {
        mIndexes.push_back(index);
        return 1;
    }
    std::vector<int32> mIndexes;
};

class TimedController : public ControllerTest::StartedController
{
public:
    using StartedController::StartedController;
    using BaseController::StartNksColorTimer;
};

// Everything the message thread has now, and nothing that comes later.
void DrainMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

} // namespace ControllerDeferredTest

using namespace ControllerDeferredTest;

TEST(ControllerDeferred, TheResolverFollowsTheSlotsInstrumentAndAnswersNoParameterOtherwise)
{
    AcquireLogging();
    ControllerTest::OwnProduct product("Deferred");
    Vst::HostApplication host;
    auto controller = product.Make();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    const auto slot0 = controller->GetFunParamNameToId(0);
    const auto slot1 = controller->GetFunParamNameToId(1);
    EXPECT_EQ(slot1("Cutoff"), kNoParamId) << "slot 1 holds no instrument yet";

    controller->LoadSlot(1, kTarsynInstrumentId);
    struct Case
    {
        uint32_t slot;
        std::string name;
        bool found;
    };
    const std::vector<Case> cases = {
        { 0, "Cutoff", true }, { 1, "Cutoff", true }, { 0, "Hidden", true },
        { 1, "Hidden", true }, { 0, "Nothing Such", false }, { 1, "", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.slot) + " " + c.name);
        const uint32_t id = (c.slot == 0 ? slot0 : slot1)(c.name);
        if (!c.found)
        {
            EXPECT_EQ(id, kNoParamId);
            continue;
        }
        EXPECT_EQ(InternalParamIds::SlotOf(id), c.slot);
        EXPECT_EQ(controller->GetParamName(id), c.name);
    }
    // The same resolver reads the slot again at each call.
    controller->LoadSlot(1, 0);
    EXPECT_EQ(slot1("Cutoff"), kNoParamId);
    controller->terminate();
    controller = nullptr;
    ReleaseLogging();
}

TEST(ControllerDeferred, OnlyTheOnlyControllerRecordsTheStartUpMilestone)
{
    ASSERT_EQ(GetLoggingUserCount(), 0) << "the milestone is for the process's first logging user";
    // The message thread outlives the controllers, as a host's does.
    juce::ScopedJuceInitialiser_GUI framework;

    RecordingPerformance firstRecords;
    RecordingPerformance secondRecords;
    {
        IPtr<Tarsyn::TarsynController> first(new Tarsyn::TarsynController("libCtrlNone.so"), false);
        first->SetPerformanceManager(&firstRecords);
        IPtr<Tarsyn::TarsynController> second(new Tarsyn::TarsynController("libCtrlNone.so"), false);
        second->SetPerformanceManager(&secondRecords);
        EXPECT_TRUE(firstRecords.mRecords.empty()) << "recorded later, on the message thread";
        DrainMessages();
        ASSERT_EQ(firstRecords.mRecords.size(), 1u);
        EXPECT_EQ(firstRecords.mRecords[0].name, "Boot first message");
        EXPECT_EQ(firstRecords.mRecords[0].unit, "s");
        // Seconds since the module's load, not since some clock's epoch.
        EXPECT_GT(firstRecords.mRecords[0].value, 0.0f);
        EXPECT_LT(firstRecords.mRecords[0].value, 3600.0f);
        EXPECT_TRUE(secondRecords.mRecords.empty()) << "another controller was alive";
    }

    // One destroyed before its milestone ran leaves the posted work without effect.
    RecordingPerformance goneRecords;
    {
        IPtr<Tarsyn::TarsynController> gone(new Tarsyn::TarsynController("libCtrlNone.so"), false);
        gone->SetPerformanceManager(&goneRecords);
    }
    DrainMessages();
    EXPECT_TRUE(goneRecords.mRecords.empty());
}

TEST(ControllerDeferred, TheKeyColourTimerFiresOnceHalfASecondAfterItStarts)
{
    juce::ScopedJuceInitialiser_GUI framework;
    IPtr<TimedController> controller(new TimedController("libCtrlNone.so"), false);
    CountingExtension host;
    controller->GetNKSHostNotifier().SetVst3HostExtension(&host);

    const auto started = std::chrono::steady_clock::now();
    controller->StartNksColorTimer();
    ASSERT_NE(controller->GetNksColorTimer(), nullptr);
    DrainMessages();
    EXPECT_TRUE(host.mIndexes.empty()) << "not at once";
    ASSERT_TRUE(TestSupport::RunMessagesUntil([&] { return !host.mIndexes.empty(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_FALSE(controller->GetNksColorTimer()->isTimerRunning());
    // Every key's colour, as key-colour messages only.
    EXPECT_EQ(host.mIndexes.size(), 128u);
    for (const int32 index : host.mIndexes)
        EXPECT_EQ(index, 0x4B490014);

    const std::size_t sent = host.mIndexes.size();
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    TestSupport::RunMessagesUntil([&] { return std::chrono::steady_clock::now() >= later; });
    EXPECT_EQ(host.mIndexes.size(), sent) << "the interval does not repeat";

    // A new editor's timer replaces the earlier one; a controller that goes takes its timer.
    controller->StartNksColorTimer();
    controller->GetNKSHostNotifier().SetVst3HostExtension(nullptr);
    controller = nullptr;
    DrainMessages();
}
