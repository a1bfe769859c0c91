#pragma once
// The rack's bit crusher: a reduced sample rate (held samples or linear ramps between them, with
// random jitter of the hold period), an optional anti-aliasing low-pass before the reduction,
// quantisation to a fractional bit depth inside an optional mu-law compander, and a dry/wet mix.

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/UnitModule.h"
#include "engine/framework/XorShift32.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class BitCrusher : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kWet = 0,
        kBitdepth,
        kDownsample,
        kFrequency,
        kStereoBC,
        kAliasing,
        kJitter,
        kJitterRate,
        kJitterMode,
        kMode,
        kScale,
        kConfDownSample,
        kConfAliasing,
        kConfScale,
        kConfFeedbackOn,
        kInGainCompensated,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kWetInput,
        kBitdepthInput,
        kRateInput,
        kJitterInput,
        kAliasingInput,
        kScaleInput,
        kFeedbackLeftInput,
        kFeedbackRightInput,
        kInputCount
    };

    static constexpr uint32_t kOutputCount = 4;
    // The rate "Downsample" divides.
    static constexpr float kReferenceRate = 44100.0f;
    static constexpr float kLowestScale = 0.1f;

    explicit BitCrusher(std::string name = "BitCrusher");

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    // Fixes the jitter generator's state (0 is replaced, as xorshift never leaves it).
    void SeedRandom(uint32_t seed) { mRandom.Seed(seed); }
    uint32_t GetRandomState() const { return mRandom.GetState(); }
    float GetReducedRate() const { return mReducedRate; }
    float GetHoldPeriod(uint32_t channel) const { return mPeriod[channel & 1u]; }
    float GetQuantizerThreshold() const { return mThreshold; }

    // The quantiser alone: levels at odd multiples of 2^-bits, nothing below the dead zone.
    static float Quantize(float y, float halfLevels, float step, float threshold);
    // The compander's fast base-2 logarithm and power.
    static float FastLog2(float z);
    static float FastExpandLog2(float z);
    static float FastPow2(float t);

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    struct Section
    {
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        float m0 = 0.0f, m1 = 0.0f, m2 = 1.0f;
        std::array<float, 2> ic1 {};
        std::array<float, 2> ic2 {};
    };

    float Plain(uint32_t index) { return mParams[index].GetPlainValue(); }
    bool Dirty(uint32_t index) const { return mDirty[index] != 0; }
    void ComputeHoldPeriods();
    void ComputeAntiAliasing();

    uint32_t mChannels = 2;
    float mThreshold = 0.0f;
    float mSampleRate = 48000.0f;
    float mInverseSampleRate = 1.0f / 48000.0f;
    float mDcB0 = 1.0f;
    float mDcA1 = 0.0f;
    std::array<float, 2> mPeriod { 1.0f, 1.0f };
    std::array<float, 2> mInversePeriod { 1.0f, 1.0f };
    float mHalfLevels = 1.0f;
    float mStep = 1.0f;
    float mTwoSteps = 2.0f;
    std::array<float, 2> mDcState {};
    std::array<float, 2> mCounter {};
    std::array<float, 2> mHeld {};
    std::array<float, 2> mIncrement {};
    SmootherInterpLPF mWetSmoother { 0.005 };
    AlignedFloatVector mWet;
    uint32_t mMaxFrames = 0;
    float mReducedRate = 1.0f;
    int32_t mMode = 0;
    float mAliasing = 0.0f;
    std::array<Section, 2> mSections;
    XorShift32 mRandom { XorShift32::ClockSeed() };
    float mJitterOffset = 0.0f;
    float mJitter = 0.0f;
    float mJitterPeriod = 480.0f;
    uint32_t mSamplesSinceJitter = 0;
    float mScale = kLowestScale;
    bool mCompander = false;
    bool mAntiAliasing = false;
    float mLastBitDepth = -1.0f;
    int32_t mDownSampleByFrequency = 0;
    bool mFeedback = false;
    float mInputGain = 1.0f;
    float mOutputGain = 1.0f;
    int32_t mJitterMode = 0;
};

} // namespace Orvessa::dsp
