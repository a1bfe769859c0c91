#pragma once
// A stereo feedback delay whose repeats are pitch-shifted inside the loop: per channel an echo
// line, a two-grain delay-line shifter fed by the echo, a high-pass and a low-pass, and the
// filtered result fed back into the echo line. Renders the wet signal only.

#include "engine/effects/DelayLineBase.h"
#include "engine/effects/DirectFormBiquad.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/SmootherSRL.h"
#include "engine/framework/UnitModule.h"
#include "engine/framework/XorShift32.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class PitchShiftDelay : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kStereo = 0,
        kDelayTimeMs,
        kDelayTimeSynced,
        kFeedback,
        kPitchShift,
        kWindow,
        kSpray,
        kHPFreq,
        kLPFreq,
        kMidiSync,
        kRateSyncedType,
        kDelayOffset,
        kDetune,
        kModDelayConnected,
        kModOffsetConnected,
        kModPitchShiftConnected,
        kParamCount
    };

    enum EWindow : int32_t
    {
        kRaisedCosine = 0,
        kQuarterSine,
        kLinearFade,
    };

    static constexpr uint32_t kInputCount = 2;
    static constexpr uint32_t kVoices = 2;
    // Note lengths in whole notes.
    static constexpr std::array<float, 9> kSyncedTimes = { 0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f };

    explicit PitchShiftDelay(std::string name = "PitchShiftDelay");

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    // Every smoothed quantity straight to its target, as on a first block.
    void ApplyParametersImmediately(float tempo);

    // The delay the echo line heads for, in samples.
    double GetTargetDelay() const { return mDelay.target; }
    float GetLongestDelay() const { return mLongest; }
    uint32_t GetChannelCount() const { return static_cast<uint32_t>(mChannels); }
    // Fixes the grain spray's random sequence.
    void SeedRandom(uint32_t seed) { mRandom.Seed(seed); }

    // The fast sine of the grain windows, for angles in (-3 pi, pi].
    static float FastSine(float angle);
    // The grain window's gain at x (0..1) with fade width q.
    static float Window(int32_t kind, float x, float q);
    // Window length in seconds for a shift of p semitones.
    static float WindowSeconds(float semitones);

private:
    using Biquad = DirectFormBiquad;

    // A one-pole glide in double precision that fills a lane per block.
    struct Glide
    {
        double current = 0.0;
        double target = 0.0;
        double coefficient = 0.0;
        double floor = 1e-15;
        // Writes count values; true when they were not all the target.
        bool Fill(float* out, uint32_t count);
    };

    struct Voice
    {
        float grainRate = 0.0f;
        float previousRamp = 0.00019997f;
        float phase = 0.4999f;
        float sprayA = 0.0f;
        float sprayB = 0.0f;
        float lastPitch = 0.0f;
        bool updated = false;
        SmootherLPF pitch { 0.5 };
        SmootherLPF window { 0.01 };
        SmootherLPF compensation { 1.0 };
        SmootherLPF overlap { 0.01 };
    };

    float Plain(uint32_t index) { return mParams[index].GetPlainValue(); }
    double TargetDelay(bool clampToLine);
    void UpdateVoice(Voice& voice, float semitones, bool jump);
    void CentreGrains();
    void DesignFilters(bool highPass, bool lowPass);
    float* Lane(uint32_t index) { return mLanes.data() + static_cast<size_t>(index) * mStride; }

    Biquad mLowPass;
    Biquad mHighPass;
    // Per channel: grain line A, grain line B, echo line.
    std::array<std::array<DelayLineBase<float>, 3>, 2> mLines;
    float mShortest = 48.0f;
    float mLongest = 192960.0f;
    int32_t mChannels = 2;
    float mSampleRate = 48000.0f;
    float mInverseRate = 1.0f / 48000.0f;
    float mSamplesPerMs = 48.0f;
    int32_t mWindowKind = kRaisedCosine;
    float mSpraySamples = 0.0f;
    float mFeedbackGain = 0.0f;
    float mHighPassHz = 0.0f;
    float mLowPassHz = 0.0f;
    float mTempo = 100.0f;
    bool mSynced = true;
    int32_t mSyncedType = 0;
    std::array<Voice, kVoices> mVoices;
    Glide mDelay;
    Glide mOffset { 0.0, 0.0, 0.0, 1e-20 };
    bool mDelayMoving = false;
    SmootherSRL mBypass { 0.5f };
    SmootherInterpLPF mDetuneSplit { 0.1 };
    SmootherSRL mLowPassLimit { 0.004f };
    SmootherSRL mHighPassLimit { 0.004f };
    XorShift32 mRandom { XorShift32::ClockSeed() };
    AlignedFloatVector mLanes;
    uint32_t mStride = 0;
    uint32_t mMaxFrames = 0;
};

} // namespace Orvessa::dsp
