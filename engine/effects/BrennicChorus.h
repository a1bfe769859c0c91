#pragma once
// The rack's ensemble chorus, modelled on a vintage polysynth's: a pre-filtered input, with clock
// and hiss noise, runs through a chain of cells clocked at a rate an LFO sweeps; the cells'
// staircase is reconstructed at the audio rate, filtered again and mixed with the dry signal.
// Three fixed modes and a user-set one (rate, sync, depth, phase offset).

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/XorShift32.h"
#include "engine/modulation/LFO.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Orvessa::dsp {

class BrennicChorus : public ModuleContainer<LFO>
{
public:
    // Container indices: the LFO's twenty-five, then the chorus's own.
    enum EParam : uint32_t
    {
        kModeSelector = LFO::kParamCount,
        kWetMix,
        kRateHz,
        kMidiSync,
        kRateSync,
        kDepthMs,
        kManLFOPhase,
        kNoiseGaindB,
        kWetMixKnobOn,
        kDistA,
        kDistB,
        kOutputGainLin,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kWetMixInput,
        kDepthInput,
        kInputCount
    };

    enum EMode : int32_t
    {
        kSlowMode = 0,
        kFastSweepMode,
        kVibratoMode,
        kUserMode
    };

    // The cell line's resting voltage: what a silent input puts into it.
    static constexpr float kIdleLevel = 6.960326f;
    // The centre of the user mode's sweep, in milliseconds.
    static constexpr float kUserCentreMs = 3.2930934f;

    BrennicChorus(bool randomPhase = true, uint32_t cells = 512);

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    LFO& GetLfo() { return GetChild<0>(); }
    // Replaces the clock seed of the noise, so that a test can repeat it.
    void SeedRandom(uint32_t seed) { mRandom.Seed(seed); }
    int32_t GetMode() const { return mMode; }
    // The line delay's sweep ends, in seconds: cells times the shortest and longest clock periods.
    double GetShortestDelay() const { return static_cast<double>(mCells) * mShortestPeriod; }
    double GetLongestDelay() const { return static_cast<double>(mCells) * (mShortestPeriod + mPeriodRange); }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    struct FirstOrder
    {
        float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;

        float Process(float x, float& state) const
        {
            const float y = b0 * x + state;
            state = b1 * x - a1 * y;
            return y;
        }
    };
    // Fourth or fifth order, transposed direct form II; b holds the distinct taps of a symmetric
    // numerator.
    struct HigherOrder
    {
        float b[3] {};
        float a[5] {};

        float ProcessFourth(float x, float* s) const
        {
            const float y = b[0] * x + s[0];
            s[0] = b[1] * x - a[0] * y + s[1];
            s[1] = b[2] * x - a[1] * y + s[2];
            s[2] = b[1] * x - a[2] * y + s[3];
            s[3] = b[0] * x - a[3] * y;
            return y;
        }
        float ProcessFifth(float x, float* s) const
        {
            const float y = b[0] * x + s[0];
            s[0] = b[1] * x - a[0] * y + s[1];
            s[1] = b[2] * x - a[1] * y + s[2];
            s[2] = b[2] * x - a[2] * y + s[3];
            s[3] = b[1] * x - a[3] * y + s[4];
            s[4] = b[0] * x - a[4] * y;
            return y;
        }
    };
    struct Channel
    {
        std::vector<float> cells;
        float previous = 0.0f;
        float h1 = 0.0f, h2 = 0.0f, h3 = 0.0f;
        float phase = 0.0f;
        float increment = 0.0f;
        uint32_t index = 0;
        float inputHighpass = 0.0f;
        float inputLowpass[5] {};
        float secondLowpass = 0.0f;
        float outputLowpass[5] {};
        float outputHighpass = 0.0f;
        float finalLowpass = 0.0f;
        float noise[2] {};
    };

    float Own(uint32_t index) { return mParams[index - kModeSelector].GetPlainValue(); }
    bool Changed(uint32_t index) const { return mDirty[index - kModeSelector] != 0; }
    float* Lane(uint32_t index) { return mWork.data() + static_cast<size_t>(index) * mStride; }
    void UpdateFilterCoefficients();
    void ApplyModeSettings(const BlockSpec& block, bool first);
    void RunLfo(const BlockSpec& block);
    void UpdateGains(const BlockSpec& block);
    void RunChannel(Channel& channel, const float* input, const float* lfo, float* wet, uint32_t frames);

    FirstOrder mInputHighpass;
    HigherOrder mInputLowpass;
    FirstOrder mSecondLowpass;
    HigherOrder mOutputLowpass;
    FirstOrder mOutputHighpass;
    FirstOrder mFinalLowpass;
    float mSampleRate = 48000.0f;
    float mLfoRate = 0.5f;
    int32_t mMode = 0;
    float mOutputGain = 1.0f;
    AlignedFloatVector mWork;
    uint32_t mStride = 0;
    uint32_t mMaxFrames = 0;
    float mShortestPeriod = 0.0f;
    float mPeriodRange = 0.0f;
    uint32_t mCells;
    std::array<Channel, 2> mChannels;
    XorShift32 mRandom;
    float mNoiseScale = 0.0f;
    float mNoiseGain = 0.0f;
    float mNoiseB0 = 0.0f, mNoiseA1 = 0.0f, mNoiseA2 = 0.0f;
    SmootherInterpLPF mWetMixSmoother { 0.01 };
    float mDistA = 0.0f;
    float mDistB = 0.0f;
    bool mShaperActive = false;
    bool mFirstBlock = true;
    // The gain lanes hold the settled gains in every frame.
    bool mGainsFlat = false;
};

} // namespace Orvessa::dsp
