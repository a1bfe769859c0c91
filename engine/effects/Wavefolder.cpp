#include "engine/effects/Wavefolder.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::dsp {

namespace {

constexpr float kFolderAntiAliasEpsilon = 0.0001f;
constexpr float kFolderInputLimit = 998.0f;
constexpr uint32_t kFolderTableSize = 42;

// Make-up gain in dB on a 3 dB grid of drive from -60 dB; the last entry repeats.
constexpr float kFolderSineGainDb[kFolderTableSize] = { 53.754f, 51.7144f, 49.2497f, 46.8803f, 44.0501f, 41.0556f,
    38.0556f, 35.0556f, 32.0556f, 29.0611f, 26.0722f, 23.0723f, 20.0727f, 17.0735f, 14.0755f, 11.0803f, 8.09697f,
    5.12346f, 2.19147f, -0.651196f, -3.29832f, -5.5241f, -7.00587f, -8.0698f, -8.72657f, -8.89905f, -8.89301f,
    -8.68224f, -8.2875f, -7.78439f, -7.23755f, -6.62496f, -5.97009f, -5.27472f, -4.60851f, -3.94233f, -3.27304f,
    -2.58922f, -1.8807f, -1.14916f, -0.408865f, -0.408865f };
constexpr float kFolderTriangleGainDb[kFolderTableSize] = { 54.0938f, 54.0938f, 52.4422f, 50.0216f, 47.6875f,
    44.9617f, 41.9725f, 38.978f, 35.978f, 32.978f, 29.9835f, 26.989f, 23.9945f, 20.9945f, 17.9945f, 14.9945f,
    11.9945f, 9.0f, 6.0f, 3.0f, 0.0f, -2.90761f, -4.7683f, -6.04439f, -6.91709f, -7.15648f, -7.16777f, -6.93724f,
    -6.56175f, -6.05787f, -5.47978f, -4.86922f, -4.22489f, -3.52478f, -2.84191f, -2.1825f, -1.51126f, -0.829122f,
    -0.119285f, 0.611195f, 1.35192f, 1.35192f };

float FolderDbToGain(float db)
{
    return std::exp(std::clamp(db * 0.115129255f, -88.37626f, 88.37626f));
}

float FolderControlDbToGain(float db)
{
    return std::exp2(db * 0.1660964f);
}

} // namespace

Wavefolder::Wavefolder()
    : UnitModule("Wavefolder", kInputCount, kOutputCount,
          { "Type", "Wet", "Drive", "OutputGain", "Overload", "Stereo", "Upsmp", "AntiAl", "AutoComp", "eConfFeedbackOn",
              "ConfGainStagingIn", "ConfGainStagingOut" })
{
    SetParameterStepped(kStereo, 2, 0.0f, 1.0f);
    for (uint32_t staging : { kConfGainStagingIn, kConfGainStagingOut })
    {
        SetParameterContinuous(staging, MappingTools::kCodeLinear, false, -60.0f, 60.0f, 1.0f, 0.5f);
        SetParameterPlainValue(staging, 0.0f);
    }
    SetParameterValue(kUpsmp, 1.0f);
    SetParameterValue(kAntiAl, 1.0f);
    SetParameterValue(kAutoComp, 0.0f);
    SetParameterValue(kConfFeedbackOn, 0.0f);
}

float Wavefolder::SineFold(float x) noexcept
{
    return std::sin(1.5707964f * x);
}

float Wavefolder::TriangleFold(float x) noexcept
{
    const float g = std::floor(0.5f * x + 0.5f);
    const bool odd = std::fmod(g, 2.0f) != 0.0f;
    return odd ? 2.0f * g - x : x - 2.0f * g;
}

double Wavefolder::TriangleIntegral(double x) noexcept
{
    const double g = std::floor(0.5 * x + 0.5);
    const double k = std::fabs(g);
    const bool odd = std::fmod(k, 2.0) != 0.0;
    // The integral up to the fold at 2g - 1 (sign of g aside), then the segment's own part.
    const double base = odd ? 1.0 - 2.0 * k * k : 2.0 * k * k;
    return odd ? base + (2.0 * g - 0.5 * x) * x : base + (0.5 * x - 2.0 * g) * x;
}

float Wavefolder::AntiAliasedTriangle(float a, float b) noexcept
{
    a = std::clamp(a, -kFolderInputLimit, kFolderInputLimit);
    b = std::clamp(b, -kFolderInputLimit, kFolderInputLimit);
    if (std::fabs(a - b) <= kFolderAntiAliasEpsilon)
        return TriangleFold(0.5f * (a + b));
    const double da = a;
    const double db = b;
    return static_cast<float>((TriangleIntegral(da) - TriangleIntegral(db)) / (da - db));
}

float Wavefolder::AutoGainDb(float driveDb, bool sine) noexcept
{
    const float* table = sine ? kFolderSineGainDb : kFolderTriangleGainDb;
    float a = driveDb * 0.33333334f + 20.0f;
    // A NaN drive reads the first entry rather than an undefined index.
    a = a >= 0.0f ? std::min(a, static_cast<float>(kFolderTableSize - 1)) : 0.0f;
    const uint32_t i = std::min(static_cast<uint32_t>(a), kFolderTableSize - 2);
    return table[i] + (table[i + 1] - table[i]) * (a - static_cast<float>(i));
}

void Wavefolder::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    const float rate = dsp::UsableSampleRate(sampleRate);
    mMaxFrames = maxBlockSize;
    mStride = static_cast<uint32_t>(LaneStride(maxBlockSize));
    mWork.AssignZeros(static_cast<size_t>(kBufferCount) * mStride);
    for (SmootherInterpLPF* smoother : { &mDriveSmoother, &mWetSmoother })
    {
        smoother->mSampleRate = rate;
        smoother->mSamplesPerUpdate = 1;
        smoother->SetInterpSteps(maxBlockSize);
        smoother->UpdateCoefficients();
    }
    mOutputGainSmoother.mSampleRate = rate;
    mOutputGainSmoother.mSamplesPerUpdate = 1;
    mOutputGainSmoother.UpdateCoefficients();
    // With no block length there is nothing to hold over, and nothing to divide by.
    mHoldBlocks = maxBlockSize == 0 ? 0 : static_cast<uint32_t>(0.05f * rate) / maxBlockSize;
    mInverseMaxFrames = maxBlockSize == 0 ? 1.0f : 1.0f / static_cast<float>(maxBlockSize);
}

void Wavefolder::ClearChannels()
{
    mChannelState = {};
}

void Wavefolder::ResetState(bool)
{
    mOverloaded = false;
    mBlockCounter = 0;
    ClearChannels();
    SetParameterValue(kOverload, 0.0f);
}

bool Wavefolder::PrepareBlock(BlockSpec& block)
{
    if (mJustReset)
    {
        const float drive = mParams[kDrive].GetModulatedValue(block, kDriveInput) + mParams[kConfGainStagingIn].GetPlainValue();
        mDriveSmoother.SetValue(drive);
        mWetSmoother.SetValue(mParams[kWet].GetModulatedValue(block, kWetInput));
        mOutputGainSmoother.SetValue(
            FolderControlDbToGain(mParams[kOutputGain].GetPlainValue() + mParams[kConfGainStagingOut].GetPlainValue()));
        mAutoGain = FolderDbToGain(AutoGainDb(drive, !(mParams[kType].GetPlainValue() >= 0.5f)));
    }
    if (mAnyDirty)
    {
        if (mDirty[kType])
            mSineCurve = !(mParams[kType].GetPlainValue() >= 0.5f);
        if (mDirty[kStereo])
        {
            mChannels = std::min(static_cast<uint32_t>(std::max(mParams[kStereo].GetPlainValue(), 0.0f)), 1u) + 1;
            ClearChannels();
        }
        if (mDirty[kUpsmp])
            mOversampling = mParams[kUpsmp].GetPlainValue() >= 0.5f;
        if (mDirty[kAntiAl])
            mAntiAliasing = mParams[kAntiAl].GetPlainValue() >= 0.5f;
        if (mDirty[kAutoComp])
            mAutoGainOn = mParams[kAutoComp].GetNormalizedValue() > 0.5f;
        if (mDirty[kConfFeedbackOn])
            mFeedbackOn = mParams[kConfFeedbackOn].GetNormalizedValue() > 0.5f;
        if (mDirty[kConfGainStagingIn])
            mStagingIn = mParams[kConfGainStagingIn].GetPlainValue();
        if (mDirty[kConfGainStagingOut])
            mStagingOut = mParams[kConfGainStagingOut].GetPlainValue();
    }

    const uint32_t frames = block.frameCount;
    if (frames > mStride)
        return true;
    mDriveSmoother.SetTarget(mParams[kDrive].GetModulatedValue(block, kDriveInput) + mStagingIn);
    mDriveSmoother.FillBlock(Buffer(kDriveBuffer), frames);
    mOutputGainSmoother.SetTarget(FolderControlDbToGain(mParams[kOutputGain].GetPlainValue() + mStagingOut));
    float* outputGain = Buffer(kOutputGainBuffer);
    for (uint32_t k = 0; k < frames; ++k)
        outputGain[k] = mOutputGainSmoother.Next();
    mWetSmoother.SetTarget(mParams[kWet].GetModulatedValue(block, kWetInput));
    mWetSmoother.FillBlock(Buffer(kWetBuffer), frames);
    return true;
}

float Wavefolder::Fold(float x, float previous) const
{
    if (mSineCurve)
        return SineFold(x);
    return mAntiAliasing ? AntiAliasedTriangle(x, previous) : TriangleFold(x);
}

void Wavefolder::RenderAutoGain(uint32_t frames)
{
    float* gain = Buffer(kAutoGainBuffer);
    if (!mAutoGainOn || frames == 0)
    {
        std::fill(gain, gain + frames, 1.0f);
        return;
    }
    const float target = FolderDbToGain(AutoGainDb(Buffer(kDriveBuffer)[frames - 1], mSineCurve));
    const float step = (target - mAutoGain) * mInverseMaxFrames;
    for (uint32_t k = 0; k < frames; ++k)
        gain[k] = mAutoGain + static_cast<float>(k + 1) * step;
    mAutoGain = gain[frames - 1];
}

bool Wavefolder::ProcessBlock(BlockSpec& block)
{
    const StereoInputs inputs = StereoInputsOrPassOn(block, mStride);
    if (inputs.left == nullptr)
        return true;
    const ScopedDenormalFlush flushDenormals;
    const uint32_t frames = block.frameCount;

    if (mBlockCounter >= mHoldBlocks)
    {
        mOverloaded = false;
        mBlockCounter = 0;
    }
    else
    {
        ++mBlockCounter;
    }
    RenderAutoGain(frames);
    float* drive = Buffer(kDriveBuffer);
    float* root = Buffer(kDriveRootBuffer);
    float* rootInverse = Buffer(kDriveRootInverseBuffer);
    for (uint32_t k = 0; k < frames; ++k)
    {
        drive[k] = FolderDbToGain(drive[k]);
        root[k] = std::exp(0.25f * std::log(drive[k]));
        rootInverse[k] = 1.0f / root[k];
    }
    const float* wet = Buffer(kWetBuffer);
    const float* outputGain = Buffer(kOutputGainBuffer);
    const float* autoGain = Buffer(kAutoGainBuffer);
    float* driven = Buffer(kDrivenBuffer);

    for (uint32_t c = 0; c < mChannels; ++c)
    {
        float* out = OutputChannel(block, c);
        if (out == nullptr)
            continue;
        const float* in = c == 0 ? inputs.left : inputs.right;
        for (uint32_t k = 0; k < frames; ++k)
            driven[k] = drive[k] * in[k] * root[k];
        if (mFeedbackOn)
        {
            // A return the owner does not connect is silence.
            if (const float* back = InputChannel(block, kLeftReturn + c))
                for (uint32_t k = 0; k < frames; ++k)
                    driven[k] += back[k];
        }
        float* send = mFeedbackOn ? OutputChannel(block, kLeftSend + c) : nullptr;
        OversampledShaperChannel& state = mChannelState[c];
        bool hot = false;
        for (uint32_t k = 0; k < frames; ++k)
        {
            const float x = driven[k];
            float y;
            if (!mOversampling)
            {
                y = Fold(x, state.previous);
                hot = hot || std::fabs(x) > 1.0f;
                state.previous = x;
            }
            else
            {
                y = state.Run(x, [&](float value, float previous) {
                    hot = hot || std::fabs(value) > 1.0f;
                    return Fold(value, previous);
                });
            }
            if (send != nullptr)
                send[k] = y;
            out[k] = wet[k] * outputGain[k] * rootInverse[k] * autoGain[k] * y + (1.0f - wet[k]) * in[k];
        }
        mOverloaded = mOverloaded || hot;
    }
    SetParameterValue(kOverload, mOverloaded ? 1.0f : 0.0f);
    return true;
}

} // namespace Orvessa::dsp
