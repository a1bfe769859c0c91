// The filter envelope measured from its rendered output: its exact curve constants, the bipolar
// cycle from the initial level through the attack level and back, control rate by default,
// envelope modes, the floored time spread, soft retrigger by position and modulated levels.

#include "engine/instrument/EnvelopeRig.h"
#include "engine/framework/FastMath.h"
#include "engine/instrument/TarsynVcfEnv.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

using Orvessa::dsp::FastExp;
using Orvessa::dsp::FastPow2;
using Orvessa::Processor::TarsynVcfEnv;
using VcfRig = Orvessa::Test::EnvelopeRig<TarsynVcfEnv>;

TARSYN_REGISTER_MODULE_SWEEP(TarsynVcfEnv,
    { "TarsynVcfEnv", [] { return std::make_unique<TarsynVcfEnv>(); }, TarsynVcfEnv::kParamCount, 0 });

namespace {

using namespace Orvessa::Test::EnvelopeStage;
using Orvessa::Test::FirstEqual;

constexpr float kLowest = -0.5686719f;

// One value per frame, hard retrigger: the curves can be followed sample by sample. One block
// applies the envelope mode first, which re-ranges the times (times set later stay as set).
void PerFrame(VcfRig& rig)
{
    rig.Set(TarsynVcfEnv::kControlRate, 0.0f);
    rig.Set(TarsynVcfEnv::kHardRetrig, 1.0f);
    rig.Render(64);
    rig.all.clear();
}

} // namespace

TEST(TarsynVcfEnv, CurveConstantsAreExactBitPatterns)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(TarsynVcfEnv::kAttackNormaliser), 0xBEC97700u);
    EXPECT_EQ(std::bit_cast<uint32_t>(TarsynVcfEnv::kDecayNormaliser), 0xBF7A45E8u);
    EXPECT_EQ(std::bit_cast<uint32_t>(TarsynVcfEnv::kReleaseNormaliser), 0xBF7C2945u);
    EXPECT_NEAR(TarsynVcfEnv::kAttackNormaliser, -0.393486f, 1e-6f);
    EXPECT_NEAR(TarsynVcfEnv::kDecayNormaliser, -0.977629f, 1e-6f);
    EXPECT_NEAR(TarsynVcfEnv::kReleaseNormaliser, -0.985005f, 1e-6f);
    EXPECT_EQ(TarsynVcfEnv::kDecayCurvatureLog2, -3.8f * 1.442695f);
}

TEST(TarsynVcfEnv, StagesFollowTheirCurvesSampleBySample)
{
    const float sampleRate = 8000.0f;
    VcfRig rig(sampleRate);
    PerFrame(rig);
    rig.Set(TarsynVcfEnv::kInitialLevel, 1.0f);
    rig.Set(TarsynVcfEnv::kAttackLevel, 1.0f);
    rig.SetPlain(TarsynVcfEnv::kAttack, 0.01f);
    rig.SetPlain(TarsynVcfEnv::kDecay, 0.02f);
    rig.SetPlain(TarsynVcfEnv::kRelease, 0.03f);
    rig.Render(64);
    EXPECT_EQ(rig.all.back(), kLowest) << "idle at the initial level";
    rig.all.clear();
    rig.Gate(true);
    rig.Render(512);

    const float attackNormaliser = std::bit_cast<float>(0xBEC97700u);
    const float decayNormaliser = std::bit_cast<float>(0xBF7A45E8u);
    const float releaseNormaliser = std::bit_cast<float>(0xBF7C2945u);
    float phase = 0.0f;
    size_t n = 0;
    for (; phase < 1.0f; ++n, phase += 1.0f / (0.01f * sampleRate))
        ASSERT_EQ(rig.all[n], (1.0f - kLowest) * ((FastExp(-0.5f * phase) - 1.0f) / attackNormaliser) + kLowest) << n;
    EXPECT_NEAR(static_cast<double>(n), 80.0, 1.0);
    phase = 0.0f;
    for (; phase < 1.0f; ++n, phase += 1.0f / (0.02f * sampleRate))
        ASSERT_EQ(rig.all[n], 1.0f - (FastPow2(-5.482241f * phase) - 1.0f) / decayNormaliser) << n;
    EXPECT_NEAR(static_cast<double>(n), 240.0, 2.0);
    EXPECT_EQ(rig.all[n], 0.0f) << "sustain 0 by default";
    EXPECT_EQ(rig.all[511], 0.0f);

    rig.Gate(false);
    rig.all.clear();
    rig.Render(512);
    phase = 0.0f;
    for (n = 0; phase < 1.0f; ++n, phase += 1.0f / (0.03f * sampleRate))
        ASSERT_EQ(rig.all[n], (kLowest - 0.0f) * ((FastExp(-4.2f * phase) - 1.0f) / releaseNormaliser) + 0.0f) << n;
    EXPECT_NEAR(static_cast<double>(n), 240.0, 1.0);
    EXPECT_EQ(rig.all[n], kLowest) << "back at the initial level";
    EXPECT_EQ(rig.Stage(), kIdle);
}

TEST(TarsynVcfEnv, DefaultsRenderOneValuePerBlockAtTheInitialLevel)
{
    TarsynVcfEnv env;
    EXPECT_EQ(env.GetParameterValue(TarsynVcfEnv::kControlRate), 1.0f);
    EXPECT_EQ(env.GetParameterPlainValue(TarsynVcfEnv::kSustain), 0.0f);
    EXPECT_FLOAT_EQ(env.GetParameterPlainValue(TarsynVcfEnv::kReleaseCurve), -5.0f);
    // The initial level reads what its normalized 0 means under the reversed mapping.
    EXPECT_EQ(env.GetParameterValue(TarsynVcfEnv::kInitialLevel), 0.0f);
    EXPECT_EQ(env.GetParameterPlainValue(TarsynVcfEnv::kInitialLevel), 0.0f);
    // Release is exponential with k = 5 until the envelope mode is first applied, then k = 6.
    env.SetParameterValue(TarsynVcfEnv::kRelease, 0.5f);
    EXPECT_NEAR(env.GetParameterPlainValue(TarsynVcfEnv::kRelease), 0.0025 + (11.0 - 0.0025) * (std::exp(2.5) - 1.0) / (std::exp(5.0) - 1.0), 1e-4);

    VcfRig rig(44100.0f);
    rig.Set(TarsynVcfEnv::kRelease, 0.5f);
    rig.Set(TarsynVcfEnv::kInitialLevel, 0.5f);
    float* out = rig.Harness().Output(0);
    std::fill(out, out + 64, 7.0f);
    rig.Render(64);
    EXPECT_FLOAT_EQ(out[0], kLowest * 0.5f);
    for (int f = 1; f < 64; ++f)
        ASSERT_EQ(out[f], 7.0f) << f;
    EXPECT_NEAR(rig.env.GetParameterPlainValue(TarsynVcfEnv::kRelease), 0.0025 + (11.0 - 0.0025) * (std::exp(3.0) - 1.0) / (std::exp(6.0) - 1.0), 1e-4);
}

TEST(TarsynVcfEnv, CurveParametersDoNotChangeTheOutput)
{
    VcfRig plain(8000.0f);
    VcfRig curved(8000.0f);
    for (VcfRig* rig : { &plain, &curved })
    {
        PerFrame(*rig);
        rig->Set(TarsynVcfEnv::kAttackLevel, 0.8f);
        rig->Set(TarsynVcfEnv::kInitialLevel, 0.3f);
        rig->Set(TarsynVcfEnv::kAttack, 0.4f);
        rig->Set(TarsynVcfEnv::kDecay, 0.3f);
        rig->Set(TarsynVcfEnv::kRelease, 0.3f);
        rig->Set(TarsynVcfEnv::kSustain, 0.4f);
    }
    curved.Set(TarsynVcfEnv::kAttackCurve, 1.0f);
    curved.Set(TarsynVcfEnv::kDecayCurve, 0.2f);
    curved.Set(TarsynVcfEnv::kReleaseCurve, 0.9f);
    for (VcfRig* rig : { &plain, &curved })
    {
        rig->Gate(true);
        rig->Render(8000);
        rig->Gate(false);
        rig->Render(8000);
    }
    EXPECT_EQ(plain.all, curved.all);
}

TEST(TarsynVcfEnv, AnyModeAboveOneHalfSelectsTheLongRanges)
{
    const struct
    {
        float mode;
        float attack, decay, release;
    } cases[] = {
        { 0.0f, 0.58f, 8.75f, 11.0f },
        { 0.5f, 0.58f, 8.75f, 11.0f },
        { 0.51f, 10.0f, 25.0f, 40.0f },
        { 0.9f, 10.0f, 25.0f, 40.0f },
        { 1.0f, 10.0f, 25.0f, 40.0f },
    };
    for (const auto& c : cases)
    {
        VcfRig rig(8000.0f);
        rig.Set(TarsynVcfEnv::kAttack, 1.0f);
        rig.Set(TarsynVcfEnv::kDecay, 1.0f);
        rig.Set(TarsynVcfEnv::kRelease, 1.0f);
        rig.Set(TarsynVcfEnv::kEnvelopeMode, c.mode);
        rig.Render(64);
        EXPECT_FLOAT_EQ(rig.env.GetParameterPlainValue(TarsynVcfEnv::kAttack), c.attack) << c.mode;
        EXPECT_FLOAT_EQ(rig.env.GetParameterPlainValue(TarsynVcfEnv::kDecay), c.decay) << c.mode;
        EXPECT_FLOAT_EQ(rig.env.GetParameterPlainValue(TarsynVcfEnv::kRelease), c.release) << c.mode;
        EXPECT_EQ(rig.env.GetParameterValue(TarsynVcfEnv::kAttack), 1.0f);
    }
}

TEST(TarsynVcfEnv, TimeSpreadIsFlooredForAttackAndDecayOnly)
{
    // Spread -1 at full amount: a 10 s attack scaled by 0.0025 lasts 0.025 s, and the release
    // scale of -0.8 floors the release at the shortest time.
    const float sampleRate = 8000.0f;
    VcfRig rig(sampleRate);
    PerFrame(rig);
    rig.Set(TarsynVcfEnv::kEnvelopeMode, 1.0f);
    rig.Set(TarsynVcfEnv::kEnvTimeDispersionAmount, 1.0f);
    rig.SetPlain(TarsynVcfEnv::kEnvAttackDispersion, -1.0f);
    rig.SetPlain(TarsynVcfEnv::kEnvDecayDispersion, 0.5f);
    rig.SetPlain(TarsynVcfEnv::kEnvReleaseDispersion, -1.0f);
    rig.Set(TarsynVcfEnv::kAttackLevel, 1.0f);
    rig.Set(TarsynVcfEnv::kInitialLevel, 1.0f);
    rig.Render(64);
    rig.SetPlain(TarsynVcfEnv::kAttack, 10.0f);
    rig.SetPlain(TarsynVcfEnv::kDecay, 0.1f);
    rig.SetPlain(TarsynVcfEnv::kRelease, 10.0f);
    rig.Set(TarsynVcfEnv::kSustain, 0.5f);
    rig.all.clear();
    rig.Gate(true);
    rig.Render(4096);
    EXPECT_EQ(FirstEqual(rig.all, 1.0f), 200u) << "0.025 s attack";
    // Decay scale 1 + 1.8 x 0.5 = 1.9: 0.19 s, then the sustain level.
    EXPECT_NEAR(static_cast<double>(FirstEqual(rig.all, 0.5f, 200) - 200), 0.19 * sampleRate, 1.0);
    rig.all.clear();
    rig.Gate(false);
    rig.Render(64);
    EXPECT_EQ(FirstEqual(rig.all, kLowest), 20u) << "0.0025 s release";
}

TEST(TarsynVcfEnv, SoftRetriggerResumesFromThePosition)
{
    for (bool hard : { false, true })
    {
        SCOPED_TRACE(hard ? "hard" : "soft");
        VcfRig rig(8000.0f);
        PerFrame(rig);
        rig.Set(TarsynVcfEnv::kHardRetrig, hard ? 1.0f : 0.0f);
        rig.Set(TarsynVcfEnv::kInitialLevel, 1.0f);
        rig.Set(TarsynVcfEnv::kAttackLevel, 1.0f);
        rig.Set(TarsynVcfEnv::kSustain, 0.8f);
        rig.SetPlain(TarsynVcfEnv::kAttack, 0.2f);
        rig.SetPlain(TarsynVcfEnv::kRelease, 0.5f);
        rig.Gate(true);
        rig.Render(8000);
        rig.Gate(false);
        rig.Render(512);
        const float before = rig.all.back();
        ASSERT_GT(before, 0.0f);
        ASSERT_LT(before, 0.8f);
        rig.Gate(true);
        const std::vector<float> out = rig.Render(64);
        if (hard)
            EXPECT_NEAR(out[0], kLowest, 1e-5f);
        else
            EXPECT_NEAR(out[0], before, 3e-3f);
        EXPECT_GT(out[63], out[0]);
    }

    // Attack level equal to the initial level: no position, the soft retrigger starts at 0.
    VcfRig flat(8000.0f);
    PerFrame(flat);
    flat.Set(TarsynVcfEnv::kHardRetrig, 0.0f);
    flat.SetPlain(TarsynVcfEnv::kAttack, 0.5f);
    flat.SetPlain(TarsynVcfEnv::kRelease, 0.5f);
    flat.Gate(true);
    flat.Render(1024);
    flat.Gate(false);
    flat.Render(64);
    flat.Gate(true);
    flat.Render(64);
    EXPECT_EQ(flat.Stage(), kAttack);
    EXPECT_NEAR(flat.Phase(), 64.0f / (0.5f * 8000.0f), 1e-4f);
}

// A reset (a voice taken for a new note) returns the output to the initial level, so a soft
// retrigger in the same block starts the attack from its beginning, not from where it stood.
TEST(TarsynVcfEnv, SoftRetriggerAfterAResetStartsTheAttackAfresh)
{
    VcfRig rig(8000.0f);
    PerFrame(rig);
    rig.Set(TarsynVcfEnv::kHardRetrig, 0.0f);
    rig.Set(TarsynVcfEnv::kAttackLevel, 1.0f);
    rig.SetPlain(TarsynVcfEnv::kAttack, 0.5f);
    rig.Gate(true);
    rig.Render(2048);
    ASSERT_GT(rig.all.back(), 0.5f);
    rig.env.ResetState(false);
    rig.Gate(true);
    const std::vector<float> out = rig.Render(64);
    EXPECT_EQ(rig.Stage(), kAttack);
    EXPECT_NEAR(out[0], 0.0f, 1e-4f) << "the attack curve at phase 0, within FastExp's error";
    EXPECT_NEAR(rig.Phase(), 64.0f / (0.5f * 8000.0f), 1e-4f);
}

TEST(TarsynVcfEnv, ModulatedLevelsAndSustain)
{
    VcfRig rig(8000.0f);
    PerFrame(rig);
    rig.Set(TarsynVcfEnv::kAttackLevel, 0.0f);
    // Initial level 0 moved by half its knob range; attack level 0 moved to its top.
    rig.Modulate(TarsynVcfEnv::kInitialLevelInput, 0.5f);
    rig.Modulate(TarsynVcfEnv::kAttackLevelInput, 1.0f);
    rig.Render(64);
    EXPECT_FLOAT_EQ(rig.all.back(), kLowest * 0.5f);
    rig.Gate(true);
    rig.Render(64);
    EXPECT_EQ(*std::max_element(rig.all.begin(), rig.all.end()), 1.0f);

    // Sustain 0.2 moved by +0.3.
    rig.Modulate(TarsynVcfEnv::kSustainInput, 0.3f);
    rig.Set(TarsynVcfEnv::kSustain, 0.2f);
    rig.Render(2048);
    EXPECT_EQ(rig.Stage(), kSustain);
    EXPECT_NEAR(rig.all.back(), 0.5f, 1e-6f);

    // An inactive channel is ignored whatever it holds.
    VcfRig quiet(8000.0f);
    quiet.Modulate(TarsynVcfEnv::kInitialLevelInput, 0.5f, false);
    quiet.Render(64);
    EXPECT_EQ(quiet.Harness().Output(0)[0], 0.0f);
}

TEST(TarsynVcfEnv, UnpreparedBlocksAreSilentAndResetReturnsToIdle)
{
    TarsynVcfEnv env;
    Orvessa::Test::ModuleHarness harness(TarsynVcfEnv::kInputCount, 1, 64);
    std::fill(harness.Output(0), harness.Output(0) + 64, 5.0f);
    env.SetParameterValue(TarsynVcfEnv::kInitialLevel, 1.0f);
    env.SetParameterValue(TarsynVcfEnv::kGateIn, 1.0f);
    harness.Render(env, 64);
    for (int f = 0; f < 64; ++f)
        ASSERT_EQ(harness.Output(0)[f], 0.0f) << f;

    VcfRig rig(8000.0f);
    PerFrame(rig);
    rig.Set(TarsynVcfEnv::kAttackLevel, 1.0f);
    rig.SetPlain(TarsynVcfEnv::kAttack, 0.5f);
    rig.Gate(true);
    rig.Render(64);
    ASSERT_EQ(rig.Stage(), kAttack);
    rig.env.ResetState(false);
    EXPECT_EQ(rig.Stage(), kIdle);
    EXPECT_EQ(rig.env.GetParameterValue(TarsynVcfEnv::kGateIn), 0.0f);
    rig.Render(64);
    EXPECT_EQ(rig.all.back(), 0.0f);
}
