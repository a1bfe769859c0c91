#include "TestEngineLibrary.h"

#include "basictools/CException.h"
#include "basictools/logging/DeferredLog.h"
#include "basictools/system/DynamicLibrary.h"
#include "platform/DenormalEnvironment.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "wrapperlib/src/OrvessaProcessor/IPerformanceManager.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;

namespace {

bool Contains(const std::vector<std::string>& texts, const std::string& fragment)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(fragment) != std::string::npos; });
}

class RecordingPerformance : public IPerformanceManager
{
public:
    void RecordMeasurement(const char* name, const char* unit, float value) override
    {
        names.emplace_back(name);
        units.emplace_back(unit);
        values.push_back(value);
    }
    bool IsActive() const override { return true; }
    bool PushStatistics(const SMixerStatistics&) override { return true; }
    std::vector<std::string> names, units;
    std::vector<float> values;
};

// A handler over the test engine, with its library loaded the way the manager loads it.
class HandlerTest : public ::testing::Test
{
protected:
    HandlerTest() { DeferredLog::Flush(); }
    ~HandlerTest() override
    {
        mHandler.reset();
        delete mFactories.mProcessorFactory;
        delete mFactories.mPreProcessorFactory;
        mLibrary.Unload();
        DeferredLog::Flush();
    }
    TestEngine::State& State() { return mEngine.State(); }
    PlugInHandler& MakeHandler(bool initialise = true)
    {
        if (mFactories.mProcessorFactory == nullptr)
            mFactories = PlugInHandler::LoadLibrary(mLibrary, mEngine.Path());
        mHandler = std::make_unique<PlugInHandler>("TestEngine", 72, mFactories.mProcessorFactory, &mPerformance);
        if (initialise)
        {
            EXPECT_TRUE(mHandler->Initialize(false));
        }
        return *mHandler;
    }
    std::vector<std::string> Errors()
    {
        DeferredLog::Flush();
        return mLog.Texts("error");
    }

    TestSupport::LogCapture mLog { { "process", "init", "parameters", "internal", "timing", "external" } };
    WrapperTest::TestEngineLibrary mEngine;
    DynamicLibrary mLibrary;
    SFactoryPair mFactories;
    RecordingPerformance mPerformance;
    std::unique_ptr<PlugInHandler> mHandler;
};

ParamDescriptor Discrete(ItemList& items, uint32_t engineId = 0)
{
    ParamDescriptor d;
    d.mName = "Choice";
    d.mDiscrete = true;
    d.mItems = &items;
    d.mProcessorParamId = engineId;
    return d;
}

ItemList Automatic(int count)
{
    ItemList items;
    for (int i = 0; i < count; ++i)
    {
        items.mTexts.push_back(std::to_string(i));
        items.mValues.push_back(i);
    }
    return items;
}

} // namespace

TEST_F(HandlerTest, LoadingReportsEveryFailureAndSuccess)
{
    DynamicLibrary library;
    EXPECT_EQ(PlugInHandler::LoadLibrary(library, "/nowhere/libx.so").mProcessorFactory, nullptr);
    EXPECT_TRUE(Contains(mLog.Texts("error"), "Library not found - Path = /nowhere/libx.so"));

    TestSupport::TempFolder folder;
    const std::string notLibrary = folder.Write("libfake.so", "not a library");
    EXPECT_EQ(PlugInHandler::LoadLibrary(library, notLibrary).mProcessorFactory, nullptr);
    EXPECT_TRUE(Contains(mLog.Texts("error"), "Library not loaded - Path = " + notLibrary + " Error : "));

    EXPECT_EQ(PlugInHandler::LoadLibrary(library, TARSYN_FIXTURE_ACCEPT).mProcessorFactory, nullptr);
    EXPECT_TRUE(Contains(mLog.Texts("error"), "Factory Create Error : "));
    EXPECT_TRUE(library.IsLoaded());

    State().processorFactoryNull = true;
    State().preFactory = true;
    const SFactoryPair refused = PlugInHandler::LoadLibrary(library, mEngine.Path());
    EXPECT_EQ(refused.mProcessorFactory, nullptr);
    EXPECT_EQ(refused.mPreProcessorFactory, nullptr);
    EXPECT_EQ(State().liveFactories.load(), 0);
    EXPECT_EQ(State().freedCount.load(), 1u); // the pre-processor factory, made and freed again
    EXPECT_TRUE(Contains(mLog.Texts("error"), "ERROR : Factory could not be created"));

    State().processorFactoryNull = false;
    State().preFactory = false;
    mLog.Clear();
    const SFactoryPair pair = PlugInHandler::LoadLibrary(library, mEngine.Path());
    ASSERT_NE(pair.mProcessorFactory, nullptr);
    EXPECT_EQ(pair.mPreProcessorFactory, nullptr);
    EXPECT_EQ(mLog.Texts(), (std::vector<std::string> { "Loading PlugIn " + std::string(mEngine.Path()) + "...", "Loaded.",
                                "Factory Create Ptr found.", "Factory loaded", " -- Version : 1.0.0",
                                " -- Vendor  : Test", " -- Name    : TestEngine" }));
    delete pair.mProcessorFactory;
}

TEST_F(HandlerTest, DuplicateNamesStopTheInitialisationAndDuplicateIdsDoNot)
{
    State().duplicateNameA = 3;
    State().duplicateNameB = 7;
    PlugInHandler& handler = MakeHandler(false);
    EXPECT_THROW(handler.Initialize(false), CException);
    EXPECT_FALSE(handler.IsInitialised());
    EXPECT_EQ(handler.FindParameter("P3"), 7u);
    const auto errors = mLog.Texts("error");
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(), [](const std::string& t) { return t.find("Duplicate param name") == 0; }), 1);
    EXPECT_TRUE(Contains(errors, "Duplicate param name: P3, idx: 7, paramId:7"));

    State().duplicateNameA = State().duplicateNameB = -1;
    State().duplicateIdA = 2;
    State().duplicateIdB = 5;
    State().valueCounts[5] = 3;
    PlugInHandler& second = MakeHandler(false);
    EXPECT_TRUE(second.Initialize(false));
    EXPECT_TRUE(Contains(mLog.Texts("error"), "Duplicate param id: 2 for param: P5, idx: 5"));
    EXPECT_EQ(second.GetParameterInfos(0).at(2).flags, 3u);
    EXPECT_STREQ(second.GetParameterInfos(0).at(2).name, "P5");
}

TEST_F(HandlerTest, InformationIsCopiedByInterfaceLevel)
{
    State().feedbackCount = 2;
    PlugInHandler& legacy = MakeHandler(false);
    ASSERT_TRUE(legacy.Initialize(true));
    EXPECT_EQ(legacy.GetInterfaceLevel(), 0);
    EXPECT_EQ(legacy.GetInfo().mParameterNumber, 8);
    EXPECT_EQ(legacy.GetInfo().feedbackCount, 0);
    EXPECT_EQ(legacy.GetFeedbackBuffers(), nullptr);

    State().level = 10;
    EXPECT_EQ(MakeHandler().GetInterfaceLevel(), 0);

    State().level = 9;
    PlugInHandler& current = MakeHandler();
    EXPECT_EQ(current.GetInterfaceLevel(), 9);
    EXPECT_EQ(current.GetInfo().feedbackCount, 2);
    EXPECT_NE(current.GetFeedbackBuffers(), nullptr);
}

TEST_F(HandlerTest, LifecycleFailures)
{
    State().initFails = true;
    EXPECT_FALSE(MakeHandler(false).Initialize(false));
    EXPECT_TRUE(Contains(mLog.Texts("error"), "Processor init failed"));

    State().initFails = false;
    PlugInHandler& handler = MakeHandler(false);
    float value = 0.0f;
    EXPECT_FALSE(handler.GetParameterValue(1, &value));
    EXPECT_FALSE(handler.Terminate());
    EXPECT_TRUE(Contains(mLog.Texts("error"), "ERROR : Handler is not initialized, always call initialize first"));
    ASSERT_TRUE(handler.Initialize(false));
    State().resetFails = true;
    EXPECT_FALSE(handler.Terminate());
    EXPECT_TRUE(handler.IsInitialised());
    State().resetFails = false;
    EXPECT_TRUE(handler.Terminate());

    mLog.Clear();
    MakeHandler(false);
    mHandler.reset();
    EXPECT_EQ(State().liveProcessors.load(), 0);
    EXPECT_FALSE(Contains(mLog.Texts(), "Dtor (call terminate)"));
}

TEST_F(HandlerTest, SetUpProcessingWritesTheBlockSizeBackOrRefusesIt)
{
    PlugInHandler& handler = MakeHandler();
    const float rate = 44100.0f;
    ASSERT_TRUE(handler.SetUpProcessing(&rate));
    EXPECT_EQ(handler.GetInfo().blockSize, 44);
    EXPECT_EQ(handler.GetProcessor()->GetInfoV6()->blockSize, 44);
    EXPECT_TRUE(Contains(mLog.Texts("notice"), "Changed rebufferized buffer size to 44 samples"));
    EXPECT_TRUE(Contains(mLog.Texts("notice"), "SetUpProcessing to audio engine, samplerate=44100"));

    State().fixedBlockSize = 4096;
    State().lastSampleRate = 0.0f;
    const float other = 48000.0f;
    EXPECT_FALSE(handler.SetUpProcessing(&other));
    EXPECT_TRUE(Contains(mLog.Texts("error"), "New buffer size (4096) is bigger than max allowed (4096)"));
    EXPECT_EQ(handler.GetInfo().blockSize, 44);
    EXPECT_EQ(handler.GetProcessor()->GetInfoV6()->blockSize, 44);
    EXPECT_EQ(handler.GetEngineBlockSize(), 44u);
    EXPECT_EQ(State().lastSampleRate, 0.0f);

    EXPECT_TRUE(handler.SetMaxBlockSize(4095u));
    EXPECT_FALSE(handler.SetMaxBlockSize(4096u));
    EXPECT_TRUE(handler.SetMaxBlockSize(std::nullopt));
}

TEST_F(HandlerTest, DiscreteValuesAreScaledToEngineStepsAndBack)
{
    ItemList five = Automatic(5);
    const ParamDescriptor choice = Discrete(five);
    float out = -1.0f;
    ASSERT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(choice, 0, &out, 0.3f));
    EXPECT_EQ(out, 0.25f);
    ASSERT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(choice, 0, &out, 1.0f));
    EXPECT_EQ(out, 1.0f);
    EXPECT_EQ(PlugInHandler::ScaleIProcessorValueToParam(choice, 0, 0.5f), 0.5f);

    ItemList explicitValues;
    explicitValues.mTexts = { "a", "b", "c" };
    explicitValues.mValues = { 0, 2, 4 };
    explicitValues.mAutomaticValues = false;
    const ParamDescriptor mapped = Discrete(explicitValues);
    ASSERT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(mapped, 5, &out, 0.5f));
    EXPECT_EQ(out, 0.5f);
    EXPECT_EQ(PlugInHandler::ScaleIProcessorValueToParam(mapped, 5, 0.5f), 0.5f);
    EXPECT_EQ(PlugInHandler::ScaleIProcessorValueToParam(mapped, 5, 0.25f), 0.0f);
    EXPECT_TRUE(Contains(Errors(), "wrong value to map"));

    ParamDescriptor continuous;
    ASSERT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(continuous, 0, &out, 0.37f));
    EXPECT_EQ(out, 0.37f);
}

TEST_F(HandlerTest, PacketsAreBuiltOnlyForKnownAndScalableValues)
{
    State().valueCounts[2] = 1;
    PlugInHandler& handler = MakeHandler();
    ItemList five = Automatic(5);
    ParamPacket packet;
    ASSERT_TRUE(handler.CreateParameterPacket(Discrete(five, 1), packet, 0.3f));
    EXPECT_EQ(packet.mId, 1u);
    EXPECT_EQ(packet.mValue, 0.25f);

    ItemList three = Automatic(3);
    ASSERT_TRUE(handler.CreateParameterPacket(Discrete(three, 2), packet, 0.2f));
    EXPECT_EQ(packet.mValue, 0.0f);
    EXPECT_FALSE(handler.CreateParameterPacket(Discrete(three, 2), packet, 0.5f));
    EXPECT_TRUE(Contains(Errors(), "couldnot map"));

    ParamDescriptor unknown;
    unknown.mName = "Gone";
    unknown.mProcessorParamId = 99;
    EXPECT_FALSE(handler.CreateParameterPacket(unknown, packet, 0.5f));
    EXPECT_TRUE(Contains(Errors(), "processor param id 99 (Gone) not found on audio engine (map size is 8) 'TestEngine'"));
}

TEST_F(HandlerTest, BusyStatesAreTimed)
{
    PlugInHandler& handler = MakeHandler();
    EXPECT_FALSE(handler.PollEngineBusyState());
    State().busy = true;
    EXPECT_TRUE(handler.PollEngineBusyState());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    State().busy = false;
    EXPECT_FALSE(handler.PollEngineBusyState());
    DeferredLog::Flush();
    EXPECT_TRUE(Contains(mLog.Texts("notice"), "TestEngine: async load duration: "));
    ASSERT_EQ(mPerformance.names, std::vector<std::string> { "TestEngine: async load duration" });
    EXPECT_EQ(mPerformance.units[0], "ms");
    EXPECT_GE(mPerformance.values[0], 30.0f);

    State().level = 6;
    PlugInHandler& old = MakeHandler();
    State().busy = true;
    EXPECT_FALSE(old.PollEngineBusyState());
}

TEST_F(HandlerTest, DumpsGoToTheLogFolderWithoutOverwriting)
{
    PlugInHandler& handler = MakeHandler();
    const char text[] = "first\0ignored";
    handler.DataDump(text, sizeof(text));
    handler.DataDump("second", 6);
    std::vector<std::string> paths;
    for (const std::string& line : mLog.Texts("notice"))
        if (line.rfind("Dump data in file ", 0) == 0)
            paths.push_back(line.substr(18));
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_EQ(std::filesystem::path(paths[0]).parent_path(), std::filesystem::temp_directory_path());
    EXPECT_EQ(std::filesystem::file_size(paths[0]), 5u);
    for (const std::string& path : paths)
        std::filesystem::remove(path);
}

TEST_F(HandlerTest, EngineLogLinesKeepTheirSeverity)
{
    PlugInHandler& handler = MakeHandler();
    handler.LogMessage("warned", 1);
    handler.LogMessage("failed", 2);
    handler.LogMessage("told", 0);
    EXPECT_EQ(mLog.Texts("warning"), std::vector<std::string> { "warned" });
    EXPECT_TRUE(Contains(mLog.Texts("error"), "failed"));
    EXPECT_TRUE(Contains(mLog.Texts("notice"), "told"));
}
