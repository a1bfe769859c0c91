// The voice LFO measured from its rendered output: each wave shape against its formula, period,
// start phase, tempo sync and key tracking, the sample-and-hold noise, the input pass-through,
// shape changes and the listener.

#include "engine/instrument/TarsynLfo.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/ParamNameWriter.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <set>

using Orvessa::Processor::TarsynLfo;
using Orvessa::Test::ModuleHarness;
namespace MappingTools = Orvessa::MappingTools;

TARSYN_REGISTER_MODULE_SWEEP(TarsynLfo,
    { "TarsynLfo", [] { return std::make_unique<TarsynLfo>("Lfo"); }, TarsynLfo::kParamCount, 2 });

namespace {

constexpr float kLfoRate = 48000.0f;
constexpr uint32_t kLfoFrames = 64;

// The shapes written out again from their definitions, in double precision.
double ExpectedShape(int shape, double f)
{
    switch (shape)
    {
    case TarsynLfo::kSquare: return f > 0.495785 ? 0.85 : -0.85;
    case TarsynLfo::kRampUp: return f < 0.4975 ? -1.0 + 1.8693467 * f : -1.1293533 + 2.1293533 * f;
    case TarsynLfo::kRampDown: return f < 0.4975 ? 1.0 - 1.8693467 * f : 1.1293533 - 2.1293533 * f;
    case TarsynLfo::kSine: return 12.5 * std::atan(0.08 * std::sin(2 * std::numbers::pi * f) / (1.0 - 0.08 * std::cos(2 * std::numbers::pi * f)));
    default: return 0.0;
    }
}

// The same xorshift draws the sample-and-hold takes: s x 2^-31 - 1.
struct ReferenceDraws
{
    explicit ReferenceDraws(uint32_t seed) : s(seed) {}
    float Next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) * 4.656612873077393e-10f - 1.0f;
    }
    uint32_t s;
};

// A per-sample LFO with its free rate in hertz (0.001 to 20, as the chorus ranges it).
std::unique_ptr<TarsynLfo> MakeLfo(float hertz, float shape)
{
    auto lfo = std::make_unique<TarsynLfo>("Lfo");
    lfo->SetParameterValue(TarsynLfo::kControlRate, 0.0f);
    lfo->SetParameterContinuous(TarsynLfo::kRateUnSynced, MappingTools::kCodeLinear, false, 0.001f, 20.0f, 0.0f, 0.0f);
    lfo->SetParameterPlainValue(TarsynLfo::kRateUnSynced, hertz);
    lfo->SetParameterPlainValue(TarsynLfo::kWaveform, shape);
    return lfo;
}

struct LfoRig
{
    explicit LfoRig(TarsynLfo& lfo) : mLfo(lfo) { lfo.SetSampleRate(kLfoFrames, kLfoRate); }

    void Run(uint32_t blocks)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            Orvessa::BlockSpec& block = mHarness.Block(kLfoFrames);
            block.playing = mPlaying ? 1 : 0;
            block.positionBeats = static_cast<float>(mSongPosition);
            mHarness.Render(mLfo, kLfoFrames);
            const uint32_t computed = mLfo.IsControlRate() ? 1u : kLfoFrames;
            mOut.insert(mOut.end(), mHarness.Output(0), mHarness.Output(0) + computed);
            if (mPlaying)
                mSongPosition += kLfoFrames * 2.0 / kLfoRate; // 120 BPM
        }
    }

    // Sample indices where the output crosses zero upwards.
    std::vector<size_t> RisingCrossings() const
    {
        std::vector<size_t> at;
        for (size_t i = 1; i < mOut.size(); ++i)
            if (mOut[i - 1] < 0.0f && mOut[i] >= 0.0f)
                at.push_back(i);
        return at;
    }

    TarsynLfo& mLfo;
    ModuleHarness mHarness { 2, 1, kLfoFrames };
    bool mPlaying = false;
    double mSongPosition = 0.0;
    std::vector<float> mOut;
};

} // namespace

TEST(TarsynLfo, ConstructionSetsItsDefaults)
{
    TarsynLfo lfo("Lfo");
    EXPECT_EQ(lfo.mNumInputs, 2u);
    EXPECT_EQ(lfo.mNumOutputs, 1u);
    ASSERT_EQ(lfo.mParams.size(), TarsynLfo::kParamCount);
    EXPECT_EQ(TestSupport::ParameterNameOf(lfo, TarsynLfo::kWaveform), "Lfo_Waveform");
    EXPECT_EQ(TestSupport::ParameterNameOf(lfo, TarsynLfo::kMode), "Lfo_Mode");
    EXPECT_FLOAT_EQ(lfo.GetParameterPlainValue(TarsynLfo::kMode), 2.0f);
    EXPECT_FLOAT_EQ(lfo.GetParameterPlainValue(TarsynLfo::kControlRate), 1.0f);
    EXPECT_FLOAT_EQ(lfo.GetParameterPlainValue(TarsynLfo::kWaveform), 0.0f);
    lfo.SetParameterValue(TarsynLfo::kWaveform, 1.0f);
    EXPECT_FLOAT_EQ(lfo.GetParameterPlainValue(TarsynLfo::kWaveform), 5.0f);
    EXPECT_EQ(lfo.GetWaveShape(), TarsynLfo::kSine);

    // The first block applies "Waveform"; an unnamed copy names its parameters bare.
    TarsynLfo copy;
    EXPECT_EQ(TestSupport::ParameterNameOf(copy, TarsynLfo::kWaveform), "Waveform");
    copy.SetSampleRate(kLfoFrames, kLfoRate);
    ModuleHarness harness(2, 1, kLfoFrames);
    harness.Render(copy, kLfoFrames);
    EXPECT_EQ(copy.GetWaveShape(), TarsynLfo::kSampleAndHold);
    EXPECT_TRUE(copy.IsControlRate());
}

TEST(TarsynLfo, ShapesFollowTheirFormulasOverACycle)
{
    const double hertz = 7.5; // 6400 samples per cycle: whole phase steps
    for (int shape : { TarsynLfo::kSquare, TarsynLfo::kRampUp, TarsynLfo::kRampDown, TarsynLfo::kSine })
    {
        SCOPED_TRACE(shape);
        auto lfo = MakeLfo(static_cast<float>(hertz), static_cast<float>(shape));
        LfoRig rig(*lfo);
        rig.Run(200);
        for (size_t i = 0; i < rig.mOut.size(); ++i)
        {
            const double f = std::fmod(static_cast<double>(i) * hertz / kLfoRate, 1.0);
            // Around the break points one sample of phase rounding may fall either side.
            if (std::fabs(f - 0.495785) < 1e-4 || std::fabs(f - 0.4975) < 1e-4 || f > 1.0 - 1e-4)
                continue;
            ASSERT_NEAR(rig.mOut[i], ExpectedShape(shape, f), 2e-4) << "sample " << i << " phase " << f;
        }
    }

    // A few values of the sine-like shape and the ramp knee, from the formulas by hand.
    EXPECT_NEAR(ExpectedShape(TarsynLfo::kSine, 0.25), 12.5 * std::atan(0.08), 1e-12);
    EXPECT_NEAR(ExpectedShape(TarsynLfo::kSine, 0.237), 1.0011, 1e-4);
    EXPECT_NEAR(ExpectedShape(TarsynLfo::kRampUp, 0.4975), -0.0700, 1e-4);
    EXPECT_NEAR(ExpectedShape(TarsynLfo::kRampUp, 0.9999999), 1.0, 1e-6);
}

TEST(TarsynLfo, MeasuredShapePropertiesMatchTheModelledInstrument)
{
    auto measure = [](int shape) {
        auto lfo = MakeLfo(3.0f, static_cast<float>(shape)); // 16000 samples per cycle
        LfoRig rig(*lfo);
        rig.Run(500);
        return rig.mOut;
    };
    const std::vector<float> square = measure(TarsynLfo::kSquare);
    size_t high = 0;
    for (size_t i = 0; i < 16000; ++i)
        high += square[i] > 0.0f ? 1 : 0;
    // The edge lies just before the half cycle.
    EXPECT_NEAR(static_cast<double>(high) / 16000.0, 1.0 - 0.495785, 1e-4);
    EXPECT_EQ(*std::max_element(square.begin(), square.end()), 0.85f);
    EXPECT_EQ(*std::min_element(square.begin(), square.end()), -0.85f);

    const std::vector<float> sine = measure(TarsynLfo::kSine);
    const auto peak = std::max_element(sine.begin(), sine.begin() + 16000);
    EXPECT_NEAR(*peak, 1.0011, 1e-4);
    EXPECT_NEAR(static_cast<double>(peak - sine.begin()) / 16000.0, 0.237, 0.002);
    EXPECT_NEAR(*std::min_element(sine.begin(), sine.begin() + 16000), -1.0011, 1e-4);

    const std::vector<float> ramp = measure(TarsynLfo::kRampUp);
    EXPECT_NEAR(ramp[0], -1.0f, 1e-6);
    EXPECT_NEAR(ramp[15999], 1.0f, 2e-4);
}

TEST(TarsynLfo, PeriodStartPhaseSyncAndKeyTrackingFromTheRenderedSine)
{
    struct Case
    {
        const char* what;
        double period;
        std::function<void(TarsynLfo&)> setUp;
        bool playing;
    };
    const Case cases[] = {
        { "free 4 Hz", 12000.0, [](TarsynLfo&) {}, false },
        { "key an octave up", 6000.0,
            [](TarsynLfo& lfo) {
                lfo.SetParameterContinuous(TarsynLfo::kKbTrackingAmount, MappingTools::kCodeLinear, false, 0, 100, 0, 0);
                lfo.SetParameterPlainValue(TarsynLfo::kKbTrackingAmount, 100.0f);
                lfo.SetParameterValue(TarsynLfo::kKbTracking, 1.0f);
                lfo.SetParameterPlainValue(TarsynLfo::kKbTrackingFreq, 523.2512f);
            },
            false },
        { "synced quarter note at 120 BPM", 24000.0,
            [](TarsynLfo& lfo) {
                lfo.SetParameterValue(TarsynLfo::kMidiSync, 1.0f);
                lfo.SetParameterPlainValue(TarsynLfo::kRateSynced, 5.0f);
            },
            true },
        { "synced dotted eighth", 18000.0,
            [](TarsynLfo& lfo) {
                lfo.SetParameterValue(TarsynLfo::kMidiSync, 1.0f);
                lfo.SetParameterPlainValue(TarsynLfo::kRateSynced, 6.0f);
                lfo.SetParameterPlainValue(TarsynLfo::kRateSyncedType, 2.0f);
            },
            true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto lfo = MakeLfo(4.0f, TarsynLfo::kSine);
        c.setUp(*lfo);
        LfoRig rig(*lfo);
        rig.mPlaying = c.playing;
        rig.Run(static_cast<uint32_t>(3.5 * c.period / kLfoFrames));
        const std::vector<size_t> up = rig.RisingCrossings();
        ASSERT_GE(up.size(), 3u);
        EXPECT_NEAR(static_cast<double>(up[1] - up[0]), c.period, 2.0);
        EXPECT_NEAR(static_cast<double>(up[2] - up[1]), c.period, 2.0);
    }

    // Start phase: 90 degrees starts the sine at its quarter-cycle value.
    auto lfo = MakeLfo(4.0f, TarsynLfo::kSine);
    lfo->SetParameterValue(TarsynLfo::kPhaseInit, 0.25f);
    LfoRig rig(*lfo);
    rig.Run(1);
    EXPECT_NEAR(rig.mOut[0], 12.5 * std::atan(0.08), 1e-5);
}

TEST(TarsynLfo, RateInputModulatesOncePerBlock)
{
    auto lfo = MakeLfo(4.0f, TarsynLfo::kSine); // normalised about 0.2
    LfoRig rig(*lfo);
    // Adding the rate's own normalised value on input 0 doubles it (about 8 Hz on this range).
    const float normalized = lfo->GetParameterValue(TarsynLfo::kRateUnSynced);
    rig.mHarness.FillInput(0, normalized);
    rig.mHarness.SetInputActive(0, true);
    rig.Run(400);
    const std::vector<size_t> up = rig.RisingCrossings();
    ASSERT_GE(up.size(), 3u);
    const double hertz = 0.001 + (20.0 - 0.001) * std::min(1.0, 2.0 * normalized);
    EXPECT_NEAR(static_cast<double>(up[2] - up[1]), kLfoRate / hertz, 2.0);
}

TEST(TarsynLfo, SampleAndHoldDrawsOnceACycleFromTheXorshiftSequence)
{
    for (uint32_t seed : { 12345u, 0u })
    {
        SCOPED_TRACE(seed);
        auto lfo = MakeLfo(10.0f, TarsynLfo::kSampleAndHold);
        LfoRig rig(*lfo);
        lfo->SetRandomSeed(seed);
        rig.Run(299); // just under 4 cycles of 4800 samples

        // A zero seed is replaced, so the generator never sticks at -1.
        ReferenceDraws reference(seed != 0 ? seed : Orvessa::dsp::XorShift32::kZeroSeedReplacement);
        // Every parameter is new in the first block: the sync switch restarts once, drawing once.
        reference.Next();
        for (size_t cycle = 0; cycle < 4; ++cycle)
        {
            const float expected = reference.Next();
            for (size_t i = cycle * 4800; i < std::min<size_t>((cycle + 1) * 4800, rig.mOut.size()); i += 97)
                ASSERT_EQ(rig.mOut[i], expected) << "sample " << i;
        }
        std::set<float> values(rig.mOut.begin(), rig.mOut.end());
        EXPECT_EQ(values.size(), 4u);
        for (float v : values)
        {
            EXPECT_GE(v, -1.0f);
            EXPECT_LE(v, 1.0f);
        }
    }

    // Two LFOs built one after the other draw different noise.
    auto a = MakeLfo(10.0f, TarsynLfo::kSampleAndHold);
    auto b = MakeLfo(10.0f, TarsynLfo::kSampleAndHold);
    LfoRig rigA(*a);
    LfoRig rigB(*b);
    rigA.Run(2);
    rigB.Run(2);
    EXPECT_NE(rigA.mOut[0], rigB.mOut[0]);
}

TEST(TarsynLfo, InputShapeCopiesChannelOneOrGivesSilenceWhenUnconnected)
{
    auto lfo = MakeLfo(4.0f, TarsynLfo::kInput);
    lfo->SetSampleRate(kLfoFrames, kLfoRate);
    ModuleHarness harness(2, 1, kLfoFrames);
    for (uint32_t f = 0; f < kLfoFrames; ++f)
        harness.Input(1)[f] = 0.01f * static_cast<float>(f) - 0.3f;
    harness.Render(*lfo, kLfoFrames);
    for (uint32_t f = 0; f < kLfoFrames; ++f)
        ASSERT_EQ(harness.Output(0)[f], harness.Input(1)[f]);

    // Channel 1 missing from the block, or its pointer null: silence, nothing read.
    Orvessa::BlockSpec& block = harness.Block(kLfoFrames);
    block.inputCount = 1;
    harness.Render(*lfo, kLfoFrames);
    for (uint32_t f = 0; f < kLfoFrames; ++f)
        ASSERT_EQ(harness.Output(0)[f], 0.0f);
    float* inputs[2] = { harness.Input(0), nullptr };
    block.inputs = inputs;
    block.inputCount = 2;
    std::fill(harness.Output(0), harness.Output(0) + kLfoFrames, 5.0f);
    harness.Render(*lfo, kLfoFrames);
    for (uint32_t f = 0; f < kLfoFrames; ++f)
        ASSERT_EQ(harness.Output(0)[f], 0.0f);
    block.inputs = nullptr;
    block.inputCount = 0;
    harness.Render(*lfo, kLfoFrames);
    EXPECT_EQ(harness.Output(0)[0], 0.0f);
}

namespace {

struct ListenerLog : Orvessa::Processor::TarsynLfoListener
{
    void WaveformChanged(bool shapeIsInput) override { mCalls.push_back(shapeIsInput); }
    std::vector<bool> mCalls;
};

} // namespace

TEST(TarsynLfo, ShapeChangesTakeEffectNextBlockAndAreReportedOnce)
{
    auto lfo = MakeLfo(4.0f, TarsynLfo::kSquare);
    ListenerLog log;
    lfo->SetListener(&log);
    LfoRig rig(*lfo);
    rig.Run(3);
    EXPECT_EQ(log.mCalls, std::vector<bool> { false });

    lfo->SetParameterPlainValue(TarsynLfo::kWaveform, TarsynLfo::kInput);
    EXPECT_EQ(lfo->GetWaveShape(), TarsynLfo::kSquare);
    rig.Run(3);
    EXPECT_EQ(lfo->GetWaveShape(), TarsynLfo::kInput);
    lfo->SetParameterPlainValue(TarsynLfo::kWaveform, TarsynLfo::kRampUp);
    rig.Run(1);
    EXPECT_EQ(log.mCalls, (std::vector<bool> { false, true, false }));

    lfo->SetListener(nullptr);
    lfo->SetParameterPlainValue(TarsynLfo::kWaveform, TarsynLfo::kInput);
    rig.Run(1);
    EXPECT_EQ(log.mCalls.size(), 3u);
}

TEST(TarsynLfo, AnyWaveformValueRendersWithoutCrashing)
{
    const float values[] = { -5.0f, 6.0f, 99.0f, 1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), 2.9f };
    for (float value : values)
    {
        SCOPED_TRACE(value);
        auto lfo = MakeLfo(4.0f, TarsynLfo::kSine);
        lfo->SetSampleRate(kLfoFrames, kLfoRate);
        ModuleHarness harness(2, 1, kLfoFrames);
        lfo->SetParameterPlainValue(TarsynLfo::kWaveform, value);
        std::fill(harness.Output(0), harness.Output(0) + kLfoFrames, 5.0f);
        harness.Render(*lfo, kLfoFrames);
        const bool listed = value > -1.0f && value < 6.0f;
        for (uint32_t f = 0; f < kLfoFrames; ++f)
        {
            ASSERT_TRUE(std::isfinite(harness.Output(0)[f]));
            if (!listed)
            {
                ASSERT_EQ(harness.Output(0)[f], 0.0f);
            }
        }
    }
}

TEST(TarsynLfo, ControlRateWritesOnlyTheFirstFrame)
{
    TarsynLfo lfo("Lfo");
    lfo.SetParameterPlainValue(TarsynLfo::kWaveform, TarsynLfo::kRampUp);
    lfo.SetParameterValue(TarsynLfo::kRateUnSynced, 1.0f); // 1 Hz on the raw range
    lfo.SetSampleRate(kLfoFrames, kLfoRate);
    ModuleHarness harness(2, 1, kLfoFrames);
    std::vector<float> first;
    for (int b = 0; b < 10; ++b)
    {
        std::fill(harness.Output(0), harness.Output(0) + kLfoFrames, 7.0f);
        harness.Render(lfo, kLfoFrames);
        first.push_back(harness.Output(0)[0]);
        for (uint32_t f = 1; f < kLfoFrames; ++f)
            ASSERT_EQ(harness.Output(0)[f], 7.0f);
    }
    // Frame 0 follows the phase of frame 0: one block's worth of phase per block.
    EXPECT_NEAR(first[0], -1.0f, 1e-6);
    EXPECT_NEAR(first[5] - first[4], 1.8693467 * kLfoFrames / kLfoRate, 1e-5);
}

TEST(TarsynLfo, UnpreparedRendersSilenceAndBlocksDoNotAllocate)
{
    TarsynLfo lfo("Lfo");
    ModuleHarness harness(2, 1, kLfoFrames);
    std::fill(harness.Output(0), harness.Output(0) + kLfoFrames, 3.0f);
    harness.Render(lfo, kLfoFrames);
    for (uint32_t f = 0; f < kLfoFrames; ++f)
        ASSERT_EQ(harness.Output(0)[f], 0.0f);

    auto prepared = MakeLfo(5.0f, TarsynLfo::kSampleAndHold);
    prepared->SetSampleRate(kLfoFrames, kLfoRate);
    EXPECT_NO_ALLOCATION(for (int b = 0; b < 50; ++b) harness.Render(*prepared, kLfoFrames));
}
