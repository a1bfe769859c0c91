#include "engine/instrument/TarsynVcaEnv.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/instrument/EnvelopeStageTools.h"
#include "engine/instrument/EnvelopeTimeLaw.h"
#include "engine/framework/FastMath.h"

#include <cfloat>
#include <cmath>

namespace Orvessa::Processor {

using dsp::ModuleParam;
namespace Law = EnvelopeTimeLaw;
namespace Mapping = MappingTools;
using namespace EnvelopeStageTools;

namespace {

// Longest stage times of the short (0) and long (1) envelope modes.
constexpr float kVcaLongestAttack[2] = { 0.885f, 10.0f };
constexpr float kVcaLongestDecay[2] = { 7.35f, 25.0f };
constexpr float kVcaLongestRelease[2] = { 11.5f, 40.0f };

constexpr EnvelopeOptions kVcaEnvelope = {
    .layout = EnvelopeLayoutOf<TarsynVcaEnv>(),
    .longestAttack = { kVcaLongestAttack[0], kVcaLongestAttack[1] },
    .longestDecay = { kVcaLongestDecay[0], kVcaLongestDecay[1] },
    .longestRelease = { kVcaLongestRelease[0], kVcaLongestRelease[1] },
    .attackCurvature = TarsynVcaEnv::kAttackCurvature,
    .attackNormaliser = TarsynVcaEnv::kAttackNormaliser,
    .modeTwoKeepsRanges = true,
    .floorAttackDecaySpread = false,
    .controlRate = false,
};

// Limits to 0..1; NaN and values too small for a normal float give 0.
inline float ClampUnit(float y)
{
    if (!(y >= FLT_MIN))
        return 0.0f;
    return y < 1.0f ? y : 1.0f;
}

// Rests at 0, rises to 1, falls along the upper of two curves to the sustain level and from
// there, again along the upper of two curves, back to 0.
struct VcaCurves
{
    static float Output(float y) { return ClampUnit(y); }
    float Rest() const { return 0.0f; }
    float Peak() const { return 1.0f; }

    void Attack(const float* phases, float* values, uint32_t n) const
    {
        for (uint32_t k = 0; k < n; k += 4)
            Store4(values + k,
                Shape(TarsynVcaEnv::kAttackCurvature, TarsynVcaEnv::kAttackNormaliser, Load4(phases + k)));
    }

    // The upper of a fast curve and a slower one held at 0.8.
    void Decay(const float* phases, float* values, float* curves, uint32_t n, float sustain) const
    {
        const float drop = sustain - 1.0f;
        for (uint32_t k = 0; k < n; k += 4)
        {
            const Float4 p = Load4(phases + k);
            const Float4 fast = Shape(TarsynVcaEnv::kFastDecayCurvature, TarsynVcaEnv::kFastDecayNormaliser, p);
            const Float4 slow = Shape(TarsynVcaEnv::kSlowDecayCurvature, TarsynVcaEnv::kSlowDecayNormaliser, p);
            const Float4 fastLevel = drop * fast + 1.0f;
            const Float4 slowLevel = TarsynVcaEnv::kSlowDecayWeight * (drop * slow + 1.0f);
            const Mask4 fastAbove = slowLevel < fastLevel;
            Store4(curves + k, Select4(fastAbove, fast, slow));
            Store4(values + k, Select4(fastAbove, fastLevel, slowLevel));
        }
    }

    // A modulated sustain moves the level the release starts from as far as the decay had come.
    float ReleaseStart(float stageLevel, float curvePosition, bool sustainModulated, float modulation) const
    {
        return sustainModulated ? ClampUnit(stageLevel + modulation * curvePosition) : stageLevel;
    }

    void Release(const float* phases, float* values, uint32_t n, float from) const
    {
        for (uint32_t k = 0; k < n; k += 4)
        {
            const Float4 p = Load4(phases + k);
            const Float4 fast = Shape(TarsynVcaEnv::kFastReleaseCurvature, TarsynVcaEnv::kFastReleaseNormaliser, p);
            const Float4 slow = Shape(TarsynVcaEnv::kSlowReleaseCurvature, TarsynVcaEnv::kSlowReleaseNormaliser, p);
            const Float4 slowLevel = TarsynVcaEnv::kSlowReleaseWeight * from * (1.0f - slow);
            const Float4 fastLevel = from * (1.0f - fast);
            Store4(values + k, Max4(slowLevel, fastLevel));
        }
    }

    // The attack curve runs from 0 to 1, so the level is the point on it.
    float ResumePoint(float lastOutput) const { return lastOutput; }
};

} // namespace

TarsynVcaEnv::TarsynVcaEnv()
    : EnvelopeCore(kVcaEnvelope, kInputCount, static_cast<uint32_t>(kParamCount))
{
    AddParameter(ModuleParam::InitContinuous("Attack", Mapping::kCodeExp, false, Law::kShortestTime, kVcaLongestAttack[0], 5.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("Decay", Mapping::kCodeExp, false, Law::kShortestTime, kVcaLongestDecay[0], 6.0f, 0.0f));
    AddParameter(ModuleParam::InitLinear("Sustain"));
    AddParameter(ModuleParam::InitContinuous("Release", Mapping::kCodeExp, false, Law::kShortestTime, kVcaLongestRelease[0], 6.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("ReleaseOffset", Mapping::kCodeX, false, 0.0f, Law::kLongestReleaseOffset, 2.3f, 0.0f));
    AddGateAndStateParameters();
    AddParameter(ModuleParam::InitStepped("EnvelopeMode", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("EnvTimeDispersionAmount"));
    AddParameter(ModuleParam::InitContinuous("__EnvAttackDispersion", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("__EnvDecayDispersion", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("__EnvReleaseDispersion", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
}

bool TarsynVcaEnv::ProcessBlock(BlockSpec& block)
{
    return RenderStages(block, VcaCurves{});
}

} // namespace Orvessa::Processor
