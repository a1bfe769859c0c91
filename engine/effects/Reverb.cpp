#include "engine/effects/Reverb.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/Float4.h"
#include "engine/framework/RunChild.h"
#include "engine/framework/ScopedDenormalFlush.h"
#include "engine/framework/SinCos4.h"
#include "engine/framework/Decibels.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::dsp {

namespace {

constexpr float kReverbPi = 3.14159274f;
constexpr float kReverbHalfPi = 1.57079637f;
// A prewarped cutoff above this fraction of the rate would put the low-pass pole outside the
// unit circle.
constexpr float kReverbHighestCutoff = 0.45f;

} // namespace

Reverb::Reverb(std::string name) : ModuleContainer(std::move(name), kInputCount, 2)
{
    AddParameter(ModuleParam::InitContinuous("LPBandWith", MappingTools::kCodeExp, false, 100.0f, 20000.0f, 6.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("HPBandWith", MappingTools::kCodeExp, false, 30.0f, 10000.0f, 6.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("Wet", MappingTools::kCodeLinear, false, 0.0f, 1.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("OutputGain", MappingTools::kCodeLinear, false, -20.0f, 20.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("MSMix", MappingTools::kCodeLinear, false, 0.0f, 0.5f, 1.0f, 0.5f));
    SetParameterContinuous(kOutputGain, MappingTools::kCodeLinear, false, -20.0f, 20.0f, 1.0f, 0.5f);
    SetParameterContinuous(kMSMix, MappingTools::kCodeLinear, false, 0.0f, 0.5f, 1.0f, 0.5f);

    SetParameterValue(kLPBandWith, 0.9995f);
    SetParameterValue(kHPBandWith, 0.0005f);
    SetParameterValue(kWet, 0.5f);
    SetParameterPlainValue(kOutputGain, 0.0f);
    SetParameterPlainValue(kMSMix, 0.5f);
}

void Reverb::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = sampleRate > 0.0f && std::isfinite(sampleRate) ? sampleRate : DattorroCore::kDesignRate;
    const uint32_t block = std::max(maxBlockSize, 1u);
    for (SmootherInterpLPF* smoother : { &mWetSmoother, &mMidSideSmoother })
    {
        smoother->mSampleRate = mSampleRate;
        smoother->mSamplesPerUpdate = 1;
        smoother->SetInterpSteps(block);
        smoother->UpdateCoefficients();
    }
    mGainSmoother.mSampleRate = mSampleRate;
    mGainSmoother.mSamplesPerUpdate = block;
    mGainSmoother.UpdateCoefficients();

    mStride = static_cast<uint32_t>(LaneStride(block));
    mScratch.AssignZeros(static_cast<size_t>(kBufferCount) * mStride);
    if (mLpCutoff != 0.0f)
        UpdateLowPass();
    if (mHpCutoff != 0.0f)
        UpdateHighPass();
}

void Reverb::UpdateLowPass()
{
    const float fc = std::min(mLpCutoff, kReverbHighestCutoff * mSampleRate);
    const float g = std::tan(kReverbPi * fc / mSampleRate);
    mLpB0 = 1.0f / (1.0f / g + 1.0f);
    mLpB1 = mLpB0;
    mLpA1 = (1.0f - 1.0f / g) * mLpB0;
}

void Reverb::UpdateHighPass()
{
    const float f = mSampleRate / (kReverbPi * mHpCutoff);
    const float n = 1.0f / (f + 1.0f);
    mHpB0 = n * f;
    mHpB1 = -n * f;
    mHpA1 = (1.0f - f) * n;
}

void Reverb::ResetState(bool)
{
    mLpState = {};
    mHpState = {};
    const float gain = Own(kOutputGain).GetPlainValue();
    mGainSmoother.SetValue(gain);
    mGain = std::exp2(gain * kDecibelToLog2);
    mLpModulated = true;
    mHpModulated = true;
}

bool Reverb::PrepareBlock(BlockSpec& block)
{
    if (mJustReset)
    {
        mWetSmoother.SetValue(Own(kWet).GetModulatedValue(block, kWetInput) * kReverbHalfPi);
        mMidSideSmoother.SetValue(1.0f - 2.0f * Own(kMSMix).GetModulatedValue(block, kMSMixInput));
    }
    if (OwnDirty(kOutputGain))
    {
        const float gain = Own(kOutputGain).GetPlainValue();
        if (static_cast<double>(gain) != mGainSmoother.mTarget)
            mGainSmoother.SetTarget(gain);
    }
    if (mGainSmoother.mCurrent != mGainSmoother.mTarget)
    {
        mGainSmoother.Next();
        mGain = std::exp2(static_cast<float>(mGainSmoother.mCurrent) * kDecibelToLog2);
    }

    const float* lowPassInput = InputChannel(block, kLowPassInput);
    const float* highPassInput = InputChannel(block, kHighPassInput);
    const bool lowPassActive = lowPassInput != nullptr && lowPassInput[-1] != 0.0f;
    const bool highPassActive = highPassInput != nullptr && highPassInput[-1] != 0.0f;
    const bool lowPassDue = lowPassActive || mLpModulated || OwnDirty(kLPBandWith);
    const bool highPassDue = highPassActive || mHpModulated || OwnDirty(kHPBandWith);
    if (lowPassDue || highPassDue)
    {
        mLpCutoff = Own(kLPBandWith).GetModulatedValue(block, kLowPassInput);
        mHpCutoff = Own(kHPBandWith).GetModulatedValue(block, kHighPassInput);
        if (lowPassDue)
            UpdateLowPass();
        if (highPassDue)
            UpdateHighPass();
    }
    mLpModulated = lowPassActive;
    mHpModulated = highPassActive;
    return true;
}

bool Reverb::ProcessBlock(BlockSpec& block)
{
    const StereoInputs in = StereoInputsOrPassOn(block, mStride);
    if (in.left == nullptr)
        return true;
    const ScopedDenormalFlush flushDenormals;
    const uint32_t frames = block.frameCount;

    float* mono = Buffer(kMonoBuffer);
    float* filteredLeft = Buffer(kFilteredLeftBuffer);
    float* filteredRight = Buffer(kFilteredRightBuffer);
    const float* sides[2] = { in.left, in.right };
    float* filtered[2] = { filteredLeft, filteredRight };
    for (uint32_t c = 0; c < 2; ++c)
    {
        for (uint32_t n = 0; n < frames; ++n)
        {
            const float x = sides[c][n];
            const float yl = mLpB0 * x + mLpState[c];
            mLpState[c] = mLpB1 * x - mLpA1 * yl;
            const float z = mHpB0 * yl + mHpState[c];
            mHpState[c] = mHpB1 * yl - mHpA1 * z;
            filtered[c][n] = z;
        }
    }
    for (uint32_t n = 0; n < frames; ++n)
        mono[n] = (filteredLeft[n] + filteredRight[n]) * 0.5f;

    float* core0 = Buffer(kCore0Buffer);
    float* core1 = Buffer(kCore1Buffer);
    BlockSpec coreBlock = block;
    mCoreInputs[DattorroCore::kAudioInput] = mono;
    for (uint32_t i = 1; i < DattorroCore::kInputCount; ++i)
        mCoreInputs[i] = const_cast<float*>(InputChannel(block, kDecayInput + i - 1));
    mCoreOutputs = { core0, core1 };
    coreBlock.inputs = mCoreInputs.data();
    coreBlock.inputCount = DattorroCore::kInputCount;
    coreBlock.outputs = mCoreOutputs.data();
    coreBlock.outputCount = 2;
    if (!RunChild(GetCore(), coreBlock).ran)
    {
        std::fill(core0, core0 + frames, 0.0f);
        std::fill(core1, core1 + frames, 0.0f);
    }

    float* angle = Buffer(kWetAngleBuffer);
    float* midSide = Buffer(kMidSideBuffer);
    mWetSmoother.SetTarget(Own(kWet).GetModulatedValue(block, kWetInput) * kReverbHalfPi);
    mWetSmoother.FillBlock(angle, frames);
    mMidSideSmoother.SetTarget(1.0f - 2.0f * Own(kMSMix).GetModulatedValue(block, kMSMixInput));
    mMidSideSmoother.FillBlock(midSide, frames);

    float* out0 = OutputChannel(block, 0);
    float* out1 = OutputChannel(block, 1);
    const Float4 gain = Splat4(mGain);
    for (uint32_t n = 0; n + 4 <= frames; n += 4)
    {
        const SinCos4Result sc = SinCos4(Load4(angle + n));
        const Float4 s = sc.sin * kWetScale;
        const Float4 c0 = Load4(core0 + n);
        const Float4 c1 = Load4(core1 + n);
        const Float4 p = Load4(midSide + n);
        const Float4 left = (s * (c0 + p * c1) + sc.cos * Load4(in.left + n)) * gain;
        const Float4 right = (s * (c1 + p * c0) + sc.cos * Load4(in.right + n)) * gain;
        Store4(out0 + n, left);
        if (out1 != nullptr)
            Store4(out1 + n, right);
    }
    return true;
}

} // namespace Orvessa::dsp
