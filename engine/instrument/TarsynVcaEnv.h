#pragma once
// The amplitude envelope of one voice: a five-stage generator (idle, attack, decay, sustain,
// release) that turns the "GateIn" gate into a 0..1 control signal for the voice amplifier.

#include "engine/framework/UnitModule.h"
#include "engine/instrument/EnvelopeSustainRamp.h"

#include <cstdint>

namespace Orvessa::Processor {

class TarsynVcaEnv : public dsp::UnitModule
{
public:
    enum EParam : uint32_t
    {
        kAttack = 0,
        kDecay,
        kSustain,
        kRelease,
        kReleaseOffset,
        kADRMode,
        kHardRetrig,
        kGateIn,
        kControlRate,
        kOutState,
        kOutStatePhase,
        kEnvelopeMode,
        kEnvTimeDispersionAmount,
        kEnvAttackDispersion,
        kEnvDecayDispersion,
        kEnvReleaseDispersion,
        kParamCount
    };

    enum EStage : int32_t
    {
        kIdle = 0,
        kAttackStage = 1,
        kDecayStage = 2,
        kSustainStage = 3,
        kReleaseStage = 4,
    };

    // Input channels that modulate a parameter; 1, 3 and 6 are never read.
    static constexpr uint32_t kAttackInput = 0;
    static constexpr uint32_t kDecayInput = 2;
    static constexpr uint32_t kSustainInput = 4;
    static constexpr uint32_t kReleaseInput = 5;
    static constexpr uint32_t kInputCount = 7;

    // Curvatures and normalisers of the stage curves, shape(k, n, p) = (FastExp(k p) - 1) / n.
    static constexpr float kAttackCurvature = -0.5f;
    static constexpr float kAttackNormaliser = -0.39348602f;
    static constexpr float kFastDecayCurvature = -6.2f;
    static constexpr float kFastDecayNormaliser = -0.99797064f;
    static constexpr float kSlowDecayCurvature = -3.3f;
    static constexpr float kSlowDecayNormaliser = -0.9631183f;
    static constexpr float kSlowDecayWeight = 0.8f;
    static constexpr float kFastReleaseCurvature = -4.3f;
    static constexpr float kFastReleaseNormaliser = -0.98643196f;
    static constexpr float kSlowReleaseCurvature = -2.1f;
    static constexpr float kSlowReleaseNormaliser = -0.87754488f;
    static constexpr float kSlowReleaseWeight = 0.87f;

    TarsynVcaEnv();

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    // Phase increments per sample for a stage time in seconds, after the voice's time spread.
    virtual float ComputeAttackIncrement(float time);
    virtual float ComputeDecayIncrement(float time);
    // Starts a ramp towards level when it differs from the ramp in progress, then renders
    // frameCount smoothed values into the sustain buffer.
    virtual void RenderSustainLevel(uint32_t frameCount, float level);
    virtual float ComputeReleaseIncrement(float time);

    // One output value per block (frame 0) instead of one per frame.
    bool IsControlRate() const { return mControlRate; }

private:
    void ApplyEnvelopeMode();
    void ApplyDispersion();
    void UpdateReleaseIncrement();

    // 0 until PrepareToPlay: the module then renders silence.
    float mSampleRate = 0.0f;
    int32_t mStage = kIdle;
    EnvelopeSustainRamp mSustain;
    bool mADRMode = false;
    float mPhase = 0.0f;
    // The decay-curve value in force: 0 after a gate-on, 1 once the decay has ended.
    float mCurvePosition = 0.0f;
    // The level a release starts from.
    float mStageLevel = 0.0f;
    float mLevel = 0.0f;
    float mAttackIncrement = 0.0f;
    float mDecayIncrement = 0.0f;
    float mReleaseIncrement = 0.0f;
    bool mControlRate = false;
    bool mHardRetrig = true;
    float mDispersionAmount = 0.0f;
    float mAttackDispersion = 0.0f;
    float mDecayDispersion = 0.0f;
    float mReleaseDispersion = 0.0f;
    float mAttackScale = 1.0f;
    float mDecayScale = 1.0f;
    float mReleaseScale = 1.0f;
};

} // namespace Orvessa::Processor
