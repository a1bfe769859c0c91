#include "engine/instrument/TarsynVcfEnv.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/instrument/EnvelopeStageTools.h"
#include "engine/instrument/EnvelopeTimeLaw.h"
#include "engine/framework/FastMath.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace Orvessa::Processor {

using dsp::ModuleParam;
namespace Law = EnvelopeTimeLaw;
namespace Mapping = MappingTools;
using namespace EnvelopeStageTools;

namespace {

// The initial level's range: normalized 0 gives 0, normalized 1 the lowest level.
constexpr float kLowestInitialLevel = -0.5686719f;
// Longest stage times of the short (0) and long (1) envelope modes.
constexpr float kVcfLongestAttack[2] = { 0.58f, 10.0f };
constexpr float kVcfLongestDecay[2] = { 8.75f, 25.0f };
constexpr float kVcfLongestRelease[2] = { 11.0f, 40.0f };
// Attack and initial levels closer than this leave no room to place the output between them.
constexpr float kLevelSpanEpsilon = 5e-6f;

inline float Clamp(float y, float low, float high)
{
    if (!(y >= low))
        return low;
    return y < high ? y : high;
}

// Limits to -1..1; NaN and values too small for a normal float give 0.
inline float ClampOutput(float y)
{
    if (!(std::fabs(y) >= FLT_MIN))
        return 0.0f;
    return Clamp(y, -1.0f, 1.0f);
}

constexpr EnvelopeOptions kVcfEnvelope = {
    .layout = EnvelopeLayoutOf<TarsynVcfEnv>(),
    .longestAttack = { kVcfLongestAttack[0], kVcfLongestAttack[1] },
    .longestDecay = { kVcfLongestDecay[0], kVcfLongestDecay[1] },
    .longestRelease = { kVcfLongestRelease[0], kVcfLongestRelease[1] },
    .attackCurvature = TarsynVcfEnv::kAttackCurvature,
    .attackNormaliser = TarsynVcfEnv::kAttackNormaliser,
    .modeTwoKeepsRanges = false,
    .floorAttackDecaySpread = true,
    .controlRate = true,
};

// Rests at the initial level, rises to the attack level, falls along one curve to the sustain
// level and returns to the initial level on release. Both levels are taken once per block.
struct VcfCurves
{
    float initial;
    float attackLevel;

    float Span() const { return attackLevel - initial; }
    static float Output(float y) { return ClampOutput(y); }
    float Rest() const { return initial; }
    float Peak() const { return attackLevel; }

    void Attack(const float* phases, float* values, uint32_t n) const
    {
        const float span = Span();
        for (uint32_t k = 0; k < n; k += 4)
            Store4(values + k,
                span * Shape(TarsynVcfEnv::kAttackCurvature, TarsynVcfEnv::kAttackNormaliser, Load4(phases + k))
                    + initial);
    }

    void Decay(const float* phases, float* values, float* curves, uint32_t n, float) const
    {
        for (uint32_t k = 0; k < n; k += 4)
        {
            const Float4 curve = (dsp::FastPow2(TarsynVcfEnv::kDecayCurvatureLog2 * Load4(phases + k)) - 1.0f)
                / TarsynVcfEnv::kDecayNormaliser;
            Store4(curves + k, curve);
            Store4(values + k, attackLevel - attackLevel * curve);
        }
    }

    // The release starts where the envelope stands; sustain modulation does not move it.
    float ReleaseStart(float stageLevel, float, bool, float) const { return stageLevel; }

    void Release(const float* phases, float* values, uint32_t n, float from) const
    {
        const float distance = initial - from;
        for (uint32_t k = 0; k < n; k += 4)
            Store4(values + k,
                distance * Shape(TarsynVcfEnv::kReleaseCurvature, TarsynVcfEnv::kReleaseNormaliser, Load4(phases + k))
                    + from);
    }

    // Where the output lies between the initial and the attack level.
    float ResumePoint(float lastOutput) const
    {
        const float span = Span();
        const bool hasSpan = !(std::fabs(span) < kLevelSpanEpsilon);
        return hasSpan ? Clamp((lastOutput - initial) / span, 0.0f, 1.0f) : 0.0f;
    }
};

} // namespace

TarsynVcfEnv::TarsynVcfEnv()
    : EnvelopeCore(kVcfEnvelope, kInputCount, static_cast<uint32_t>(kParamCount))
{
    ModuleParam initialLevel = ModuleParam::InitContinuous("InitialLevel", Mapping::kCodeLinear, true, kLowestInitialLevel, 0.0f, 0.0f, 0.0f);
    // Shown as what its normalized 0 means (0) rather than the range's lower end.
    initialLevel.SetBothValues(0.0f, initialLevel.NormalizedToPlain(0.0f));
    AddParameter(std::move(initialLevel));
    AddParameter(ModuleParam::InitContinuous("AttackLevel", Mapping::kCodeExp, false, 0.0f, 1.0f, 1.5f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("Attack", Mapping::kCodeExp, false, Law::kShortestTime, kVcfLongestAttack[0], 5.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("AttackCurve", Mapping::kCodeLinear, false, -20.0f, 20.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("Decay", Mapping::kCodeExp, false, Law::kShortestTime, kVcfLongestDecay[0], 6.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("DecayCurve", Mapping::kCodeLinear, false, -20.0f, 20.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitLinear("Sustain"));
    AddParameter(ModuleParam::InitContinuous("Release", Mapping::kCodeExp, false, Law::kShortestTime, kVcfLongestRelease[0], 5.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("ReleaseOffset", Mapping::kCodeX, false, 0.0f, Law::kLongestReleaseOffset, 2.3f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("ReleaseCurve", Mapping::kCodeLinear, false, -20.0f, 20.0f, 0.0f, 0.0f));
    AddGateAndStateParameters();
    AddParameter(ModuleParam::InitLinear("EnvelopeMode"));
    AddParameter(ModuleParam::InitLinear("EnvTimeDispersionAmount"));
    AddParameter(ModuleParam::InitContinuous("__EnvAttackDispersion", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("__EnvDecayDispersion", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("__EnvReleaseDispersion", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));

    SetParameterPlainValue(kSustain, 0.0f);
    SetParameterPlainValue(kReleaseCurve, -5.0f);
    SetParameterValue(kControlRate, 1.0f);
}

bool TarsynVcfEnv::ProcessBlock(BlockSpec& block)
{
    // Modulation is taken once per block, so both levels hold for every step.
    return RenderStages(block,
        VcfCurves { mParams[kInitialLevel].GetModulatedValue(block, kInitialLevelInput),
            mParams[kAttackLevel].GetModulatedValue(block, kAttackLevelInput) });
}

} // namespace Orvessa::Processor
