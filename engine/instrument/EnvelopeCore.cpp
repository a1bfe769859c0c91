#include "engine/instrument/EnvelopeCore.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/instrument/EnvelopeTimeLaw.h"
#include "engine/framework/FastMath.h"

#include <cmath>

namespace Orvessa::Processor {

namespace Law = EnvelopeTimeLaw;
using namespace EnvelopeStageTools;

EnvelopeCore::EnvelopeCore(const EnvelopeOptions& options, uint32_t inputCount, uint32_t parameterCount)
    : UnitModule("", inputCount, 1, parameterCount)
    , mOptions(options)
    , mControlRate(options.controlRate)
{
}

void EnvelopeCore::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = std::isfinite(sampleRate) && sampleRate > 0.0f ? sampleRate : 0.0f;
    mSustain.Prepare(maxBlockSize, mSampleRate);
}

void EnvelopeCore::ResetState(bool)
{
    const EnvelopeLayout& at = mOptions.layout;
    mStage = kIdle;
    mPhase = 0.0f;
    mResumePoint = 0.0f;
    SetReadBack(mParams[at.outState], 0.0f);
    SetReadBack(mParams[at.outStatePhase], 0.0f);
    SetReadBack(mParams[at.gateIn], 0.0f);
    mSustain.Reset(FiniteOrZero(GetParameterPlainValue(at.sustain)));
}

float EnvelopeCore::ComputeAttackIncrement(float time)
{
    return Law::Increment(time, mAttackScale, mSampleRate);
}

float EnvelopeCore::ComputeDecayIncrement(float time)
{
    return Law::Increment(time, mDecayScale, mSampleRate);
}

float EnvelopeCore::ComputeReleaseIncrement(float time)
{
    return Law::Increment(time, mReleaseScale, mSampleRate);
}

void EnvelopeCore::RenderSustainLevel(uint32_t frameCount, float level)
{
    mSustain.Render(frameCount, level);
}

void EnvelopeCore::UpdateReleaseIncrement()
{
    const EnvelopeLayout& at = mOptions.layout;
    mReleaseIncrement = ComputeReleaseIncrement(
        Law::ReleaseTime(GetParameterPlainValue(at.release), GetParameterPlainValue(at.releaseOffset)));
}

void EnvelopeCore::ApplyEnvelopeMode()
{
    const EnvelopeLayout& at = mOptions.layout;
    const float mode = GetParameterPlainValue(at.envelopeMode);
    if (mOptions.modeTwoKeepsRanges && mode >= 2.0f && mode < 3.0f)
        return;
    const int row = mode > kSwitchThreshold ? 1 : 0;
    const float attack = mParams[at.attack].GetNormalizedValue();
    const float decay = mParams[at.decay].GetNormalizedValue();
    const float release = mParams[at.release].GetNormalizedValue();
    SetParameterContinuous(at.attack, MappingTools::kCodeExp, false, Law::kShortestTime, mOptions.longestAttack[row],
        5.0f, 0.0f);
    SetParameterContinuous(at.decay, MappingTools::kCodeExp, false, Law::kShortestTime, mOptions.longestDecay[row],
        6.0f, 0.0f);
    SetParameterContinuous(at.release, MappingTools::kCodeExp, false, Law::kShortestTime,
        mOptions.longestRelease[row], 6.0f, 0.0f);
    // The knobs stay where they are; the times follow the new ranges.
    SetParameterValue(at.attack, attack);
    SetParameterValue(at.decay, decay);
    SetParameterValue(at.release, release);
}

void EnvelopeCore::ApplyDispersion()
{
    const EnvelopeLayout& at = mOptions.layout;
    const auto spread = [this](float depth, float dispersion, bool floored) {
        const float scale = 1.0f + depth * dispersion * mDispersionAmount;
        return floored && !(scale > Law::kShortestTime) ? Law::kShortestTime : scale;
    };
    const bool amountChanged = mDirty[at.dispersionAmount] != 0;
    mDispersionAmount = GetParameterPlainValue(at.dispersionAmount);
    if (amountChanged || mDirty[at.attackDispersion] != 0)
    {
        mAttackDispersion = GetParameterPlainValue(at.attackDispersion);
        mAttackScale = spread(kAttackSpreadDepth, mAttackDispersion, mOptions.floorAttackDecaySpread);
    }
    if (amountChanged || mDirty[at.decayDispersion] != 0)
    {
        mDecayDispersion = GetParameterPlainValue(at.decayDispersion);
        mDecayScale = spread(kDecayReleaseSpreadDepth, mDecayDispersion, mOptions.floorAttackDecaySpread);
    }
    if (amountChanged || mDirty[at.releaseDispersion] != 0)
    {
        mReleaseDispersion = GetParameterPlainValue(at.releaseDispersion);
        mReleaseScale = spread(kDecayReleaseSpreadDepth, mReleaseDispersion, false);
    }
    mAttackIncrement = ComputeAttackIncrement(GetParameterPlainValue(at.attack));
    mDecayIncrement = ComputeDecayIncrement(GetParameterPlainValue(at.decay));
    UpdateReleaseIncrement();
}

bool EnvelopeCore::PrepareBlock(BlockSpec&)
{
    if (!mAnyDirty)
        return true;
    const EnvelopeLayout& at = mOptions.layout;
    // Each step sees the flags the earlier ones raised (the envelope mode marks the times).
    if (mDirty[at.envelopeMode] != 0)
        ApplyEnvelopeMode();
    if (mDirty[at.dispersionAmount] != 0 || mDirty[at.attackDispersion] != 0 || mDirty[at.decayDispersion] != 0
        || mDirty[at.releaseDispersion] != 0)
        ApplyDispersion();
    if (mDirty[at.attack] != 0)
        mAttackIncrement = ComputeAttackIncrement(GetParameterPlainValue(at.attack));
    if (mDirty[at.decay] != 0)
        mDecayIncrement = ComputeDecayIncrement(GetParameterPlainValue(at.decay));
    if (mDirty[at.release] != 0 || mDirty[at.releaseOffset] != 0)
        UpdateReleaseIncrement();

    if (mDirty[at.adrMode] != 0)
    {
        mADRMode = mParams[at.adrMode].GetNormalizedValue() > kSwitchThreshold;
        if (mADRMode && mStage == kSustainStage)
            mStage = kReleaseStage;
        if (!(GetParameterPlainValue(at.gateIn) > kSwitchThreshold) && mStage != kIdle)
            mStage = kReleaseStage;
    }
    if (mDirty[at.hardRetrig] != 0)
        mHardRetrig = mParams[at.hardRetrig].GetNormalizedValue() > kSwitchThreshold;
    if (mDirty[at.gateIn] != 0)
    {
        if (GetParameterPlainValue(at.gateIn) > kSwitchThreshold)
        {
            mStage = kAttackStage;
            mCurvePosition = 0.0f;
            // Without a hard retrigger the attack resumes at the point of its curve the output
            // stands at, so a new note does not click.
            mPhase = mHardRetrig ? 0.0f
                                 : dsp::FastLog2(mResumePoint * mOptions.attackNormaliser + 1.0f)
                    * (dsp::kFastLn2 / mOptions.attackCurvature);
        }
        else if (!mADRMode)
        {
            if (mStage != kIdle)
                mStage = kReleaseStage;
            mPhase = 0.0f;
        }
    }
    if (mDirty[at.controlRate] != 0)
        mControlRate = mParams[at.controlRate].GetNormalizedValue() > kSwitchThreshold;
    return true;
}

} // namespace Orvessa::Processor
