#include "engine/instrument/TarsynVcaEnv.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/instrument/EnvelopeStageTools.h"
#include "engine/instrument/EnvelopeTimeLaw.h"
#include "engine/instrument/FastMath.h"

#include <cfloat>
#include <cmath>

namespace Orvessa::Processor {

using dsp::ModuleParam;
namespace Law = EnvelopeTimeLaw;
namespace Mapping = MappingTools;
using namespace EnvelopeStageTools;

namespace {

// Longest stage times of the short (0) and long (1) envelope modes.
constexpr float kVcaLongestAttack[2] = { 0.885f, 10.0f };
constexpr float kVcaLongestDecay[2] = { 7.35f, 25.0f };
constexpr float kVcaLongestRelease[2] = { 11.5f, 40.0f };

// Limits to 0..1; NaN and values too small for a normal float give 0.
inline float ClampUnit(float y)
{
    if (!(y >= FLT_MIN))
        return 0.0f;
    return y < 1.0f ? y : 1.0f;
}

} // namespace

TarsynVcaEnv::TarsynVcaEnv()
    : UnitModule("", kInputCount, 1, static_cast<uint32_t>(kParamCount))
{
    AddParameter(ModuleParam::InitContinuous("Attack", Mapping::kCodeExp, false, Law::kShortestTime, kVcaLongestAttack[0], 5.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("Decay", Mapping::kCodeExp, false, Law::kShortestTime, kVcaLongestDecay[0], 6.0f, 0.0f));
    AddParameter(ModuleParam::InitLinear("Sustain"));
    AddParameter(ModuleParam::InitContinuous("Release", Mapping::kCodeExp, false, Law::kShortestTime, kVcaLongestRelease[0], 6.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("ReleaseOffset", Mapping::kCodeX, false, 0.0f, Law::kLongestReleaseOffset, 2.3f, 0.0f));
    AddParameter(ModuleParam::InitLinear("ADRMode"));
    AddParameter(ModuleParam::InitLinear("HardRetrig"));
    AddParameter(ModuleParam::InitLinear("GateIn"));
    AddParameter(ModuleParam::InitLinear("ControlRate"));
    AddParameter(ModuleParam::InitStepped("OutState", 5, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("OutStatePhase"));
    AddParameter(ModuleParam::InitStepped("EnvelopeMode", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("EnvTimeDispersionAmount"));
    AddParameter(ModuleParam::InitContinuous("__EnvAttackDispersion", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("__EnvDecayDispersion", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("__EnvReleaseDispersion", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
}

void TarsynVcaEnv::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = std::isfinite(sampleRate) && sampleRate > 0.0f ? sampleRate : 0.0f;
    mSustain.Prepare(maxBlockSize, mSampleRate);
}

void TarsynVcaEnv::ResetState(bool)
{
    mStage = kIdle;
    mPhase = 0.0f;
    mLevel = 0.0f;
    SetReadBack(mParams[kOutState], 0.0f);
    SetReadBack(mParams[kOutStatePhase], 0.0f);
    SetReadBack(mParams[kGateIn], 0.0f);
    mSustain.Reset(FiniteOrZero(GetParameterPlainValue(kSustain)));
}

float TarsynVcaEnv::ComputeAttackIncrement(float time)
{
    return Law::Increment(time, mAttackScale, mSampleRate);
}

float TarsynVcaEnv::ComputeDecayIncrement(float time)
{
    return Law::Increment(time, mDecayScale, mSampleRate);
}

float TarsynVcaEnv::ComputeReleaseIncrement(float time)
{
    return Law::Increment(time, mReleaseScale, mSampleRate);
}

void TarsynVcaEnv::RenderSustainLevel(uint32_t frameCount, float level)
{
    mSustain.Render(frameCount, level);
}

void TarsynVcaEnv::UpdateReleaseIncrement()
{
    mReleaseIncrement = ComputeReleaseIncrement(
        Law::ReleaseTime(GetParameterPlainValue(kRelease), GetParameterPlainValue(kReleaseOffset)));
}

void TarsynVcaEnv::ApplyEnvelopeMode()
{
    const float mode = GetParameterPlainValue(kEnvelopeMode);
    // Mode 2 keeps whatever ranges the times have.
    if (mode >= 2.0f && mode < 3.0f)
        return;
    const int row = mode > 0.5f ? 1 : 0;
    const float attack = mParams[kAttack].GetNormalizedValue();
    const float decay = mParams[kDecay].GetNormalizedValue();
    const float release = mParams[kRelease].GetNormalizedValue();
    SetParameterContinuous(kAttack, Mapping::kCodeExp, false, Law::kShortestTime, kVcaLongestAttack[row], 5.0f, 0.0f);
    SetParameterContinuous(kDecay, Mapping::kCodeExp, false, Law::kShortestTime, kVcaLongestDecay[row], 6.0f, 0.0f);
    SetParameterContinuous(kRelease, Mapping::kCodeExp, false, Law::kShortestTime, kVcaLongestRelease[row], 6.0f, 0.0f);
    // The knobs stay where they are; the times follow the new ranges.
    SetParameterValue(kAttack, attack);
    SetParameterValue(kDecay, decay);
    SetParameterValue(kRelease, release);
}

void TarsynVcaEnv::ApplyDispersion()
{
    const bool amountChanged = mDirty[kEnvTimeDispersionAmount] != 0;
    mDispersionAmount = GetParameterPlainValue(kEnvTimeDispersionAmount);
    if (amountChanged || mDirty[kEnvAttackDispersion] != 0)
    {
        mAttackDispersion = GetParameterPlainValue(kEnvAttackDispersion);
        mAttackScale = 1.0f + kAttackSpreadDepth * mAttackDispersion * mDispersionAmount;
    }
    if (amountChanged || mDirty[kEnvDecayDispersion] != 0)
    {
        mDecayDispersion = GetParameterPlainValue(kEnvDecayDispersion);
        mDecayScale = 1.0f + kDecayReleaseSpreadDepth * mDecayDispersion * mDispersionAmount;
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

bool TarsynVcaEnv::PrepareBlock(BlockSpec&)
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
            // Without a hard retrigger the attack resumes at the point of its curve that gives
            // the present level, so a new note does not click.
            mPhase = mHardRetrig ? 0.0f
                                 : FastLog2(mLevel * kAttackNormaliser + 1.0f) * kFastLn2 / kAttackCurvature;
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

bool TarsynVcaEnv::ProcessBlock(BlockSpec& block)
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

    const bool sustainModulated = ChannelActive(block, kSustainInput);
    const float sustain = FiniteOrZero(GetParameterPlainValue(kSustain));
    RenderSustainLevel(frames,
        sustainModulated ? FiniteOrZero(mParams[kSustain].GetModulatedValue(block, kSustainInput)) : sustain);
    const float modulation = sustainModulated ? FiniteOrZero(block.inputs[kSustainInput][0]) : 0.0f;

    float releaseIncrement = ChannelActive(block, kReleaseInput)
        ? ComputeReleaseIncrement(Law::ReleaseTime(mParams[kRelease].GetModulatedValue(block, kReleaseInput),
              GetParameterPlainValue(kReleaseOffset)))
        : mReleaseIncrement;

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
    float level = mLevel;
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
            {
                level = ClampUnit(mSustain[i]);
                out[i] = level;
            }
            stageLevel = sustain;
            break;
        }
        if (stage != kAttackStage && stage != kDecayStage && stage != kReleaseStage)
        {
            for (; i < steps; ++i)
                out[i] = level = 0.0f;
            break;
        }
        if (stage == kAttackStage && !(attackIncrement < 1.0f))
        {
            stageLevel = 1.0f;
            phase = 0.0f;
            stage = kDecayStage;
            out[i++] = level = 1.0f;
            continue;
        }

        const float increment =
            stage == kAttackStage ? attackIncrement : (stage == kDecayStage ? decayIncrement : releaseIncrement);
        bool ended = false;
        const uint32_t n = GatherStagePhases(phases, phase, increment, stage == kDecayStage, steps - i, ended);

        if (stage == kAttackStage)
        {
            for (uint32_t k = 0; k < n; k += 4)
                Store4(values + k, Shape(kAttackCurvature, kAttackNormaliser, Load4(phases + k)));
            stageLevel = values[n - 1];
            for (uint32_t k = 0; k < n; ++k)
                out[i + k] = level = ClampUnit(values[k]);
            if (ended)
            {
                phase = 0.0f;
                stage = kDecayStage;
            }
        }
        else if (stage == kDecayStage)
        {
            // The upper of a fast curve and a slower one held at 0.8.
            alignas(16) float curves[kStageRun + 4];
            const float drop = sustain - 1.0f;
            for (uint32_t k = 0; k < n; k += 4)
            {
                const Float4 p = Load4(phases + k);
                const Float4 fast = Shape(kFastDecayCurvature, kFastDecayNormaliser, p);
                const Float4 slow = Shape(kSlowDecayCurvature, kSlowDecayNormaliser, p);
                const Float4 fastLevel = drop * fast + 1.0f;
                const Float4 slowLevel = kSlowDecayWeight * (drop * slow + 1.0f);
                const Mask4 fastAbove = slowLevel < fastLevel;
                Store4(curves + k, Select4(fastAbove, fast, slow));
                Store4(values + k, Select4(fastAbove, fastLevel, slowLevel));
            }
            stageLevel = values[n - 1];
            curvePosition = curves[n - 1];
            for (uint32_t k = 0; k < n; ++k)
            {
                const float y = sustainModulated ? ClampUnit(values[k] + modulation * curves[k]) : values[k];
                out[i + k] = level = ClampUnit(y);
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
            const float from = sustainModulated ? ClampUnit(stageLevel + modulation * curvePosition) : stageLevel;
            for (uint32_t k = 0; k < n; k += 4)
            {
                const Float4 p = Load4(phases + k);
                const Float4 fast = Shape(kFastReleaseCurvature, kFastReleaseNormaliser, p);
                const Float4 slow = Shape(kSlowReleaseCurvature, kSlowReleaseNormaliser, p);
                const Float4 slowLevel = kSlowReleaseWeight * from * (1.0f - slow);
                const Float4 fastLevel = from * (1.0f - fast);
                Store4(values + k, Max4(slowLevel, fastLevel));
            }
            for (uint32_t k = 0; k < n; ++k)
                out[i + k] = level = ClampUnit(values[k]);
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
    mLevel = level;

    SetReadBack(mParams[kOutState], static_cast<float>(stage));
    SetReadBack(mParams[kOutStatePhase], phase);
    return true;
}

} // namespace Orvessa::Processor
