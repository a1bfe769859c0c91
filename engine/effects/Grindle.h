#pragma once
// The overdrive of the distortion module, modelled on a pedal circuit: an input coupling
// high-pass, a non-inverting amplifier with anti-parallel diodes in its feedback path (a wave
// digital filter, the diodes solved through the Wright omega function), a tone filter that
// follows the tone pot, and an output level. Controls glide once per block.

#include "engine/framework/SmootherLPF.h"
#include "engine/framework/UnitModule.h"

#include <array>
#include <cstdint>

namespace Orvessa::dsp {

class Grindle : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kDryWet = 0,
        kDrive,
        kTone,
        kLevel,
        kStereo,
        kInGainCompensated,
        kClippingLED,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kDryWetInput,
        kDriveInput,
        kToneInput,
        kLevelInput,
        kInputCount
    };

    Grindle();

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    // The solution w of w + ln w = x, approximated piecewise.
    static float WrightOmega(float x) noexcept;

    uint32_t GetChannelCount() const { return mChannels; }
    float GetFeedbackResistance() const { return mRf; }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    struct Channel
    {
        float highPass = 0.0f;
        float waveA = 0.0f;
        float waveB = 0.0f;
        float waveC = 0.0f;
        float toneZ1 = 0.0f;
        float toneZ2 = 0.0f;
    };

    // Each tone coefficient is the ratio of a quadratic in the tone position to a0.
    struct Quadratic
    {
        float c0 = 0.0f;
        float c1 = 0.0f;
        float c2 = 0.0f;
        float At(float t) const { return c0 + (c1 + c2 * t) * t; }
    };

    void ComputeDrive(float drive);
    void ComputeTone(float tone);
    float NextControl(SmootherLPF& smoother, uint32_t param, uint32_t input, const BlockSpec& block);

    float mInGain = 1.0f;
    float mInGainInverse = 1.0f;
    float mHighPassB0 = 0.0f;
    float mHighPassA1 = 0.0f;
    float mR3 = 0.0f;
    float mGamma1 = 0.0f;
    float mGamma2 = 0.0f;
    float mH2 = 0.0f;
    float mRf = 51000.0f;
    float mGamma3 = 0.0f;
    float mC0 = 0.0f;
    float mL = 0.0f;
    float mK = 0.0f;
    std::array<Quadratic, 6> mTonePolynomials {};
    float mToneB0 = 0.0f;
    float mToneB1 = 0.0f;
    float mToneB2 = 0.0f;
    float mToneA1 = 0.0f;
    float mToneA2 = 0.0f;
    std::array<Channel, 2> mChannelState {};
    uint32_t mChannels = 2;
    SmootherLPF mDryWetSmoother { 0.25 };
    SmootherLPF mDriveSmoother { 0.25 };
    SmootherLPF mToneSmoother { 0.25 };
    SmootherLPF mLevelSmoother { 0.25 };
    float mLastDrive = -1.0f;
    float mLastTone = -1.0f;
    float mEnvelopeCoefficient = 0.0f;
    float mEnvelope = 0.0f;
};

} // namespace Orvessa::dsp
