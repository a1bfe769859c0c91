#include "engine/instrument/TarsynVcfEnv.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/instrument/EnvelopeStageTools.h"
#include "engine/instrument/EnvelopeTimeLaw.h"
#include "engine/instrument/FastMath.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace Orvessa::Processor {

using dsp::ModuleParam;
namespace Law = EnvelopeTimeLaw;
namespace Mapping = MappingTools;
using namespace EnvelopeStageTools;

namespace {

// The initial level's range: normalized 0 gives 0, normalized 1 the lowest level.
constexpr float kLowestInitialLevel = -0.5686719f;
// Longest stage times of the short (0) and long (1) envelope modes.
constexpr float kVcfLongestAttack[2] = { 0.58f, 10.0f };
constexpr float kVcfLongestDecay[2] = { 8.75f, 25.0f };
constexpr float kVcfLongestRelease[2] = { 11.0f, 40.0f };
// ln(2) / attack curvature: turns FastLog2 into the attack phase of a level.
constexpr float kAttackPhasePerLog2 = -1.3862944f;
// Attack and initial levels closer than this leave no room to place the output between them.
constexpr float kLevelSpanEpsilon = 5e-6f;

inline float Clamp(float y, float low, float high)
{
    if (!(y >= low))
        return low;
    return y < high ? y : high;
}

// Limits to -1..1; NaN and values too small for a normal float give 0.
inline float ClampOutput(float y)
{
    if (!(std::fabs(y) >= FLT_MIN))
        return 0.0f;
    return Clamp(y, -1.0f, 1.0f);
}

} // namespace

TarsynVcfEnv::TarsynVcfEnv()
    : UnitModule("", kInputCount, 1, static_cast<uint32_t>(kParamCount))
{
    ModuleParam initialLevel = ModuleParam::InitContinuous("InitialLevel", Mapping::kCodeLinear, true, kLowestInitialLevel, 0.0f, 0.0f, 0.0f);
    // Shown as what its normalized 0 means (0) rather than the range's lower end.
    initialLevel.SetBothValues(0.0f, initialLevel.NormalizedToPlain(0.0f));
    AddParameter(std::move(initialLevel));
    AddParameter(ModuleParam::InitContinuous("AttackLevel", Mapping::kCodeExp, false, 0.0f, 1.0f, 1.5f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("Attack", Mapping::kCodeExp, false, Law::kShortestTime, kVcfLongestAttack[0], 5.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("AttackCurve", Mapping::kCodeLinear, false, -20.0f, 20.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("Decay", Mapping::kCodeExp, false, Law::kShortestTime, kVcfLongestDecay[0], 6.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("DecayCurve", Mapping::kCodeLinear, false, -20.0f, 20.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitLinear("Sustain"));
    AddParameter(ModuleParam::InitContinuous("Release", Mapping::kCodeExp, false, Law::kShortestTime, kVcfLongestRelease[0], 5.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("ReleaseOffset", Mapping::kCodeX, false, 0.0f, Law::kLongestReleaseOffset, 2.3f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("ReleaseCurve", Mapping::kCodeLinear, false, -20.0f, 20.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitLinear("ADRMode"));
    AddParameter(ModuleParam::InitLinear("HardRetrig"));
    AddParameter(ModuleParam::InitLinear("GateIn"));
    AddParameter(ModuleParam::InitLinear("ControlRate"));
    AddParameter(ModuleParam::InitStepped("OutState", 5, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("OutStatePhase"));
    AddParameter(ModuleParam::InitLinear("EnvelopeMode"));
    AddParameter(ModuleParam::InitLinear("EnvTimeDispersionAmount"));
    AddParameter(ModuleParam::InitContinuous("__EnvAttackDispersion", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("__EnvDecayDispersion", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("__EnvReleaseDispersion", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));

    SetParameterPlainValue(kSustain, 0.0f);
    SetParameterPlainValue(kReleaseCurve, -5.0f);
    SetParameterValue(kControlRate, 1.0f);
}

void TarsynVcfEnv::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = std::isfinite(sampleRate) && sampleRate > 0.0f ? sampleRate : 0.0f;
    mSustain.Prepare(maxBlockSize, mSampleRate);
}

void TarsynVcfEnv::ResetState(bool)
{
    mStage = kIdle;
    mPhase = 0.0f;
    SetReadBack(mParams[kOutState], 0.0f);
    SetReadBack(mParams[kOutStatePhase], 0.0f);
    SetReadBack(mParams[kGateIn], 0.0f);
    mSustain.Reset(FiniteOrZero(GetParameterPlainValue(kSustain)));
}

float TarsynVcfEnv::ComputeAttackIncrement(float time)
{
    return Law::Increment(time, mAttackScale, mSampleRate);
}

float TarsynVcfEnv::ComputeDecayIncrement(float time)
{
    return Law::Increment(time, mDecayScale, mSampleRate);
}

float TarsynVcfEnv::ComputeReleaseIncrement(float time)
{
    return Law::Increment(time, mReleaseScale, mSampleRate);
}

void TarsynVcfEnv::RenderSustainLevel(uint32_t frameCount, float level)
{
    mSustain.Render(frameCount, level);
}

void TarsynVcfEnv::UpdateReleaseIncrement()
{
    mReleaseIncrement = ComputeReleaseIncrement(
        Law::ReleaseTime(GetParameterPlainValue(kRelease), GetParameterPlainValue(kReleaseOffset)));
}

void TarsynVcfEnv::ApplyEnvelopeMode()
{
    const int row = GetParameterPlainValue(kEnvelopeMode) > kSwitchThreshold ? 1 : 0;
    const float attack = mParams[kAttack].GetNormalizedValue();
    const float decay = mParams[kDecay].GetNormalizedValue();
    const float release = mParams[kRelease].GetNormalizedValue();
    SetParameterContinuous(kAttack, Mapping::kCodeExp, false, Law::kShortestTime, kVcfLongestAttack[row], 5.0f, 0.0f);
    SetParameterContinuous(kDecay, Mapping::kCodeExp, false, Law::kShortestTime, kVcfLongestDecay[row], 6.0f, 0.0f);
    SetParameterContinuous(kRelease, Mapping::kCodeExp, false, Law::kShortestTime, kVcfLongestRelease[row], 6.0f, 0.0f);
    // The knobs stay where they are; the times follow the new ranges.
    SetParameterValue(kAttack, attack);
    SetParameterValue(kDecay, decay);
    SetParameterValue(kRelease, release);
}

void TarsynVcfEnv::ApplyDispersion()
{
    const bool amountChanged = mDirty[kEnvTimeDispersionAmount] != 0;
    mDispersionAmount = GetParameterPlainValue(kEnvTimeDispersionAmount);
    if (amountChanged || mDirty[kEnvAttackDispersion] != 0)
    {
        mAttackDispersion = GetParameterPlainValue(kEnvAttackDispersion);
        const float scale = 1.0f + kAttackSpreadDepth * mAttackDispersion * mDispersionAmount;
        mAttackScale = scale > Law::kShortestTime ? scale : Law::kShortestTime;
    }
    if (amountChanged || mDirty[kEnvDecayDispersion] != 0)
    {
        mDecayDispersion = GetParameterPlainValue(kEnvDecayDispersion);
        const float scale = 1.0f + kDecayReleaseSpreadDepth * mDecayDispersion * mDispersionAmount;
        mDecayScale = scale > Law::kShortestTime ? scale : Law::kShortestTime;
    }
    if (amountChanged || mDirty[kEnvReleaseDispersion] != 0)
    {
        mReleaseDispersion = GetParameterPlainValue(kEnvReleaseDispersion);
        mReleaseScale = 1.0f + kDecayReleaseSpreadDepth * mReleaseDispersion * mDispersionAmount;
    }
    mAttackIncrement = ComputeAttackIncrement(GetParameterPlainValue(kAttack));
    mDecayIncrement = ComputeDecayIncrement(GetParameterPlainValue(kDecay));
    UpdateReleaseIncrement();
}

bool TarsynVcfEnv::PrepareBlock(BlockSpec&)
{
    if (!mAnyDirty)
        return true;
    // Each step sees the flags the earlier ones raised (the envelope mode marks the times).
    if (mDirty[kEnvelopeMode] != 0)
        ApplyEnvelopeMode();
    if (mDirty[kEnvTimeDispersionAmount] != 0 || mDirty[kEnvAttackDispersion] != 0
        || mDirty[kEnvDecayDispersion] != 0 || mDirty[kEnvReleaseDispersion] != 0)
        ApplyDispersion();
    if (mDirty[kAttack] != 0)
        mAttackIncrement = ComputeAttackIncrement(GetParameterPlainValue(kAttack));
    if (mDirty[kDecay] != 0)
        mDecayIncrement = ComputeDecayIncrement(GetParameterPlainValue(kDecay));
    if (mDirty[kRelease] != 0 || mDirty[kReleaseOffset] != 0)
        UpdateReleaseIncrement();

    if (mDirty[kADRMode] != 0)
    {
        mADRMode = mParams[kADRMode].GetNormalizedValue() > kSwitchThreshold;
        if (mADRMode && mStage == kSustainStage)
            mStage = kReleaseStage;
        if (!(GetParameterPlainValue(kGateIn) > kSwitchThreshold) && mStage != kIdle)
            mStage = kReleaseStage;
    }
    if (mDirty[kHardRetrig] != 0)
        mHardRetrig = mParams[kHardRetrig].GetNormalizedValue() > kSwitchThreshold;
    if (mDirty[kGateIn] != 0)
    {
        if (GetParameterPlainValue(kGateIn) > kSwitchThreshold)
        {
            mStage = kAttackStage;
            mCurvePosition = 0.0f;
            // Without a hard retrigger the attack resumes where the output lies between the
            // initial and the attack level.
            mPhase = mHardRetrig ? 0.0f : FastLog2(mPosition * kAttackNormaliser + 1.0f) * kAttackPhasePerLog2;
        }
        else if (!mADRMode)
        {
            if (mStage != kIdle)
                mStage = kReleaseStage;
            mPhase = 0.0f;
        }
    }
    if (mDirty[kControlRate] != 0)
        mControlRate = mParams[kControlRate].GetNormalizedValue() > kSwitchThreshold;
    return true;
}

bool TarsynVcfEnv::ProcessBlock(BlockSpec& block)
{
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

    float attackIncrement = ChannelActive(block, kAttackInput)
        ? ComputeAttackIncrement(mParams[kAttack].GetModulatedValue(block, kAttackInput))
        : mAttackIncrement;
    float decayIncrement = ChannelActive(block, kDecayInput)
        ? ComputeDecayIncrement(mParams[kDecay].GetModulatedValue(block, kDecayInput))
        : mDecayIncrement;
    float releaseIncrement = ChannelActive(block, kReleaseInput)
        ? ComputeReleaseIncrement(Law::ReleaseTime(mParams[kRelease].GetModulatedValue(block, kReleaseInput),
              GetParameterPlainValue(kReleaseOffset)))
        : mReleaseIncrement;

    const bool sustainModulated = ChannelActive(block, kSustainInput);
    const float sustain = FiniteOrZero(GetParameterPlainValue(kSustain));
    RenderSustainLevel(frames,
        sustainModulated ? FiniteOrZero(mParams[kSustain].GetModulatedValue(block, kSustainInput)) : sustain);
    const float modulation = sustainModulated ? FiniteOrZero(block.inputs[kSustainInput][0]) : 0.0f;

    // Modulation is taken once per block, so both levels hold for every step.
    const float initial = mParams[kInitialLevel].GetModulatedValue(block, kInitialLevelInput);
    const float attackLevel = mParams[kAttackLevel].GetModulatedValue(block, kAttackLevelInput);
    const float span = attackLevel - initial;
    const bool hasSpan = !(std::fabs(span) < kLevelSpanEpsilon);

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
    float position = mPosition;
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
                out[i] = ClampOutput(mSustain[i]);
            stageLevel = sustain;
            break;
        }
        if (stage != kAttackStage && stage != kDecayStage && stage != kReleaseStage)
        {
            const float y = ClampOutput(initial);
            for (; i < steps; ++i)
                out[i] = y;
            break;
        }
        if (stage == kAttackStage && !(attackIncrement < 1.0f))
        {
            stageLevel = attackLevel;
            phase = 0.0f;
            stage = kDecayStage;
            out[i++] = ClampOutput(attackLevel);
            continue;
        }

        const float increment =
            stage == kAttackStage ? attackIncrement : (stage == kDecayStage ? decayIncrement : releaseIncrement);
        bool ended = false;
        const uint32_t n = GatherStagePhases(phases, phase, increment, stage == kDecayStage, steps - i, ended);

        if (stage == kAttackStage)
        {
            for (uint32_t k = 0; k < n; k += 4)
                Store4(values + k, span * Shape(kAttackCurvature, kAttackNormaliser, Load4(phases + k)) + initial);
            stageLevel = values[n - 1];
            for (uint32_t k = 0; k < n; ++k)
                out[i + k] = ClampOutput(values[k]);
            if (ended)
            {
                phase = 0.0f;
                stage = kDecayStage;
            }
        }
        else if (stage == kDecayStage)
        {
            alignas(16) float curves[kStageRun + 4];
            for (uint32_t k = 0; k < n; k += 4)
            {
                const Float4 curve = (FastPow2(kDecayCurvatureLog2 * Load4(phases + k)) - 1.0f) / kDecayNormaliser;
                Store4(curves + k, curve);
                Store4(values + k, attackLevel - attackLevel * curve);
            }
            stageLevel = values[n - 1];
            curvePosition = curves[n - 1];
            for (uint32_t k = 0; k < n; ++k)
            {
                const float y = sustainModulated ? Clamp(values[k] + modulation * curves[k], 0.0f, 1.0f) : values[k];
                out[i + k] = ClampOutput(y);
            }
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
            const float from = stageLevel;
            const float distance = initial - stageLevel;
            for (uint32_t k = 0; k < n; k += 4)
                Store4(values + k, distance * Shape(kReleaseCurvature, kReleaseNormaliser, Load4(phases + k)) + from);
            for (uint32_t k = 0; k < n; ++k)
                out[i + k] = ClampOutput(values[k]);
            if (ended)
            {
                phase = 0.0f;
                stage = kIdle;
            }
        }
        i += n;
    }
    // Where the last output lies between the initial and the attack level.
    if (steps > 0)
        position = hasSpan ? Clamp((out[steps - 1] - initial) / span, 0.0f, 1.0f) : 0.0f;
    mStage = stage;
    mPhase = phase;
    mStageLevel = stageLevel;
    mCurvePosition = curvePosition;
    mPosition = position;

    SetReadBack(mParams[kOutState], static_cast<float>(stage));
    SetReadBack(mParams[kOutStatePhase], phase);
    return true;
}

} // namespace Orvessa::Processor
