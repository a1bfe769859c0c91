#pragma once
// The amplifier of one voice line: soft-clips and mixes the filtered and the sine-like signal,
// scales them by the amplifier envelope and a key-followed, velocity-dependent gain, and spreads
// the result over two outputs with an equal-power pan. Every level is smoothed per sample.

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/UnitModule.h"

#include <cstdint>

namespace Orvessa::Processor {

class VCA : public dsp::UnitModule
{
public:
    enum EParam : uint32_t
    {
        kVcfLevel = 0,
        kSineLevel,
        kVcaLevel,
        kPanning,
        kKeyFollowLow,
        kKeyFollowHigh,
        kKeyFollowNote,
        kInitialLevel,
        kVelocity,
        kChannel,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kFilterInput = 0, // audio, every sample
        kSineInput,       // audio, every sample
        kAmplitudeInput,  // the amplifier envelope, every sample
        kInitialLevelEnvInput,
        kVcfLevelModInput,
        kSineLevelModInput,
        kGainModInput1,
        kGainModInput2,
        kPanModInput,
        kInputCount
    };
    static constexpr uint32_t kOutputCount = 2;

    VCA();

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    // Whether the sine-like input can reach the outputs in the coming block, given its level's
    // modulation channel (null when unconnected): not while that level rests at zero and asks
    // for none, so the wave's source may leave it unrendered.
    bool WantsSineInput(const float* sineLevelModulation);

private:
    // Stretches of mRamps, each mRampLength floats.
    enum ERamp : uint32_t
    {
        kFilterLevelRamp = 0,
        kSineLevelRamp,
        kGainRamp,
        kPanRamp,
        kSilence, // zeros, read in place of an unconnected audio input
        kDiscard, // written in place of an unconnected output
        kRampCount
    };
    float* Ramp(ERamp ramp) { return mRamps.data() + static_cast<size_t>(ramp) * mRampLength; }
    // The sine-like level the smoother follows, from the knob and this block's modulation.
    float SineLevelTarget(float modulation);
    // Fills out with count smoothed values; true when they are all one settled value.
    static bool Render(dsp::SmootherLPF& smoother, float* out, uint32_t count);

    AlignedFloatVector mRamps;
    size_t mRampLength = 0;
    // 0 until PrepareToPlay: the module then renders silence.
    float mSampleRate = 0.0f;
    dsp::SmootherLPF mGain;
    dsp::SmootherLPF mFilterLevel;
    dsp::SmootherLPF mSineLevel;
    dsp::SmootherLPF mPan;
    float mKeyFollowNote = 0.0f;
    // The key-follow amounts, negated.
    float mKeyFollowLow = 0.0f;
    float mKeyFollowHigh = 0.0f;
    float mInitialLevel = 0.0f;
    bool mMirror = false;
};

} // namespace Orvessa::Processor
