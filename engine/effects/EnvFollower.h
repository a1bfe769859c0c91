#pragma once
// Turns an audio signal into an amplitude envelope: smoothed input gain, peak or windowed RMS
// detection, an optional gate threshold, a fixed gain and an attack/release follower, at audio
// rate or one value per block, with optional copies of its signals on auxiliary outputs.

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::dsp {

class EnvFollower : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kAttack = 0,
        kRelease,
        kRMSWindowDurationMs,
        kFixedLinearGain,
        kGain,
        kStereoInput,
        kThreshold,
        kThresholdActive,
        kSource,
        kConfClipOutput,
        kEnableFeedbacks,
        kConfCntrlRateOutput,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kGainInput,
        kInputCount
    };

    // The ring of squared samples that holds the RMS window; its owner reads and writes it.
    class DelayLineDouble
    {
    public:
        virtual ~DelayLineDouble() = default;

        std::vector<double> buffer;
        double* data = nullptr;
        int32_t length = 0;
        int32_t write = 0;
    };

    // The longest RMS window, in milliseconds: the ring is sized for it.
    static constexpr float kLongestWindowMs = 100.0f;

    EnvFollower(std::string name, int32_t auxOutputIndex);

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    float GetEnvelope() const { return mEnvelope; }
    // The RMS window in samples; 1 in peak mode.
    int32_t GetWindowLength() const { return mWindow; }
    bool IsRmsOn() const { return mRmsOn; }
    bool IsThresholdOn() const { return mThresholdOn; }

private:
    float* Lane(uint32_t index) { return mWork.data() + static_cast<size_t>(index) * mStride; }
    void RenderGainRamp(uint32_t frames);
    float Detect(float v);

    float mSampleRate = 1.0f;
    float mFixedGain = 1.0f;
    bool mStereo = false;
    bool mControlRate = false;
    float mEnvelope = 0.0f;
    bool mThresholdOn = false;
    float mThresholdLinear = 0.0f;
    DelayLineDouble mRing;
    double mRmsSum = 0.0;
    double mInvWindow = 0.0;
    int32_t mWindow = 0;
    bool mRmsOn = false;
    // [0] release, [1] attack.
    float mCoefficients[2] = { 0.0f, 0.0f };
    AlignedFloatVector mWork;
    uint32_t mStride = 0;
    SmootherLPF mGainSmoother { 0.01 };
    int32_t mAuxOutputIndex;
};

} // namespace Orvessa::dsp
