// The effects' LFO measured from its rendered output: each waveform against its formula, unipolar
// scaling, stereo spread and the phase input, sample and hold, the fade-in curve, linked smoothing,
// tempo-synced rates against a running transport, and the read-backs.

#include "engine/modulation/LFO.h"

#include "support/ModuleHarness.h"
#include "support/ScriptedTransport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::LFO;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(EffectsLfo, { "LFO", [] { return std::make_unique<LFO>("LFO", 7u); }, LFO::kParamCount, 0 });

namespace {

constexpr float kEffectsLfoRate = 48000.0f;
constexpr uint32_t kEffectsLfoBlock = 64;
// 750 Hz at 48 kHz steps the phase by exactly 1/64, so every sample lands on a known phase.
constexpr float kExactRate = 750.0f;
// A cycle of 65536 samples: the square stays high for the first 32768 without rounding at the start.
constexpr float kSlowExactRate = 48000.0f / 65536.0f;

struct EffectsLfoRig : Orvessa::Test::ScriptedTransport
{
    explicit EffectsLfoRig(uint32_t seed = 11u) : lfo("LFO", seed)
    {
        // As an owning effect does: free rates in hertz.
        lfo.SetParameterContinuous(LFO::kRateUnSynced, 1, false, 0.0f, 1000.0f, 0.0f, 0.0f);
    }

    void Start() { lfo.SetSampleRate(kEffectsLfoBlock, kEffectsLfoRate); }

    // Renders blocks with the transport as scripted, appending both outputs.
    void Run(uint32_t blocks)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            BlockSpec& block = harness.Block(kEffectsLfoBlock);
            Stamp(block);
            harness.Render(lfo, kEffectsLfoBlock);
            const uint32_t computed = lfo.IsControlRate() ? 1u : kEffectsLfoBlock;
            for (uint32_t i = 0; i < computed; ++i)
            {
                left.push_back(harness.Output(LFO::kLeftOutput)[i]);
                right.push_back(harness.Output(LFO::kRightOutput)[i]);
            }
            Advance(kEffectsLfoBlock, kEffectsLfoRate);
        }
    }

    LFO lfo;
    ModuleHarness harness { LFO::kInputCount, LFO::kOutputCount, kEffectsLfoBlock };
    std::vector<float> left;
    std::vector<float> right;
};

double WaveAt(int waveform, double x)
{
    switch (waveform)
    {
    case LFO::kSine: return std::sin(2.0 * std::numbers::pi * x);
    case LFO::kTriangle: return x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0);
    case LFO::kFallingSaw: return 1.0 - 2.0 * x;
    case LFO::kRisingSaw: return 2.0 * x - 1.0;
    case LFO::kSquare: return x < 0.5 ? 1.0 : -1.0;
    default: return 0.0;
    }
}

} // namespace

TEST(EffectsLfo, WaveformsFollowTheirFormulasWithAmplitudeAndPolarity)
{
    struct Case
    {
        int waveform;
        bool unipolar;
        float amp;
    };
    const Case cases[] = { { LFO::kSine, false, 1.0f }, { LFO::kTriangle, false, 1.0f }, { LFO::kFallingSaw, false, 1.0f },
        { LFO::kRisingSaw, false, 1.0f }, { LFO::kSquare, false, 1.0f }, { LFO::kSine, true, 1.0f },
        { LFO::kTriangle, true, 0.5f }, { LFO::kSquare, true, 0.25f }, { LFO::kRisingSaw, false, 0.5f } };
    for (const Case& c : cases)
    {
        EffectsLfoRig rig;
        rig.lfo.SetParameterPlainValue(LFO::kWaveform, static_cast<float>(c.waveform));
        rig.lfo.SetParameterPlainValue(LFO::kRateUnSynced, kExactRate);
        rig.lfo.SetParameterValue(LFO::kUnipolar, c.unipolar ? 1.0f : 0.0f);
        rig.lfo.SetParameterValue(LFO::kAmp, c.amp);
        rig.Start();
        rig.Run(3);
        for (size_t i = 0; i < rig.left.size(); ++i)
        {
            const double x = static_cast<double>(i % 64) / 64.0;
            double expected = WaveAt(c.waveform, x);
            if (c.unipolar)
                expected = 0.5 * expected + 0.5;
            ASSERT_NEAR(rig.left[i], c.amp * expected, 2e-6) << "waveform " << c.waveform << " sample " << i;
        }
        // The read-backs report the block's first sample without marking anything changed.
        const float phase = static_cast<float>((rig.left.size() - 64) % 64) / 64.0f;
        EXPECT_FLOAT_EQ(rig.lfo.GetParameterPlainValue(LFO::kCurrentPhaseFeedback), phase);
        EXPECT_NEAR(rig.lfo.GetParameterPlainValue(LFO::kCurrentValueLFeedback), rig.left[rig.left.size() - 64], 1e-6);
        EXPECT_EQ(rig.lfo.mDirty[LFO::kCurrentValueLFeedback], 0);
    }
}

TEST(EffectsLfo, SquareAtHalfCycleIsLow)
{
    EffectsLfoRig rig;
    rig.lfo.SetParameterPlainValue(LFO::kWaveform, static_cast<float>(LFO::kSquare));
    rig.lfo.SetParameterPlainValue(LFO::kRateUnSynced, kExactRate);
    rig.Start();
    rig.Run(1);
    EXPECT_EQ(rig.left[31], 1.0f);
    EXPECT_EQ(rig.left[32], -1.0f) << "phase exactly 0.5";
}

TEST(EffectsLfo, StereoSpreadAndPhaseInputShiftTheWave)
{
    struct Case
    {
        float spreadDegrees;
        float phaseModulation; // normalised, added to "PhaseInit"
        double leftShift;
        double rightShift;
    };
    const Case cases[] = { { 90.0f, 0.0f, 0.0, 0.25 }, { 180.0f, 0.0f, 0.0, 0.5 }, { 0.0f, 0.25f, 0.25, 0.25 },
        { 45.0f, 0.5f, 0.5, 0.625 } };
    for (const Case& c : cases)
    {
        EffectsLfoRig rig;
        rig.lfo.SetParameterPlainValue(LFO::kRateUnSynced, kExactRate);
        rig.lfo.SetParameterValue(LFO::kStereo, 1.0f);
        rig.lfo.SetParameterPlainValue(LFO::kStereoSpread, c.spreadDegrees);
        if (c.phaseModulation != 0.0f)
        {
            rig.harness.FillInput(LFO::kPhaseInput, c.phaseModulation);
            rig.harness.SetInputActive(LFO::kPhaseInput, true);
        }
        rig.Start();
        rig.Run(2);
        EXPECT_EQ(rig.lfo.GetChannelCount(), 2u);
        for (size_t i = 0; i < rig.left.size(); ++i)
        {
            const double x = static_cast<double>(i % 64) / 64.0;
            ASSERT_NEAR(rig.left[i], std::sin(2.0 * std::numbers::pi * (x + c.leftShift)), 2e-6) << i;
            ASSERT_NEAR(rig.right[i], std::sin(2.0 * std::numbers::pi * (x + c.rightShift)), 2e-6) << i;
        }
    }
}

TEST(EffectsLfo, SampleAndHoldHoldsBetweenTriggersAndMirrorsInStereoModeOne)
{
    for (int stereoMode : { 0, 1 })
    {
        EffectsLfoRig rig;
        rig.lfo.SetParameterPlainValue(LFO::kWaveform, static_cast<float>(LFO::kSampleAndHold));
        rig.lfo.SetParameterPlainValue(LFO::kRateUnSynced, kExactRate);
        rig.lfo.SetParameterValue(LFO::kStereo, 1.0f);
        rig.lfo.SetParameterPlainValue(LFO::kSnHStereoMode, static_cast<float>(stereoMode));
        rig.Start();
        rig.Run(40);
        std::set<float> distinct;
        for (size_t i = 0; i < rig.left.size(); ++i)
        {
            ASSERT_GE(rig.left[i], -1.0f);
            ASSERT_LE(rig.left[i], 1.0f);
            // One trigger per 64 samples, at the cycle's start.
            if (i % 64 != 0)
            {
                ASSERT_EQ(rig.left[i], rig.left[i - 1]) << i;
            }
            distinct.insert(rig.left[i]);
            // Spread 0 in mode 0 copies the left value at each trigger; mode 1 negates it.
            ASSERT_EQ(rig.right[i], stereoMode == 1 ? -rig.left[i] : rig.left[i]) << i;
        }
        EXPECT_GT(distinct.size(), 35u);
    }
}

TEST(EffectsLfo, FixedSeedsRepeatAndDifferentSeedsDiffer)
{
    const auto render = [](uint32_t seed) {
        EffectsLfoRig rig(seed);
        rig.lfo.SetParameterPlainValue(LFO::kWaveform, static_cast<float>(LFO::kSampleAndHold));
        rig.lfo.SetParameterPlainValue(LFO::kRateUnSynced, kExactRate);
        rig.Start();
        rig.Run(8);
        return rig.left;
    };
    EXPECT_EQ(render(5u), render(5u));
    EXPECT_NE(render(5u), render(6u));
    // A zero seed takes the clock rather than the one state xorshift never leaves.
    const std::vector<float> clocked = render(0u);
    EXPECT_NE(std::set<float>(clocked.begin(), clocked.end()).size(), 1u);
}

TEST(EffectsLfo, FadeRisesExponentiallyToFullLevelAndNoFurther)
{
    // 0.5 s ends on a block boundary; 0.505 s (24240 samples) ends inside a block.
    for (float fadeSeconds : { 0.5f, 0.505f })
    {
        EffectsLfoRig rig;
        rig.lfo.SetParameterPlainValue(LFO::kWaveform, static_cast<float>(LFO::kSquare));
        rig.lfo.SetParameterPlainValue(LFO::kRateUnSynced, kSlowExactRate);
        rig.lfo.SetParameterPlainValue(LFO::kFade, fadeSeconds);
        rig.Start();
        const double fadeSamples = fadeSeconds * 48000.0;
        rig.Run(static_cast<uint32_t>(fadeSamples / 64.0) + 4);
        for (size_t i = 0; i < rig.left.size(); ++i)
        {
            const double t = std::min(static_cast<double>(i) / fadeSamples, 1.0);
            const double expected = (std::exp(10.0 * t) - 1.0) / (std::exp(10.0) - 1.0);
            ASSERT_NEAR(rig.left[i], expected, 2e-4 * expected + 1e-6) << fadeSeconds << " at " << i;
            ASSERT_LE(rig.left[i], 1.0f) << fadeSeconds << " at " << i;
        }
        EXPECT_EQ(rig.lfo.GetFadePosition(), 1.0f);
        EXPECT_EQ(rig.left.back(), 1.0f);
    }

    EffectsLfoRig unfaded;
    unfaded.lfo.SetParameterPlainValue(LFO::kWaveform, static_cast<float>(LFO::kSquare));
    unfaded.lfo.SetParameterPlainValue(LFO::kRateUnSynced, kSlowExactRate);
    unfaded.Start();
    unfaded.Run(1);
    EXPECT_EQ(unfaded.left[0], 1.0f);
}

TEST(EffectsLfo, LinkedSmoothingTakesItsTimeFromTheRate)
{
    // A 2 Hz square falls at 0.25 s; smoothing 0.1 of its cycle is 0.05 s, after which all but
    // e^-5 of the step is covered.
    for (bool linked : { true, false })
    {
        EffectsLfoRig rig;
        rig.lfo.SetParameterPlainValue(LFO::kWaveform, static_cast<float>(LFO::kSquare));
        rig.lfo.SetParameterPlainValue(LFO::kRateUnSynced, 2.0f);
        rig.lfo.SetParameterPlainValue(LFO::kSmooth, linked ? 0.1f : 0.05f);
        rig.lfo.SetParameterPlainValue(LFO::kSmoothRateLinked, linked ? 1.0f : 0.0f);
        rig.Start();
        rig.Run(15000 / 64);
        EXPECT_NEAR(rig.left[11999], 1.0f, 1e-6);
        EXPECT_NEAR(rig.left[12000 + 2399], -1.0 + 2.0 * std::exp(-5.0), 1e-4) << linked;
        EXPECT_NEAR(rig.left[12000 + 1199], -1.0 + 2.0 * std::exp(-2.5), 1e-4) << linked;
    }
}

TEST(EffectsLfo, SyncedRatesFollowTheTransport)
{
    // Synced note lengths in whole notes; the default table's entry 5 is a quarter note, which
    // at 120 BPM lasts 0.5 s.
    struct Case
    {
        float rateType;
        double cycleSamples;
    };
    for (const Case& c : { Case { 0.0f, 24000.0 }, Case { 1.0f, 16000.0 }, Case { 2.0f, 36000.0 } })
    {
        EffectsLfoRig rig;
        rig.lfo.SetParameterPlainValue(LFO::kWaveform, static_cast<float>(LFO::kRisingSaw));
        rig.lfo.SetParameterValue(LFO::kMidiSync, 1.0f);
        rig.lfo.SetParameterPlainValue(LFO::kRateSynced, 5.0f);
        rig.lfo.SetParameterPlainValue(LFO::kRateSyncedType, c.rateType);
        rig.Start();
        rig.playing = true;
        rig.Run(static_cast<uint32_t>(4.0 * c.cycleSamples / 64.0));
        std::vector<size_t> wraps;
        for (size_t i = 1; i < rig.left.size(); ++i)
            if (rig.left[i] < rig.left[i - 1] - 1.0f)
                wraps.push_back(i);
        ASSERT_GE(wraps.size(), 3u) << c.rateType;
        for (size_t k = 1; k < wraps.size(); ++k)
            EXPECT_NEAR(static_cast<double>(wraps[k] - wraps[k - 1]), c.cycleSamples, 1.0) << c.rateType;
        // The phase follows the song position: each wrap falls on a whole number of cycles.
        EXPECT_NEAR(std::fmod(static_cast<double>(wraps[0]), c.cycleSamples), 0.0, 1.0) << c.rateType;
    }
}

TEST(EffectsLfo, ControlRateSwitchedOnLaterKeepsTheFadeTime)
{
    // One value per block then steps the fade by a whole block: 0.5 s is still 375 blocks of 64.
    EffectsLfoRig rig;
    rig.lfo.SetParameterPlainValue(LFO::kWaveform, static_cast<float>(LFO::kSquare));
    rig.lfo.SetParameterPlainValue(LFO::kRateUnSynced, kSlowExactRate);
    rig.lfo.SetParameterPlainValue(LFO::kFade, 0.5f);
    rig.Start();
    rig.lfo.SetParameterValue(LFO::kControlRate, 1.0f);
    rig.Run(370);
    EXPECT_LT(rig.lfo.GetFadePosition(), 1.0f);
    EXPECT_GT(rig.lfo.GetFadePosition(), 0.95f);
    rig.Run(6);
    EXPECT_EQ(rig.lfo.GetFadePosition(), 1.0f);
}
