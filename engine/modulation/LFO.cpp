#include "engine/modulation/LFO.h"

#include "engine/framework/FastMath.h"
#include "engine/framework/FiniteMath.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::dsp {

namespace {

constexpr float kLfoDegreesToCycles = 0.0027777778f;
// e^10 - 1: the fade follows (e^(10 t) - 1) / (e^10 - 1).
constexpr float kLfoFadeDenominator = 22025.5f;
// 10 / ln 2, so that 2^(p x) = e^(10 x).
constexpr float kLfoFadeExponentScale = 14.42695f;
constexpr float kLfoShortestSmoothing = 1e-12f;

float LfoFraction(float x)
{
    return x - std::trunc(x);
}

// The output channel, or null when the block does not carry it.
float* LfoOutput(const BlockSpec& block, uint32_t output)
{
    return block.outputs != nullptr && output < block.outputCount ? block.outputs[output] : nullptr;
}

} // namespace

LFO::LFO(std::string name, uint32_t seed)
    : IGenerator(std::move(name), kInputCount, kOutputCount,
          std::vector<std::string> { "Waveform", "Amp", "Smooth", "SmoothRateLinked", "Fade", "Stereo", "StereoSpread",
              "SnHStereoMode", "Unipolar", "CurrentPhaseFeedback", "CurrentValueLFeedback" })
    , mRandom(seed != 0 ? seed : XorShift32::ClockSeed())
{
    SetParameterStepped(kWaveform, kWaveformCount, 0.0f, 1.0f);
    SetParameterStepped(kSmoothRateLinked, 2, 0.0f, 1.0f);
    SetParameterContinuous(kStereoSpread, 1, false, 0.0f, 360.0f, 0.0f, 0.0f);
    SetParameterStepped(kSnHStereoMode, 2, 0.0f, 1.0f);
    SetParameterContinuous(kCurrentValueLFeedback, 1, false, -1.0f, 1.0f, 0.0f, 0.0f);
    for (auto& smoother : mSmoothers)
    {
        smoother.mTime = 1.0;
        smoother.mSamplesPerUpdate = 1;
        smoother.mThreshold = 1e-12;
    }
    SetParameterPlainValue(kMode, 2.0f);
    SetRateModulation(kRateModulationPerBlock, kRateInput);
    for (uint32_t p : { kSmooth, kSmoothRateLinked, kFade, kUnipolar })
        SetParameterValue(p, 0.0f);
    SetParameterValue(kAmp, 1.0f);
    SetParameterPlainValue(kSnHStereoMode, 0.0f);
}

float LFO::DrawRandom()
{
    return static_cast<float>(mRandom.Next()) * kTwoPowMinus31 - 1.0f;
}

void LFO::UpdateStepScaling()
{
    mSamplesPerValue = mControlRate ? static_cast<float>(mBlockSize) : 1.0f;
    for (auto& smoother : mSmoothers)
    {
        smoother.mSampleRate = mSampleRate;
        smoother.mSamplesPerUpdate = static_cast<uint32_t>(mSamplesPerValue);
        smoother.UpdateCoefficients();
    }
    const float fade = GetParameterPlainValue(kFade);
    if (fade > 0.0f)
        mFadeStep = mSamplesPerValue / (fade * mSampleRate);
}

void LFO::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    IGenerator::PrepareToPlay(maxBlockSize, sampleRate);
    mControlRate = GetParameterValue(kControlRate) > 0.5f;
    UpdateStepScaling();
}

void LFO::ResetState(bool flag)
{
    IGenerator::ResetState(flag);
    for (auto& smoother : mSmoothers)
        smoother.SetValue(0.0f);
    mHeldLeft = mHeldRight = DrawRandom();
    mRightTaken = false;
}

void LFO::Restart()
{
    IGenerator::Restart();
    mHeldLeft = mHeldRight = DrawRandom();
    mFadePosition = GetParameterPlainValue(kFade) > 0.0f ? 0.0f : 1.0f;
}

void LFO::ApplySmoothingTime(float seconds)
{
    mSmoothingOn = seconds > 0.0f;
    for (auto& smoother : mSmoothers)
    {
        smoother.mTime = std::max(seconds, kLfoShortestSmoothing);
        smoother.UpdateCoefficients();
    }
}

bool LFO::PrepareBlock(BlockSpec& block)
{
    const bool controlRateChanged = mDirty[kControlRate] != 0;
    IGenerator::PrepareBlock(block);
    if (!mAnyDirty)
        return true;
    if (mDirty[kStereo])
        mChannelCount = GetParameterValue(kStereo) > 0.5f ? 2 : 1;
    if (mDirty[kWaveform])
        mWaveform = std::clamp(static_cast<int32_t>(GetParameterPlainValue(kWaveform)), 0, kWaveformCount - 1);
    if (mDirty[kSnHStereoMode])
        mSnHStereoMode = GetParameterPlainValue(kSnHStereoMode) > 0.5f ? 1 : 0;
    if (mDirty[kStereoSpread])
        mSpreadTwice = 2.0f * GetParameterPlainValue(kStereoSpread) * kLfoDegreesToCycles;
    // The step scaling is the block size under control rate: a later switch must rescale the
    // fade and the smoothers, or they would run a block size too fast or too slow.
    if (controlRateChanged)
        UpdateStepScaling();
    if (mDirty[kSmooth] || mDirty[kSmoothRateLinked])
    {
        mSmoothingLinked = GetParameterValue(kSmoothRateLinked) > 0.5f;
        if (!mSmoothingLinked)
            ApplySmoothingTime(GetParameterPlainValue(kSmooth));
    }
    if (mDirty[kFade])
    {
        const float fade = GetParameterPlainValue(kFade);
        if (fade > 0.0f)
            mFadeStep = mSamplesPerValue / (fade * mSampleRate);
        else
            mFadePosition = 1.0f;
    }
    if (mDirty[kUnipolar])
        mUnipolar = GetParameterValue(kUnipolar) > 0.5f;
    return true;
}

float LFO::Shape(uint32_t channel, float x, float phase, float trigger)
{
    switch (mWaveform)
    {
    case kSine: return std::sin(x * kTwoPi);
    case kTriangle: return x < 0.25f ? 4.0f * x : (x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f);
    case kFallingSaw: return 1.0f - 2.0f * x;
    case kRisingSaw: return 2.0f * x - 1.0f;
    case kSquare: return x < 0.5f ? 1.0f : -1.0f;
    default: break;
    }
    if (channel == 0)
    {
        mPreviousHeldLeft = mHeldLeft;
        if (trigger > 0.5f)
        {
            const float r = DrawRandom();
            mHeldLeft = r;
            if (mSnHStereoMode == 1)
                mHeldRight = -r;
            mRightTaken = false;
        }
        return mHeldLeft;
    }
    if (mSnHStereoMode == 1)
        return mHeldRight;
    // The right channel takes over the left's value a spread's worth of cycle later.
    const float e = mSpreadTwice;
    const float travelled = std::fmod(phase + 1.0f - mLastRightPhase, 1.0f);
    if (e <= travelled || e >= 1.0f)
    {
        if (trigger > 0.5f)
        {
            mHeldRight = e < 1.0f ? mHeldLeft : mPreviousHeldLeft;
            mRightTaken = false;
        }
    }
    else if (std::clamp(1.0f - e, 0.0f, 1.0f) + phase >= 1.0f && !mRightTaken)
    {
        mHeldRight = mPreviousHeldLeft;
        mRightTaken = true;
    }
    mLastRightPhase = phase;
    return mHeldRight;
}

void LFO::Generate(BlockSpec& block)
{
    const uint32_t n = block.frameCount;
    const float* phase = PhaseBuffer();
    const float* trigger = TriggerBuffer();
    const float amp = mParams[kAmp].GetModulatedValue(block, kAmpInput);

    if (mSmoothingLinked)
    {
        const float rate = RateBuffer()[0];
        const float hertz = mSynced ? mTempo / (rate * 240.0f) : rate;
        // A rate of 0 has no cycle to follow: the smoothing keeps its last time.
        if (hertz > 0.0f && std::isfinite(hertz))
            ApplySmoothingTime(GetParameterPlainValue(kSmooth) / hertz);
    }

    float offset = 0.0f;
    const float* phaseInput = block.inputs != nullptr && block.inputCount > kPhaseInput ? block.inputs[kPhaseInput] : nullptr;
    if (phaseInput != nullptr && phaseInput[-1] != 0.0f)
        offset = (mParams[kPhaseInit].GetModulatedValue(block, kPhaseInput) - GetParameterPlainValue(kPhaseInit))
                * kLfoDegreesToCycles
            + 1.0f;

    for (uint32_t c = 0; c < mChannelCount; ++c)
    {
        float* out = LfoOutput(block, c);
        const float d = c == 0 ? 0.0f : 0.5f * mSpreadTwice;
        for (uint32_t j = 0; j < n; ++j)
        {
            const float x = LfoFraction(d + offset + phase[j]);
            float v = Shape(c, x, phase[j], trigger[j]);
            if (mUnipolar)
                v = 0.5f * v + 0.5f;
            v *= amp;
            if (mSmoothingOn)
            {
                mSmoothers[c].SetTarget(v);
                v = mSmoothers[c].Next();
            }
            if (mFadePosition < 1.0f)
            {
                // Past the end of the fade within this block the level stays full, never above.
                const float progress = std::min(static_cast<float>(j) * mFadeStep + mFadePosition, 1.0f);
                v = (FastPow2(progress * kLfoFadeExponentScale) - 1.0f) * v / kLfoFadeDenominator;
            }
            if (out != nullptr)
                out[j] = v;
        }
    }
    if (mFadePosition < 1.0f)
        mFadePosition = std::min(mFadePosition + static_cast<float>(n) * mFadeStep, 1.0f);

    mParams[kCurrentPhaseFeedback].SetPlainValue(LfoFraction(offset + phase[0]));
    if (const float* left = LfoOutput(block, LFO::kLeftOutput); left != nullptr)
        mParams[kCurrentValueLFeedback].SetPlainValue(left[0]);
}

} // namespace Orvessa::dsp
