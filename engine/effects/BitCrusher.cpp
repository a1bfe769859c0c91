#include "engine/effects/BitCrusher.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"
#include "engine/framework/Decibels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

namespace Orvessa::dsp {

namespace {

// The DC blocker's 2 pi 10 Hz.
constexpr float kDcCorner = 31.415928f;
// pi x 0.49885: the anti-aliasing cutoff sits just under half of its frequency.
constexpr float kAntiAliasingAngle = 1.5671835f;
// The widest jitter offset a generator difference gives, per percent and per hertz.
constexpr float kJitterRateScale = 1.1641532e-12f;
// Generator values to percent (0..100), and differences to a stretch of +-0.6.
constexpr float kToPercent = 2.3283064e-8f;
constexpr float kToStretch = 1.3969839e-10f;

const std::vector<std::string>& BitCrusherNames()
{
    static const std::vector<std::string> names = { "Wet", "Bitdepth", "Downsample", "Frequency", "StereoBC",
        "Aliasing", "Jitter", "JitterRate", "JitterMode", "Mode", "Scale", "ConfDownSample", "ConfAliasing",
        "ConfScale", "ConfFeedbackOn", "InGainCompensated" };
    return names;
}

float Sign(float x)
{
    return x < 0.0f ? -1.0f : 1.0f;
}

} // namespace

BitCrusher::BitCrusher(std::string name) : UnitModule(std::move(name), kInputCount, kOutputCount, BitCrusherNames())
{
    const int32_t linear = MappingTools::kCodeLinear;
    const int32_t exponential = MappingTools::kCodeExp;
    SetParameterContinuous(kInGainCompensated, linear, false, -40.0f, 40.0f, 1.0f, 0.5f);
    SetParameterContinuous(kBitdepth, MappingTools::kCodeReverse, false, 1.5f, 16.0f, 1.0f, 0.5f);
    SetParameterContinuous(kDownsample, exponential, false, 1.0f, 80.0f, 3.0f, 0.5f);
    SetParameterContinuous(kFrequency, exponential, false, 200.0f, 44100.0f, 5.4f, 0.5f);
    SetParameterContinuous(kAliasing, exponential, false, 0.0f, 1.0f, 3.0f, 0.5f);
    SetParameterContinuous(kJitter, linear, false, 0.0f, 100.0f, 1.0f, 0.5f);
    SetParameterContinuous(kJitterRate, linear, false, 20.0f, 3000.0f, 1.0f, 0.5f);
    SetParameterStepped(kJitterMode, 2, 0.0f, 1.0f);
    SetParameterContinuous(kScale, linear, false, kLowestScale, 255.0f, 1.0f, 0.5f);
    SetParameterStepped(kMode, 2, 0.0f, 1.0f);
    SetParameterStepped(kConfDownSample, 2, 0.0f, 1.0f);
    SetParameterPlainValue(kInGainCompensated, 0.0f);
    SetParameterValue(kStereoBC, 1.0f);
    SetParameterPlainValue(kJitterRate, 100.0f);
    for (uint32_t index : { kConfDownSample, kJitter, kAliasing, kMode, kJitterMode })
        SetParameterPlainValue(index, 0.0f);
    for (uint32_t index : { kScale, kConfAliasing, kConfScale, kConfFeedbackOn })
        SetParameterValue(index, 0.0f);
}

void BitCrusher::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = dsp::UsableSampleRate(sampleRate);
    mInverseSampleRate = 1.0f / mSampleRate;
    mMaxFrames = std::max(maxBlockSize, 1u);
    mWet.AssignZeros((mMaxFrames + 3u) & ~3u);
    mWetSmoother.mSampleRate = mSampleRate;
    mWetSmoother.mSamplesPerUpdate = 1;
    mWetSmoother.SetInterpSteps(mMaxFrames);
    mWetSmoother.UpdateCoefficients();
    mDcB0 = mSampleRate / (mSampleRate + kDcCorner);
    mDcA1 = (kDcCorner - mSampleRate) / (mSampleRate + kDcCorner);
    ComputeAntiAliasing();
    mScale = std::max(mScale, kLowestScale);
}

void BitCrusher::ResetState(bool)
{
    mSamplesSinceJitter = 0;
    mDcState = {};
    mCounter = {};
    mHeld = {};
    mIncrement = {};
    for (Section& section : mSections)
    {
        section.ic1 = {};
        section.ic2 = {};
    }
}

void BitCrusher::ComputeAntiAliasing()
{
    // Above the sample rate the angle would pass a quarter turn and the filter turn unstable.
    const float opening = (kReferenceRate - mReducedRate) * mAliasing + mReducedRate;
    const float f = std::clamp(opening, 0.0f, mSampleRate);
    const float g = std::tan(kAntiAliasingAngle * f * mInverseSampleRate);
    const float a1 = 1.0f / ((1.4142071f + g) * g + 1.0f);
    for (Section& section : mSections)
    {
        section.a1 = a1;
        section.a2 = a1 * g;
        section.a3 = g * section.a2;
        section.m0 = 0.0f;
        section.m1 = 0.0f;
        section.m2 = 1.0f;
    }
}

bool BitCrusher::PrepareBlock(BlockSpec& block)
{
    if (mJustReset)
        mWetSmoother.SetValue(mParams[kWet].GetModulatedValue(block, kWetInput));
    if (Dirty(kConfDownSample))
        mDownSampleByFrequency = static_cast<int32_t>(Plain(kConfDownSample));
    if (Dirty(kConfAliasing))
        mAntiAliasing = Plain(kConfAliasing) > 0.5f;
    if (Dirty(kConfScale))
        mCompander = Plain(kConfScale) > 0.5f;
    if (Dirty(kStereoBC))
        mChannels = Plain(kStereoBC) >= 1.0f ? 2u : 1u;
    if (Dirty(kMode))
        mMode = static_cast<int32_t>(Plain(kMode));
    if (Dirty(kJitterRate))
        mJitterPeriod = mSampleRate / Plain(kJitterRate);
    if (Dirty(kJitterMode))
        mJitterMode = static_cast<int32_t>(Plain(kJitterMode));

    const uint32_t frames = std::min(block.frameCount, mMaxFrames);
    mWetSmoother.SetTarget(mParams[kWet].GetModulatedValue(block, kWetInput));
    mWetSmoother.FillBlock(mWet.data(), frames);

    const float bits = mParams[kBitdepth].GetModulatedValue(block, kBitdepthInput);
    if (bits != mLastBitDepth)
    {
        mThreshold = bits <= 8.0f ? 1.0f / 256.0f : std::exp2(-bits);
        const float levels = std::exp2(bits);
        mHalfLevels = 0.5f * levels;
        mStep = 1.0f / levels;
        mTwoSteps = 2.0f / levels;
        mLastBitDepth = bits;
    }
    mReducedRate = mDownSampleByFrequency == 1 ? mParams[kFrequency].GetModulatedValue(block, kRateInput)
                                               : kReferenceRate / mParams[kDownsample].GetModulatedValue(block, kRateInput);
    mAliasing = mParams[kAliasing].GetModulatedValue(block, kAliasingInput);
    mJitter = mParams[kJitter].GetModulatedValue(block, kJitterInput);
    mScale = mParams[kScale].GetModulatedValue(block, kScaleInput);
    if (mAntiAliasing)
        ComputeAntiAliasing();
    if (Dirty(kConfFeedbackOn))
        mFeedback = Plain(kConfFeedbackOn) > 0.5f;
    if (Dirty(kInGainCompensated))
    {
        const float db = Plain(kInGainCompensated);
        mInputGain = std::exp2(db * kDecibelToLog2);
        mOutputGain = std::exp2(-db * kDecibelToLog2);
    }
    return true;
}

void BitCrusher::ComputeHoldPeriods()
{
    const float r = mSampleRate / mReducedRate;
    if (!(mJitter > 0.0f))
    {
        mPeriod[0] = mPeriod[1] = std::max(r, 1.0f);
        mCounter[1] = mCounter[0];
    }
    else if (mJitterMode == 0)
    {
        if (static_cast<float>(mSamplesSinceJitter) > mJitterPeriod)
        {
            const float u1 = static_cast<float>(mRandom.Next());
            const float u2 = static_cast<float>(mRandom.Next());
            mJitterOffset = mJitter * kJitterRateScale * mReducedRate * (u1 - u2);
            mSamplesSinceJitter = 0;
        }
        mPeriod[0] = mPeriod[1] = std::max(mSampleRate / (mReducedRate + mJitterOffset), 1.0f);
    }
    else
    {
        mJitterOffset = 0.0f;
        const float chance = 0.9f * mJitter;
        for (uint32_t c = 0; c < 2; ++c)
        {
            mPeriod[c] = r;
            if (static_cast<float>(mRandom.Next()) * kToPercent < chance)
            {
                const float u1 = static_cast<float>(mRandom.Next());
                const float u2 = static_cast<float>(mRandom.Next());
                mPeriod[c] = r * (1.7f + (u1 - u2) * kToStretch);
            }
            mPeriod[c] = std::max(mPeriod[c], 1.0f);
        }
    }
    for (uint32_t c = 0; c < 2; ++c)
        mInversePeriod[c] = 1.0f / mPeriod[c];
}

float BitCrusher::Quantize(float y, float halfLevels, float step, float threshold)
{
    if (!(y >= threshold || y <= -threshold))
        return 0.0f;
    return Sign(y) * (2.0f * step * std::trunc(halfLevels * std::fabs(y)) + step);
}

float BitCrusher::FastLog2(float z)
{
    const uint32_t bits = std::bit_cast<uint32_t>(z);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F000000u);
    return static_cast<float>(bits) * 1.1920929e-7f - 124.22552f - 1.4980303f * m - 1.72588f / (0.35208872f + m);
}

float BitCrusher::FastExpandLog2(float z)
{
    const uint32_t bits = std::bit_cast<uint32_t>(z);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    const float exponent = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFFu) - 127);
    return ((0.16404256f * m - 1.0988653f) * m + 3.148298f) * m + exponent - 2.2134752f;
}

float BitCrusher::FastPow2(float t)
{
    const float whole = std::floor(t);
    const float f = t - whole;
    return std::ldexp(((0.07944154f * f + 0.22741129f) * f + 0.6931472f) * f + 1.0f, static_cast<int>(whole));
}

bool BitCrusher::ProcessBlock(BlockSpec& block)
{
    const StereoInputs inputs = StereoInputsOrPassOn(block, mMaxFrames);
    if (inputs.left == nullptr)
        return true;
    const ScopedDenormalFlush flushDenormals;
    ComputeHoldPeriods();
    const uint32_t frames = block.frameCount;
    const float* in[2] = { inputs.left, inputs.right };
    const bool compander = mCompander && mScale > kLowestScale;
    const float mu = mScale;
    const float inverseMu = compander ? 1.0f / mu : 0.0f;
    const float inverseLogRange = compander ? 1.0f / FastLog2(1.0f + mu) : 0.0f;
    const float expandLog = compander ? FastExpandLog2(1.0f + mu) : 0.0f;
    const float* wet = mWet.data();
    for (uint32_t c = 0; c < mChannels; ++c)
    {
        float* out = OutputChannel(block, c);
        if (out == nullptr)
            continue;
        // An unconnected feedback return is silence.
        const float* feedback = mFeedback ? InputChannel(block, kFeedbackLeftInput + c) : nullptr;
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = mInputGain * in[c][i] + (feedback != nullptr ? feedback[i] : 0.0f);

        float dc = mDcState[c];
        float counter = mCounter[c];
        float held = mHeld[c];
        float increment = mIncrement[c];
        const float period = mPeriod[c];
        const float inversePeriod = mInversePeriod[c];
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float x = out[i];
            float y = mDcB0 * x + dc;
            dc = -mDcB0 * x - mDcA1 * y;
            if (mAntiAliasing)
                for (Section& s : mSections)
                {
                    const float d = y - s.ic2[c];
                    const float bp = s.a1 * s.ic1[c] + s.a2 * d;
                    const float lp = s.ic2[c] + s.a2 * s.ic1[c] + s.a3 * d;
                    s.ic1[c] = 2.0f * bp - s.ic1[c];
                    s.ic2[c] = 2.0f * lp - s.ic2[c];
                    y = s.m0 * y + s.m1 * bp + s.m2 * lp;
                }
            counter += 1.0f;
            if (counter <= period)
            {
                y = mMode == 0 ? held + increment : held;
            }
            else
            {
                while (counter > period)
                    counter -= period;
                if (mMode == 0)
                {
                    increment = (y - held) * inversePeriod;
                    y = held + increment;
                }
            }
            y = std::clamp(y, -1.0f, 1.0f);
            held = y;
            if (compander)
                y = Sign(y) * FastLog2(1.0f + mu * std::fabs(y)) * inverseLogRange;
            y = Quantize(y, mHalfLevels, mStep, mThreshold);
            if (compander)
                y = Sign(y) * (FastPow2(std::fabs(y) * expandLog) - 1.0f) * inverseMu;
            out[i] = std::clamp(y, -1.0f, 1.0f);
        }
        mDcState[c] = dc;
        mCounter[c] = counter;
        mHeld[c] = held;
        mIncrement[c] = increment;

        if (mFeedback)
            if (float* send = OutputChannel(block, 2 + c))
                std::copy(out, out + frames, send);
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = (1.0f - wet[i]) * in[c][i] + wet[i] * out[i] * mOutputGain;
    }
    mSamplesSinceJitter += frames;
    return true;
}

} // namespace Orvessa::dsp
