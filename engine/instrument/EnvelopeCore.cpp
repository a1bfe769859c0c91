#include "engine/instrument/EnvelopeCore.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/instrument/EnvelopeTimeLaw.h"
#include "engine/framework/FastMath.h"

#include <cmath>
#include <utility>

namespace Orvessa::Processor {

namespace Law = EnvelopeTimeLaw;
using namespace EnvelopeStageTools;

EnvelopeCore::EnvelopeCore(const EnvelopeOptions& options, uint32_t inputCount, uint32_t parameterCount)
    : EnvelopeCore("", options, inputCount, parameterCount)
{
}

EnvelopeCore::EnvelopeCore(std::string name, const EnvelopeOptions& options, uint32_t inputCount,
    uint32_t parameterCount)
    : UnitModule(std::move(name), inputCount, 1, parameterCount)
    , mOptions(options)
    , mControlRate(options.controlRate)
{
}

void EnvelopeCore::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = std::isfinite(sampleRate) && sampleRate > 0.0f ? sampleRate : 0.0f;
    mSustain.Prepare(maxBlockSize, mSampleRate);
}

void EnvelopeCore::AddGateAndStateParameters()
{
    AddParameter(dsp::ModuleParam::InitLinear("ADRMode"));
    AddParameter(dsp::ModuleParam::InitLinear("HardRetrig"));
    AddParameter(dsp::ModuleParam::InitLinear("GateIn"));
    AddParameter(dsp::ModuleParam::InitLinear("ControlRate"));
    AddParameter(dsp::ModuleParam::InitStepped("OutState", 5, 0.0f, 1.0f));
    AddParameter(dsp::ModuleParam::InitLinear("OutStatePhase"));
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
    mReleaseIncrement = ReleaseLinked()
        ? mDecayIncrement
        : ComputeReleaseIncrement(Law::ReleaseTime(GetParameterPlainValue(at.release), PlainOrZero(at.releaseOffset)));
}

float EnvelopeCore::AttackPhaseAt(float level) const
{
    return dsp::FastLog2(level * mOptions.attackNormaliser + 1.0f) * (dsp::kFastLn2 / mOptions.attackCurvature);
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
    const bool amountChanged = Changed(at.dispersionAmount);
    mDispersionAmount = PlainOrZero(at.dispersionAmount);
    if (amountChanged || Changed(at.attackDispersion))
    {
        mAttackDispersion = PlainOrZero(at.attackDispersion);
        mAttackScale = spread(mOptions.attackSpreadDepth, mAttackDispersion, mOptions.floorAttackDecaySpread);
    }
    if (amountChanged || Changed(at.decayDispersion))
    {
        mDecayDispersion = PlainOrZero(at.decayDispersion);
        mDecayScale = spread(mOptions.decayReleaseSpreadDepth, mDecayDispersion, mOptions.floorAttackDecaySpread);
    }
    if (amountChanged || Changed(at.releaseDispersion))
    {
        mReleaseDispersion = PlainOrZero(at.releaseDispersion);
        mReleaseScale = spread(mOptions.decayReleaseSpreadDepth, mReleaseDispersion, false);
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
    if (Changed(at.envelopeMode))
        ApplyEnvelopeMode();
    if (Changed(at.dispersionAmount) || Changed(at.attackDispersion) || Changed(at.decayDispersion)
        || Changed(at.releaseDispersion))
        ApplyDispersion();
    if (mDirty[at.attack] != 0)
        mAttackIncrement = ComputeAttackIncrement(GetParameterPlainValue(at.attack));
    if (mDirty[at.decay] != 0)
        mDecayIncrement = ComputeDecayIncrement(GetParameterPlainValue(at.decay));
    if (mDirty[at.release] != 0 || Changed(at.releaseOffset) || Changed(at.releaseLink)
        || (mDirty[at.decay] != 0 && ReleaseLinked()))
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
            mPhase = mHardRetrig ? 0.0f : AttackPhaseAt(mResumePoint);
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
