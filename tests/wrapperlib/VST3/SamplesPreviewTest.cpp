// Preview mode, the sound store's sample folders and where an instrument's sample description
// comes from, on a controller initialised from the product's description.

#include "ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "support/LogCapture.h"
#include "wrapperlib/src/VST3/OutputMidiManager.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"
#include "wrapperlib/src/VST3/SamplesManager.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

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
    void UnloadSlotGUI(uint32_t slot, bool destroyBuilder) override
    {
        mEvents.push_back("unload " + std::to_string(slot) + (destroyBuilder ? " destroy" : ""));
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
    EXPECT_EQ(mController->mEvents, (std::vector<std::string> { "unload 1 destroy", "unload 2 destroy" }));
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
