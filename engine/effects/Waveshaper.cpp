#include "engine/effects/Waveshaper.h"

#include "engine/effects/PassInput.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Orvessa::dsp {

namespace {

constexpr float kWaveshaperAntiAliasEpsilon = 0.0001f;

float WaveshaperDbToGain(float db)
{
    return std::exp2(db * 0.1660964f);
}

} // namespace

Waveshaper::Waveshaper()
    : UnitModule("Waveshaper", kInputCount, 2, { "Drive", "OutGain", "Wet", "Overload", "Stereo", "AutoComp" })
{
    SetParameterStepped(kStereo, 2, 0.0f, 1.0f);
    SetParameterValue(kAutoComp, 0.0f);
}

float Waveshaper::Curve(float x) noexcept
{
    if (x > 1.0f)
        return 1.0f;
    if (x < -1.0f)
        return -1.0f;
    return 1.5f * x - 0.5f * x * x * x;
}

float Waveshaper::CurveIntegral(float x) noexcept
{
    const float a = std::fabs(x);
    if (a > 1.0f)
        return a - 0.375f;
    const float x2 = x * x;
    return 0.75f * x2 - 0.125f * x2 * x2;
}

float Waveshaper::AntiAliased(float a, float b) noexcept
{
    const float d = a - b;
    if (std::fabs(d) > kWaveshaperAntiAliasEpsilon)
        return (CurveIntegral(a) - CurveIntegral(b)) / d;
    if (std::fabs(a) <= 1.0f && std::fabs(b) <= 1.0f)
        return Curve(0.5f * (a + b));
    return a < 0.0f ? -1.0f : 1.0f;
}

void Waveshaper::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    const float rate = dsp::UsableSampleRate(sampleRate);
    mMaxFrames = maxBlockSize;
    mStride = static_cast<uint32_t>(LaneStride(maxBlockSize));
    mWork.AssignZeros(static_cast<size_t>(kBufferCount) * mStride);
    for (SmootherInterpLPF* smoother : { &mDriveSmoother, &mOutGainSmoother, &mWetSmoother })
    {
        smoother->mSampleRate = rate;
        smoother->mSamplesPerUpdate = 1;
        smoother->SetInterpSteps(maxBlockSize);
        smoother->UpdateCoefficients();
    }
    const float k = std::tan(50.0f / rate);
    mEnvelopeB0 = 1.0f / (1.0f / k + 1.0f);
    mEnvelopeB1 = mEnvelopeB0;
    mEnvelopeA1 = (1.0f - 1.0f / k) * mEnvelopeB0;
}

void Waveshaper::ClearChannels()
{
    mChannelState = {};
    mEnvelopeState = 0.0f;
}

void Waveshaper::ResetState(bool)
{
    ClearChannels();
    mOutGainSmoother.SetValue(WaveshaperDbToGain(mParams[kOutGain].GetPlainValue()));
    mDriveSmoother.SetValue(WaveshaperDbToGain(mParams[kDrive].GetPlainValue()));
    mWetSmoother.SetValue(mParams[kWet].GetPlainValue());
    SetParameterValue(kOverload, 0.0f);
}

bool Waveshaper::PrepareBlock(BlockSpec&)
{
    if (mDirty[kStereo])
    {
        mChannels = std::clamp(static_cast<uint32_t>(std::max(mParams[kStereo].GetPlainValue(), 0.0f)), 0u, 1u) + 1;
        ClearChannels();
    }
    if (mDirty[kAutoComp])
        mAutoGainOn = mParams[kAutoComp].GetNormalizedValue() > 0.5f;
    return true;
}

void Waveshaper::RenderAutoGain(uint32_t frames)
{
    float* gain = Buffer(kAutoGainRamp);
    if (!mAutoGainOn)
    {
        std::fill(gain, gain + frames, 1.0f);
        return;
    }
    const float* drive = Buffer(kDriveRamp);
    for (uint32_t k = 0; k < frames; ++k)
    {
        // A fitted curve of the level the shaper adds at each drive, in dB of drive.
        const float u = std::log10(std::max(drive[k], FLT_MIN));
        const float x = 20.0f * u;
        const float db = ((0.013674242f - 0.0017424242f * u) * x - 0.67045456f) * x - 2.939394f;
        gain[k] = std::exp(std::clamp(db * 0.115129255f, -88.37626f, 88.37626f));
    }
}

bool Waveshaper::ProcessBlock(BlockSpec& block)
{
    const StereoInputs inputs = StereoInputsOrPassOn(block, mStride);
    if (inputs.left == nullptr)
        return true;
    const ScopedDenormalFlush flushDenormals;
    const uint32_t frames = block.frameCount;

    mDriveSmoother.SetTarget(WaveshaperDbToGain(mParams[kDrive].GetModulatedValue(block, kDriveInput)));
    mDriveSmoother.FillBlock(Buffer(kDriveRamp), frames);
    RenderAutoGain(frames);
    mWetSmoother.SetTarget(mParams[kWet].GetModulatedValue(block, kWetInput));
    mWetSmoother.FillBlock(Buffer(kWetRamp), frames);
    mOutGainSmoother.SetTarget(WaveshaperDbToGain(mParams[kOutGain].GetPlainValue()));
    mOutGainSmoother.FillBlock(Buffer(kOutGainRamp), frames);

    const float* drive = Buffer(kDriveRamp);
    const float* wet = Buffer(kWetRamp);
    const float* outGain = Buffer(kOutGainRamp);
    const float* autoGain = Buffer(kAutoGainRamp);
    const float envelopeFeedback = mEnvelopeB1 - mEnvelopeA1;
    for (uint32_t c = 0; c < mChannels; ++c)
    {
        float* out = OutputChannel(block, c);
        if (out == nullptr)
            continue;
        const float* in = c == 0 ? inputs.left : inputs.right;
        OversampledShaperChannel& state = mChannelState[c];
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float dry = in[i];
            const float x = dry * drive[i];
            mEnvelope = mEnvelopeB0 * std::fabs(x) + mEnvelopeState;
            mEnvelopeState = envelopeFeedback * mEnvelope;
            const float v = state.Run(x, AntiAliased);
            out[i] = v * wet[i] * outGain[i] * autoGain[i] + (1.0f - wet[i]) * dry;
        }
        SetParameterValue(kOverload, mEnvelope > 0.25f ? 1.0f : 0.0f);
    }
    return true;
}

} // namespace Orvessa::dsp
