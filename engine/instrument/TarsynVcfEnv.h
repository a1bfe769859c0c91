#pragma once
// The envelope of one voice's filter cutoff: a bipolar relative of the amplifier envelope that
// rests at an initial level (0 or below), rises to an attack level, decays to 0, holds the
// sustain level while "GateIn" is on and returns to the initial level on release.

#include "engine/framework/UnitModule.h"
#include "engine/instrument/EnvelopeSustainRamp.h"

#include <bit>
#include <cstdint>

namespace Orvessa::Processor {

class TarsynVcfEnv : public dsp::UnitModule
{
public:
    enum EParam : uint32_t
    {
        kInitialLevel = 0,
        kAttackLevel,
        kAttack,
        kAttackCurve,
        kDecay,
        kDecayCurve,
        kSustain,
        kRelease,
        kReleaseOffset,
        kReleaseCurve,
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

    // Channel i modulates parameter i; 3, 5 and 8 are never read.
    static constexpr uint32_t kInitialLevelInput = kInitialLevel;
    static constexpr uint32_t kAttackLevelInput = kAttackLevel;
    static constexpr uint32_t kAttackInput = kAttack;
    static constexpr uint32_t kDecayInput = kDecay;
    static constexpr uint32_t kSustainInput = kSustain;
    static constexpr uint32_t kReleaseInput = kRelease;
    static constexpr uint32_t kInputCount = 9;

    // The stage curves, shape(k, n, p) = (FastExp(k p) - 1) / n; the normalisers are exact bit
    // patterns. The decay's curvature is held already multiplied by log2(e) (-3.8 x 1.442695).
    static constexpr float kAttackCurvature = -0.5f;
    static constexpr float kAttackNormaliser = std::bit_cast<float>(0xBEC97700u);
    static constexpr float kDecayCurvatureLog2 = -5.482241f;
    static constexpr float kDecayNormaliser = std::bit_cast<float>(0xBF7A45E8u);
    static constexpr float kReleaseCurvature = -4.2f;
    static constexpr float kReleaseNormaliser = std::bit_cast<float>(0xBF7C2945u);

    TarsynVcfEnv();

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
    EnvelopeSustainRamp mSustain;
    int32_t mStage = kIdle;
    bool mADRMode = false;
    float mPhase = 0.0f;
    // The decay-curve value in force: 0 after a gate-on, 1 once the decay has ended.
    float mCurvePosition = 0.0f;
    // The level a release starts from.
    float mStageLevel = 0.0f;
    // Where the last output lay between the initial and the attack level (0..1); a soft
    // retrigger resumes the attack from there.
    float mPosition = 0.0f;
    float mAttackIncrement = 0.0f;
    float mDecayIncrement = 0.0f;
    float mReleaseIncrement = 0.0f;
    bool mControlRate = true;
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
