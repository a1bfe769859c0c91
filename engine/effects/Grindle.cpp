#include "engine/effects/Grindle.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::dsp {

namespace {

// 1/(n Vt) and 2 n Vt of the diode pair.
constexpr float kGrindleInverseThermal = 22.071781f;
constexpr float kGrindleTwiceThermal = 0.09061344f;

enum EToneCoefficient : uint32_t
{
    kToneA0 = 0,
    kToneB0,
    kToneB1,
    kToneB2,
    kToneA1,
    kToneA2
};

} // namespace

Grindle::Grindle()
    : UnitModule("Grindle", kInputCount, 2, { "DryWet", "Drive", "Tone", "Level", "Stereo", "InGainCompensated", "ClippingLED" })
{
    SetParameterValue(kStereo, 1.0f);
    SetParameterContinuous(kInGainCompensated, MappingTools::kCodeLinear, false, -40.0f, 40.0f, 1.0f, 0.5f);
    SetParameterPlainValue(kInGainCompensated, 0.0f);
}

float Grindle::WrightOmega(float x) noexcept
{
    if (x < -7.0f)
        return 0.0f;
    if (x <= 0.0f)
        return ((((-1.7108663e-5f * x + 1.16507035e-4f) * x + 0.008224752f) * x + 0.08612126f) * x + 0.36189625f) * x
            + 0.56714326f;
    if (x <= 20.0f)
        return ((((-1.6799623e-6f * x + 1.4539552e-4f) * x - 0.004629406f) * x + 0.07086761f) * x + 0.36189625f) * x
            + 0.56714326f;
    return x - std::log(x);
}

void Grindle::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    const float fs = dsp::UsableSampleRate(sampleRate);
    const float period = 1.0f / fs;
    const float c = 0.027594f * fs;
    mHighPassB0 = 0.02754f * fs / (1.0f + c);
    mHighPassA1 = (1.0f - c) / (1.0f + c);

    // Port resistances T/(2C) of 1 uF, 47 nF and 51 pF.
    const float r1 = period * 500000.0f;
    mGamma1 = r1 / (10000.0f + r1);
    const float r2 = period * 10638298.0f;
    mGamma2 = 2.0f * r2 / (4700.0f + r2);
    mH2 = 0.5f / r2;
    mR3 = period / (2.0f * 51e-12f);

    const double f = fs;
    const double k = 2.0 * f;
    const double k2 = k * k;
    mTonePolynomials[kToneA0] = { static_cast<float>(11000.0 + (0.00021296 * f + 4.9324) * k),
        static_cast<float>((0.0242 * f + 58.3) * k), static_cast<float>(-(60.5 + 0.0242 * f) * k) };
    mTonePolynomials[kToneB0] = { static_cast<float>(10000.0 + 0.968 * f), static_cast<float>(114.4 * f),
        static_cast<float>(-110.0 * f) };
    mTonePolynomials[kToneB1] = { 20000.0f, 0.0f, 0.0f };
    mTonePolynomials[kToneB2] = { static_cast<float>(10000.0 - 0.968 * f), static_cast<float>(-114.4 * f),
        static_cast<float>(110.0 * f) };
    mTonePolynomials[kToneA1] = { static_cast<float>(22000.0 - 0.00021296 * k2), static_cast<float>(-0.0242 * k2),
        static_cast<float>(0.0242 * k2) };
    mTonePolynomials[kToneA2] = { static_cast<float>(11000.0 + (0.00021296 * f - 4.9324) * k),
        static_cast<float>((0.0242 * f - 58.3) * k), static_cast<float>((60.5 - 0.0242 * f) * k) };
    ComputeTone(mLastTone < 0.0f ? 0.0f : mLastTone);

    mEnvelopeCoefficient = 1.0f - std::exp(-5.0f / fs);
    for (SmootherLPF* smoother : { &mDryWetSmoother, &mDriveSmoother, &mToneSmoother, &mLevelSmoother })
    {
        smoother->mSampleRate = fs;
        smoother->mSamplesPerUpdate = std::max(maxBlockSize, 1u);
        smoother->UpdateCoefficients();
    }
}

void Grindle::ComputeDrive(float drive)
{
    mRf = 51000.0f + 500000.0f * drive;
    mGamma3 = mRf / (mR3 + mRf);
    const float rd = 0.568f + mGamma3 * mR3;
    mK = 0.5f * mGamma3 * mR3 / rd;
    // 2 Is Rd and ln(Is Rd/(n Vt)) + Is Rd/(n Vt), with Is = 2.52 nA.
    mC0 = 5.04e-9f * rd;
    const float scaled = 5.5620887e-8f * rd;
    mL = std::log(scaled) + scaled;
}

void Grindle::ComputeTone(float tone)
{
    const float inverse = 1.0f / mTonePolynomials[kToneA0].At(tone);
    mToneB0 = mTonePolynomials[kToneB0].At(tone) * inverse;
    mToneB1 = mTonePolynomials[kToneB1].At(tone) * inverse;
    mToneB2 = mTonePolynomials[kToneB2].At(tone) * inverse;
    mToneA1 = mTonePolynomials[kToneA1].At(tone) * inverse;
    mToneA2 = mTonePolynomials[kToneA2].At(tone) * inverse;
    mLastTone = tone;
}

void Grindle::ResetState(bool)
{
    ComputeDrive(0.0f);
    mLastDrive = 0.0f;
    mChannelState = {};
    mEnvelope = 0.0f;
    mLastTone = -1.0f;
    mDryWetSmoother.SetValue(mParams[kDryWet].GetPlainValue());
    mDriveSmoother.SetValue(mParams[kDrive].GetPlainValue());
    mToneSmoother.SetValue(mParams[kTone].GetPlainValue());
    mLevelSmoother.SetValue(mParams[kLevel].GetPlainValue());
    SetParameterValue(kClippingLED, 0.0f);
}

bool Grindle::PrepareBlock(BlockSpec&)
{
    if (mDirty[kStereo])
        mChannels = mParams[kStereo].GetNormalizedValue() >= 0.5f ? 2 : 1;
    if (mDirty[kInGainCompensated])
    {
        mInGain = std::exp2(mParams[kInGainCompensated].GetPlainValue() * 0.1660964f);
        mInGainInverse = 1.0f / mInGain;
    }
    return true;
}

float Grindle::NextControl(SmootherLPF& smoother, uint32_t param, uint32_t input, const BlockSpec& block)
{
    smoother.SetTarget(mParams[param].GetModulatedValue(block, input));
    return smoother.Next();
}

bool Grindle::ProcessBlock(BlockSpec& block)
{
    const StereoInputs inputs = StereoInputsOrPassOn(block, block.frameCount);
    if (inputs.left == nullptr)
        return true;
    const ScopedDenormalFlush flushDenormals;
    const uint32_t frames = block.frameCount;

    const float wet = NextControl(mDryWetSmoother, kDryWet, kDryWetInput, block);
    const float drive = NextControl(mDriveSmoother, kDrive, kDriveInput, block);
    const float tone = NextControl(mToneSmoother, kTone, kToneInput, block);
    const float level = NextControl(mLevelSmoother, kLevel, kLevelInput, block);
    if (drive != mLastDrive)
    {
        ComputeDrive(drive);
        mLastDrive = drive;
    }
    if (tone != mLastTone)
        ComputeTone(tone);
    const float wetGain = wet * 0.9783966f * level * mInGainInverse;
    const float dryGain = 1.0f - wet;
    const float inB0 = mHighPassB0 * mInGain;

    for (uint32_t c = 0; c < mChannels; ++c)
    {
        float* out = OutputChannel(block, c);
        if (out == nullptr)
            continue;
        const float* in = c == 0 ? inputs.left : inputs.right;
        Channel& s = mChannelState[c];
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float x = in[i];
            if (c == 0)
                mEnvelope += (std::fabs(x) - mEnvelope) * mEnvelopeCoefficient;
            const float u = inB0 * x;
            const float h = s.highPass + u;
            s.highPass = -(mHighPassA1 * h + u);

            const float t1 = h + s.waveA;
            const float m = mGamma1 * t1;
            const float t2 = t1 - m;
            s.waveA -= 2.0f * m;
            const float t3 = mGamma2 * (s.waveB + t2);
            s.waveB -= t3;
            const float v = mH2 * t3 * mRf;
            const float w = mGamma3 * (v - s.waveC) - v;
            // The diode pair is odd in w: one branch per sign.
            const float b = w >= 0.0f ? w + mC0 - kGrindleTwiceThermal * WrightOmega(mL + kGrindleInverseThermal * w)
                                      : w - mC0 + kGrindleTwiceThermal * WrightOmega(mL - kGrindleInverseThermal * w);
            const float r = mK * (w - b) - w;
            s.waveC = 2.0f * r - s.waveC;
            const float y = r + t2;

            const float o = mToneB0 * y + s.toneZ1;
            s.toneZ1 = mToneB1 * y + s.toneZ2 - mToneA1 * o;
            s.toneZ2 = mToneB2 * y - mToneA2 * o;
            out[i] = o * wetGain + x * dryGain;
        }
    }
    const float d = mParams[kDrive].GetNormalizedValue();
    SetParameterValue(kClippingLED, std::clamp(3.1565657f * mEnvelope * d - 0.010101011f, 0.0f, 1.0f));
    return true;
}

} // namespace Orvessa::dsp
