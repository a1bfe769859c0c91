#pragma once
// The gated attack-decay-sustain-release envelope with curved stages, and its per-voice variant
// whose stage times spread a little from voice to voice. Both run on the shared envelope core;
// this adds their parameters, their time law and their stage curves.

#include "engine/instrument/EnvelopeCore.h"

#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class ADSR : public Processor::EnvelopeCore
{
public:
    enum EParam : uint32_t
    {
        kAttack = 0,
        kAttackCurve,
        kDecay,
        kDecayCurve,
        kSustain,
        kRelease,
        kReleaseCurve,
        kReleaseLink,
        kADRMode,
        kHardRetrig,
        kGateIn,
        kControlRate,
        kOutState,
        kOutStatePhase,
        kParamCount
    };

    // One modulation input per parameter of the same index.
    enum EInput : uint32_t
    {
        kAttackInput = 0,
        kAttackCurveInput,
        kDecayInput,
        kDecayCurveInput,
        kSustainInput,
        kReleaseInput,
        kReleaseCurveInput,
        kInputCount
    };

    // Curve values closer to 0 than this draw a straight stage.
    static constexpr float kStraightCurve = 0.01f;

    explicit ADSR(std::string name);

    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    // Stage times in seconds (after this voice's spread) to phase steps per sample. A time of 0,
    // below 0 or NaN is an instant stage, for the decay and release as for the attack.
    float ComputeAttackIncrement(float time) override;
    float ComputeDecayIncrement(float time) override;
    float ComputeReleaseIncrement(float time) override;

    // One stage curve: c(p) = (e^(k p) - 1) / (e^k - 1), or p itself when the denominator is 0.
    struct Curve
    {
        float k = 1.0f;
        float denominator = 0.0f;
    };
    static Curve CurveOf(float k);
    const Curve& AttackCurve() const { return mAttackCurve; }
    const Curve& DecayCurve() const { return mDecayCurve; }
    const Curve& ReleaseCurve() const { return mReleaseCurve; }

protected:
    ADSR(std::string name, const Processor::EnvelopeLayout& layout, uint32_t parameterCount);

    float AttackPhaseAt(float level) const override;

private:
    void AddEnvelopeParameters();

    Curve mAttackCurve;
    Curve mDecayCurve;
    Curve mReleaseCurve;
};

// The envelope with three per-voice dispersion values (-1..1, written by the bank for each voice)
// and one amount: each stage lasts its time × (1 + amount / 2 × dispersion).
class ADSRDisp : public ADSR
{
public:
    enum EDispParam : uint32_t
    {
        kDispersionAttack = ADSR::kParamCount,
        kDispersionDecay,
        kDispersionRelease,
        kDispersionAmount,
        kParamCount
    };

    ADSRDisp();
    explicit ADSRDisp(std::string name);
};

} // namespace Orvessa::dsp
