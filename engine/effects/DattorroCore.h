#pragma once
// The plate reverberator behind the rack's reverb: a mono input through four diffusing all-passes
// into a figure-eight tank of two coupled halves, read by fourteen taps into two outputs. Every
// length is a design-rate length scaled to the working rate and by a size factor.

#include "engine/effects/DelayLineBase.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

// An all-pass section: its line, its coefficient and its current length.
struct AllPassLine
{
    DelayLineBase<float> mLine;
    float mCoefficient = 0.0f;
    int32_t mLength = 1;
    float mLengthF = 1.0f;
    int32_t mMaxLength = 0;
};

class DattorroCore : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kPredelay = 0,
        kId1,
        kId2,
        kDecay,
        kDd1,
        kDd2,
        kDamping,
        kExcursion,
        kMKFosc,
        kMDFosc,
        kSize,
        kSmoothTimeDelay,
        kFreeze,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kAudioInput = 0,
        kDecayInput,
        kSizeInput,
        kPredelayInput,
        kDampingInput,
        kSizeOffsetInput,
        kInputCount
    };

    // The rate the nominal lengths are given at.
    static constexpr float kDesignRate = 29761.0f;

    // Lines of the tank and the lengths table, in one order: diffusers 1-4, the tank all-passes
    // (modulated 1, plain 1, modulated 2, plain 2), the tank delays (1A, 1B, 2A, 2B).
    enum ELength : uint32_t
    {
        kDiffuser1 = 0,
        kDiffuser2,
        kDiffuser3,
        kDiffuser4,
        kTank1ModAllPass,
        kTank1AllPass,
        kTank2ModAllPass,
        kTank2AllPass,
        kTank1DelayA,
        kTank1DelayB,
        kTank2DelayA,
        kTank2DelayB,
        kLineLengthCount,
        kTapCount = 14,
        kLengthCount = kLineLengthCount + kTapCount
    };

    explicit DattorroCore(std::string name = "");

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    // Current lengths and fractions from the working rate and the smoothed size.
    void UpdateDelayLengths();

    float GetWorkingRate() const { return mSampleRate; }
    float GetSize() const { return mSize; }
    bool IsFrozen() const { return mFreeze; }
    // Integer length of an entry of the lengths table (lines first, then the taps).
    int32_t GetLength(uint32_t entry) const { return mLengths[entry]; }
    int32_t GetPredelayCapacity() const { return mPredelay.GetLength(); }
    // The decay the tank halves pass to each other now.
    float GetSmoothedDecay() const { return static_cast<float>(mDecaySmoother.mCurrent); }

private:
    enum EBuffer : uint32_t
    {
        kDecayBuffer = 0,
        kPredelayBuffer,
        kMod1Buffer,
        kMod2Buffer,
        kPhase1Buffer,
        kPhase2Buffer,
        kZeroBuffer,
        kPredelayedBuffer,
        kDepthBuffer,
        // Where a missing second output is written.
        kDiscardBuffer,
        kBufferCount
    };

    float* Buffer(uint32_t index) { return mScratch.data() + index * mStride; }
    void RunOscillators(uint32_t frames);
    void RunPredelay(const float* in, uint32_t frames);
    template <bool Moving>
    void RunTank(float* out0, float* out1, uint32_t frames, float damping);
    template <bool Moving>
    float ReadAt(const DelayLineBase<float>& line, uint32_t entry) const;
    template <bool Moving>
    float AllPass(AllPassLine& stage, uint32_t entry, float x) const;
    float ModulatedAllPass(AllPassLine& stage, float length, float x) const;

    std::array<float, 2> mDampState {};
    DelayLineBase<float> mPredelay;
    // Indexed by ELength - kTank1DelayA.
    std::array<DelayLineBase<float>, 4> mTankDelays;
    // Indexed by ELength.
    std::array<AllPassLine, 8> mAllPasses;
    std::array<int32_t, kLengthCount> mLengths {};
    std::array<float, kLengthCount> mFractions {};
    float mSampleRate = kDesignRate;
    float mRateRatio = 1.0f;
    float mId1 = 0.0f;
    float mId2 = 0.0f;
    float mDd1 = 0.0f;
    float mDd2 = 0.0f;
    float mExcursion = 0.0f;
    bool mFreeze = false;
    float mSize = 1.0f;
    std::array<float, 2> mLfoIncrement {};
    std::array<float, 2> mLfoPhase { 0.0f, 1.0f };
    // The modulation offsets of the last rendered frame, which a frozen tank holds.
    std::array<float, 2> mLastModulation {};
    SmootherLPF mPredelaySmoother { 0.5 };
    SmootherLPF mDecaySmoother { 0.05 };
    SmootherInterpLPF mSizeSmoother { 0.5 };
    SmootherInterpLPF mDepthSmoother { 0.05 };
    AlignedFloatVector mScratch;
    uint32_t mStride = 0;
    uint32_t mBlockSize = 0;
    float mSizeMin = 0.1f;
    float mSizeMax = 1.9f;
    bool mExcursionSettled = false;
};

} // namespace Orvessa::dsp
