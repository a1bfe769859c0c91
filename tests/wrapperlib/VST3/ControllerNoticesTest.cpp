// The controller's notices outside the editor: the missing-files popup waiting for an editor,
// and the hardware controller's connection and choice reaching the parameter and the browser.

#include "ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;

namespace {

class RecordingBrowser : public DuzeZeroduzOze::PresetBrowserController
{
public:
    bool HasBrowserView() const override { return mHasView; }
    void ShowMissingFilesPopup(const std::string& text, const std::string& button) override
    {
        mEvents.push_back("popup " + text + " [" + button + "]");
    }
    void SetMidiControllerConnectionState(int32_t state) override { mEvents.push_back("state " + std::to_string(state)); }
    void ResetHardwareBrowsing() override { mEvents.push_back("reset"); }
    void OnMidiControllerChanged(const std::string& name) override { mEvents.push_back("controller " + name); }

    bool mHasView = false;
    std::vector<std::string> mEvents;
};

class ControllerNotices : public ::testing::Test
{
protected:
    ControllerNotices()
    {
        AcquireLogging();
        mController = mProduct.Make();
        EXPECT_EQ(mController->initialize(&mHost), kResultOk);
        auto browser = std::make_unique<RecordingBrowser>();
        mBrowser = browser.get();
        mController->GetPresetManager()->SetPresetBrowserController(std::move(browser));
    }
    ~ControllerNotices() override
    {
        mController->terminate();
        mController = nullptr;
        ReleaseLogging();
    }
    void DropBrowser()
    {
        mBrowser = nullptr;
        mController->GetPresetManager()->SetPresetBrowserController(nullptr);
    }

    ControllerTest::OwnProduct mProduct { "Notices" };
    Vst::HostApplication mHost;
    IPtr<ControllerTest::StartedController> mController;
    RecordingBrowser* mBrowser = nullptr;
};

} // namespace

TEST_F(ControllerNotices, TheConnectionStateSetsTheLockOnlyForItsThreeStates)
{
    const std::optional<uint32_t> lock
        = mController->GetMandatoryParamId(ReservedRow(kMandatoryParamNames, "MIDI Controller Lock"), 0);
    ASSERT_TRUE(lock);
    struct Step
    {
        int32_t state;
        float lockAfter;
    };
    const std::vector<Step> steps = { { 2, 1.0f }, { 5, 1.0f }, { 1, 0.0f }, { 2, 1.0f }, { -1, 1.0f }, { 0, 0.0f } };
    std::vector<std::string> told;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.state);
        mController->SetMidiControllerConnection(step.state);
        EXPECT_EQ(mController->GetParamValue(*lock), step.lockAfter);
        told.push_back("state " + std::to_string(step.state));
    }
    EXPECT_EQ(mBrowser->mEvents, told) << "the browser hears every state";
}

TEST_F(ControllerNotices, ANewHardwareControllerIsStoredAndStartsTheBrowsingAfresh)
{
    mController->OnMidiControllerChanged("Corvel 61");
    EXPECT_EQ(mController->GetStringSetting("MidiController"), "Corvel 61");
    EXPECT_EQ(mBrowser->mEvents, (std::vector<std::string> { "reset", "controller Corvel 61" }));

    DropBrowser();
    try
    {
        mController->OnMidiControllerChanged("Corvel 88");
        FAIL() << "no browser controller";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "The preset Browser Controller hasn't been created yet");
    }
    EXPECT_EQ(mController->GetStringSetting("MidiController"), "Corvel 88") << "stored before the failure";
    EXPECT_THROW(mController->SetMidiControllerConnection(2), std::runtime_error);
}

TEST_F(ControllerNotices, TheMissingFilesPopupWaitsForAnEditorWithABrowserView)
{
    // An editor whose browser has no view yet runs the task without effect and keeps nothing.
    mController->DisplayMissingFilePopup();
    EXPECT_TRUE(mBrowser->mEvents.empty());
    mController->RunPendingEditorTasks();
    EXPECT_TRUE(mBrowser->mEvents.empty());
    EXPECT_EQ(mController->GetPendingEditorTaskCount(), 0u);

    mBrowser->mHasView = true;
    mController->DisplayMissingFilePopup();
    mController->DisplayMissingFilePopup();
    EXPECT_TRUE(mBrowser->mEvents.empty()) << "not before the editor";
    mController->RunPendingEditorTasks();
    const std::string popup
        = "popup Some files are missing\nSoftware can be used but you might miss some content. [Reinstall]";
    EXPECT_EQ(mBrowser->mEvents, (std::vector<std::string> { popup, popup })) << "not merged";

    DropBrowser();
    mController->DisplayMissingFilePopup();
    EXPECT_THROW(mController->RunPendingEditorTasks(), std::runtime_error);
}
