#include "engine/instrument/TarsynChorus.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/FiniteMath.h"
#include "engine/framework/Smoother.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace Orvessa::Processor {

namespace {


// LFO set-up shared by both children.
constexpr float kLfoRateMin = 0.001f;
constexpr float kLfoRateMax = 20.0f;
constexpr float kRestingFastRate = 0.4f;
constexpr float kRestingSlowRate = 0.0058155544f;

// The slow LFO's rate follows the fast one's.
constexpr float kSlowRateScale = 0.12546618f;
constexpr float kSlowRateOffset = -0.04437092f;

constexpr float kTremoloRateScale = 15.13f;
constexpr float kTremoloRateOffset = 1.18f;
constexpr float kTremoloDepthScale = 2.25f;
constexpr float kChorusRateScale = 1.15f;
constexpr float kChorusRateOffset = 0.4f;
constexpr float kChorusDepthScale = 3.22f;
constexpr float kSlowDepthScale = 0.9668475f;

// Modulated clock of the first stages: (a x + b) x + resting clock, x the LFO difference.
constexpr float kClockSquare = 418.708f;
constexpr float kClockLinear = 8723.501f;
// sample rate / 83,167.57 Hz.
constexpr float kRestingTicksInverse = 0.000012023917f;

// Amplitude modulation of the stage outputs.
constexpr float kGainK = 1.0076113f;
constexpr float kGainC = 0.15577407f;
constexpr float kGainQ = 0.01583486f;
constexpr float kFirstStageLevel = 2.411f;
constexpr float kSecondStageLevel = 2.151f;

constexpr float kWetLevel = 1.8564355f;
// 1.8564355 x 0.404 = 0.75 of the dry signal with the effect fully on.
constexpr float kDryInWet = 0.404f;

constexpr float kBiquadOmegaTimesRate = 90387.69f;
constexpr float kBiquadAlphaPerSine = 0.6146363f;
constexpr float kLowpassB0PerOneMinusPole = 0.89285713f;
constexpr float kLowpassZero = 0.12f;
constexpr float kLowpassCutoff = 460.0f;
constexpr float kHighpassCutoff = 1700.0f;

float GainUp(float m)
{
    return kGainK + m * (kGainC - kGainQ * m);
}

float GainDown(float m)
{
    return kGainK - m * (kGainC + kGainQ * m);
}

// Raw 0..1 parameters; a plain value written directly outside that range (or not a number)
// would drive the bucket clock without bound.
float ClampUnit(float value)
{
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Filters

void TarsynChorus::FilterOrder1::Prepare(float sampleRate, float cutoff)
{
    mInverseSampleRate = 1.0f / sampleRate;
    mCutoff = cutoff;
    UpdateCoefficients();
    mState = 0.0f;
}

void TarsynChorus::LPFOrder1::UpdateCoefficients()
{
    mPole = std::exp(-dsp::kTwoPi * mCutoff * mInverseSampleRate);
    mB0 = kLowpassB0PerOneMinusPole * (1.0f - mPole);
    mB1 = kLowpassZero * mB0;
}

void TarsynChorus::HPFOrder1::UpdateCoefficients()
{
    mPole = std::exp(-dsp::kTwoPi * mCutoff * mInverseSampleRate);
    mB0 = (1.0f + mPole) / 2.0f;
    mB1 = -mB0;
}

void TarsynChorus::Biquad::Prepare(float sampleRate)
{
    mInverseSampleRate = 1.0f / sampleRate;
    const float omega = kBiquadOmegaTimesRate / sampleRate;
    const float alpha = kBiquadAlphaPerSine * std::sin(omega);
    const float cosOmega = std::cos(omega);
    mB0 = (1.0f - cosOmega) / (2.0f * (1.0f + alpha));
    mB2 = mB0;
    mB1 = (1.0f - cosOmega) / (1.0f + alpha);
    mA1 = -2.0f * cosOmega / (1.0f + alpha);
    mA2 = (1.0f - alpha) / (1.0f + alpha);
    Clear();
}

// ---------------------------------------------------------------------------------------------
// Bucket delay stage

void TarsynChorus::DelayStage::Prepare(float sampleRate)
{
    mInverseSampleRate = 1.0f / sampleRate;
    mClock = kRestingClock;
    mTicksPerSample = kRestingClock / sampleRate;
    mSamplesPerTick = sampleRate * kRestingTicksInverse;
    Clear();
}

void TarsynChorus::DelayStage::SetClock(float clock)
{
    mClock = clock;
    mTicksPerSample = clock * mInverseSampleRate;
    mSamplesPerTick = 1.0f / mTicksPerSample;
}

void TarsynChorus::DelayStage::Clear()
{
    std::fill(std::begin(mBuckets), std::end(mBuckets), 0.0f);
    mWriteIndex = 0;
    mTickPhase = 0.0f;
    mPreviousInput = mCurrentInput = 0.0f;
    mHistory1 = mHistory2 = mHistory3 = 0.0f;
    mLastOutput = 0.0f;
}

float TarsynChorus::DelayStage::Kernel(float x)
{
    if (x < 1.0f)
    {
        const float x2 = x * x;
        return x2 * x2 / 8.0f - x2 * x / 3.0f - x2 / 4.0f + x - 0.5f;
    }
    if (x < 2.0f)
    {
        const float x2 = x * x;
        return -x2 * x2 / 24.0f + x2 * x / 3.0f - 11.0f * x2 / 12.0f + x - 1.0f / 3.0f;
    }
    return 0.0f;
}

float TarsynChorus::DelayStage::Process(float x)
{
    constexpr uint32_t kMask = kBuckets - 1;
    mCurrentInput = x;
    mTickPhase += mTicksPerSample;
    while (mTickPhase >= 1.0f)
    {
        mTickPhase -= 1.0f;
        mHistory3 = mHistory2;
        mHistory2 = mHistory1;
        mHistory1 = mBuckets[mWriteIndex];
        // The input as it stood at the tick instant.
        mBuckets[mWriteIndex] = mPreviousInput + (x - mPreviousInput) * (1.0f - mTickPhase * mSamplesPerTick);
        mWriteIndex = (mWriteIndex + 1) & kMask;
    }
    const float sinceTick = mTickPhase * mSamplesPerTick;
    const float sinceTick2 = sinceTick + mSamplesPerTick;
    const float sinceTick3 = sinceTick2 + mSamplesPerTick;
    const float toTick = (1.0f - mTickPhase) * mSamplesPerTick;
    const float toTick2 = toTick + mSamplesPerTick;
    const float toTick3 = toTick2 + mSamplesPerTick;

    const float v = mBuckets[mWriteIndex];
    const float e = mBuckets[(mWriteIndex + 1) & kMask];
    const float f = mBuckets[(mWriteIndex + 2) & kMask];
    const float g = mBuckets[(mWriteIndex + 3) & kMask];
    const float y = v - Kernel(sinceTick) * (mHistory1 - v) - Kernel(sinceTick2) * (mHistory2 - mHistory1)
        - Kernel(sinceTick3) * (mHistory3 - mHistory2) - Kernel(toTick) * (e - v) + Kernel(toTick2) * (e - f)
        + Kernel(toTick3) * (f - g);
    mPreviousInput = x;
    mLastOutput = y;
    return y;
}

// ---------------------------------------------------------------------------------------------
// The module

TarsynChorus::TarsynChorus(std::string name)
    : ModuleContainer(std::move(name), 4, 2, std::piecewise_construct, std::forward_as_tuple("SlowLFO"),
          std::forward_as_tuple("FastLFO"))
{
    AddParameter(dsp::ModuleParam::InitLinear("Speed"));
    AddParameter(dsp::ModuleParam::InitLinear("Depth"));
    AddParameter(dsp::ModuleParam::InitStepped("Chorus", 2, 0.0f, 1.0f));
    AddParameter(dsp::ModuleParam::InitStepped("Tremolo", 2, 0.0f, 1.0f));

    for (TarsynLfo* lfo : { &SlowLfo(), &FastLfo() })
    {
        lfo->SetParameterPlainValue(TarsynLfo::kWaveform, static_cast<float>(TarsynLfo::kSine));
        lfo->SetParameterContinuous(TarsynLfo::kRateUnSynced, MappingTools::kCodeLinear, false, kLfoRateMin,
            kLfoRateMax, 0.0f, 0.0f);
        lfo->SetParameterValue(TarsynLfo::kGateIn, 1.0f);
        lfo->SetParameterValue(TarsynLfo::kControlRate, 0.0f);
        lfo->SetParameterPlainValue(TarsynLfo::kMode, 2.0f);
    }
    FastLfo().SetParameterPlainValue(TarsynLfo::kRateUnSynced, kRestingFastRate);
    SlowLfo().SetParameterPlainValue(TarsynLfo::kRateUnSynced, kRestingSlowRate);
}

void TarsynChorus::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    const bool usable = maxBlockSize > 0 && sampleRate > 0.0f && std::isfinite(sampleRate);
    if (!usable)
    {
        // Nothing to render with: ProcessBlock writes silence.
        mBuffers.Resize(0);
        mBuffers.ShrinkToFit();
        mBufferStride = 0;
        return;
    }
    mSampleRate = sampleRate;
    for (Biquad* biquad : { &mBiquadA, &mBiquadB, &mBiquadC, &mBiquadD, &mBiquadE, &mBiquadF })
        biquad->Prepare(sampleRate);
    mLowpassLeft.Prepare(sampleRate, kLowpassCutoff);
    mLowpassRight.Prepare(sampleRate, kLowpassCutoff);
    mHighpassLeft.Prepare(sampleRate, kHighpassCutoff);
    mHighpassRight.Prepare(sampleRate, kHighpassCutoff);
    for (DelayStage* stage : { &mStageLeft1, &mStageLeft2, &mStageRight1, &mStageRight2 })
        stage->Prepare(sampleRate);

    for (dsp::SmootherSRL* smoother : { &mEnableSmoother, &mDepthSmoother })
    {
        smoother->mSampleRate = sampleRate;
        smoother->mSamplesPerUpdate = 1;
        smoother->mRange = 1.0f;
        smoother->UpdateCoefficients();
    }
    mRateSmoother.mSampleRate = sampleRate;
    mRateSmoother.mSamplesPerUpdate = maxBlockSize;
    mRateSmoother.UpdateCoefficients();

    const uint64_t stride = (static_cast<uint64_t>(maxBlockSize) + 3u) & ~uint64_t { 3u };
    mBuffers.Resize(static_cast<size_t>(stride * 4u));
    std::fill(mBuffers.begin(), mBuffers.end(), 0.0f);
    mBufferStride = static_cast<uint32_t>(stride);
}

void TarsynChorus::ClearWetPath()
{
    for (Biquad* biquad : { &mBiquadA, &mBiquadB, &mBiquadC, &mBiquadD, &mBiquadE, &mBiquadF })
        biquad->Clear();
    for (FilterOrder1* filter :
        std::initializer_list<FilterOrder1*> { &mLowpassLeft, &mLowpassRight, &mHighpassLeft, &mHighpassRight })
        filter->mState = 0.0f;
    for (DelayStage* stage : { &mStageLeft1, &mStageLeft2, &mStageRight1, &mStageRight2 })
        stage->Clear();
}

void TarsynChorus::ResetState(bool)
{
    ClearWetPath();
    mWetResting = false;
    mEnableSmoother.SetValue(mChorusOn || mTremoloOn ? 1.0f : 0.0f);
    mDepthSmoother.SetValue(mLastDepth);
    mRateSmoother.SetValue(mFastRate);
}

bool TarsynChorus::IsInputActive(const BlockSpec& block, uint32_t input)
{
    return input < block.inputCount && block.inputs != nullptr && block.inputs[input] != nullptr
        && block.inputs[input][-1] != 0.0f;
}

bool TarsynChorus::PrepareBlock(BlockSpec& block)
{
    // 1: speed and depth, re-read on a change or while their modulation channel is active.
    bool changed = false;
    const bool speedActive = IsInputActive(block, kSpeedInput);
    if (mDirty[kOwnSpeed] != 0 || speedActive || speedActive != mSpeedInputActive)
    {
        dsp::ModuleParam& speed = mParams[kOwnSpeed];
        mSpeed = ClampUnit(speedActive ? speed.GetModulatedValue(block, kSpeedInput) : speed.GetPlainValue());
        changed = true;
    }
    const bool depthActive = IsInputActive(block, kDepthInput);
    if (mDirty[kOwnDepth] != 0 || depthActive || depthActive != mDepthInputActive)
    {
        dsp::ModuleParam& depth = mParams[kOwnDepth];
        mDepth = ClampUnit(depthActive ? depth.GetModulatedValue(block, kDepthInput) : depth.GetPlainValue());
        changed = true;
    }
    mSpeedInputActive = speedActive;
    mDepthInputActive = depthActive;

    // 2: the switches.
    if (mDirty[kOwnChorus] != 0 || mDirty[kOwnTremolo] != 0)
    {
        if (mDirty[kOwnChorus] != 0)
            mChorusOn = mParams[kOwnChorus].GetNormalizedValue() > 0.5f;
        if (mDirty[kOwnTremolo] != 0)
            mTremoloOn = mParams[kOwnTremolo].GetNormalizedValue() > 0.5f;
        mEnableSmoother.SetTarget(mChorusOn || mTremoloOn ? 1.0f : 0.0f);
        changed = true;
    }

    // 3: tremolo is the same circuit, faster and shallower; with both off the targets stay.
    if (changed)
    {
        if (mTremoloOn)
        {
            mRateSmoother.SetTarget(kTremoloRateScale * mSpeed + kTremoloRateOffset);
            mDepthSmoother.SetTarget(kTremoloDepthScale * mDepth);
        }
        else if (mChorusOn)
        {
            mRateSmoother.SetTarget(kChorusRateScale * mSpeed + kChorusRateOffset);
            mDepthSmoother.SetTarget(kChorusDepthScale * mDepth);
        }
    }

    if (mBuffers.empty() || block.frameCount > mBufferStride)
        return true;

    // 4: per-sample ramps of the enable gain and the depth.
    mEnableSmoother.FillBlock(mBuffers.data() + 2 * mBufferStride, block.frameCount);
    mDepthSmoother.FillBlock(mBuffers.data() + 3 * mBufferStride, block.frameCount);

    // 5: the rate moves once per block; the slow LFO follows the fast one.
    mFastRate = mRateSmoother.Next();
    mSlowRate = kSlowRateScale * mFastRate + kSlowRateOffset;
    FastLfo().SetParameterPlainValue(TarsynLfo::kRateUnSynced, mFastRate);
    SlowLfo().SetParameterPlainValue(TarsynLfo::kRateUnSynced, mSlowRate);
    return true;
}

void TarsynChorus::RunLfo(TarsynLfo& lfo, const BlockSpec& block, float* out)
{
    BlockSpec lfoBlock = block;
    lfoBlock.inputs = mLfoInputs;
    lfoBlock.inputCount = 2;
    float* outputs[1] = { out };
    lfoBlock.outputs = outputs;
    lfoBlock.outputCount = 1;
    if (lfo.PrepareBlock(lfoBlock) && lfoBlock.inputCount <= lfo.mNumInputs && lfoBlock.outputCount <= lfo.mNumOutputs)
    {
        lfo.ProcessBlock(lfoBlock);
        lfo.mJustReset = false;
        lfo.SetDirty(false);
        // An LFO switched to control rate writes one value: it holds over the block.
        if (lfo.IsControlRate())
            std::fill(out + 1, out + block.frameCount, out[0]);
    }
}

void TarsynChorus::WriteSilence(BlockSpec& block)
{
    if (block.outputs == nullptr)
        return;
    for (uint32_t o = 0; o < block.outputCount; ++o)
        if (block.outputs[o] != nullptr)
            std::fill(block.outputs[o], block.outputs[o] + block.frameCount, 0.0f);
}

bool TarsynChorus::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    if (mBuffers.empty() || frames > mBufferStride)
    {
        WriteSilence(block);
        return false;
    }
    float* slow = mBuffers.data();
    float* fast = mBuffers.data() + mBufferStride;
    const float* enable = mBuffers.data() + 2 * mBufferStride;
    const float* depth = mBuffers.data() + 3 * mBufferStride;

    // Unconnected audio is silence; a missing output is not written.
    const float* inLeft = block.inputs != nullptr && block.inputCount > 0 ? block.inputs[0] : nullptr;
    const float* inRight = block.inputs != nullptr && block.inputCount > 1 ? block.inputs[1] : nullptr;
    float* outLeft = block.outputs != nullptr && block.outputCount > 0 ? block.outputs[0] : nullptr;
    float* outRight = block.outputs != nullptr && block.outputCount > 1 ? block.outputs[1] : nullptr;

    // Switched off and faded out, the wet path is weighted by zero throughout the block: it
    // rests, LFOs included, and starts again from silence when switched on.
    if (std::all_of(enable, enable + frames, [](float e) { return e == 0.0f; }))
    {
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float xLeft = inLeft != nullptr ? inLeft[i] : 0.0f;
            const float xRight = inRight != nullptr ? inRight[i] : 0.0f;
            if (outLeft != nullptr)
                outLeft[i] = dsp::FlushDenormal(xLeft);
            if (outRight != nullptr)
                outRight[i] = dsp::FlushDenormal(xRight);
        }
        if (frames > 0)
        {
            mLastDepth = depth[frames - 1];
            mLastDepthSlow = mLastDepth * kSlowDepthScale;
        }
        mWetResting = true;
        return true;
    }
    if (mWetResting)
    {
        ClearWetPath();
        mWetResting = false;
    }

    RunLfo(SlowLfo(), block, slow);
    RunLfo(FastLfo(), block, fast);

    for (uint32_t i = 0; i < frames; ++i)
    {
        const float d = depth[i];
        if (d != mLastDepth)
        {
            mLastDepth = d;
            mLastDepthSlow = d * kSlowDepthScale;
        }
        const float modFast = fast[i] * d;
        const float modSlow = slow[i] * mLastDepthSlow;

        const float xLeft = inLeft != nullptr ? inLeft[i] : 0.0f;
        const float xRight = inRight != nullptr ? inRight[i] : 0.0f;
        const float uLeft = mBiquadA.Process(xLeft);
        const float uRight = mBiquadD.Process(xRight);

        const float delta = modSlow - modFast;
        const float clock = (kClockSquare * delta + kClockLinear) * delta + DelayStage::kRestingClock;
        mStageLeft1.SetClock(clock);
        mStageRight1.SetClock(clock);

        const float left1 = mStageLeft1.Process(uLeft);
        const float left2 = mStageLeft2.Process(left1);
        const float right1 = mStageRight1.Process(uRight);
        const float right2 = mStageRight2.Process(right1);

        const float mixLeft = kFirstStageLevel * mBiquadB.Process(left1) * GainUp(modFast)
            + kSecondStageLevel * mBiquadC.Process(left2) * GainUp(modSlow);
        const float mixRight = kFirstStageLevel * mBiquadE.Process(right1) * GainDown(modSlow)
            + kSecondStageLevel * mBiquadF.Process(right2) * GainDown(modFast);

        const float wetLeft = mHighpassLeft.Process(mLowpassLeft.Process(mixLeft));
        const float wetRight = mHighpassRight.Process(mLowpassRight.Process(mixRight));

        const float e = enable[i];
        if (outLeft != nullptr)
            outLeft[i] = dsp::FlushDenormal(xLeft + e * (kWetLevel * (kDryInWet * xLeft + wetLeft) - xLeft));
        if (outRight != nullptr)
            outRight[i] = dsp::FlushDenormal(xRight + e * (kWetLevel * (kDryInWet * xRight + wetRight) - xRight));
    }

    // Filter memories decaying through silence would otherwise settle into denormals.
    for (Biquad* biquad : { &mBiquadA, &mBiquadB, &mBiquadC, &mBiquadD, &mBiquadE, &mBiquadF })
    {
        biquad->mS1 = dsp::FlushDenormal(biquad->mS1);
        biquad->mS2 = dsp::FlushDenormal(biquad->mS2);
    }
    for (FilterOrder1* filter :
        std::initializer_list<FilterOrder1*> { &mLowpassLeft, &mLowpassRight, &mHighpassLeft, &mHighpassRight })
        filter->mState = dsp::FlushDenormal(filter->mState);
    return true;
}

} // namespace Orvessa::Processor
