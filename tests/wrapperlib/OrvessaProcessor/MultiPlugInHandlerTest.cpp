#include "TestEngineLibrary.h"

#include "basictools/logging/DeferredLog.h"
#include "basictools/system/DynamicLibrary.h"
#include "support/LogCapture.h"
#include "wrapperlib/src/OrvessaProcessor/MultiPlugInHandler.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;

namespace {

// Handlers over the test engine with its pre-processor factory: the main processor has 8
// parameters (P0..P7), the pre-processor 4 (Pre0..Pre2 and "PresetLoading"), numbered from 8.
class MultiHandlers : public ::testing::Test
{
protected:
    MultiHandlers()
    {
        State().preFactory = true;
        State().dataParameter = -1;
        mFactories = PlugInHandler::LoadLibrary(mLibrary, mEngine.Path());
    }
    ~MultiHandlers() override
    {
        mSecond.reset();
        mFirst.reset();
        mPre.reset();
        delete mFactories.mProcessorFactory;
        delete mFactories.mPreProcessorFactory;
        mLibrary.Unload();
        DeferredLog::Flush();
    }
    TestEngine::State& State() { return mEngine.State(); }
    std::unique_ptr<PlugInHandler> Create()
    {
        auto handler = CreateProcessorHandler("TestEngine", 72, mFactories, mPre, nullptr);
        EXPECT_TRUE(handler->Initialize(false));
        return handler;
    }
    ParamDescriptor Pre(uint32_t engineId, ETransmissionMode mode = kPreprocessor)
    {
        ParamDescriptor d;
        d.mName = "Pre" + std::to_string(engineId);
        d.mTransmissionMode = mode;
        d.mProcessorParamId = 8 + engineId;
        return d;
    }
    // Values the pre-processor received, as (engine id, value), in order.
    std::vector<std::pair<uint32_t, float>> PreSets()
    {
        std::vector<std::pair<uint32_t, float>> found;
        for (uint32_t i = 0; i < State().setCount.load(); ++i)
            if (State().sets[i].id >= 1000)
                found.emplace_back(State().sets[i].id - 1000, State().sets[i].value);
        return found;
    }

    TestSupport::LogCapture mLog;
    WrapperTest::TestEngineLibrary mEngine;
    DynamicLibrary mLibrary;
    SFactoryPair mFactories;
    std::unique_ptr<PrePlugInHandler> mPre;
    std::unique_ptr<PlugInHandler> mFirst;
    std::unique_ptr<PlugInHandler> mSecond;
};

using Pairs = std::vector<std::pair<uint32_t, float>>;

} // namespace

TEST_F(MultiHandlers, APairWithoutPreProcessorMakesAPlainHandler)
{
    SFactoryPair plain { nullptr, mFactories.mProcessorFactory };
    auto handler = CreateProcessorHandler("TestEngine", 72, plain, mPre, nullptr);
    EXPECT_EQ(dynamic_cast<MultiPlugInHandler*>(handler.get()), nullptr);
    EXPECT_EQ(mPre, nullptr);
}

TEST_F(MultiHandlers, TheFirstHandlerCreatesAndDrivesTheSharedPreProcessor)
{
    mFirst = Create();
    ASSERT_NE(mPre, nullptr);
    EXPECT_TRUE(mFirst->IsPreProcessorActive());
    EXPECT_EQ(mPre->GetOffset(), 8u);
    EXPECT_EQ(mPre->FindParameter("Pre0"), 8u);
    EXPECT_EQ(mPre->GetPresetLoadingId(), 11u);

    mPre->SetOffset(8);
    mSecond = Create();
    EXPECT_FALSE(mSecond->IsPreProcessorActive());
    EXPECT_EQ(mPre->GetOffset(), 8u);
    EXPECT_TRUE(mSecond->IsPreProcessorParameter(8));
    EXPECT_FALSE(mSecond->IsPreProcessorParameter(7));
    float value = -1.0f;
    mFirst->SetParameterValue(Pre(0), 0.75f);
    EXPECT_TRUE(mSecond->GetParameterValue(8, &value));
    EXPECT_EQ(value, 0.75f);
}

TEST_F(MultiHandlers, AnInactiveHandlerKeepsPreProcessorValuesUntilActivated)
{
    mFirst = Create();
    mSecond = Create();
    State().setCount = 0;
    EXPECT_TRUE(mSecond->SetParameterValue(Pre(1), 0.2f));
    EXPECT_TRUE(mSecond->SetParameterValue(Pre(1), 0.4f));
    EXPECT_FALSE(mSecond->ApplyParameterPacket(ParamPacket { 8 + 2, 0, 0.9f }));
    EXPECT_TRUE(PreSets().empty());
    EXPECT_EQ(static_cast<MultiPlugInHandler&>(*mSecond).PendingValueCount(), 2u);

    mFirst->SetPreProcessorActive(false);
    mSecond->SetPreProcessorActive(true);
    EXPECT_EQ(PreSets(), (Pairs { { 3, 1.0f }, { 1, 0.4f }, { 2, 0.9f }, { 3, 0.0f } }));
    EXPECT_EQ(static_cast<MultiPlugInHandler&>(*mSecond).PendingValueCount(), 0u);
}

TEST_F(MultiHandlers, SharedAndTransitionParametersReachThePreProcessorAtOnce)
{
    mFirst = Create();
    mSecond = Create();
    State().setCount = 0;
    ParamDescriptor shared = Pre(0, kSharedByPreAndProcessor);
    shared.mProcessorParamId = 4;
    shared.mPreProcessorParamId = 8;
    EXPECT_TRUE(mSecond->SetParameterValue(shared, 0.5f));
    EXPECT_EQ(State().sets[0].id, 4u);
    EXPECT_TRUE(PreSets().empty());

    ParamDescriptor during = Pre(2);
    during.mSendToPreprocessorDuringTransition = true;
    mSecond->SetParameterValue(Pre(2), 0.1f);
    EXPECT_TRUE(mSecond->SetParameterValue(during, 0.6f));
    EXPECT_EQ(PreSets(), (Pairs { { 2, 0.6f } }));

    mSecond->SetPreProcessorActive(true);
    EXPECT_EQ(PreSets(), (Pairs { { 2, 0.6f }, { 3, 1.0f }, { 0, 0.5f }, { 3, 0.0f } }));
}

TEST_F(MultiHandlers, PendingDataKeepsItsOwnCopy)
{
    State().preDataParameter = 1;
    State().dataSize = 8;
    mFirst = Create();
    mSecond = Create();
    unsigned char bytes[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    uint32_t size = 4;
    ASSERT_TRUE(mSecond->SetParameterData(9, bytes, &size));
    // The caller's buffer lives only for the call.
    std::memset(bytes, 0, sizeof(bytes));
    EXPECT_EQ(State().dataSetCount, 0u);
    mSecond->SetPreProcessorActive(true);
    EXPECT_EQ(State().dataSetCount, 1u);
    EXPECT_EQ(State().lastDataId, 1001u);
    EXPECT_EQ(std::memcmp(State().lastData, "\x01\x02\x03\x04", 4), 0);

    mSecond->SetPreProcessorActive(false);
    size = 9;
    EXPECT_FALSE(mSecond->SetParameterData(9, bytes, &size));
    size = 4;
    EXPECT_FALSE(mSecond->SetParameterData(10, bytes, &size));
}

TEST_F(MultiHandlers, WithoutAPreProcessorActivationDoesNothing)
{
    auto handler = std::make_unique<MultiPlugInHandler>("TestEngine", 72, mFactories.mProcessorFactory, nullptr);
    ASSERT_TRUE(handler->Initialize(false));
    handler->SetPreProcessorActive(true);
    EXPECT_FALSE(handler->IsPreProcessorActive());
    EXPECT_TRUE(handler->GetParameterInfos(kPreprocessor).empty());
    float value = 0.0f;
    EXPECT_FALSE(handler->GetParameterValue(8, &value));
    // A successful termination says so even without a pre-processor to terminate.
    EXPECT_TRUE(handler->Terminate());
}
