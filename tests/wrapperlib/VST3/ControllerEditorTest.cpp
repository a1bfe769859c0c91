// The editor as the host opens and closes it: the view the controller makes, the editor built
// from a small editor description and checked against the build's version, the host's editor
// notifications, the work that waits for an editor, and the root component's signals and slots.

#include "../OrvessaProcessor/ContentDocumentSupport.h"
#include "EditorTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "basictools/xml_tools/xml_tools.h"
#include "duzezeroduzoze/src/OLookAndFeel.h"
#include "wrapperlib/src/VST3/ControllerEditorView.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"
#include "wrapperlib/src/VST3/ControllerViewComp.h"
#include "wrapperlib/src/VST3/HostKinds.h"
#include "wrapperlib/src/VST3/NKSColorUpdaterTimer.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"
#include "support/LogCapture.h"
#include "support/RecordingPerformance.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace ControllerEditorTest {

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;
namespace DUI = Orvessa::DuzeZeroduzOze::DeclarativeUI;

using namespace EditorTest;

// Small descriptions of the product's instrument that differ in their version attribute; the
// shipped one is read again by the next suite.
class ControllerEditorVersion : public ControllerEditor
{
protected:
    ~ControllerEditorVersion() override { ForgetDescription(); }

    // `version` empty: the attribute is left out.
    std::string Description(const std::string& version)
    {
        ForgetDescription();
        const std::string attribute = version.empty() ? "" : " instrument_version_generated=\"" + version + "\"";
        return mRoot.Write("version/Tarsyn V4.xml", WrapperTest::Document(WrapperTest::kMandatoryVst, "", "", attribute));
    }
};


TEST_F(ControllerEditor, TheFirstViewBuildsTheEditorAndTheNextOneReusesIt)
{
    auto controller = Start();
    HostView first(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(first.view, nullptr) << ::testing::PrintToString(mLog.Texts("error"));
    JucedViewComp* root = controller->GetRootComponent();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "JUCED_VIEW_COMP");
    EXPECT_EQ(first.Juced()->GetRootComponent(), root);
    EXPECT_TRUE(first.Juced()->IsLoaded());
    ASSERT_NE(root->FindChild("Header", false), nullptr);
    EXPECT_EQ(controller->GetSlotGuiError(0), "");
    EXPECT_EQ(root->GetShownError(), "");
    // The NKS host hears the key colours once the editor is there; the editor's look is the default.
    ASSERT_NE(controller->GetNksColorTimer(), nullptr);
    EXPECT_TRUE(controller->GetNksColorTimer()->isTimerRunning());
    EXPECT_EQ(controller->GetNksColorTimer()->getTimerInterval(), 500);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), DuzeZeroduzOze::OLookAndFeel::GetInstance());
    // The largest resolution the test display (1280 × 1024) holds; with no display the natural
    // size. The view takes the editor's size.
    const bool display = juce::Desktop::getInstance().getDisplays().displays.size() > 0;
    EXPECT_EQ(controller->GetSlotUIBuilder(0)->GetCurrentResolution(), display ? "125%" : "100%");
    ViewRect size;
    first.view->getSize(&size);
    EXPECT_EQ(std::make_pair(size.getWidth(), size.getHeight()),
              display ? std::make_pair(500, 375) : std::make_pair(400, 300));

    first.Release();
    EXPECT_EQ(controller->GetEditorView(), nullptr);
    EXPECT_EQ(root->GetView(), nullptr);
    EXPECT_EQ(root->GetSizeUpdateInterval(), 0);

    const JucedUIBuilder* builder = controller->GetSlotUIBuilder(0);
    const BaseController::NKSColorUpdaterTimer* firstTimer = controller->GetNksColorTimer();
    HostView second(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(second.view, nullptr);
    EXPECT_NE(controller->GetNksColorTimer(), firstTimer) << "each editor starts a timer of its own";
    EXPECT_EQ(controller->GetRootComponent(), root);
    EXPECT_EQ(controller->GetSlotUIBuilder(0), builder);
    EXPECT_EQ(root->GetView(), second.Juced());
    EXPECT_EQ(root->GetSizeUpdateInterval(), JucedViewComp::kSizeUpdateMs);
}

TEST_F(ControllerEditor, OnlyTheProcesssFirstEditorWithAPerformanceManagerIsAMilestone)
{
    TestSupport::RecordingPerformance performance;
    auto controller = Start();
    {
        // Without a manager nothing is recorded, and the milestone is still to come.
        HostView none(controller->createView(Vst::ViewType::kEditor));
        ASSERT_NE(none.view, nullptr);
    }
    controller->SetPerformanceManager(&performance);
    for (int editor = 0; editor < 2; ++editor)
    {
        HostView view(controller->createView(Vst::ViewType::kEditor));
        ASSERT_NE(view.view, nullptr);
    }
    controller->SetPerformanceManager(nullptr);
    ASSERT_EQ(performance.mRecords.size(), 1u);
    EXPECT_EQ(performance.mRecords[0].name, "First CreateView finished");
    EXPECT_EQ(performance.mRecords[0].unit, "s");
    EXPECT_GT(performance.mRecords[0].value, 0.0f);
}

TEST_F(ControllerEditor, AStoredGuiSizeReachesItsParameterInsteadOfTheDisplaysChoice)
{
    auto controller = Start();
    // The shipped instrument has no "GUI Size": a parameter of its own stands in.
    const std::optional<uint32_t> id = GetParamIdByName(kTarsynInstrumentId, "VCF1_LpfCutoffFreq");
    ASSERT_TRUE(id.has_value());
    controller->GetReservedIds(kLiveRecords, 0).mMandatory[ReservedRow(kMandatoryParamNames, "GUI Size")] = *id;
    ASSERT_TRUE(controller->LoadGuiXml(false));
    controller->GetSlotRecord(kLiveRecords, 0).mPreferences.mParamValues.emplace_back("GUI Size", 0.75f);
    HostView view(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(view.view, nullptr);
    EXPECT_FLOAT_EQ(controller->GetParamObject(*id)->GetValue().GetFloat(), 0.75f);
    EXPECT_EQ(controller->GetSlotUIBuilder(0)->GetCurrentResolution(), "100%");
}

TEST_F(ControllerEditorVersion, AResourcesVersionOtherThanTheBuildsIsLoggedAndShownButTheEditorStillLoads)
{
    struct Case
    {
        std::string version;
        // Empty: no mismatch.
        std::string shown;
    };
    const std::vector<Case> cases = {
        { std::string(kTarsynInstrumentVersion), "" },
        { "4.0.0", "The instrument version (4.3.4.6366) does not match its resources version (4.0.0)." },
        { "", "The instrument version (4.3.4.6366) does not match its resources version ()." },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.version);
        const std::string description = Description(test.version);
        mLog.Clear();
        auto controller = Start("libEditorProduct.so", nullptr, description);
        HostView view(controller->createView(Vst::ViewType::kEditor));
        ASSERT_NE(view.view, nullptr);
        EXPECT_NE(controller->GetRootComponent()->FindChild("Header", false), nullptr);
        const std::string& error = controller->GetSlotGuiError(0);
        if (test.shown.empty())
        {
            EXPECT_EQ(error, "");
            EXPECT_FALSE(LoggedAny(mLog.Texts("error"), "does not match"));
            continue;
        }
        EXPECT_EQ(error.rfind(test.shown, 0), 0u) << error;
        EXPECT_NE(error.find("- Make sure the VST paths matches the plugin folder defined in your DAW.\n"), std::string::npos);
        EXPECT_TRUE(LoggedAny(mLog.Texts("error"), test.shown));
        EXPECT_EQ(controller->GetRootComponent()->GetShownError(), "Error on GUI loading: " + error);
    }
}

TEST_F(ControllerEditor, AMissingEditorDescriptionGivesAViewThatShowsTheBuildersError)
{
    auto controller = Start("libNoEditorProduct.so");
    EXPECT_THROW(controller->GetSlotGuiError(0), std::runtime_error);
    HostView view(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(view.view, nullptr);
    EXPECT_FALSE(view.Juced()->IsLoaded());
    const std::string error = controller->GetSlotGuiError(0);
    EXPECT_EQ(error.rfind("[XML] File not existing ", 0), 0u) << error;
    EXPECT_NE(error.find("_gui.xml"), std::string::npos);
    EXPECT_EQ(controller->GetRootComponent()->GetShownError(), "Error on GUI loading: " + error);
    EXPECT_TRUE(LoggedAny(mLog.Texts("error"), "[XML] File not found "));
    try
    {
        controller->GetSlotGuiError(1);
        ADD_FAILURE() << "slot 1 has no builder";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "No UI builder available for this slot idx: 1");
    }
}

TEST_F(ControllerEditor, TheHostsEditorNotificationsReachGuiVisibleAndTheHostTypeIsAnnounced)
{
    struct Case
    {
        std::string host;
        float hostType;
    };
    const std::vector<Case> cases = {
        { "Some Unknown Host", 0.0f },
        { std::string(kHostKindNames[9]), 9.0f / 47.0f },
        { std::string(kHostKindNames[47]), 1.0f },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.host);
        NamedHost host(test.host);
        auto controller = Start("libEditorProduct.so", &host);
        ASSERT_TRUE(Reserved(*controller, "GUI Visible").has_value());
        HostView view(controller->createView(Vst::ViewType::kEditor));
        ASSERT_NE(view.view, nullptr);
        EXPECT_FLOAT_EQ(Reserved(*controller, "PluginHostType").value(), test.hostType);

        // The view tells the controller when the host shows and hides it.
        controller->editorAttached(view.Juced());
        EXPECT_TRUE(controller->IsSlotGuiVisible(0));
        EXPECT_EQ(Reserved(*controller, "GUI Visible"), std::optional<float>(1.0f));
        controller->editorRemoved(view.Juced());
        EXPECT_FALSE(controller->IsSlotGuiVisible(0));
        EXPECT_EQ(Reserved(*controller, "GUI Visible"), std::optional<float>(0.0f));
    }
}

TEST_F(ControllerEditor, DestroyingANullOrForgottenViewIsLoggedAndChangesNothing)
{
    auto controller = Start();
    controller->editorDestroyed(nullptr);
    EXPECT_TRUE(LoggedAny(mLog.Texts("error"), "inView is null"));
    EXPECT_TRUE(LoggedAny(mLog.Texts("error"), "mPlugView already destroyed and null"));

    HostView view(controller->createView(Vst::ViewType::kEditor));
    mLog.Clear();
    controller->editorDestroyed(nullptr);
    EXPECT_TRUE(LoggedAny(mLog.Texts("warning"), "mPlugView != null but inView == null -> we delete mPlugView anyway"));
    EXPECT_EQ(controller->GetEditorView(), nullptr);
    // The host's later release of the view finds it forgotten already.
    mLog.Clear();
    view.Release();
    EXPECT_TRUE(LoggedAny(mLog.Texts("error"), "mPlugView already destroyed and null"));
}

TEST_F(ControllerEditor, WorkWaitingForAnEditorRunsInOrderAndAFailingTaskWaitsForTheNextEditor)
{
    auto controller = Start();
    std::vector<std::string> ran;
    bool fail = true;
    controller->QueueEditorTask([&](BaseController&) { ran.push_back("first"); });
    controller->QueueEditorTask([&](BaseController&) {
        if (fail)
            throw std::runtime_error("no port");
        ran.push_back("second");
    });
    controller->QueueEditorTask([&](BaseController&) { ran.push_back("third"); });

    HostView first(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(first.view, nullptr);
    EXPECT_EQ(ran, std::vector<std::string>({ "first" }));
    EXPECT_EQ(controller->GetPendingEditorTaskCount(), 2u);
    EXPECT_TRUE(LoggedAny(mLog.Texts("error"), "exception caught when creating view :no port"));
    EXPECT_FALSE(controller->IsGuiRebuilding());
    first.Release();

    fail = false;
    HostView second(controller->createView(Vst::ViewType::kEditor));
    EXPECT_EQ(ran, std::vector<std::string>({ "first", "second", "third" }));
    EXPECT_EQ(controller->GetPendingEditorTaskCount(), 0u);
}

TEST_F(ControllerEditor, AnEmptyTaskIsReportedAndDroppedSoThatTheTasksBehindItRunWithTheNextEditor)
{
    auto controller = Start();
    bool ran = false;
    controller->QueueEditorTask({});
    controller->QueueEditorTask([&](BaseController&) { ran = true; });
    HostView first(controller->createView(Vst::ViewType::kEditor));
    EXPECT_TRUE(LoggedAny(mLog.Texts("error"), "exception caught when creating view :"));
    EXPECT_FALSE(ran);
    first.Release();
    HostView second(controller->createView(Vst::ViewType::kEditor));
    EXPECT_TRUE(ran);
    EXPECT_EQ(controller->GetPendingEditorTaskCount(), 0u);
}

TEST_F(ControllerEditor, TheRootRegistersItsSignalsAndSlotsUnderTheDescriptionsNames)
{
    auto controller = Start();
    controller->CreateViewComp();
    JucedViewComp& root = *controller->GetRootComponent();
    const std::vector<std::pair<std::string, int32_t>> signals = {
        { "CurrentGuiNotActivated", DUI::e_void_void }, { "CurrentGuiVariation", DUI::e_void_string }, { "CurrentGuiBuildInvalid", DUI::e_void_void },
        { "CurrentSlotEdited", DUI::e_void_int },      { "SlotLoaded", DUI::e_void_void },
        { "KeyPressedEchap", DUI::e_void_void },       { "SetAudioSettingsEnabled", DUI::e_void_int },
        { "GuiLoaded", DUI::e_void_void },             { "CanOptimizeSize", DUI::e_void_int },
        { "BaseViewLoaded", DUI::e_void_void },        { "UpOrDownArrowKeyPressed", DUI::e_void_int },
        { "LeftOrRightArrowKeyPressed", DUI::e_void_int },
    };
    for (const auto& [name, kind] : signals)
        EXPECT_EQ(root.GetSignalType(name), kind) << name;
    for (const char* name : { "OpenAudioSettings", "OpenAbout", "OptimizeSize", "Automap", "FocusSearchBar", "ZoomIn", "ZoomOut" })
        EXPECT_EQ(root.GetSlotType(name), DUI::e_void_void) << name;

    // The description's connections reach the root's emissions.
    std::vector<std::string> heard;
    root.GetRootSignals().upOrDownArrowKeyPressed.connect([&](int v) { heard.push_back("updown " + std::to_string(v)); });
    root.GetRootSignals().leftOrRightArrowKeyPressed.connect([&](int v) { heard.push_back("leftright " + std::to_string(v)); });
    root.GetRootSignals().currentGuiVariation.connect([&](const std::string& v) { heard.push_back("splash " + v); });
    for (int key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::rightKey, juce::KeyPress::leftKey })
        EXPECT_TRUE(root.keyPressed(juce::KeyPress(key)));
    root.SetCurrentGuiVariation("Tarsyn V4");
    root.SetCurrentGuiVariation("");
    EXPECT_EQ(heard, std::vector<std::string>({ "updown 1", "updown 0", "leftright 1", "leftright 0",
                                                "splash images/instrument_splash/Tarsyn V4.jpg", "splash " }));
}

TEST_F(ControllerEditor, TheRootsSlotsActThroughItsViewAndItsBuilder)
{
    auto controller = Start();
    HostView view(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(view.view, nullptr);
    JucedViewComp& root = *controller->GetRootComponent();
    JucedUIBuilder& builder = *controller->GetSlotUIBuilder(0);
    EXPECT_EQ(builder.GetResolutionNames(), std::vector<std::string>({ "80%", "100%", "125%" }));

    // Zooming stops at either end of the resolution list.
    const std::vector<std::pair<const char*, std::string>> zooms = {
        { "ZoomIn", "125%" }, { "ZoomIn", "125%" }, { "ZoomOut", "100%" }, { "ZoomOut", "80%" }, { "ZoomOut", "80%" },
    };
    for (const auto& [slot, resolution] : zooms)
    {
        CallSlot(root, slot);
        EXPECT_EQ(builder.GetCurrentResolution(), resolution) << slot;
    }
    EXPECT_EQ(std::make_pair(root.getWidth(), root.getHeight()), std::make_pair(320, 240));

    DUI::SmartComponent* about = root.FindChild("AboutPanel", false);
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->isVisible());
    CallSlot(root, "OpenAbout");
    EXPECT_TRUE(about->isVisible());

    // Outside the stand-alone host the audio settings wait for one; once one listens, the
    // description hears that the editor may offer them.
    struct Listener : DuzeZeroduzOze::IStandaloneHostListener
    {
        void OnStandaloneMessage(int32_t number, const void*) override { numbers.push_back(number); }
        std::vector<int32_t> numbers;
    } host;
    std::vector<int> enabled;
    root.GetRootSignals().setAudioSettingsEnabled.connect([&](int v) { enabled.push_back(v); });
    CallSlot(root, "OpenAudioSettings");
    view.Juced()->SetListener(&host);
    EXPECT_EQ(host.numbers, std::vector<int32_t>({ 0 }));
    EXPECT_EQ(enabled, std::vector<int>({ 1 }));
    view.Juced()->ClearListener();

    // Without a view the slots that need one do nothing.
    view.Release();
    CallSlot(root, "ZoomIn");
    EXPECT_EQ(builder.GetCurrentResolution(), "80%");
}

TEST_F(ControllerEditor, TheRootTellsOnlyChangesOfWhetherATallerEditorFitsAndOptimizeSizeAppliesTheRequestedHeight)
{
    auto controller = Start();
    HostView view(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(view.view, nullptr);
    JucedViewComp& root = *controller->GetRootComponent();
    std::vector<int> heard;
    root.GetRootSignals().canOptimizeSize.connect([&](int v) { heard.push_back(v); });

    // Outside NKS hosts no screen makes the editor shorter than 1150 × its scale.
    EXPECT_GE(root.GetMaxHeightOnScreen(), static_cast<int>(1150 * root.GetScale()));
    const int requested = root.GetRequestedHeight();
    ASSERT_GT(requested, 100);
    root.setSize(root.getWidth(), requested - 100);
    root.UpdateHeight();
    root.UpdateHeight();
    EXPECT_EQ(heard, std::vector<int>({ 1 }));
    CallSlot(root, "OptimizeSize");
    EXPECT_EQ(root.getHeight(), requested);
    // The next poll finds nothing left to gain.
    root.UpdateHeight();
    EXPECT_EQ(heard, std::vector<int>({ 1, 0 }));
    // The view and the host follow the root.
    ViewRect size;
    ASSERT_EQ(view.view->getSize(&size), kResultTrue);
    EXPECT_EQ(size.getHeight(), requested);
    EXPECT_EQ(view.Juced()->getHeight(), requested);
}

TEST_F(ControllerEditor, InAnNksHostTheHeightIsFirstPolledASecondAfterTheViewIsSet)
{
    auto controller = Start();
    HostView view(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(view.view, nullptr);
    JucedViewComp& root = *controller->GetRootComponent();
    EXPECT_EQ(root.GetSizeUpdateInterval(), JucedViewComp::kSizeUpdateMs);
    controller->GetSlotUIBuilder(0)->mNksHost = true;
    int loaded = 0;
    root.GetRootSignals().baseViewLoaded.connect([&] { ++loaded; });
    root.SetBaseView(view.Juced());
    EXPECT_EQ(loaded, 1);
    ASSERT_NE(root.GetSizeUpdater(), nullptr);
    EXPECT_FALSE(root.GetSizeUpdater()->isTimerRunning(SizeUpdaterTimer::kPollTimer));
    EXPECT_EQ(root.GetSizeUpdateInterval(), JucedViewComp::kNksHostSizeUpdateMs);
    // A layout while polling holds it back by another second.
    root.GetSizeUpdater()->timerCallback(SizeUpdaterTimer::kDelayTimer);
    EXPECT_TRUE(root.GetSizeUpdater()->isTimerRunning(SizeUpdaterTimer::kPollTimer));
    root.LayoutChildren();
    EXPECT_FALSE(root.GetSizeUpdater()->isTimerRunning(SizeUpdaterTimer::kPollTimer));
    EXPECT_EQ(root.GetSizeUpdateInterval(), JucedViewComp::kNksHostSizeUpdateMs);
}

TEST_F(ControllerEditor, AReloadLeavesOneRootAndTheOldRootsConnectionsGoWithIt)
{
    auto controller = Start();
    EXPECT_FALSE(controller->ReloadGUI());
    HostView view(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(view.view, nullptr);
    JucedViewComp* old = controller->GetRootComponent();
    int oldHeard = 0;
    boost::signals2::connection kept = old->GetRootSignals().guiLoaded.connect([&] { ++oldHeard; });

    EXPECT_TRUE(controller->ReloadGUI());
    JucedViewComp* fresh = controller->GetRootComponent();
    ASSERT_NE(fresh, old);
    EXPECT_FALSE(kept.connected());
    EXPECT_EQ(oldHeard, 0);
    EXPECT_EQ(view.Juced()->GetRootComponent(), fresh);
    EXPECT_EQ(view.Juced()->GetUIBuilder(), controller->GetSlotUIBuilder(0));
    EXPECT_EQ(fresh->GetView(), view.Juced());
    EXPECT_NE(fresh->FindChild("Header", false), nullptr);
    EXPECT_FALSE(controller->IsGuiRebuilding());
}

} // namespace ControllerEditorTest
