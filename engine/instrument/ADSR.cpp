#include "engine/instrument/ADSR.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/FastMath.h"
#include "engine/framework/Float4.h"
#include "engine/instrument/EnvelopeStageTools.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace Orvessa::dsp {

using Processor::EnvelopeLayout;
using Processor::EnvelopeOptions;
namespace Mapping = MappingTools;

namespace {

constexpr uint32_t kNone = Processor::kNoEnvelopeParameter;

constexpr EnvelopeLayout AdsrLayout(uint32_t amount, uint32_t attackSpread, uint32_t decaySpread,
    uint32_t releaseSpread)
{
    return { .attack = ADSR::kAttack,
        .decay = ADSR::kDecay,
        .sustain = ADSR::kSustain,
        .release = ADSR::kRelease,
        .releaseOffset = kNone,
        .adrMode = ADSR::kADRMode,
        .hardRetrig = ADSR::kHardRetrig,
        .gateIn = ADSR::kGateIn,
        .controlRate = ADSR::kControlRate,
        .outState = ADSR::kOutState,
        .outStatePhase = ADSR::kOutStatePhase,
        .envelopeMode = kNone,
        .dispersionAmount = amount,
        .attackDispersion = attackSpread,
        .decayDispersion = decaySpread,
        .releaseDispersion = releaseSpread,
        .attackInput = ADSR::kAttackInput,
        .decayInput = ADSR::kDecayInput,
        .sustainInput = ADSR::kSustainInput,
        .releaseInput = ADSR::kReleaseInput,
        .releaseLink = ADSR::kReleaseLink };
}

constexpr EnvelopeLayout kAdsrLayout = AdsrLayout(kNone, kNone, kNone, kNone);
constexpr EnvelopeLayout kAdsrDispLayout = AdsrLayout(ADSRDisp::kDispersionAmount, ADSRDisp::kDispersionAttack,
    ADSRDisp::kDispersionDecay, ADSRDisp::kDispersionRelease);

// Each stage stretches by up to half its time either way at full amount.
constexpr float kAdsrSpreadDepth = 0.5f;

EnvelopeOptions AdsrOptions(const EnvelopeLayout& layout)
{
    EnvelopeOptions options {};
    options.layout = layout;
    options.modeTwoKeepsRanges = true;
    options.floorAttackDecaySpread = false;
    options.controlRate = false;
    options.attackSpreadDepth = kAdsrSpreadDepth;
    options.decayReleaseSpreadDepth = kAdsrSpreadDepth;
    return options;
}

// The phase step of a stage of x samples; no samples (or a meaningless count) is an instant stage.
inline float StageIncrement(float samples)
{
    return samples > 0.0f ? 1.0f / samples : 1.0f;
}

inline Float4 CurveAt(const ADSR::Curve& curve, Float4 phase)
{
    if (curve.denominator == 0.0f)
        return phase;
    return (FastExp(curve.k * phase) - 1.0f) / curve.denominator;
}

// Limits to 0..1; NaN and values too small for a normal float give 0.
inline float ClampToUnit(float y)
{
    if (!(y >= FLT_MIN))
        return 0.0f;
    return y < 1.0f ? y : 1.0f;
}

struct AdsrCurves
{
    const ADSR::Curve& attack;
    const ADSR::Curve& decay;
    const ADSR::Curve& release;

    static float Output(float y) { return ClampToUnit(y); }
    float Rest() const { return 0.0f; }
    float Peak() const { return 1.0f; }

    void Attack(const float* phases, float* values, uint32_t n) const
    {
        for (uint32_t k = 0; k < n; k += 4)
            Store4(values + k, CurveAt(attack, Load4(phases + k)));
    }

    // From 1 down to the sustain level along the decay curve.
    void Decay(const float* phases, float* values, float* curves, uint32_t n, float sustain) const
    {
        const float drop = sustain - 1.0f;
        for (uint32_t k = 0; k < n; k += 4)
        {
            const Float4 c = CurveAt(decay, Load4(phases + k));
            Store4(curves + k, c);
            Store4(values + k, drop * c + 1.0f);
        }
    }

    // A modulated sustain moves the level the release starts from as far as the decay had come.
    float ReleaseStart(float stageLevel, float curvePosition, bool sustainModulated, float modulation) const
    {
        return sustainModulated ? ClampToUnit(stageLevel + modulation * curvePosition) : stageLevel;
    }

    void Release(const float* phases, float* values, uint32_t n, float from) const
    {
        for (uint32_t k = 0; k < n; k += 4)
            Store4(values + k, from - CurveAt(release, Load4(phases + k)) * from);
    }

    float ResumePoint(float lastOutput) const { return lastOutput; }
};

} // namespace

ADSR::Curve ADSR::CurveOf(float k)
{
    if (!(std::fabs(k) >= kStraightCurve) || !std::isfinite(k))
        return { 0.0f, 0.0f };
    return { k, FastExp(k) - 1.0f };
}

ADSR::ADSR(std::string name) : ADSR(std::move(name), kAdsrLayout, kParamCount) {}

ADSR::ADSR(std::string name, const EnvelopeLayout& layout, uint32_t parameterCount)
    : EnvelopeCore(std::move(name), AdsrOptions(layout), kInputCount, parameterCount)
{
    AddEnvelopeParameters();
}

void ADSR::AddEnvelopeParameters()
{
    const auto curve = [](const char* name) {
        return ModuleParam::InitContinuous(name, Mapping::kCodeLinear, false, -20.0f, 20.0f, 0.0f, 0.0f);
    };
    AddParameter(ModuleParam::InitLinear("Attack"));
    AddParameter(curve("AttackCurve"));
    AddParameter(ModuleParam::InitLinear("Decay"));
    AddParameter(curve("DecayCurve"));
    AddParameter(ModuleParam::InitLinear("Sustain"));
    AddParameter(ModuleParam::InitLinear("Release"));
    AddParameter(curve("ReleaseCurve"));
    AddParameter(ModuleParam::InitStepped("ReleaseLink", 2, 0.0f, 1.0f));
    AddGateAndStateParameters();
    SetParameterPlainValue(kReleaseCurve, -5.0f);
    SetParameterPlainValue(kControlRate, 0.0f);
    SetParameterPlainValue(kHardRetrig, 1.0f);
}

float ADSR::ComputeAttackIncrement(float time)
{
    return StageIncrement(time * AttackScale() * SampleRate());
}

float ADSR::ComputeDecayIncrement(float time)
{
    return StageIncrement(time * DecayScale() * SampleRate());
}

float ADSR::ComputeReleaseIncrement(float time)
{
    return StageIncrement(time * ReleaseScale() * SampleRate());
}

float ADSR::AttackPhaseAt(float level) const
{
    float phase = level;
    if (mAttackCurve.denominator != 0.0f)
        phase = FastLog2(level * mAttackCurve.denominator + 1.0f) * (kFastLn2 / mAttackCurve.k);
    if (!(phase > 0.0f))
        return 0.0f;
    return phase < 1.0f ? phase : 1.0f;
}

bool ADSR::PrepareBlock(BlockSpec& block)
{
    // The curves follow their modulation every block; the core then sees the gate with them.
    mAttackCurve = CurveOf(mParams[kAttackCurve].GetModulatedValue(block, kAttackCurveInput));
    mDecayCurve = CurveOf(mParams[kDecayCurve].GetModulatedValue(block, kDecayCurveInput));
    mReleaseCurve = GetParameterPlainValue(kReleaseLink) > Processor::EnvelopeStageTools::kSwitchThreshold
        ? mDecayCurve
        : CurveOf(mParams[kReleaseCurve].GetModulatedValue(block, kReleaseCurveInput));
    return EnvelopeCore::PrepareBlock(block);
}

bool ADSR::ProcessBlock(BlockSpec& block)
{
    return RenderStages(block, AdsrCurves { mAttackCurve, mDecayCurve, mReleaseCurve });
}

ADSRDisp::ADSRDisp() : ADSRDisp("ADSRDisp") {}

ADSRDisp::ADSRDisp(std::string name) : ADSR(std::move(name), kAdsrDispLayout, kParamCount)
{
    const auto spread = [](const char* name) {
        return ModuleParam::InitContinuous(name, Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f);
    };
    AddParameter(spread("_DispersionAttack"));
    AddParameter(spread("_DispersionDecay"));
    AddParameter(spread("_DispersionRelease"));
    AddParameter(ModuleParam::InitLinear("DispersionAmount"));
}

} // namespace Orvessa::dsp
