// The dynamics skeleton with a probe module on it: the gain it computes multiplied into the
// outputs or left bare, parameters reaching their smoother setters only when they change, and
// the two smoothers' coefficients, time constants and resets.

#include "engine/effects/DynamicsModuleInterface.h"

#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::DynamicsModuleInterface;
using Orvessa::dsp::DynamicsTools;
using Orvessa::dsp::ModuleParam;
using Orvessa::Test::ModuleHarness;

namespace DynamicsInterfaceTests {

// Writes a constant gain of 0.5 and binds "AttackMs" to the first smoother's attack.
class GainProbe : public DynamicsModuleInterface<DynamicsTools::SmootherAR, DynamicsTools::SmootherFixed>
{
public:
    enum EParam : uint32_t
    {
        kAttackMs = kBaseParamCount,
        kParamCount
    };

    GainProbe() : DynamicsModuleInterface("Probe", 2, 2, Records())
    {
        GetSmoother<1>().mTime = 0.001f;
        SetParameterPlainValue(kAttackMs, 10.0f);
        ConnectParameter(kAttackMs, GetSmoother<0>(), &SmootherAR::SetAttackTime, mRate);
    }

    int updates = 0;
    float mRate = 0.0f;

protected:
    void PrepareDynamics(uint32_t, float sampleRate) override { mRate = sampleRate; }
    void ResetDynamics() override {}
    bool UpdateDynamics(BlockSpec&) override
    {
        ++updates;
        return true;
    }
    void ComputeDynamics(BlockSpec& block) override
    {
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t k = 0; k < block.frameCount; ++k)
                block.outputs[c][k] = 0.5f;
    }

private:
    static std::vector<ModuleParam> Records()
    {
        std::vector<ModuleParam> records;
        records.push_back(ModuleParam::InitContinuous("AttackMs", 1, false, 0.0f, 100.0f, 1.0f, 0.5f));
        return records;
    }
};

constexpr uint32_t kProbeBlock = 16;

} // namespace DynamicsInterfaceTests

using DynamicsInterfaceTests::GainProbe;
using DynamicsInterfaceTests::kProbeBlock;

TEST(DynamicsModuleInterface, NumbersItsSwitchFirstAndTheDerivedParametersAfter)
{
    GainProbe probe;
    EXPECT_EQ(probe.GetParameterCount(), 2u);
    EXPECT_EQ(TestSupport::ParameterNameOf(probe, 0), "Probe_ConfOnlyComputeGain");
    EXPECT_EQ(TestSupport::ParameterNameOf(probe, GainProbe::kAttackMs), "Probe_AttackMs");
    EXPECT_EQ(probe.GetParameterValue(0), 0.0f);
}

TEST(DynamicsModuleInterface, MultipliesTheComputedGainIntoTheOutputsUnlessOnlyTheGainIsAsked)
{
    GainProbe probe;
    ModuleHarness harness(2, 2, kProbeBlock);
    probe.SetSampleRate(kProbeBlock, 48000.0f);
    harness.FillInput(0, 0.8f);
    harness.FillInput(1, -0.4f);
    harness.Render(probe, kProbeBlock);
    for (uint32_t k = 0; k < kProbeBlock; ++k)
    {
        EXPECT_FLOAT_EQ(harness.Output(0)[k], 0.4f);
        EXPECT_FLOAT_EQ(harness.Output(1)[k], -0.2f);
    }
    probe.SetParameterValue(GainProbe::kConfOnlyComputeGain, 1.0f);
    harness.Render(probe, kProbeBlock);
    EXPECT_TRUE(probe.IsOnlyComputingGain());
    for (uint32_t k = 0; k < kProbeBlock; ++k)
    {
        EXPECT_EQ(harness.Output(0)[k], 0.5f);
        EXPECT_EQ(harness.Output(1)[k], 0.5f);
    }
}

TEST(DynamicsModuleInterface, CallsASetterOnlyWhenItsParameterChanged)
{
    GainProbe probe;
    ModuleHarness harness(2, 2, kProbeBlock);
    probe.SetSampleRate(kProbeBlock, 48000.0f);
    harness.Render(probe, kProbeBlock);
    const DynamicsTools::SmootherAR& smoother = probe.GetSmoother<0>();
    EXPECT_NEAR(smoother.mAttack, 1.0 - std::exp(-1.0 / 480.0), 1e-5 * smoother.mAttack);

    // The same value again marks nothing changed: a coefficient altered behind the binding stays.
    probe.GetSmoother<0>().mAttack = 0.25f;
    probe.SetParameterPlainValue(GainProbe::kAttackMs, 10.0f);
    harness.Render(probe, kProbeBlock);
    EXPECT_EQ(smoother.mAttack, 0.25f);

    probe.SetParameterPlainValue(GainProbe::kAttackMs, 1.0f);
    harness.Render(probe, kProbeBlock);
    EXPECT_NEAR(smoother.mAttack, 1.0 - std::exp(-1.0 / 48.0), 1e-5 * smoother.mAttack);

    // A new sample rate marks every parameter changed, so the binding runs with the new rate.
    probe.SetSampleRate(kProbeBlock, 96000.0f);
    harness.Render(probe, kProbeBlock);
    EXPECT_NEAR(smoother.mAttack, 1.0 - std::exp(-1.0 / 96.0), 1e-5 * smoother.mAttack);
}

TEST(DynamicsModuleInterface, AttackReleaseSmootherCoversAllButOneOverEInItsTime)
{
    DynamicsTools::SmootherAR smoother;
    smoother.SetAttackTime(10.0f, 48000.0f);
    smoother.SetReleaseTime(2.0f, 48000.0f);
    for (int i = 0; i < 480; ++i)
        smoother.Process(1.0f, 1);
    EXPECT_NEAR(smoother.mState[1], 1.0 - std::exp(-1.0), 1e-4);
    EXPECT_EQ(smoother.mState[0], 0.0f);
    for (int i = 0; i < 96; ++i)
        smoother.Process(0.0f, 1);
    EXPECT_NEAR(smoother.mState[1], (1.0 - std::exp(-1.0)) * std::exp(-1.0), 1e-4);

    // An input equal to the state leaves it, whatever the coefficients.
    smoother.mAttack = 1.0f;
    smoother.mRelease = 1.0f;
    const float held = smoother.mState[1];
    EXPECT_EQ(smoother.Process(held, 1), held);

    // Times of 0 or less follow the input exactly.
    for (float ms : { 0.0f, -3.0f })
    {
        DynamicsTools::SmootherAR instant;
        instant.SetAttackTime(ms, 48000.0f);
        instant.SetReleaseTime(ms, 48000.0f);
        EXPECT_EQ(instant.Process(0.7f, 0), 0.7f);
        EXPECT_FLOAT_EQ(instant.Process(-0.2f, 0), -0.2f);
    }
}

TEST(DynamicsModuleInterface, FixedSmootherTakesItsCoefficientAtTheSampleRate)
{
    GainProbe probe;
    probe.SetSampleRate(kProbeBlock, 48000.0f);
    const DynamicsTools::SmootherFixed& fixed = probe.GetSmoother<1>();
    EXPECT_NEAR(fixed.mCoefficient, 1.0 - std::exp(-1.0 / 48.0), 1e-5 * fixed.mCoefficient);
    EXPECT_EQ(fixed.mSampleRate, 48000.0f);

    for (float seconds : { 0.0f, -1.0f })
    {
        DynamicsTools::SmootherFixed instant;
        instant.mTime = seconds;
        instant.SetSampleRate(44100.0f);
        EXPECT_EQ(instant.mCoefficient, 1.0f);
        EXPECT_EQ(instant.Process(0.3f, 1), 0.3f);
    }
}

TEST(DynamicsModuleInterface, DeactivationClearsEverySmootherButKeepsCoefficients)
{
    GainProbe probe;
    ModuleHarness harness(2, 2, kProbeBlock);
    probe.SetSampleRate(kProbeBlock, 48000.0f);
    harness.Render(probe, kProbeBlock);
    probe.GetSmoother<0>().Process(1.0f, 0);
    probe.GetSmoother<0>().Process(1.0f, 1);
    probe.GetSmoother<1>().Process(1.0f, 0);
    const float attack = probe.GetSmoother<0>().mAttack;
    const int updatesBefore = probe.updates;

    probe.SetActive(false);
    EXPECT_EQ(probe.GetSmoother<0>().mState[0], 0.0f);
    EXPECT_EQ(probe.GetSmoother<0>().mState[1], 0.0f);
    EXPECT_EQ(probe.GetSmoother<1>().mState[0], 0.0f);
    EXPECT_TRUE(probe.mJustReset);
    harness.Render(probe, kProbeBlock);
    EXPECT_EQ(probe.GetSmoother<0>().mAttack, attack);
    EXPECT_EQ(probe.updates, updatesBefore + 1);
}
