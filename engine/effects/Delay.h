#pragma once
// The rack's stereo delay: two lines of up to four seconds read at a free or tempo-synced time,
// a feedback path through a high-pass and a low-pass, normal stereo (the right line optionally
// longer) or ping-pong, and the wet/dry law the delays share.

#include "engine/effects/DelayLineBase.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/SmootherSRL.h"
#include "engine/framework/UnitModule.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::dsp {

class Delay : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kDelayTimeMs = 0,
        kFeedback,
        kWet,
        kHPFreq,
        kLPFreq,
        kStereoWidth,
        kStereoWidthPP,
        kStereoMode,
        kMidiSync,
        kRateSyncedType,
        kDelayTimeSynced,
        kDelayFineMs,
        kVibratoMaxAmount,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kWetInput,
        kTimeInput,
        kFeedbackInput,
        kHPFreqInput,
        kLPFreqInput,
        kWidthInput,
        kFineInput,
        kVibratoInput,
        kInputCount
    };

    // Note lengths in whole notes that "DelayTimeSynced" picks from.
    static const std::vector<float>& SyncTable();
    static constexpr float kLongestSeconds = 4.0f;

    explicit Delay(std::string name = "Delay");

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    // The delay the smoother settles on, in samples.
    float GetDelayTarget() const { return static_cast<float>(mDelaySmoother.mTarget); }
    int32_t GetMinimumDelay() const { return mMinDelay; }

private:
    // A second-order section and its state for each channel.
    struct Biquad
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        std::array<std::array<float, 4>, 2> state {};

        float Run(uint32_t channel, float x)
        {
            auto& s = state[channel];
            const float y = b0 * x + b1 * s[0] + b2 * s[1] - a1 * s[2] - a2 * s[3];
            s[1] = s[0];
            s[0] = x;
            s[3] = s[2];
            s[2] = y;
            return y;
        }

        // A state left with only negligible values is cleared, so that a tail ends in zeros.
        void Settle()
        {
            for (auto& s : state)
                if (std::fabs(s[0]) < 1e-25f && std::fabs(s[1]) < 1e-25f && std::fabs(s[2]) < 1e-25f
                    && std::fabs(s[3]) < 1e-25f)
                    s = {};
        }
    };

    enum EBuffer : uint32_t
    {
        kWetGainBuffer = 0,
        kDryGainBuffer,
        kDelayBuffer,
        kWidthBuffer,
        kPingPongWidthBuffer,
        // Silence for a missing right input.
        kZeroBuffer,
        kBufferCount
    };

    float* Buffer(uint32_t index) { return mScratch.data() + index * mStride; }
    // Steps 1-3 of the delay time, in samples; input < 0 leaves the time unmodulated.
    float BaseDelay(const BlockSpec& block, bool modulated);
    void MakeFilter(Biquad& filter, float frequency, bool highPass);

    float mWidthMax = 0.2f;
    Biquad mLowPass;
    Biquad mHighPass;
    DelayLineBase<float> mLeftLine;
    DelayLineBase<float> mRightLine;
    std::vector<float> mSyncTable;
    float mSampleRate = 48000.0f;
    float mInvSampleRate = 1.0f / 48000.0f;
    float mSamplesPerMs = 48.0f;
    float mFeedback = 0.0f;
    float mHighPassFor = 0.0f;
    float mLowPassFor = 0.0f;
    float mTempo = 100.0f;
    float mVibratoMax = 100.0f;
    int32_t mMaxDelay = 0;
    int32_t mRightLengthLess5 = 0;
    int32_t mMinDelay = 2;
    bool mNormalMode = true;
    bool mSynchronised = false;
    int32_t mRateType = 0;
    SmootherInterpLPF mPingPongWidthSmoother { 0.002 };
    SmootherInterpLPF mWetSmoother { 0.002 };
    SmootherSRL mLowPassSmoother { 0.004f };
    SmootherSRL mHighPassSmoother { 0.004f };
    SmootherLPF mDelaySmoother { 0.2 };
    SmootherLPF mWidthSmoother { 0.2 };
    AlignedFloatVector mScratch;
    uint32_t mStride = 0;
    uint32_t mBlockSize = 0;
};

} // namespace Orvessa::dsp
