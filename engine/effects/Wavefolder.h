#pragma once
// The wave folder of the distortion module: the driven signal folds back into +-1 along a sine
// or a triangle (the triangle optionally anti-aliased through its antiderivative), optionally at
// twice the rate. Drive splits into a gain before the fold and a smaller opposite gain after
// it; an automatic gain follows the drive through a table per curve, an overload light is held
// for about 50 ms, and an optional feedback path sends the folded signal out and adds returns.

#include "engine/effects/OversamplingIIR.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/UnitModule.h"

#include <array>
#include <cstdint>

namespace Orvessa::dsp {

class Wavefolder : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kType = 0,
        kWet,
        kDrive,
        kOutputGain,
        kOverload,
        kStereo,
        kUpsmp,
        kAntiAl,
        kAutoComp,
        kConfFeedbackOn,
        kConfGainStagingIn,
        kConfGainStagingOut,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kWetInput,
        kDriveInput,
        kLeftReturn,
        kRightReturn,
        kInputCount
    };

    enum EOutput : uint32_t
    {
        kLeftOutput = 0,
        kRightOutput,
        kLeftSend,
        kRightSend,
        kOutputCount
    };

    Wavefolder();

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    static float SineFold(float x) noexcept;
    static float TriangleFold(float x) noexcept;
    // The antiderivative of the triangle fold, 0 at 0.
    static double TriangleIntegral(double x) noexcept;
    // The triangle fold between successive values a (new) and b (previous).
    static float AntiAliasedTriangle(float a, float b) noexcept;
    // The automatic gain in dB for a drive in dB, from the table of the sine or the triangle.
    static float AutoGainDb(float driveDb, bool sine) noexcept;

    uint32_t GetChannelCount() const { return mChannels; }
    uint32_t GetHoldBlocks() const { return mHoldBlocks; }
    float GetAutoGain() const { return mAutoGain; }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    enum EBuffer : uint32_t
    {
        kDriveBuffer = 0,
        kDriveRootBuffer,
        kDriveRootInverseBuffer,
        kOutputGainBuffer,
        kWetBuffer,
        kAutoGainBuffer,
        kDrivenBuffer,
        kSpareBuffer,
        kBufferCount
    };

    float* Buffer(uint32_t index) { return mWork.data() + index * mStride; }
    void ClearChannels();
    float Fold(float x, float previous) const;
    void RenderAutoGain(uint32_t frames);

    bool mSineCurve = true;
    uint32_t mChannels = 1;
    bool mOversampling = true;
    bool mAntiAliasing = true;
    bool mOverloaded = false;
    uint32_t mHoldBlocks = 0;
    uint32_t mBlockCounter = 0;
    std::array<OversampledShaperChannel, 2> mChannelState {};
    SmootherInterpLPF mWetSmoother { 0.005 };
    SmootherInterpLPF mDriveSmoother { 0.005 };
    SmootherLPF mOutputGainSmoother { 0.005 };
    AlignedFloatVector mWork;
    uint32_t mStride = 0;
    uint32_t mMaxFrames = 0;
    bool mAutoGainOn = false;
    bool mFeedbackOn = false;
    float mStagingIn = 0.0f;
    float mStagingOut = 0.0f;
    float mAutoGain = 1.0f;
    float mInverseMaxFrames = 1.0f;
};

} // namespace Orvessa::dsp
