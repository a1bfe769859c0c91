#include "engine/effects/Compressor.h"

#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Orvessa::dsp {

namespace {

constexpr float kCompressorDbToLog2 = 0.1660964f;
constexpr float kCompressorLnToDb = 8.685889f;
constexpr float kCompressorSilentLevel = 1e-7f;
constexpr float kCompressorSilentDb = -140.0f;
// The make-up gain restores this share of the reduction a full-scale level gets.
constexpr float kCompressorMakeupShare = 0.70711f;

float CompressorDbToGain(float decibels)
{
    return std::exp2(decibels * kCompressorDbToLog2);
}

std::vector<ModuleParam> CompressorRecords()
{
    using Base = DynamicsModuleInterface<DynamicsTools::SmootherAR, DynamicsTools::SmootherAR>;
    std::vector<ModuleParam> records;
    records.push_back(ModuleParam::InitLinear("Wet"));
    records.push_back(Base::Linear("InGainCompensated", -36.0f, 36.0f));
    records.push_back(Base::Linear("InputGain", -18.0f, 18.0f));
    records.push_back(Base::Linear("OutputGain", -36.0f, 36.0f));
    records.push_back(Base::Exponential("Attack", 0.01f, 1000.0f, 10.0f));
    records.push_back(Base::Exponential("Release", 1.0f, 2000.0f, 3.0f));
    records.push_back(Base::Linear("Threshold", -80.0f, 0.0f));
    records.push_back(Base::Exponential("Ratio", 1.0f, 100.0f, 9.0f));
    records.push_back(Base::Switch("RatioInfinite"));
    records.push_back(Base::Linear("KneeWidth", 0.0f, 20.0f));
    records.push_back(Base::Switch("Makeup"));
    records.push_back(Base::Switch("StereoMode"));
    records.push_back(ModuleParam::InitLinear("OutGainReduction"));
    records.push_back(Base::Switch("LevelMeasureSmoothAR"));
    records.push_back(Base::Linear("LevelMeasureAtMs", 0.01f, 1000.0f));
    records.push_back(Base::Linear("LevelMeasureReMs", 0.01f, 1000.0f));
    records.push_back(Base::Switch("LookaheadEnable"));
    records.push_back(Base::Exponential("LookaheadTimeMs", 0.01f, 10.0f, 3.0f));
    records.push_back(Base::Switch("ConfStereo"));
    records.push_back(Base::Switch("SideChain"));
    records.push_back(Base::Switch("GRLimitEnable"));
    records.push_back(Base::Linear("GRLimit", -140.0f, 0.0f));
    return records;
}

} // namespace

Compressor::Compressor(std::string name)
    : DynamicsModuleInterface(std::move(name), kInputCount, 2, CompressorRecords())
{
    SetParameterPlainValue(kInGainCompensated, 0.0f);
    SetParameterPlainValue(kInputGain, 0.0f);
    SetParameterValue(kKneeWidth, 0.0f);
    SetParameterValue(kStereoMode, 0.0f);
    SetParameterPlainValue(kLevelMeasureSmoothAR, 0.0f);
    SetParameterPlainValue(kLevelMeasureAtMs, 0.1f);
    SetParameterPlainValue(kLevelMeasureReMs, 1.0f);
    SetParameterValue(kRatioInfinite, 0.0f);
    SetParameterValue(kLookaheadEnable, 0.0f);
    SetParameterValue(kConfStereo, 1.0f);
    SetParameterValue(kSideChain, 0.0f);
    SetParameterValue(kGRLimitEnable, 0.0f);
    SetParameterPlainValue(kGRLimit, -140.0f);
    SetParameterValue(kConfOnlyComputeGain, 1.0f);
    ConnectParameter(kLevelMeasureAtMs, GetSmoother<kLevelSmoother>(), &SmootherAR::SetAttackTime, mSampleRate);
    ConnectParameter(kLevelMeasureReMs, GetSmoother<kLevelSmoother>(), &SmootherAR::SetReleaseTime, mSampleRate);
    ConnectParameter(kAttack, GetSmoother<kGainSmoother>(), &SmootherAR::SetAttackTime, mSampleRate);
}

float Compressor::StaticCurveGain(float levelDb, float thresholdDb, float slope, float kneeWidth)
{
    const float d = levelDb - thresholdDb;
    if (kneeWidth == 0.0f)
        return levelDb > thresholdDb ? d * (slope - 1.0f) : 0.0f;
    if (std::fabs(2.0f * d) <= kneeWidth)
    {
        const float x = d + 0.5f * kneeWidth;
        return x * x * (slope - 1.0f) / (2.0f * kneeWidth);
    }
    return 2.0f * d > kneeWidth ? d * (slope - 1.0f) : 0.0f;
}

float Compressor::MeterReading(float reductionDb)
{
    const float e = reductionDb;
    return std::clamp(((3.465e-6f * e - 5.11e-4f) * e + 0.03486f) * e, 0.0f, 1.0f);
}

void Compressor::PrepareDynamics(uint32_t blockSize, float sampleRate)
{
    mSampleRate = sampleRate;
    const std::size_t stride = LaneStride(blockSize);
    const std::size_t previous = mWetBuffer.size();
    mWetBuffer.Resize(stride);
    if (stride < previous)
        mWetBuffer.ShrinkToFit();

    mWetSmoother.mSampleRate = sampleRate;
    mWetSmoother.mSamplesPerUpdate = 1;
    mWetSmoother.SetInterpSteps(blockSize);
    mWetSmoother.UpdateCoefficients();
    for (SmootherLPF* smoother : { &mInputGainSmoother, &mOutputGainSmoother, &mRatioSmoother, &mThresholdSmoother })
    {
        smoother->mSampleRate = sampleRate;
        smoother->mSamplesPerUpdate = std::max(blockSize, 1u);
        smoother->UpdateCoefficients();
    }
    // 0.010000001 is the float one step above 0.01: the longest look-ahead always fits.
    const int32_t length = static_cast<int32_t>(sampleRate * 0.010000001f) + 5;
    for (auto& line : mAudioDelay)
        line.Resize(length);
    for (auto& line : mGainDelay)
        line.Resize(length);
}

void Compressor::ResetDelayLines()
{
    for (auto& line : mAudioDelay)
        line.Reset();
    for (auto& line : mGainDelay)
        line.Reset();
}

void Compressor::ResetDynamics()
{
    mInputGainSmoother.SetValue(CompressorDbToGain(Plain(kInputGain) + Plain(kInGainCompensated)));
    mOutputGainSmoother.SetValue(CompressorDbToGain(Plain(kOutputGain) - Plain(kInGainCompensated)));
    mRatioSmoother.SetValue(Plain(kRatio));
    mThresholdSmoother.SetValue(Plain(kThreshold));
    mWetSmoother.SetValue(Plain(kWet));
    mInputGain = static_cast<float>(mInputGainSmoother.mCurrent);
    mOutputGain = static_cast<float>(mOutputGainSmoother.mCurrent);
    SetParameterValue(kOutGainReduction, 0.0f);
    ResetDelayLines();
}

bool Compressor::UpdateDynamics(BlockSpec&)
{
    if (Dirty(kConfStereo))
        mStereoEnabled = Plain(kConfStereo) > 0.5f;
    if (Dirty(kStereoMode))
    {
        mLinked = Normalized(kStereoMode) >= 0.5f;
        mDetectorChannels = mLinked ? 1 : 2;
    }
    if (Dirty(kKneeWidth))
    {
        mKneeWidth = Plain(kKneeWidth);
        mHardKnee = mKneeWidth == 0.0f;
    }
    if (Dirty(kRatioInfinite))
        mRatioInfinite = Normalized(kRatioInfinite) >= 0.5f;
    if (Dirty(kMakeup))
        mMakeupOn = Normalized(kMakeup) >= 0.5f;
    if (Dirty(kLookaheadEnable) || Dirty(kLookaheadTimeMs))
    {
        if (Normalized(kLookaheadEnable) > 0.5f)
        {
            // Switching on while running starts from empty lines rather than from stale audio.
            if (!mJustReset && Dirty(kLookaheadEnable))
                ResetDelayLines();
            const int32_t frames = static_cast<int32_t>(Plain(kLookaheadTimeMs) * 0.001f * mSampleRate);
            mLookahead = std::clamp(frames, 0, std::max(mAudioDelay[0].GetLength() - 2, 0));
        }
        else
        {
            mLookahead = 0;
        }
    }
    if (Dirty(kInputGain))
        mInputGainSmoother.SetTarget(CompressorDbToGain(Plain(kInputGain) + Plain(kInGainCompensated)));
    if (Dirty(kOutputGain))
        mOutputGainSmoother.SetTarget(CompressorDbToGain(Plain(kOutputGain) - Plain(kInGainCompensated)));
    mInputGain = mInputGainSmoother.Next();
    mOutputGain = mOutputGainSmoother.Next();
    if (Dirty(kLevelMeasureSmoothAR))
        mLevelSmoothing = Normalized(kLevelMeasureSmoothAR) > 0.5f;
    if (Dirty(kSideChain))
        mSideChainOn = Normalized(kSideChain) > 0.5f;
    if (Dirty(kGRLimitEnable))
        mLimitOn = Plain(kGRLimitEnable) > 0.5f;
    if (Dirty(kGRLimit))
        mLimit = Plain(kGRLimit);
    return true;
}

float Compressor::DelayGain(uint32_t p, float gain)
{
    DelayLineBase<float>& line = mGainDelay[p];
    const int32_t n = mLookahead;
    line.Push(gain);
    const float delayed = line.Read(n + 1);
    if (n >= 2 && line.Read(2) > gain)
    {
        const float inverse = 1.0f / static_cast<float>(n);
        for (int32_t j = 1; j < n; ++j)
        {
            const float ramp = delayed + (gain - delayed) * (1.0f - static_cast<float>(j) * inverse);
            if (ramp >= line.Read(j + 1))
                break;
            line.Overwrite(j + 1, ramp);
        }
    }
    return delayed;
}

void Compressor::WriteMeter(float reductionDb)
{
    SetParameterPlainValue(kOutGainReduction, MeterReading(reductionDb));
}

void Compressor::ComputeDynamics(BlockSpec& block)
{
    const uint32_t n = block.frameCount;
    const float* in0 = InputChannel(block, kLeftInput);
    const float* in1 = InputChannel(block, kRightInput);
    float* out0 = OutputChannel(block, 0);
    float* out1 = OutputChannel(block, 1);
    const bool mono = in1 == nullptr || !mStereoEnabled;
    // Without side-chain buffers (the rack carries none) the detector listens to the main input.
    const float* side0 = mSideChainOn ? InputChannel(block, kSideChainLeftInput) : nullptr;
    const float* side1 = side0 != nullptr && !mono ? InputChannel(block, kSideChainRightInput) : nullptr;

    mWetSmoother.SetTarget(mParams[kWet].GetModulatedValue(block, kWetInput));
    mThresholdSmoother.SetTarget(mParams[kThreshold].GetModulatedValue(block, kThresholdInput));
    mRatioSmoother.SetTarget(mParams[kRatio].GetModulatedValue(block, kRatioInput));
    SmootherAR& level = GetSmoother<kLevelSmoother>();
    SmootherAR& reduction = GetSmoother<kGainSmoother>();
    reduction.SetReleaseTime(mParams[kRelease].GetModulatedValue(block, kReleaseInput), mSampleRate);

    const uint32_t passes = mono ? 1 : mDetectorChannels;
    const bool renderable = n <= mWetBuffer.size() && in0 != nullptr && out0 != nullptr;
    if (renderable)
        mWetSmoother.FillBlock(mWetBuffer.data(), n);
    const float ratio = mRatioSmoother.Next();
    const float slope = mRatioInfinite ? 0.0f : 1.0f / ratio;
    const float threshold = mThresholdSmoother.Next();
    const float knee = mHardKnee ? 0.0f : mKneeWidth;
    if (mMakeupOn)
    {
        // What the static curve takes from a full-scale level: never a cut, whatever the
        // threshold's range.
        mMakeupGain = CompressorDbToGain(-kCompressorMakeupShare * StaticCurveGain(0.0f, threshold, slope, knee));
    }
    const float makeup = mMakeupOn ? mMakeupGain : 1.0f;

    if (!renderable || n == 0)
    {
        if (n != 0)
            PassInput(block, 2);
        float held = 0.0f;
        for (uint32_t p = 0; p < passes; ++p)
            held = std::max(held, reduction.mState[p]);
        WriteMeter(held);
        return;
    }

    const float* wet = mWetBuffer.data();
    const float inputGain = mInputGain;
    const float wetGain = inputGain * mOutputGain * makeup;
    const bool linkedStereo = mLinked && !mono;
    const float* ins[2] = { in0, in1 };
    float* outs[2] = { out0, out1 };
    float meter = 0.0f;
    for (uint32_t p = 0; p < passes; ++p)
    {
        float r = 0.0f;
        for (uint32_t k = 0; k < n; ++k)
        {
            float v;
            if (side0 != nullptr)
                v = side1 != nullptr ? std::max(std::fabs(side0[k]), std::fabs(side1[k])) * inputGain
                                     : std::fabs(side0[k] * inputGain);
            else if (linkedStereo)
                v = std::max(std::fabs(in0[k] * inputGain), std::fabs(in1[k] * inputGain));
            else
                v = std::fabs(ins[p][k] * inputGain);
            const float detected = mLevelSmoothing ? level.Process(v, p) : v;
            const float levelDb
                = detected < kCompressorSilentLevel ? kCompressorSilentDb : kCompressorLnToDb * std::log(detected);
            const float g = StaticCurveGain(levelDb, threshold, slope, knee);
            r = reduction.Process(-g, p);
            float gainDb = -r;
            if (mLimitOn)
                gainDb = std::max(gainDb, mLimit);
            float gain = CompressorDbToGain(gainDb);
            if (mLookahead > 0)
                gain = DelayGain(p, gain);
            const float m = (1.0f - wet[k]) + wet[k] * gain * wetGain;
            const uint32_t first = linkedStereo ? 0 : p;
            const uint32_t last = linkedStereo ? 1 : p;
            for (uint32_t c = first; c <= last; ++c)
            {
                float x = ins[c][k];
                if (mLookahead > 0)
                {
                    mAudioDelay[c].Push(x);
                    x = mAudioDelay[c].Read(mLookahead + 1);
                }
                if (outs[c] != nullptr)
                    outs[c][k] = x * m;
            }
        }
        meter = std::max(meter, r);
    }
    // A right output the compressor does not process carries the right input unchanged, or the
    // mono result when there is no right input: never what the buffer held before.
    if (mono && out1 != nullptr)
    {
        if (in1 != nullptr)
        {
            if (in1 != out1)
                std::copy(in1, in1 + n, out1);
        }
        else
            std::copy(out0, out0 + n, out1);
    }
    WriteMeter(meter);
}

} // namespace Orvessa::dsp
