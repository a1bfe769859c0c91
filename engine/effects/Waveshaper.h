#pragma once
// The cubic soft clipper of the distortion module: a smoothed drive, twofold oversampling, the
// curve 1.5 x - 0.5 x^3 (limited to +-1) with first-order antiderivative anti-aliasing, an
// optional automatic gain that follows the drive, and an overload light from an envelope of the
// driven signal.

#include "engine/effects/OversamplingIIR.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/UnitModule.h"

#include <array>
#include <cstdint>

namespace Orvessa::dsp {

class Waveshaper : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kDrive = 0,
        kOutGain,
        kWet,
        kOverload,
        kStereo,
        kAutoComp,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kWetInput,
        kDriveInput,
        kInputCount
    };

    Waveshaper();

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    // The shaping curve and its antiderivative.
    static float Curve(float x) noexcept;
    static float CurveIntegral(float x) noexcept;
    // The curve between successive oversampled values a (new) and b (previous).
    static float AntiAliased(float a, float b) noexcept;

    uint32_t GetChannelCount() const { return mChannels; }
    float GetEnvelope() const { return mEnvelope; }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    enum EBuffer : uint32_t
    {
        kOutGainRamp = 0,
        kDriveRamp,
        kWetRamp,
        kSpare,
        kAutoGainRamp,
        kBufferCount
    };

    float* Buffer(uint32_t index) { return mWork.data() + index * mStride; }
    void ClearChannels();
    void RenderAutoGain(uint32_t frames);

    uint32_t mChannels = 1;
    float mEnvelopeB0 = 0.0f;
    float mEnvelopeB1 = 0.0f;
    float mEnvelopeA1 = 0.0f;
    float mEnvelope = 0.0f;
    float mEnvelopeState = 0.0f;
    std::array<OversampledShaperChannel, 2> mChannelState;
    SmootherInterpLPF mDriveSmoother { 0.002 };
    SmootherInterpLPF mOutGainSmoother { 0.002 };
    SmootherInterpLPF mWetSmoother { 0.002 };
    AlignedFloatVector mWork;
    uint32_t mStride = 0;
    uint32_t mMaxFrames = 0;
    bool mAutoGainOn = false;
};

} // namespace Orvessa::dsp
