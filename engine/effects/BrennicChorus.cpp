#include "engine/effects/BrennicChorus.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/BucketLine.h"
#include "engine/effects/PassInput.h"
#include "engine/effects/SweepLfoRun.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"
#include "engine/framework/Decibels.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace Orvessa::dsp {

namespace {

enum EBrennicLane : uint32_t
{
    kBrennicLfoLeft = 0,
    kBrennicLfoRight,
    kBrennicWetLeft,
    kBrennicWetRight,
    kBrennicWetGain,
    kBrennicDryGain,
    kBrennicLaneCount
};

// xorshift values to degrees, and to [-1, 1).
constexpr float kBrennicPhaseScale = 8.381903e-8f;
constexpr float kBrennicUnitScale = 4.656612873e-10f;
// The summed mix without the wet knob.
constexpr float kBrennicSumGain = 0.70795f;
constexpr float kBrennicOutputScale = 1.15f;
// Prewarping stays below this share of the sample rate, where tan keeps its sign.
constexpr double kBrennicHighestShare = 0.45;

struct FixedMode
{
    float rate;
    float waveform;
    float spread;
    float g;
    float h;
};
constexpr FixedMode kFixedModes[3] = {
    { 0.40896f, 1.0f, 180.0f, 119030.0f, 23227.0f },
    { 0.74727f, 1.0f, 180.0f, 119030.0f, 23227.0f },
    { 8.016f, 0.0f, 0.0f, 42446.0f, 36846.0f },
};

ModuleParam BrennicContinuous(const char* name, int32_t code, float min, float max, float order)
{
    return ModuleParam::InitContinuous(name, code, false, min, max, order, 0.5f);
}

// The bilinear transform of gain / (1 + c1 s + ... + cn s^n) with s = w (1 - z^-1) / (1 + z^-1):
// the numerator's gain and the denominator, both divided by the denominator's z^0 term.
template <size_t Order>
void BrennicBilinear(double gain, const double (&c)[Order], double w, double& numeratorGain, double (&a)[Order])
{
    // (1 - z^-1)^k (1 + z^-1)^(n - k), summed with weights c_k w^k.
    double denominator[Order + 1] {};
    double power = 1.0;
    for (size_t k = 0; k <= Order; ++k)
    {
        double term[Order + 1] {};
        term[0] = 1.0;
        size_t length = 1;
        for (size_t m = 0; m < Order; ++m)
        {
            const double sign = m < k ? -1.0 : 1.0;
            for (size_t j = length; j > 0; --j)
                term[j] += sign * term[j - 1];
            ++length;
        }
        const double weight = (k == 0 ? 1.0 : c[k - 1]) * power;
        for (size_t j = 0; j <= Order; ++j)
            denominator[j] += weight * term[j];
        power *= w;
    }
    numeratorGain = gain / denominator[0];
    for (size_t j = 0; j < Order; ++j)
        a[j] = denominator[j + 1] / denominator[0];
}

double BrennicPrewarp(double hertz, double sampleRate)
{
    const double limited = std::min(hertz, kBrennicHighestShare * sampleRate);
    const double omega = 2.0 * std::numbers::pi * limited;
    return omega / std::tan(omega / (2.0 * sampleRate));
}

float BrennicTan(float hertz, float sampleRate)
{
    const float limited = std::min(hertz, static_cast<float>(kBrennicHighestShare) * sampleRate);
    return std::tan(std::numbers::pi_v<float> * limited / sampleRate);
}

} // namespace

BrennicChorus::BrennicChorus(bool randomPhase, uint32_t cells)
    : ModuleContainer("BrennicChorus", kInputCount, 2, std::piecewise_construct, std::forward_as_tuple("LFO", 0u))
    , mCells(std::max(cells, 4u))
    , mRandom(XorShift32::ClockSeed())
{
    const int32_t linear = MappingTools::kCodeLinear;
    const int32_t exponential = MappingTools::kCodeExp;
    mWetMixSmoother.mTime = 0.01;
    SetParameterContinuous(LFO::kRateUnSynced, linear, false, 0.0f, 100.0f, 1.0f, 0.5f);
    const auto startPhase = [this, randomPhase] {
        return randomPhase ? static_cast<float>(mRandom.Next()) * kBrennicPhaseScale : 0.0f;
    };
    SetParameterPlainValue(LFO::kStereoSpread, 180.0f);
    SetParameterPlainValue(LFO::kWaveform, 1.0f);
    SetParameterPlainValue(LFO::kRateUnSynced, 0.5f);
    SetParameterPlainValue(LFO::kStereo, 1.0f);
    SetParameterPlainValue(LFO::kPhaseInit, startPhase());
    GetLfo().SetSyncedRates(BucketSweepNoteLengths(), {});

    AddParameter(ModuleParam::InitStepped("ModeSelector", 4, 0.0f, 1.0f));
    AddParameter(BrennicContinuous("WetMix", linear, 0.0f, 1.0f, 1.0f));
    AddParameter(BrennicContinuous("RateHz", exponential, 0.05f, 15.0f, 4.0f));
    AddParameter(ModuleParam::InitStepped("MidiSync", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("RateSync", static_cast<uint32_t>(BucketSweepNoteLengths().size()), 0.0f, 1.0f));
    SetParameterPlainValue(LFO::kPhaseInit, startPhase());
    AddParameter(BrennicContinuous("DepthMs", exponential, 0.0f, 10.0f, 3.0f));
    AddParameter(BrennicContinuous("ManLFOPhase", exponential, 0.0f, 180.0f, 2.2f));
    AddParameter(BrennicContinuous("NoiseGaindB", linear, -60.0f, 60.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("WetMixKnobOn", 2, 0.0f, 1.0f));
    AddParameter(BrennicContinuous("DistA", linear, 0.0f, 1.0f, 1.0f));
    AddParameter(BrennicContinuous("DistB", linear, 0.0f, 1.0f, 1.0f));
    AddParameter(BrennicContinuous("OutputGainLin", linear, 1.0f, 10.0f, 1.0f));
    SetParameterPlainValue(kRateHz, 0.4038f);
    SetParameterPlainValue(kDepthMs, 4.435f);
    SetParameterPlainValue(kNoiseGaindB, -60.0f);
    SetParameterPlainValue(kOutputGainLin, 1.0f);

    for (Channel& channel : mChannels)
        channel.cells.assign(mCells, 0.0f);
}

void BrennicChorus::UpdateFilterCoefficients()
{
    const double fs = mSampleRate;
    const auto highpass = [](double c) {
        const double b0 = c / (1.0 + c);
        return FirstOrder { static_cast<float>(b0), static_cast<float>(-b0), static_cast<float>((1.0 - c) / (1.0 + c)) };
    };
    mInputHighpass = highpass(fs * 0.022259430959820747);
    mOutputHighpass = highpass(fs * 0.04390481114387512);
    const auto lowpass = [this](float hertz) {
        const float k = BrennicTan(hertz, mSampleRate);
        const float b0 = 1.0f / (1.0f / k + 1.0f);
        return FirstOrder { b0, b0, b0 * (1.0f - 1.0f / k) };
    };
    mSecondLowpass = lowpass(7234.0f);
    mFinalLowpass = lowpass(4000.0f);

    double gain = 0.0;
    double a4[4];
    const double input[4] = { 8.619697427616911e-5, 8.699535371444339e-10, 1.053822803240835e-14, 5.875199526718142e-20 };
    BrennicBilinear(0.9992352916103167, input, BrennicPrewarp(9500.0, fs), gain, a4);
    mInputLowpass = HigherOrder { { static_cast<float>(gain), static_cast<float>(4.0 * gain), static_cast<float>(6.0 * gain) },
        { static_cast<float>(a4[0]), static_cast<float>(a4[1]), static_cast<float>(a4[2]), static_cast<float>(a4[3]), 0.0f } };
    double a5[5];
    const double output[5] = { 5.029699235399508e-5, 1.192873811356072e-9, 1.624648773043822e-14, 1.306339604984537e-19,
        3.189219180616161e-25 };
    BrennicBilinear(0.8862673237310055, output, BrennicPrewarp(10000.0, fs), gain, a5);
    mOutputLowpass = HigherOrder { { static_cast<float>(gain), static_cast<float>(5.0 * gain), static_cast<float>(10.0 * gain) },
        { static_cast<float>(a5[0]), static_cast<float>(a5[1]), static_cast<float>(a5[2]), static_cast<float>(a5[3]),
            static_cast<float>(a5[4]) } };

    const float w = 2.0f * std::numbers::pi_v<float> * std::min(10800.0f, static_cast<float>(kBrennicHighestShare) * mSampleRate)
        / mSampleRate;
    const float alpha = std::sin(w) * 0.3225806653499603f;
    mNoiseB0 = alpha / (1.0f + alpha);
    mNoiseA1 = -2.0f * std::cos(w) / (1.0f + alpha);
    mNoiseA2 = (1.0f - alpha) / (1.0f + alpha);
}

void BrennicChorus::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = dsp::UsableSampleRate(sampleRate);
    mMaxFrames = maxBlockSize;
    mStride = static_cast<uint32_t>(LaneStride(maxBlockSize));
    const size_t previous = mWork.size();
    mWork.Resize(static_cast<size_t>(kBrennicLaneCount) * mStride);
    if (mWork.size() < previous)
        mWork.ShrinkToFit();
    UpdateFilterCoefficients();
    mNoiseScale = std::sqrt(mSampleRate) * 3.8095238e-6f;
    mWetMixSmoother.mSampleRate = mSampleRate;
    mWetMixSmoother.mSamplesPerUpdate = 1;
    mWetMixSmoother.SetInterpSteps(std::max(maxBlockSize, 1u));
    mWetMixSmoother.UpdateCoefficients();
    mGainsFlat = false;
}

void BrennicChorus::ResetState(bool)
{
    UpdateFilterCoefficients();
    const float level = Own(kDistA) - kIdleLevel;
    for (Channel& channel : mChannels)
    {
        std::fill(channel.cells.begin(), channel.cells.end(), level);
        channel.previous = channel.h1 = channel.h2 = channel.h3 = level;
        channel.phase = 0.0f;
        channel.index = 0;
        channel.inputHighpass = channel.secondLowpass = channel.outputHighpass = channel.finalLowpass = 0.0f;
        std::fill(std::begin(channel.inputLowpass), std::end(channel.inputLowpass), 0.0f);
        std::fill(std::begin(channel.outputLowpass), std::end(channel.outputLowpass), 0.0f);
        channel.noise[0] = channel.noise[1] = 0.0f;
    }
    mFirstBlock = true;
    mGainsFlat = false;
}

void BrennicChorus::ApplyModeSettings(const BlockSpec& block, bool first)
{
    mMode = std::clamp(static_cast<int32_t>(Own(kModeSelector)), 0, static_cast<int32_t>(kUserMode));
    if (mMode != kUserMode)
    {
        const FixedMode& mode = kFixedModes[mMode];
        SetParameterValue(LFO::kMidiSync, 0.0f);
        SetParameterPlainValue(LFO::kWaveform, mode.waveform);
        SetParameterPlainValue(LFO::kStereoSpread, mode.spread);
        const float k = static_cast<float>(mCells) / 128.0f;
        mShortestPeriod = 1.0f / (k * mode.g);
        mPeriodRange = 1.0f / (k * mode.h) - mShortestPeriod;
        mLfoRate = mode.rate;
        SetParameterPlainValue(LFO::kRateUnSynced, mLfoRate);
        return;
    }
    SetParameterPlainValue(LFO::kStereoSpread, Own(kManLFOPhase));
    SetParameterPlainValue(LFO::kWaveform, 1.0f);
    if (Changed(kModeSelector) || Changed(kRateHz) || Changed(kMidiSync) || Changed(kRateSync))
    {
        if (mParams[kMidiSync - kModeSelector].GetNormalizedValue() >= 0.5f)
        {
            SetParameterValue(LFO::kMidiSync, 1.0f);
            SetParameterPlainValue(LFO::kRateSynced, Own(kRateSync));
        }
        else
        {
            SetParameterValue(LFO::kMidiSync, 0.0f);
            mLfoRate = Own(kRateHz);
            SetParameterPlainValue(LFO::kRateUnSynced, mLfoRate);
        }
    }
    if (Changed(kModeSelector) || Changed(kDepthMs) || first)
    {
        const float half = mParams[kDepthMs - kModeSelector].GetModulatedValue(block, kDepthInput) * 0.5f;
        // The sweep is centred on 3.29 ms; its short end never goes below 0.1 ms.
        const float shift = std::clamp(half - (kUserCentreMs - 0.1f), 0.0f, 100.0f);
        const float low = std::clamp(kUserCentreMs - half + shift, 0.1f, 100.0f);
        const float high = std::clamp(half + kUserCentreMs + shift, 0.1f, 100.0f);
        const float q = 0.001f / static_cast<float>(mCells);
        mShortestPeriod = q * low;
        mPeriodRange = q * high - mShortestPeriod;
    }
}

bool BrennicChorus::PrepareBlock(BlockSpec& block)
{
    const float* depth = InputChannel(block, kDepthInput);
    const bool depthModulated = block.inputCount >= 4 && depth != nullptr && depth[-1] != 0.0f;
    const bool first = depthModulated || mFirstBlock;
    if (first || Changed(kModeSelector) || Changed(kRateHz) || Changed(kMidiSync) || Changed(kRateSync) || Changed(kDepthMs)
        || Changed(kManLFOPhase))
        ApplyModeSettings(block, first);
    // The block after the depth modulation stops recomputes the depth once more.
    mFirstBlock = depthModulated;
    if (Changed(kNoiseGaindB))
    {
        // The bottom of the range switches the noise off.
        mNoiseGain = mParams[kNoiseGaindB - kModeSelector].GetNormalizedValue() > 0.0f
            ? std::exp2(Own(kNoiseGaindB) * kDecibelToLog2)
            : 0.0f;
    }
    if (Changed(kOutputGainLin))
        mOutputGain = Own(kOutputGainLin);
    if (Changed(kDistA) || Changed(kDistB))
    {
        mDistA = Own(kDistA);
        mDistB = Own(kDistB);
        mShaperActive = std::fabs(mDistA) > 1e-6f || std::fabs(mDistB) > 1e-6f;
    }
    return true;
}

void BrennicChorus::RunLfo(const BlockSpec& block)
{
    RunSweepLfo(GetLfo(), block, 3, Lane(kBrennicLfoLeft), Lane(kBrennicLfoRight));
}

void BrennicChorus::UpdateGains(const BlockSpec& block)
{
    ModuleParam& wetMix = mParams[kWetMix - kModeSelector];
    if (mJustReset)
        mWetMixSmoother.SetValue(wetMix.GetModulatedValue(block, kWetMixInput));
    if (mParams[kWetMixKnobOn - kModeSelector].GetNormalizedValue() <= 0.5f)
        return;
    mWetMixSmoother.SetTarget(wetMix.GetModulatedValue(block, kWetMixInput));
    const bool moving = !EqualOrUnordered(mWetMixSmoother.mCurrent, mWetMixSmoother.mTarget);
    if (!moving && mGainsFlat && !mJustReset)
        return;
    float* wet = Lane(kBrennicWetGain);
    float* dry = Lane(kBrennicDryGain);
    // A moving ramp covers this block; settled gains fill every frame a later block may read.
    const uint32_t count = moving ? std::min(block.frameCount, mStride) : mStride;
    if (moving)
        mWetMixSmoother.FillBlock(wet, count);
    else
        std::fill(wet, wet + count, static_cast<float>(mWetMixSmoother.mTarget));
    constexpr float quarterTurn = std::numbers::pi_v<float> * 0.5f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float m = wet[i];
        wet[i] = std::sin(m * quarterTurn);
        dry[i] = std::cos(m * quarterTurn);
    }
    mGainsFlat = !moving;
}

void BrennicChorus::RunChannel(Channel& ch, const float* input, const float* lfo, float* wet, uint32_t frames)
{
    const uint32_t n = mCells;
    const float fs = mSampleRate;
    const float noiseGain = mNoiseGain * mNoiseScale;
    const float lfoStart = frames > 0 ? lfo[0] : 0.0f;
    const float clockNoise = 50.0f + 50.0f * lfoStart;
    float* cells = ch.cells.data();
    for (uint32_t i = 0; i < frames; ++i)
    {
        const uint32_t r1 = mRandom.Next();
        const uint32_t r2 = mRandom.Next();

        float x = input[i];
        x = mInputHighpass.Process(x, ch.inputHighpass);
        x = mInputLowpass.ProcessFourth(x, ch.inputLowpass);
        x = mSecondLowpass.Process(x, ch.secondLowpass);

        const float hiss = noiseGain * (static_cast<float>(r1) * kBrennicUnitScale - 1.0f);
        const float clockIn = noiseGain * (static_cast<float>(r2) * kBrennicUnitScale - 1.0f);
        const float clock = mNoiseB0 * clockIn + ch.noise[0];
        ch.noise[0] = -mNoiseA1 * clock + ch.noise[1];
        ch.noise[1] = -mNoiseB0 * clockIn - mNoiseA2 * clock;

        if (mShaperActive)
            x = mDistA + x - mDistA * x * x - mDistB * x * x * x;
        const float v = x + clock * clockNoise + hiss - kIdleLevel;

        const float period = mShortestPeriod + mPeriodRange * (lfo[i] + 1.0f) * 0.5f;
        const float increment = 1.0f / (period * fs);
        float phase = ch.phase + increment;
        while (phase >= 1.0f)
        {
            ch.h3 = ch.h2;
            ch.h2 = ch.h1;
            ch.h1 = cells[ch.index];
            // The input as it stood at the tick's instant within the sample.
            cells[ch.index] = ch.previous + (v - ch.previous) * ((1.0f - phase) / increment + 1.0f);
            ch.index = ch.index + 1 == n ? 0 : ch.index + 1;
            phase -= 1.0f;
        }
        ch.phase = phase;
        ch.increment = increment;
        ch.previous = v;

        const float ticks = 1.0f / increment;
        const float since = phase * ticks;
        const uint32_t at = ch.index;
        const float level = cells[at];
        const float past[3] = { ch.h1, ch.h2, ch.h3 };
        const float next[3] = { cells[(at + 1) % n], cells[(at + 2) % n], cells[(at + 3) % n] };
        // Read against the line's resting level as the cells hold it, so that a line at rest
        // gives exact zeros rather than the rounding of the two offsets, which the output
        // high-pass would hold for ever.
        const float rest = mDistA - kIdleLevel;
        float y = kBrennicOutputScale * (BucketReconstruct(level, past, next, since, ticks - since, ticks) - rest);

        y = mOutputHighpass.Process(y, ch.outputHighpass);
        y = mOutputLowpass.ProcessFifth(y, ch.outputLowpass);
        y = mFinalLowpass.Process(y, ch.finalLowpass);
        wet[i] = y;
    }
}

bool BrennicChorus::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    const StereoInputs inputs = StereoInputsOrPassOn(block, mStride);
    if (inputs.left == nullptr)
        return false;
    const ScopedDenormalFlush flushDenormals;
    RunLfo(block);
    UpdateGains(block);
    float* wetLeft = Lane(kBrennicWetLeft);
    float* wetRight = Lane(kBrennicWetRight);
    RunChannel(mChannels[0], inputs.left, Lane(kBrennicLfoLeft), wetLeft, frames);
    RunChannel(mChannels[1], inputs.right, Lane(kBrennicLfoRight), wetRight, frames);

    float* outLeft = OutputChannel(block, 0);
    float* outRight = OutputChannel(block, 1);
    if (outRight == nullptr)
        for (uint32_t i = 0; i < frames; ++i)
            wetLeft[i] = (wetLeft[i] + wetRight[i]) * 0.5f;

    const bool knob = mParams[kWetMixKnobOn - kModeSelector].GetNormalizedValue() > 0.5f;
    const float* wetGain = Lane(kBrennicWetGain);
    const float* dryGain = Lane(kBrennicDryGain);
    // Both sides per frame: an output may share its buffer with either input.
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float dryLeft = inputs.left[i];
        const float dryRight = inputs.right[i];
        float left, right;
        if (knob)
        {
            left = (dryLeft * dryGain[i] + wetLeft[i] * wetGain[i]) * mOutputGain;
            right = (dryRight * dryGain[i] + wetRight[i] * wetGain[i]) * mOutputGain;
        }
        else
        {
            left = (dryLeft + wetLeft[i]) * kBrennicSumGain * mOutputGain;
            right = (dryRight + wetRight[i]) * kBrennicSumGain * mOutputGain;
        }
        if (outLeft != nullptr)
            outLeft[i] = left;
        if (outRight != nullptr)
            outRight[i] = right;
    }
    return true;
}

} // namespace Orvessa::dsp
