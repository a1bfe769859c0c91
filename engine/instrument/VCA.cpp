#include "engine/instrument/VCA.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/FiniteMath.h"
#include "engine/framework/Float4.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>
#include <initializer_list>

namespace Orvessa::Processor {

using dsp::ModuleParam;
namespace Mapping = MappingTools;

namespace {

constexpr double kSmoothingTime = 0.005;
// Key follow: flat between notes 60 and 72, linear over the 24 notes beyond each break point.
constexpr float kLowBreak = 0.47244096f;
constexpr float kHighBreak = 0.56692916f;
constexpr float kLowSlope = 5.2916665f;
constexpr float kHighSlope = 5.2916675f;
// A positive key follow lowers the level to 0.3 % at most, never to silence.
constexpr float kLoweringDepth = 0.997f;
// The clippers' ceiling, and the sine path's share of it.
constexpr float kCeiling = 100.0f;
constexpr float kInverseCeiling = 0.01f;
constexpr float kSineShare = 0.18f;
// The channel switch mirrors the pan above this.
constexpr float kMirrorSwitchOn = 0.5f;
constexpr float kHalfPi = 1.5707964f;

// clamp(x (27 + x^2) / (27 + 9 x^2), -1, 1), a rational tanh. Beyond |x| = 3 the rational is
// above 1 in magnitude, so limiting x first to +-1e6 changes no result and keeps x^2 finite;
// NaN (from an infinite level times a silent input) counts as silence.
inline Float4 Saturate(Float4 x)
{
    x = Select4(x == x, x, Splat4(0.0f));
    x = Min4(Max4(x, Splat4(-1e6f)), Splat4(1e6f));
    const Float4 square = x * x;
    const Float4 numerator = x * (Splat4(27.0f) + square);
    const Float4 denominator = Splat4(27.0f) + Splat4(9.0f) * square;
    return Min4(Max4(numerator / denominator, Splat4(-1.0f)), Splat4(1.0f));
}

// Sine and cosine of angles in 0..pi/2: reduction by pi/4 and the single-precision Cephes
// polynomials.
inline void SinCos(Float4 x, Float4& sine, Float4& cosine)
{
    const Mask4 one = { 1, 1, 1, 1 };
    const Mask4 two = { 2, 2, 2, 2 };
    Mask4 quadrant = TruncateToInt4(x * Splat4(1.27323954473516f));
    quadrant = (quadrant + one) & ~one;
    const Float4 y = ToFloat4(quadrant);
    x = x - y * Splat4(0.78515625f);
    x = x - y * Splat4(2.4187564849853515625e-4f);
    x = x - y * Splat4(3.77489497744594108e-8f);
    const Float4 z = x * x;

    Float4 cosPoly = Splat4(2.443315711809948e-5f);
    cosPoly = cosPoly * z + Splat4(-1.388731625493765e-3f);
    cosPoly = cosPoly * z + Splat4(4.166664568298827e-2f);
    cosPoly = cosPoly * z * z;
    cosPoly = cosPoly - z * Splat4(0.5f);
    cosPoly = cosPoly + Splat4(1.0f);

    Float4 sinPoly = Splat4(-1.9515295891e-4f);
    sinPoly = sinPoly * z + Splat4(8.3321608736e-3f);
    sinPoly = sinPoly * z + Splat4(-1.6666654611e-1f);
    sinPoly = sinPoly * z * x + x;

    // Past pi/4 the reduced angle is measured from pi/2: sin = cos', cos = -sin'.
    const Mask4 upper = (quadrant & two) == two;
    sine = Select4(upper, cosPoly, sinPoly);
    cosine = Select4(upper, Splat4(0.0f) - sinPoly, cosPoly);
}

// Values too small for a normal float become 0.
inline Float4 FlushTiny(Float4 v)
{
    return Select4(Abs4(v) >= Splat4(FLT_MIN), v, Splat4(0.0f));
}

} // namespace

VCA::VCA()
    : UnitModule("", kInputCount, kOutputCount, static_cast<uint32_t>(kParamCount))
    , mGain(kSmoothingTime)
    , mFilterLevel(kSmoothingTime)
    , mSineLevel(kSmoothingTime)
    , mPan(kSmoothingTime)
{
    AddParameter(ModuleParam::InitLinear("VcfLevel"));
    AddParameter(ModuleParam::InitLinear("SineLevel"));
    AddParameter(ModuleParam::InitLinear("VcaLevel"));
    AddParameter(ModuleParam::InitLinear("Panning"));
    AddParameter(ModuleParam::InitContinuous("KeyFollowLow", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("KeyFollowHigh", Mapping::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitLinear("KeyFollowNote"));
    AddParameter(ModuleParam::InitContinuous("InitialLevel", Mapping::kCodeExp, false, 0.0f, 1.0f, 2.88f, 0.0f));
    AddParameter(ModuleParam::InitContinuous("Velocity", Mapping::kCodeExp, false, 0.0f, 1.0f, 9.0f, 0.0f));
    AddParameter(ModuleParam::InitStepped("Channel", 2, 0.0f, 1.0f));
}

void VCA::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = std::isfinite(sampleRate) && sampleRate > 0.0f ? sampleRate : 0.0f;
    mRampLength = (static_cast<size_t>(maxBlockSize) + 3) / 4 * 4;
    mRamps.Resize(mRampLength * kRampCount);
    mRamps.ShrinkToFit();
    // Resizing keeps old values, which a new layout can put where silence belongs.
    std::fill(mRamps.begin(), mRamps.end(), 0.0f);
    for (dsp::SmootherLPF* smoother : { &mGain, &mFilterLevel, &mSineLevel, &mPan })
    {
        smoother->mSampleRate = mSampleRate;
        smoother->UpdateCoefficients();
    }
}

void VCA::ResetState(bool)
{
    mGain.SetValue(dsp::FiniteOrZero(mParams[kVcaLevel].GetNormalizedValue()));
    mFilterLevel.SetValue(dsp::FiniteOrZero(mParams[kVcfLevel].GetNormalizedValue()));
    mSineLevel.SetValue(dsp::FiniteOrZero(mParams[kSineLevel].GetNormalizedValue()));
    mPan.SetValue(dsp::FiniteOrZero(mParams[kPanning].GetNormalizedValue()));
}

bool VCA::PrepareBlock(BlockSpec& block)
{
    if (mDirty[kChannel] != 0)
        mMirror = mParams[kChannel].GetNormalizedValue() > kMirrorSwitchOn;
    const float pan = std::clamp(dsp::FiniteOrZero(mParams[kPanning].GetNormalizedValue() + dsp::FiniteOrZero(dsp::FirstSample(block, kPanModInput))), 0.0f, 1.0f);
    mPan.SetTarget(mMirror ? 1.0f - pan : pan);
    if (mDirty[kKeyFollowLow] != 0)
        mKeyFollowLow = -GetParameterPlainValue(kKeyFollowLow);
    if (mDirty[kKeyFollowHigh] != 0)
        mKeyFollowHigh = -GetParameterPlainValue(kKeyFollowHigh);
    if (mDirty[kInitialLevel] != 0)
        mInitialLevel = GetParameterPlainValue(kInitialLevel);
    return true;
}

bool VCA::Render(dsp::SmootherLPF& smoother, float* out, uint32_t count)
{
    // Settled on its target, every update gives the target itself.
    if (smoother.mCurrent == smoother.mTarget && std::isfinite(smoother.mCoef))
    {
        std::fill(out, out + count, static_cast<float>(smoother.mCurrent));
        return true;
    }
    for (uint32_t k = 0; k < count; ++k)
        out[k] = smoother.SmootherLPF::Next();
    return false;
}

float VCA::SineLevelTarget(float modulation)
{
    // Negative sums (and NaN) are silence, never an inverted signal.
    const float level = GetParameterPlainValue(kSineLevel) + modulation;
    return level > 0.0f ? level : 0.0f;
}

bool VCA::WantsSineInput(const float* sineLevelModulation)
{
    const float modulation = sineLevelModulation != nullptr ? dsp::FiniteOrZero(sineLevelModulation[0]) : 0.0f;
    return !(SineLevelTarget(modulation) == 0.0f && mSineLevel.mCurrent == 0.0 && mSineLevel.mTarget == 0.0);
}

bool VCA::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    float* out0 = dsp::OutputChannelOr(block, 0, nullptr);
    float* out1 = dsp::OutputChannelOr(block, 1, nullptr);
    if (mSampleRate <= 0.0f || frames > mRampLength)
    {
        // Not prepared for this block: silence.
        for (float* out : { out0, out1 })
            if (out != nullptr)
                std::fill(out, out + frames, 0.0f);
        return true;
    }

    const float velocityLevel = GetParameterPlainValue(kVelocity) * mInitialLevel * dsp::FiniteOrZero(dsp::FirstSample(block, kInitialLevelEnvInput));
    const float note = GetParameterPlainValue(kKeyFollowNote);
    mKeyFollowNote = note;
    float keyFollow = 1.0f;
    if (note < kLowBreak)
    {
        const float depth = mKeyFollowLow <= 0.0f ? kLoweringDepth : 1.0f;
        keyFollow += depth * mKeyFollowLow * std::min((kLowBreak - note) * kLowSlope, 1.0f);
    }
    if (note > kHighBreak)
    {
        const float depth = mKeyFollowHigh <= 0.0f ? kLoweringDepth : 1.0f;
        keyFollow += depth * mKeyFollowHigh * std::min((note - kHighBreak) * kHighSlope, 1.0f);
    }

    // Negative sums are silence, never an inverted signal.
    const auto positive = [](float x) { return x > 0.0f ? x : 0.0f; };
    mGain.SetTarget(positive(dsp::FiniteOrZero(dsp::FirstSample(block, kGainModInput1)) + velocityLevel + dsp::FiniteOrZero(dsp::FirstSample(block, kGainModInput2))
        + GetParameterPlainValue(kVcaLevel) * keyFollow));
    float* gain = Ramp(kGainRamp);
    float* pan = Ramp(kPanRamp);
    Render(mGain, gain, frames);
    const bool panSettled = Render(mPan, pan, frames);
    mFilterLevel.SetTarget(positive(GetParameterPlainValue(kVcfLevel) + dsp::FiniteOrZero(dsp::FirstSample(block, kVcfLevelModInput))));
    float* filterLevel = Ramp(kFilterLevelRamp);
    Render(mFilterLevel, filterLevel, frames);
    mSineLevel.SetTarget(SineLevelTarget(dsp::FiniteOrZero(dsp::FirstSample(block, kSineLevelModInput))));
    float* sineLevel = Ramp(kSineLevelRamp);
    // A sine level resting at zero adds exactly nothing (a NaN product saturates to 0 as well).
    const bool sineHeard = !(Render(mSineLevel, sineLevel, frames) && mSineLevel.mCurrent == 0.0);

    const float* silence = Ramp(kSilence);
    const float* filtered = dsp::InputChannelOr(block, kFilterInput, silence);
    const float* sineLike = dsp::InputChannelOr(block, kSineInput, silence);
    const float* amplitude = dsp::InputChannelOr(block, kAmplitudeInput, silence);
    if (out0 == nullptr)
        out0 = Ramp(kDiscard);
    if (out1 == nullptr)
        out1 = Ramp(kDiscard);

    const Float4 ceiling = Splat4(kCeiling);
    const Float4 inverseCeiling = Splat4(kInverseCeiling);
    const Float4 sineCeiling = Splat4(kCeiling * kSineShare);
    // A settled pan has one position for the whole block: its gains are worked out once.
    const auto panGains = [](const float* position4, Float4& sine, Float4& cosine) {
        const Float4 position = Min4(Max4(Load4(position4), Splat4(0.0f)), Splat4(1.0f));
        SinCos(position * Splat4(kHalfPi), sine, cosine);
    };
    Float4 settledSine = Splat4(0.0f);
    Float4 settledCosine = Splat4(0.0f);
    if (panSettled && frames >= 4)
        panGains(pan, settledSine, settledCosine);
    // Groups of four frames; the engine's blocks are whole groups.
    const auto render = [&](auto withSine) {
        for (uint32_t n = 0; n + 4 <= frames; n += 4)
        {
            Float4 levels = ceiling * Saturate(inverseCeiling * Load4(filtered + n) * Load4(filterLevel + n));
            if constexpr (decltype(withSine)::value)
                levels = levels + sineCeiling * Saturate(inverseCeiling * Load4(sineLike + n) * Load4(sineLevel + n));
            Float4 x = inverseCeiling * Load4(amplitude + n);
            x = x * Load4(gain + n) * levels;
            const Float4 y = ceiling * Saturate(x);

            Float4 sine = settledSine;
            Float4 cosine = settledCosine;
            if (!panSettled)
                panGains(pan + n, sine, cosine);
            Store4(out0 + n, FlushTiny(cosine * y));
            Store4(out1 + n, FlushTiny(sine * y));
        }
    };
    if (sineHeard)
        render(std::true_type {});
    else
        render(std::false_type {});
    return true;
}

} // namespace Orvessa::Processor
