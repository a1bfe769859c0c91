#pragma once
// Stereo waveshaping distortion over the sixteen shaping curves: drive in dB, automatic make-up
// gain, optional 2x oversampling, antiderivative anti-aliasing, a feedback send and return, and
// input and output gain staging.

#include "engine/effects/Resampler.h"
#include "engine/effects/ShapeCurves.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::dsp {

class MultiDist : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kStereo = 0,
        kDistType,
        kDrive,
        kOutputGain,
        kAutoComp,
        kConfFeedbackOn,
        kConfGainStagingIn,
        kConfGainStagingOut,
        kConfAntiAl,
        kConfUpsamp,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kDriveInput,
        kLeftFeedbackReturn,
        kRightFeedbackReturn,
        kInputCount
    };

    enum EOutput : uint32_t
    {
        kLeftOutput = 0,
        kRightOutput,
        kLeftFeedbackSend,
        kRightFeedbackSend,
        kOutputCount
    };

    static constexpr uint32_t kOversampling = 2;

    explicit MultiDist(std::string name = "MultiDist");

    // The curve code offered at each "DistType" item; "DistType" gets one item per entry. With
    // no list, item i is curve i.
    void SetCurveCodes(std::vector<int32_t> codes);

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    uint32_t GetCurveCode() const { return mCurveCode; }
    uint32_t GetChannelCount() const { return mChannels; }

private:
    float Plain(uint32_t index) { return mParams[index].GetPlainValue(); }
    bool Changed(uint32_t index) const { return mDirty[index] != 0; }
    bool SwitchOn(uint32_t index) { return mParams[index].GetNormalizedValue() > 0.5f; }
    float TotalDriveDb(BlockSpec& block);
    uint32_t CurveCodeFor(float item) const;
    void RecomputeAntiderivatives();
    float* View(uint32_t index) { return mBlockBuffers.data() + static_cast<size_t>(index) * mCapacity; }
    void ShapeChannel(uint32_t channel, uint32_t frames);

    bool mOversampling = false;
    AlignedFloatVector mBlockBuffers;
    AlignedFloatVector mWork;
    uint32_t mCapacity = 0;
    uint32_t mChannels = 1;
    uint32_t mCurveCode = 1;
    bool mMakeUpOn = true;
    std::vector<int32_t> mCurveCodes;
    std::array<Resampler, 2> mResamplers;
    SmootherInterpLPF mDriveSmoother { 0.002 };
    SmootherInterpLPF mOutputSmoother { 0.002 };
    bool mAntiAliasing = false;
    std::array<AntiderivativeState, 2> mAntiderivatives;
    bool mFeedback = false;
    float mStagingInDb = 0.0f;
    float mStagingOutDb = 0.0f;
    float mLastMakeUp = 1.0f;
};

} // namespace Orvessa::dsp
