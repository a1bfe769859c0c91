#pragma once
// The filter of one voice line: a highpass and a lowpass, each a component-level model of a
// four-capacitor circuit run at the oversampled rate, alone or in series (highpass first). The
// cutoff follows the knob, envelopes, keyboard, velocity and modulation through a soft-limited
// exponential; the resonance follows a tanh curve.

#include "engine/framework/UnitModule.h"
#include "engine/framework/Float4.h"
#include "engine/instrument/OversamplingLowpass.h"

#include <cstdint>

namespace Orvessa::Processor {

class VCF : public dsp::UnitModule
{
public:
    enum EParam : uint32_t
    {
        kLpfOn = 0,
        kHpfOn,
        kLpfCutoffFreq,
        kHpfCutoffFreq,
        kLpfResonance,
        kHpfResonance,
        kBrilliance,
        kResonance,
        kKeytrackFreq,
        kKeyFollowLow,
        kKeyFollowHigh,
        kKeyFollowNote,
        kInitialBrilliance,
        kVelocity,
        kCutoffDispAmt,
        kResonanceDispAmt,
        kLPCutoffDisp,
        kLPResonanceDisp,
        kHPCutoffDisp,
        kHPResonanceDisp,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kInAudio = 0,
        kInFilterEnv,
        kInInitialBrillianceEnv,
        kInLpCutoff1,
        kInHpCutoff1,
        kInLpResonance,
        kInHpResonance,
        kInBrilliance,
        kInResonance,
        kInLpCutoff2,
        kInHpCutoff2,
        kInLpResonanceCurve,
        kInHpResonanceCurve,
        kInputCount
    };

    // Copies inside a bank carry an empty name.
    explicit VCF(std::string name = "");

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    int32_t GetOversamplingFactor() const noexcept { return mFactor; }

private:
    // Per-block coefficients of one core.
    struct CoreCoefficients
    {
        float cw, cnb, cn, cn1, cb, c0, c1;
        float b0, b1, b2, ba;
        float a0, a1, a2, a3, ax;
    };
    // One core's sub-step as a linear map of its state (the four capacitors' damped-trapezoidal
    // sums) and input: column k of `a` is the next state per unit of state k, `b` per unit of input;
    // the core's output tap (its lowpass or highpass node) is read likewise through `tap`/`tapIn`.
    // The same map taken two sub-steps at a time: `a2` and `ab` are the square of `a` and `a`
    // times `b`; the tap of the second sub-step is read from the first state through `tapA` (the
    // tap row times `a`) and the first input through `tapB` (the tap row times `b`).
    struct CoreMatrix
    {
        Float4 a[4];
        Float4 b;
        Float4 tap;
        float tapIn;
        Float4 a2[4];
        Float4 ab;
        Float4 tapA;
        float tapB;
    };
    // The matrix a core last used and the control values its laws made it from (control value,
    // brilliance, cutoff spread, resonance value, common resonance, resonance spread, offset):
    // a block whose controls have not moved reuses it.
    struct CachedMatrix
    {
        float controls[7] = {};
        bool valid = false;
        CoreMatrix matrix {};
    };
    struct CoreState
    {
        Float4 p {};
        void Clear() noexcept;
    };

    void ClearCores() noexcept;
    CoreCoefficients ComputeCore(float g, float rho) const noexcept;
    // Derives the linear map of one sub-step from the block's coefficients, in double precision,
    // with the highpass or the lowpass node as the tap.
    CoreMatrix MakeCoreMatrix(const CoreCoefficients& c, bool highpassTap) const noexcept;
    // Interpolates, filters and decimates one run of frames at the oversampled rate.
    template <bool kHighpass, bool kLowpass>
    void RenderOversampled(const float* in, float* out, uint32_t frames, float scale, const CoreMatrix& hp,
        const CoreMatrix& lp) noexcept;

    // Sub-samples rendered per pass of the pipelined filters.
    static constexpr int32_t kChunk = 128;

    int32_t mFactor = 1;
    float mFactorF = 1.0f;
    const OversamplingLowpass::Set* mSet = nullptr;
    // Rate constants of the oversampled rate.
    float mK = 0.0f, mA1 = 0.0f, mA2 = 0.0f, mA3 = 0.0f, mA4 = 0.0f, mA5 = 0.0f;
    float mA6 = 0.0f, mA7 = 0.0f, mA8 = 0.0f, mA9 = 0.0f, mA10 = 0.0f;
    CoreState mHighpass;
    CoreState mLowpass;
    CachedMatrix mHighpassMatrix;
    CachedMatrix mLowpassMatrix;
    OversamplingLowpass::State mInterpolation;
    OversamplingLowpass::State mDecimation;
    float mKeyFollowNote = 0.0f;
    float mKLow = 0.0f;
    float mKHigh = 0.0f;
    float mHpSlopeLow = 5.2916665f;
    float mHpSlopeHigh = 5.2916675f;
    float mLpSlopeLow = 5.2916665f;
    float mLpSlopeHigh = 5.2916675f;
    float mKeyboardFreq = 0.0f;
    float mSemitoneScale = 17.31234f;
    float mInitialBrilliance = 0.0f;
    float mHpVelocityScale = 0.3012295f;
    float mLpVelocityScale = 1.0f;
    bool mPrepared = false;
};

} // namespace Orvessa::Processor
