// The maker's keyboards drive the preset browser and the undo history through the reserved
// parameters of the shipped description: which sources may browse, the browse knobs, the
// validate button with its hold, and the undo and redo buttons.

#include "ControllerTestSupport.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LoggingUsers.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ControllerHardwareTest {

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;
using Entry = DuzeZeroduzOze::PresetBrowserController::Entry;

// A browser over a fixed list that records what the controller asks of it.
class RecordingBrowser : public DuzeZeroduzOze::PresetBrowserController
{
public:
    bool IsHardwareBrowsingBlocked() const override { return mBlocked; }
    Entry SelectRelative(int32_t step) override
    {
        mSelected = std::clamp<int32_t>(mSelected + step, 0, static_cast<int32_t>(mEntries.size()) - 1);
        return mEntries[static_cast<size_t>(mSelected)];
    }
    void ShowEntry(const Entry& entry) override { mShown.push_back(entry.mName); }
    void LoadSelectedEntry() override { mLoaded.push_back(mEntries[static_cast<size_t>(mSelected)].mName); }
    void BrowseBy(int32_t delta, bool) override { mBrowsedBy.push_back(delta); }
    bool SelectMultiFilter(bool pressed) override
    {
        mCalls.push_back(std::string("multi filter ") + (pressed ? "on" : "off"));
        return mTakesMultiFilter;
    }
    Entry ExitFilterMode(bool) override
    {
        mCalls.push_back("exit filters");
        return mEntries[0];
    }
    void SelectFilterItem(int32_t item, int32_t snapshot) override
    {
        mCalls.push_back("filter item " + std::to_string(item) + " snapshot " + std::to_string(snapshot));
    }
    void PreviousPlaylistItem(bool wrap) override { mCalls.push_back(std::string("previous") + (wrap ? " wrap" : "")); }
    void NextPlaylistItem(bool wrap) override { mCalls.push_back(std::string("next") + (wrap ? " wrap" : "")); }
    void ClearAllFilters(bool) override { mCalls.push_back("clear filters"); }
    void BrowseTo() override { mCalls.push_back("categories"); }
    void BrowseBack() override { mCalls.push_back("back"); }
    Entry BrowseFilterBy(int32_t step, bool) override
    {
        mCalls.push_back("filter by " + std::to_string(step));
        return { "Warm", "", "", 0, {} };
    }
    Entry ValidateFilterItem(int32_t, bool) override
    {
        mCalls.push_back("validate filter");
        return { "Warm", "", "", 0, {} };
    }
    Entry GetCurrentEntry() override { return mEntries[static_cast<size_t>(mSelected)]; }

    bool mBlocked = false;
    std::vector<Entry> mEntries = { { "Dusk", "", "", 72, {} }, { "Dawn", "", "", 72, {} }, { "Empty", "", "", 0, {} } };
    int32_t mSelected = 0;
    std::vector<std::string> mShown;
    std::vector<std::string> mLoaded;
    std::vector<int32_t> mBrowsedBy;
    std::vector<std::string> mCalls;
    bool mTakesMultiFilter = false;
};

class AnnouncingController : public ControllerTest::StartedController
{
public:
    using StartedController::StartedController;
    std::vector<std::string> mAnnounced;

protected:
    void PostAnnouncement(const std::string& text) override { mAnnounced.push_back(text); }
};

class ControllerHardware : public ControllerTest::ShippedDescriptionSuite
{
protected:
    ControllerHardware() : ShippedDescriptionSuite("HardwareProduct")
    {
        AcquireLogging();
        mController->SetParamXmlPath(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml");
        EXPECT_EQ(mController->initialize(&mHost), kResultOk);
        auto browser = std::make_unique<RecordingBrowser>();
        mBrowser = browser.get();
        mController->GetPresetManager()->SetPresetBrowserController(std::move(browser));
        const uint32_t accessibility = *mController->GetReservedInternalParamId(
            ReservedRow(kReservedInternalParamNames, "EnableAccessibility"), 0);
        mController->SetParamValue(accessibility, 1.0f);
    }
    ~ControllerHardware() override
    {
        mController->terminate();
        ReleaseLogging();
    }
    Vst::ParamID Vst(std::string_view name)
    {
        return *mController->GetReservedVstParamId(ReservedRow(kReservedVstParamNames, name), 0);
    }
    void Send(int32_t source, Vst::ParamID id, float value)
    {
        ParamValue v(value);
        mController->PushParamValue(source, id, v);
    }

    Vst::HostApplication mHost;
    IPtr<AnnouncingController> mController { new AnnouncingController("libHardwareProduct.so"), false };
    RecordingBrowser* mBrowser = nullptr;
};

TEST_F(ControllerHardware, OnlyTheHostAMidiControllerAndSourceElevenBrowseWhileNoDialogShows)
{
    struct Case
    {
        int32_t source;
        bool ignored;
    };
    for (const Case c : { Case { 0, false }, Case { 1, true }, Case { 2, true }, Case { 4, true }, Case { 5, false },
                          Case { 6, true }, Case { 10, true }, Case { 11, false }, Case { 12, true } })
    {
        EXPECT_EQ(mController->IgnoreHardwareBrowsing(c.source), c.ignored) << c.source;
    }
    mBrowser->mBlocked = true;
    for (int32_t source : { 0, 5, 11 })
        EXPECT_TRUE(mController->IgnoreHardwareBrowsing(source)) << source;
}

TEST_F(ControllerHardware, TheBrowseKnobMovesOneEntryAnnouncesItAndRestsInTheMiddle)
{
    const Vst::ParamID knob = Vst("Browse Preset");
    ASSERT_EQ(mController->setParamNormalized(knob, 70 / 127.0), kResultOk);
    EXPECT_FLOAT_EQ(static_cast<float>(mController->getParamNormalized(knob)), 64.0f / 127.0f);
    ASSERT_EQ(mController->setParamNormalized(knob, 10 / 127.0), kResultOk);
    ASSERT_EQ(mController->setParamNormalized(knob, 66 / 127.0), kResultOk);
    // Forward to "Dawn", back to "Dusk", forward again: the prefix is said only once.
    EXPECT_EQ(mBrowser->mShown, (std::vector<std::string> { "Dawn", "Dusk", "Dawn" }));
    EXPECT_EQ(mController->mAnnounced, (std::vector<std::string> { "Browsing presets, Dawn", "Dusk", "Dawn" }));

    // An entry without a preset is neither shown nor announced; the editor's source browses nothing.
    ASSERT_EQ(mController->setParamNormalized(knob, 66 / 127.0), kResultOk);
    EXPECT_EQ(mBrowser->mShown.size(), 3u);
    EXPECT_EQ(mController->mAnnounced.size(), 3u);
    ParamValue turn(66 / 127.0f);
    mController->PushParamValue(1, knob, turn);
    EXPECT_EQ(mBrowser->mSelected, 2);
}

TEST_F(ControllerHardware, TheTimeoutKnobBrowsesOneStepEitherWayAndReturnsToTheMiddle)
{
    const Vst::ParamID knob = Vst("Select Preset Timeout");
    struct Case
    {
        int32_t sent;
        std::vector<int32_t> browsed;
    };
    for (const Case& c : { Case { 65, { 1 } }, Case { 127, { 1 } }, Case { 63, { -1 } }, Case { 1, { -1 } },
                           Case { 64, {} }, Case { 0, {} } })
    {
        mBrowser->mBrowsedBy.clear();
        // Away from the middle first, so that every value sent is a change.
        ASSERT_EQ(mController->setParamNormalized(knob, 30 / 127.0), kResultOk);
        mBrowser->mBrowsedBy.clear();
        ASSERT_EQ(mController->setParamNormalized(knob, c.sent / 127.0), kResultOk);
        EXPECT_EQ(mBrowser->mBrowsedBy, c.browsed) << c.sent;
        if (!c.browsed.empty())
        {
            EXPECT_FLOAT_EQ(static_cast<float>(mController->getParamNormalized(knob)), 64.0f / 127.0f) << c.sent;
        }
    }
}

TEST_F(ControllerHardware, AShortValidatePressLoadsTheSelectionAndAHeldOneOnlyShowsTheBrowser)
{
    const Vst::ParamID button = Vst("Validate Preset");
    ASSERT_EQ(mController->setParamNormalized(button, 1.0), kResultOk);
    EXPECT_TRUE(mController->GetMessageListener()->isTimerRunning(BaseControllerMessageListener::kHardwareBrowserTimer));
    ASSERT_EQ(mController->setParamNormalized(button, 0.0), kResultOk);
    EXPECT_FALSE(mController->GetMessageListener()->isTimerRunning(BaseControllerMessageListener::kHardwareBrowserTimer));
    EXPECT_EQ(mBrowser->mLoaded, (std::vector<std::string> { "Dusk" }));
    EXPECT_EQ(mController->mAnnounced, (std::vector<std::string> { "Load Dusk" }));

    // Held past the timer: the release loads nothing and clears the hold.
    ASSERT_EQ(mController->setParamNormalized(button, 1.0), kResultOk);
    EXPECT_FALSE(mController->RunTimerChore(BaseControllerMessageListener::kHardwareBrowserTimer));
    EXPECT_TRUE(mController->IsHardwareRefreshPending());
    ASSERT_EQ(mController->setParamNormalized(button, 0.0), kResultOk);
    EXPECT_EQ(mBrowser->mLoaded.size(), 1u);
    EXPECT_FALSE(mController->IsHardwareRefreshPending());
}

TEST_F(ControllerHardware, TheUndoButtonUndoesOnItsReleaseFromAMidiControllerOnly)
{
    const Vst::ParamID cutoff = *GetParamIdByName(kTarsynInstrumentId, "VCF1_LpfCutoffFreq");
    const double before = mController->getParamNormalized(cutoff);
    ASSERT_EQ(mController->setParamNormalized(cutoff, before > 0.5 ? 0.125 : 0.875), kResultOk);
    const double edited = mController->getParamNormalized(cutoff);
    ASSERT_TRUE(mController->GetUndoHistory().CanUndo());
    const Vst::ParamID undo = Vst("HardwareUndoControl");
    const auto press = [&](int32_t source, float value) {
        ParamValue v(value);
        mController->PushParamValue(source, undo, v);
    };

    press(0, 1.0f);
    press(0, 0.0f);
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(cutoff), edited) << "the host's button undoes nothing";
    press(5, 1.0f);
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(cutoff), edited) << "a press only lights the button";
    press(5, 0.0f);
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(cutoff), before);
}

TEST_F(ControllerHardware, FilterAndStepCommandsReachTheBrowserOnlyFromTheSourcesTheyAccept)
{
    struct Case
    {
        const char* param;
        int32_t source;
        float value;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        // Even values of the snapshot knob are releases.
        { "Select VantorMk2 Filter", 0, 0.5f, {} },
        { "Select VantorMk2 Filter", 0, 65.0f / 128.0f, { "exit filters", "filter item 0 snapshot 33" } },
        { "Select VantorMk2 Filter", 2, 65.0f / 128.0f, {} },
        { "Previous Preset", 0, 1.0f, { "previous wrap" } },
        { "Previous Preset", 0, 0.0f, {} },
        { "Next Preset", 5, 1.0f, { "next wrap" } },
        { "Next Preset", 3, 1.0f, {} },
        { "Clear Filters", 0, 1.0f, {} },
        { "Clear Filters", 5, 1.0f, { "clear filters" } },
        { "Browse Back", 0, 1.0f, { "back" } },
        { "Active Filter Category", 0, 1.0f, { "categories" } },
        { "Active Filter Preset", 11, 1.0f, { "exit filters" } },
        { "Active Filter Preset", 0, 0.0f, {} },
        { "Select Multi Filter", 0, 1.0f, { "multi filter on" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.param) + " from " + std::to_string(c.source) + " at " + std::to_string(c.value));
        const Vst::ParamID id = Vst(c.param);
        // From a value that changes nothing, so that every value sent is a change.
        Send(2, id, c.value == 0.0f ? 0.25f : 0.0f);
        mBrowser->mCalls.clear();
        Send(c.source, id, c.value);
        EXPECT_EQ(mBrowser->mCalls, c.calls);
    }
    // A multi filter press the browser did not take springs back.
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(Vst("Select Multi Filter")), 0.0);
}

TEST_F(ControllerHardware, PreviousAndNextFollowTheirButtonAndAnnounceTheCurrentEntry)
{
    const Vst::ParamID previous = Vst("Previous Preset");
    Send(0, previous, 1.0f);
    EXPECT_TRUE(mBrowser->mPreviousPressed);
    EXPECT_EQ(mController->mAnnounced, (std::vector<std::string> { "Browsing presets, Dusk" }));
    EXPECT_EQ(mBrowser->mShown, (std::vector<std::string> { "Dusk" }));
    Send(0, previous, 0.0f);
    EXPECT_FALSE(mBrowser->mPreviousPressed);
    EXPECT_EQ(mBrowser->mShown.size(), 1u);
}

TEST_F(ControllerHardware, TheShiftButtonHoldsTheBrowsersShiftStateUntilItsRelease)
{
    const Vst::ParamID shift = Vst("HW Controller Shift");
    Send(0, shift, 1.0f);
    EXPECT_TRUE(mBrowser->mShift);
    Send(0, shift, 0.0f);
    EXPECT_FALSE(mBrowser->mShift);
}

TEST_F(ControllerHardware, TheFilterKnobAndButtonMoveThroughTheFiltersAndApplyOnRelease)
{
    Send(0, Vst("Browse Filter"), 70 / 127.0f);
    ASSERT_FALSE(mBrowser->mCalls.empty());
    EXPECT_EQ(mBrowser->mCalls.front().rfind("filter by ", 0), 0u);
    EXPECT_EQ(mBrowser->mShown, (std::vector<std::string> { "Warm" }));

    mBrowser->mCalls.clear();
    const Vst::ParamID button = Vst("Validate Filter");
    Send(0, button, 1.0f);
    EXPECT_TRUE(mController->GetMessageListener()->isTimerRunning(BaseControllerMessageListener::kHardwareBrowserTimer));
    EXPECT_TRUE(mBrowser->mCalls.empty());
    Send(0, button, 0.0f);
    EXPECT_FALSE(mController->GetMessageListener()->isTimerRunning(BaseControllerMessageListener::kHardwareBrowserTimer));
    EXPECT_EQ(mBrowser->mCalls, (std::vector<std::string> { "validate filter" }));
    EXPECT_EQ(mController->mAnnounced, (std::vector<std::string> { "Browsing presets, Warm" }));
}

} // namespace ControllerHardwareTest
