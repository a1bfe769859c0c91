// The curved ADSR envelope and its per-voice dispersed form, measured from their rendered output
// against the exact exponential curves: stage times and curves, instant and zero-time stages,
// gates and retriggers, ADR mode, linked release, control rate, modulation inputs, the
// read-backs, and the dispersion of stage times per voice and across a bank.

#include "engine/instrument/ADSR.h"
#include "engine/instrument/EnvelopeRig.h"
#include "engine/product/InstrumentBanks.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using Orvessa::dsp::ADSR;
using Orvessa::dsp::ADSRDisp;

namespace {

struct PlainADSR : ADSR
{
    PlainADSR() : ADSR("ADSR") {}
};

using AdsrRig = Orvessa::Test::EnvelopeRig<PlainADSR>;
using DispRig = Orvessa::Test::EnvelopeRig<ADSRDisp>;
using namespace Orvessa::Test::EnvelopeStage;

// Powers of two, so that stage lengths in samples and their phase steps are exact.
constexpr float kAdsrRate = 32768.0f;
constexpr float kAttackTime = 1.0f / 64.0f; // 512 samples
constexpr float kDecayTime = 1.0f / 32.0f; // 1024 samples
constexpr float kReleaseTime = 1.0f / 16.0f; // 2048 samples
constexpr size_t kAttackSamples = 512;
constexpr size_t kDecaySamples = 1024;
constexpr size_t kReleaseSamples = 2048;
// The fast exponential against the exact one.
constexpr double kCurveTolerance = 2e-3;

// The stage curve 0..1 with the exact exponential; straight for |k| below 0.01.
double AdsrCurveAt(double k, double p)
{
    if (std::fabs(k) < 0.01)
        return p;
    return (std::exp(k * p) - 1.0) / (std::exp(k) - 1.0);
}

template <typename Rig>
void SetTimes(Rig& rig, float attack, float decay, float sustain, float release)
{
    rig.SetPlain(ADSR::kAttack, attack);
    rig.SetPlain(ADSR::kDecay, decay);
    rig.SetPlain(ADSR::kSustain, sustain);
    rig.SetPlain(ADSR::kRelease, release);
    // The sustain smoother settles before the note.
    rig.Render(4096);
    rig.all.clear();
}

// Samples until the output first reaches at least `level`, from `from`.
size_t FirstAtLeast(const std::vector<float>& out, float level, size_t from = 0)
{
    for (size_t i = from; i < out.size(); ++i)
        if (out[i] >= level)
            return i;
    return out.size();
}

size_t FirstAtMost(const std::vector<float>& out, float level, size_t from = 0)
{
    for (size_t i = from; i < out.size(); ++i)
        if (out[i] <= level)
            return i;
    return out.size();
}

} // namespace

TARSYN_REGISTER_MODULE_SWEEP(ADSR, { "ADSR", [] { return std::make_unique<PlainADSR>(); }, ADSR::kParamCount, 0 });
TARSYN_REGISTER_MODULE_SWEEP(ADSRDisp,
    { "ADSRDisp", [] { return std::make_unique<ADSRDisp>(); }, ADSRDisp::kParamCount, 0 });

TEST(ADSR, StagesFollowTheirTimesAndCurves)
{
    struct CurveCase
    {
        float attackK;
        float decayK;
        float releaseK;
    };
    const CurveCase cases[] = {
        { -20.0f, -20.0f, -5.0f }, // the defaults: fast rise, fast fall
        { 0.005f, -0.009f, 0.0f }, // within 0.01 of 0: straight lines
        { 4.0f, 3.0f, 7.5f }, // slow starts
    };
    const float sustain = 0.4f;
    for (const CurveCase& c : cases)
    {
        SCOPED_TRACE(c.attackK);
        AdsrRig rig(kAdsrRate);
        rig.SetPlain(ADSR::kAttackCurve, c.attackK);
        rig.SetPlain(ADSR::kDecayCurve, c.decayK);
        rig.SetPlain(ADSR::kReleaseCurve, c.releaseK);
        SetTimes(rig, kAttackTime, kDecayTime, sustain, kReleaseTime);
        rig.Gate(true);
        rig.Render(kAttackSamples + kDecaySamples + 512);
        EXPECT_EQ(rig.Stage(), kSustain);
        rig.Gate(false);
        rig.Render(kReleaseSamples + 256);
        EXPECT_EQ(rig.Stage(), kIdle);

        const std::vector<float>& out = rig.all;
        for (size_t i = 0; i < kAttackSamples; ++i)
            ASSERT_NEAR(out[i], AdsrCurveAt(c.attackK, static_cast<double>(i) / kAttackSamples), kCurveTolerance)
                << "attack " << i;
        for (size_t j = 0; j < kDecaySamples; ++j)
            ASSERT_NEAR(out[kAttackSamples + j],
                (sustain - 1.0) * AdsrCurveAt(c.decayK, static_cast<double>(j) / kDecaySamples) + 1.0,
                kCurveTolerance)
                << "decay " << j;
        const size_t released = kAttackSamples + kDecaySamples + 512;
        for (size_t j = kAttackSamples + kDecaySamples; j < released; ++j)
            ASSERT_NEAR(out[j], sustain, 1e-6) << "sustain " << j;
        // The gate closes at a block boundary.
        const size_t start = released + (64 - released % 64) % 64;
        for (size_t j = 0; j < kReleaseSamples; ++j)
            ASSERT_NEAR(out[start + j],
                sustain - sustain * AdsrCurveAt(c.releaseK, static_cast<double>(j) / kReleaseSamples),
                kCurveTolerance)
                << "release " << j;
        for (size_t j = start + kReleaseSamples; j < out.size(); ++j)
            ASSERT_EQ(out[j], 0.0f) << "idle " << j;
    }
}

TEST(ADSR, ReadBacksGiveTheStageAndItsProgressAfterEveryBlock)
{
    AdsrRig rig(kAdsrRate);
    SetTimes(rig, kAttackTime, kDecayTime, 0.5f, kReleaseTime);
    EXPECT_EQ(rig.Stage(), kIdle);
    rig.Gate(true);
    rig.Render(64);
    EXPECT_EQ(rig.Stage(), kAttack);
    EXPECT_FLOAT_EQ(rig.Phase(), 64.0f / kAttackSamples);
    rig.Render(kAttackSamples);
    EXPECT_EQ(rig.Stage(), kDecay);
    EXPECT_FLOAT_EQ(rig.Phase(), 64.0f / kDecaySamples);
    EXPECT_FLOAT_EQ(rig.env.GetParameterValue(ADSR::kOutState), 0.5f);
    rig.Render(kDecaySamples);
    EXPECT_EQ(rig.Stage(), kSustain);
    rig.Gate(false);
    rig.Render(128);
    EXPECT_EQ(rig.Stage(), kRelease);
    EXPECT_FLOAT_EQ(rig.Phase(), 128.0f / kReleaseSamples);
    rig.Render(kReleaseSamples);
    EXPECT_EQ(rig.Stage(), kIdle);
    EXPECT_EQ(rig.Phase(), 0.0f);
}

TEST(ADSR, ZeroAndMeaninglessTimesAreInstantStages)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float time : { 0.0f, -1.0f, nan })
    {
        SCOPED_TRACE(time);
        AdsrRig rig(kAdsrRate);
        SetTimes(rig, time, time, 0.25f, time);
        rig.Gate(true);
        rig.Render(64);
        // The attack reaches 1 on the first sample, the decay takes one sample at its top.
        EXPECT_EQ(rig.all[0], 1.0f);
        EXPECT_EQ(rig.all[1], 1.0f);
        for (size_t i = 2; i < 64; ++i)
            ASSERT_NEAR(rig.all[i], 0.25f, 1e-6f) << i;
        EXPECT_EQ(rig.Stage(), kSustain);
        rig.Gate(false);
        const std::vector<float> release = rig.Render(64);
        EXPECT_EQ(release[0], 0.25f);
        for (size_t i = 1; i < release.size(); ++i)
            ASSERT_EQ(release[i], 0.0f) << i;
        EXPECT_EQ(rig.Stage(), kIdle);
    }
}

TEST(ADSR, SoftRetriggerResumesTheAttackFromTheLevelReached)
{
    for (const bool hard : { false, true })
    {
        SCOPED_TRACE(hard);
        AdsrRig rig(kAdsrRate);
        rig.SetPlain(ADSR::kHardRetrig, hard ? 1.0f : 0.0f);
        rig.SetPlain(ADSR::kAttackCurve, 3.0f);
        rig.SetPlain(ADSR::kReleaseCurve, 0.0f);
        SetTimes(rig, kAttackTime, kDecayTime, 0.8f, kReleaseTime);
        rig.Gate(true);
        rig.Render(kAttackSamples + kDecaySamples + 64);
        rig.Gate(false);
        rig.Render(kReleaseSamples / 2);
        const float level = rig.all.back();
        ASSERT_GT(level, 0.1f);
        ASSERT_LT(level, 0.7f);
        rig.Gate(true);
        const std::vector<float> again = rig.Render(kAttackSamples);
        if (hard)
        {
            EXPECT_EQ(again[0], 0.0f);
        }
        else
        {
            // The attack curve's progress at that level, by the exact inverse of the curve.
            const double resumed = std::log(level * (std::exp(3.0) - 1.0) + 1.0) / 3.0;
            EXPECT_NEAR(again[0], level, 5e-3);
            EXPECT_NEAR(again[64], AdsrCurveAt(3.0, resumed + 64.0 / kAttackSamples), 5e-3);
            EXPECT_NEAR(static_cast<double>(FirstAtLeast(again, 1.0f)), (1.0 - resumed) * kAttackSamples, 2.0);
        }
    }
}

TEST(ADSR, AdrModeRunsAttackDecayAndReleaseWhateverTheGate)
{
    AdsrRig rig(kAdsrRate);
    rig.SetPlain(ADSR::kADRMode, 1.0f);
    rig.SetPlain(ADSR::kAttackCurve, 0.0f);
    rig.SetPlain(ADSR::kDecayCurve, 0.0f);
    rig.SetPlain(ADSR::kReleaseCurve, 0.0f);
    SetTimes(rig, kAttackTime, kDecayTime, 0.5f, kReleaseTime);
    rig.Gate(true);
    rig.Render(128);
    // Released early in the attack: nothing is cut short.
    rig.Gate(false);
    rig.Render(kAttackSamples + kDecaySamples + kReleaseSamples + 256);
    const std::vector<float>& out = rig.all;
    EXPECT_EQ(FirstAtLeast(out, 1.0f), kAttackSamples);
    // The decay falls to the sustain level and the release goes on from there without a hold.
    EXPECT_NEAR(out[kAttackSamples + kDecaySamples - 1], 0.5f, 1e-3f);
    EXPECT_NEAR(out[kAttackSamples + kDecaySamples + kReleaseSamples / 2], 0.25f, 1e-3f);
    EXPECT_EQ(FirstAtMost(out, 0.0f, kAttackSamples), kAttackSamples + kDecaySamples + kReleaseSamples);
    EXPECT_EQ(rig.Stage(), kIdle);

    // Switched on while the gate holds a sustain, ADR mode releases at once.
    AdsrRig held(kAdsrRate);
    SetTimes(held, 0.0f, 0.0f, 0.5f, kReleaseTime);
    held.Gate(true);
    held.Render(256);
    EXPECT_EQ(held.Stage(), kSustain);
    held.SetPlain(ADSR::kADRMode, 1.0f);
    held.Render(64);
    EXPECT_EQ(held.Stage(), kRelease);
}

TEST(ADSR, LinkedReleaseTakesTheDecayTimeAndCurve)
{
    AdsrRig rig(kAdsrRate);
    rig.SetPlain(ADSR::kReleaseLink, 1.0f);
    rig.SetPlain(ADSR::kDecayCurve, 2.0f);
    rig.SetPlain(ADSR::kReleaseCurve, -20.0f);
    SetTimes(rig, 0.0f, kDecayTime, 0.6f, kReleaseTime);
    rig.Gate(true);
    rig.Render(kDecaySamples + 64);
    rig.all.clear();
    rig.Gate(false);
    rig.Render(kDecaySamples + 64);
    for (size_t j = 0; j < kDecaySamples; ++j)
        ASSERT_NEAR(rig.all[j], 0.6 - 0.6 * AdsrCurveAt(2.0, static_cast<double>(j) / kDecaySamples), kCurveTolerance)
            << j;
    EXPECT_EQ(rig.all[kDecaySamples], 0.0f);
}

TEST(ADSR, ControlRateWritesOneValuePerBlockAndStepsByTheBlock)
{
    AdsrRig rig(kAdsrRate);
    rig.SetPlain(ADSR::kControlRate, 1.0f);
    rig.SetPlain(ADSR::kAttackCurve, 0.0f);
    SetTimes(rig, kAttackTime, kDecayTime, 0.5f, kReleaseTime);
    rig.Gate(true);
    rig.Render(64);
    EXPECT_EQ(rig.all[0], 0.0f);
    rig.Render(64);
    EXPECT_FLOAT_EQ(rig.all[64], 64.0f / kAttackSamples);
    EXPECT_FLOAT_EQ(rig.Phase(), 128.0f / kAttackSamples);
    rig.Render(kAttackSamples);
    EXPECT_EQ(rig.Stage(), kDecay);
}

TEST(ADSR, ModulationInputsMoveTimesCurvesAndSustain)
{
    AdsrRig rig(kAdsrRate);
    SetTimes(rig, 0.0f, kDecayTime, 0.5f, kReleaseTime);
    // Times are raw seconds: the input adds to them. The curve's input moves k across -20..20.
    rig.Modulate(ADSR::kAttackInput, kAttackTime);
    rig.SetPlain(ADSR::kAttackCurve, 0.0f);
    rig.Modulate(ADSR::kAttackCurveInput, 0.1f);
    rig.Modulate(ADSR::kSustainInput, 0.25f);
    rig.Gate(true);
    rig.Render(kAttackSamples + kDecaySamples + 1024);
    const std::vector<float>& out = rig.all;
    for (size_t i = 0; i < kAttackSamples; i += 37)
        ASSERT_NEAR(out[i], AdsrCurveAt(4.0, static_cast<double>(i) / kAttackSamples), kCurveTolerance) << i;
    EXPECT_NEAR(out.back(), 0.75f, 1e-4f);
}

TEST(DispersedADSR, AmountZeroGivesEveryVoiceTheNominalTimes)
{
    std::vector<std::vector<float>> outputs;
    for (const float dispersion : { -1.0f, -0.3f, 0.0f, 0.8f, 1.0f })
    {
        DispRig rig(kAdsrRate);
        rig.SetPlain(ADSRDisp::kDispersionAttack, dispersion);
        rig.SetPlain(ADSRDisp::kDispersionDecay, dispersion);
        rig.SetPlain(ADSRDisp::kDispersionRelease, dispersion);
        SetTimes(rig, kAttackTime, kDecayTime, 0.3f, kReleaseTime);
        rig.Gate(true);
        rig.Render(kAttackSamples + kDecaySamples + 64);
        rig.Gate(false);
        rig.Render(kReleaseSamples + 64);
        outputs.push_back(rig.all);
    }
    for (size_t v = 1; v < outputs.size(); ++v)
        EXPECT_EQ(outputs[v], outputs[0]) << v;
}

TEST(DispersedADSR, FullAmountStretchesEachStageByHalfItsDispersion)
{
    struct SpreadCase
    {
        float dispersion;
        double factor;
    };
    // Time × (1 + amount / 2 × dispersion): -1 halves it, +1 makes it 1.5 times as long.
    const SpreadCase cases[] = { { -1.0f, 0.5 }, { 1.0f, 1.5 }, { 0.5f, 1.25 } };
    for (const SpreadCase& c : cases)
    {
        SCOPED_TRACE(c.dispersion);
        DispRig rig(kAdsrRate);
        rig.SetPlain(ADSRDisp::kDispersionAmount, 1.0f);
        rig.SetPlain(ADSRDisp::kDispersionAttack, c.dispersion);
        rig.SetPlain(ADSRDisp::kDispersionDecay, c.dispersion);
        rig.SetPlain(ADSRDisp::kDispersionRelease, c.dispersion);
        for (const uint32_t curve : { ADSR::kAttackCurve, ADSR::kDecayCurve, ADSR::kReleaseCurve })
            rig.SetPlain(curve, 0.0f);
        SetTimes(rig, kAttackTime, kDecayTime, 0.0f, kReleaseTime);
        rig.Gate(true);
        rig.Render(3 * (kAttackSamples + kDecaySamples));
        const size_t attackEnd = FirstAtLeast(rig.all, 1.0f);
        EXPECT_NEAR(static_cast<double>(attackEnd), c.factor * kAttackSamples, 1.0);
        EXPECT_NEAR(static_cast<double>(FirstAtMost(rig.all, 0.0f, attackEnd) - attackEnd),
            c.factor * kDecaySamples, 1.0);

        DispRig release(kAdsrRate);
        release.SetPlain(ADSRDisp::kDispersionAmount, 1.0f);
        release.SetPlain(ADSRDisp::kDispersionRelease, c.dispersion);
        release.SetPlain(ADSR::kReleaseCurve, 0.0f);
        SetTimes(release, 0.0f, 0.0f, 1.0f, kReleaseTime);
        release.Gate(true);
        release.Render(64);
        release.all.clear();
        release.Gate(false);
        release.Render(3 * kReleaseSamples);
        EXPECT_NEAR(static_cast<double>(FirstAtMost(release.all, 0.0f)), c.factor * kReleaseSamples, 1.0);
    }

    // Attack times of two voices at -1 and +1 stand in the ratio 1 : 3; a zero attack stays instant.
    for (const float dispersion : { -1.0f, 1.0f })
    {
        DispRig rig(kAdsrRate);
        rig.SetPlain(ADSRDisp::kDispersionAmount, 1.0f);
        rig.SetPlain(ADSRDisp::kDispersionAttack, dispersion);
        SetTimes(rig, 0.0f, kDecayTime, 0.5f, kReleaseTime);
        rig.Gate(true);
        rig.Render(64);
        EXPECT_EQ(rig.all[0], 1.0f) << dispersion;
    }
}

TEST(DispersedADSR, TheBankSpreadsEachVoiceDecayByItsListedValue)
{
    using Orvessa::Processor::DispersedEnvBank;
    using Orvessa::Processor::kVoices;
    auto bank = std::make_unique<DispersedEnvBank>("InitialLevelEnv1",
        Orvessa::Processor::MakeBankDispersion<1>("InitialLevelEnv1"));
    // The instrument's list for this bank, as the plug-in has it.
    const float listed[kVoices] = { 0.0f, 0.48f, 0.13f, -0.41f, 0.29f, 0.52f, -0.28f, 0.21f };
    constexpr uint32_t block = 64;
    bank->SetSampleRate(block, kAdsrRate);
    bank->SetParameterPlainValue(ADSR::kAttack, 0.0f);
    bank->SetParameterPlainValue(ADSR::kDecay, kDecayTime);
    bank->SetParameterPlainValue(ADSR::kDecayCurve, 0.0f);
    bank->SetParameterPlainValue(ADSR::kSustain, 0.0f);
    bank->SetParameterPlainValue(ADSRDisp::kDispersionAmount, 1.0f);
    Orvessa::Test::ModuleHarness harness(ADSR::kInputCount * kVoices, kVoices, block);
    for (uint32_t i = 0; i < ADSR::kInputCount * kVoices; ++i)
        harness.SetInputActive(i, false);
    for (uint32_t v = 0; v < kVoices; ++v)
        bank->GetClone(v)->SetParameterPlainValue(ADSR::kGateIn, 1.0f);
    std::vector<std::vector<float>> outputs(kVoices);
    for (uint32_t b = 0; b < 3 * kDecaySamples / block; ++b)
    {
        ASSERT_TRUE(harness.Render(*bank, block));
        for (uint32_t v = 0; v < kVoices; ++v)
            outputs[v].insert(outputs[v].end(), harness.Output(v), harness.Output(v) + block);
    }
    for (uint32_t v = 0; v < kVoices; ++v)
    {
        // A straight decay from 1 to 0: its length in samples is the voice's decay time.
        const size_t length = FirstAtMost(outputs[v], 0.0f) - 1;
        EXPECT_NEAR(static_cast<double>(length), kDecaySamples * (1.0 + 0.5 * listed[v]), 1.5) << v;
    }
}
