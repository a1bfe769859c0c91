#pragma once
// The five-stage envelope (idle, attack, decay, sustain, release) that the amplifier and filter
// envelopes stand on: the stage machine, the time laws and the voice's time spread. Each envelope
// adds its parameters and draws its own stage curves.

#include "engine/framework/FiniteMath.h"
#include "engine/framework/UnitModule.h"
#include "engine/instrument/EnvelopeStageTools.h"
#include "engine/instrument/EnvelopeSustainRamp.h"

#include <cstdint>
#include <string>

namespace Orvessa::Processor {

// A layout entry for a parameter the envelope does not have.
inline constexpr uint32_t kNoEnvelopeParameter = UINT32_MAX;

// Where an envelope keeps the parameters and modulation inputs the core reads.
struct EnvelopeLayout
{
    uint32_t attack;
    uint32_t decay;
    uint32_t sustain;
    uint32_t release;
    uint32_t releaseOffset;
    uint32_t adrMode;
    uint32_t hardRetrig;
    uint32_t gateIn;
    uint32_t controlRate;
    uint32_t outState;
    uint32_t outStatePhase;
    uint32_t envelopeMode;
    uint32_t dispersionAmount;
    uint32_t attackDispersion;
    uint32_t decayDispersion;
    uint32_t releaseDispersion;
    uint32_t attackInput;
    uint32_t decayInput;
    uint32_t sustainInput;
    uint32_t releaseInput;
    // On: the release takes the decay's time.
    uint32_t releaseLink = kNoEnvelopeParameter;
};

// The layout of an envelope that names its parameters and inputs as the amplifier envelope does.
template <class Envelope>
constexpr EnvelopeLayout EnvelopeLayoutOf()
{
    return { .attack = Envelope::kAttack,
        .decay = Envelope::kDecay,
        .sustain = Envelope::kSustain,
        .release = Envelope::kRelease,
        .releaseOffset = Envelope::kReleaseOffset,
        .adrMode = Envelope::kADRMode,
        .hardRetrig = Envelope::kHardRetrig,
        .gateIn = Envelope::kGateIn,
        .controlRate = Envelope::kControlRate,
        .outState = Envelope::kOutState,
        .outStatePhase = Envelope::kOutStatePhase,
        .envelopeMode = Envelope::kEnvelopeMode,
        .dispersionAmount = Envelope::kEnvTimeDispersionAmount,
        .attackDispersion = Envelope::kEnvAttackDispersion,
        .decayDispersion = Envelope::kEnvDecayDispersion,
        .releaseDispersion = Envelope::kEnvReleaseDispersion,
        .attackInput = Envelope::kAttackInput,
        .decayInput = Envelope::kDecayInput,
        .sustainInput = Envelope::kSustainInput,
        .releaseInput = Envelope::kReleaseInput };
}

// What sets one envelope apart from the other in the parts the core runs.
struct EnvelopeOptions
{
    EnvelopeLayout layout;
    // Longest attack, decay and release times of the short (0) and long (1) envelope modes.
    float longestAttack[2];
    float longestDecay[2];
    float longestRelease[2];
    // The attack curve, shape(k, n, p) = (FastExp(k p) - 1) / n: a soft retrigger resumes on it.
    float attackCurvature;
    float attackNormaliser;
    // Envelope mode 2 keeps whatever ranges the times have (a switch of three positions).
    bool modeTwoKeepsRanges;
    // Keeps the time spread from shrinking an attack or a decay below the shortest time.
    bool floorAttackDecaySpread;
    // One output value per block until the "ControlRate" parameter says otherwise.
    bool controlRate;
    // How far the voice's time spread at full amount stretches or shrinks each stage.
    float attackSpreadDepth = EnvelopeStageTools::kAttackSpreadDepth;
    float decayReleaseSpreadDepth = EnvelopeStageTools::kDecayReleaseSpreadDepth;
};

class EnvelopeCore : public dsp::UnitModule
{
public:
    enum EStage : int32_t
    {
        kIdle = 0,
        kAttackStage = 1,
        kDecayStage = 2,
        kSustainStage = 3,
        kReleaseStage = 4,
    };

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;

    // Phase increments per sample for a stage time in seconds, after the voice's time spread.
    virtual float ComputeAttackIncrement(float time);
    virtual float ComputeDecayIncrement(float time);
    // Starts a ramp towards level when it differs from the ramp in progress, then renders
    // frameCount smoothed values into the sustain buffer.
    virtual void RenderSustainLevel(uint32_t frameCount, float level);
    virtual float ComputeReleaseIncrement(float time);

    // One output value per block (frame 0) instead of one per frame.
    bool IsControlRate() const { return mControlRate; }

protected:
    EnvelopeCore(const EnvelopeOptions& options, uint32_t inputCount, uint32_t parameterCount);
    EnvelopeCore(std::string name, const EnvelopeOptions& options, uint32_t inputCount, uint32_t parameterCount);

    // Where on its attack curve a soft retrigger resumes for the level the output stands at
    // (0..1 of the attack curve's rise).
    virtual float AttackPhaseAt(float level) const;

    // The six parameters every envelope declares after its times, in this order: "ADRMode",
    // "HardRetrig", "GateIn", "ControlRate", "OutState", "OutStatePhase".
    void AddGateAndStateParameters();

    float SampleRate() const { return mSampleRate; }
    // The voice's time spread of each stage (1 without one).
    float AttackScale() const { return mAttackScale; }
    float DecayScale() const { return mDecayScale; }
    float ReleaseScale() const { return mReleaseScale; }

    // Renders one block through the stages. Curves draws the stage curves of one envelope:
    //   Output(y)                       the value written for a level y
    //   Rest(), Peak()                  the idle level and the level an instant attack reaches
    //   Attack(phases, values, n)       attack levels
    //   Decay(phases, values, curves, n, sustain)
    //                                   decay levels and the decay curve's values (0 to 1)
    //   ReleaseStart(stageLevel, curvePosition, sustainModulated, modulation)
    //                                   the level a release falls from
    //   Release(phases, values, n, from) release levels
    //   ResumePoint(lastOutput)         where a soft retrigger resumes the attack curve (0..1)
    template <class Curves>
    bool RenderStages(BlockSpec& block, const Curves& curves);

private:
    bool Changed(uint32_t index) const { return index != kNoEnvelopeParameter && mDirty[index] != 0; }
    float PlainOrZero(uint32_t index)
    {
        return index != kNoEnvelopeParameter ? GetParameterPlainValue(index) : 0.0f;
    }
    bool ReleaseLinked()
    {
        return PlainOrZero(mOptions.layout.releaseLink) > EnvelopeStageTools::kSwitchThreshold;
    }
    void ApplyEnvelopeMode();
    void ApplyDispersion();
    void UpdateReleaseIncrement();

    EnvelopeOptions mOptions;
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
    // Where the last output lies on the attack curve (0..1); a soft retrigger resumes there.
    float mResumePoint = 0.0f;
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

template <class Curves>
bool EnvelopeCore::RenderStages(BlockSpec& block, const Curves& curves)
{
    using namespace EnvelopeStageTools;
    namespace Law = EnvelopeTimeLaw;
    const EnvelopeLayout& at = mOptions.layout;

    const uint32_t frames = block.frameCount;
    float* out = block.outputCount >= 1 && block.outputs != nullptr ? block.outputs[0] : nullptr;
    if (mSampleRate <= 0.0f || frames > mSustain.size())
    {
        // Not prepared for this block: silence, and the envelope stands still.
        if (out != nullptr)
            for (uint32_t k = 0; k < frames; ++k)
                out[k] = 0.0f;
        return true;
    }

    float attackIncrement = ChannelActive(block, at.attackInput)
        ? ComputeAttackIncrement(mParams[at.attack].GetModulatedValue(block, at.attackInput))
        : mAttackIncrement;
    float decayIncrement = ChannelActive(block, at.decayInput)
        ? ComputeDecayIncrement(mParams[at.decay].GetModulatedValue(block, at.decayInput))
        : mDecayIncrement;
    float releaseIncrement = ReleaseLinked() ? decayIncrement
        : ChannelActive(block, at.releaseInput)
        ? ComputeReleaseIncrement(Law::ReleaseTime(mParams[at.release].GetModulatedValue(block, at.releaseInput),
              PlainOrZero(at.releaseOffset)))
        : mReleaseIncrement;

    const bool sustainModulated = ChannelActive(block, at.sustainInput);
    const float sustain = FiniteOrZero(GetParameterPlainValue(at.sustain));
    RenderSustainLevel(frames,
        sustainModulated ? FiniteOrZero(mParams[at.sustain].GetModulatedValue(block, at.sustainInput)) : sustain);
    const float modulation = sustainModulated ? FiniteOrZero(block.inputs[at.sustainInput][0]) : 0.0f;

    // A block of no frames has no frame 0 to write, even at control rate.
    uint32_t steps = frames;
    if (mControlRate && frames > 0)
    {
        const float scale = static_cast<float>(frames);
        attackIncrement *= scale;
        decayIncrement *= scale;
        releaseIncrement *= scale;
        steps = 1;
    }
    // Without an output channel the envelope still runs; its values land in the sustain buffer
    // after each frame's sustain value has been read.
    if (out == nullptr)
        out = mSustain.data();

    int32_t stage = mStage;
    float phase = mPhase;
    float stageLevel = mStageLevel;
    float curvePosition = mCurvePosition;
    // The phase steps frame by frame; the curves of a run of one stage are then drawn four
    // frames at a time, with the arithmetic of a single frame.
    alignas(16) float phases[kStageRun + 4];
    alignas(16) float values[kStageRun + 4];
    uint32_t i = 0;
    while (i < steps)
    {
        if (stage == kSustainStage)
        {
            // Nothing leaves the sustain stage within a block.
            for (; i < steps; ++i)
                out[i] = Curves::Output(mSustain[i]);
            stageLevel = sustain;
            break;
        }
        if (stage != kAttackStage && stage != kDecayStage && stage != kReleaseStage)
        {
            const float rest = Curves::Output(curves.Rest());
            for (; i < steps; ++i)
                out[i] = rest;
            break;
        }
        if (stage == kAttackStage && !(attackIncrement < 1.0f))
        {
            stageLevel = curves.Peak();
            phase = 0.0f;
            stage = kDecayStage;
            out[i++] = Curves::Output(stageLevel);
            continue;
        }

        const float increment =
            stage == kAttackStage ? attackIncrement : (stage == kDecayStage ? decayIncrement : releaseIncrement);
        bool ended = false;
        const uint32_t n = GatherStagePhases(phases, phase, increment, stage == kDecayStage, steps - i, ended);

        if (stage == kAttackStage)
        {
            curves.Attack(phases, values, n);
            stageLevel = values[n - 1];
            for (uint32_t k = 0; k < n; ++k)
                out[i + k] = Curves::Output(values[k]);
            if (ended)
            {
                phase = 0.0f;
                stage = kDecayStage;
            }
        }
        else if (stage == kDecayStage)
        {
            alignas(16) float decayCurve[kStageRun + 4];
            curves.Decay(phases, values, decayCurve, n, sustain);
            stageLevel = values[n - 1];
            curvePosition = decayCurve[n - 1];
            for (uint32_t k = 0; k < n; ++k)
                out[i + k] =
                    Curves::Output(sustainModulated ? dsp::Clamp01(values[k] + modulation * decayCurve[k]) : values[k]);
            if (ended)
            {
                phase = 0.0f;
                stage = mADRMode ? kReleaseStage : kSustainStage;
                stageLevel = sustain;
                curvePosition = 1.0f;
            }
        }
        else
        {
            curves.Release(phases, values, n,
                curves.ReleaseStart(stageLevel, curvePosition, sustainModulated, modulation));
            for (uint32_t k = 0; k < n; ++k)
                out[i + k] = Curves::Output(values[k]);
            if (ended)
            {
                phase = 0.0f;
                stage = kIdle;
            }
        }
        i += n;
    }
    mStage = stage;
    mPhase = phase;
    mStageLevel = stageLevel;
    mCurvePosition = curvePosition;
    if (steps > 0)
        mResumePoint = curves.ResumePoint(out[steps - 1]);

    SetReadBack(mParams[at.outState], static_cast<float>(stage));
    SetReadBack(mParams[at.outStatePhase], phase);
    return true;
}

} // namespace Orvessa::Processor
