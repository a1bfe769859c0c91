#include "engine/effects/FlangerVantreLite.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/BucketLine.h"
#include "engine/effects/PassInput.h"
#include "engine/effects/SweepLfoRun.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/FastMath.h"
#include "engine/framework/Float4.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <tuple>

namespace Orvessa::dsp {

namespace {

enum EVantreBuffer : uint32_t
{
    kVantreDryLeft = 0,
    kVantreDryRight,
    kVantreBucketLeft,
    kVantreBucketRight,
    kVantreWetLeft,
    kVantreWetRight,
    kVantreLfoLeft,
    kVantreLfoRight,
    kVantreVoltageLeft,
    kVantreVoltageRight,
    kVantreClockLeft,
    kVantreClockRight,
    kVantreStereoMixRamp,
    kVantreDryGain,
    kVantreWetRamp,
    kVantreBufferCount
};

// The line rests at -7.24 V and is read 7.36 V higher: a line at rest reads 0.12 V, which the
// first high-pass removes. The circuit computes relative to that resting reading.
constexpr float kVantreReadOffset = 7.36f - 7.24f;
constexpr float kVantreLowestReading = -2.3f - kVantreReadOffset;
constexpr float kVantreHighestReading = 1.8f - kVantreReadOffset;
constexpr float kVantreInputScale = 1.07f;
// Prewarping frequencies stay below this share of the sample rate, where tan keeps its sign.
constexpr double kVantreHighestPrewarp = 0.45;

float VantreSafeClamp(float v, float low, float high)
{
    // A NaN takes the low end instead of reaching the filter states.
    return std::fmin(std::fmax(v, low), high);
}

Float4 VantreClockHertz(Float4 voltage)
{
    const Float4 v = Min4(Max4(voltage, Splat4(-0.625f)), Splat4(8.0f));
    const Float4 z = 0.47320858f * v - 1.5199747f;
    const Float4 z2 = z * z;
    const Float4 w = Min4(Max4(z * (z2 + 27.0f) / (9.0f * z2 + 27.0f), Splat4(-1.0f)), Splat4(1.0f));
    const Float4 exponent = Min4(Max4(1.822222f * w + 12.49773f, Splat4(-88.37626f)), Splat4(88.37626f));
    return FastExp(exponent);
}

double VantrePrewarpConstant(double hertz, double sampleRate)
{
    const double warped = std::min(hertz, kVantreHighestPrewarp * sampleRate);
    const double omega = 2.0 * std::numbers::pi * warped;
    return omega / std::tan(omega / (2.0 * sampleRate));
}

ModuleParam VantreContinuous(const char* name, int32_t code, float min, float max, float order)
{
    return ModuleParam::InitContinuous(name, code, false, min, max, order, 0.5f);
}

template <typename Coefficients>
float VantreRunThirdOrder(const Coefficients& c, float (&state)[3], float x)
{
    const float y = c.b0 * x + state[0];
    state[0] = c.b1 * x + state[1] - c.a1 * y;
    state[1] = c.b2 * x + state[2] - c.a2 * y;
    state[2] = c.b3 * x - c.a3 * y;
    return y;
}

template <size_t N>
void VantreClearStates(float (&states)[N])
{
    std::fill(states, states + N, 0.0f);
}

} // namespace

const std::vector<float>& FlangerVantreLite::SweepSyncedTimes()
{
    return BucketSweepNoteLengths();
}

FlangerVantreLite::FlangerVantreLite()
    : ModuleContainer("FlangerVantreLite", kInputCount, 2, std::piecewise_construct, std::forward_as_tuple("LFO", 0u))
{
    const int32_t linear = MappingTools::kCodeLinear;
    const int32_t exponential = MappingTools::kCodeExp;
    AddParameter(VantreContinuous("MixWet", exponential, 0.0f, 1.0f, -1.87f));
    AddParameter(VantreContinuous("Regen", exponential, 0.0f, 1.0f, 2.0f));
    AddParameter(VantreContinuous("AutoRateUnSync", exponential, 0.016835f, 5.0f, 6.0f));
    AddParameter(ModuleParam::InitStepped("AutoRateSync", 28, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("AutoSync"));
    AddParameter(VantreContinuous("AutoDepth", linear, 0.0f, kTopVoltage, 1.0f));
    AddParameter(VantreContinuous("ManualRange", linear, 0.0f, 5.264f, 1.0f));
    AddParameter(ModuleParam::InitStepped("ReverseMod", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("Stereo Input Mix", 2, 0.0f, 1.0f));

    SetParameterContinuous(LFO::kRateUnSynced, linear, false, 0.0f, 10.0f, 1.0f, 0.5f);
    SetParameterPlainValue(LFO::kStereoSpread, 0.0f);
    SetParameterPlainValue(LFO::kWaveform, 1.0f);
    SetParameterPlainValue(LFO::kRateUnSynced, 0.5f);
    SetParameterPlainValue(LFO::kStereo, 1.0f);
    GetLfo().SetSyncedRates(SweepSyncedTimes(), {});

    SetParameterPlainValue(kMixWet, 0.0f);
    SetParameterPlainValue(kRegen, 0.0f);
    SetParameterPlainValue(kAutoRateUnSync, 0.016835f);
    SetParameterPlainValue(kAutoRateSync, 0.0f);
    SetParameterPlainValue(kAutoDepth, 0.0f);
    SetParameterPlainValue(kManualRange, 0.0f);
    SetParameterPlainValue(kReverseMod, 0.0f);
    SetParameterPlainValue(kStereoInputMix, 0.0f);
}

void FlangerVantreLite::ComputeCoefficients()
{
    const double f = mSampleRate;
    const auto highpass = [f](double constant) {
        const double k = f * constant;
        const double g = 1.0 / static_cast<double>(static_cast<float>(k + 1.0));
        return OnePole { static_cast<float>(k * g), static_cast<float>(-k * g), static_cast<float>((1.0 - k) * g) };
    };
    mBlocker = highpass(0.04390481114387512);
    mSlowBlocker = highpass(0.6366197466850281);
    mFeedbackHigh = highpass(0.0008376575424335897);
    mFeedbackLowCut = highpass(0.028937261551618576);
    const double k = f * 4.188287857687101e-05;
    mFeedbackLowpass = OnePole { static_cast<float>(1.0 / (1.0 + k)), static_cast<float>(1.0 / (1.0 + k)),
        static_cast<float>((1.0 - k) / (1.0 + k)) };

    const double k1 = VantrePrewarpConstant(12000.0, f);
    const double w = 20119711744.0;
    const double damping = 283687.9375;
    const double d = k1 * k1 + damping * k1 + w;
    mInputLowpass = Biquad { static_cast<float>(w / d), static_cast<float>(2.0 * w / d), static_cast<float>(w / d),
        static_cast<float>((2.0 * w - 2.0 * k1 * k1) / d), static_cast<float>((w - damping * k1 + k1 * k1) / d) };

    const auto thirdOrder = [](double kk, double g, double p, double q, double r) {
        const double k2 = kk * kk;
        const double k3 = k2 * kk;
        const double a0 = 1.0 + p * kk + q * k2 + r * k3;
        return ThirdOrder { static_cast<float>(g / a0), static_cast<float>(3.0 * g / a0), static_cast<float>(3.0 * g / a0),
            static_cast<float>(g / a0), static_cast<float>((3.0 + p * kk - q * k2 - 3.0 * r * k3) / a0),
            static_cast<float>((3.0 - p * kk - q * k2 + 3.0 * r * k3) / a0),
            static_cast<float>((1.0 - p * kk + q * k2 - r * k3) / a0) };
    };
    mReconstruction1 = thirdOrder(VantrePrewarpConstant(14000.0, f), -1.000431052565412, 9.462594457946725e-06,
        9.471978209345218e-11, 2.818488562251638e-16);
    mReconstruction2 = thirdOrder(k1, -1.000269465427823, 2.147780311111264e-05, 2.866020602968163e-10,
        1.349645547014801e-15);
}

void FlangerVantreLite::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = dsp::UsableSampleRate(sampleRate);
    mStride = static_cast<uint32_t>(LaneStride(std::max(maxBlockSize, 1u)));
    mWork.AssignZeros(static_cast<size_t>(kVantreBufferCount) * mStride);
    ComputeCoefficients();
    for (Channel& channel : mChannels)
    {
        VantreClearStates(channel.inputState);
        VantreClearStates(channel.reconstruction1);
        VantreClearStates(channel.reconstruction2);
    }
    mDryWetSmoother.mSampleRate = mSampleRate;
    mDryWetSmoother.SetInterpSteps(std::max(maxBlockSize, 1u));
    mDryWetSmoother.UpdateCoefficients();
    for (SmootherSRL* smoother : { &mVoltageSmoothers[0], &mVoltageSmoothers[1], &mStereoMixSmoother })
    {
        smoother->mSampleRate = mSampleRate;
        smoother->mSamplesPerUpdate = 1;
        smoother->mRange = 1.0f;
        smoother->UpdateCoefficients();
    }
    mGainsFlat = false;
}

void FlangerVantreLite::ResetState(bool)
{
    for (Channel& channel : mChannels)
        channel = Channel {};
    mStereoMixSmoother.SetValue(Own(kStereoInputMix));
    mDryWetSmoother.SetValue(Own(kMixWet));
    mGainsFlat = false;
}

void FlangerVantreLite::ApplySweepSettings()
{
    if (mParams[kAutoSync - kMixWet].GetNormalizedValue() >= 0.5f)
    {
        SetParameterValue(LFO::kMidiSync, 1.0f);
        SetParameterPlainValue(LFO::kRateSynced, Own(kAutoRateSync));
    }
    else
    {
        SetParameterValue(LFO::kMidiSync, 0.0f);
        SetParameterPlainValue(LFO::kRateUnSynced, Own(kAutoRateUnSync));
    }
    mDepth = Own(kAutoDepth);
}

void FlangerVantreLite::RenderDryWet(uint32_t frames)
{
    float* wet = Buffer(kVantreWetRamp);
    float* dry = Buffer(kVantreDryGain);
    const bool moving = !EqualOrUnordered(mDryWetSmoother.mCurrent, mDryWetSmoother.mTarget);
    if (!moving && mGainsFlat && !mJustReset)
        return;
    // A moving ramp covers this block; settled gains fill every frame a later block may read.
    const uint32_t count = moving ? std::min(frames, mStride) : mStride;
    if (moving)
        mDryWetSmoother.FillBlock(wet, count);
    else
        std::fill(wet, wet + count, static_cast<float>(mDryWetSmoother.mTarget));
    for (uint32_t i = 0; i < count; ++i)
    {
        const float rest = 1.0f - wet[i] * wet[i];
        dry[i] = rest < FLT_MIN ? 0.0f : std::sqrt(rest);
    }
    mGainsFlat = !moving;
}

bool FlangerVantreLite::PrepareBlock(BlockSpec& block)
{
    const auto changed = [this](uint32_t index) { return mDirty[index - kMixWet] != 0; };
    if (changed(kAutoRateUnSync) || changed(kAutoDepth) || changed(kAutoSync) || changed(kAutoRateSync))
        ApplySweepSettings();
    mManual = mParams[kManualRange - kMixWet].GetModulatedValue(block, kManualRangeInput);
    mDryWetSmoother.SetTarget(mParams[kMixWet - kMixWet].GetModulatedValue(block, kMixWetInput));
    RenderDryWet(block.frameCount);
    if (changed(kRegen))
        mRegen = Own(kRegen);
    if (changed(kStereoInputMix))
        mStereoMixSmoother.SetTarget(Own(kStereoInputMix));
    return true;
}

void FlangerVantreLite::MixInput(const float* left, const float* right, uint32_t frames)
{
    float* dryLeft = Buffer(kVantreDryLeft);
    float* dryRight = Buffer(kVantreDryRight);
    if (EqualOrUnordered(mStereoMixSmoother.mCurrent, mStereoMixSmoother.mTarget))
    {
        if (mStereoMixSmoother.mCurrent <= 0.0f)
        {
            for (uint32_t i = 0; i < frames; ++i)
            {
                dryLeft[i] = left[i] * kVantreInputScale;
                dryRight[i] = right[i] * kVantreInputScale;
            }
        }
        else
        {
            for (uint32_t i = 0; i < frames; ++i)
                dryLeft[i] = dryRight[i] = (left[i] + right[i]) * 0.5f * kVantreInputScale;
        }
    }
    else
    {
        float* m = Buffer(kVantreStereoMixRamp);
        mStereoMixSmoother.FillBlock(m, frames);
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float mono = m[i] * 0.5f * (left[i] + right[i]);
            dryLeft[i] = (mono + (1.0f - m[i]) * left[i]) * kVantreInputScale;
            dryRight[i] = (mono + (1.0f - m[i]) * right[i]) * kVantreInputScale;
        }
    }
    const Biquad& c = mInputLowpass;
    for (uint32_t ch = 0; ch < 2; ++ch)
    {
        const float* in = Buffer(ch == 0 ? kVantreDryLeft : kVantreDryRight);
        float* out = Buffer(ch == 0 ? kVantreBucketLeft : kVantreBucketRight);
        float s1 = mChannels[ch].inputState[0];
        float s2 = mChannels[ch].inputState[1];
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float x = in[i];
            const float y = c.b0 * x + s1;
            s1 = c.b1 * x + s2 - c.a1 * y;
            s2 = c.b2 * x - c.a2 * y;
            out[i] = y;
        }
        mChannels[ch].inputState[0] = s1;
        mChannels[ch].inputState[1] = s2;
    }
}

void FlangerVantreLite::RunLfo(const BlockSpec& block)
{
    RunSweepLfo(GetLfo(), block, 2, Buffer(kVantreLfoLeft), Buffer(kVantreLfoRight));
}

void FlangerVantreLite::ComputeClocks(uint32_t frames)
{
    const uint32_t whole = frames & ~3u;
    for (uint32_t ch = 0; ch < 2; ++ch)
    {
        const float* voltage = Buffer(ch == 0 ? kVantreVoltageLeft : kVantreVoltageRight);
        float* clock = Buffer(ch == 0 ? kVantreClockLeft : kVantreClockRight);
        for (uint32_t i = 0; i < whole; i += 4)
            Store4(clock + i, VantreClockHertz(Load4(voltage + i)));
        if (whole < frames)
        {
            alignas(16) float rest[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            std::copy(voltage + whole, voltage + frames, rest);
            alignas(16) float hertz[4];
            Store4(hertz, VantreClockHertz(Load4(rest)));
            std::copy(hertz, hertz + (frames - whole), clock + whole);
        }
    }
}

void FlangerVantreLite::RunCircuit(Channel& ch, const float* x, const float* clock, float* wet, uint32_t frames) const
{
    constexpr uint32_t mask = kBuckets - 1;
    const float sampleRate = mSampleRate;
    const float regen = mRegen * 1.1809168f;
    float phase = ch.phase;
    float previous = ch.previousInput;
    float h0 = ch.h0, h1 = ch.h1, h2 = ch.h2;
    uint32_t index = ch.index;
    float feedback = ch.feedback;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float hertz = clock[i];
        const float t = std::clamp(24505.58f / hertz - 0.03076599f, 0.0f, 1.0f);
        const float u = -0.56234133f * x[i] + (0.22000003f * t + 0.85f) * regen * feedback;
        const float v = 0.63f * u * (1.0f - 0.0756f * u);

        const float s = hertz / sampleRate;
        const float period = 1.0f / s;
        phase += s;
        while (phase >= 1.0f)
        {
            h2 = h1;
            h1 = h0;
            h0 = ch.line[index];
            // The input as it stood at the tick's instant within the sample.
            ch.line[index] = previous + (v - previous) * ((1.0f - phase) * period + 1.0f);
            index = (index + 1) & mask;
            phase -= 1.0f;
        }

        const float b0 = ch.line[index];
        const float b1 = ch.line[(index + 1) & mask];
        const float b2 = ch.line[(index + 2) & mask];
        const float b3 = ch.line[(index + 3) & mask];
        const float d = phase * period;
        const float e = (1.0f - phase) * period;
        const float past[3] = { h0, h1, h2 };
        const float next[3] = { b1, b2, b3 };
        float y = BucketReconstruct(b0, past, next, d, e, period);
        y = VantreSafeClamp(y, kVantreLowestReading, kVantreHighestReading);
        previous = v;

        const float blocked = mBlocker.b0 * y + ch.blockerState;
        ch.blockerState = mBlocker.b1 * y - mBlocker.a1 * blocked;
        float r = blocked * 2.465f;
        r = VantreRunThirdOrder(mReconstruction1, ch.reconstruction1, r);
        r = VantreRunThirdOrder(mReconstruction2, ch.reconstruction2, r);
        const float o = mSlowBlocker.b0 * r + ch.slowBlockerState;
        ch.slowBlockerState = mSlowBlocker.b1 * r - mSlowBlocker.a1 * o;
        wet[i] = o * 0.6896551f;

        const float high = mFeedbackHigh.b0 * o + ch.feedbackHighState;
        ch.feedbackHighState = mFeedbackHigh.b1 * o - mFeedbackHigh.a1 * high;
        const float lowCut = mFeedbackLowCut.b0 * high + ch.feedbackLowCutState;
        ch.feedbackLowCutState = mFeedbackLowCut.b1 * high - mFeedbackLowCut.a1 * lowCut;
        const float low = mFeedbackLowpass.b0 * lowCut + ch.feedbackLowpassState;
        ch.feedbackLowpassState = mFeedbackLowpass.b1 * lowCut - mFeedbackLowpass.a1 * low;
        feedback = low * 0.52723f;
    }
    ch.phase = phase;
    ch.previousInput = previous;
    ch.h0 = h0;
    ch.h1 = h1;
    ch.h2 = h2;
    ch.index = index;
    ch.feedback = feedback;
}

bool FlangerVantreLite::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    const StereoInputs inputs = StereoInputsOrPassOn(block, mStride);
    if (inputs.left == nullptr)
        return false;
    const ScopedDenormalFlush flushDenormals;
    MixInput(inputs.left, inputs.right, frames);
    RunLfo(block);

    const float top = kTopVoltage - mManual;
    const float halfDepth = mDepth * 0.5f;
    for (uint32_t ch = 0; ch < 2; ++ch)
    {
        const float* lfo = Buffer(ch == 0 ? kVantreLfoLeft : kVantreLfoRight);
        float* voltage = Buffer(ch == 0 ? kVantreVoltageLeft : kVantreVoltageRight);
        for (uint32_t i = 0; i < frames; ++i)
            voltage[i] = top - (lfo[i] + 1.0f) * halfDepth;
        SmootherSRL& slew = mVoltageSmoothers[ch];
        if (mJustReset && frames > 0)
            slew.SetValue(voltage[0]);
        for (uint32_t i = 0; i < frames; ++i)
        {
            slew.SetTarget(voltage[i]);
            voltage[i] = slew.Next();
        }
    }
    if (mParams[kReverseMod - kMixWet].GetNormalizedValue() > 0.5f)
    {
        const float* voltageLeft = Buffer(kVantreVoltageLeft);
        float* voltageRight = Buffer(kVantreVoltageRight);
        for (uint32_t i = 0; i < frames; ++i)
            voltageRight[i] = kTopVoltage - voltageLeft[i];
    }
    ComputeClocks(frames);
    RunCircuit(mChannels[0], Buffer(kVantreBucketLeft), Buffer(kVantreClockLeft), Buffer(kVantreWetLeft), frames);
    RunCircuit(mChannels[1], Buffer(kVantreBucketRight), Buffer(kVantreClockRight), Buffer(kVantreWetRight), frames);

    const float* wetRamp = Buffer(kVantreWetRamp);
    const float* dryGain = Buffer(kVantreDryGain);
    for (uint32_t ch = 0; ch < 2; ++ch)
    {
        float* out = OutputChannel(block, ch);
        if (out == nullptr)
            continue;
        const float* wet = Buffer(ch == 0 ? kVantreWetLeft : kVantreWetRight);
        const float* dry = Buffer(ch == 0 ? kVantreDryLeft : kVantreDryRight);
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = VantreSafeClamp(-1.4579438f * (0.869f * wetRamp[i] * wet[i] - 0.64f * dryGain[i] * dry[i]), -10.0f, 10.0f);
    }
    return true;
}

} // namespace Orvessa::dsp
