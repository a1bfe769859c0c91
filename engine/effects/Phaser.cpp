#include "engine/effects/Phaser.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/RunChild.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace Orvessa::dsp {

namespace {

enum EPhaserBuffer : uint32_t
{
    kPhaserFeedbackRamp = 0,
    kPhaserShapedFeedback,
    kPhaserGainRamp,
    kPhaserInverse,
    kPhaserLeftCoefficient,
    kPhaserRightCoefficient,
    kPhaserLfoLeft,
    kPhaserLfoRight,
    kPhaserBufferCount
};

constexpr float kPhaserTwoPi = 6.2831855f;

// How much of the wet signal reaches the output at each feedback amount (index feedback x 100):
// more feedback, less wet level.
constexpr float kFeedbackShaping[101] = { 1.05925f, 1.05844f, 1.05763f, 1.05682f, 1.05601f, 1.0552f, 1.05439f,
    1.05358f, 1.05277f, 1.05196f, 1.05115f, 1.05035f, 1.04954f, 1.04874f, 1.04793f, 1.04713f, 1.04633f, 1.04552f,
    1.04472f, 1.04392f, 1.04312f, 1.04232f, 1.04152f, 1.04072f, 1.03992f, 1.03912f, 1.03648f, 1.03384f, 1.03121f,
    1.02858f, 1.02597f, 1.02336f, 1.02075f, 1.01815f, 1.01556f, 1.01298f, 1.0104f, 1.00783f, 1.00526f, 1.00271f,
    1.00015f, 0.99761f, 0.99507f, 0.99254f, 0.99001f, 0.98749f, 0.98498f, 0.98247f, 0.97997f, 0.97748f, 0.97499f,
    0.96924f, 0.96353f, 0.95786f, 0.95221f, 0.9466f, 0.94102f, 0.93548f, 0.92997f, 0.92449f, 0.91904f, 0.91271f,
    0.90643f, 0.90019f, 0.89399f, 0.88784f, 0.88173f, 0.87566f, 0.86963f, 0.86364f, 0.8577f, 0.84853f, 0.83946f,
    0.83049f, 0.82161f, 0.81283f, 0.80291f, 0.79311f, 0.78343f, 0.77387f, 0.76442f, 0.75278f, 0.74131f, 0.72778f,
    0.71231f, 0.69716f, 0.68444f, 0.67194f, 0.65564f, 0.63582f, 0.6166f, 0.59452f, 0.57324f, 0.54639f, 0.52079f,
    0.49166f, 0.45709f, 0.41687f, 0.36308f, 0.2873f, 0.2873f };

float ShapeFeedback(float feedback)
{
    const float v = std::clamp(feedback, 0.0f, 0.99f) * 100.0f;
    const int32_t k = std::min(static_cast<int32_t>(v), 99);
    return kFeedbackShaping[k] + (kFeedbackShaping[k + 1] - kFeedbackShaping[k]) * (v - static_cast<float>(k));
}

ModuleParam PhaserContinuous(const char* name, int32_t code, float min, float max, float curve)
{
    return ModuleParam::InitContinuous(name, code, false, min, max, curve, 0.5f);
}

} // namespace

Phaser::Phaser()
    : ModuleContainer("Phaser", kInputCount, 2, std::piecewise_construct, std::forward_as_tuple("LFO", 0u))
{
    const int32_t linear = MappingTools::kCodeLinear;
    const int32_t exponential = MappingTools::kCodeExp;
    AddParameter(PhaserContinuous("Gain", linear, 0.0f, 1.0f, 1.0f));
    AddParameter(PhaserContinuous("Freq", exponential, 30.0f, 15000.0f, 6.0f));
    AddParameter(ModuleParam::InitStepped("NPoles", 6, 2.0f, 2.0f));
    AddParameter(PhaserContinuous("Feedback", linear, 0.0f, 0.99f, 1.0f));
    AddParameter(PhaserContinuous("LFOAmount", exponential, 0.0f, 1.0f, 2.6f));
    AddParameter(PhaserContinuous("Stereo", linear, 0.0f, 180.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("LFOWaveform", 6, 0.0f, 1.0f));
    LFO& lfo = GetLfo();
    lfo.SetParameterValue(LFO::kStereo, 1.0f);
    lfo.SetParameterValue(LFO::kControlRate, 1.0f);
    lfo.SetParameterPlainValue(LFO::kPhaseInit, 0.0f);
    lfo.SetParameterContinuous(LFO::kRateUnSynced, exponential, false, 0.1f, 10.0f, 6.0f, 0.5f);
}

float Phaser::CoefficientFor(float hertz) const
{
    const float omega = kPhaserTwoPi * hertz;
    return (mTwiceSampleRate - omega) / (mTwiceSampleRate + omega);
}

void Phaser::ClearCascades()
{
    for (Cascade& cascade : mCascades)
        cascade = Cascade {};
}

void Phaser::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = dsp::UsableSampleRate(sampleRate);
    mTwiceSampleRate = 2.0f * mSampleRate;
    LFO& lfo = GetLfo();
    lfo.PrepareToPlay(maxBlockSize, mSampleRate);
    lfo.ResetState(true);
    lfo.mJustReset = true;
    lfo.SetDirty(true);
    mStride = static_cast<uint32_t>(LaneStride(std::max(maxBlockSize, 1u)));
    mWork.AssignZeros(static_cast<size_t>(kPhaserBufferCount) * mStride);
    for (SmootherInterpLPF* smoother : { &mFeedbackSmoother, &mGainSmoother })
    {
        smoother->mSampleRate = mSampleRate;
        smoother->SetInterpSteps(maxBlockSize);
        smoother->UpdateCoefficients();
    }
    for (SmootherSRL& smoother : mCoefficientSmoothers)
    {
        smoother.mSampleRate = mSampleRate;
        smoother.mSamplesPerUpdate = 1;
        smoother.mRange = 1.0f;
        smoother.UpdateCoefficients();
    }
}

void Phaser::ResetState(bool)
{
    mFeedbackSmoother.SetValue(Own(kFeedback));
    mGainSmoother.SetValue(Own(kGain));
    mStaticCoefficient = CoefficientFor(Own(kFreq));
    for (SmootherSRL& smoother : mCoefficientSmoothers)
        smoother.SetValue(mStaticCoefficient);
    ClearCascades();
}

bool Phaser::PrepareBlock(BlockSpec&)
{
    if (!mAnyDirty)
        return true;
    const auto changed = [this](uint32_t index) { return mDirty[index - kGain] != 0; };
    if (changed(kFreq))
        mStaticCoefficient = CoefficientFor(Own(kFreq));
    if (changed(kNPoles))
    {
        mStages = std::clamp(static_cast<uint32_t>(std::max(Own(kNPoles), 0.0f)), 2u, kMaxStages);
        ClearCascades();
    }
    if (changed(kLFOAmount))
    {
        mLfoDepth = Own(kLFOAmount) * 0.5f;
        mLfoActive = mLfoDepth != 0.0f;
    }
    if (changed(kStereo))
        GetLfo().SetParameterPlainValue(LFO::kStereoSpread, Own(kStereo));
    if (changed(kLFOWaveform))
    {
        const float waveform = Own(kLFOWaveform);
        if (waveform >= 0.0f && waveform < 6.0f)
            mWaveform = static_cast<uint32_t>(waveform);
        GetLfo().SetParameterPlainValue(LFO::kWaveform, static_cast<float>(mWaveform));
    }
    return true;
}

void Phaser::ComputeSweepTargets(BlockSpec& block)
{
    const float* external = block.inputs != nullptr && block.inputCount > kFreqInput ? block.inputs[kFreqInput] : nullptr;
    const bool externalActive = external != nullptr && external[-1] != 0.0f;
    if (!mLfoActive && !externalActive)
    {
        for (SmootherSRL& smoother : mCoefficientSmoothers)
            smoother.SetTarget(mStaticCoefficient);
        return;
    }
    float sweep[2] = { 0.0f, 0.0f };
    if (mLfoActive)
    {
        float* lfoInput[1] = { block.inputs != nullptr && block.inputCount > kLfoInput ? block.inputs[kLfoInput] : nullptr };
        float* lfoOutputs[2] = { Buffer(kPhaserLfoLeft), Buffer(kPhaserLfoRight) };
        BlockSpec own = block;
        own.inputs = lfoInput;
        own.inputCount = 1;
        own.outputs = lfoOutputs;
        own.outputCount = 2;
        RunChild(GetLfo(), own);
        sweep[0] = lfoOutputs[0][0] * mLfoDepth;
        sweep[1] = lfoOutputs[1][0] * mLfoDepth;
    }
    if (externalActive)
    {
        sweep[0] += external[0];
        sweep[1] += external[0];
    }
    ModuleParam& freq = mParams[kFreq - kGain];
    const float normalized = freq.GetNormalizedValue();
    for (uint32_t c = 0; c < 2; ++c)
        mCoefficientSmoothers[c].SetTarget(CoefficientFor(freq.NormalizedToPlain(std::clamp(normalized + sweep[c], 0.0f, 1.0f))));
}

bool Phaser::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    const StereoInputs inputs = StereoInputsOrPassOn(block, mStride);
    if (inputs.left == nullptr)
        return false;
    const ScopedDenormalFlush flushDenormals;

    float* gain = Buffer(kPhaserGainRamp);
    float* inverse = Buffer(kPhaserInverse);
    mGainSmoother.SetTarget(mParams[kGain - kGain].GetModulatedValue(block, kGainInput));
    mGainSmoother.FillBlock(gain, frames);
    for (uint32_t i = 0; i < frames; ++i)
        inverse[i] = 1.0f / (1.0f + gain[i]);

    float* feedback = Buffer(kPhaserFeedbackRamp);
    float* shaped = Buffer(kPhaserShapedFeedback);
    mFeedbackSmoother.SetTarget(mParams[kFeedback - kGain].GetModulatedValue(block, kFeedbackInput));
    mFeedbackSmoother.FillBlock(feedback, frames);
    for (uint32_t i = 0; i < frames; ++i)
        shaped[i] = ShapeFeedback(feedback[i]);

    ComputeSweepTargets(block);
    mCoefficientSmoothers[0].FillBlock(Buffer(kPhaserLeftCoefficient), frames);
    mCoefficientSmoothers[1].FillBlock(Buffer(kPhaserRightCoefficient), frames);

    const float* channels[2] = { inputs.left, inputs.right };
    const uint32_t last = mStages - 1;
    for (uint32_t c = 0; c < 2; ++c)
    {
        float* out = c < block.outputCount ? block.outputs[c] : nullptr;
        if (out == nullptr)
            continue;
        const float* in = channels[c];
        const float* coefficient = Buffer(c == 0 ? kPhaserLeftCoefficient : kPhaserRightCoefficient);
        Cascade& cascade = mCascades[c];
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float x = in[i];
            const float k = coefficient[i];
            const float u = x + feedback[i] * cascade.previousOutput[last];
            float y = k * (cascade.previousOutput[0] - u) + cascade.previousInput;
            cascade.previousInput = u;
            for (uint32_t s = 1; s < mStages; ++s)
            {
                const float next = k * (cascade.previousOutput[s] - y) + cascade.previousOutput[s - 1];
                cascade.previousOutput[s - 1] = y;
                y = next;
            }
            cascade.previousOutput[last] = y;
            out[i] = (y * shaped[i] * gain[i] + x) * inverse[i];
        }
    }
    return true;
}

} // namespace Orvessa::dsp
