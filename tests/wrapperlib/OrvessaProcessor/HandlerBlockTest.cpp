#include "TestEngineLibrary.h"

#include "basictools/logging/DeferredLog.h"
#include "basictools/system/DynamicLibrary.h"
#include "support/LogCapture.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataWithBuffers.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <algorithm>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;

namespace {

// The test engine behind a handler at 44.1 kHz (engine blocks of 44 frames); its left channel
// renders the running frame number, so delays and alignment are read straight off the output.
class HandlerBlocks : public ::testing::Test
{
protected:
    static constexpr uint32_t kEngineBlock = 44;

    HandlerBlocks()
    {
        DeferredLog::Flush();
        State().parameterCount = 32;
        mFactories = PlugInHandler::LoadLibrary(mLibrary, mEngine.Path());
        mHandler = std::make_unique<PlugInHandler>("TestEngine", 72, mFactories.mProcessorFactory, nullptr);
        EXPECT_TRUE(mHandler->Initialize(false));
        const float rate = 44100.0f;
        EXPECT_TRUE(mHandler->SetUpProcessing(&rate));
        mOutputs[0].resize(4096);
        mOutputs[1].resize(4096);
        mPointers = { mOutputs[0].data(), mOutputs[1].data() };
        mHost.mContext.outputs = mPointers.data();
        mHost.mContext.outputCount = 2;
    }
    ~HandlerBlocks() override
    {
        mHandler.reset();
        delete mFactories.mProcessorFactory;
        mLibrary.Unload();
        DeferredLog::Flush();
    }
    TestEngine::State& State() { return mEngine.State(); }

    // Renders `frames` in host blocks of `hostBlock`; returns the left channel.
    std::vector<float> Render(uint32_t frames, uint32_t hostBlock)
    {
        std::vector<float> out;
        for (uint32_t done = 0; done < frames; done += hostBlock)
        {
            mHost.ClearCounts();
            mHost.mContext.frameCount = hostBlock;
            EXPECT_TRUE(mHandler->Process(mHost));
            out.insert(out.end(), mOutputs[0].begin(), mOutputs[0].begin() + hostBlock);
        }
        return out;
    }
    void Midi(uint8_t status, uint8_t note, int32_t offset)
    {
        mHost.MidiIn()[mHost.mContext.midiInCount++] = MidiPacket::Make(status, note, 100, offset);
    }
    void Point(uint32_t id, int32_t offset, float value)
    {
        mHost.ParamIn()[mHost.mContext.paramInCount++] = ParamPacket { id, offset, value };
    }
    void ProcessOne(uint32_t frames)
    {
        mHost.mContext.frameCount = frames;
        mHandler->Process(mHost);
    }
    std::vector<TestEngine::SetRecord> Sets(uint32_t id)
    {
        std::vector<TestEngine::SetRecord> found;
        for (uint32_t i = 0; i < std::min(State().setCount.load(), TestEngine::kMaxRecords); ++i)
            if (State().sets[i].id == id)
                found.push_back(State().sets[i]);
        return found;
    }
    std::vector<std::string> Errors()
    {
        DeferredLog::Flush();
        return mLog.Texts("error");
    }

    TestSupport::LogCapture mLog;
    WrapperTest::TestEngineLibrary mEngine;
    DynamicLibrary mLibrary;
    SFactoryPair mFactories;
    std::unique_ptr<PlugInHandler> mHandler;
    ProcessDataWithBuffers mHost;
    std::vector<float> mOutputs[2];
    std::vector<float*> mPointers;
};

} // namespace

TEST_F(HandlerBlocks, HostBlocksOfAnySizeHearTheEngineOneEngineBlockLater)
{
    for (const uint32_t hostBlock : { 64u, 100u, 1u })
    {
        mHandler->ResetBuffers();
        const uint64_t first = State().blocks.load() * kEngineBlock;
        const std::vector<float> out = Render(hostBlock == 1 ? 300 : 600, hostBlock);
        for (uint32_t t = 0; t < out.size(); ++t)
        {
            const float expected = t < kEngineBlock ? 0.0f : static_cast<float>(first + t - kEngineBlock);
            ASSERT_EQ(out[t], expected) << "host block " << hostBlock << ", frame " << t;
        }
    }
}

TEST_F(HandlerBlocks, WholeEngineBlocksOfAFixedHostSizeAreNotDelayed)
{
    ASSERT_TRUE(mHandler->SetMaxBlockSize(88u));
    const std::vector<float> out = Render(880, 88);
    for (uint32_t t = 0; t < out.size(); ++t)
        ASSERT_EQ(out[t], static_cast<float>(t)) << t;
    EXPECT_EQ(mHandler->GetEngineBlocksRun(), 2u);
}

TEST_F(HandlerBlocks, AFixedSizeRefusesOtherHostBlocks)
{
    ASSERT_TRUE(mHandler->SetMaxBlockSize(512u));
    std::fill(mOutputs[0].begin(), mOutputs[0].end(), 7.0f);
    mHost.mContext.frameCount = 256;
    EXPECT_FALSE(mHandler->Process(mHost));
    EXPECT_EQ(State().blocks.load(), 0u);
    EXPECT_EQ(mOutputs[0][0], 7.0f);
    EXPECT_EQ(Errors(), std::vector<std::string> { "Standalone error: called setUpProcessing with a buffer size of 512, "
                                                   "but called process with a buffer size of 256." });
}

TEST_F(HandlerBlocks, NotesLandInTheEngineBlockThatHoldsTheirSample)
{
    Midi(0x90, 60, 50);
    Midi(0x90, 61, 70);
    ProcessOne(64);
    // Offset 50 lies in the second engine block; 70 is past the block and plays at its last sample.
    EXPECT_EQ(State().midiCount.load(), 0u);
    mHost.ClearCounts();
    ProcessOne(64);
    ASSERT_EQ(State().midiCount.load(), 2u);
    EXPECT_EQ(State().midi[0].data1, 60);
    EXPECT_EQ(State().midi[0].block, 1u);
    EXPECT_EQ(State().midi[1].data1, 61);
    EXPECT_EQ(State().midi[1].block, 1u);
}

TEST_F(HandlerBlocks, AutomationReachesEachEngineBlockInterpolated)
{
    ASSERT_TRUE(mHandler->SetMaxBlockSize(176u));
    Point(5, 0, 0.0f);
    Point(5, 175, 1.0f);
    ProcessOne(176);
    const auto sets = Sets(5);
    ASSERT_EQ(sets.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(sets[i].block, i);
        EXPECT_FLOAT_EQ(sets[i].value, static_cast<float>(i * kEngineBlock) / 175.0f) << i;
    }

    // A later block whose first point lies ahead starts from where the last one ended.
    mHost.ClearCounts();
    Point(5, 88, 0.0f);
    ProcessOne(176);
    const auto next = Sets(5);
    ASSERT_EQ(next.size(), 8u);
    EXPECT_FLOAT_EQ(next[4].value, 1.0f - 1.0f / 89.0f); // the previous value stands just before the block
    EXPECT_FLOAT_EQ(next[5].value, 1.0f - 45.0f / 89.0f);
    EXPECT_FLOAT_EQ(next[6].value, 0.0f);
}

TEST_F(HandlerBlocks, ButtonPressesAtTheFirstSampleAllArrive)
{
    Point(9, 0, 1.0f);
    Point(9, 0, 0.0f);
    Point(10, 0, 0.5f);
    Point(0xFFFFFFFFu, 0, 0.5f);
    ProcessOne(44);
    const auto presses = Sets(9);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].value, 1.0f);
    EXPECT_EQ(presses[1].value, 0.0f);
    EXPECT_EQ(Sets(10).size(), 1u);
    EXPECT_EQ(Errors(), std::vector<std::string> { "Trying to send param id -1 to engine" });
}

TEST_F(HandlerBlocks, ChannelsThatDoNotFitAreRefused)
{
    std::vector<float> feedback(4096);
    std::vector<float*> channels = { feedback.data(), feedback.data(), feedback.data() };
    mHost.mContext.feedback = channels.data();
    mHost.mContext.feedbackCount = 3;
    mHost.mContext.frameCount = 64;
    EXPECT_FALSE(mHandler->Process(mHost));
    EXPECT_EQ(State().blocks.load(), 0u);
    EXPECT_EQ(Errors(), std::vector<std::string> { "Data feedback (3) not equal to rebufferizer init (0)" });
}

TEST_F(HandlerBlocks, EngineOutputFloodsAreCut)
{
    State().outputFlood = 4100;
    State().midiOutFlood = 1100;
    State().messageFlood = 20;
    ProcessOne(44);
    EXPECT_EQ(mHost.mContext.midiOutCount, 1024u);
    EXPECT_EQ(mHost.mContext.dataOutCount, 20u);
    const auto errors = Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Failed to push parameters from engine, queue is full. 4 packets lost."),
              errors.end());
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Failed to push Midi Output from engine, queue is full. 76 packets lost."),
              errors.end());
}

TEST_F(HandlerBlocks, EngineBlocksFlushDenormalsAndTheCallersStateComesBack)
{
    const unsigned before = _mm_getcsr();
    _mm_setcsr(before & ~0x8040u);
    const unsigned callers = _mm_getcsr();
    ProcessOne(128);
    EXPECT_EQ(_mm_getcsr(), callers);
    _mm_setcsr(before);
    EXPECT_GT(State().blocks.load(), 0u);
    EXPECT_FALSE(State().blockWithoutFlushedDenormals.load());
}
