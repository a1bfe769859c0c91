// The amplifier envelope measured from its rendered output: stage times and curves, sustain,
// release with its offset, gates and retriggers, ADR mode, control rate, the envelope modes, the
// per-voice time spread, modulation inputs and the stage read-back.

#include "engine/instrument/EnvelopeRig.h"
#include "engine/framework/FastMath.h"
#include "engine/instrument/TarsynVcaEnv.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using Orvessa::dsp::FastExp;
using Orvessa::Processor::TarsynVcaEnv;
using VcaRig = Orvessa::Test::EnvelopeRig<TarsynVcaEnv>;

TARSYN_REGISTER_MODULE_SWEEP(TarsynVcaEnv,
    { "TarsynVcaEnv", [] { return std::make_unique<TarsynVcaEnv>(); }, TarsynVcaEnv::kParamCount, 0 });

namespace {

using namespace Orvessa::Test::EnvelopeStage;
using Orvessa::Test::FirstEqual;

// The stage curve with the exact exponential, for shape comparisons.
double Curve(double k, double n, double phase)
{
    return (std::exp(k * phase) - 1.0) / n;
}

// A rig with the shortest attack and decay and full sustain, gate open.
void StartHeldNote(VcaRig& rig, float sustain = 1.0f)
{
    rig.Set(TarsynVcaEnv::kSustain, sustain);
    rig.Gate(true);
}

} // namespace

TEST(TarsynVcaEnv, ShortestAttackLasts111SamplesAlongItsCurve)
{
    VcaRig rig(44100.0f);
    rig.Set(TarsynVcaEnv::kHardRetrig, 1.0f);
    StartHeldNote(rig);
    rig.Render(64);
    EXPECT_EQ(rig.Stage(), kAttack);
    EXPECT_NEAR(rig.Phase(), 64.0f / 110.25f, 1e-5f);
    EXPECT_FLOAT_EQ(rig.env.GetParameterValue(TarsynVcaEnv::kOutState), 0.25f);
    rig.Render(192);

    // With full sustain the decay holds 1 exactly, so the attack ends where 1 first appears.
    EXPECT_EQ(FirstEqual(rig.all, 1.0f), 111u);
    const float increment = 1.0f / (0.0025f * 44100.0f);
    float phase = 0.0f;
    for (size_t n = 0; n < 111; ++n)
    {
        ASSERT_EQ(rig.all[n], std::clamp((FastExp(-0.5f * phase) - 1.0f) / -0.39348602f, 0.0f, 1.0f)) << n;
        phase += increment;
    }
    EXPECT_EQ(rig.Stage(), kSustain);
}

TEST(TarsynVcaEnv, ControlRateWritesOneValuePerBlockAndStepsByTheBlock)
{
    VcaRig rig(44100.0f, 44);
    rig.Set(TarsynVcaEnv::kControlRate, 1.0f);
    StartHeldNote(rig);
    float* out = rig.Harness().Output(0);
    std::vector<float> firsts;
    for (int block = 0; block < 5; ++block)
    {
        std::fill(out, out + 44, -7.0f);
        rig.Render(44);
        firsts.push_back(out[0]);
        for (int f = 1; f < 44; ++f)
            ASSERT_EQ(out[f], -7.0f) << "block " << block << " frame " << f;
        if (block == 0)
        {
            EXPECT_NEAR(rig.Phase(), 0.399f, 0.001f);
        }
    }
    // Attack over three blocks, then the decay at full sustain.
    EXPECT_LT(firsts[2], 1.0f);
    EXPECT_GT(firsts[2], firsts[1]);
    EXPECT_EQ(firsts[3], 1.0f);
}

TEST(TarsynVcaEnv, DecayReachesTheSustainLevelInItsTime)
{
    const float sampleRate = 8000.0f;
    const struct
    {
        float sustain;
        float decay; // seconds
    } cases[] = { { 0.0f, 0.5f }, { 0.5f, 0.5f }, { 0.25f, 2.0f }, { 0.8f, 0.05f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sustain " << c.sustain << " decay " << c.decay);
        VcaRig rig(sampleRate);
        rig.SetPlain(TarsynVcaEnv::kDecay, c.decay);
        StartHeldNote(rig, c.sustain);
        const size_t decaySamples = static_cast<size_t>(std::ceil(c.decay * sampleRate));
        rig.Render(decaySamples + 200);
        const size_t peak = static_cast<size_t>(std::max_element(rig.all.begin(), rig.all.end()) - rig.all.begin());
        EXPECT_EQ(peak, 20u) << "the shortest attack at 8 kHz";

        const size_t settled = FirstEqual(rig.all, c.sustain, peak);
        EXPECT_NEAR(static_cast<double>(settled - peak), static_cast<double>(decaySamples), 2.0);
        EXPECT_EQ(rig.Stage(), kSustain);
        for (size_t i = settled; i < rig.all.size(); ++i)
            ASSERT_EQ(rig.all[i], c.sustain) << i;

        // Half way: the upper of the fast curve and the slow one held at 0.8.
        const double p = 0.5;
        const double fast = (c.sustain - 1.0) * Curve(-6.2, -0.99797064, p) + 1.0;
        const double slow = 0.8 * ((c.sustain - 1.0) * Curve(-3.3, -0.9631183, p) + 1.0);
        EXPECT_NEAR(rig.all[peak + decaySamples / 2], std::max(fast, slow), 2e-3);
    }
}

TEST(TarsynVcaEnv, SustainFollowsChangesSmoothly)
{
    VcaRig rig(8000.0f);
    StartHeldNote(rig, 0.6f);
    rig.Render(1024);
    EXPECT_EQ(rig.all.back(), 0.6f);

    rig.Set(TarsynVcaEnv::kSustain, 0.2f);
    const std::vector<float> out = rig.Render(1024);
    float previous = 0.6f;
    for (float value : out)
    {
        ASSERT_LE(value, previous);
        ASSERT_LT(previous - value, 0.02f);
        previous = value;
    }
    EXPECT_NEAR(out.back(), 0.2f, 1e-6f);
    EXPECT_EQ(rig.Stage(), kSustain);
}

TEST(TarsynVcaEnv, ReleaseTimeFollowsTheReleaseAndItsOffset)
{
    const float sampleRate = 4000.0f;
    const struct
    {
        float release;
        float offset;
        float seconds;
    } cases[] = {
        { 0.2f, 0.0f, 0.2f },
        { 0.0025f, 9.0f, 9.0f }, // the offset makes a short release long
        { 10.0f, 9.0f, 10.0f },  // and adds nothing from 9 s on
        { 1.0f, 4.5f, 1.0f + (1.0f - 1.0f / 9.0f) * 4.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "release " << c.release << " offset " << c.offset);
        VcaRig rig(sampleRate);
        rig.SetPlain(TarsynVcaEnv::kRelease, c.release);
        rig.SetPlain(TarsynVcaEnv::kReleaseOffset, c.offset);
        StartHeldNote(rig);
        rig.Render(256);
        rig.Gate(false);
        const size_t start = rig.all.size();
        rig.Render(64);
        EXPECT_EQ(rig.Stage(), kRelease);
        rig.Render(static_cast<size_t>(c.seconds * sampleRate) + 256);
        EXPECT_EQ(rig.Stage(), kIdle);
        EXPECT_EQ(rig.all[start], 1.0f) << "the release starts from the sustain level";
        const size_t silent = FirstEqual(rig.all, 0.0f, start);
        EXPECT_NEAR(static_cast<double>(silent - start), c.seconds * sampleRate, c.seconds * sampleRate * 0.002 + 1.0);

        // Half way: the upper of the fast curve and the slow one held at 0.87.
        const size_t half = start + static_cast<size_t>(c.seconds * sampleRate / 2);
        const double expected = std::max(1.0 - Curve(-4.3, -0.98643196, 0.5), 0.87 * (1.0 - Curve(-2.1, -0.87754488, 0.5)));
        EXPECT_NEAR(rig.all[half], expected, 2e-3);
    }
}

TEST(TarsynVcaEnv, RetriggerDuringReleaseIsSoftUnlessHard)
{
    for (bool hard : { false, true })
    {
        SCOPED_TRACE(hard ? "hard" : "soft");
        VcaRig rig(8000.0f);
        rig.Set(TarsynVcaEnv::kHardRetrig, hard ? 1.0f : 0.0f);
        rig.SetPlain(TarsynVcaEnv::kAttack, 0.1f);
        rig.SetPlain(TarsynVcaEnv::kRelease, 0.5f);
        StartHeldNote(rig);
        rig.Render(2048);
        rig.Gate(false);
        rig.Render(1024);
        const float before = rig.all.back();
        ASSERT_GT(before, 0.1f);
        ASSERT_LT(before, 0.9f);
        rig.Gate(true);
        const std::vector<float> out = rig.Render(64);
        EXPECT_EQ(rig.Stage(), kAttack);
        if (hard)
            EXPECT_LT(out[0], 1e-3f);
        else
            EXPECT_NEAR(out[0], before, 2e-3f);
        EXPECT_GT(out[63], out[0]);
    }
}

TEST(TarsynVcaEnv, GateOffReleasesFromEveryStage)
{
    // The envelope releases from wherever it is, and a gate off while idle stays idle.
    VcaRig rig(8000.0f);
    rig.SetPlain(TarsynVcaEnv::kAttack, 0.1f);
    rig.SetPlain(TarsynVcaEnv::kRelease, 0.5f);
    rig.Gate(false);
    rig.Render(64);
    EXPECT_EQ(rig.Stage(), kIdle);
    rig.Gate(true);
    rig.Render(128);
    ASSERT_EQ(rig.Stage(), kAttack);
    const float level = rig.all.back();
    rig.Gate(false);
    const std::vector<float> out = rig.Render(64);
    EXPECT_EQ(rig.Stage(), kRelease);
    EXPECT_LE(out[0], level + 0.01f);
    EXPECT_GT(out[0], level * 0.9f);
}

TEST(TarsynVcaEnv, AdrModeRunsToTheEndWithoutTheGate)
{
    VcaRig rig(8000.0f);
    rig.Set(TarsynVcaEnv::kADRMode, 1.0f);
    rig.SetPlain(TarsynVcaEnv::kDecay, 0.05f);
    rig.SetPlain(TarsynVcaEnv::kRelease, 0.05f);
    StartHeldNote(rig, 0.5f);
    // The gate stays open, yet the envelope decays, releases and falls silent.
    EXPECT_LT(rig.RenderUntilStage(kRelease, 4000), 4000u);
    EXPECT_LT(rig.RenderUntilStage(kIdle, 4000), 4000u);
    EXPECT_EQ(rig.all.back(), 0.0f);

    // A gate off is ignored in ADR mode.
    rig.Gate(false);
    rig.Render(64);
    rig.Gate(true);
    rig.Render(64);
    rig.Gate(false);
    rig.Render(64);
    EXPECT_EQ(rig.Stage(), kDecay);

    // Switching ADR mode on during the sustain releases the note.
    VcaRig held(8000.0f);
    held.SetPlain(TarsynVcaEnv::kRelease, 0.5f);
    StartHeldNote(held, 0.5f);
    held.Render(256);
    ASSERT_EQ(held.Stage(), kSustain);
    held.Set(TarsynVcaEnv::kADRMode, 1.0f);
    held.Render(64);
    EXPECT_EQ(held.Stage(), kRelease);
    EXPECT_LT(held.all.back(), 0.5f);

    // Switching ADR mode off while the gate is closed releases at once.
    VcaRig free(8000.0f);
    free.Set(TarsynVcaEnv::kADRMode, 1.0f);
    free.SetPlain(TarsynVcaEnv::kAttack, 0.5f);
    free.SetPlain(TarsynVcaEnv::kRelease, 0.5f);
    free.Gate(true);
    free.Render(64);
    free.Gate(false);
    free.Render(64);
    ASSERT_EQ(free.Stage(), kAttack);
    free.Set(TarsynVcaEnv::kADRMode, 0.0f);
    free.Render(64);
    EXPECT_EQ(free.Stage(), kRelease);
}

TEST(TarsynVcaEnv, EnvelopeModeChangesTimesAndKeepsKnobs)
{
    const float sampleRate = 1000.0f;
    auto attackSamples = [&](VcaRig& rig) {
        rig.Gate(false);
        rig.Render(64);
        rig.env.SetActive(true);
        StartHeldNote(rig);
        const size_t start = rig.all.size();
        rig.Render(12000);
        return FirstEqual(rig.all, 1.0f, start) - start;
    };
    VcaRig rig(sampleRate);
    rig.Set(TarsynVcaEnv::kAttack, 1.0f);
    rig.Set(TarsynVcaEnv::kDecay, 1.0f);
    rig.Set(TarsynVcaEnv::kRelease, 1.0f);
    EXPECT_NEAR(static_cast<double>(attackSamples(rig)), 885.0, 1.0);

    const struct
    {
        float mode; // normalized
        float attack, decay, release;
    } steps[] = {
        { 0.5f, 10.0f, 25.0f, 40.0f },  // long
        { 1.0f, 10.0f, 25.0f, 40.0f },  // 2: keeps the long ranges
        { 0.0f, 0.885f, 7.35f, 11.5f }, // short again
        { 1.0f, 0.885f, 7.35f, 11.5f }, // 2: keeps the short ranges
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "mode " << step.mode);
        rig.Set(TarsynVcaEnv::kEnvelopeMode, step.mode);
        rig.Render(64);
        EXPECT_FLOAT_EQ(rig.env.GetParameterPlainValue(TarsynVcaEnv::kAttack), step.attack);
        EXPECT_FLOAT_EQ(rig.env.GetParameterPlainValue(TarsynVcaEnv::kDecay), step.decay);
        EXPECT_FLOAT_EQ(rig.env.GetParameterPlainValue(TarsynVcaEnv::kRelease), step.release);
        EXPECT_EQ(rig.env.GetParameterValue(TarsynVcaEnv::kAttack), 1.0f);
        EXPECT_NEAR(static_cast<double>(attackSamples(rig)), step.attack * sampleRate, 1.0);
    }

    // The knob position survives the range change: 0.5 of the short range becomes 0.5 of the long.
    VcaRig half(sampleRate);
    half.Set(TarsynVcaEnv::kAttack, 0.5f);
    half.Render(64);
    half.Set(TarsynVcaEnv::kEnvelopeMode, 0.5f);
    half.Render(64);
    EXPECT_FLOAT_EQ(half.env.GetParameterValue(TarsynVcaEnv::kAttack), 0.5f);
    EXPECT_NEAR(half.env.GetParameterPlainValue(TarsynVcaEnv::kAttack),
        0.0025 + (10.0 - 0.0025) * (std::exp(2.5) - 1.0) / (std::exp(5.0) - 1.0), 1e-4);
}

TEST(TarsynVcaEnv, TimeSpreadScalesEachStage)
{
    const float sampleRate = 8000.0f;
    const struct
    {
        float amount;
        float spread; // this voice's attack, decay and release value
        float attackScale, decayScale;
    } cases[] = {
        { 0.0f, 1.0f, 1.0f, 1.0f },
        { 1.0f, 0.5f, 2.8f, 1.9f },
        { 0.5f, -0.25f, 0.55f, 0.775f },
        { 1.0f, -1.0f, -2.6f, -0.8f }, // negative scales: the shortest time
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount << " spread " << c.spread);
        VcaRig rig(sampleRate);
        rig.Set(TarsynVcaEnv::kEnvTimeDispersionAmount, c.amount);
        rig.SetPlain(TarsynVcaEnv::kEnvAttackDispersion, c.spread);
        rig.SetPlain(TarsynVcaEnv::kEnvDecayDispersion, c.spread);
        rig.SetPlain(TarsynVcaEnv::kEnvReleaseDispersion, c.spread);
        rig.SetPlain(TarsynVcaEnv::kAttack, 0.1f);
        rig.SetPlain(TarsynVcaEnv::kDecay, 0.2f);
        StartHeldNote(rig, 0.0f);
        rig.Render(6000);
        const auto expectedSamples = [&](float time, float scale) { return std::max(time * scale, 0.0025f) * sampleRate; };
        const size_t peak = FirstEqual(rig.all, *std::max_element(rig.all.begin(), rig.all.end()));
        EXPECT_NEAR(static_cast<double>(peak), std::ceil(expectedSamples(0.1f, c.attackScale)), 1.0);
        const size_t silent = FirstEqual(rig.all, 0.0f, peak);
        EXPECT_NEAR(static_cast<double>(silent - peak), expectedSamples(0.2f, c.decayScale), 2.0);
    }
}

TEST(TarsynVcaEnv, ModulationInputsReplaceTimesAndMoveTheSustain)
{
    const float sampleRate = 8000.0f;
    // Attack modulated by +0.5 of its knob range; an inactive channel changes nothing.
    for (bool active : { false, true })
    {
        VcaRig rig(sampleRate);
        rig.Modulate(TarsynVcaEnv::kAttackInput, 0.5f, active);
        StartHeldNote(rig);
        rig.Render(1024);
        const double seconds = active ? 0.0025 + (0.885 - 0.0025) * (std::exp(2.5) - 1.0) / (std::exp(5.0) - 1.0) : 0.0025;
        EXPECT_NEAR(static_cast<double>(FirstEqual(rig.all, 1.0f)), std::ceil(seconds * sampleRate), 1.0) << active;
    }

    // Sustain 0.4 moved by +0.3: the sustain stage holds 0.7; the release starts from there.
    VcaRig rig(sampleRate);
    rig.Modulate(TarsynVcaEnv::kSustainInput, 0.3f);
    StartHeldNote(rig, 0.4f);
    rig.Render(2048);
    EXPECT_NEAR(rig.all.back(), 0.7f, 1e-6f);
    rig.Gate(false);
    const std::vector<float> release = rig.Render(64);
    EXPECT_NEAR(release[0], 0.7f, 1e-6f);

    // Release modulated to the top of its range, with the offset law applied.
    VcaRig slow(sampleRate);
    slow.Modulate(TarsynVcaEnv::kReleaseInput, 1.0f);
    slow.SetPlain(TarsynVcaEnv::kReleaseOffset, 0.0f);
    StartHeldNote(slow);
    slow.Render(256);
    slow.Gate(false);
    const size_t start = slow.all.size();
    slow.Render(static_cast<size_t>(11.5f * sampleRate) + 128);
    EXPECT_NEAR(static_cast<double>(FirstEqual(slow.all, 0.0f, start) - start), 11.5 * sampleRate, 11.5 * sampleRate * 0.002);
}

TEST(TarsynVcaEnv, ResetStopsTheNoteAndClearsTheReadBack)
{
    VcaRig rig(8000.0f);
    StartHeldNote(rig, 0.5f);
    rig.Render(256);
    ASSERT_EQ(rig.Stage(), kSustain);
    rig.env.ResetState(false);
    EXPECT_EQ(rig.Stage(), kIdle);
    EXPECT_EQ(rig.Phase(), 0.0f);
    EXPECT_EQ(rig.env.GetParameterPlainValue(TarsynVcaEnv::kGateIn), 0.0f);
    EXPECT_EQ(rig.env.GetParameterValue(TarsynVcaEnv::kGateIn), 0.0f);
    const std::vector<float> out = rig.Render(64);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
    // A new gate after the reset starts a note again.
    rig.Gate(true);
    rig.Render(64);
    EXPECT_NE(rig.Stage(), kIdle);
}

TEST(TarsynVcaEnv, UnpreparedOrEmptyBlocksWriteNothingStale)
{
    // Before any sample rate: silence, whatever the gate says.
    TarsynVcaEnv env;
    Orvessa::Test::ModuleHarness harness(TarsynVcaEnv::kInputCount, 1, 64);
    std::fill(harness.Output(0), harness.Output(0) + 64, 5.0f);
    env.SetParameterValue(TarsynVcaEnv::kGateIn, 1.0f);
    env.SetParameterValue(TarsynVcaEnv::kSustain, 1.0f);
    EXPECT_NO_ALLOCATION(harness.Render(env, 64));
    for (int f = 0; f < 64; ++f)
        ASSERT_EQ(harness.Output(0)[f], 0.0f) << f;

    // A block longer than the prepared size is silent too instead of overrunning the buffers.
    env.SetSampleRate(32, 44100.0f);
    env.SetParameterValue(TarsynVcaEnv::kGateIn, 1.0f);
    std::fill(harness.Output(0), harness.Output(0) + 64, 5.0f);
    harness.Render(env, 64);
    EXPECT_EQ(harness.Output(0)[63], 0.0f);

    // A block of no frames at control rate writes no frame 0.
    VcaRig rig(44100.0f);
    rig.Set(TarsynVcaEnv::kControlRate, 1.0f);
    StartHeldNote(rig);
    rig.Harness().Output(0)[0] = 5.0f;
    rig.Harness().Render(rig.env, 0);
    EXPECT_EQ(rig.Harness().Output(0)[0], 5.0f);

    // Without an output channel the envelope still runs.
    VcaRig blind(44100.0f);
    StartHeldNote(blind);
    Orvessa::BlockSpec& block = blind.Harness().Block(64);
    block.outputCount = 0;
    blind.env.PrepareBlock(block);
    blind.env.ProcessBlock(block);
    EXPECT_EQ(blind.Stage(), kAttack);
}
