#include "engine/instrument/VCF.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace Orvessa::Processor {

namespace {

using dsp::ModuleParam;
namespace Mapping = MappingTools;

std::vector<ModuleParam> MakeVcfParameters()
{
    std::vector<ModuleParam> params;
    params.reserve(VCF::kParamCount);
    params.push_back(ModuleParam::InitStepped("LpfOn", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("HpfOn", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitContinuous("LpfCutoffFreq", Mapping::kCodeExp, false, 1.0f, 40000.0f, 5.2f, 0.0f));
    params.push_back(ModuleParam::InitContinuous("HpfCutoffFreq", Mapping::kCodeExp, false, 1.0f, 40000.0f, 5.2f, 0.0f));
    params.push_back(ModuleParam::InitLinear("LpfResonance"));
    params.push_back(ModuleParam::InitLinear("HpfResonance"));
    params.push_back(ModuleParam::InitLinear("Brilliance"));
    params.push_back(ModuleParam::InitLinear("Resonance"));
    params.push_back(ModuleParam::InitContinuous("KeytrackFreq", Mapping::kCodeLinear, false, 0.0f, 40000.0f, 1.0f, 0.0f));
    params.push_back(ModuleParam::InitContinuous("KeyFollowLow", Mapping::kCodeLinear, false, -1.0f, 1.0f, 1.0f, 0.0f));
    params.push_back(ModuleParam::InitContinuous("KeyFollowHigh", Mapping::kCodeLinear, false, -1.0f, 1.0f, 1.0f, 0.0f));
    params.push_back(ModuleParam::InitLinear("KeyFollowNote"));
    params.push_back(ModuleParam::InitContinuous("InitialBrilliance", Mapping::kCodeExp, false, 0.0f, 0.5f, 1.85f, 0.0f));
    params.push_back(ModuleParam::InitContinuous("Velocity", Mapping::kCodeExp, false, 0.0f, 1.0f, 9.0f, 0.0f));
    params.push_back(ModuleParam::InitLinear("CutoffDispAmt"));
    params.push_back(ModuleParam::InitLinear("ResonanceDispAmt"));
    params.push_back(ModuleParam::InitContinuous("__LPCutoffDisp", Mapping::kCodeLinear, false, -1.0f, 1.0f, 1.0f, 0.0f));
    params.push_back(ModuleParam::InitContinuous("__LPResonanceDisp", Mapping::kCodeLinear, false, -1.0f, 1.0f, 1.0f, 0.0f));
    params.push_back(ModuleParam::InitContinuous("__HPCutoffDisp", Mapping::kCodeLinear, false, -1.0f, 1.0f, 1.0f, 0.0f));
    params.push_back(ModuleParam::InitContinuous("__HPResonanceDisp", Mapping::kCodeLinear, false, -1.0f, 1.0f, 1.0f, 0.0f));
    return params;
}

// The laws of one core: key-follow weights, control-law gains, soft limit and resonance curve.
struct CoreLaw
{
    float alphaLowPositive, alphaLowNegative, alphaHighPositive, alphaHighNegative;
    float g1, g2, g3, g4, g5;
    float e1, e2, e3, e4, e5, e6, e7;
};

constexpr CoreLaw kHighpassLaw { 0.209997f, 0.21f, 0.16f, 0.15f, 3.5941153f, -1.2115991f, 19.078926f, -11.256723f,
    10.55937f, 0.40283874f, -1.0329434f, -1.1058475f, -2.7620726f, 0.43301478f, -38.611225f, -37.605663f };
constexpr CoreLaw kLowpassLaw { 0.462f, 0.352f, 0.325f, 0.33f, 4.917686f, -0.12979648f, 18.164396f, -14.164815f,
    10.93578f, 0.43197563f, -1.2016194f, -1.3891431f, -0.44823727f, 0.50992185f, -0.6984522f, 0.29493356f };

constexpr float kNote60 = 0.47244096f;
constexpr float kNote72 = 0.56692916f;
constexpr float kBypassGain = 0.124397285f;
constexpr float kSingleScale = 0.3527f;
constexpr float kHighpassTapGain = 0.9999933f;
constexpr float kMaxConductanceExponent = 40.0f;

// kLowNeg and kHighNeg are the negated key-follow amounts.
float KeyFollowTerm(const CoreLaw& law, float u, float kLowNeg, float kHighNeg, float slopeLow, float slopeHigh)
{
    float term = 0.0f;
    if (u < kNote60)
    {
        const float alpha = kLowNeg <= 0.0f ? law.alphaLowPositive : law.alphaLowNegative;
        term += alpha * kLowNeg * std::min((kNote60 - u) * slopeLow, 1.0f);
    }
    if (u > kNote72)
    {
        const float alpha = kHighNeg <= 0.0f ? law.alphaHighPositive : law.alphaHighNegative;
        term += alpha * kHighNeg * std::min((u - kNote72) * slopeHigh, 1.0f);
    }
    return term;
}

// The cutoff conductance: an exponential whose exponent is held softly between g5 and L.
float Conductance(const CoreLaw& law, float cv, float brilliance, float spreadFactor)
{
    const float x = law.g1 * brilliance + law.g2;
    // Above 40 the sum is e^x to the last bit; taking x itself keeps e^x from overflowing.
    const float L = x > 40.0f ? x : std::log(std::exp(x) + law.g3);
    float t = std::tanh((2.0f * cv + law.g4 - L) / (L - law.g5));
    // Only a control value exactly at the limit with L exactly g5 gives 0/0; the middle of the
    // range stands for it.
    if (std::isnan(t))
        t = 0.0f;
    // The limit L grows with the brilliance term without bound. Far beyond any real setting (a
    // brilliance term near 8) the core coefficients, which go with the square of the
    // conductance, would overflow; the exponent stops there, where the core is wide open.
    const float exponent = std::min(0.5f * (t * (L - law.g5) + L + law.g5), kMaxConductanceExponent);
    return std::exp(exponent) * spreadFactor;
}

float Resonance(const CoreLaw& law, float r, float q, float spreadFactor, float offset)
{
    const float t = std::tanh(r * (law.e1 * r + law.e2) + law.e3 * q + law.e4 + law.e5 * q * q);
    return std::max(spreadFactor * (law.e6 * t + law.e7) + offset, 0.0f);
}

} // namespace

VCF::VCF(std::string name)
    : UnitModule(std::move(name), kInputCount, 1, MakeVcfParameters())
{
}

void VCF::PrepareToPlay(uint32_t, float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
    {
        // No usable rate: the filter stays unprepared and renders silence.
        mPrepared = false;
        return;
    }
    mFactor = OversamplingLowpass::FactorForSampleRate(sampleRate);
    mFactorF = static_cast<float>(mFactor);
    if (mFactor != 1)
        mSet = OversamplingLowpass::SetForFactor(mFactor);
    const float R = mFactorF * sampleRate;
    mK = 1.7f * R;
    mA1 = 1307.1852f / R;
    mA2 = 3.9215686e8f / R;
    mA3 = 2.55e-09f * R;
    mA4 = -3.06e-10f * R;
    mA5 = mA4 - 3.780303e-05f;
    mA6 = 1.7000001e-06f * R;
    mA7 = -mA6 - 6.6666666e-06f;
    mA8 = -1.5e-09f * mA2;
    mA9 = 0.00045f * mA2;
    mA10 = -1.5e-09f * mA1;
    // The matrices depend on the rate.
    mHighpassMatrix.valid = false;
    mLowpassMatrix.valid = false;
    mPrepared = true;
}

void VCF::CoreState::Clear() noexcept
{
    p = Float4 {};
}

void VCF::ClearCores() noexcept
{
    mHighpass.Clear();
    mLowpass.Clear();
    if (mFactor > 1)
    {
        mInterpolation.Clear();
        mDecimation.Clear();
    }
}

void VCF::ResetState(bool)
{
    ClearCores();
}

bool VCF::PrepareBlock(BlockSpec&)
{
    if (mDirty[kLpfOn] != 0 || mDirty[kHpfOn] != 0)
        ClearCores();
    if (mDirty[kKeyFollowLow] != 0)
        mKLow = -mParams[kKeyFollowLow].GetPlainValue();
    if (mDirty[kKeyFollowHigh] != 0)
        mKHigh = -mParams[kKeyFollowHigh].GetPlainValue();
    if (mDirty[kInitialBrilliance] != 0)
        mInitialBrilliance = mParams[kInitialBrilliance].GetPlainValue();
    return true;
}

VCF::CoreCoefficients VCF::ComputeCore(float g, float rho) const noexcept
{
    CoreCoefficients c {};
    c.cw = mA1 * 9.424778e-09f * g;
    c.cnb = mA2 * 1.884943e-08f * g;
    c.cn = (c.cw * g * 0.0028274145f + mA3) * mA2;
    const float cd = 1.0f / (300000.0f * c.cn + 1.0f);
    const float ce = -300000.0f * cd;
    c.cn1 = g * 0.0028274145f * mA2 * mA10;
    c.cb = ce * c.cnb;
    c.c0 = cd * mA9;
    c.c1 = ce * c.cn1;
    const float G = 6.383333e-05f - (6.3e-05f * std::min(rho, 1.0f) + mA4);
    const float F = -1.0f / (G * c.cb + mA5);
    c.b0 = F * G * c.c0;
    c.b1 = F * G * c.c1;
    c.b2 = F * 1.8e-10f;
    c.ba = F * 6.6666666e-06f;
    const float M = -1.0f / (F * 4.4444445e-11f + mA7);
    c.a3 = M * 1e-06f;
    c.ax = M * mA6;
    c.a0 = M * 6.6666666e-06f * c.b0;
    c.a1 = M * 6.6666666e-06f * c.b1;
    c.a2 = F * 1.2e-15f * M;
    return c;
}

VCF::CoreMatrix VCF::MakeCoreMatrix(const CoreCoefficients& c, bool highpassTap) const noexcept
{
    // The capacitors' values and histories only ever enter a step through their damped-
    // trapezoidal sums p = K s + 0.7 h, and the step is linear in p and the input: evaluated once
    // per unit vector here, the sub-step becomes a 4x4 matrix, short enough in dependency to
    // run at the oversampled rate without waiting on itself. Each unit vector is written out
    // without its zero terms, which the compiler may not drop itself (IEEE arithmetic keeps a
    // product with zero for the sake of infinities).
    const double K = mK;
    const double damping = 0.7f;
    // The step from state unit `unit` (or from the unit input when unit is 4), with the unit's
    // contributions to za, zb, zc and zo, and to m, already picked out.
    const auto step = [&](int unit, double za, double bTerm, double cTerm, double oTerm, double mTerm, double next[4],
                          double& tap) {
        const double zb = bTerm + c.ba * za;
        const double zc = cTerm + c.cb * zb;
        const double zo = oTerm + c.cw * zc;
        const double m = zc - (c.cn * zc + c.cnb * zb + mTerm);
        const double s[4] = { m, -300001.0 * zo, zb - zc, unit == 4 ? za - 1.0 : za };
        for (int k = 0; k < 4; ++k)
            next[k] = K * s[k] + damping * (K * s[k] - (k == unit ? 1.0 : 0.0));
        tap = highpassTap ? 2.0 * zb + 300000.0 * zo : -300000.0 * zo;
    };
    // a[column][row], b, and the tap row in double precision, so that the two-sub-step products
    // are rounded once, to single precision, at the end.
    double a[4][4];
    double b[4];
    double tap[4];
    double tapIn = 0.0;
    const double a10 = mA10;
    const double a8 = mA8;
    step(0, c.a0, c.b0, c.c0, 0.0, a8, a[0], tap[0]);
    step(1, c.a1, c.b1, c.c1, a10, c.cn1, a[1], tap[1]);
    step(2, c.a2, c.b2, 0.0, 0.0, 0.0, a[2], tap[2]);
    step(3, c.a3, 0.0, 0.0, 0.0, 0.0, a[3], tap[3]);
    step(4, c.ax, 0.0, 0.0, 0.0, 0.0, b, tapIn);

    const auto toFloat4 = [](const double v[4]) {
        return Float4 { static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
            static_cast<float>(v[3]) };
    };
    CoreMatrix matrix {};
    double column[4];
    double ab[4] = { 0.0, 0.0, 0.0, 0.0 };
    double tapA[4];
    for (int col = 0; col < 4; ++col)
    {
        matrix.a[col] = toFloat4(a[col]);
        for (int row = 0; row < 4; ++row)
            column[row] = a[0][row] * a[col][0] + a[1][row] * a[col][1] + a[2][row] * a[col][2] + a[3][row] * a[col][3];
        matrix.a2[col] = toFloat4(column);
        for (int row = 0; row < 4; ++row)
            ab[row] += a[col][row] * b[col];
        tapA[col] = tap[0] * a[col][0] + tap[1] * a[col][1] + tap[2] * a[col][2] + tap[3] * a[col][3];
    }
    matrix.b = toFloat4(b);
    matrix.ab = toFloat4(ab);
    matrix.tap = toFloat4(tap);
    matrix.tapA = toFloat4(tapA);
    matrix.tapIn = static_cast<float>(tapIn);
    matrix.tapB = static_cast<float>(tap[0] * b[0] + tap[1] * b[1] + tap[2] * b[2] + tap[3] * b[3]);
    return matrix;
}

namespace {

inline float Dot4(Float4 a, Float4 b) noexcept
{
    const Float4 q = a * b;
    return (q[0] + q[1]) + (q[2] + q[3]);
}

// One sub-step of a core: the tap of the given row, and the state moved on.
inline float StepCore(Float4& p, const Float4* a, Float4 b, Float4 tap, float tapIn, float x) noexcept
{
    const float y = Dot4(tap, p) + tapIn * x;
    p = (a[0] * Splat4(p[0]) + a[1] * Splat4(p[1])) + (a[2] * Splat4(p[2]) + a[3] * Splat4(p[3])) + b * Splat4(x);
    return y;
}

// Two sub-steps of a core as one linear map of its state and the pair of inputs: `a2`, `ab` and
// `b` move the state on by two, `taps` (column by column) and `tapsX0`, `tapsX1` give the taps of
// both sub-steps in lanes 0 and 1, already scaled for whoever takes them.
struct CorePair
{
    Float4 a2[4];
    Float4 ab, b;
    Float4 taps[4];
    Float4 tapsX0, tapsX1;
};

CorePair MakeCorePair(const Float4* a2, Float4 ab, Float4 b, Float4 tap, Float4 tapA, float tapIn, float tapB,
    float gain) noexcept
{
    CorePair pair {};
    for (int32_t k = 0; k < 4; ++k)
    {
        pair.a2[k] = a2[k];
        pair.taps[k] = Float4 { tap[k] * gain, tapA[k] * gain, 0.0f, 0.0f };
    }
    pair.ab = ab;
    pair.b = b;
    pair.tapsX0 = Float4 { tapIn * gain, tapB * gain, 0.0f, 0.0f };
    pair.tapsX1 = Float4 { 0.0f, tapIn * gain, 0.0f, 0.0f };
    return pair;
}

// The state waits on itself once per pair instead of once per sub-step; both taps share the
// state's broadcasts and stay off its chain. x0 and x1 come broadcast to every lane.
inline Float4 StepCorePair(Float4& p, const CorePair& m, Float4 x0, Float4 x1) noexcept
{
    const Float4 s0 = Splat4(p[0]);
    const Float4 s1 = Splat4(p[1]);
    const Float4 s2 = Splat4(p[2]);
    const Float4 s3 = Splat4(p[3]);
    const Float4 taps = ((m.taps[0] * s0 + m.taps[1] * s1) + (m.taps[2] * s2 + m.taps[3] * s3))
        + (m.tapsX0 * x0 + m.tapsX1 * x1);
    p = ((m.a2[0] * s0 + m.a2[1] * s1) + (m.a2[2] * s2 + m.a2[3] * s3)) + (m.ab * x0 + m.b * x1);
    return taps;
}

} // namespace

template <bool kHighpass, bool kLowpass>
TARSYN_VECTOR_CLONES void VCF::RenderOversampled(const float* in, float* out, uint32_t frames, float scale, const CoreMatrix& hp,
    const CoreMatrix& lp) noexcept
{
    const bool oversampled = mFactor != 1 && mSet != nullptr;
    // What the last core's taps are scaled by: the decimation filter's input gain.
    const float outGain = oversampled ? mSet->gain : 1.0f;

    // One sub-step of the cores (unscaled), and two at once.
    Float4 hpState = mHighpass.p;
    Float4 lpState = mLowpass.p;
    const auto path = [&](float x) {
        if constexpr (kHighpass)
        {
            x = kHighpassTapGain * StepCore(hpState, hp.a, hp.b, hp.tap, hp.tapIn, x);
            if constexpr (!kLowpass)
                return x;
        }
        return StepCore(lpState, lp.a, lp.b, lp.tap, lp.tapIn, x);
    };
    // In series the lowpass takes the highpass's pair of taps as its pair of inputs: each core
    // keeps its own chain, and the taps between them stay off both.
    CorePair hpPair {};
    CorePair lpPair {};
    if constexpr (kHighpass)
        hpPair = MakeCorePair(hp.a2, hp.ab, hp.b, hp.tap, hp.tapA, hp.tapIn, hp.tapB,
            kLowpass ? kHighpassTapGain : kHighpassTapGain * outGain);
    if constexpr (kLowpass)
        lpPair = MakeCorePair(lp.a2, lp.ab, lp.b, lp.tap, lp.tapA, lp.tapIn, lp.tapB, outGain);
    // The scaled taps of two sub-steps in lanes 0 and 1, from their inputs.
    const auto pathPair = [&](float x0, float x1) {
        Float4 in0 = Splat4(x0);
        Float4 in1 = Splat4(x1);
        if constexpr (kHighpass)
        {
            const Float4 taps = StepCorePair(hpState, hpPair, in0, in1);
            if constexpr (!kLowpass)
                return taps;
            in0 = Splat4(taps[0]);
            in1 = Splat4(taps[1]);
        }
        return StepCorePair(lpState, lpPair, in0, in1);
    };

    if (!oversampled)
    {
        uint32_t n = 0;
        for (; n + 1 < frames; n += 2)
        {
            const Float4 y = pathPair(in[n], in[n + 1]);
            out[n] = scale * y[0];
            out[n + 1] = scale * y[1];
        }
        if (n < frames)
            out[n] = scale * path(in[n]);
        mHighpass.p = hpState;
        mLowpass.p = lpState;
        return;
    }

    // The interpolation and decimation filters are one design each split in two halves, run as
    // a pipeline over the four lanes: lane 0 interpolates sub-sample t through sections 0-3,
    // lane 2 takes it through sections 4-7 four steps later, the cores filter it four steps after
    // that, and lanes 1 and 3 decimate it in the same way. The first and last steps of a run fill
    // and drain the pipeline, so a block ends with every filter up to date. Steps go in pairs, so
    // that the cores move two sub-samples at a time.
    const OversamplingLowpass::Set& set = *mSet;
    Float4 c0[4], c1[4], c2[4], z0[4], z1[4];
    OversamplingLowpass::GatherHalves(set, mInterpolation, mDecimation, c0, c1, c2, z0, z1);
    const uint32_t factor = static_cast<uint32_t>(mFactor);
    const float factorF = mFactorF;
    const uint32_t chunkFrames = static_cast<uint32_t>(kChunk) / factor;
    // Steps from one lane's output to the next lane's input, through the cores between lanes 2
    // and 1.
    constexpr uint32_t kLag = 4;
    constexpr uint32_t kCoreLag = kLag;
    // The step at which each lane takes a run's first sub-sample.
    constexpr uint32_t kStart[4] = { 0, kLag + kCoreLag, kLag, 2 * kLag + kCoreLag };
    constexpr uint32_t kDepth = kStart[3];

    // Each step's lanes, four steps of zeros ahead of the first; the decimation filter's output
    // for sub-sample t is lane 3 of step t + kDepth.
    alignas(16) Float4 history[kLag + kChunk + kDepth];
    for (uint32_t k = 0; k < kLag; ++k)
        history[k] = Float4 {};
    Float4* steps = history + kLag;
    // The zero-stuffed input scaled by the interpolation filter's gain, with zeros past its end
    // for the draining steps and two more for the four-lane load of a run's last pair.
    alignas(16) float stuffed[kChunk + kDepth + 2];
    // The cores' tap for the second sub-sample of a pair, taken at the first.
    float pending = 0.0f;

    // The stuffed zeros stay where they are from run to run; only a shorter last run has values
    // of the run before past its end to clear.
    std::fill(std::begin(stuffed), std::end(stuffed), 0.0f);
    for (uint32_t first = 0; first < frames; first += chunkFrames)
    {
        const uint32_t count = (frames - first < chunkFrames ? frames - first : chunkFrames) * factor;
        for (uint32_t n = 0; n < count / factor; ++n)
            stuffed[n * factor] = (factorF * in[first + n]) * set.gain;
        if (first > 0)
            for (uint32_t t = count; t < count + kDepth + 2; ++t)
                stuffed[t] = 0.0f;

        // The lanes of step t, given lanes 0 and 1 of its input (the interpolation filter's and
        // the cores' sub-samples); lanes 2 and 3 of the input are lanes 0 and 1 of kLag steps
        // before.
        const auto lanes = [&](uint32_t t, Float4 fresh) {
            const Float4 before = steps[static_cast<int32_t>(t) - static_cast<int32_t>(kLag)];
            steps[t] = OversamplingLowpass::ProcessLanes<false>(JoinLow(fresh, before), c0, c1, c2, z0, z1, Mask4 {});
        };
        // The cores at step t: sub-samples go through them in pairs from the first of the run.
        const auto core = [&](uint32_t t) {
            const uint32_t s = t - kStart[1];
            if ((s & 1u) != 0)
                return pending;
            if (s + 1 < count)
            {
                const Float4 taps = pathPair(steps[t - kCoreLag][2], steps[t + 1 - kCoreLag][2]);
                pending = taps[1];
                return taps[0];
            }
            return outGain * path(steps[t - kCoreLag][2]);
        };

        // Steps `from` to `to`, in pairs where the cores' pairs fall; without the cores, lane 1
        // is fed zeros.
        const auto steps2 = [&](uint32_t from, uint32_t to, auto withCores) {
            constexpr bool kCores = decltype(withCores)::value;
            uint32_t t = from;
            if (((t - kStart[1]) & 1u) != 0)
            {
                lanes(t, Float4 { stuffed[t], kCores ? core(t) : 0.0f, 0.0f, 0.0f });
                ++t;
            }
            for (; t + 1 < to; t += 2)
            {
                Float4 taps {};
                if constexpr (kCores)
                    taps = pathPair(steps[t - kCoreLag][2], steps[t + 1 - kCoreLag][2]);
                // Lanes 0 and 1 of steps t and t + 1.
                const Float4 fresh = InterleaveLow(Load4(stuffed + t), taps);
                lanes(t, fresh);
                lanes(t + 1, UpperHalf(fresh));
            }
            if (t < to)
                lanes(t, Float4 { stuffed[t], kCores ? core(t) : 0.0f, 0.0f, 0.0f });
        };

        // Lanes join the pipeline and leave it at staggered steps, so the run splits into stretches
        // over which the same lanes hold sub-samples. A stretch where some do not is run in full
        // and the others' memories put back afterwards.
        uint32_t bounds[8] = { kStart[0], kStart[1], kStart[2], kStart[3], count + kStart[0], count + kStart[1],
            count + kStart[2], count + kStart[3] };
        std::sort(bounds, bounds + 8);
        for (int32_t b = 0; b < 7; ++b)
        {
            const uint32_t from = bounds[b];
            const uint32_t to = bounds[b + 1];
            if (from == to)
                continue;
            bool live[4];
            for (uint32_t lane = 0; lane < 4; ++lane)
                live[lane] = from >= kStart[lane] && from < count + kStart[lane];
            if (live[0] && live[1] && live[2] && live[3])
            {
                steps2(from, to, std::true_type {});
                continue;
            }
            Float4 keep0[4];
            Float4 keep1[4];
            for (int32_t k = 0; k < 4; ++k)
            {
                keep0[k] = z0[k];
                keep1[k] = z1[k];
            }
            if (live[1])
                steps2(from, to, std::true_type {});
            else
                steps2(from, to, std::false_type {});
            const Mask4 valid { live[0] ? -1 : 0, live[1] ? -1 : 0, live[2] ? -1 : 0, live[3] ? -1 : 0 };
            for (int32_t k = 0; k < 4; ++k)
            {
                z0[k] = Select4(valid, z0[k], keep0[k]);
                z1[k] = Select4(valid, z1[k], keep1[k]);
            }
        }
        for (uint32_t n = 0; n < count / factor; ++n)
            out[first + n] = scale * steps[n * factor + factor - 1 + kDepth][3];
    }

    OversamplingLowpass::ScatterHalves(z0, z1, mInterpolation, mDecimation);
    mHighpass.p = hpState;
    mLowpass.p = lpState;
}

bool VCF::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    float* out = block.outputCount > 0 && block.outputs != nullptr ? block.outputs[0] : nullptr;
    if (out == nullptr)
        return true;
    const float* in = block.inputCount > kInAudio && block.inputs != nullptr ? block.inputs[kInAudio] : nullptr;
    if (!mPrepared || in == nullptr)
    {
        std::fill(out, out + frames, 0.0f);
        return true;
    }

    const dsp::ScopedDenormalFlush flushDenormals;
    const bool highpassOn = mParams[kHpfOn].GetNormalizedValue() > 0.5f;
    const bool lowpassOn = mParams[kLpfOn].GetNormalizedValue() > 0.5f;
    if (!highpassOn && !lowpassOn)
    {
        for (uint32_t n = 0; n < frames; ++n)
            out[n] = kBypassGain * in[n];
        return true;
    }

    // Control laws, once per block.
    const float b = 1.0f - mParams[kBrilliance].GetNormalizedValue() + dsp::FirstSample(block, kInBrilliance);
    const float q = 1.0f - mParams[kResonance].GetNormalizedValue() + dsp::FirstSample(block, kInResonance);
    mKeyFollowNote = mParams[kKeyFollowNote].GetPlainValue();
    mKeyboardFreq = mParams[kKeytrackFreq].GetPlainValue();
    // A keyboard frequency of 0 (or below) is the lowest position of all.
    const float kt = mKeyboardFreq > 0.0f
        ? mSemitoneScale * 0.007874016f * std::log(mKeyboardFreq * 0.0045454544f) + 0.16535431f
        : -std::numeric_limits<float>::infinity();
    const float u = mKeyFollowNote;
    const float envelope = dsp::FirstSample(block, kInFilterEnv);
    const float velocity = mParams[kVelocity].GetPlainValue() * mInitialBrilliance * dsp::FirstSample(block, kInInitialBrillianceEnv);
    const float cutoffSpread = mParams[kCutoffDispAmt].GetPlainValue();
    const float resonanceSpread = mParams[kResonanceDispAmt].GetPlainValue();

    // A core's matrix from its control values, remade only when one of them has moved (compared
    // bit for bit).
    const auto matrixFor = [this](CachedMatrix& cache, const CoreLaw& law, const std::array<float, 7>& controls,
                               bool highpassTap) -> const CoreMatrix& {
        if (!cache.valid || std::memcmp(cache.controls, controls.data(), sizeof cache.controls) != 0)
        {
            const float g = Conductance(law, controls[0], controls[1], controls[2]);
            const float rho = Resonance(law, controls[3], controls[4], controls[5], controls[6]);
            cache.matrix = MakeCoreMatrix(ComputeCore(g, rho), highpassTap);
            std::memcpy(cache.controls, controls.data(), sizeof cache.controls);
            cache.valid = true;
        }
        return cache.matrix;
    };
    // A core that is off is never read.
    const CoreMatrix* hpMatrix = &mHighpassMatrix.matrix;
    const CoreMatrix* lpMatrix = &mLowpassMatrix.matrix;
    if (highpassOn)
    {
        const float f = mParams[kHpfCutoffFreq].GetNormalizedValue();
        const float kf = KeyFollowTerm(kHighpassLaw, u, mKLow, mKHigh, mHpSlopeLow, mHpSlopeHigh);
        const float depth = std::clamp(0.2058459f * std::exp(-14.05679f * f) + 0.1502259f, 0.1502259f, 0.218945f);
        const float cv = (depth * envelope + kf + f + mHpVelocityScale * velocity + 0.801531f * kt
                             + dsp::FirstSample(block, kInHpCutoff1) + dsp::FirstSample(block, kInHpCutoff2))
                * 10.155488f
            + 1.636083f * b;
        const float offset = dsp::FirstSample(block, kInHpResonance);
        const float r = mParams[kHpfResonance].GetNormalizedValue() + offset + dsp::FirstSample(block, kInHpResonanceCurve);
        hpMatrix = &matrixFor(mHighpassMatrix, kHighpassLaw,
            { cv, b, 1.0f + mParams[kHPCutoffDisp].GetPlainValue() * cutoffSpread, r, q,
                1.0f + mParams[kHPResonanceDisp].GetPlainValue() * resonanceSpread, offset },
            true);
    }
    if (lowpassOn)
    {
        const float f = mParams[kLpfCutoffFreq].GetNormalizedValue();
        const float kf = KeyFollowTerm(kLowpassLaw, u, mKLow, mKHigh, mLpSlopeLow, mLpSlopeHigh);
        const float depth = std::max(0.45000002f - 0.30000004f * f, 0.298f);
        const float cv = (depth * envelope + kf + f + mLpVelocityScale * velocity + 0.7835631f * kt
                             + dsp::FirstSample(block, kInLpCutoff1) + dsp::FirstSample(block, kInLpCutoff2))
                * 10.037172f
            + 4.936593f * b;
        const float offset = dsp::FirstSample(block, kInLpResonance);
        const float r = mParams[kLpfResonance].GetNormalizedValue() + offset + dsp::FirstSample(block, kInLpResonanceCurve);
        lpMatrix = &matrixFor(mLowpassMatrix, kLowpassLaw,
            { cv, b, 1.0f + mParams[kLPCutoffDisp].GetPlainValue() * cutoffSpread, r, q,
                1.0f + mParams[kLPResonanceDisp].GetPlainValue() * resonanceSpread, offset },
            false);
    }

    const float scale = highpassOn && lowpassOn ? 1.0f : kSingleScale;
    if (highpassOn && lowpassOn)
        RenderOversampled<true, true>(in, out, frames, scale, *hpMatrix, *lpMatrix);
    else if (highpassOn)
        RenderOversampled<true, false>(in, out, frames, scale, *hpMatrix, *lpMatrix);
    else
        RenderOversampled<false, true>(in, out, frames, scale, *hpMatrix, *lpMatrix);
    return true;
}

} // namespace Orvessa::Processor
