#include "basictools/CException.h"
#include "duzezeroduzoze/src/Preset/BasicPresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "tests/duzezeroduzoze/Preset/PresetTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <filesystem>
#include <thread>

using namespace Orvessa::DuzeZeroduzOze;
using namespace PresetTest;
using TestSupport::LogCapture;

TEST(IPresetManager, EventsReachListenersOnTheMessageThread)
{
    TestManager manager;
    RecordingListener listener;
    manager.AddListener(&listener);
    manager.PostMessage(kPresetChanged);
    EXPECT_EQ(listener.mEvents, std::vector<std::string> { "preset" });

    std::thread([&] {
        manager.PostMessage(kPresetManagerChanged);
        manager.PostMessage(7);
    }).join();
    EXPECT_EQ(listener.mEvents.size(), 1u);
    EXPECT_TRUE(RunMessagesUntil([&] { return listener.mEvents.size() == 2; }));
    EXPECT_EQ(listener.mEvents.back(), "manager");
    manager.RemoveListener(&listener);
}

TEST(IPresetManager, AManagerThatOverridesNothingAnswersItsDefaults)
{
    BasicPresetManager* manager = BasicPresetManager::GetInstance();
    EXPECT_FALSE(manager->IsSoundDesignMode());
    EXPECT_FALSE(manager->IsRestoringState());
    EXPECT_FALSE(manager->IsPresetLoading());
    EXPECT_FALSE(manager->CanLoadInstrument(72));
    EXPECT_TRUE(manager->AskPresetBrowserController());
    EXPECT_TRUE(manager->GenerateMacro(0, 0));
    EXPECT_TRUE(manager->LoadSlotMappings(0, false));
    PresetData state;
    EXPECT_TRUE(manager->SetStateFromPresetData(state));
    EXPECT_EQ(manager->GetCurrentPresetData().mId.mLegacyType, "Unknown");
    EXPECT_EQ(manager->GetCurrentPresetData().mId.mSecondLegacyType, "Custom");
    EXPECT_EQ(manager->GetSlotInstrumentName(2), "Tarsyn V4");
    EXPECT_EQ(manager->GetParamValueText(0, "Cutoff", 0.5f, {}),
              (std::pair<std::string, std::string>("Cutoff", "0.500000")));
    EXPECT_EQ(manager->GetParamDisplayName(0, "Cutoff"), "Cutoff");
    EXPECT_EQ(manager->GetMandatoryParam13(), 0.0f);
    EXPECT_THROW(manager->GetPresetBrowserController(), std::runtime_error);

    TestManager bare;
    bare.SetPresetParamWrapper(nullptr);
    EXPECT_EQ(bare.GetParamDisplayNameById(3), "");
    EXPECT_EQ(bare.GetParamNameById(3), "");
    EXPECT_TRUE(bare.GetSlotParamIds(0).empty());
    PresetData preset = MakePreset("P", "N");
    EXPECT_THROW(bare.Load(preset, {}), Orvessa::CException);
    EXPECT_THROW(bare.SavePreset(preset, 0, false), Orvessa::CException);
}

TEST(IPresetManager, AnEmptyPathIsBuiltFromTheIdentity)
{
    ScopedPresetPlace place;
    LogCapture log({ "preset" });
    TestManager manager;
    PresetData preset = MakePreset("Pack", "Name");
    manager.SetCurrentPreset(preset, "", 0);
    const std::string expected = place.Root() + "/Tarsyn V4/User/Pack/Name";
    EXPECT_EQ(manager.GetCurrentPath(), expected);
    bool logged = false;
    for (const std::string& line : log.Texts("info"))
        logged = logged || line == "SetCurrentPreset -> Got an empty path, set path to \"" + expected + "\"";
    EXPECT_TRUE(logged);
    EXPECT_FALSE(manager.IsEdited());
}

TEST(IPresetManager, EditedIdentitiesAreSelectedBySlotAndIndex)
{
    TestManager manager;
    RecordingListener listener;
    manager.AddListener(&listener);
    manager.SetCurrentPreset(MakePreset("Pack", "Single"), "/x", 0);
    listener.mEvents.clear();
    manager.SelectEditedPreset(0, 1, 0);
    EXPECT_TRUE(listener.mEvents.empty());
    manager.SelectEditedPreset(0, 0, 3);
    EXPECT_EQ(listener.mEvents, std::vector<std::string> { "edited Single 0 -1" });

    PresetData multi = MakePreset("Pack", "Multi", 13);
    multi.mId.mMode = 1;
    multi.mChildren = { MakePreset("Pack", "Part0").mId, MakePreset("Pack", "Part1").mId };
    manager.SetCurrentPreset(multi, "/x", 0);
    listener.mEvents.clear();
    manager.SelectEditedPreset(0, 0, 1);
    manager.MarkCurrentAsEdited(2);
    EXPECT_EQ(listener.mEvents, (std::vector<std::string> { "edited Part1 0 1", "edited Multi 2 -1" }));
    EXPECT_TRUE(manager.IsEdited());
    manager.RemoveListener(&listener);
}

TEST(IPresetManager, SingleAndMultiConversions)
{
    LogCapture log({ "preset" });
    TestManager manager;
    PresetData host = MakePreset("Pack", "Host", 60);
    host.mId.mMode = 1;
    host.mChildren = { MakePreset("A", "First").mId, MakePreset("B", "Second").mId };
    manager.SetCurrentPreset(host, "/x", 0);
    EXPECT_TRUE(manager.ConvertToSingle(2));
    EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "First");
    EXPECT_EQ(manager.GetCurrentPreset().mId.mMode, 0);
    manager.SetCurrentPreset(host, "/x", 0);
    EXPECT_TRUE(manager.ConvertToSingle(1));
    EXPECT_EQ(manager.GetCurrentPreset().mId.mName, "Second");

    EXPECT_TRUE(manager.ConvertToMulti());
    EXPECT_EQ(manager.GetCurrentPreset().mId.mMode, 1);
    EXPECT_EQ(manager.GetCurrentPreset().mId.mFlagA, 1);
    EXPECT_EQ(manager.mStatistics, std::vector<std::string> { "Multi/Convert To Multi" });

    for (const auto& [instrument, parts] : std::vector<std::pair<int32_t, size_t>> {
             { 13, 12 }, { 26, 10 }, { 7, 2 }, { 50, 2 }, { 72, 0 } })
    {
        manager.SetCurrentPreset(MakePreset("Pack", "S", instrument), "/x", 0);
        manager.ConvertCurrentEditedPresetFromSingleToMulti(false);
        EXPECT_EQ(manager.GetCurrentPreset().mChildren.size(), parts) << instrument;
        EXPECT_EQ(manager.GetCurrentPreset().mId.mMode, 1);
        EXPECT_EQ(manager.GetCurrentPreset().mGrandChildren.size(), parts);
    }
    const size_t before = manager.GetCurrentPreset().mChildren.size();
    manager.ConvertCurrentEditedPresetFromSingleToMulti(false);
    EXPECT_EQ(manager.GetCurrentPreset().mChildren.size(), before);
    manager.ConvertCurrentEditedPresetFromMultiToSingle();
    EXPECT_EQ(manager.GetCurrentPreset().mId.mMode, 0);
}

TEST(IPresetManager, TheCurrentSoundIsSavedAndLoadedThroughTheWrapper)
{
    ScopedPresetPlace place;
    TestManager manager;
    manager.SetPresetsFolderMember(place.Root());
    BasicParamTable::Get().Clear();
    BasicParamTable::Get().Set(1, { "Cutoff", "Cut-off", 0, 0.625f, std::nullopt });
    BasicParamTable::Get().Set(2, { "Sample", "Sample", 0, 0.0f, std::string("wav") });
    manager.SetCurrentPreset(MakePreset("Pack", "Old"), "/x", 0);

    PresetData naming = MakePreset("Pack", "New");
    naming.mId.mArtist = "Someone";
    ASSERT_TRUE(manager.SavePreset(naming, 0, true));
    const std::string path = place.Root() + "/Tarsyn V4/User/Pack/New";
    EXPECT_EQ(manager.GetCurrentPath(), path);
    PresetData saved;
    ASSERT_TRUE(ReadPresetFile(path, saved, 0));
    EXPECT_EQ(saved.mParamValues.at("Cutoff"), 0.625f);
    EXPECT_EQ(saved.mDataValues.at("Sample"), "wav");
    EXPECT_EQ(saved.mId.mArtist, "");

    BasicParamTable::Get().Set(1, { "Cutoff", "Cut-off", 0, 0.0f, std::nullopt });
    PresetLoader::PresetToLoadInfo request;
    request.mPath = path;
    // A synchronous load ends by telling the browser, which must exist by then.
    EXPECT_THROW(manager.RequestLoad(request), std::runtime_error);
    BasicParamTable::Get().Set(1, { "Cutoff", "Cut-off", 0, 0.0f, std::nullopt });
    RecordingBrowser& browser = manager.Browser();
    EXPECT_EQ(manager.RequestLoad(request), PresetLoader::kStatusReady);
    EXPECT_EQ(BasicParamTable::Get().Find(1)->mValue, 0.625f);
    EXPECT_EQ(browser.mLoadsFinished, std::vector<bool> { false });
    request.mPath = place.Root() + "/missing";
    EXPECT_EQ(manager.RequestLoad(request), PresetLoader::kStatusNotFound);
    BasicParamTable::Get().Clear();
}

TEST(IPresetManager, TemporaryPresetFilesStayInTheTemporaryFolder)
{
    ScopedPresetPlace place;
    TestManager manager;
    std::string path;
    PresetData preset = MakePreset("Pack", "Temp");
    ASSERT_TRUE(manager.SavePresetDataToTemp(path, preset));
    EXPECT_EQ(path, place.Root() + "/tmp/Pack/Temp");
    PresetData escaping = MakePreset("..", "Temp");
    EXPECT_FALSE(manager.SavePresetDataToTemp(path, escaping));
    EXPECT_FALSE(manager.SaveSlotOfPresetFileToTemp(path, 1, place.Root() + "/missing", 0));
    EXPECT_TRUE(RemoveTemporaryPresetFolder(place.Root()));
}
