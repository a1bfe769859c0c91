#pragma once
// The instrument's stereo chorus and tremolo after the voice mix: per channel two clocked
// 256-bucket delay stages in series, the first clocked at a rate two LFOs modulate, filtered,
// amplitude-modulated by the same LFOs, band-limited and mixed with the dry signal. The "Chorus"
// and "Tremolo" switches fade the whole effect in and out (tremolo wins when both are on).

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/SmootherSRL.h"
#include "engine/instrument/TarsynLfo.h"

#include <cstdint>
#include <string>

namespace Orvessa::Processor {

class TarsynChorus : public dsp::ModuleContainer<TarsynLfo, TarsynLfo>
{
public:
    // Container indices: 0-14 the slow LFO's, 15-29 the fast LFO's, then the own four.
    static constexpr uint32_t kSlowLfoFirst = 0;
    static constexpr uint32_t kFastLfoFirst = TarsynLfo::kParamCount;
    static constexpr uint32_t kSpeed = 2 * TarsynLfo::kParamCount;
    static constexpr uint32_t kDepth = kSpeed + 1;
    static constexpr uint32_t kChorus = kSpeed + 2;
    static constexpr uint32_t kTremolo = kSpeed + 3;
    static constexpr uint32_t kParamCount = kSpeed + 4;

    // Input channels: audio left and right, then the "Speed" and "Depth" modulation.
    static constexpr uint32_t kSpeedInput = 2;
    static constexpr uint32_t kDepthInput = 3;

    // One-pole section: y = b0 x + s, s = p y + b1 x.
    class FilterOrder1
    {
    public:
        virtual ~FilterOrder1() = default;
        virtual void UpdateCoefficients() = 0;
        void Prepare(float sampleRate, float cutoff);
        float Process(float x)
        {
            const float y = mB0 * x + mState;
            mState = mPole * y + mB1 * x;
            return y;
        }

        float mInverseSampleRate = 0.0f;
        float mCutoff = 0.0f;
        float mPole = 0.0f;
        float mB0 = 0.0f;
        float mB1 = 0.0f;
        float mState = 0.0f;
    };

    // Unity gain at 0 Hz with a zero at z = -0.12.
    class LPFOrder1 : public FilterOrder1
    {
    public:
        void UpdateCoefficients() override;
    };

    class HPFOrder1 : public FilterOrder1
    {
    public:
        void UpdateCoefficients() override;
    };

    // Audio-cookbook lowpass at 14,385.647 Hz, Q 0.8134892, transposed direct form II.
    class Biquad
    {
    public:
        void Prepare(float sampleRate);
        float Process(float x)
        {
            const float y = mB0 * x + mS1;
            mS1 = mB1 * x + mS2 - mA1 * y;
            mS2 = mB2 * x - mA2 * y;
            return y;
        }
        void Clear() { mS1 = mS2 = 0.0f; }

        float mInverseSampleRate = 0.0f;
        float mCutoff = 14385.647f;
        float mQ = 0.8134892f;
        float mA1 = 0.0f;
        float mA2 = 0.0f;
        float mB0 = 0.0f;
        float mB1 = 0.0f;
        float mB2 = 0.0f;
        float mS1 = 0.0f;
        float mS2 = 0.0f;
    };

    // One bucket-brigade stage: 256 buckets written at the clock's ticks, read back between
    // ticks through a smoothed-step kernel over the last values that left the stage.
    class DelayStage
    {
    public:
        static constexpr uint32_t kBuckets = 256;
        static constexpr float kRestingClock = 83167.57f;

        void Prepare(float sampleRate);
        void SetClock(float clock);
        void Clear();
        float Process(float x);
        // The interpolation kernel K of the stage's read-out.
        static float Kernel(float x);

        float mInverseSampleRate = 0.0f;
        float mClock = kRestingClock;
        float mTicksPerSample = 0.0f;
        float mSamplesPerTick = 0.0f;
        float mTickPhase = 0.0f;
        float mBuckets[kBuckets] = {};
        uint32_t mWriteIndex = 0;
        float mPreviousInput = 0.0f;
        float mCurrentInput = 0.0f;
        float mHistory1 = 0.0f;
        float mHistory2 = 0.0f;
        float mHistory3 = 0.0f;
        float mLastOutput = 0.0f;
    };

    explicit TarsynChorus(std::string name = "TarsynChorus");

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    TarsynLfo& SlowLfo() { return GetChild<0>(); }
    TarsynLfo& FastLfo() { return GetChild<1>(); }
    float GetFastRate() const { return mFastRate; }
    float GetSlowRate() const { return mSlowRate; }

private:
    // Own parameters by their place in the own list.
    static constexpr uint32_t kOwnSpeed = 0;
    static constexpr uint32_t kOwnDepth = 1;
    static constexpr uint32_t kOwnChorus = 2;
    static constexpr uint32_t kOwnTremolo = 3;

    static bool IsInputActive(const BlockSpec& block, uint32_t input);
    // Runs one LFO child into its work buffer, as a parent runs a child.
    void RunLfo(TarsynLfo& lfo, const BlockSpec& block, float* out);
    static void WriteSilence(BlockSpec& block);
    // Clears the filters and delay stages of the wet signal.
    void ClearWetPath();

    float* mLfoInputs[2] = { nullptr, nullptr };
    bool mSpeedInputActive = false;
    bool mDepthInputActive = false;
    float mSpeed = 0.0f;
    float mDepth = 0.0f;
    bool mChorusOn = false;
    bool mTremoloOn = false;
    // A: left input, B: left stage-1 output, C: left stage-2 output, D-F the same on the right.
    Biquad mBiquadA, mBiquadB, mBiquadC, mBiquadD, mBiquadE, mBiquadF;
    LPFOrder1 mLowpassLeft, mLowpassRight;
    HPFOrder1 mHighpassLeft, mHighpassRight;
    float mLastDepth = 0.0f;
    float mLastDepthSlow = 0.0f;
    float mFastRate = 0.4f;
    float mSlowRate = 0.0058155544f;
    DelayStage mStageLeft1, mStageLeft2, mStageRight1, mStageRight2;
    dsp::SmootherSRL mEnableSmoother { 0.1f };
    dsp::SmootherSRL mDepthSmoother { 0.1f };
    dsp::SmootherLPF mRateSmoother { 1.5 };
    // Four buffers of mBufferStride floats: slow LFO, fast LFO, enable gain, depth.
    AlignedFloatVector mBuffers;
    uint32_t mBufferStride = 0;
    float mSampleRate = 0.0f;
    // The wet path skipped at least one block and holds stale state.
    bool mWetResting = false;
};

} // namespace Orvessa::Processor
