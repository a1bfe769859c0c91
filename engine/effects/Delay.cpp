#include "engine/effects/Delay.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/Float4.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::dsp {

namespace {

constexpr float kDelayTwoPi = 6.2831855f;
constexpr float kDelayHalfRootTwo = 0.70710355f;
// Cutoffs stay below this fraction of the rate, where the sections keep stable poles.
constexpr float kDelayHighestCutoff = 0.45f;
// Below this (about -500 dB) the loop's values are taken as silence. Flushing the smallest
// floats to zero perturbs the high-pass's near-unity poles by more than the loop loses per
// pass, which would otherwise keep a residue circulating for ever.
constexpr float kDelaySilence = 1e-25f;

float DelaySettle(float value)
{
    return std::fabs(value) < kDelaySilence ? 0.0f : value;
}

ModuleParam DelayLinear(const char* name, float min, float max)
{
    return ModuleParam::InitContinuous(name, MappingTools::kCodeLinear, false, min, max, 1.0f, 0.5f);
}

ModuleParam DelayExp(const char* name, float min, float max, float k)
{
    return ModuleParam::InitContinuous(name, MappingTools::kCodeExp, false, min, max, k, 0.5f);
}

} // namespace

const std::vector<float>& Delay::SyncTable()
{
    static const std::vector<float> table = { 1.0f / 32.0f, 1.0f / 16.0f, 1.0f / 8.0f, 1.0f / 4.0f, 1.0f / 2.0f, 1.0f,
        2.0f, 4.0f, 8.0f };
    return table;
}

Delay::Delay(std::string name) : UnitModule(std::move(name), kInputCount, 2, kParamCount), mSyncTable(SyncTable())
{
    AddParameter(DelayExp("DelayTimeMs", 2.0f, 2000.0f, 3.0f));
    AddParameter(DelayLinear("Feedback", 0.0f, 1.0f));
    AddParameter(DelayLinear("Wet", 0.0f, 1.0f));
    AddParameter(DelayExp("HPFreq", 20.0f, 10000.0f, 6.0f));
    AddParameter(DelayExp("LPFreq", 250.0f, 20000.0f, 6.0f));
    AddParameter(DelayLinear("StereoWidth", 0.0f, 0.2f));
    AddParameter(DelayLinear("StereoWidthPP", 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("StereoMode", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("MidiSync", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("RateSyncedType", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("DelayTimeSynced", static_cast<uint32_t>(mSyncTable.size()), 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous(
        "DelayFineMs", MappingTools::kCodeBipolarX, false, -50.0f, 50.0f, 3.0f, 0.5f));
    AddParameter(DelayLinear("VibratoMaxAmount", 0.0f, 100.0f));
    SetParameterPlainValue(kDelayFineMs, 0.0f);
    SetParameterPlainValue(kVibratoMaxAmount, 100.0f);
}

void Delay::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = dsp::UsableSampleRate(sampleRate);
    mInvSampleRate = 1.0f / mSampleRate;
    mSamplesPerMs = mSampleRate * 0.001f;
    mBlockSize = std::max(maxBlockSize, 1u);
    mWidthMax = mParams[kStereoWidth].NormalizedToPlain(1.0f);

    const float longestMs = mParams[kDelayTimeMs].NormalizedToPlain(1.0f);
    const float longest = longestMs < kLongestSeconds * 1000.0f ? kLongestSeconds : longestMs * 0.001f;
    mMaxDelay = static_cast<int32_t>(longest * mSampleRate);
    mRightLengthLess5 = static_cast<int32_t>(longest * mSampleRate * (1.0f + mWidthMax));
    mLeftLine.Resize(mMaxDelay + 5);
    mRightLine.Resize(mRightLengthLess5 + 5);
    mMinDelay = std::max(2, static_cast<int32_t>(mSamplesPerMs * 2.0f));

    for (SmootherLPF* smoother : { static_cast<SmootherLPF*>(&mPingPongWidthSmoother),
             static_cast<SmootherLPF*>(&mWetSmoother), &mDelaySmoother, &mWidthSmoother })
    {
        smoother->mSampleRate = mSampleRate;
        smoother->mSamplesPerUpdate = 1;
        smoother->UpdateCoefficients();
    }
    mPingPongWidthSmoother.SetInterpSteps(mBlockSize);
    mWetSmoother.SetInterpSteps(mBlockSize);
    const struct
    {
        SmootherSRL& smoother;
        uint32_t param;
    } cutoffs[] = { { mLowPassSmoother, kLPFreq }, { mHighPassSmoother, kHPFreq } };
    for (const auto& cutoff : cutoffs)
    {
        cutoff.smoother.mSampleRate = mSampleRate;
        cutoff.smoother.mSamplesPerUpdate = mBlockSize;
        cutoff.smoother.mRange =
            mParams[cutoff.param].NormalizedToPlain(1.0f) - mParams[cutoff.param].NormalizedToPlain(0.0f);
        cutoff.smoother.UpdateCoefficients();
    }

    mStride = static_cast<uint32_t>(LaneStride(mBlockSize));
    mScratch.AssignZeros(static_cast<size_t>(kBufferCount) * mStride);
    MakeFilter(mHighPass, GetParameterPlainValue(kHPFreq), true);
    MakeFilter(mLowPass, GetParameterPlainValue(kLPFreq), false);
}

void Delay::MakeFilter(Biquad& filter, float frequency, bool highPass)
{
    if (highPass)
        mHighPassFor = frequency;
    else
        mLowPassFor = frequency;
    const float f = std::min(frequency, kDelayHighestCutoff * mSampleRate);
    const float w0 = kDelayTwoPi * f / mSampleRate;
    const float cosW0 = std::cos(w0);
    const float alpha = std::sin(w0) * kDelayHalfRootTwo;
    const float a0 = 1.0f + alpha;
    if (highPass)
    {
        filter.b0 = filter.b2 = (1.0f + cosW0) / 2.0f / a0;
        filter.b1 = -(1.0f + cosW0) / a0;
    }
    else
    {
        filter.b0 = filter.b2 = (1.0f - cosW0) / 2.0f / a0;
        filter.b1 = (1.0f - cosW0) / a0;
    }
    filter.a1 = -2.0f * cosW0 / a0;
    filter.a2 = (1.0f - alpha) / a0;
}

void Delay::ResetState(bool)
{
    mLeftLine.Reset();
    mRightLine.Reset();
    mWidthSmoother.SetValue(GetParameterPlainValue(kStereoWidth));
    mPingPongWidthSmoother.SetValue(GetParameterPlainValue(kStereoWidthPP));
    mWetSmoother.SetValue(2.0f * GetParameterPlainValue(kWet));
    mLowPassSmoother.SetValue(GetParameterPlainValue(kLPFreq));
    mHighPassSmoother.SetValue(GetParameterPlainValue(kHPFreq));
    mLowPass.state = {};
    mHighPass.state = {};
}

float Delay::BaseDelay(const BlockSpec& block, bool modulated)
{
    if (!mSynchronised)
    {
        const float ms = modulated ? mParams[kDelayTimeMs].GetModulatedValue(block, kTimeInput)
                                   : GetParameterPlainValue(kDelayTimeMs);
        return ms * mSamplesPerMs;
    }
    const float item = modulated ? mParams[kDelayTimeSynced].GetModulatedValue(block, kTimeInput)
                                 : GetParameterPlainValue(kDelayTimeSynced);
    const size_t index = std::min(static_cast<size_t>(std::max(item, 0.0f)), mSyncTable.size() - 1);
    const float typeScale = mRateType == 1 ? 2.0f / 3.0f : (mRateType == 2 ? 1.5f : 1.0f);
    float seconds = mSyncTable[index] * 240.0f / mTempo * typeScale;
    if (seconds > kLongestSeconds)
    {
        // The longest entry of the same kind that fits the lines.
        const float perWholeNote = 240.0f * typeScale / mTempo;
        float best = 0.0f;
        for (float entry : mSyncTable)
        {
            const float value = entry * perWholeNote;
            if (value < kLongestSeconds && value > best)
                best = value;
        }
        seconds = best;
    }
    return std::max(seconds, 0.0001f) * mSampleRate;
}

bool Delay::PrepareBlock(BlockSpec& block)
{
    // A block without a tempo keeps the last one rather than dividing by it.
    if (block.tempo > 0.0f && std::isfinite(block.tempo))
        mTempo = block.tempo;
    if (mDirty[kStereoMode])
        mNormalMode = GetParameterPlainValue(kStereoMode) < 0.5f;
    if (mDirty[kMidiSync])
        mSynchronised = GetParameterPlainValue(kMidiSync) >= 0.5f;
    if (mDirty[kRateSyncedType])
        mRateType = static_cast<int32_t>(GetParameterPlainValue(kRateSyncedType));
    if (mDirty[kVibratoMaxAmount])
        mVibratoMax = GetParameterPlainValue(kVibratoMaxAmount);
    if (mJustReset)
    {
        MakeFilter(mHighPass, GetParameterPlainValue(kHPFreq), true);
        MakeFilter(mLowPass, GetParameterPlainValue(kLPFreq), false);
        const float start = std::clamp(BaseDelay(block, false), static_cast<float>(mMinDelay),
            static_cast<float>(mMaxDelay));
        mDelaySmoother.SetValue(start);
    }
    return true;
}

bool Delay::ProcessBlock(BlockSpec& block)
{
    const float* inL = InputChannel(block, kLeftInput);
    float* outL = OutputChannel(block, 0);
    const uint32_t frames = block.frameCount;
    if (inL == nullptr || outL == nullptr || frames > mStride || mScratch.size() == 0)
    {
        PassInput(block, 2);
        return true;
    }
    const ScopedDenormalFlush flushDenormals;
    const float* rightInput = InputChannel(block, kRightInput);
    const float* inR = rightInput != nullptr ? rightInput : Buffer(kZeroBuffer);
    if (rightInput == nullptr)
        std::fill(Buffer(kZeroBuffer), Buffer(kZeroBuffer) + frames, 0.0f);
    float* outR = OutputChannel(block, 1);

    // Delay time.
    float target = BaseDelay(block, true);
    target += mParams[kDelayFineMs].GetModulatedValue(block, kFineInput) * mSamplesPerMs;
    const float* vibrato = InputChannel(block, kVibratoInput);
    const bool vibratoActive = vibrato != nullptr && vibrato[-1] != 0.0f;
    if (vibratoActive)
        target += mVibratoMax * mSamplesPerMs * vibrato[0];
    target = std::clamp(target, static_cast<float>(mMinDelay), static_cast<float>(mMaxDelay));
    mDelaySmoother.SetTarget(target);
    const bool delayMoving = mDelaySmoother.mCurrent != mDelaySmoother.mTarget;
    float* delay = Buffer(kDelayBuffer);
    for (uint32_t n = 0; n < frames; ++n)
        delay[n] = mDelaySmoother.Next();

    // Width.
    float* width = Buffer(kWidthBuffer);
    float* pingPongWidth = Buffer(kPingPongWidthBuffer);
    bool widthMoving = false;
    if (mNormalMode)
    {
        mWidthSmoother.SetTarget(mParams[kStereoWidth].GetModulatedValue(block, kWidthInput));
        widthMoving = mWidthSmoother.mCurrent != mWidthSmoother.mTarget;
        for (uint32_t n = 0; n < frames; ++n)
            width[n] = mWidthSmoother.Next();
    }
    else
    {
        std::fill(width, width + frames, 0.0f);
        mPingPongWidthSmoother.SetTarget(mParams[kStereoWidthPP].GetModulatedValue(block, kWidthInput));
        mPingPongWidthSmoother.FillBlock(pingPongWidth, frames);
    }

    auto active = [&](uint32_t input) {
        const float* channel = InputChannel(block, input);
        return channel != nullptr && channel[-1] != 0.0f;
    };
    const bool interpolate = delayMoving || widthMoving || vibratoActive || active(kTimeInput)
        || (mNormalMode && active(kWidthInput));

    // Wet and dry gains.
    float* wetGain = Buffer(kWetGainBuffer);
    float* dryGain = Buffer(kDryGainBuffer);
    mWetSmoother.SetTarget(2.0f * mParams[kWet].GetModulatedValue(block, kWetInput));
    mWetSmoother.FillBlock(wetGain, frames);
    const Float4 zero = Splat4(0.0f);
    const Float4 one = Splat4(1.0f);
    for (uint32_t n = 0; n + 4 <= frames; n += 4)
    {
        const Float4 w = Load4(wetGain + n);
        Store4(dryGain + n, Min4(Max4(Splat4(2.0f) - w, zero), one));
        Store4(wetGain + n, Min4(Max4(w, zero), one));
    }

    mFeedback = mParams[kFeedback].GetModulatedValue(block, kFeedbackInput);

    // Feedback filters: one slew step per block towards the modulated cutoffs.
    mHighPassSmoother.SetTarget(mParams[kHPFreq].GetModulatedValue(block, kHPFreqInput));
    mLowPassSmoother.SetTarget(mParams[kLPFreq].GetModulatedValue(block, kLPFreqInput));
    if (mHighPassSmoother.Next() != mHighPassFor)
        MakeFilter(mHighPass, mHighPassSmoother.mCurrent, true);
    if (mLowPassSmoother.Next() != mLowPassFor)
        MakeFilter(mLowPass, mLowPassSmoother.mCurrent, false);

    auto read = [interpolate](const DelayLineBase<float>& line, float at) {
        if (!interpolate)
            return line.Read(static_cast<int32_t>(at));
        const float whole = std::floor(at);
        return line.ReadInterpolated(static_cast<int32_t>(whole), at - whole);
    };
    const bool hasRight = rightInput != nullptr;
    const float feedback = mFeedback;
    for (uint32_t n = 0; n < frames; ++n)
    {
        const float z = delay[n];
        const float c = read(mLeftLine, z);
        const float u = hasRight ? read(mRightLine, (1.0f + width[n]) * z) : 0.0f;
        const float d = mLowPass.Run(0, mHighPass.Run(0, c));
        const float e = mLowPass.Run(1, mHighPass.Run(1, u));
        float wetL;
        float wetR;
        if (mNormalMode)
        {
            mLeftLine.Push(DelaySettle(feedback * d + inL[n]));
            mRightLine.Push(DelaySettle(feedback * e + inR[n]));
            wetL = d;
            wetR = e;
        }
        else
        {
            mRightLine.Push(DelaySettle(d));
            mLeftLine.Push(DelaySettle((inL[n] + inR[n]) * 0.5f + feedback * u));
            const float p = pingPongWidth[n];
            const float m = (d + u) * 0.5f;
            wetL = p * d + (1.0f - p) * m;
            wetR = p * u + (1.0f - p) * m;
        }
        const float left = inL[n] * dryGain[n] + wetL * wetGain[n];
        const float right = inR[n] * dryGain[n] + wetR * wetGain[n];
        outL[n] = left;
        if (outR != nullptr)
            outR[n] = right;
    }
    mHighPass.Settle();
    mLowPass.Settle();
    return true;
}

} // namespace Orvessa::dsp
