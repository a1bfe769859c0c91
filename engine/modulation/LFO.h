#pragma once
// The effects' low-frequency oscillator: the generator base's phase turned into one of six
// waveforms, scaled, optionally smoothed and faded in after a restart, on one or two channels.

#include "engine/framework/SmootherLPF.h"
#include "engine/framework/XorShift32.h"
#include "engine/modulation/IGenerator.h"

#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class LFO : public IGenerator
{
public:
    enum EParam : uint32_t
    {
        kWaveform = kBaseParamCount,
        kAmp,
        kSmooth,
        kSmoothRateLinked,
        kFade,
        kStereo,
        kStereoSpread,
        kSnHStereoMode,
        kUnipolar,
        kCurrentPhaseFeedback,
        kCurrentValueLFeedback,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kRateInput = 0,
        kAmpInput,
        kPhaseInput,
        kInputCount
    };

    enum EOutput : uint32_t
    {
        kLeftOutput = 0,
        kRightOutput,
        kOutputCount
    };

    enum EWaveform : int32_t
    {
        kSine = 0,
        kTriangle,
        kFallingSaw,
        kRisingSaw,
        kSquare,
        kSampleAndHold,
        kWaveformCount
    };

    // A seed of 0 takes the clock (or the fixed seed sequence when the engine's seed variable is set).
    explicit LFO(std::string name = "LFO", uint32_t seed = 0);

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    void Restart() override;
    void Generate(BlockSpec& block) override;

    uint32_t GetChannelCount() const { return mChannelCount; }
    // 1 once the fade-in after a restart has finished, or when there is none.
    float GetFadePosition() const { return mFadePosition; }

private:
    float DrawRandom();
    void ApplySmoothingTime(float seconds);
    void UpdateStepScaling();
    float Shape(uint32_t channel, float x, float phase, float trigger);

    SmootherLPF mSmoothers[2];
    float mHeldLeft = 0.0f;
    float mHeldRight = 0.0f;
    int32_t mWaveform = kSine;
    uint32_t mChannelCount = 1;
    int32_t mSnHStereoMode = 0;
    XorShift32 mRandom;
    float mFadeStep = 0.0f;
    float mFadePosition = 1.0f;
    float mLastRightPhase = 0.0f;
    float mPreviousHeldLeft = 0.0f;
    float mSpreadTwice = 0.0f;
    bool mRightTaken = false;
    bool mUnipolar = false;
    bool mSmoothingOn = false;
    bool mSmoothingLinked = false;
    float mSamplesPerValue = 1.0f;
};

} // namespace Orvessa::dsp
