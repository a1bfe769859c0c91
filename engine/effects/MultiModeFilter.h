#pragma once
// The stereo filter section that effects own: one-pole, cascaded state-variable (12 to 36 dB/oct
// low-, high- and band-pass, all-pass, notch, bell) and comb responses, chosen from the list of
// types the owner offers, with smoothed controls, cutoff modulation, resonance gain compensation,
// a saturating mode and a fade around type changes.

#include "engine/effects/DelayLineBase.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/SmootherSRL.h"
#include "engine/framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::dsp {

class MultiModeFilter : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kStereo = 0,
        kMode,
        kFreq,
        kCombFreq,
        kQ,
        kGain,
        kFMAmount,
        kConfBypassOnOpen,
        kConfFadeOnModeChange,
        kConfGainCompensationOn,
        kBassComp,
        kConfFMAudioRate,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kFMInput,
        kFreqInput,
        kQInput,
        kGainInput,
        kFMAmountInput,
        kInputCount
    };

    // Filter type values.
    enum EType : uint32_t
    {
        kLowPass6 = 0,
        kLowPass12,
        kLowPass24,
        kLowPass36,
        kHighPass6,
        kHighPass12,
        kHighPass24,
        kHighPass36,
        kBandPass6,
        kBandPass12,
        kBandPass24,
        kBandPass36,
        kAllPass2,
        kAllPass4,
        kAllPass6,
        kNotch1,
        kNotch2,
        kNotch3,
        kBell,
        kCombFeedback,
        kCombFeedForward,
        kTypeCount
    };

    enum ETopology : int32_t
    {
        kOnePole = 0,
        kStateVariable = 1,
        kComb = 2
    };

    static constexpr float kLowestFreq = 20.0f;
    static constexpr float kHighestFreq = 20000.0f;
    static constexpr uint32_t kMaxSections = 3;
    // Blocks of a fade-out plus one: the counter's wrap.
    static constexpr uint32_t kFadeBlocks = 25;

    explicit MultiModeFilter(std::string name);

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    // The types the "Mode" parameter offers, in its order. Only before PrepareToPlay; values
    // above the last type are left out.
    void SetAvailableModes(const std::vector<uint32_t>& types);
    // The "Mode" index of a type, or -1 when the list does not offer it.
    float GetModeIndex(uint32_t type) const { return type < kTypeCount ? mModeIndex[type] : -1.0f; }
    int32_t GetType() const { return mType; }
    int32_t GetTopology() const { return mTopology; }
    int32_t GetSectionCount() const { return mSections; }
    float GetCutoff() const { return mCutoff; }
    bool IsBypassedBecauseOpen() const { return mBypassed; }
    int32_t GetFadeState() const { return mFadeState; }
    const DelayLineBase<float>& GetCombLine(uint32_t channel) const { return mCombLines[channel & 1u]; }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    // Resonance-dependent make-up of the state-variable types, as a factor (1 where none applies).
    static float GainCompensation(uint32_t type, float q, float combGain, bool compensationOn, bool bassCompOn);
    // The saturator applied to the integrator states in the saturating mode.
    static float Saturate(float x);

private:
    struct Lanes
    {
        std::array<float, 2> v {};
    };

    float Plain(uint32_t index) { return mParams[index].GetPlainValue(); }
    bool Switch(uint32_t index) { return mParams[index].GetNormalizedValue() > 0.5f; }
    bool Dirty(uint32_t index) const { return mDirty[index] != 0; }
    float Modulated(uint32_t index, const BlockSpec& block, uint32_t input)
    {
        return mParams[index].GetModulatedValue(block, input);
    }
    // The type the "Mode" parameter selects now, its index clamped to the list.
    int32_t ListedType();
    float ModulatedCombAmount(const BlockSpec& block);
    void ResolveType();
    void ApplyType(const BlockSpec& block);
    void ClearFilterState(const BlockSpec& block);
    void ComputeCoefficients();
    void JumpSmoothersToTargets(const BlockSpec& block);
    float GainCompensationTarget() const;
    float BassCompensationTarget() const;
    void RenderOnePole(const float* const* in, float* const* out, uint32_t channels, uint32_t frames);
    void RenderStateVariable(const float* const* in, float* const* out, uint32_t channels, uint32_t frames);
    void RenderComb(const float* const* in, float* const* out, uint32_t channels, uint32_t frames);
    void ApplyFade(float* const* out, uint32_t channels, uint32_t frames);

    AlignedFloatVector mScratch;
    float* mCombDelay = nullptr;
    float* mGainCompFactor = nullptr;
    float* mBassCompFactor = nullptr;
    float* mFmCutoff = nullptr;
    uint32_t mCapacity = 0;

    std::vector<uint32_t> mAvailable;
    std::array<float, kTypeCount> mModeIndex {};
    bool mPrepared = false;

    bool mStereo = false;
    int32_t mType = kLowPass12;
    int32_t mTopology = kStateVariable;
    int32_t mSections = 1;

    float mCutoff = kHighestFreq;
    float mQ = 0.70710677f;
    float mInvQ = 1.4142135f;
    float mCombAmount = 0.0f;
    float mBellGain = 1.0f;

    bool mBypassOnOpen = false;
    bool mBypassed = false;
    bool mFadeOnModeChange = false;
    int32_t mFadeState = 0;
    uint32_t mFadeCounter = 0;
    float mFadeIncrement = 0.0f;

    bool mGainCompOn = true;
    bool mBassCompOn = false;
    bool mSaturating = false;
    float mDrive = 1.0f;

    // One-pole sections (the second only for the 6 dB band-pass).
    float mB0 = 0.0f, mB1 = 0.0f, mA1 = 0.0f;
    Lanes mOnePoleState;
    float mB0b = 0.0f, mB1b = 0.0f, mA1b = 0.0f;
    Lanes mOnePoleStateB;
    // State-variable coefficients in use, their targets and per-sample increments.
    float mSa1 = 0.0f, mSa2 = 0.0f, mSa3 = 0.0f, mM0 = 0.0f, mM1 = 0.0f, mM2 = 0.0f;
    float mSa1Target = 0.0f, mSa2Target = 0.0f, mSa3Target = 0.0f, mM1Target = 0.0f;
    float mSa1Step = 0.0f, mSa2Step = 0.0f, mSa3Step = 0.0f, mM1Step = 0.0f;
    std::array<Lanes, kMaxSections> mIc1 {};
    std::array<Lanes, kMaxSections> mIc2 {};
    float mCombGain = 0.0f;
    std::array<DelayLineBase<float>, 2> mCombLines;

    float mSampleRate = 48000.0f;
    float mInvSampleRate = 1.0f / 48000.0f;
    float mInvMaxFrames = 1.0f;

    SmootherLPF mCutoffSmoother { 0.004 };
    SmootherLPF mGainSmoother { 0.004 };
    SmootherLPF mQSmoother { 0.1 };
    SmootherSRL mCombDelaySmoother { 0.03f };
    SmootherInterpLPF mGainCompSmoother { 0.01 };
    SmootherInterpLPF mBassCompSmoother { 0.01 };

    float mFmAmount = 0.0f;
    bool mFmAudioRateRequested = false;
    bool mFmAudioRateActive = false;
};

} // namespace Orvessa::dsp
