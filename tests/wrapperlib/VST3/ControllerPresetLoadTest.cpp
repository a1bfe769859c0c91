// Presets loaded into a controller of the shipped description in the background: the worker
// fills the loading copy while the host still sees the live values, and the message thread makes
// the preset live; program changes pick the browser's listed presets through the controller's
// own preset hooks.

#include "../OrvessaProcessor/ContentDocumentSupport.h"
#include "ControllerTestSupport.h"
#include "RecordingComponentHandler.h"

#include "basictools/logging/LoggingUsers.h"
#include "basictools/resources/Resources.h"
#include "duzezeroduzoze/src/Preset/AsyncPresetLoader.h"
#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/VST3/IParametersModifier.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"
#include "support/MessageLoop.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;
using DuzeZeroduzOze::PresetData;
using DuzeZeroduzOze::PresetDataId;

namespace {

// A browser whose result list is fixed, each row found at its file.
class ListedBrowser : public DuzeZeroduzOze::PresetBrowserController
{
public:
    std::vector<PresetDataId> GetResultRows() override { return mRows; }
    std::string FindPresetPath(const PresetDataId& identity, bool) override
    {
        for (size_t i = 0; i < mRows.size(); ++i)
            if (mRows[i].mName == identity.mName)
                return mPaths[i];
        return {};
    }
    std::vector<PresetDataId> mRows;
    std::vector<std::string> mPaths;
};

class ControllerPresetLoad : public ControllerTest::ShippedDescriptionSuite
{
protected:
    ControllerPresetLoad() : ShippedDescriptionSuite("LoadProduct")
    {
        AcquireLogging();
        mController->SetParamXmlPath(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml");
        EXPECT_EQ(mController->initialize(&mHost), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
        mController->setComponentHandler(&mHandler);
        mManager = mController->GetPresetManager();
    }
    ~ControllerPresetLoad() override
    {
        mController->terminate();
        // Second steps of a failed test end quietly: their manager is gone.
        while (juce::dispatchNextMessageOnSystemQueue(true))
        {
        }
        ReleaseLogging();
    }

    static Vst::ParamID Id(const char* name) { return GetParamIdByName(kTarsynInstrumentId, name).value(); }
    double HostValue(const char* name) { return mController->getParamNormalized(Id(name)); }
    // The controller's own state under a preset's names, with some values changed, as a file.
    std::string WritePreset(const std::string& name, const std::vector<std::pair<std::string, float>>& values)
    {
        return WritePresetAt(mRoot / ("presets/" + name), name, values);
    }
    std::string WritePresetAt(const std::string& path, const std::string& name,
                              const std::vector<std::pair<std::string, float>>& values)
    {
        IPtr<MemoryStream> stream(new MemoryStream, false);
        EXPECT_EQ(mController->getState(stream), kResultOk);
        PresetData preset;
        std::istringstream input(std::string(stream->getData(), static_cast<size_t>(stream->getSize())));
        DuzeZeroduzOze::ReadPresetArchive(input, preset);
        preset.mId.mName = name;
        preset.mId.mBankName = "Factory";
        for (const auto& [key, value] : values)
            preset.mParamValues[key] = value;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(DuzeZeroduzOze::WritePresetFile(path, preset));
        return path;
    }
    DuzeZeroduzOze::AsyncPresetLoader& Loader() { return mManager->GetAsyncLoader(); }
    // A plain host parameter that presets do not store; kNoParamId when there is none.
    static uint32_t UnsavedHostParameter()
    {
        const ParameterDescriptors& descriptors =
            *InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(kTarsynInstrumentId);
        for (uint32_t index = 0; index < descriptors.VstDescriptors().size(); ++index)
        {
            const ParamDescriptor& d = descriptors.VstDescriptors()[index];
            if (!d.Has(ParamFlags::kSavedInPreset) && !d.Has(ParamFlags::kResetOnLoad) && !d.IsDataParameter()
                && (d.mVst3Flags & (HostFlags::kIsProgramChange | HostFlags::kMidiCCHelper)) == 0)
                return index;
        }
        return kNoParamId;
    }
    // Waits without running messages, so the second step stays queued.
    bool FirstStepDone()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!mManager->IsStep2Pending() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return mManager->IsStep2Pending();
    }
    bool Idle()
    {
        return TestSupport::RunMessagesUntil([this] { return !Loader().IsLoading() && !mManager->IsStep2Pending(); });
    }

    // Declared first: the host outlives the controller.
    Vst::HostApplication mHost;
    TestSupport::LogCapture mLog { { "preset", "state" } };
    ControllerTest::RecordingComponentHandler mHandler;
    IPtr<ControllerTest::StartedController> mController {
        new ControllerTest::StartedController("/opt/plugins/libLoadProduct.so"), false
    };
    DuzeZeroduzOze::PresetManager* mManager = nullptr;
};

} // namespace

TEST_F(ControllerPresetLoad, ProgramChangesLoadTheListedPresetAndRecordTheirUse)
{
    auto browser = std::make_unique<ListedBrowser>();
    ListedBrowser& listed = *browser;
    mManager->SetPresetBrowserController(std::move(browser));
    listed.mRows.resize(2);
    listed.mRows[0].mName = "Dusk";
    listed.mRows[1].mName = "Missing";
    listed.mPaths = { WritePreset("Dusk", { { "VCF1_LpfCutoffFreq", 0.75f } }), "" };
    const uint32_t program0 =
        *mController->GetReservedVstParamId(ReservedRow(kReservedVstParamNames, "VST_ProgramChange_0"), 0);
    const auto usage = [this] {
        const nlohmann::json& events = mManager->GetUsageStatistics().Report().at("Events");
        return std::count_if(events.begin(), events.end(),
                             [](const nlohmann::json& e) { return e["Event"] == "CC Program Change"; });
    };

    // Program 1 is listed without a file; program 100 is not listed: both are logged, nothing loads.
    EXPECT_EQ(mController->setParamNormalized(program0, 1 / 127.0), kResultOk);
    EXPECT_EQ(mController->setParamNormalized(program0, 100 / 127.0), kResultOk);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "");
    const std::vector<std::string> errors = mLog.Texts("error");
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
        return e.find("program change 1: the file of preset \"Missing\" was not found") != std::string::npos;
    })) << ::testing::PrintToString(errors);

    EXPECT_EQ(mController->setParamNormalized(program0, 0.0), kResultOk);
    ASSERT_TRUE(TestSupport::RunMessagesUntil([this] { return mManager->GetCurrentPreset().mId.mName == "Dusk"; }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Dusk");
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfCutoffFreq"), 0.75);
    EXPECT_EQ(usage(), 3);
}

TEST_F(ControllerPresetLoad, ABackgroundLoadFillsTheLoadingCopyAndTheHostSeesItOnlyAfterTheHandOver)
{
    // A host parameter that presets do not store: the load leaves it alone.
    const uint32_t unsaved = UnsavedHostParameter();
    ASSERT_NE(unsaved, kNoParamId);
    const Vst::ParamID cutoff = Id("VCF1_LpfCutoffFreq");
    ControllerTest::RecordingListener listener;
    mController->AddParamListener(cutoff, &listener);
    const double before = HostValue("VCF1_LpfCutoffFreq");
    ASSERT_NE(before, 0.75);

    DuzeZeroduzOze::PresetLoader::PresetToLoadInfo request;
    request.mPath = WritePreset("Dusk", { { "VCF1_LpfCutoffFreq", 0.75f } });
    request.mReadFlags = 0;
    request.mMode = 1;
    Loader().RequestLoad(request);
    ASSERT_TRUE(FirstStepDone());

    // Written on the worker into the copy; the host, the editor and the listeners still see the live value.
    Vst::ParameterContainer& loading = mController->GetHostParameters(kLoadingRecords);
    EXPECT_DOUBLE_EQ(loading.getParameter(cutoff)->getNormalized(), 0.75);
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfCutoffFreq"), before);
    EXPECT_TRUE(listener.mChanges.empty());
    // An edit meanwhile of what the preset does not hold outlives the hand-over.
    ParamValue edited(0.5f);
    ASSERT_EQ(mController->PushParamValue(1, unsaved, edited), 1);

    ASSERT_TRUE(Idle());
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfCutoffFreq"), 0.75);
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(unsaved), 0.5);
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Dusk");
    ASSERT_FALSE(listener.mChanges.empty());
    EXPECT_FLOAT_EQ(listener.mChanges.back().value, 0.75f);
    EXPECT_EQ(listener.mChanges.back().origin, DuzeZeroduzOze::IPresetController::kLoadOrigin);
    EXPECT_NE(std::find(mHandler.mEvents.begin(), mHandler.mEvents.end(), "restart 4"), mHandler.mEvents.end());
    // The copy follows the live records again: the next load starts from them.
    EXPECT_DOUBLE_EQ(loading.getParameter(unsaved)->getNormalized(), 0.5);
    EXPECT_DOUBLE_EQ(loading.getParameter(cutoff)->getNormalized(), 0.75);

    // A second background load changes only what it writes.
    request.mPath = WritePreset("Dawn", { { "VCF1_LpfCutoffFreq", 0.25f } });
    Loader().RequestLoad(request);
    ASSERT_TRUE(TestSupport::RunMessagesUntil([this] { return mManager->GetCurrentPreset().mId.mName == "Dawn"; }));
    ASSERT_TRUE(Idle());
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfCutoffFreq"), 0.25);
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(unsaved), 0.5);
    mController->GetListenerRegistry().RemoveListener(cutoff, &listener);
}

namespace {

// The same controller with its undo history on a clock the test moves.
class ControllerUndo : public ControllerPresetLoad
{
protected:
    // The clock holds its time itself: the controller outlives this part of the fixture.
    ControllerUndo() { History().SetClock([now = mNow] { return *now; }); }
    UndoSystem& History() { return mController->GetUndoHistory(); }
    void Wait(int64_t ms) { *mNow += ms * 1000000; }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 1; i <= History().GetNbChanges(); ++i)
            names.push_back(History().GetChangeName(i));
        return names;
    }
    // A load as the browser makes it, on the message thread and to its end.
    void LoadNow(const std::string& path)
    {
        DuzeZeroduzOze::PresetLoader::PresetToLoadInfo request;
        request.mPath = path;
        request.mReadFlags = 0;
        Loader().RequestLoad(request);
        ASSERT_TRUE(Idle());
    }
    void EditorTurns(Vst::ParamID id, std::initializer_list<float> values)
    {
        mController->BeginEdit(kEditorSource, id);
        for (float v : values)
        {
            ParamValue value(v);
            mController->PushParamValue(kEditorSource, id, value);
            Wait(300);
        }
        mController->EndEdit(kEditorSource, id);
    }

    static constexpr int32_t kEditorSource = 13;
    std::shared_ptr<int64_t> mNow = std::make_shared<int64_t>(int64_t { 100000 } * 1000000);
};

} // namespace

TEST_F(ControllerUndo, HostAndEditorEditsAreUndoneAndRedoneThroughTheHostsView)
{
    const Vst::ParamID cutoff = Id("VCF1_LpfCutoffFreq");
    const Vst::ParamID resonance = Id("VCF1_LpfResonance");
    const double cutoffBefore = HostValue("VCF1_LpfCutoffFreq");
    const double resonanceBefore = HostValue("VCF1_LpfResonance");

    // Host automation: one step; an editor knob turned for over a second: one more.
    EXPECT_EQ(mController->setParamNormalized(cutoff, 0.125), kResultOk);
    Wait(500);
    EditorTurns(resonance, { 0.2f, 0.3f, 0.4f, 0.5f });
    ASSERT_EQ(History().GetNbChanges(), 2) << ::testing::PrintToString(Names());
    EXPECT_NE(Names()[0].find(" > "), std::string::npos) << Names()[0];
    EXPECT_EQ(Names()[1].rfind(mController->GetParamObject(resonance)->GetName() + " : ", 0), 0u) << Names()[1];
    // A knob that presets do not store is not recorded.
    EXPECT_EQ(mController->setParamNormalized(UnsavedHostParameter(), 0.5), kResultOk);
    Wait(500);
    EXPECT_EQ(History().GetNbChanges(), 2);

    mHandler.mEvents.clear();
    mManager->SetEdited(false);
    History().Undo();
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfResonance"), resonanceBefore);
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfCutoffFreq"), 0.125);
    // The host hears the step as a gesture of its own, and the preset counts as modified.
    ASSERT_EQ(mHandler.mEvents.size(), 3u) << ::testing::PrintToString(mHandler.mEvents);
    EXPECT_EQ(mHandler.mEvents.front(), "begin " + std::to_string(resonance));
    EXPECT_EQ(mHandler.mEvents.back(), "end " + std::to_string(resonance));
    EXPECT_TRUE(mManager->IsEdited());
    // The step's own change is not recorded again.
    EXPECT_EQ(History().GetNbChanges(), 2);
    EXPECT_EQ(History().GetCurrentIndex(), 1);

    Wait(500);
    History().Undo();
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfCutoffFreq"), cutoffBefore);
    Wait(500);
    History().GoToChange(2);
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfCutoffFreq"), 0.125);
    EXPECT_NEAR(HostValue("VCF1_LpfResonance"), 0.5, 1e-6);

    // An edit after an undo drops the step undone.
    Wait(500);
    History().Undo();
    Wait(500);
    EXPECT_EQ(mController->setParamNormalized(cutoff, 0.625), kResultOk);
    EXPECT_FALSE(History().CanRedo());
    EXPECT_EQ(History().GetNbChanges(), 2);
}

TEST_F(ControllerUndo, APresetLoadIsOneStepThatBringsTheEarlierSoundBack)
{
    const std::string dusk = WritePreset("Dusk", { { "VCF1_LpfCutoffFreq", 0.75f }, { "VCF1_LpfResonance", 0.25f } });
    const std::string dawn = WritePreset("Dawn", { { "VCF1_LpfCutoffFreq", 0.25f }, { "VCF1_LpfResonance", 0.75f } });
    LoadNow(dusk);
    Wait(500);
    EXPECT_EQ(mController->setParamNormalized(Id("VCF1_LpfResonance"), 0.5), kResultOk);
    Wait(500);
    LoadNow(dawn);
    Wait(500);
    ASSERT_EQ(History().GetNbChanges(), 3) << ::testing::PrintToString(Names());
    EXPECT_EQ(Names()[0], "Preset Load : Dusk");
    EXPECT_EQ(Names()[2], "Preset Load : Dawn");
    EXPECT_TRUE(History().IsEnabled()) << "recording is back on after the load";
    EXPECT_FALSE(mManager->IsPresetLoading());

    History().Undo();
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Dusk");
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfCutoffFreq"), 0.75);
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfResonance"), 0.5) << "the edit made after Dusk comes back with it";
    EXPECT_EQ(History().GetNbChanges(), 3) << "the load that undoes is not recorded";
    EXPECT_FALSE(History().IsChangingIndex());

    Wait(500);
    History().Redo();
    EXPECT_EQ(mManager->GetCurrentPreset().mId.mName, "Dawn");
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfResonance"), 0.75);

    // Switched off with clearing the history empties; without, or when switched on, it stays.
    mController->SetUndoEnabled(false, 0);
    EXPECT_EQ(History().GetNbChanges(), 3);
    Wait(500);
    LoadNow(dusk);
    EXPECT_EQ(History().GetNbChanges(), 3) << "nothing is recorded while undo is off";
    mController->SetUndoEnabled(true, 1);
    EXPECT_EQ(History().GetNbChanges(), 3);
    mController->SetUndoEnabled(false, 1);
    EXPECT_EQ(History().GetNbChanges(), 0);

    // Terminating leaves no step that would load through the manager it deletes.
    mController->SetUndoEnabled(true, 0);
    Wait(3500);
    LoadNow(dawn);
    ASSERT_EQ(History().GetNbChanges(), 1);
    EXPECT_EQ(mController->terminate(), kResultOk);
    EXPECT_EQ(History().GetNbChanges(), 0);
}

TEST_F(ControllerUndo, TheHostsStateAfterAnUndoHoldsTheUndoneValueAndRestoringAStateEmptiesTheHistory)
{
    class Listener : public IUndoSystem::Listener
    {
    public:
        void onUndoHistoryChanged() override { ++mCalls; }
        int mCalls = 0;
    } listener;
    mController->AddUndoListener(&listener);
    mController->AddUndoListener(&listener);
    const double cutoffBefore = HostValue("VCF1_LpfCutoffFreq");
    EXPECT_EQ(mController->setParamNormalized(Id("VCF1_LpfCutoffFreq"), 0.875), kResultOk);
    Wait(500);
    History().Undo();
    EXPECT_EQ(listener.mCalls, 2);

    IPtr<MemoryStream> stream(new MemoryStream, false);
    ASSERT_EQ(mController->getState(stream), kResultOk);
    EXPECT_EQ(mController->setParamNormalized(Id("VCF1_LpfCutoffFreq"), 0.375), kResultOk);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(mController->setState(stream), kResultOk);
    ASSERT_TRUE(TestSupport::RunMessagesUntil([this] { return History().GetNbChanges() == 0; }));
    ASSERT_TRUE(Idle());
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfCutoffFreq"), cutoffBefore);
    mController->RemoveUndoListener(&listener);
}

namespace {

// The presets root and the saved default file of a controller whose resources lie in the test's folder.
class ControllerDefaultPreset : public ControllerPresetLoad
{
protected:
    ControllerDefaultPreset()
    {
        const std::string resources = Resources::GetInstance()->GetResourcesFolder();
        std::filesystem::create_directories(std::filesystem::path(resources).parent_path() / "preset");
        mPresetsRoot = DuzeZeroduzOze::GetPresetsRootFolder();
        mSavedDefault = DuzeZeroduzOze::GetDefaultPresetPath("");
    }
    // A preset below the root whose cutoff tells which file was read.
    void Place(const std::string& relative, float cutoff)
    {
        WritePresetAt(mPresetsRoot + "/" + relative, std::filesystem::path(relative).filename().string(),
                      { { "VCF1_LpfCutoffFreq", cutoff } });
    }
    void Featured(const std::string& items)
    {
        mRoot.Write(std::filesystem::path(mPresetsRoot).lexically_relative(mRoot.Path()).string()
                        + "/Tarsyn V4/presets.featured.xml",
                    "<rootnode>" + items + "</rootnode>");
    }
    // Through the parameter-access face, as the rest of the program reaches the record.
    float ReadCutoff(const std::string& bank)
    {
        mLog.Clear();
        IParametersModifier& face = *mController;
        if (!face.InitDefaultPreset(bank))
            return -1.0f;
        return face.GetDefaultPreset().mParamValues.at("VCF1_LpfCutoffFreq");
    }
    bool Logged(const std::string& text)
    {
        const std::vector<std::string> texts = mLog.Texts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(text) != std::string::npos; });
    }

    std::string mPresetsRoot;
    std::string mSavedDefault;
};

} // namespace

TEST_F(ControllerDefaultPreset, TheSavedDefaultThenTheFeaturedListThenTheFactoryFolderChooseTheBanksPreset)
{
    ASSERT_EQ(mPresetsRoot.rfind(mRoot.Path(), 0), 0u) << mPresetsRoot;
    // A bank's factory folder: a hidden file never counts.
    mRoot.Write(std::filesystem::path(mPresetsRoot).lexically_relative(mRoot.Path()).string()
                    + "/Tarsyn V4/Factory/Keys/.listing",
                "hidden");
    Place("Tarsyn V4/Factory/Keys/Organ", 0.125f);
    Place("Tarsyn V4/Factory/Factory/Init", 0.25f);
    EXPECT_FLOAT_EQ(ReadCutoff("Keys"), 0.125f);
    EXPECT_TRUE(Logged("[InitDefaultPreset] Bank:Keys Preset:Tarsyn V4/Factory/Keys/Organ"));
    EXPECT_FLOAT_EQ(ReadCutoff(""), 0.25f) << "an empty bank is the factory bank";
    EXPECT_FLOAT_EQ(ReadCutoff("Pads"), -1.0f);
    EXPECT_TRUE(Logged("Load default preset failed - init preset path empty"));

    // With a featured list: its first item of the bank, by the item's second part; an item
    // holding only the product's name never matches, nor one without a path.
    Place("Tarsyn V4/Factory/Keys/Brass", 0.375f);
    Place("Tarsyn V4/User/Pad", 0.5f);
    Featured("<item path=\"Tarsyn V4\"/><item/><other path=\"Tarsyn V4/Keys/Organ\"/>"
             "<item path=\"Tarsyn V4/User/Pad\"/><item path=\"Tarsyn V4/Factory/Keys/Brass\"/>");
    EXPECT_FLOAT_EQ(ReadCutoff("Factory"), 0.375f);
    EXPECT_FLOAT_EQ(ReadCutoff(""), 0.5f);
    EXPECT_TRUE(Logged("[InitDefaultPreset] Bank: Preset:Tarsyn V4/User/Pad"));
    EXPECT_FLOAT_EQ(ReadCutoff("Keys"), -1.0f) << "a list that names none leaves the factory folder unread";
    EXPECT_TRUE(Logged("Load default preset failed - init preset path empty"));

    // The user's saved default wins over both.
    WritePresetAt(mSavedDefault, "Mine", { { "VCF1_LpfCutoffFreq", 0.625f } });
    EXPECT_FLOAT_EQ(ReadCutoff("Keys"), 0.625f);
    EXPECT_EQ(mController->GetDefaultPreset().mId.mName, "Mine");
}

TEST_F(ControllerDefaultPreset, AMissingOrDamagedFileIsLoggedAndTheInstrumentKeepsItsSound)
{
    Place("Tarsyn V4/Factory/Stereo/Wide", 0.875f);
    Featured("<item path=\"Tarsyn V4/Factory/Stereo/Wide\"/>");
    EXPECT_FLOAT_EQ(ReadCutoff("Factory"), 0.875f);
    mRoot.Write(std::filesystem::path(mPresetsRoot).lexically_relative(mRoot.Path()).string()
                    + "/Tarsyn V4/Factory/Damaged/Broken",
                "22 serialization::archive 10 0 0 7 garbage");
    Featured("<item path=\"Tarsyn V4/Mono/Gone\"/><item path=\"Tarsyn V4/Factory/Damaged/Broken\"/>");

    // A missing file is tried below the presets root too, then logged with both paths.
    const double cutoffBefore = HostValue("VCF1_LpfCutoffFreq");
    mLog.Clear();
    mController->PostControllerMessage(eLoadMonoStereoDefaultPreset, 0, 1.0f);
    EXPECT_TRUE(Logged("Load preset failed [File not found] \n[LOG] ## initPresetPath = Tarsyn V4/Mono/Gone"
                       "\n[LOG] ## path = "
                       + mPresetsRoot + "/Tarsyn V4/Mono/Gone\n[LOG] ## presetDBFolder = " + mPresetsRoot))
        << ::testing::PrintToString(mLog.Texts());
    // "Factory" is asked next: its damaged preset is logged and the record keeps the last good one.
    EXPECT_TRUE(Logged("Read preset failed : ")) << ::testing::PrintToString(mLog.Texts());
    EXPECT_EQ(mController->GetDefaultPreset().mId.mName, "Wide");
    ASSERT_TRUE(Idle());
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfCutoffFreq"), cutoffBefore);

    // Stereo names nothing, "Factory" finds a preset: the instrument takes it.
    Featured("<item path=\"Tarsyn V4/Factory/Stereo/Wide\"/>");
    mController->PostControllerMessage(eLoadMonoStereoDefaultPreset, 0, 0.0f);
    ASSERT_TRUE(Idle());
    EXPECT_DOUBLE_EQ(HostValue("VCF1_LpfCutoffFreq"), 0.875);
    mLog.Clear();
    mController->PostControllerMessage(eLoadMonoStereoDefaultPreset, 0, 0.25f);
    EXPECT_TRUE(Logged("Unknown value sent to message eLoadMonoStereoDefaultPreset in BaseController, will not load a "
                       "default preset."));
}
