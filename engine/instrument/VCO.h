#pragma once
// The oscillator of one voice: a modelled sawtooth core with a short reset interval, a pulse of
// modulated width, a shaped triangle and a sine-like wave, band-limited by polynomial corrections
// and run at twice the sample rate below 88.2 kHz. Output 0 is the wave mix plus noise, output 1
// the sine-like wave, both inverted. A block without output 1 skips the sine-like wave, which
// then starts again from rest.

#include "engine/framework/UnitModule.h"
#include "engine/instrument/OversamplingLowpass.h"

#include <cstdint>

namespace Orvessa::Processor {

class VCO : public dsp::UnitModule
{
public:
    enum EParam : uint32_t
    {
        kFreq = 0,
        kGenerateOutput,
        kPWM,
        kPW,
        kSquareOn,
        kTriOn,
        kSawOn,
        kNoiseLevel,
        kPitchDisp,
        kPWDisp,
        kSineDisp,
        kPWMDisp,
        kPitchDispAmt,
        kPWDispAmt,
        kSineDispAmt,
        kModDispAmt,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kInNoise = 0,
        kInPwmSignal,
        kInPitch1,
        kInPitch2,
        kInPulseWidth1,
        kInPwmDepth,
        kInUnused1,
        kInUnused2,
        kInNoiseLevel,
        kInPulseWidth2,
        kInputCount
    };

    static constexpr uint32_t kOutputCount = 2;

    VCO();

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    // Clears the smoothed modulation, the shaper memories and the decimation filters; the phase
    // runs on, so a voice starts each note wherever its oscillator has got to.
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    // The processor's start phase for this copy, in cycles (taken modulo 1).
    void SetPhase(float phase) noexcept;
    float GetPhase() const noexcept { return mPhase; }
    int32_t GetOversamplingFactor() const noexcept { return mFactor; }

private:
    // Sub-samples rendered per pass of the vector stages.
    static constexpr int32_t kChunk = 128;
    // Power-of-two ranges of the phase that it crosses four sub-samples per add.
    static constexpr uint32_t kPhaseRanges = 8;

    // The phase advances by fl(phase + delta). For a phase in [2^-(r+1), 2^-r) that sum stays on
    // that range's grid and rounds delta to the same multiple of the grid every time, unless
    // delta falls exactly halfway (then the rounding alternates). So while four steps stay inside
    // the range, the phases are the first one plus 1 to 4 times that rounded step, all exact.
    class PhaseSteps
    {
    public:
        struct Range
        {
            Float4 steps; // 1 to 4 rounded steps
            float step4; // infinite where the range cannot be stepped this way
            float limit; // the range's upper end
        };

        // The range of a phase in [0, 1): 0 for [1/2, 1), 1 for [1/4, 1/2), ...; kPhaseRanges or
        // more below the ranges kept (and for zero).
        static uint32_t RangeOf(float phase) noexcept;
        // Forgets the ranges when the increment changed.
        void Reset(float delta) noexcept;
        // Worked out on first use: a low note passes through few ranges in a block.
        const Range& Get(uint32_t range) noexcept;

    private:
        Range mRanges[kPhaseRanges] = {};
        float mDelta = -1.0f;
        uint32_t mReady = 0;
    };

    struct BlockSettings;
    struct Pass;

    // The block's rendering; apart from the virtual entry so that it can be compiled for more
    // than one instruction set. Its stages below are inlined into each compiled copy.
    bool Render(BlockSpec& block);
    void WriteSilence(uint32_t frames, float* out0, float* out1) noexcept;
    // The block's frequency, limited after all modulation.
    float BlockFrequency(const BlockSpec& block) noexcept;
    // Moves the phase on through a block without output.
    void RunSilent(float delta, uint32_t frames) noexcept;
    // The block's constants; restarts the sine-like wave's memories when it is asked for again.
    BlockSettings ReadSettings(const BlockSpec& block, float f, float delta, bool sineWanted) noexcept;
    // The stages of one pass, in order: the phases, the pulse-width thresholds, the plain waves
    // with the sub-samples near an event marked, their corrections, the anti-aliased shapers and
    // the mix, and the output at the block's rate.
    void AdvancePhases(float delta, Pass& pass) noexcept;
    void SmoothWidth(const BlockSettings& s, const float* pwmSignal, Pass& pass) noexcept;
    void DrawPlainWaves(const BlockSettings& s, Pass& pass) noexcept;
    void CorrectNearEvents(const BlockSettings& s, Pass& pass) const noexcept;
    void ShapeWaves(const BlockSettings& s, Pass& pass) noexcept;
    void WritePass(const BlockSettings& s, const Pass& pass, const float* noise, float* out0, float* out1) noexcept;
    // Band-limits both channels' sub-samples and keeps every factor-th one, adding the noise.
    void Decimate(const float* sub0, const float* sub1, uint32_t frames, const float* noise, float noiseLevel,
        float* out0, float* out1) noexcept;
    // The same for the main channel alone, its eight sections spread over the four lanes.
    void DecimateMain(const float* sub0, uint32_t frames, const float* noise, float noiseLevel, float* out0) noexcept;

    float mSampleRate = 0.0f;
    int32_t mFactor = 1;
    float mFactorF = 1.0f;
    const OversamplingLowpass::Set* mDecimationSet = nullptr;
    float mPeriod = 0.0f;
    float mSpikeGain = 0.0f;
    float mPwmSmoothing = 0.0f;
    float mPhase = 0.0f;
    float mSinePrevInput = 0.0f;
    float mTriPrevAntiderivative = 0.0f;
    float mTriPrevInput = 0.0f;
    float mSinePrevAntiderivative = 0.0f;
    // Set while blocks run without the sine-like output: its memories no longer follow the wave.
    bool mSineStale = false;
    OversamplingLowpass::State mDecimation[2];
    PhaseSteps mPhaseSteps;
    // The width smoother: the last frame's target and the smoother's distance from it.
    float mPwmTarget = 0.0f;
    float mPwmDeviation = 0.0f;
    // Fixed by construction; kept as members as the circuit model states them.
    float mPulseWidthScale = 0.42f;
    float mDepthFactor[4] = { 5.0f, 2.4999998f, 5.0000005f, 5.0000005f };
};

} // namespace Orvessa::Processor
