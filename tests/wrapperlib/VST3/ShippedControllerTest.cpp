// A controller initialised with the shipped description: its host state, built through the
// preset manager, read back by another instance and made live by the restore message, with the
// reserved entries of the chunk; and its terminate, after which it starts again.

#include "../OrvessaProcessor/ContentDocumentSupport.h"
#include "ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "basictools/resources/Resources.h"
#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/common/pluginview.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;
using DuzeZeroduzOze::PresetData;

namespace {

PresetData RecordFromBytes(const std::string& bytes)
{
    PresetData record;
    std::istringstream input(bytes);
    DuzeZeroduzOze::ReadPresetArchive(input, record);
    return record;
}

std::string BytesOfRecord(PresetData record)
{
    std::ostringstream output;
    DuzeZeroduzOze::WritePresetArchive(output, record);
    return output.str();
}

class ShippedController : public ControllerTest::ShippedDescriptionSuite
{
protected:
    ShippedController() : ShippedDescriptionSuite("StateProduct") { AcquireLogging(); }
    ~ShippedController() override { ReleaseLogging(); }

    // An initialised controller of the shipped description.
    IPtr<ControllerTest::StartedController> Start()
    {
        IPtr<ControllerTest::StartedController> controller(
            new ControllerTest::StartedController("/opt/plugins/libStateProduct.so"), false);
        controller->SetParamXmlPath(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml");
        EXPECT_EQ(controller->initialize(&mHost), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
        EXPECT_NE(controller->GetPresetManager(), nullptr);
        return controller;
    }
    static std::string GetState(ControllerTest::StartedController& controller, tresult expected = kResultOk)
    {
        IPtr<MemoryStream> stream(new MemoryStream, false);
        EXPECT_EQ(controller.getState(stream), expected);
        return std::string(stream->getData(), static_cast<std::size_t>(stream->getSize()));
    }
    static tresult SetState(ControllerTest::StartedController& controller, const std::string& bytes)
    {
        IPtr<MemoryStream> stream(new MemoryStream, false);
        int32 written = 0;
        stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        return controller.setState(stream);
    }
    static Vst::ParamID Id(const char* name) { return GetParamIdByName(kTarsynInstrumentId, name).value(); }
    // An edit through the controller's own path, as the editor makes one.
    static void Edit(ControllerTest::StartedController& controller, const char* name, float value)
    {
        ParamValue edited(value);
        ASSERT_EQ(controller.PushParamValue(1, Id(name), edited), 1);
    }

    // Declared first: the host outlives the controllers.
    Vst::HostApplication mHost;
    TestSupport::LogCapture mLog { { "init", "description", "state", "preset" } };
};

} // namespace

TEST_F(ShippedController, AStateRoundTripsThroughAnotherInstanceAndItsValuesBecomeLive)
{
    auto first = Start();
    auto second = Start();
    const Vst::ParamID cutoff = Id("VCF1_LpfCutoffFreq");
    const Vst::ParamID highPass = Id("VCF1_HpfCutoffFreq");
    Edit(*first, "VCF1_LpfCutoffFreq", 0.3125f);
    Edit(*first, "VCF1_HpfCutoffFreq", 0.625f);

    const std::string saved = GetState(*first);
    const PresetData record = RecordFromBytes(saved);
    // No named preset is loaded: the chunk says so in both names, and nothing was modified.
    EXPECT_EQ(record.mId.mName, "STATE");
    EXPECT_EQ(record.mId.mBankName, "STATE");
    EXPECT_EQ(record.mDataValues.at(BaseController::kModifiedEntry), "0");
    EXPECT_FLOAT_EQ(record.mParamValues.at("VCF1_LpfCutoffFreq"), 0.3125f);
    EXPECT_FLOAT_EQ(record.mParamValues.at("VCF1_HpfCutoffFreq"), 0.625f);

    EXPECT_NE(second->getParamNormalized(cutoff), 0.3125);
    ASSERT_EQ(SetState(*second, saved), kResultOk);
    EXPECT_DOUBLE_EQ(second->getParamNormalized(cutoff), 0.3125);
    EXPECT_DOUBLE_EQ(second->getParamNormalized(highPass), 0.625);
    EXPECT_FALSE(second->IsRestoringState());

    // A restored state is a fixed point: restored again elsewhere, it is written back byte for
    // byte. (The first instance never loaded a preset, so its identity has not been migrated.)
    const std::string restored = GetState(*second);
    EXPECT_EQ(RecordFromBytes(restored).mParamValues, record.mParamValues);
    ASSERT_EQ(SetState(*first, restored), kResultOk);
    EXPECT_EQ(GetState(*first), restored);

    second->terminate();
    first->terminate();
}

TEST_F(ShippedController, TheReservedEntriesAreTakenOutAndOnlyARestoreFromTheHostBringsBackTheModifiedMark)
{
    auto controller = Start();
    DuzeZeroduzOze::PresetManager& manager = *controller->GetPresetManager();
    PresetData record = RecordFromBytes(GetState(*controller));
    record.mId.mName = "Night Drive";
    record.mId.mBankName = "Factory";
    record.mParamValues["VCF1_LpfCutoffFreq"] = 0.75f;
    record.mDataValues[BaseController::kModifiedEntry] = "1";
    record.mDataValues[BaseController::kLikedEntry] = "1";
    record.mDataValues[BaseController::kPlaylistEntry] = "Live";
    record.mDataValues[BaseController::kPlaylistEntryId] = "1234";
    record.mDataValues[BaseController::kStageViewEntry] = "1";

    // Applied by another caller than the host: the mark stays in the record, the preset is clean.
    PresetData direct = record;
    ASSERT_EQ(controller->setStateFromPresetData(direct, false), kResultOk);
    EXPECT_FALSE(manager.IsEdited());
    EXPECT_EQ(direct.mDataValues.count(BaseController::kModifiedEntry), 1u);
    EXPECT_EQ(direct.mDataValues.count(BaseController::kLikedEntry), 0u);
    EXPECT_EQ(direct.mDataValues.count(BaseController::kPlaylistEntryId), 0u);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(Id("VCF1_LpfCutoffFreq")), 0.75);

    // From the host: the mark comes back, and the next state carries it under the preset's names.
    ASSERT_EQ(SetState(*controller, BytesOfRecord(record)), kResultOk);
    EXPECT_TRUE(manager.IsEdited());
    EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "Night Drive");
    for (const char* key : { BaseController::kLikedEntry, BaseController::kPlaylistEntry,
                             BaseController::kPlaylistEntryId, BaseController::kStageViewEntry })
        EXPECT_EQ(controller->GetHostState().mDataValues.count(key), 0u) << key;
    const PresetData again = RecordFromBytes(GetState(*controller));
    EXPECT_EQ(again.mId.mName, "Night Drive");
    EXPECT_EQ(again.mId.mBankName, "Factory");
    EXPECT_EQ(again.mDataValues.at(BaseController::kModifiedEntry), "1");
    EXPECT_EQ(again.mDataValues.count(BaseController::kLikedEntry), 0u);
    controller->terminate();
}

TEST_F(ShippedController, WhileThePresetIsUnverifiedOnlyTheLastHostStateIsWritten)
{
    auto controller = Start();
    PresetData record = RecordFromBytes(GetState(*controller));
    controller->SetUnverifiedPresetLoaded(true);
    // The host never gave a state: there is none to write.
    EXPECT_TRUE(GetState(*controller, kResultFalse).empty());

    record.mId.mName = "Given";
    record.mId.mBankName = "Host";
    ASSERT_EQ(SetState(*controller, BytesOfRecord(record)), kResultOk);
    Edit(*controller, "VCF1_LpfCutoffFreq", 0.125f);
    EXPECT_EQ(GetState(*controller), BytesOfRecord(controller->GetHostState()));
    EXPECT_EQ(RecordFromBytes(GetState(*controller)).mId.mName, "Given");

    controller->SetUnverifiedPresetLoaded(false);
    EXPECT_FLOAT_EQ(RecordFromBytes(GetState(*controller)).mParamValues.at("VCF1_LpfCutoffFreq"), 0.125f);
    controller->terminate();
}

TEST_F(ShippedController, TerminateLeavesNothingAndAnotherInitializeStartsAfresh)
{
    auto controller = Start();
    const int32 parameters = controller->getParameterCount();
    const int32 units = controller->getUnitCount();
    ASSERT_GT(parameters, 100);
    Edit(*controller, "VCF1_LpfCutoffFreq", 0.125f);
    const std::string before = GetState(*controller);
    // The host's view: terminate forgets it and leaves its references alone.
    IPtr<CPluginView> view(new CPluginView, false);
    controller->SetPlugView(view);

    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_FALSE(controller->IsInitialised());
    EXPECT_EQ(controller->GetPresetManager(), nullptr);
    EXPECT_EQ(controller->getParameterCount(), 0);
    EXPECT_EQ(controller->getUnitCount(), 0);
    EXPECT_EQ(view->getRefCount(), 1u);
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        EXPECT_EQ(controller->GetSlotInstrumentId(slot), 0u) << slot;
        EXPECT_TRUE(controller->GetSlotRecord(kLiveRecords, slot).mInternalParameters.empty()) << slot;
        EXPECT_TRUE(controller->GetSlotRecord(kLoadingRecords, slot).mInternalParameters.empty()) << slot;
    }
    EXPECT_FALSE(controller->GetMandatoryParamId(9, 0).has_value());
    // The host may call it again.
    EXPECT_EQ(controller->terminate(), kResultOk);

    ASSERT_EQ(controller->initialize(&mHost), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
    EXPECT_FALSE(controller->IsTerminating());
    EXPECT_EQ(controller->getParameterCount(), parameters);
    EXPECT_EQ(controller->getUnitCount(), units);
    EXPECT_NE(controller->GetPresetManager(), nullptr);
    EXPECT_NE(RecordFromBytes(GetState(*controller)).mParamValues.at("VCF1_LpfCutoffFreq"), 0.125f);
    ASSERT_EQ(SetState(*controller, before), kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(Id("VCF1_LpfCutoffFreq")), 0.125);
    EXPECT_EQ(controller->terminate(), kResultOk);
}

TEST_F(ShippedController, TerminateWaitsForAnEngineSwapInProgress)
{
    auto controller = Start();
    std::atomic<int32_t>& swap = controller->mEngineSwapState[1];
    swap.store(1);
    const auto start = std::chrono::steady_clock::now();
    std::thread swapper([&swap] {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        swap.store(3);
    });
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
    swapper.join();
    EXPECT_EQ(controller->getParameterCount(), 0);
}
