#pragma once
// What the preset store tests share: a presets root of their own, a manager and a browser that
// record what the store asks of them, and small preset fixtures.

#include "basictools/resources/Resources.h"
#include "duzezeroduzoze/src/Preset/BasicPresetParamWrapper.h"
#include "duzezeroduzoze/src/Preset/IPresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <string>
#include <vector>

namespace PresetTest {

using namespace Orvessa::DuzeZeroduzOze;

using TestSupport::RunMessagesUntil;

// A temporary folder that is the resources folder's parent for the life of the object, so the
// presets root is "<folder>/preset".
class ScopedPresetPlace
{
public:
    ScopedPresetPlace()
    {
        auto* resources = Orvessa::Resources::GetInstance();
        mSaved = resources->GetResourcesFolder();
        resources->SetResourcesFolder(mFolder / "resources");
    }
    ~ScopedPresetPlace() { Orvessa::Resources::GetInstance()->SetResourcesFolder(mSaved); }
    ScopedPresetPlace(const ScopedPresetPlace&) = delete;
    ScopedPresetPlace& operator=(const ScopedPresetPlace&) = delete;

    const TestSupport::TempFolder& Folder() const { return mFolder; }
    std::string Root() const { return mFolder / "preset"; }

private:
    TestSupport::TempFolder mFolder;
    std::string mSaved;
};

// A browser answering from sets of existing presets and packs, recording its calls.
class RecordingBrowser : public PresetBrowserController
{
public:
    bool PresetExists(const PresetDataId& identity, bool) override
    {
        return mPresets.count(identity.mBankName + "/" + identity.mName) != 0;
    }
    bool PackExists(const std::string& pack) override { return mPacks.count(pack) != 0; }
    bool GetPresetPathByName(const std::string& name) override { return mNames.count(name) != 0; }
    void AddOrUpdatePresetFromFile(const PresetDataId& identity, const std::string& path, bool, bool) override
    {
        mSaved.push_back(path);
        mPresets.insert(identity.mBankName + "/" + identity.mName);
        mPacks.insert(identity.mBankName);
        mNames.insert(identity.mName);
    }
    void UpdateSmartFilledControllers(bool refilter) override { mRefreshes.push_back(refilter); }
    std::string FindPresetPath(const PresetDataId&, bool) override { return mFoundPath; }
    std::string GetPresetsRootFolder() override { return mRoot; }
    std::string GetSelectedSongPath() override { return mSongPath; }
    void OnLoadFinished(bool slot) override { mLoadsFinished.push_back(slot); }

    std::set<std::string> mPresets;
    std::set<std::string> mPacks;
    std::set<std::string> mNames;
    std::vector<std::string> mSaved;
    std::vector<bool> mRefreshes;
    std::vector<bool> mLoadsFinished;
    std::string mFoundPath;
    std::string mRoot;
    std::string mSongPath;
};

// A manager over the table-backed wrapper with a switchable sound-design mode.
class TestManager : public IPresetManager
{
public:
    TestManager() : IPresetManager(std::make_unique<PresetLoader>(*this))
    {
        SetPresetParamWrapper(std::make_unique<BasicPresetParamWrapper>());
    }
    ~TestManager() override = default;
    bool IsSoundDesignMode() override { return mSoundDesign; }
    void SendUsageStatisticsNow(const std::string& category, const std::string& event, int) override
    {
        mStatistics.push_back(category + "/" + event);
    }

    RecordingBrowser& Browser()
    {
        if (FindPresetBrowserController() == nullptr)
            SetPresetBrowserController(std::make_unique<RecordingBrowser>());
        return static_cast<RecordingBrowser&>(GetPresetBrowserController());
    }

    bool mSoundDesign = false;
    std::vector<std::string> mStatistics;
};

// Records the events a manager delivers.
class RecordingListener : public IPresetManager::IListener
{
public:
    void OnPresetManagerChanged() override { mEvents.push_back("manager"); }
    void OnPresetChanged() override { mEvents.push_back("preset"); }
    void OnEditedPresetChanged(const PresetDataId& identity, int slot, int index) override
    {
        mEvents.push_back("edited " + identity.mName + " " + std::to_string(slot) + " " + std::to_string(index));
    }
    std::vector<std::string> mEvents;
};

inline PresetData MakePreset(const std::string& pack, const std::string& name, int32_t instrument = 72)
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mBankName = pack;
    preset.mId.mInstrumentId = instrument;
    preset.mId.mSoundDesigner = "Designer";
    preset.mId.mType = "Bass";
    preset.mId.mInstrumentVersion = "4.3.4.6366";
    preset.mParamValues = { { "Cutoff", 0.25f }, { "Level", 0.75f } };
    preset.mDataValues = { { "Sample", std::string("a\0b", 3) } };
    return preset;
}

// A preset file of the test engine's instrument in `folder`/presets, whose values differ from
// the description's defaults (0.25), and the request that loads it.
inline PresetLoader::PresetToLoadInfo WriteEnginePreset(const std::string& folder, const std::string& name, float param2,
                                                        int32_t mode, const std::string& version = "4.3.4.6366")
{
    PresetData preset = MakePreset("Bank", name);
    preset.mId.mInstrumentVersion = version;
    preset.mParamValues = { { "Param2", param2 }, { "Param3", 0.5f } };
    preset.mDataValues.clear();
    PresetLoader::PresetToLoadInfo request;
    request.mPath = folder + "/presets/" + name;
    request.mReadFlags = 0;
    request.mMode = mode;
    std::filesystem::create_directories(std::filesystem::path(request.mPath).parent_path());
    EXPECT_TRUE(WritePresetFile(request.mPath, preset));
    return request;
}

} // namespace PresetTest
