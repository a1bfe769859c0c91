#include "engine/effects/Chorus.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/RunChild.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::dsp {

namespace {

namespace ChorusMapping = MappingTools;

enum EChorusBuffer : uint32_t
{
    kLfoLeftBuffer = 0, // one per voice
    kLfoRightBuffer = 3, // one per voice
    kDryWetRamp = 6,
    kDelayRamp = 7,
    kDepthRamp = 8,
    kDryGain = 9,
    kWetGain = 10,
    kFeedbackRamp = 11,
    kChorusBufferCount = 12
};

constexpr float kChorusHalfPi = 1.5707964f;
constexpr float kChorusPi = 3.1415927f;
// Cutoffs stay below this fraction of the sample rate, where the low-pass keeps a stable pole.
constexpr float kChorusHighestCutoff = 0.45f;

ModuleParam ChorusLinear(const char* name, float min, float max)
{
    return ModuleParam::InitContinuous(name, ChorusMapping::kCodeLinear, false, min, max, 1.0f, 0.5f);
}

} // namespace

Chorus::Chorus(std::string name)
    : UnitModule(std::move(name), kInputCount, 2, kParamCount)
    , mLfos { LFO("LFO"), LFO("LFO"), LFO("LFO") }
{
    AddParameter(ChorusLinear("DryWet", 0.0f, 1.0f));
    AddParameter(ChorusLinear("Delay", 0.6f, 20.0f));
    AddParameter(ChorusLinear("Depth", 0.0f, 10.0f));
    AddParameter(ModuleParam::InitContinuous("Freq", ChorusMapping::kCodeExp, false, 0.1f, 5.0f, 1.0f, 0.5f));
    AddParameter(ChorusLinear("Feedback", 0.0f, 0.9f));
    AddParameter(ModuleParam::InitStepped("FBPolarity", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("StereoMode", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("Voices", 3, 1.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("LFOShape", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("MidiSync", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("RateSyncedType", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped(
        "RateSynced", static_cast<uint32_t>(IGenerator::DefaultSyncedRates().size()), 0.0f, 1.0f));
    AddParameter(ChorusLinear("LPFfc", 20.0f, 20000.0f));
    AddParameter(ChorusLinear("HPFfc", 20.0f, 10000.0f));
    AddParameter(ModuleParam::InitStepped("LPFOn", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("HPFOn", 2, 0.0f, 1.0f));

    SetParameterPlainValue(kDryWet, 0.5f);
    SetParameterPlainValue(kDelay, 5.0f);
    SetParameterPlainValue(kDepth, 2.2f);
    SetParameterPlainValue(kFreq, 0.99f);
    SetParameterPlainValue(kFeedback, 0.0f);
    SetParameterPlainValue(kVoices, 1.0f);
    SetParameterValue(kMidiSync, 0.0f);
    SetParameterPlainValue(kLFOShape, 0.0f);
    SetParameterValue(kFBPolarity, 0.0f);
    for (LFO& lfo : mLfos)
    {
        lfo.SetParameterValue(LFO::kGateIn, 1.0f);
        lfo.SetParameterValue(LFO::kStereo, 0.0f);
        lfo.SetParameterValue(LFO::kControlRate, 1.0f);
    }
    for (auto& smoother : mLfoSmoothers)
        smoother.mTime = 0.01;
}

float Chorus::DelaySamples()
{
    return std::max(GetParameterPlainValue(kDelay) * mSampleRate * 0.001f, 2.0f);
}

float Chorus::DepthSamples(float delaySamples)
{
    return std::min(std::max(GetParameterPlainValue(kDepth) * mSampleRate * 0.001f, 0.0f), delaySamples - 2.0f);
}

void Chorus::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = dsp::UsableSampleRate(sampleRate);
    mInvSampleRate = 1.0f / mSampleRate;
    // The ranges as they stand: an owner that re-ranged them sizes the lines for its own.
    mMaxDelay = mParams[kDelay].NormalizedToPlain(1.0f);
    mMaxDepth = mParams[kDepth].NormalizedToPlain(1.0f);
    mMinFreq = mParams[kFreq].NormalizedToPlain(0.0f);
    mMaxFreq = mParams[kFreq].NormalizedToPlain(1.0f);

    for (LFO& lfo : mLfos)
    {
        lfo.PrepareToPlay(maxBlockSize, mSampleRate);
        lfo.ResetState(true);
        lfo.mJustReset = true;
        lfo.SetDirty(true);
        lfo.SetParameterContinuous(LFO::kRateUnSynced, ChorusMapping::kCodeExp, false, mMinFreq, mMaxFreq, 1.0f, 0.5f);
        lfo.SetParameterPlainValue(LFO::kStereoSpread, 90.0f);
    }

    const int32_t longest = static_cast<int32_t>(std::ceil((mMaxDelay + mMaxDepth) * mSampleRate * 0.001f));
    const int32_t spacing = static_cast<int32_t>(std::ceil(0.005f * mSampleRate));
    for (uint32_t v = 0; v < kMaxVoices; ++v)
    {
        mVoiceOffset[v] = static_cast<int32_t>(v) * spacing;
        mLines[v].Resize(longest + mVoiceOffset[v] + 5);
        mLines[kMaxVoices + v].Resize(longest + mVoiceOffset[v] + 5);
    }

    mStride = static_cast<uint32_t>(LaneStride(std::max(maxBlockSize, 1u)));
    mWork.AssignZeros(static_cast<size_t>(kChorusBufferCount) * mStride);

    for (SmootherLPF* smoother : { static_cast<SmootherLPF*>(&mDryWetSmoother), &mDelaySmoother, &mDepthSmoother,
             &mFeedbackSmoother })
    {
        smoother->mSampleRate = mSampleRate;
        smoother->UpdateCoefficients();
    }
    mDryWetSmoother.SetInterpSteps(maxBlockSize);
    for (auto& smoother : mLfoSmoothers)
    {
        smoother.mSampleRate = mSampleRate;
        smoother.SetInterpSteps(maxBlockSize);
        smoother.UpdateCoefficients();
    }
    const struct
    {
        SmootherSRL& smoother;
        uint32_t param;
    } cutoffs[] = { { mLowpassCutoff, kLPFfc }, { mHighpassCutoff, kHPFfc } };
    for (const auto& cutoff : cutoffs)
    {
        cutoff.smoother.mSampleRate = mSampleRate;
        cutoff.smoother.mSamplesPerUpdate = std::max(maxBlockSize, 1u);
        cutoff.smoother.mRange = mParams[cutoff.param].NormalizedToPlain(1.0f) - mParams[cutoff.param].NormalizedToPlain(0.0f);
        cutoff.smoother.UpdateCoefficients();
    }
}

void Chorus::UpdateLowpass(float cutoff)
{
    mLowpassFor = cutoff;
    const float fc = std::min(cutoff, kChorusHighestCutoff * mSampleRate);
    const float t = std::tan(kChorusPi * fc / mSampleRate);
    const float g = 1.0f / (1.0f / t + 1.0f);
    mLowpassB0 = g;
    mLowpassB1 = g;
    mLowpassA1 = g * (1.0f - 1.0f / t);
}

void Chorus::UpdateHighpass(float cutoff)
{
    mHighpassFor = cutoff;
    const float fc = std::min(cutoff, kChorusHighestCutoff * mSampleRate);
    const float k = mSampleRate / (kChorusPi * fc);
    const float g = 1.0f / (k + 1.0f);
    mHighpassB0 = g * k;
    mHighpassB1 = -g * k;
    mHighpassA1 = (1.0f - k) * g;
}

void Chorus::ResetState(bool flag)
{
    for (auto& line : mLines)
        line.Reset();
    mLowpassState.fill(0.0f);
    mHighpassState.fill(0.0f);
    for (LFO& lfo : mLfos)
    {
        lfo.ResetState(flag);
        lfo.mJustReset = true;
        if (flag)
            lfo.SetDirty(true);
    }
    mDryWetSmoother.SetValue(GetParameterPlainValue(kDryWet));
    const float delay = DelaySamples();
    mDelaySmoother.SetValue(delay);
    mDepthSmoother.SetValue(DepthSamples(delay));
    mLowpassCutoff.SetValue(GetParameterPlainValue(kLPFfc));
    mHighpassCutoff.SetValue(GetParameterPlainValue(kHPFfc));
    UpdateLowpass(mLowpassCutoff.mCurrent);
    UpdateHighpass(mHighpassCutoff.mCurrent);
    const float sign = GetParameterValue(kFBPolarity) < 0.5f ? 1.0f : -1.0f;
    mFeedbackSmoother.SetValue(sign * GetParameterPlainValue(kFeedback));
    mGainsSettled = false;
}

bool Chorus::PrepareBlock(BlockSpec&)
{
    if (mAnyDirty)
        ApplyChangedParameters();
    // The cutoffs glide on between changes, one step per block.
    if (mLowpassOn)
    {
        mLowpassCutoff.Next();
        if (mLowpassCutoff.mCurrent != mLowpassFor)
            UpdateLowpass(mLowpassCutoff.mCurrent);
    }
    if (mHighpassOn)
    {
        mHighpassCutoff.Next();
        if (mHighpassCutoff.mCurrent != mHighpassFor)
            UpdateHighpass(mHighpassCutoff.mCurrent);
    }
    return true;
}

void Chorus::ApplyChangedParameters()
{
    if (mDirty[kDelay] || mDirty[kDepth])
    {
        const float delay = DelaySamples();
        const float depth = DepthSamples(delay);
        const float unclamped = GetParameterPlainValue(kDepth) * mSampleRate * 0.001f;
        if (mDirty[kDepth] || depth != unclamped)
            mDepthSmoother.SetTarget(depth);
        if (mDirty[kDelay])
            mDelaySmoother.SetTarget(delay);
    }
    if (mDirty[kDelay] || mDirty[kDepth] || mDirty[kFreq] || mDirty[kVoices])
    {
        if (mDirty[kFreq])
            mLfoRate = GetParameterPlainValue(kFreq);
        if (mDirty[kVoices])
        {
            // The chorus holds three voices whatever range an owner gives "Voices".
            const float plain = GetParameterPlainValue(kVoices);
            mVoices = plain >= static_cast<float>(kMaxVoices) ? kMaxVoices : (plain >= 2.0f ? 2u : 1u);
            mInvVoices = 1.0f / static_cast<float>(mVoices);
            mVoiceWetScale = std::sqrt(mInvVoices);
            for (uint32_t v = 0; v < mVoices; ++v)
            {
                mLfos[v].ResetState(false);
                mLfos[v].mJustReset = true;
            }
        }
        for (uint32_t v = 0; v < mVoices; ++v)
            mLfos[v].SetParameterPlainValue(LFO::kRateUnSynced, std::clamp(mLfoRate, mMinFreq, mMaxFreq));
        for (uint32_t v = 0; v < mVoices; ++v)
            mLfos[v].SetParameterPlainValue(LFO::kPhaseInit, mInvVoices * 360.0f * static_cast<float>(v));
    }
    if (mDirty[kDryWet])
        mDryWetSmoother.SetTarget(GetParameterPlainValue(kDryWet));
    if (mDirty[kFBPolarity])
        mFeedbackSign = GetParameterValue(kFBPolarity) < 0.5f ? 1.0f : -1.0f;
    if (mDirty[kStereoMode])
    {
        const float stereo = GetParameterValue(kStereoMode);
        mStereo = stereo > 0.5f;
        for (LFO& lfo : mLfos)
            lfo.SetParameterValue(LFO::kStereo, stereo);
        mChannels = mStereo ? 2 : 1;
    }
    if (mDirty[kLFOShape])
    {
        const float waveform = static_cast<int32_t>(GetParameterPlainValue(kLFOShape)) == 1 ? 1.0f : 0.0f;
        for (LFO& lfo : mLfos)
            lfo.SetParameterPlainValue(LFO::kWaveform, waveform);
    }
    if (mDirty[kLPFOn])
        mLowpassOn = GetParameterValue(kLPFOn) > 0.5f;
    if (mDirty[kHPFOn])
        mHighpassOn = GetParameterValue(kHPFOn) > 0.5f;
    if (mDirty[kLPFfc])
        mLowpassCutoff.SetTarget(GetParameterPlainValue(kLPFfc));
    if (mDirty[kHPFfc])
        mHighpassCutoff.SetTarget(GetParameterPlainValue(kHPFfc));
    if (mDirty[kMidiSync])
        for (LFO& lfo : mLfos)
            lfo.SetParameterValue(LFO::kMidiSync, GetParameterValue(kMidiSync));
    if (mDirty[kRateSynced])
        for (LFO& lfo : mLfos)
            lfo.SetParameterPlainValue(LFO::kRateSynced, GetParameterPlainValue(kRateSynced));
    if (mDirty[kRateSyncedType])
        for (LFO& lfo : mLfos)
            lfo.SetParameterValue(LFO::kRateSyncedType, GetParameterValue(kRateSyncedType));
}

void Chorus::RunVoiceLfos(BlockSpec& block)
{
    const float* modulation = block.inputs != nullptr && block.inputCount > kLfoInput ? block.inputs[kLfoInput] : nullptr;
    float* lfoInputs[2] = { modulation != nullptr && modulation[-1] != 0.0f ? const_cast<float*>(modulation) : nullptr,
        nullptr };
    for (uint32_t v = 0; v < mVoices; ++v)
    {
        float* outputs[2] = { Buffer(kLfoLeftBuffer + v), Buffer(kLfoRightBuffer + v) };
        BlockSpec own = block;
        own.inputs = lfoInputs;
        own.inputCount = 2;
        own.outputs = outputs;
        own.outputCount = 2;
        RunChild(mLfos[v], own);
        // A mono LFO leaves its right buffer alone: the right sweep follows the left one.
        if (!mStereo)
            outputs[1][0] = outputs[0][0];
    }
    for (uint32_t v = 0; v < mVoices; ++v)
    {
        for (uint32_t side = 0; side < 2; ++side)
        {
            SmootherInterpLPF& smoother = mLfoSmoothers[side * kMaxVoices + v];
            float* buffer = Buffer((side == 0 ? kLfoLeftBuffer : kLfoRightBuffer) + v);
            if (mJustReset)
                smoother.SetValue(buffer[0]);
            smoother.SetTarget(buffer[0]);
            smoother.FillBlock(buffer, block.frameCount);
        }
    }
}

void Chorus::UpdateGains(uint32_t frames, bool movingAtStart)
{
    if (!movingAtStart && mGainsSettled)
        return;
    const float* wet = Buffer(kDryWetRamp);
    float* dryGain = Buffer(kDryGain);
    float* wetGain = Buffer(kWetGain);
    for (uint32_t i = 0; i < frames; ++i)
    {
        dryGain[i] = std::cos(kChorusHalfPi * wet[i]);
        wetGain[i] = std::sin(kChorusHalfPi * wet[i]);
    }
    mGainsSettled = !movingAtStart;
}

bool Chorus::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    const float* left = block.inputs != nullptr && block.inputCount > kLeftInput ? block.inputs[kLeftInput] : nullptr;
    float* outLeft = block.outputs != nullptr && block.outputCount > 0 ? block.outputs[0] : nullptr;
    // A block longer than prepared, or without a left channel, passes the input on instead.
    if (frames > mStride || left == nullptr || outLeft == nullptr)
    {
        PassInput(block, 2);
        return false;
    }
    const ScopedDenormalFlush flushDenormals;
    const float* right = block.inputCount > kRightInput ? block.inputs[kRightInput] : nullptr;
    float* outRight = block.outputCount > 1 ? block.outputs[1] : nullptr;

    mDryWetSmoother.SetTarget(mParams[kDryWet].GetModulatedValue(block, kDryWetInput));
    const bool movingAtStart = mDryWetSmoother.mTarget != mDryWetSmoother.mCurrent;
    if (movingAtStart)
        mGainsSettled = false;
    mDryWetSmoother.FillBlock(Buffer(kDryWetRamp), frames);

    mFeedbackSmoother.SetTarget(mParams[kFeedback].GetModulatedValue(block, kFeedbackInput) * mFeedbackSign);
    float* feedback = Buffer(kFeedbackRamp);
    float* delay = Buffer(kDelayRamp);
    float* depth = Buffer(kDepthRamp);
    for (uint32_t i = 0; i < frames; ++i)
    {
        feedback[i] = mFeedbackSmoother.Next();
        delay[i] = mDelaySmoother.Next();
        depth[i] = mDepthSmoother.Next();
    }

    RunVoiceLfos(block);
    UpdateGains(frames, movingAtStart);
    const float* dryGain = Buffer(kDryGain);
    const float* wetGain = Buffer(kWetGain);

    for (uint32_t i = 0; i < frames; ++i)
    {
        float x[2];
        x[0] = left[i];
        x[1] = right != nullptr ? right[i] : x[0];
        if (!mStereo && right != nullptr)
            x[0] = (left[i] + right[i]) * 0.5f;
        float sum[2] = { 0.0f, 0.0f };
        for (uint32_t c = 0; c < mChannels; ++c)
        {
            for (uint32_t v = 0; v < mVoices; ++v)
            {
                float voiceDepth = depth[i];
                if (delay[i] <= voiceDepth)
                {
                    voiceDepth = delay[i] - 1.0f;
                    depth[i] = voiceDepth;
                }
                DelayLineBase<float>& line = mLines[c * kMaxVoices + v];
                const float* sweep = Buffer((c == 0 ? kLfoLeftBuffer : kLfoRightBuffer) + v);
                // Never past the oldest cell, whatever an LFO outside -1..1 asks.
                const float d = std::clamp(static_cast<float>(mVoiceOffset[v]) + delay[i] + voiceDepth * sweep[i], 0.0f,
                    static_cast<float>(line.GetLength() - 2));
                const int32_t k = static_cast<int32_t>(d);
                const float fraction = d - static_cast<float>(k);
                float y = x[c];
                if (k > 0)
                {
                    y = (line.Read(k) - line.mState) * (1.0f - fraction) / (1.0f + fraction) + line.Read(k + 1);
                    line.mState = y;
                }
                const uint32_t s = c * kMaxVoices + v;
                if (mLowpassOn)
                {
                    const float out = mLowpassB0 * y + mLowpassState[s];
                    mLowpassState[s] = mLowpassB1 * y - mLowpassA1 * out;
                    y = out;
                }
                if (mHighpassOn)
                {
                    const float out = mHighpassB0 * y + mHighpassState[s];
                    mHighpassState[s] = mHighpassB1 * y - mHighpassA1 * out;
                    y = out;
                }
                line.Push(x[c] - feedback[i] * y);
                sum[c] += dryGain[i] * x[c] * mInvVoices + y * mVoiceWetScale * wetGain[i];
            }
        }
        outLeft[i] = sum[0];
        if (outRight != nullptr)
            outRight[i] = mStereo ? sum[1] : sum[0];
    }
    return true;
}

} // namespace Orvessa::dsp
