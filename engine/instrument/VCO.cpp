#include "engine/instrument/VCO.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

namespace Orvessa::Processor {

namespace {

using dsp::ModuleParam;
namespace Mapping = MappingTools;

std::vector<ModuleParam> MakeParameters()
{
    std::vector<ModuleParam> params;
    params.reserve(VCO::kParamCount);
    params.push_back(ModuleParam::InitContinuous("Freq", Mapping::kCodeLinear, false, 0.01f, 40000.0f, 1.0f, 0.0f));
    params.push_back(ModuleParam::InitStepped("GenerateOutput", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitLinear("PWM"));
    params.push_back(ModuleParam::InitContinuous("PW", Mapping::kCodeX, false, 0.0f, 1.0f, 1.5f, 0.0f));
    params.push_back(ModuleParam::InitStepped("SquareOn", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("TriOn", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("SawOn", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitContinuous("NoiseLevel", Mapping::kCodeLinear, false, 0.0f, 1.0f, 1.0f, 0.0f));
    for (const char* spread : { "__PitchDisp", "__PWDisp", "__SineDisp", "__PWMDisp" })
        params.push_back(ModuleParam::InitContinuous(spread, Mapping::kCodeLinear, false, -1.0f, 1.0f, 1.0f, 0.0f));
    params.push_back(ModuleParam::InitContinuous("PitchDispAmt", Mapping::kCodeExp, false, 0.0f, 1.0f, 4.74f, 0.0f));
    params.push_back(ModuleParam::InitLinear("PWDispAmt"));
    params.push_back(ModuleParam::InitLinear("SineDispAmt"));
    params.push_back(ModuleParam::InitLinear("ModDispAmt"));
    return params;
}

// First sample of a once-per-block input; an absent or inactive channel contributes nothing.
float FirstSample(const BlockSpec& block, uint32_t input) noexcept
{
    if (input >= block.inputCount || block.inputs == nullptr)
        return 0.0f;
    const float* channel = block.inputs[input];
    if (channel == nullptr || channel[-1] == 0.0f)
        return 0.0f;
    return channel[0];
}

// A per-sample input, or null when the block does not carry it.
const float* SampleInput(const BlockSpec& block, uint32_t input) noexcept
{
    if (input >= block.inputCount || block.inputs == nullptr)
        return nullptr;
    return block.inputs[input];
}

// Correction kernels over a distance x in oversampled samples, 0 <= x < 2: the residuals of a
// step, a ramp and an impulse rendered through a cubic B-spline. The fractions are the single-
// precision values the model was tuned with.
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;
constexpr float kFourThirds = 4.0f / 3.0f;
constexpr float kSixth = 1.0f / 6.0f;
constexpr float kTwentieth = 1.0f / 20.0f;
constexpr float kSixtieth = 1.0f / 60.0f;
constexpr float kSevenFifteenths = 7.0f / 15.0f;

inline float StepKernel(float x) noexcept
{
    if (x < 1.0f)
    {
        const float x3 = x * x * x;
        return x3 * x * 0.25f - x3 * kTwoThirds + x * kFourThirds - 1.0f;
    }
    const float t = 2.0f - x;
    const float t2 = t * t;
    return -(t2 * t2 * 0.25f) * kThird;
}

inline float RampKernel(float x) noexcept
{
    if (x < 1.0f)
    {
        const float x2 = x * x;
        const float x4 = x2 * x2;
        return x4 * x * kTwentieth - x4 * kSixth + x2 * kTwoThirds - x + kSevenFifteenths;
    }
    const float t = 2.0f - x;
    const float t2 = t * t;
    return t2 * t2 * t * kSixtieth;
}

inline float ImpulseKernel(float x) noexcept
{
    if (x < 1.0f)
        return kTwoThirds - x * x + x * x * x * 0.5f;
    const float t = 2.0f - x;
    return t * t * t * kSixth;
}

// The triangle shaper and its antiderivative.
inline float TriangleAntiderivative(float e) noexcept
{
    return (((((-0.0022707065f * e - 0.001065461f) * e + 0.0063515133f) * e + 0.00021406134f) * e + 0.49056166f) * e
               + 0.035635427f)
        * e;
}

inline float TriangleShaper(float e) noexcept
{
    return ((((-0.013624239f * e - 0.005327305f) * e + 0.025406053f) * e + 0.000642184f) * e + 0.9811233f) * e
        + 0.035635427f;
}

// The sine shaper and its antiderivative.
inline float SineAntiderivative(float v) noexcept
{
    return (((((0.004730335f * v + 0.0007831105f) * v - 0.08091764f) * v - 0.0013363273f) * v + 0.8078095f) * v
               - 0.004137259f)
        * v;
}

inline float SineShaper(float v) noexcept
{
    return ((((0.028382009f * v + 0.0039155525f) * v - 0.32367057f) * v - 0.004008982f) * v + 1.615619f) * v
        - 0.004137259f;
}

// Where the two slopes of the triangle core meet, in cycles.
constexpr float kTrianglePeak = 0.5182394f;

} // namespace

VCO::VCO()
    : UnitModule("", kInputCount, kOutputCount, MakeParameters())
{
}

void VCO::PrepareToPlay(uint32_t /*maxBlockSize*/, float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
    {
        // No usable rate: the oscillator stays unprepared and renders silence.
        mSampleRate = 0.0f;
        return;
    }
    mFactor = OversamplingLowpass::FactorForSampleRate(sampleRate);
    mFactorF = static_cast<float>(mFactor);
    if (mFactor != 1)
        mDecimationSet = OversamplingLowpass::SetForFactor(mFactor);
    const float rate = mFactorF * sampleRate;
    mPeriod = 1.0f / rate;
    mSpikeGain = std::sqrt(rate) * 0.0027110884f;
    mPwmSmoothing = 0.005f * rate / (1.0f + 0.005f * rate);
    mSampleRate = sampleRate;
}

void VCO::ResetState(bool /*flag*/)
{
    mSmoothedPwm = 0.0f;
    mSinePrevInput = 0.0f;
    mTriPrevAntiderivative = 0.0f;
    mTriPrevInput = 0.0f;
    mSinePrevAntiderivative = 0.0f;
    mDecimation[0].Clear();
    mDecimation[1].Clear();
}

bool VCO::PrepareBlock(BlockSpec& /*block*/)
{
    return true;
}

void VCO::SetPhase(float phase) noexcept
{
    float wrapped = phase - std::floor(phase);
    // Rounding can land on 1 itself, and NaN or infinity has no position at all.
    if (!(wrapped >= 0.0f && wrapped < 1.0f))
        wrapped = 0.0f;
    mPhase = wrapped;
}

bool VCO::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    float* out0 = block.outputCount > 0 && block.outputs != nullptr ? block.outputs[0] : nullptr;
    float* out1 = block.outputCount > 1 && block.outputs != nullptr ? block.outputs[1] : nullptr;
    const auto writeSilence = [&] {
        for (uint32_t i = 0; i < frames; ++i)
        {
            if (out0 != nullptr)
                out0[i] = 0.0f;
            if (out1 != nullptr)
                out1[i] = 0.0f;
        }
    };
    if (mSampleRate <= 0.0f)
    {
        writeSilence();
        return true;
    }

    // Frequency, limited after all modulation (NaN counts as 0 Hz).
    float f = mParams[kFreq].GetPlainValue()
        * std::exp2(4.0f * (FirstSample(block, kInPitch1) + FirstSample(block, kInPitch2)))
        * (1.0f + 0.1f * mParams[kPitchDisp].GetPlainValue() * mParams[kPitchDispAmt].GetPlainValue());
    if (!(f > 0.0f))
        f = 0.0f;
    else if (f >= 20000.0f)
        f = 20000.0f;

    // Increment per oversampled sample, in cycles. One too small for its reciprocal to exist
    // cannot move the phase anyway and counts as 0 Hz.
    float delta = f * mPeriod;
    if (delta < FLT_MIN)
        delta = 0.0f;
    const float inverse = delta > 0.0f ? 1.0f / delta : 0.0f;
    const float window = 2.0f * delta;

    if (mParams[kGenerateOutput].GetPlainValue() < 0.5f)
    {
        // Free-running even while silent.
        const float advance = delta * mFactorF;
        for (uint32_t i = 0; i < frames; ++i)
        {
            mPhase += advance;
            while (mPhase >= 1.0f)
                mPhase -= 1.0f;
        }
        writeSilence();
        mSinePrevInput = 0.0f;
        mSinePrevAntiderivative = 0.0f;
        return true;
    }

    // Block constants.
    const float k1 = f * 0.00003f; // the 30 us reset interval, in cycles
    const float k2 = 1.0f - k1;
    const float square = mParams[kSquareOn].GetPlainValue() > 0.5f ? 1.0f : 0.0f;
    const float triangle = mParams[kTriOn].GetPlainValue() > 0.5f ? 1.0f : 0.0f;
    const float saw = mParams[kSawOn].GetPlainValue() > 0.5f ? 1.0f : 0.0f;
    float noiseLevel = mParams[kNoiseLevel].GetPlainValue() + FirstSample(block, kInNoiseLevel);
    if (!(noiseLevel > 0.0f))
        noiseLevel = 0.0f;
    const float sineA = 0.2f * mParams[kSineDisp].GetPlainValue() * mParams[kSineDispAmt].GetPlainValue();
    const float sineB = 1.7808377f * sineA;

    // Pulse-width terms that do not change within the block.
    const float pwSpread = mParams[kPWDisp].GetPlainValue() * mParams[kPWDispAmt].GetPlainValue();
    const float widthLow = std::fmax(0.48f * (1.0f + pwSpread), 0.01f);
    const float widthHigh = std::fmin(0.9f * (1.0f + pwSpread), 0.99f);
    float depth = mParams[kPWM].GetNormalizedValue() + FirstSample(block, kInPwmDepth);
    depth = depth < 0.0f ? 0.0f : (depth > 1.0f ? 1.0f : depth);
    float depthCurve;
    if (depth < 0.2f)
        depthCurve = 0.04f * mDepthFactor[0] * depth;
    else if (depth < 0.6f)
        depthCurve = (0.31f * depth - 0.062f) * mDepthFactor[1] + 0.04f;
    else if (depth < 0.8f)
        depthCurve = (0.12f * depth - 0.072f) * mDepthFactor[2] + 0.35f;
    else
        depthCurve = (0.22199997f * depth - 0.17759998f) * mDepthFactor[3] + 0.47f;
    const float modSpread = 1.0f + mParams[kPWMDisp].GetPlainValue() * mParams[kModDispAmt].GetPlainValue();
    const float pulseOffset =
        (FirstSample(block, kInPulseWidth2) + FirstSample(block, kInPulseWidth1)) * mPulseWidthScale;
    float width = mParams[kPW].GetPlainValue() * mPulseWidthScale + 0.48f;
    if (width < widthLow)
        width = widthLow;
    if (width > widthHigh)
        width = widthHigh;
    const float thresholdLow = std::fmax(0.05f * modSpread, 0.01f);
    const float thresholdHigh = std::fmin(0.94f * modSpread, 0.99f);
    const float thresholdBase = width + 0.5f * pwSpread;
    const bool highFrequencyTriangle = k1 >= kTrianglePeak;

    const float* noise = SampleInput(block, kInNoise);
    const float* pwmSignal = SampleInput(block, kInPwmSignal);

    for (uint32_t i = 0; i < frames; ++i)
    {
        const float m = (pulseOffset + depthCurve * (pwmSignal != nullptr ? pwmSignal[i] : 0.0f)) * modSpread;
        float y0 = 0.0f;
        float y1 = 0.0f;
        for (int32_t sub = 0; sub < mFactor; ++sub)
        {
            float phase = mPhase + delta;
            while (phase >= 1.0f)
                phase -= 1.0f;
            mPhase = phase;

            mSmoothedPwm = m + mPwmSmoothing * (mSmoothedPwm - m);
            float threshold = thresholdBase + mSmoothedPwm;
            if (threshold < thresholdLow)
                threshold = thresholdLow;
            if (threshold > thresholdHigh)
                threshold = thresholdHigh;

            const float delayed = phase >= k1 ? phase - k1 : phase + k2;
            float pulsePhase = phase - threshold;
            if (phase < threshold)
                pulsePhase += 1.0f;

            // Corrections around each event within two oversampled samples of it.
            float sa = 0.0f, qa = 0.0f, sb = 0.0f, qb = 0.0f;
            if (phase < window)
            {
                sa = StepKernel(inverse * phase);
                qa = RampKernel(inverse * phase);
            }
            if (1.0f - phase < window)
            {
                sb = StepKernel(inverse * (1.0f - phase));
                qb = RampKernel(inverse * (1.0f - phase));
            }
            float sc = 0.0f, bc = 0.0f, qc = 0.0f, sd = 0.0f, bd = 0.0f, qd = 0.0f;
            if (delayed < window)
            {
                sc = StepKernel(inverse * delayed);
                bc = ImpulseKernel(inverse * delayed);
                qc = RampKernel(inverse * delayed);
            }
            if (1.0f - delayed < window)
            {
                sd = StepKernel(inverse * (1.0f - delayed));
                bd = ImpulseKernel(inverse * (1.0f - delayed));
                qd = RampKernel(inverse * (1.0f - delayed));
            }
            const float se = 1.0f - pulsePhase < window ? StepKernel(inverse * (1.0f - pulsePhase)) : 0.0f;
            const float sf = pulsePhase < window ? StepKernel(inverse * pulsePhase) : 0.0f;

            const float core = phase < k1 ? -1.5239133f : 3.0961366f * phase - 1.1368963f;
            const float tau =
                std::fmax(std::fmin(2.2609115f * core + 0.72353685f, -2.3517177f * core + 2.8806033f), -1.7588559f);

            const float sw = sb - sa; // the falling step at the wrap
            const float sr = sc - sd; // the rising step at the end of the reset interval
            const float rk = (qc + qd - qa - qb) * delta;

            float e;
            if (highFrequencyTriangle)
            {
                e = tau + 0.015939752f * (sr + sw) + 3.6406193f * (sr * k2 - rk);
            }
            else
            {
                float peakPhase = phase - kTrianglePeak;
                if (phase < kTrianglePeak)
                    peakPhase += 1.0f;
                const float qp = peakPhase < window ? RampKernel(inverse * peakPhase) : 0.0f;
                const float qq = 1.0f - peakPhase < window ? RampKernel(inverse * (1.0f - peakPhase)) : 0.0f;
                e = tau + 3.500045f * (0.004554156f * sw + rk + sr * (k1 - 0.01257539f))
                    + 7.1406646f * delta * (qa + qb - qp - qq);
            }

            // First-order antiderivative anti-aliasing, with the plain shaper when the input
            // barely moved.
            const float triAntiderivative = TriangleAntiderivative(e);
            const float triStep = e - mTriPrevInput;
            const float yt = triStep * triStep >= 1e-8f
                ? (triAntiderivative - mTriPrevAntiderivative) / triStep
                : TriangleShaper(e);
            mTriPrevInput = e;
            mTriPrevAntiderivative = triAntiderivative;

            const float v = yt - sineA * yt + sineB;
            const float sineAntiderivative = SineAntiderivative(v);
            const float sineStep = v - mSinePrevInput;
            const float ys = sineStep * sineStep >= 1e-8f
                ? (sineAntiderivative - mSinePrevAntiderivative) / sineStep
                : SineShaper(v);
            mSinePrevInput = v;
            mSinePrevAntiderivative = sineAntiderivative;

            const float spike = (bc + bd) * mSpikeGain;
            const float level = phase < threshold ? -1.65f : 1.54f;
            const float sub0 = triangle * (yt + spike) + square * (level + 1.595f * (sw - se + sf))
                + saw * (core + 1.5480683f * (rk + (sr + sw) * (k1 + 0.125f) + k2 * sw));
            const float sub1 = 0.09f * spike + ys;

            if (mFactor == 1)
            {
                y0 = sub0;
                y1 = sub1;
            }
            else
            {
                y0 = OversamplingLowpass::Process(mDecimation[0], *mDecimationSet, sub0);
                y1 = OversamplingLowpass::Process(mDecimation[1], *mDecimationSet, sub1);
            }
        }
        if (mFactor != 1)
        {
            mDecimation[0].FlushTiny();
            mDecimation[1].FlushTiny();
        }

        const float noiseSample = noise != nullptr ? noise[i] : 0.0f;
        if (out0 != nullptr)
            out0[i] = -(noiseSample * noiseLevel + y0);
        if (out1 != nullptr)
            out1[i] = -y1;
    }
    return true;
}

} // namespace Orvessa::Processor
