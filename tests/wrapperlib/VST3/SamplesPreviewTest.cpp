// Preview mode, the sound store's sample folders and where an instrument's sample description
// comes from, on a controller initialised from the product's description.

#include "ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "support/LogCapture.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/VST3/OutputHWManager.h"
#include "wrapperlib/src/VST3/OutputMidiManager.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"
#include "wrapperlib/src/VST3/SamplesManager.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;

namespace SamplesPreviewTest {

class StoreController : public ControllerTest::StartedController
{
public:
    using StartedController::StartedController;
    std::optional<std::string> mStoreFolder;
    std::vector<uint32_t> mEditors { 1, 2 };
    std::vector<std::string> mEvents;

protected:
    std::optional<std::string> GetStoreContentFolder() const override { return mStoreFolder; }
    bool HasSlotUIBuilder(uint32_t slot) const override
    {
        return std::find(mEditors.begin(), mEditors.end(), slot) != mEditors.end();
    }
    void UnloadSlotGUI(uint32_t slot, bool report) override
    {
        mEvents.push_back("unload " + std::to_string(slot) + (report ? " report" : ""));
        mEditors.erase(std::find(mEditors.begin(), mEditors.end(), slot));
    }
};

// Two instruments of the registry that no slot holds.
constexpr uint32_t kDescribed = 5;
constexpr uint32_t kMalformed = 6;
constexpr uint32_t kUndescribed = 7;

class SamplesPreview : public ControllerTest::ShippedDescriptionSuite
{
protected:
    SamplesPreview()
        : ShippedDescriptionSuite("SamplesProduct")
    {
        AcquireLogging();
        mRoot.Write("data/" + GetInstrumentName(kDescribed, true) + "_actions.xml",
                    "<rootnode><samplesmanager><param name=\"Sample A\"/><param name=\"Sample B\"/></samplesmanager></rootnode>");
        mRoot.Write("data/" + GetInstrumentName(kMalformed, true) + "_actions.xml", "<rootnode><samplesmanager>");
        mController->SetParamXmlPath(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml");
        EXPECT_EQ(mController->initialize(&mHost), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
        mLog.Clear();
    }
    ~SamplesPreview() override
    {
        mController->terminate();
        ReleaseLogging();
    }
    float PreviewParam()
    {
        const uint32_t id
            = *mController->GetReservedInternalParamId(ReservedRow(kReservedInternalParamNames, "Preview Mode"), 0);
        return mController->GetParamObject(id)->GetValue().GetFloat();
    }

    Vst::HostApplication mHost;
    TestSupport::LogCapture mLog { { "description" } };
    IPtr<StoreController> mController { new StoreController("/opt/plugins/libSamplesProduct.so"), false };
};

} // namespace SamplesPreviewTest

using SamplesPreviewTest::SamplesPreview;
using SamplesPreviewTest::kDescribed;
using SamplesPreviewTest::kMalformed;
using SamplesPreviewTest::kUndescribed;

TEST_F(SamplesPreview, EnteringPreviewClosesThePartEditorsAndLeavingKeepsThemClosed)
{
    mController->mEditors = { 0, 1, 2 };
    mController->SetPreviewMode(true);
    mController->PreviewModeChanged();
    EXPECT_EQ(mController->mEvents, (std::vector<std::string> { "unload 1 report", "unload 2 report" }));
    EXPECT_EQ(mController->mEditors, (std::vector<uint32_t> { 0 }));
    EXPECT_FLOAT_EQ(PreviewParam(), 1.0f);

    mController->SetPreviewMode(false);
    mController->PreviewModeChanged();
    EXPECT_EQ(mController->mEvents.size(), 2u);
    EXPECT_FLOAT_EQ(PreviewParam(), 0.0f);
}

TEST_F(SamplesPreview, StoreSamplesFoldersAreAddedOnceAndThenReplacedInPlace)
{
    mController->SetSamplesManager(0, std::make_unique<SamplesManager>(kTarsynInstrumentId));
    SamplesManager& samples = *mController->GetSamplesManager(0);
    // Not the store's browser: nothing is added.
    mController->UpdateStoreSamplesFolders();
    EXPECT_TRUE(samples.GetFolders().empty());

    mController->mStoreFolder = "/store/content";
    mController->UpdateStoreSamplesFolders();
    mController->mStoreFolder = "/moved/content";
    mController->UpdateStoreSamplesFolders();
    EXPECT_EQ(samples.GetFolders(), (std::vector<std::string> { "/moved/content/Samples/" + GetInstrumentName(kTarsynInstrumentId, true) }));
    EXPECT_EQ(samples.StoreFolderIndex(), 0);

    // A path the manager refuses leaves the index unset, to be tried again.
    mController->SetSamplesManager(1, std::make_unique<SamplesManager>(kDescribed));
    mController->mStoreFolder = std::string(300, 'x');
    mController->UpdateStoreSamplesFolders();
    EXPECT_EQ(mController->GetSamplesManager(1)->StoreFolderIndex(), -1);
}

TEST_F(SamplesPreview, SampleDescriptionsComeFromTheHoldingSlotElseFromTheActionsDocument)
{
    SampleExportHelper found;
    // The product itself without a samples manager has none, whatever its files say.
    EXPECT_FALSE(mController->GetSampleExportHelper(kTarsynInstrumentId, found));

    // A slot holding the instrument answers from its manager, without reading any file.
    mController->GetSlotRecord(kLiveRecords, 2).mInstrumentId = kMalformed;
    auto samples = std::make_unique<SamplesManager>(kMalformed);
    SampleExportHelper held;
    held.mSampleParams = { "Held" };
    samples->SetSampleExportHelper(held);
    mController->SetSamplesManager(2, std::move(samples));
    ASSERT_TRUE(mController->GetSampleExportHelper(kMalformed, found));
    EXPECT_EQ(found.mSampleParams, (std::vector<std::string> { "Held" }));
    EXPECT_TRUE(mLog.Texts("error").empty());

    ASSERT_TRUE(mController->GetSampleExportHelper(kDescribed, found));
    EXPECT_EQ(found.mSampleParams, (std::vector<std::string> { "Sample A", "Sample B" }));
    EXPECT_FALSE(mController->GetSampleExportHelper(kUndescribed, found));

    // Once no slot holds it, the malformed document is read and its error logged.
    mController->GetSlotRecord(kLiveRecords, 2).mInstrumentId = 0;
    EXPECT_FALSE(mController->GetSampleExportHelper(kMalformed, found));
    const std::vector<std::string> errors = mLog.Texts("error");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("[XML] Error on parse file " + (mRoot / "data") + "/" + GetInstrumentName(kMalformed, true)
                                  + "_actions.xml : ",
                              0),
              0u)
        << errors[0];
}

TEST_F(SamplesPreview, FactoriesAndQueriesAnswerForThisInstrument)
{
    mController->CreateOutputMidiManager();
    OutputMidiManager* first = mController->GetOutputMidiManager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetController(), mController.get());
    mController->CreateOutputMidiManager();
    EXPECT_NE(mController->GetOutputMidiManager(), nullptr);
    EXPECT_EQ(&mController->GetParameterDescriptors(), &InstrumentParamDescArray::GetInstance()->GetDescriptors(kTarsynInstrumentId));
    EXPECT_FALSE(mController->IsEffectProduct());
}

namespace SamplesPreviewTest {

// The sample description of an instrument held in slot 2: one sample parameter, one folder.
void HoldInSlotTwo(StoreController& controller, uint32_t instrumentId)
{
    controller.GetSlotRecord(kLiveRecords, 2).mInstrumentId = instrumentId;
    auto samples = std::make_unique<SamplesManager>(instrumentId);
    SampleExportHelper helper;
    helper.mSampleParams = { "Sample A" };
    helper.mFolders = { "/lib/samples" };
    samples->SetSampleExportHelper(helper);
    controller.SetSamplesManager(2, std::move(samples));
}

DuzeZeroduzOze::PresetData PresetWithSample(uint32_t instrumentId, const std::string& reference)
{
    DuzeZeroduzOze::PresetData preset;
    preset.mId.mInstrumentId = static_cast<int32_t>(instrumentId);
    preset.mId.mName = "Bells";
    preset.mDataValues["Sample A"] = reference;
    preset.mDataValues["Other"] = "/home/u/other.wav";
    return preset;
}

class RecordingBrowser : public DuzeZeroduzOze::PresetBrowserController
{
public:
    void UpdateSmartFilledControllers(bool refilter) override { mRefreshes.push_back(refilter); }
    bool IsBusy() const override { return mBusy; }
    std::vector<bool> mRefreshes;
    bool mBusy = false;
};

} // namespace SamplesPreviewTest

TEST_F(SamplesPreview, SampleReferencesAreRewrittenForExportImportAndHardware)
{
    using DuzeZeroduzOze::FileToExport;
    using DuzeZeroduzOze::FileToImport;
    SamplesPreviewTest::HoldInSlotTwo(*mController, kDescribed);
    struct Case
    {
        const char* what;
        std::string reference;
        // "portable", "local" or "hardware".
        std::string operation;
        std::string expected;
        std::vector<std::string> exported;
    };
    const std::vector<Case> cases = {
        { "a factory sample exported", "/lib/samples/kicks/k1.wav", "portable", "Factory/kicks/k1.wav", {} },
        { "a user sample exported", "/home/u/my.wav", "portable", "User/my.wav", { "/home/u/my.wav -> User/my.wav" } },
        { "a portable reference exported again", "Factory/k1.wav", "portable", "Factory/k1.wav", {} },
        { "a factory sample imported", "Factory/kicks/k1.wav", "local", "/lib/samples/kicks/k1.wav", {} },
        { "an imported user sample", "User/my.wav", "local", "/imported/my.wav", {} },
        { "a user sample the import did not bring", "User/gone.wav", "local", "User/gone.wav", {} },
        { "an imported reference climbing out", "Factory/../../etc/passwd", "local", "Factory/../../etc/passwd", {} },
        { "a user sample for a keyboard", "/home/u/my.wav", "hardware", "User/my.wav", {} },
        { "a factory sample for a keyboard", "/lib/samples/k1.wav", "hardware", "Factory/k1.wav", {} },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        DuzeZeroduzOze::PresetData preset = SamplesPreviewTest::PresetWithSample(kDescribed, test.reference);
        std::vector<FileToExport> exported;
        std::vector<FileToImport> imported { { "/imported/my.wav", "" } };
        DuzeZeroduzOze::PresetData sent;
        if (test.operation == "portable")
            mController->MakePresetSamplePathsPortable(preset, exported, false);
        else if (test.operation == "local")
            mController->MakePresetSamplePathsLocal(preset, imported, false);
        else
        {
            mController->PrepareToSendToHardware(preset, sent, false);
            // The keyboard's copy changes, the preset stays.
            EXPECT_EQ(preset.mDataValues["Sample A"], test.reference);
            preset = sent;
        }
        EXPECT_EQ(preset.mDataValues["Sample A"], test.expected);
        // Only the description's sample parameters are references.
        EXPECT_EQ(preset.mDataValues["Other"], "/home/u/other.wav");
        std::vector<std::string> files;
        for (const FileToExport& file : exported)
            files.push_back(file.mSourcePath + " -> " + file.mName);
        EXPECT_EQ(files, test.exported);
    }
}

TEST_F(SamplesPreview, WithoutASampleDescriptionPresetsPassUnchanged)
{
    // The product's own instrument without a slot-0 samples manager, and an instrument no slot
    // holds and no actions document describes.
    for (const uint32_t instrument : { static_cast<uint32_t>(kTarsynInstrumentId), kUndescribed })
    {
        SCOPED_TRACE(instrument);
        const DuzeZeroduzOze::PresetData original = SamplesPreviewTest::PresetWithSample(instrument, "/home/u/my.wav");
        DuzeZeroduzOze::PresetData preset = original;
        std::vector<DuzeZeroduzOze::FileToExport> exported;
        std::vector<DuzeZeroduzOze::FileToImport> imported;
        mController->MakePresetSamplePathsPortable(preset, exported, false);
        mController->MakePresetSamplePathsLocal(preset, imported, false);
        DuzeZeroduzOze::PresetData sent;
        mController->PrepareToSendToHardware(preset, sent, true);
        EXPECT_EQ(preset.mDataValues, original.mDataValues);
        EXPECT_EQ(sent.mDataValues, original.mDataValues);
        EXPECT_TRUE(exported.empty());
    }
}

TEST_F(SamplesPreview, ThePresetManagersExportCollectsFilesWithoutTouchingItsPreset)
{
    SamplesPreviewTest::HoldInSlotTwo(*mController, kDescribed);
    const DuzeZeroduzOze::PresetData preset = SamplesPreviewTest::PresetWithSample(kDescribed, "/home/u/my.wav");
    std::vector<DuzeZeroduzOze::FileToExport> exported;
    mController->GetPresetManager()->CollectPresetFiles(preset, exported, 0);
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].mName, "User/my.wav");
    EXPECT_EQ(preset.mDataValues.at("Sample A"), "/home/u/my.wav");

    DuzeZeroduzOze::PresetData imported = SamplesPreviewTest::PresetWithSample(kDescribed, "Factory/a.wav");
    std::vector<DuzeZeroduzOze::FileToImport> files;
    mController->GetPresetManager()->InstallPresetFiles(imported, files, false);
    EXPECT_EQ(imported.mDataValues.at("Sample A"), "/lib/samples/a.wav");
}

TEST_F(SamplesPreview, TheHardwareOutputManagerFollowsTheUndoHistoryOnceWhateverItsReplacements)
{
    using ELed = OutputHWManager::ELed;
    // Far from any clear of the history, and each step far from the last.
    // The clock outlives this body (terminate still reads it), so it owns its time.
    auto now = std::make_shared<int64_t>(1000000000000);
    mController->GetUndoHistory().SetClock([now] { return *now += 10000000000; });
    mController->CreateOutputHWManager();
    EXPECT_EQ(mController->GetHardwareOutputManager()->GetUndoLed(), ELed::kOff);
    int value = 0;
    mController->GetUndoHistory().AddLambdaChange([&] { value = 1; return true; }, [&] { value = 0; return true; }, "set");
    EXPECT_EQ(mController->GetHardwareOutputManager()->GetUndoLed(), ELed::kOn);
    EXPECT_EQ(mController->GetHardwareOutputManager()->GetRedoLed(), ELed::kOff);

    // A replacement starts from the history's state; the one it replaced hears nothing more.
    mController->CreateOutputHWManager();
    EXPECT_EQ(mController->GetHardwareOutputManager()->GetUndoLed(), ELed::kOn);
    mController->GetUndoHistory().Undo();
    EXPECT_EQ(mController->GetHardwareOutputManager()->GetUndoLed(), ELed::kOff);
    EXPECT_EQ(mController->GetHardwareOutputManager()->GetRedoLed(), ELed::kOn);
    EXPECT_EQ(mController->GetOutputHWManager(), mController->GetHardwareOutputManager());
}

TEST_F(SamplesPreview, ChangedPacksRefreshTheBrowsersFiltersUnlessItIsBusy)
{
    auto owned = std::make_unique<SamplesPreviewTest::RecordingBrowser>();
    SamplesPreviewTest::RecordingBrowser& browser = *owned;
    mController->GetPresetManager()->SetPresetBrowserController(std::move(owned));
    mController->OnPacksChanged();
    browser.mBusy = true;
    mController->OnPacksChanged();
    EXPECT_EQ(browser.mRefreshes, std::vector<bool>({ true }));

    mController->GetPresetManager()->SetPresetBrowserController(nullptr);
    try
    {
        mController->OnPacksChanged();
        ADD_FAILURE() << "no browser controller";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
    }
}
