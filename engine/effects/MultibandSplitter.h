#pragma once
// Splits a mono or stereo signal into low, mid and high bands with two fourth-order
// Linkwitz-Riley crossovers (each two identical Butterworth sections), either of which can be
// switched off; the owner reads the bands from its six outputs.

#include "engine/effects/DirectFormBiquad.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class MultibandSplitter : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kLowMidCrossover = 0,
        kMidHighCrossover,
        kLowOnOff,
        kHighOnOff,
        kStereo,
        kParamCount
    };

    enum EOutput : uint32_t
    {
        kLowLeft = 0,
        kLowRight,
        kMidLeft,
        kMidRight,
        kHighLeft,
        kHighRight,
        kOutputCount
    };

    static constexpr uint32_t kInputCount = 2;

    using Biquad = DirectFormBiquad;

    // Low-pass 1, low-pass 2, high-pass 1, high-pass 2.
    struct Split
    {
        std::array<Biquad, 4> sections;

        void Design(float hertz, float sampleRate);
        void ClearState();
        void LowPass(const float* in, float* out, uint32_t frames, uint32_t channel);
        void HighPass(const float* in, float* out, uint32_t frames, uint32_t channel);
    };

    explicit MultibandSplitter(std::string name = "MultibandSplitter");

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    uint32_t GetChannelCount() const { return mChannels; }
    bool IsLowSplitOn() const { return mLowOn; }
    bool IsHighSplitOn() const { return mHighOn; }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    Split mLowSplit;
    Split mHighSplit;
    float mSampleRate = 1.0f;
    uint32_t mChannels = 2;
    bool mLowOn = true;
    bool mHighOn = true;
    // Silence for an absent input and somewhere to write an absent output's band.
    AlignedFloatVector mSpare;
    uint32_t mMaxFrames = 0;
};

} // namespace Orvessa::dsp
