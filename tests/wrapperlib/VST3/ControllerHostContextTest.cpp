// What a controller takes from its host context at initialize and gives back at terminate: the
// NKS extension (and the host's queries answered within the one int32 they offer), and its place
// among the users of the editor's shared look-and-feel and image cache.

#include "ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "duzezeroduzoze/src/OLookAndFeel.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"
#include "platform/nks/NKSHostExtension.h"
#include "wrapperlib/src/VST3/BaseControllerInitFirst.h"
#include "wrapperlib/src/VST3/NKSHostNotifier.h"
#include "support/LogCapture.h"
#include "support/StdoutCapture.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;

namespace {

// The host's extension, counting the references the controller holds.
class RecordingExtension : public nks::INKSHostExtension
{
public:
    tresult PLUGIN_API queryInterface(const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++mReferences); }
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--mReferences); }
    int32 PLUGIN_API VendorSpecific(int32 index, int32 size, void* payload) override
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        mCalls.push_back({ index, std::vector<uint8_t>(bytes, bytes + size) });
        return 1;
    }

    struct Call
    {
        int32 mIndex;
        std::vector<uint8_t> mPayload;
    };
    int mReferences = 0;
    std::vector<Call> mCalls;
};

// A host context with a name, offering the extension when it has one.
class NksHost : public Vst::HostApplication
{
public:
    NksHost(const std::u16string& name, RecordingExtension* extension)
        : mName(name)
        , mExtension(extension)
    {
    }
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        std::copy(mName.begin(), mName.end(), name);
        name[mName.size()] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        if (mExtension != nullptr && FUnknownPrivate::iidEqual(iid, nks::INKSHostExtension::iid))
        {
            mExtension->addRef();
            *object = mExtension;
            return kResultOk;
        }
        return HostApplication::queryInterface(iid, object);
    }

private:
    std::u16string mName;
    RecordingExtension* mExtension;
};

class ControllerHostContext : public ::testing::Test
{
protected:
    // The test holds logging, so that a controller's end does not end a capture.
    ControllerHostContext() { AcquireLogging(); }
    ~ControllerHostContext() override { ReleaseLogging(); }
    static void Forget() { ControllerTest::OwnProduct::Forget(); }
    IPtr<ControllerTest::StartedController> Make() { return mProduct.Make(); }

    ControllerTest::OwnProduct mProduct { "HostContext" };
};

} // namespace

TEST_F(ControllerHostContext, TheExtensionIsHeldFromInitializeToTerminateUnlessAWrapperHosts)
{
    struct Case
    {
        const char* label;
        std::u16string hostName;
        bool offersExtension;
        bool taken;
    };
    const std::vector<Case> cases = {
        { "an NKS host", u"Komplete Kontrol", true, true },
        { "a host without the extension", u"Reaper", false, false },
        { "the VST2 wrapper", u"VST2 Wrapper", true, false },
        { "the stand-alone host", u"Standalone Orvessa", true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Forget();
        RecordingExtension extension;
        NksHost host(c.hostName, c.offersExtension ? &extension : nullptr);
        auto controller = Make();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        NKSHostNotifier& notifier = controller->GetNKSHostNotifier();
        EXPECT_EQ(notifier.HasVst3HostExtension(), c.taken);
        EXPECT_EQ(extension.mReferences, c.taken ? 1 : 0);
        EXPECT_EQ(notifier.SendMessage20(60, 3), c.taken);
        if (c.taken)
        {
            ASSERT_EQ(extension.mCalls.size(), 1u);
            EXPECT_EQ(extension.mCalls[0].mIndex, 0x4B490014);
            EXPECT_EQ(extension.mCalls[0].mPayload, (std::vector<uint8_t> { 60, 3 }));
        }

        EXPECT_EQ(controller->terminate(), kResultOk);
        EXPECT_FALSE(notifier.HasVst3HostExtension());
        EXPECT_EQ(extension.mReferences, 0) << "the reference is given back";
        const std::size_t before = extension.mCalls.size();
        EXPECT_FALSE(notifier.SendMessage19(60, 1));
        EXPECT_EQ(extension.mCalls.size(), before) << "nothing reaches a host after terminate";
    }
}

TEST_F(ControllerHostContext, ASecondInitializeOfAWrapperDoesNotKeepAnEarlierExtension)
{
    RecordingExtension extension;
    NksHost nksHost(u"Maschine", &extension);
    auto controller = Make();
    ASSERT_EQ(controller->initialize(&nksHost), kResultOk);
    EXPECT_EQ(extension.mReferences, 1);
    controller->terminate();
    Forget();
    NksHost plain(u"Bitwig Studio", nullptr);
    ASSERT_EQ(controller->initialize(&plain), kResultOk);
    EXPECT_FALSE(controller->GetNKSHostNotifier().HasVst3HostExtension());
    EXPECT_EQ(extension.mReferences, 0);
    controller->terminate();
}

TEST_F(ControllerHostContext, TheHostsQueriesAreAnsweredWithinTheirInt32)
{
    struct Case
    {
        const char* label;
        int32 query;
        int32 value;
        int32 answerBefore;
        bool answered;
        int32 answerAfter;
    };
    constexpr int32 kUntouched = 0x5A5A5A5A;
    const std::vector<Case> cases = {
        { "reads the view-mode size", 0x4E49000C, 0, kUntouched, true, 3 },
        { "reads the view mode", 0x4E49000D, 0, kUntouched, true, 0 },
        // Only the first byte is the answer's.
        { "reads the one-byte flag", 0x4E49001C, 0, 0, true, 1 },
        { "the host version is 8 bytes: refused", 0x4E490020, 0, kUntouched, false, kUntouched },
        { "a descriptor is 9 bytes: refused", 0x4E69000D, 0, kUntouched, false, kUntouched },
        { "an unknown read", 0x4E490063, 0, kUntouched, false, kUntouched },
        { "writes the view mode", 0x6E69000D, 4, 2, true, 2 },
        { "a version of 8 bytes cannot come from 4", 0x6E690020, 8, kUntouched, false, kUntouched },
        { "a notification is not a query", 0x4B490014, 0, kUntouched, false, kUntouched },
    };
    auto controller = Make();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        int32 answer = c.answerBefore;
        TestSupport::StdoutCapture out;
        EXPECT_EQ(controller->AnswerNKSHostQuery(c.query, c.value, answer), c.answered);
        EXPECT_EQ(answer, c.answerAfter);
    }
    EXPECT_TRUE(controller->GetNKSHostNotifier().TakeViewModeChanged()) << "the compact view was set";
}

TEST_F(ControllerHostContext, TheSharedLookLivesFromTheFirstRegistrationToTheLastShutdown)
{
    using Orvessa::DuzeZeroduzOze::OLookAndFeel;
    using Orvessa::DuzeZeroduzOze::OrvessaImageManager;
    ASSERT_EQ(BaseControllerInitFirst::GetRegisteredGuiUserCount(), 0);
    // The look is made of components: the message thread must exist, as a controller makes it.
    juce::ScopedJuceInitialiser_GUI framework;
    TestSupport::LogCapture log({ "gui" });
    int a = 0, b = 0, stranger = 0;
    struct Step
    {
        const char* label;
        bool registers;
        const void* controller;
        std::string level;
        std::string line;
        int countAfter;
        bool lookAfter;
    };
    const std::vector<Step> steps = {
        { "the first", true, &a, "notice", "JUCE INITIALIZE GUI", 1, true },
        { "a second", true, &b, "error", "JUCE already initialized, 1 running.", 2, true },
        { "the first leaves", false, &a, "error", "JUCE shutdowned asked, still 1 running.", 1, true },
        { "one never registered", false, &stranger, "error", "JUCE shutdowned asked, still 1 running.", 1, true },
        { "the last leaves", false, &b, "notice", "JUCE SHUTDOWN GUI 0 instance", 0, false },
        { "again from the start", true, &a, "notice", "JUCE INITIALIZE GUI", 1, true },
        { "and its end", false, &a, "notice", "JUCE SHUTDOWN GUI 0 instance", 0, false },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.label);
        log.Clear();
        OrvessaImageManager::GetInstance();
        if (step.registers)
            BaseControllerInitFirst::RegisterGuiUser(step.controller);
        else
            BaseControllerInitFirst::ShutdownJuceGui(step.controller);
        std::vector<TestSupport::LoggedLine> gui;
        std::copy_if(log.Lines().begin(), log.Lines().end(), std::back_inserter(gui),
                     [](const TestSupport::LoggedLine& line) { return line.text.rfind("JUCE ", 0) == 0; });
        ASSERT_EQ(gui.size(), 1u);
        EXPECT_EQ(gui[0].category, "gui");
        EXPECT_EQ(gui[0].level, step.level);
        EXPECT_EQ(gui[0].text, step.line);
        EXPECT_EQ(BaseControllerInitFirst::GetRegisteredGuiUserCount(), step.countAfter);
        EXPECT_EQ(OLookAndFeel::IsCreated(), step.lookAfter);
        EXPECT_EQ(OrvessaImageManager::IsCreated(), step.lookAfter);
    }
    // With nobody registered, whoever shuts down is the last.
    OLookAndFeel* before = OLookAndFeel::GetInstance();
    ASSERT_NE(before, nullptr);
    BaseControllerInitFirst::ShutdownJuceGui(&stranger);
    EXPECT_FALSE(OLookAndFeel::IsCreated());
    EXPECT_NE(OLookAndFeel::GetInstance(), nullptr) << "made afresh on demand";
    OLookAndFeel::DestroyInstance();
}

TEST_F(ControllerHostContext, InitializeRegistersAndTerminateShutsDown)
{
    using Orvessa::DuzeZeroduzOze::OLookAndFeel;
    Vst::HostApplication host;
    auto first = Make();
    auto second = Make();
    ASSERT_EQ(first->initialize(&host), kResultOk);
    EXPECT_TRUE(OLookAndFeel::IsCreated());
    ASSERT_EQ(second->initialize(&host), kResultOk);
    EXPECT_EQ(BaseControllerInitFirst::GetRegisteredGuiUserCount(), 2);
    EXPECT_EQ(first->terminate(), kResultOk);
    EXPECT_TRUE(OLookAndFeel::IsCreated()) << "the second still uses it";
    EXPECT_EQ(second->terminate(), kResultOk);
    EXPECT_EQ(BaseControllerInitFirst::GetRegisteredGuiUserCount(), 0);
    EXPECT_FALSE(OLookAndFeel::IsCreated());

    // One destroyed without terminate leaves no registration behind.
    auto unterminated = Make();
    ASSERT_EQ(unterminated->initialize(&host), kResultOk);
    EXPECT_TRUE(BaseControllerInitFirst::IsRegisteredGuiUser(unterminated.get()));
    unterminated = nullptr;
    EXPECT_EQ(BaseControllerInitFirst::GetRegisteredGuiUserCount(), 0);
    EXPECT_FALSE(OLookAndFeel::IsCreated());
}

TEST_F(ControllerHostContext, TheLifeCycleIsTracedInAndOut)
{
    TestSupport::LogCapture log({ "init", "exit" });
    Vst::HostApplication host;
    auto controller = Make();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    EXPECT_EQ(controller->terminate(), kResultOk);
    controller = nullptr;

    // "In : <file>:<line> [<operation>] ", the file being one of the controller's own.
    std::vector<std::string> traced;
    for (const TestSupport::LoggedLine& line : log.Lines())
    {
        const bool in = line.text.rfind("In : ", 0) == 0;
        if (!in && line.text.rfind("Out : ", 0) != 0)
            continue;
        const std::size_t open = line.text.find(" [");
        const std::size_t close = line.text.find("] ", open);
        if (open == std::string::npos || close == std::string::npos || line.text.find("BaseController") == std::string::npos)
            continue;
        EXPECT_EQ(line.level, "debug") << line.text;
        EXPECT_EQ(line.text.back(), ' ') << line.text;
        traced.push_back(line.category + (in ? " In " : " Out ") + line.text.substr(open + 2, close - open - 2));
    }
    EXPECT_EQ(traced, (std::vector<std::string> { "init In BaseController", "init In initialize", "init Out initialize",
                                                   "exit In terminate", "exit Out terminate" }));
}
