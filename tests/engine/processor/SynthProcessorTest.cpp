// The synth base under a small instrument, driven through the processor adapter as the bundle
// drives it: master gain and its ramp, metering, preset loading, panic and the tuning poll.

#include "engine/processor/SynthProcessor.h"

#include "engine/processor/DsplibProcessor.h"
#include "support/AllocationCounter.h"
#include "tests/engine/framework/FrameworkTestModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::Processor;

namespace {

// An instrument of one probe module that renders a constant level and notes what it is told.
class ProbeInstrument final : public SynthProcessor<Test::ProbeUnit>
{
public:
    static constexpr const char* kOwnNames[] = { "VST3_PitchBend", "VST3_CtrlModWheel", "VST3_CtrlSustainOnOff",
        "VST3_CtrlAllNotesOff", "VST3_AfterTouch", "Panic", "PresetLoading", "GUI Visible", "Synth_Master_Volume",
        "MPE_Enabled", "MPE_PitchRange", "MPE_SlideMode", "MPE_GlobalBrightness", "MTS_HasMaster",
        "MTS_Retuning_Mode", "VU_LevelLeft", "VU_LevelRight" };

    ProbeInstrument()
        : SynthProcessor(std::piecewise_construct,
            std::forward_as_tuple("Probe", std::vector<std::string> { "Level", "Shape", "Depth" }, 1u, 1u, &journal))
    {
        for (const char* name : kOwnNames)
            AddParameter(dsp::ModuleParam::InitLinear(name));
    }

    void OnPrepareToPlay(uint32_t, float) override {}
    void OnResetState(bool flag) override { journal.push_back(flag ? "OnResetState true" : "OnResetState false"); }
    uint32_t RenderVoices(BlockSpec& block) override
    {
        ++renders;
        std::fill_n(block.outputs[0], block.frameCount, leftLevel);
        std::fill_n(block.outputs[1], block.frameCount, rightLevel);
        return 1;
    }
    bool UpdateControls(BlockSpec&) override { return true; }
    void OnPanic() override { journal.push_back("OnPanic"); }
    void OnPresetLoading(bool loading) override { journal.push_back(loading ? "loading" : "loaded"); }

    // Sets the master volume in decibels, as the product's mapping would deliver it.
    void SetVolumeDecibels(float decibels) { SetParameterPlainValue(GetOwnParameterStart() + kMasterVolume, decibels); }

    void GiveTuningClient(std::unique_ptr<IMtsClient> client) { mMtsClient = std::move(client); }

    std::vector<std::string> journal;
    float leftLevel = 1.0f;
    float rightLevel = 1.0f;
    int renders = 0;
};

using ProbeAdapter = DsplibProcessor<ProbeInstrument, true>;

struct ProbeAdapterDeleter
{
    void operator()(ProbeAdapter* adapter) const { delete adapter; }
};

class SynthProcessorTest : public ::testing::Test
{
protected:
    static constexpr float kRate = 48000.0f;
    static constexpr uint32_t kFrames = 48;

    SynthProcessorTest() : adapter(new (std::nothrow) ProbeAdapter())
    {
        for (auto& channel : store)
            channel.assign(kFrames, 0.0f);
        channels = { store[0].data(), store[1].data() };
        context = ProcessContext {};
        context.outputs = channels.data();
        context.outputCount = 2;
        context.frameCount = kFrames;
        float rate = kRate;
        adapter->SetSampleRate(&rate);
    }

    ProbeInstrument& Synth() { return adapter->GetSynth(); }
    uint32_t Own(uint32_t j) { return Synth().GetOwnParameterStart() + j; }
    void Render() { ASSERT_TRUE(adapter->ProcessV9(&context)); }
    float Left(uint32_t i) const { return store[0][i]; }
    float Right(uint32_t i) const { return store[1][i]; }
    void FinishPresetLoad()
    {
        adapter->SetParameterValue(Own(ProbeInstrument::kPresetLoading), 1.0f);
        adapter->SetParameterValue(Own(ProbeInstrument::kPresetLoading), 0.0f);
    }

    std::unique_ptr<ProbeAdapter, ProbeAdapterDeleter> adapter;
    std::array<std::vector<float>, 2> store;
    std::array<float*, 2> channels {};
    ProcessContext context;
};

TEST_F(SynthProcessorTest, UnityVolumeLeavesTheOutputAndSilentVolumeZeroesIt)
{
    Synth().leftLevel = 0.3f;
    Synth().rightLevel = -0.7f;
    Render();
    EXPECT_EQ(Synth().MasterGain().mCurrent, 1.0);
    for (uint32_t i = 0; i < kFrames; ++i)
    {
        ASSERT_EQ(Left(i), 0.3f);
        ASSERT_EQ(Right(i), -0.7f);
    }

    // Straight to silence, without a ramp: as after a reset.
    Synth().SetVolumeDecibels(-std::numeric_limits<float>::infinity());
    Synth().SetActive(false);
    EXPECT_EQ(Synth().MasterGain().mCurrent, 0.0);
    Render();
    for (uint32_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(Left(i), 0.0f);
}

TEST_F(SynthProcessorTest, VolumeChangeRampsAndEndsExactlyOnTheTarget)
{
    Render();
    Synth().SetVolumeDecibels(-6.0f);
    const double target = std::pow(10.0, -6.0 / 20.0);
    // The settling time is five time constants of 5 ms; at 48 kHz one constant is 48 samples.
    const double decay = std::exp(-1.0 / (0.2 * 0.005 * kRate));
    uint32_t sample = 0;
    for (int block = 0; block < 3; ++block)
    {
        Render();
        for (uint32_t i = 0; i < kFrames; ++i, ++sample)
        {
            const double expected = target + (1.0 - target) * std::pow(decay, sample + 1);
            ASSERT_NEAR(Left(i), expected, 1e-6) << "sample " << sample;
            ASSERT_EQ(Left(i), Right(i));
        }
    }
    EXPECT_GT(Left(0), static_cast<float>(target));
    for (int block = 0; block < 40; ++block)
        Render();
    EXPECT_EQ(Synth().MasterGain().mCurrent, Synth().MasterGain().mTarget);
    EXPECT_NEAR(Synth().MasterGain().mTarget, target, 1e-6);
    EXPECT_EQ(Left(kFrames - 1), static_cast<float>(Synth().MasterGain().mTarget));
}

TEST_F(SynthProcessorTest, ABlockTooShortForTheRampKeepsTheCurrentGain)
{
    Render();
    Synth().SetVolumeDecibels(-12.0f);
    BlockSpec block;
    block.outputs = channels.data();
    block.outputCount = 2;
    ASSERT_TRUE(Synth().PrepareBlock(block));
    for (const uint32_t frames : { 0u, 2u, 3u })
    {
        block.frameCount = frames;
        Synth().ProcessBlock(block);
        EXPECT_EQ(Synth().MasterGain().mCurrent, 1.0) << frames << " frames: the gain must not dip to zero";
    }
    // More frames than the gain buffer was prepared for: only the prepared ones are ramped.
    std::vector<float> wide(4 * kFrames, 1.0f);
    std::array<float*, 2> wideChannels = { wide.data(), wide.data() };
    block.outputs = wideChannels.data();
    block.frameCount = 4 * kFrames;
    Synth().ProcessBlock(block);
    EXPECT_LT(Synth().MasterGain().mCurrent, 1.0);

    Render();
    EXPECT_GT(Left(0), 0.5f) << "the ramp carries on from where it was";
}

TEST_F(SynthProcessorTest, MeterRunsOnlyAfterAPresetLoadWhileTheEditorShows)
{
    Synth().leftLevel = 0.25f;
    Synth().rightLevel = -0.5f;
    auto levels = [&] {
        float left = -1.0f;
        float right = -1.0f;
        adapter->GetParameterValue(Own(ProbeInstrument::kVuLevelLeft), left);
        adapter->GetParameterValue(Own(ProbeInstrument::kVuLevelRight), right);
        return std::make_pair(left, right);
    };

    adapter->SetParameterValue(Own(ProbeInstrument::kGuiVisible), 1.0f);
    Render();
    EXPECT_EQ(levels(), std::make_pair(0.0f, 0.0f)) << "no preset loaded yet";

    FinishPresetLoad();
    Render();
    EXPECT_EQ(levels(), std::make_pair(0.25f, 0.5f));

    struct Case
    {
        const char* what;
        std::function<void()> set;
        std::function<void()> undo;
    };
    const std::vector<Case> cases = {
        { "editor hidden", [&] { adapter->SetParameterValue(Own(ProbeInstrument::kGuiVisible), 0.0f); },
            [&] { adapter->SetParameterValue(Own(ProbeInstrument::kGuiVisible), 1.0f); } },
        { "preset loading", [&] { adapter->SetParameterValue(Own(ProbeInstrument::kPresetLoading), 1.0f); },
            [&] { adapter->SetParameterValue(Own(ProbeInstrument::kPresetLoading), 0.0f); } },
        { "transport flag", [&] { context.transportState = 1; }, [&] { context.transportState = 0; } },
    };
    for (const Case& c : cases)
    {
        c.set();
        Synth().leftLevel = 0.75f;
        Render();
        EXPECT_EQ(levels(), std::make_pair(0.25f, 0.5f)) << c.what << ": the levels keep their last values";
        c.undo();
        Synth().leftLevel = 0.25f;
        Render();
        EXPECT_EQ(levels(), std::make_pair(0.25f, 0.5f)) << c.what;
    }
}

TEST_F(SynthProcessorTest, PresetLoadEndDeactivatesOnceAndPanicReactivates)
{
    EXPECT_FALSE(Synth().IsPresetLoaded());
    Synth().journal.clear();
    adapter->SetParameterValue(Own(ProbeInstrument::kPresetLoading), 1.0f);
    EXPECT_TRUE(Synth().IsPresetLoading());
    EXPECT_EQ(Synth().journal, std::vector<std::string> { "loading" });

    Synth().journal.clear();
    adapter->SetParameterValue(Own(ProbeInstrument::kPresetLoading), 0.0f);
    EXPECT_TRUE(Synth().IsPresetLoaded());
    EXPECT_FALSE(Synth().IsPresetLoading());
    EXPECT_EQ(Synth().journal,
        (std::vector<std::string> { "Probe ResetState false", "OnResetState false", "loaded" }));

    Synth().journal.clear();
    adapter->SetParameterValue(Own(ProbeInstrument::kPanic), 0.25f);
    EXPECT_TRUE(Synth().journal.empty());
    adapter->SetParameterValue(Own(ProbeInstrument::kPanic), 0.5f);
    EXPECT_EQ(Synth().journal, (std::vector<std::string> { "Probe ResetState true", "OnResetState true", "OnPanic" }));
}

TEST_F(SynthProcessorTest, TuningMasterIsPolledEachBlockAndTheClientReleasedWithTheSynth)
{
    struct Client : IMtsClient
    {
        explicit Client(bool* released) : released(released) {}
        ~Client() override { *released = true; }
        bool HasMaster() override { return master; }
        bool* released;
        bool master = true;
    };
    bool released = false;
    {
        std::unique_ptr<ProbeAdapter, ProbeAdapterDeleter> own(new (std::nothrow) ProbeAdapter());
        float rate = kRate;
        own->SetSampleRate(&rate);
        auto client = std::make_unique<Client>(&released);
        Client* seen = client.get();
        own->GetSynth().GiveTuningClient(std::move(client));
        context.frameCount = kFrames;
        ASSERT_TRUE(own->ProcessV9(&context));
        const uint32_t id = own->GetSynth().GetOwnParameterStart() + ProbeInstrument::kMtsHasMaster;
        float value = 0.0f;
        EXPECT_TRUE(own->GetParameterValue(id, value));
        EXPECT_EQ(value, 1.0f);
        seen->master = false;
        ASSERT_TRUE(own->ProcessV9(&context));
        EXPECT_TRUE(own->GetParameterValue(id, value));
        EXPECT_EQ(value, 0.0f);
        EXPECT_FALSE(released);
    }
    EXPECT_TRUE(released);
}

TEST_F(SynthProcessorTest, BlocksWithRampAndMeterDoNotAllocate)
{
    adapter->SetParameterValue(Own(ProbeInstrument::kGuiVisible), 1.0f);
    FinishPresetLoad();
    Render();
    Synth().SetVolumeDecibels(-3.0f);
    for (int block = 0; block < 3; ++block)
        EXPECT_NO_ALLOCATION(adapter->ClearInputEvents(), adapter->ProcessV9(&context));
    EXPECT_LT(Synth().MasterGain().mCurrent, 1.0);
}

} // namespace
