#include "engine/instrument/VCO.h"

#include "engine/framework/BlockChannels.h"
#include "engine/framework/Float4.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace Orvessa::Processor {

namespace {

using dsp::ModuleParam;
namespace Mapping = MappingTools;

std::vector<ModuleParam> MakeVcoParameters()
{
    std::vector<ModuleParam> params;
    params.reserve(VCO::kParamCount);
    params.push_back(ModuleParam::InitContinuous("Freq", Mapping::kCodeLinear, false, 0.01f, 40000.0f, 1.0f, 0.0f));
    params.push_back(ModuleParam::InitStepped("GenerateOutput", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitLinear("PWM"));
    params.push_back(ModuleParam::InitContinuous("PW", Mapping::kCodeX, false, 0.0f, 1.0f, 1.5f, 0.0f));
    params.push_back(ModuleParam::InitStepped("SquareOn", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("TriOn", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitStepped("SawOn", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitContinuous("NoiseLevel", Mapping::kCodeLinear, false, 0.0f, 1.0f, 1.0f, 0.0f));
    for (const char* spread : { "__PitchDisp", "__PWDisp", "__SineDisp", "__PWMDisp" })
        params.push_back(ModuleParam::InitContinuous(spread, Mapping::kCodeLinear, false, -1.0f, 1.0f, 1.0f, 0.0f));
    params.push_back(ModuleParam::InitContinuous("PitchDispAmt", Mapping::kCodeExp, false, 0.0f, 1.0f, 4.74f, 0.0f));
    params.push_back(ModuleParam::InitLinear("PWDispAmt"));
    params.push_back(ModuleParam::InitLinear("SineDispAmt"));
    params.push_back(ModuleParam::InitLinear("ModDispAmt"));
    return params;
}

// First-order antiderivative anti-aliasing of one step: the antiderivative's difference quotient,
// or the shaper itself where the input barely moved, each worked out only when a lane takes it.
template <typename Shaper>
inline Float4 Antialiased(Float4 step, Float4 antiderivative, Float4 previousAntiderivative, Float4 input,
    Shaper shaper) noexcept
{
    const Mask4 moved = step * step >= Splat4(1e-8f);
    const uint32_t lanes = LaneBits(moved);
    if (lanes == 0xfu)
        return (antiderivative - previousAntiderivative) / step;
    if (lanes == 0u)
        return shaper(input);
    return Select4(moved, (antiderivative - previousAntiderivative) / step, shaper(input));
}

// Anti-aliases a run of shaper inputs: inputs[0] and antiderivatives[0] hold the sample before
// the run, inputs[1..count] the run itself (count a multiple of 4); the shaped run goes to out.
template <typename Antiderivative, typename Shaper>
inline void AntialiasRun(const float* inputs, float* antiderivatives, float* out, uint32_t count,
    Antiderivative antiderivative, Shaper shaper) noexcept
{
    for (uint32_t j = 0; j < count; j += 4)
        Store4(antiderivatives + 1 + j, antiderivative(Load4(inputs + 1 + j)));
    for (uint32_t j = 0; j < count; j += 4)
    {
        const Float4 x = Load4(inputs + 1 + j);
        Store4(out + j, Antialiased(x - Load4(inputs + j), Load4(antiderivatives + 1 + j), Load4(antiderivatives + j), x,
                            shaper));
    }
}

// fmin and fmax for a first argument that may be NaN and a second that is not, inline.
inline float MinOf(float a, float b) noexcept
{
    return a < b ? a : b;
}

inline float MaxOf(float a, float b) noexcept
{
    return a > b ? a : b;
}

// Correction kernels over a distance x in oversampled samples, 0 <= x < 2: the residuals of a
// step, a ramp and an impulse rendered through a cubic B-spline. The fractions are the single-
// precision values the model was tuned with.
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;
constexpr float kFourThirds = 4.0f / 3.0f;
constexpr float kSixth = 1.0f / 6.0f;
constexpr float kTwentieth = 1.0f / 20.0f;
constexpr float kSixtieth = 1.0f / 60.0f;
constexpr float kSevenFifteenths = 7.0f / 15.0f;

inline float StepKernel(float x) noexcept
{
    if (x < 1.0f)
    {
        const float x3 = x * x * x;
        return x3 * x * 0.25f - x3 * kTwoThirds + x * kFourThirds - 1.0f;
    }
    const float t = 2.0f - x;
    const float t2 = t * t;
    return -(t2 * t2 * 0.25f) * kThird;
}

inline float RampKernel(float x) noexcept
{
    if (x < 1.0f)
    {
        const float x2 = x * x;
        const float x4 = x2 * x2;
        return x4 * x * kTwentieth - x4 * kSixth + x2 * kTwoThirds - x + kSevenFifteenths;
    }
    const float t = 2.0f - x;
    const float t2 = t * t;
    return t2 * t2 * t * kSixtieth;
}

inline float ImpulseKernel(float x) noexcept
{
    if (x < 1.0f)
        return kTwoThirds - x * x + x * x * x * 0.5f;
    const float t = 2.0f - x;
    return t * t * t * kSixth;
}

// The triangle shaper and its antiderivative.
template <typename T>
inline T TriangleAntiderivative(T e) noexcept
{
    return (((((-0.0022707065f * e - 0.001065461f) * e + 0.0063515133f) * e + 0.00021406134f) * e + 0.49056166f) * e
               + 0.035635427f)
        * e;
}

template <typename T>
inline T TriangleShaper(T e) noexcept
{
    return ((((-0.013624239f * e - 0.005327305f) * e + 0.025406053f) * e + 0.000642184f) * e + 0.9811233f) * e
        + 0.035635427f;
}

// The sine shaper and its antiderivative.
template <typename T>
inline T SineAntiderivative(T v) noexcept
{
    return (((((0.004730335f * v + 0.0007831105f) * v - 0.08091764f) * v - 0.0013363273f) * v + 0.8078095f) * v
               - 0.004137259f)
        * v;
}

template <typename T>
inline T SineShaper(T v) noexcept
{
    return ((((0.028382009f * v + 0.0039155525f) * v - 0.32367057f) * v - 0.004008982f) * v + 1.615619f) * v
        - 0.004137259f;
}

// The triangle core away from every event, drawn from the sawtooth core.
inline Float4 PlainTriangle(Float4 core) noexcept
{
    return Max4(Min4(Splat4(2.2609115f) * core + Splat4(0.72353685f), Splat4(-2.3517177f) * core + Splat4(2.8806033f)),
        Splat4(-1.7588559f));
}

// Where the two slopes of the triangle core meet, in cycles.
constexpr float kTrianglePeak = 0.5182394f;

// The block's constants that the corrections around an event use.
struct EventShape
{
    float delta;
    float inverse;
    float window;
    float k1;
    float k2;
    bool highFrequencyTriangle;
    float spikeGain;
};

// One sub-sample near an event: the triangle core, the square and sawtooth terms and the spike,
// each with its correction kernels. Without `triangleTerms` the triangle core and the spike are
// left at zero.
void CorrectNearEvent(const EventShape& s, float phase, float threshold, bool triangleTerms, float& e, float& square,
    float& saw, float& spike) noexcept
{
    const float delta = s.delta;
    const float inverse = s.inverse;
    const float window = s.window;
    const float k1 = s.k1;
    const float k2 = s.k2;
    const float delayed = phase >= k1 ? phase - k1 : phase + k2;
    float pulsePhase = phase - threshold;
    if (phase < threshold)
        pulsePhase += 1.0f;

    float sa = 0.0f, qa = 0.0f, sb = 0.0f, qb = 0.0f;
    if (phase < window)
    {
        sa = StepKernel(inverse * phase);
        qa = RampKernel(inverse * phase);
    }
    if (1.0f - phase < window)
    {
        sb = StepKernel(inverse * (1.0f - phase));
        qb = RampKernel(inverse * (1.0f - phase));
    }
    float sc = 0.0f, bc = 0.0f, qc = 0.0f, sd = 0.0f, bd = 0.0f, qd = 0.0f;
    if (delayed < window)
    {
        sc = StepKernel(inverse * delayed);
        if (triangleTerms)
            bc = ImpulseKernel(inverse * delayed);
        qc = RampKernel(inverse * delayed);
    }
    if (1.0f - delayed < window)
    {
        sd = StepKernel(inverse * (1.0f - delayed));
        if (triangleTerms)
            bd = ImpulseKernel(inverse * (1.0f - delayed));
        qd = RampKernel(inverse * (1.0f - delayed));
    }
    const float se = 1.0f - pulsePhase < window ? StepKernel(inverse * (1.0f - pulsePhase)) : 0.0f;
    const float sf = pulsePhase < window ? StepKernel(inverse * pulsePhase) : 0.0f;

    const float core = phase < k1 ? -1.5239133f : 3.0961366f * phase - 1.1368963f;

    const float sw = sb - sa; // the falling step at the wrap
    const float sr = sc - sd; // the rising step at the end of the reset interval
    const float rk = (qc + qd - qa - qb) * delta;
    const float level = phase < threshold ? -1.65f : 1.54f;
    square = level + 1.595f * (sw - se + sf);
    saw = core + 1.5480683f * (rk + (sr + sw) * (k1 + 0.125f) + k2 * sw);
    e = 0.0f;
    spike = 0.0f;
    if (!triangleTerms)
        return;

    const float tau = MaxOf(MinOf(2.2609115f * core + 0.72353685f, -2.3517177f * core + 2.8806033f), -1.7588559f);
    if (s.highFrequencyTriangle)
    {
        e = tau + 0.015939752f * (sr + sw) + 3.6406193f * (sr * k2 - rk);
    }
    else
    {
        float peakPhase = phase - kTrianglePeak;
        if (phase < kTrianglePeak)
            peakPhase += 1.0f;
        const float qp = peakPhase < window ? RampKernel(inverse * peakPhase) : 0.0f;
        const float qq = 1.0f - peakPhase < window ? RampKernel(inverse * (1.0f - peakPhase)) : 0.0f;
        e = tau + 3.500045f * (0.004554156f * sw + rk + sr * (k1 - 0.01257539f)) + 7.1406646f * delta * (qa + qb - qp - qq);
    }
    spike = (bc + bd) * s.spikeGain;
}

} // namespace

VCO::VCO()
    : UnitModule("", kInputCount, kOutputCount, MakeVcoParameters())
{
}

void VCO::PrepareToPlay(uint32_t /*maxBlockSize*/, float sampleRate)
{
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
    {
        // No usable rate: the oscillator stays unprepared and renders silence.
        mSampleRate = 0.0f;
        return;
    }
    mFactor = OversamplingLowpass::FactorForSampleRate(sampleRate);
    mFactorF = static_cast<float>(mFactor);
    if (mFactor != 1)
        mDecimationSet = OversamplingLowpass::SetForFactor(mFactor);
    const float rate = mFactorF * sampleRate;
    mPeriod = 1.0f / rate;
    mSpikeGain = std::sqrt(rate) * 0.0027110884f;
    mPwmSmoothing = 0.005f * rate / (1.0f + 0.005f * rate);
    mSampleRate = sampleRate;
}

void VCO::ResetState(bool /*flag*/)
{
    mPwmDeviation = 0.0f;
    mPwmTarget = 0.0f;
    mSinePrevInput = 0.0f;
    mTriPrevAntiderivative = 0.0f;
    mTriPrevInput = 0.0f;
    mSinePrevAntiderivative = 0.0f;
    mDecimation[0].Clear();
    mDecimation[1].Clear();
    mSineStale = false;
}

bool VCO::PrepareBlock(BlockSpec& /*block*/)
{
    return true;
}

void VCO::SetPhase(float phase) noexcept
{
    float wrapped = phase - std::floor(phase);
    // Rounding can land on 1 itself, and NaN or infinity has no position at all.
    if (!(wrapped >= 0.0f && wrapped < 1.0f))
        wrapped = 0.0f;
    mPhase = wrapped;
}

uint32_t VCO::PhaseSteps::RangeOf(float phase) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &phase, sizeof(bits));
    const uint32_t exponent = bits >> 23;
    return exponent <= 126u ? 126u - exponent : kPhaseRanges;
}

void VCO::PhaseSteps::Reset(float delta) noexcept
{
    if (delta != mDelta)
    {
        mDelta = delta;
        mReady = 0;
    }
}

const VCO::PhaseSteps::Range& VCO::PhaseSteps::Get(uint32_t range) noexcept
{
    Range& r = mRanges[range];
    if ((mReady & (1u << range)) == 0)
    {
        mReady |= 1u << range;
        const float limit = 1.0f / static_cast<float>(1u << range);
        const float low = 0.5f * limit;
        float step = 0.0f;
        bool usable = false;
        if (mDelta < low)
        {
            step = (low + mDelta) - low;
            // delta - step is exact; half the grid means a tie.
            usable = std::fabs(mDelta - step) != low * 0x1p-24f;
        }
        r.steps = Float4 { step, 2.0f * step, 3.0f * step, 4.0f * step };
        r.step4 = usable ? 4.0f * step : INFINITY;
        r.limit = limit;
    }
    return r;
}

TARSYN_VECTOR_CLONES void VCO::Decimate(const float* sub0, const float* sub1, uint32_t frames, const float* noise, float noiseLevel,
    float* out0, float* out1) noexcept
{
    const OversamplingLowpass::Set& set = *mDecimationSet;
    OversamplingLowpass::State& d0 = mDecimation[0];
    OversamplingLowpass::State& d1 = mDecimation[1];
    Float4 c0[4], c1[4], c2[4], z0[4], z1[4];
    OversamplingLowpass::GatherHalves(set, d0, d1, c0, c1, c2, z0, z1);

    // Lanes 0 and 1 run sections 0-3 of the two channels on the current sub-sample, lanes 2 and 3
    // sections 4-7 on the sub-sample four steps back.
    constexpr uint32_t kLag = 4;
    const uint32_t count = frames * static_cast<uint32_t>(mFactor);
    // Step t feeds sub-sample t to the first half and takes the second half's result for t - 4.
    alignas(16) Float4 steps[kChunk + kLag];
    // The scaled inputs, the channels interleaved: lanes 0 and 1 at 2 t are sub-sample t's.
    alignas(16) float pairs[2 * kChunk + 4];
    {
        const float gain = set.gain;
        const Float4 vGain = Splat4(gain);
        uint32_t v = 0;
        for (; v + 4 <= count; v += 4)
        {
            const Float4 a = Load4(sub0 + v) * vGain;
            const Float4 b = Load4(sub1 + v) * vGain;
#if defined(__clang__)
            Store4(pairs + 2 * v, __builtin_shufflevector(a, b, 0, 4, 1, 5));
            Store4(pairs + 2 * v + 4, __builtin_shufflevector(a, b, 2, 6, 3, 7));
#else
            Store4(pairs + 2 * v, __builtin_shuffle(a, b, Mask4 { 0, 4, 1, 5 }));
            Store4(pairs + 2 * v + 4, __builtin_shuffle(a, b, Mask4 { 2, 6, 3, 7 }));
#endif
        }
        for (; v < count; ++v)
        {
            pairs[2 * v] = sub0[v] * gain;
            pairs[2 * v + 1] = sub1[v] * gain;
        }
        for (uint32_t w = 2 * count; w < 2 * count + 4; ++w)
            pairs[w] = 0.0f;
    }
    const auto input = [&](uint32_t t) { return Load4(pairs + 2 * t); };
    const Mask4 lowOnly { -1, -1, 0, 0 };
    const Mask4 highOnly { 0, 0, -1, -1 };
    const uint32_t fill = count < kLag ? count : kLag;
    uint32_t t = 0;
    for (; t < fill; ++t)
        steps[t] = OversamplingLowpass::ProcessLanes<true>(input(t), c0, c1, c2, z0, z1, lowOnly);
    for (; t < kLag; ++t)
        steps[t] = Float4 {};
    for (; t < count; ++t)
        steps[t] = OversamplingLowpass::ProcessLanes<false>(JoinLow(input(t), steps[t - kLag]), c0, c1, c2, z0, z1, highOnly);
    for (; t < count + kLag; ++t)
        steps[t] = OversamplingLowpass::ProcessLanes<true>(JoinLow(Float4 {}, steps[t - kLag]), c0, c1, c2, z0, z1, highOnly);

    const uint32_t factor = static_cast<uint32_t>(mFactor);
    const Float4* kept = steps + factor - 1 + kLag;
    if (out0 != nullptr)
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float noiseSample = noise != nullptr ? noise[i] : 0.0f;
            out0[i] = -(noiseSample * noiseLevel + kept[i * factor][2]);
        }
    if (out1 != nullptr)
        for (uint32_t i = 0; i < frames; ++i)
            out1[i] = -kept[i * factor][3];

    OversamplingLowpass::FlushTinyLanes(z0, 4);
    OversamplingLowpass::FlushTinyLanes(z1, 4);
    OversamplingLowpass::ScatterHalves(z0, z1, d0, d1);
}

TARSYN_VECTOR_CLONES void VCO::DecimateMain(const float* sub0, uint32_t frames, const float* noise, float noiseLevel, float* out0) noexcept
{
    const OversamplingLowpass::Set& set = *mDecimationSet;
    OversamplingLowpass::State& d = mDecimation[0];
    // Lane l runs sections 2l and 2l + 1.
    Float4 c0[2], c1[2], c2[2], z0[2], z1[2];
    for (int32_t k = 0; k < 2; ++k)
    {
        const auto lanes = [&](int32_t i) {
            return Float4 { set.sections[k][i], set.sections[k + 2][i], set.sections[k + 4][i], set.sections[k + 6][i] };
        };
        c0[k] = lanes(0);
        c1[k] = lanes(1);
        c2[k] = lanes(2);
        z0[k] = Float4 { d.z[k][0], d.z[k + 2][0], d.z[k + 4][0], d.z[k + 6][0] };
        z1[k] = Float4 { d.z[k][1], d.z[k + 2][1], d.z[k + 4][1], d.z[k + 6][1] };
    }

    // Each lane takes the previous lane's output from two steps back, so lane l works on
    // sub-sample t - 2 l at step t and no step waits on the one just before it.
    constexpr uint32_t kDepth = 6;
    const uint32_t count = frames * static_cast<uint32_t>(mFactor);
    const float gain = set.gain;
    // The scaled input, with silence after it for the drain.
    alignas(16) float scaled[kChunk + kDepth];
    {
        const Float4 vGain = Splat4(gain);
        uint32_t v = 0;
        for (; v + 4 <= count; v += 4)
            Store4(scaled + v, Load4(sub0 + v) * vGain);
        for (; v < count; ++v)
            scaled[v] = sub0[v] * gain;
        for (; v < count + kDepth; ++v)
            scaled[v] = 0.0f;
    }
    Float4 older {}; // the output of step t - 2
    Float4 newer {}; // the output of step t - 1
    alignas(16) Float4 results[kChunk + kDepth];
    // While the pipeline fills and drains, a lane without a sub-sample keeps its memories.
    const Mask4 laneDelay { 0, 2, 4, static_cast<int32_t>(kDepth) };
    const int32_t n = static_cast<int32_t>(count);
    const auto advance = [&]<bool kMasked>(uint32_t t) {
        const Float4 x { scaled[t], 0.0f, 0.0f, 0.0f };
#if defined(__clang__)
        const Float4 in = __builtin_shufflevector(older, x, 4, 0, 1, 2);
#else
        const Float4 in = __builtin_shuffle(older, x, Mask4 { 4, 0, 1, 2 });
#endif
        Mask4 valid {};
        if constexpr (kMasked)
        {
            const int32_t at = static_cast<int32_t>(t);
            const Mask4 u = Mask4 { at, at, at, at } - laneDelay;
            valid = (u >= 0) & (u < Mask4 { n, n, n, n });
        }
        const Float4 y = OversamplingLowpass::ProcessLaneSections<2, kMasked>(in, c0, c1, c2, z0, z1, valid);
        results[t] = y;
        older = newer;
        newer = y;
    };
    const uint32_t fillEnd = count < kDepth ? count : kDepth;
    uint32_t t = 0;
    for (; t < fillEnd; ++t)
        advance.template operator()<true>(t);
    for (; t + 1 < count; t += 2)
    {
        advance.template operator()<false>(t);
        advance.template operator()<false>(t + 1);
    }
    for (; t < count; ++t)
        advance.template operator()<false>(t);
    for (; t < count + kDepth; ++t)
        advance.template operator()<true>(t);

    const uint32_t factor = static_cast<uint32_t>(mFactor);
    if (out0 != nullptr)
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float y = results[i * factor + factor - 1 + kDepth][3];
            const float noiseSample = noise != nullptr ? noise[i] : 0.0f;
            out0[i] = -(noiseSample * noiseLevel + y);
        }

    OversamplingLowpass::FlushTinyLanes(z0, 2);
    OversamplingLowpass::FlushTinyLanes(z1, 2);
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t l = 0; l < 4; ++l)
        {
            d.z[k + 2 * l][0] = z0[k][l];
            d.z[k + 2 * l][1] = z1[k][l];
        }
}

bool VCO::ProcessBlock(BlockSpec& block)
{
    return Render(block);
}

// What the block's controls fix for all its sub-samples.
struct VCO::BlockSettings
{
    // Increment per oversampled sample, in cycles, and its reciprocal (0 at 0 Hz).
    float delta;
    float inverse;
    // Half-width of the corrections around an event, in cycles.
    float window;
    // The 30 us reset interval, in cycles, and what remains of the cycle after it.
    float k1;
    float k2;
    float square;
    float triangle;
    float saw;
    float noiseLevel;
    float sineA;
    float sineB;
    // The pulse width and its modulation.
    float depthCurve;
    float modSpread;
    float pulseOffset;
    float thresholdLow;
    float thresholdHigh;
    float thresholdBase;
    bool highFrequencyTriangle;
    // Without output 1 the sine-like wave is not drawn at all.
    bool sineWanted;
    // The shaped triangle feeds the triangle wave and the sine-like wave; the events of a wave
    // that is off leave the other waves as they are, so they need no correction.
    bool shapeTriangle;
    bool pulseEvents;
    bool peakEvents;
    // How far around an event the search for sub-samples to correct reaches.
    float reach;
    // Smoother powers: within a frame the width target holds, so the j-th sub-sample after the
    // frame starts lies a^(j+1) of the way back towards where the smoother started.
    float smootherPowers[OversamplingLowpass::kMaxFactor];
    // The power of a whole frame, and of two to four frames.
    float b1;
    float b2;
    float b3;
    float b4;
};

// One pass of the vector stages: its frames and the sub-sample buffers. Index 0 of the shaper
// inputs and antiderivatives holds the previous sub-sample, so that each lane finds its
// predecessor one float to the left.
struct VCO::Pass
{
    uint32_t first;
    uint32_t count;
    uint32_t subCount;
    // The sub-samples rounded up to whole vectors; the padding lanes are never used.
    uint32_t vectorCount;
    alignas(16) float phases[kChunk];
    alignas(16) float thresholds[kChunk];
    alignas(16) float shaped[kChunk + 4];
    alignas(16) float squares[kChunk];
    alignas(16) float saws[kChunk];
    alignas(16) float spikes[kChunk];
    alignas(16) float antiderivatives[kChunk + 4];
    alignas(16) float sines[kChunk + 4];
    alignas(16) float triangles[kChunk];
    alignas(16) float sub0s[kChunk];
    alignas(16) float sub1s[kChunk];
    // One bit per sub-sample near an event.
    uint64_t nearEvent[kChunk / 64];
    alignas(16) float targets[kChunk];
    alignas(16) float deviations[kChunk];
};

TARSYN_VECTOR_CLONES bool VCO::Render(BlockSpec& block)
{
    const dsp::ScopedDenormalFlush flushDenormals;
    const uint32_t frames = block.frameCount;
    float* out0 = block.outputCount > 0 && block.outputs != nullptr ? block.outputs[0] : nullptr;
    float* out1 = block.outputCount > 1 && block.outputs != nullptr ? block.outputs[1] : nullptr;
    if (mSampleRate <= 0.0f)
    {
        WriteSilence(frames, out0, out1);
        return true;
    }

    const float f = BlockFrequency(block);
    // One increment too small for its reciprocal to exist cannot move the phase anyway and
    // counts as 0 Hz.
    float delta = f * mPeriod;
    if (delta < FLT_MIN)
        delta = 0.0f;

    if (mParams[kGenerateOutput].GetPlainValue() < 0.5f)
    {
        RunSilent(delta, frames);
        WriteSilence(frames, out0, out1);
        return true;
    }

    const BlockSettings settings = ReadSettings(block, f, delta, out1 != nullptr);
    const float* noise = dsp::InputChannel(block, kInNoise);
    const float* pwmSignal = dsp::InputChannel(block, kInPwmSignal);
    // Whole groups of four frames per pass (see the width smoother).
    const uint32_t chunkFrames = static_cast<uint32_t>(kChunk / mFactor) & ~3u;
    Pass pass;
    for (uint32_t first = 0; first < frames; first += chunkFrames)
    {
        pass.first = first;
        pass.count = frames - first < chunkFrames ? frames - first : chunkFrames;
        pass.subCount = pass.count * static_cast<uint32_t>(mFactor);
        pass.vectorCount = (pass.subCount + 3u) & ~3u;
        AdvancePhases(delta, pass);
        SmoothWidth(settings, pwmSignal, pass);
        DrawPlainWaves(settings, pass);
        CorrectNearEvents(settings, pass);
        ShapeWaves(settings, pass);
        WritePass(settings, pass, noise, out0, out1);
    }
    return true;
}

[[gnu::always_inline]] inline void VCO::WriteSilence(uint32_t frames, float* out0, float* out1) noexcept
{
    for (uint32_t i = 0; i < frames; ++i)
    {
        if (out0 != nullptr)
            out0[i] = 0.0f;
        if (out1 != nullptr)
            out1[i] = 0.0f;
    }
}

[[gnu::always_inline]] inline float VCO::BlockFrequency(const BlockSpec& block) noexcept
{
    // Limited after all modulation (NaN counts as 0 Hz).
    const float f = mParams[kFreq].GetPlainValue()
        * std::exp2(4.0f * (dsp::FirstSample(block, kInPitch1) + dsp::FirstSample(block, kInPitch2)))
        * (1.0f + 0.1f * mParams[kPitchDisp].GetPlainValue() * mParams[kPitchDispAmt].GetPlainValue());
    if (!(f > 0.0f))
        return 0.0f;
    return f >= 20000.0f ? 20000.0f : f;
}

[[gnu::always_inline]] inline void VCO::RunSilent(float delta, uint32_t frames) noexcept
{
    // Free-running even while silent.
    const float advance = delta * mFactorF;
    for (uint32_t i = 0; i < frames; ++i)
    {
        mPhase += advance;
        while (mPhase >= 1.0f)
            mPhase -= 1.0f;
    }
    mSinePrevInput = 0.0f;
    mSinePrevAntiderivative = 0.0f;
}

[[gnu::always_inline]] inline VCO::BlockSettings VCO::ReadSettings(const BlockSpec& block, float f, float delta,
    bool sineWanted) noexcept
{
    BlockSettings s;
    s.delta = delta;
    s.inverse = delta > 0.0f ? 1.0f / delta : 0.0f;
    s.window = 2.0f * delta;
    s.k1 = f * 0.00003f;
    s.k2 = 1.0f - s.k1;
    s.square = mParams[kSquareOn].GetPlainValue() > 0.5f ? 1.0f : 0.0f;
    s.triangle = mParams[kTriOn].GetPlainValue() > 0.5f ? 1.0f : 0.0f;
    s.saw = mParams[kSawOn].GetPlainValue() > 0.5f ? 1.0f : 0.0f;
    s.noiseLevel = mParams[kNoiseLevel].GetPlainValue() + dsp::FirstSample(block, kInNoiseLevel);
    if (!(s.noiseLevel > 0.0f))
        s.noiseLevel = 0.0f;
    s.sineA = 0.2f * mParams[kSineDisp].GetPlainValue() * mParams[kSineDispAmt].GetPlainValue();
    s.sineB = 1.7808377f * s.sineA;

    // Pulse-width terms that do not change within the block.
    const float pwSpread = mParams[kPWDisp].GetPlainValue() * mParams[kPWDispAmt].GetPlainValue();
    const float widthLow = MaxOf(0.48f * (1.0f + pwSpread), 0.01f);
    const float widthHigh = MinOf(0.9f * (1.0f + pwSpread), 0.99f);
    float depth = mParams[kPWM].GetNormalizedValue() + dsp::FirstSample(block, kInPwmDepth);
    depth = depth < 0.0f ? 0.0f : (depth > 1.0f ? 1.0f : depth);
    if (depth < 0.2f)
        s.depthCurve = 0.04f * mDepthFactor[0] * depth;
    else if (depth < 0.6f)
        s.depthCurve = (0.31f * depth - 0.062f) * mDepthFactor[1] + 0.04f;
    else if (depth < 0.8f)
        s.depthCurve = (0.12f * depth - 0.072f) * mDepthFactor[2] + 0.35f;
    else
        s.depthCurve = (0.22199997f * depth - 0.17759998f) * mDepthFactor[3] + 0.47f;
    s.modSpread = 1.0f + mParams[kPWMDisp].GetPlainValue() * mParams[kModDispAmt].GetPlainValue();
    s.pulseOffset =
        (dsp::FirstSample(block, kInPulseWidth2) + dsp::FirstSample(block, kInPulseWidth1)) * mPulseWidthScale;
    float width = mParams[kPW].GetPlainValue() * mPulseWidthScale + 0.48f;
    if (width < widthLow)
        width = widthLow;
    if (width > widthHigh)
        width = widthHigh;
    s.thresholdLow = MaxOf(0.05f * s.modSpread, 0.01f);
    s.thresholdHigh = MinOf(0.94f * s.modSpread, 0.99f);
    s.thresholdBase = width + 0.5f * pwSpread;
    s.highFrequencyTriangle = s.k1 >= kTrianglePeak;

    // A sine-like wave asked for again starts its memories from rest rather than from wherever
    // they were left.
    s.sineWanted = sineWanted;
    if (!sineWanted)
    {
        mSineStale = true;
    }
    else if (mSineStale)
    {
        mSinePrevInput = 0.0f;
        mSinePrevAntiderivative = 0.0f;
        mDecimation[1].Clear();
        mSineStale = false;
    }
    s.shapeTriangle = s.triangle != 0.0f || sineWanted;
    s.pulseEvents = s.square != 0.0f;
    s.peakEvents = s.shapeTriangle && !s.highFrequencyTriangle;

    mPhaseSteps.Reset(delta);
    s.reach = s.window + (s.window * 0x1p-12f + 0x1p-20f);

    float power = 1.0f;
    for (int32_t j = 0; j < mFactor; ++j)
    {
        power *= mPwmSmoothing;
        s.smootherPowers[j] = power;
    }
    s.b1 = s.smootherPowers[mFactor - 1];
    s.b2 = s.b1 * s.b1;
    s.b3 = s.b2 * s.b1;
    s.b4 = s.b2 * s.b2;
    return s;
}

[[gnu::always_inline]] inline void VCO::AdvancePhases(float delta, Pass& pass) noexcept
{
    // The phase, exactly as one add per sub-sample would leave it (the events and the pitch
    // depend on its rounding). Within one power-of-two range the add rounds delta the same
    // way every time, so the range's rounded step carries it four sub-samples per add.
    float* phases = pass.phases;
    const uint32_t vectorCount = pass.vectorCount;
    float phase = mPhase;
    for (uint32_t j = 0; j < vectorCount;)
    {
        const uint32_t range = PhaseSteps::RangeOf(phase);
        if (range < kPhaseRanges)
        {
            const PhaseSteps::Range& r = mPhaseSteps.Get(range);
            for (; j < vectorCount && phase + r.step4 < r.limit; j += 4)
            {
                Store4(phases + j, Splat4(phase) + r.steps);
                phase += r.step4;
            }
            if (j >= vectorCount)
                break;
        }
        // Across a range boundary or the wrap: one sub-sample at a time.
        for (uint32_t k = 0; k < 4; ++k, ++j)
        {
            phase += delta;
            while (phase >= 1.0f)
                phase -= 1.0f;
            phases[j] = phase;
        }
    }
    mPhase = phases[pass.subCount - 1];
}

[[gnu::always_inline]] inline void VCO::SmoothWidth(const BlockSettings& s, const float* pwmSignal, Pass& pass) noexcept
{
    // The smoothed width modulation, carried frame to frame as its distance from each frame's
    // target (within a frame the target holds, so the j-th sub-sample lies a^(j+1) of that
    // distance away). A settled smoother under a steady target stays put.
    const uint32_t count = pass.count;
    const uint32_t subCount = pass.subCount;
    const uint32_t vectorCount = pass.vectorCount;
    float* targets = pass.targets;
    float* deviations = pass.deviations;
    float* thresholds = pass.thresholds;
    const int32_t factor = mFactor;
    bool steady = mPwmDeviation == 0.0f;
    if (pwmSignal == nullptr)
    {
        const float target = (s.pulseOffset + s.depthCurve * 0.0f) * s.modSpread;
        for (uint32_t i = 0; i < count; ++i)
            targets[i] = target;
        steady = steady && target == mPwmTarget;
    }
    else
    {
        const float* signal = pwmSignal + pass.first;
        const Float4 vOffset = Splat4(s.pulseOffset);
        const Float4 vDepth = Splat4(s.depthCurve);
        const Float4 vSpread = Splat4(s.modSpread);
        const Float4 vHeld = Splat4(mPwmTarget);
        Mask4 moved {};
        uint32_t i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const Float4 target = (vOffset + vDepth * Load4(signal + i)) * vSpread;
            Store4(targets + i, target);
            moved |= target != vHeld;
        }
        for (; i < count; ++i)
        {
            targets[i] = (s.pulseOffset + s.depthCurve * signal[i]) * s.modSpread;
            steady = steady && targets[i] == mPwmTarget;
        }
        steady = steady && !Any4(moved);
    }
    if (steady)
    {
        float threshold = s.thresholdBase + mPwmTarget;
        if (threshold < s.thresholdLow)
            threshold = s.thresholdLow;
        if (threshold > s.thresholdHigh)
            threshold = s.thresholdHigh;
        for (uint32_t j = 0; j < vectorCount; ++j)
            thresholds[j] = threshold;
        return;
    }

    // The one serial part: e' = b e + (m - m') per frame, carried over groups of four frames
    // counted from the block's start (blocks are whole groups), each frame of a group worked out
    // from the group's first, so that block lengths change nothing.
    const float b1 = s.b1;
    const float b2 = s.b2;
    const float b3 = s.b3;
    const float b4 = s.b4;
    float carried = mPwmDeviation;
    float previous = mPwmTarget;
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const float e = carried + (previous - targets[i]);
        const float d0 = targets[i] - targets[i + 1];
        const float d1 = targets[i + 1] - targets[i + 2];
        const float d2 = targets[i + 2] - targets[i + 3];
        deviations[i] = e;
        deviations[i + 1] = b1 * e + d0;
        deviations[i + 2] = b2 * e + (b1 * d0 + d1);
        deviations[i + 3] = b3 * e + ((b2 * d0 + b1 * d1) + d2);
        carried = b4 * e + ((b3 * d0 + b2 * d1) + b1 * d2);
        previous = targets[i + 3];
    }
    for (; i < count; ++i)
    {
        const float e = carried + (previous - targets[i]);
        deviations[i] = e;
        carried = b1 * e;
        previous = targets[i];
    }
    mPwmDeviation = carried;
    mPwmTarget = previous;
    const Float4 vLow = Splat4(s.thresholdLow);
    const Float4 vHigh = Splat4(s.thresholdHigh);
    const auto limit = [&](Float4 threshold) {
        threshold = Select4(threshold < vLow, vLow, threshold);
        return Select4(threshold > vHigh, vHigh, threshold);
    };
    uint32_t j = 0;
    if (factor == 2)
    {
        const Float4 vBase = Splat4(s.thresholdBase);
        const Float4 powers { s.smootherPowers[0], s.smootherPowers[1], s.smootherPowers[0], s.smootherPowers[1] };
        for (i = 0; i + 2 <= count; i += 2, j += 4)
        {
            const Float4 m { targets[i], targets[i], targets[i + 1], targets[i + 1] };
            const Float4 e { deviations[i], deviations[i], deviations[i + 1], deviations[i + 1] };
            Store4(thresholds + j, limit(vBase + (m + powers * e)));
        }
    }
    else
    {
        i = 0;
    }
    for (; i < count; ++i)
        for (int32_t sub = 0; sub < factor; ++sub, ++j)
        {
            float threshold = s.thresholdBase + (targets[i] + s.smootherPowers[sub] * deviations[i]);
            if (threshold < s.thresholdLow)
                threshold = s.thresholdLow;
            if (threshold > s.thresholdHigh)
                threshold = s.thresholdHigh;
            thresholds[j] = threshold;
        }
    // The padding lanes repeat the last sub-sample and are never used.
    for (; j < vectorCount; ++j)
        thresholds[j] = thresholds[subCount - 1];
}

[[gnu::always_inline]] inline void VCO::DrawPlainWaves(const BlockSettings& s, Pass& pass) noexcept
{
    // Away from every event the corrections are all zero and each wave is its plain core; the
    // few sub-samples near an event are marked here and corrected one by one after. Without the
    // triangle wave the main mix needs no shaping and is made here.
    // The search reaches a little past the correction windows, so that no rounding in it can
    // miss a sub-sample that the corrections would change (one found needlessly is left as it
    // was): the wrap and the end of the reset interval lie within one reach of the interval
    // [0, k1], a pulse edge or the triangle's peak within one reach around the circle.
    const uint32_t subCount = pass.subCount;
    const uint32_t vectorCount = pass.vectorCount;
    const Float4 vSquare = Splat4(s.square);
    const Float4 vSaw = Splat4(s.saw);
    const Float4 vK1 = Splat4(s.k1);
    const Float4 vReach = Splat4(s.reach);
    const Float4 vBeforeWrap = Splat4(1.0f - s.reach);
    const Float4 vAfterReset = Splat4(s.k1 + s.reach);
    const Mask4 magnitude = Mask4 { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
    const auto nearOnCircle = [&](Float4 p, Float4 event) {
        const Float4 distance = reinterpret_cast<Float4>(reinterpret_cast<Mask4>(p - event) & magnitude);
        return (distance < vReach) | (distance > vBeforeWrap);
    };
    const bool mixNow = s.triangle == 0.0f;
    for (uint64_t& word : pass.nearEvent)
        word = 0;
    for (uint32_t j = 0; j < vectorCount; j += 4)
    {
        const Float4 p = Load4(pass.phases + j);
        const Float4 t = Load4(pass.thresholds + j);
        Mask4 near = (p < vAfterReset) | (p > vBeforeWrap);
        if (s.pulseEvents)
            near |= nearOnCircle(p, t);
        if (s.peakEvents)
            near |= nearOnCircle(p, Splat4(kTrianglePeak));
        pass.nearEvent[j / 64] |= static_cast<uint64_t>(LaneBits(near)) << (j % 64);
        const Float4 core = Select4(p < vK1, Splat4(-1.5239133f), Splat4(3.0961366f) * p - Splat4(1.1368963f));
        if (s.shapeTriangle)
        {
            Store4(pass.shaped + 1 + j, PlainTriangle(core));
            Store4(pass.spikes + j, Splat4(0.0f));
        }
        const Float4 level = Select4(p < t, Splat4(-1.65f), Splat4(1.54f));
        if (mixNow)
        {
            Store4(pass.sub0s + j, vSquare * level + vSaw * core);
        }
        else
        {
            Store4(pass.squares + j, level);
            Store4(pass.saws + j, core);
        }
    }
    // The padding lanes are never used.
    if (subCount % 64 != 0)
        pass.nearEvent[subCount / 64] &= (uint64_t { 1 } << (subCount % 64)) - 1;
    for (uint32_t word = subCount / 64 + (subCount % 64 != 0 ? 1 : 0); word < kChunk / 64; ++word)
        pass.nearEvent[word] = 0;
}

[[gnu::always_inline]] inline void VCO::CorrectNearEvents(const BlockSettings& s, Pass& pass) const noexcept
{
    const EventShape shape { s.delta, s.inverse, s.window, s.k1, s.k2, s.highFrequencyTriangle, mSpikeGain };
    const uint32_t subCount = pass.subCount;
    const bool mixNow = s.triangle == 0.0f;
    for (uint32_t word = 0; word < kChunk / 64; ++word)
        for (uint64_t bits = pass.nearEvent[word]; bits != 0; bits &= bits - 1)
        {
            const uint32_t j = word * 64 + static_cast<uint32_t>(std::countr_zero(bits));
            float e, level, core, spike;
            // Without the triangle's shaping only the last sub-sample's core is kept.
            CorrectNearEvent(shape, pass.phases[j], pass.thresholds[j], s.shapeTriangle || j == subCount - 1, e, level,
                core, spike);
            pass.shaped[1 + j] = e;
            pass.spikes[j] = spike;
            if (mixNow)
            {
                pass.sub0s[j] = s.square * level + s.saw * core;
            }
            else
            {
                pass.squares[j] = level;
                pass.saws[j] = core;
            }
        }
}

[[gnu::always_inline]] inline void VCO::ShapeWaves(const BlockSettings& s, Pass& pass) noexcept
{
    // First-order antiderivative anti-aliasing, with the plain shaper when the input barely
    // moved: the triangle first, then the sine-like wave drawn from it; then the main mix where
    // the triangle is part of it.
    const uint32_t subCount = pass.subCount;
    const uint32_t vectorCount = pass.vectorCount;
    float* shaped = pass.shaped;
    float* antiderivatives = pass.antiderivatives;
    if (!s.shapeTriangle && ((pass.nearEvent[(subCount - 1) / 64] >> ((subCount - 1) % 64)) & 1u) == 0)
    {
        // Only the last input is kept, for the history.
        const float p = pass.phases[subCount - 1];
        shaped[subCount] = PlainTriangle(Splat4(p < s.k1 ? -1.5239133f : 3.0961366f * p - 1.1368963f))[0];
    }
    shaped[0] = mTriPrevInput;
    if (s.shapeTriangle)
    {
        antiderivatives[0] = mTriPrevAntiderivative;
        AntialiasRun(shaped, antiderivatives, pass.triangles, vectorCount,
            [](Float4 x) { return TriangleAntiderivative(x); }, [](Float4 x) { return TriangleShaper(x); });
        mTriPrevAntiderivative = antiderivatives[subCount];
    }
    else
    {
        // Only the history is kept, as the full path would leave it.
        mTriPrevAntiderivative = TriangleAntiderivative(shaped[subCount]);
    }
    mTriPrevInput = shaped[subCount];

    if (s.sineWanted)
    {
        const Float4 vSineA = Splat4(s.sineA);
        const Float4 vSineB = Splat4(s.sineB);
        float* sines = pass.sines;
        sines[0] = mSinePrevInput;
        for (uint32_t j = 0; j < vectorCount; j += 4)
        {
            const Float4 yt = Load4(pass.triangles + j);
            Store4(sines + 1 + j, yt - vSineA * yt + vSineB);
        }
        antiderivatives[0] = mSinePrevAntiderivative;
        AntialiasRun(sines, antiderivatives, pass.sub1s, vectorCount, [](Float4 x) { return SineAntiderivative(x); },
            [](Float4 x) { return SineShaper(x); });
        for (uint32_t j = 0; j < vectorCount; j += 4)
            Store4(pass.sub1s + j, Splat4(0.09f) * Load4(pass.spikes + j) + Load4(pass.sub1s + j));
        mSinePrevInput = sines[subCount];
        mSinePrevAntiderivative = antiderivatives[subCount];
    }
    if (s.triangle != 0.0f)
    {
        const Float4 vTriangle = Splat4(s.triangle);
        const Float4 vSquare = Splat4(s.square);
        const Float4 vSaw = Splat4(s.saw);
        for (uint32_t j = 0; j < vectorCount; j += 4)
            Store4(pass.sub0s + j, vTriangle * (Load4(pass.triangles + j) + Load4(pass.spikes + j))
                    + vSquare * Load4(pass.squares + j) + vSaw * Load4(pass.saws + j));
    }
}

[[gnu::always_inline]] inline void VCO::WritePass(const BlockSettings& s, const Pass& pass, const float* noise,
    float* out0, float* out1) noexcept
{
    // Back to the block's rate, with the noise added to the main channel; both channels are
    // inverted on the way out.
    const uint32_t first = pass.first;
    const uint32_t count = pass.count;
    float* y0 = out0 != nullptr ? out0 + first : nullptr;
    float* y1 = out1 != nullptr ? out1 + first : nullptr;
    if (mFactor == 1)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const float noiseSample = noise != nullptr ? noise[first + i] : 0.0f;
            if (y0 != nullptr)
                y0[i] = -(noiseSample * s.noiseLevel + pass.sub0s[i]);
            if (y1 != nullptr)
                y1[i] = -pass.sub1s[i];
        }
        return;
    }
    if (y1 == nullptr)
    {
        DecimateMain(pass.sub0s, count, noise != nullptr ? noise + first : nullptr, s.noiseLevel, y0);
        return;
    }
    Decimate(pass.sub0s, pass.sub1s, count, noise != nullptr ? noise + first : nullptr, s.noiseLevel, y0, y1);
}

} // namespace Orvessa::Processor
