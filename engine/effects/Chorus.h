#pragma once
// The rack's chorus: one to three voices per channel, each reading its own delay line at a delay
// swept by its own LFO, with feedback, optional low- and high-pass filtering of the delayed
// signal and an equal-power dry/wet crossfade. The flanger is this module re-ranged.

#include "engine/effects/DelayLineBase.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/SmootherSRL.h"
#include "engine/framework/UnitModule.h"
#include "engine/modulation/LFO.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class Chorus : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kDryWet = 0,
        kDelay,
        kDepth,
        kFreq,
        kFeedback,
        kFBPolarity,
        kStereoMode,
        kVoices,
        kLFOShape,
        kMidiSync,
        kRateSyncedType,
        kRateSynced,
        kLPFfc,
        kHPFfc,
        kLPFOn,
        kHPFOn,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kDryWetInput,
        kLfoInput,
        kFeedbackInput,
        kInputCount
    };

    static constexpr uint32_t kMaxVoices = 3;

    explicit Chorus(std::string name = "Chorus");

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    uint32_t GetVoiceCount() const { return mVoices; }
    uint32_t GetChannelCount() const { return mChannels; }
    // Samples each voice reads later than the first.
    int32_t GetVoiceOffset(uint32_t voice) const { return mVoiceOffset[voice]; }
    LFO& GetVoiceLfo(uint32_t voice) { return mLfos[voice]; }
    const DelayLineBase<float>& GetLine(uint32_t channel, uint32_t voice) const { return mLines[channel * kMaxVoices + voice]; }

private:
    float DelaySamples();
    float DepthSamples(float delaySamples);
    void ApplyChangedParameters();
    void UpdateLowpass(float cutoff);
    void UpdateHighpass(float cutoff);
    void RunVoiceLfos(BlockSpec& block);
    void UpdateGains(uint32_t frames, bool movingAtStart);
    float* Buffer(uint32_t index) { return mWork.data() + index * mStride; }

    AlignedFloatVector mWork;
    uint32_t mStride = 0;
    std::array<LFO, kMaxVoices> mLfos;
    // Channel-major: left voices 0-2, then right voices 0-2.
    std::array<DelayLineBase<float>, 2 * kMaxVoices> mLines;
    SmootherInterpLPF mDryWetSmoother { 0.01 };
    SmootherLPF mDelaySmoother { 0.2 };
    SmootherLPF mDepthSmoother { 0.2 };
    SmootherSRL mHighpassCutoff { 0.1f };
    SmootherSRL mLowpassCutoff { 0.1f };
    SmootherLPF mFeedbackSmoother { 0.01 };
    std::array<SmootherInterpLPF, 2 * kMaxVoices> mLfoSmoothers;
    float mMaxDelay = 20.0f;
    float mMaxDepth = 10.0f;
    float mMinFreq = 0.1f;
    float mMaxFreq = 5.0f;
    float mLowpassB0 = 0.0f, mLowpassB1 = 0.0f, mLowpassA1 = 0.0f;
    float mHighpassB0 = 0.0f, mHighpassB1 = 0.0f, mHighpassA1 = 0.0f;
    float mLowpassFor = -1.0f;
    float mHighpassFor = -1.0f;
    bool mLowpassOn = false;
    bool mHighpassOn = false;
    std::array<float, 2 * kMaxVoices> mLowpassState {};
    std::array<float, 2 * kMaxVoices> mHighpassState {};
    float mLfoRate = 0.99f;
    uint32_t mChannels = 2;
    uint32_t mVoices = 1;
    float mInvVoices = 1.0f;
    std::array<int32_t, kMaxVoices> mVoiceOffset {};
    float mFeedbackSign = 1.0f;
    float mVoiceWetScale = 1.0f;
    float mSampleRate = 48000.0f;
    float mInvSampleRate = 1.0f / 48000.0f;
    bool mStereo = true;
    bool mGainsSettled = false;
};

} // namespace Orvessa::dsp
