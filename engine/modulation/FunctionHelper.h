#pragma once
// An N-point curve over 0..1 whose segments are shaped by a tension each, mixed into the module
// that owns its block of parameters (starting at First): the module rebuilds the curve's tables
// with PreparePoints when its parameters change and reads the curve with Evaluate.
//
// The owner must be a UnitModule (or expose mDirty, GetParameterPlainValue, AddParameter and
// SetParameterPlainValue) and provide WriteCurveFeedback(index, plain), through which Evaluate
// reports where the position fell.

#include "engine/framework/ModuleParam.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

namespace FunctionCurve {

// 1 / (e^1.5 - 1): the skew of the tensioned raised-cosine segments.
inline constexpr float kSkew = 0.28721693f;

// The tension law of one segment at u in 0..1 from level b to level d, as the curve computes it
// for a tension mode (0 exponential, 1 raised cosine; any other mode gives 0).
float ShapeSegment(int32_t mode, float tension, float u, float b, float d) noexcept;

// Lower end first: NaN lands on lo.
inline float Clamp(float value, float lo, float hi) noexcept
{
    return value > lo ? (value < hi ? value : hi) : lo;
}

} // namespace FunctionCurve

template <uint32_t N, typename Owner, uint32_t First, bool Flag>
class FunctionHelper
{
    static_assert(N >= 2, "a curve has at least two points");

public:
    // Parameter offsets inside the block (module index = First + offset).
    enum EOffset : uint32_t
    {
        kLastActivePointIndex = 0,
        kRandomAmount = 1,
        kBipolar = 2,
        kScale = 3,
        kFeedbackNextPoint = 4,
        kFeedbackPositionInSegment = 5,
        kTensionMode = 6,
    };
    static constexpr uint32_t kPointCount = N;
    static constexpr uint32_t kBlockParameterCount = 6 + 5 * N;
    static constexpr uint32_t PointX(uint32_t k) { return 7 + k; }
    static constexpr uint32_t PointY(uint32_t k) { return 7 + N + k; }
    static constexpr uint32_t Tension(uint32_t k) { return 7 + 2 * N + k; }
    static constexpr uint32_t RandomX(uint32_t k) { return 6 + 3 * N + k; }
    static constexpr uint32_t RandomY(uint32_t k) { return 6 + 4 * N + k; }

    // Rebuilds the tables from the parameter block; the owner calls it only in blocks where
    // some parameter changed.
    void PreparePoints();

    // The curve's output at position t (0..1). startLevel (0..1) replaces the level of the
    // current segment's first point; -1 for none. Writes the two feedback parameters.
    float Evaluate(float t, float startLevel);

    // The block's records, in index order, for the owner to add when its own records reach First.
    void RegisterCurveParameters();
    // "Scale" 1, the last active point 2, no randomness, exponential tensions.
    void SetInitialCurveValues();

    // A curve level (0..1) as Evaluate outputs it: made bipolar when asked, and scaled.
    float ShapeLevel(float level);

    // The last active point (0..N-1) as of the last PreparePoints.
    uint32_t GetLastActivePoint() const { return mLastPoint; }
    float GetPointPosition(uint32_t k) const { return mX[k] + mRandomX[k]; }
    float GetPointLevel(uint32_t k) const { return mY[k] + mRandomY[k]; }

    // When set, the last active point sits at 1.0 whatever its position parameter says.
    bool mLastPointAtEnd = true;
    // Moves points stacked at the end back by this much (envelopes that loop need the room).
    float mLoopGap = 0.0f;
    // The cached plain value of "Scale".
    float mScale = 1.0f;

protected:
    FunctionHelper() = default;

private:
    Owner& Self() { return static_cast<Owner&>(*this); }
    float P(uint32_t offset) { return Self().GetParameterPlainValue(First + offset); }
    // The last-point parameter, kept inside the points that exist whatever plain value was
    // written to it directly.
    uint32_t ReadLastPoint();
    // A mode parameter as an integer; values that are no integer mode at all give -1.
    int32_t ReadMode();
    float Shape(float level, float bipolar) const;

    // Per point; the random offsets stay 0 (no random source is attached in this system).
    std::array<float, N> mX {};
    std::array<float, N> mY {};
    std::array<float, N> mRandomX {};
    std::array<float, N> mRandomY {};
    // Per segment k, from point k to point k + 1.
    std::array<float, N - 1> mTension {};
    std::array<float, N - 1> mDeltaX {};
    std::array<float, N - 1> mDeltaY {};
    std::array<float, N - 1> mRandomDeltaX {};
    std::array<float, N - 1> mRandomDeltaY {};
    std::array<float, N - 1> mInvLength {};
    std::array<float, N - 1> mSlope {};
    uint32_t mLastPoint = 2 < N ? 2 : N - 1;
};

template <uint32_t N, typename Owner, uint32_t First, bool Flag>
uint32_t FunctionHelper<N, Owner, First, Flag>::ReadLastPoint()
{
    const float value = P(kLastActivePointIndex);
    if (!(value >= 1.0f))
        return 0;
    if (value >= static_cast<float>(N - 1))
        return N - 1;
    return static_cast<uint32_t>(value);
}

template <uint32_t N, typename Owner, uint32_t First, bool Flag>
int32_t FunctionHelper<N, Owner, First, Flag>::ReadMode()
{
    const float value = P(kTensionMode);
    // Out of int range (or NaN) cannot be converted; it is no mode either way.
    if (!(value > -2.0f && value < 2.0f))
        return -1;
    return static_cast<int32_t>(value);
}

template <uint32_t N, typename Owner, uint32_t First, bool Flag>
void FunctionHelper<N, Owner, First, Flag>::PreparePoints()
{
    Owner& owner = Self();
    if (owner.mDirty[First + kScale] != 0)
        mScale = P(kScale);

    const uint32_t n = ReadLastPoint();
    mLastPoint = n;

    for (uint32_t u = 0; u < n; ++u)
    {
        const float xu = P(PointX(u));
        mX[u] = u == 0 ? 0.0f : (xu > mX[u - 1] ? xu : mX[u - 1]);

        const float y = P(PointY(u));
        const float tension = P(Tension(u));
        const float deltaX = P(PointX(u + 1)) - xu;
        const float deltaY = P(PointY(u + 1)) - y;
        const float randomDeltaX = mRandomX[u + 1] - mRandomX[u];
        const float randomDeltaY = mRandomY[u + 1] - mRandomY[u];

        const bool lengthChanged = deltaX != mDeltaX[u] || randomDeltaX != mRandomDeltaX[u];
        const bool riseChanged = deltaY != mDeltaY[u] || randomDeltaY != mRandomDeltaY[u];
        mY[u] = y;
        mTension[u] = tension;
        if (lengthChanged)
        {
            mDeltaX[u] = deltaX;
            mRandomDeltaX[u] = randomDeltaX;
            const float length = deltaX + randomDeltaX;
            const float inverse = 1.0f / length;
            // A length too short for its reciprocal to exist counts as no length at all:
            // otherwise the slope is infinite and the segment evaluates to NaN.
            mInvLength[u] = length != 0.0f && std::isfinite(inverse) ? inverse : 0.0f;
        }
        if (riseChanged)
        {
            mDeltaY[u] = deltaY;
            mRandomDeltaY[u] = randomDeltaY;
        }
        if (lengthChanged || riseChanged)
            mSlope[u] = (mDeltaY[u] + mRandomDeltaY[u]) * mInvLength[u];
    }

    mX[n] = mLastPointAtEnd ? 1.0f : P(PointX(n));

    const float gap = mLoopGap;
    if (gap != 0.0f && mX[n] == 1.0f)
    {
        mX[n] = 1.0f - gap;
        for (uint32_t k = n; k-- > 0;)
        {
            if (!(mX[k] >= mX[k + 1]))
                break;
            mX[k] -= gap;
        }
    }

    mY[n] = P(PointY(n));
}

template <uint32_t N, typename Owner, uint32_t First, bool Flag>
float FunctionHelper<N, Owner, First, Flag>::Evaluate(float t, float startLevel)
{
    const float bipolar = P(kBipolar);
    const uint32_t n = mLastPoint;
    const float end = GetPointPosition(n);
    // Clamped below first, then above, so a NaN position reads as 0.
    t = t > 0.0f ? t : 0.0f;
    t = t < end ? t : end;

    uint32_t i = 1;
    while (i <= n && t >= GetPointPosition(i))
        ++i;
    const uint32_t k = i - 1;

    float level;
    float position;
    float nextPoint;
    if (k == n)
    {
        level = GetPointLevel(n);
        position = 1.0f;
        nextPoint = static_cast<float>(n);
    }
    else
    {
        const float xs = GetPointPosition(k);
        const float xe = GetPointPosition(i);
        const bool noStart = startLevel == -1.0f;
        const float b = noStart ? GetPointLevel(k) : startLevel;
        const float d = GetPointLevel(i);
        const float tension = mTension[k];
        const float length = xe - xs;
        const float u = length > 0.0f ? FunctionCurve::Clamp((t - xs) / length, 0.0f, 1.0f) : 1.0f;
        if (xe == xs)
        {
            level = b;
        }
        else
        {
            const int32_t mode = ReadMode();
            if (mode == 0 && std::fabs(tension) < 0.0001f)
            {
                // The slope comes from the raw position parameters, which can be shorter than
                // the segment as placed: the line is kept between its two levels like the
                // other shapes, instead of running far past the end level.
                const float line = noStart ? b + (t - xs) * mSlope[k]
                                           : b + (t - xs) * (mY[i] - startLevel + mRandomDeltaY[k]) * mInvLength[k];
                level = FunctionCurve::Clamp(line, b < d ? b : d, b < d ? d : b);
            }
            else
            {
                level = FunctionCurve::ShapeSegment(mode, tension, u, b, d);
            }
        }
        position = u;
        const uint32_t next = i < 1 ? 1 : (i > n ? n : i);
        nextPoint = static_cast<float>(next);
    }

    Owner& owner = Self();
    owner.WriteCurveFeedback(First + kFeedbackPositionInSegment, position);
    owner.WriteCurveFeedback(First + kFeedbackNextPoint, nextPoint);
    return Shape(level, bipolar);
}

template <uint32_t N, typename Owner, uint32_t First, bool Flag>
float FunctionHelper<N, Owner, First, Flag>::ShapeLevel(float level)
{
    return Shape(level, P(kBipolar));
}

template <uint32_t N, typename Owner, uint32_t First, bool Flag>
float FunctionHelper<N, Owner, First, Flag>::Shape(float level, float bipolar) const
{
    const float scale = mScale;
    if (bipolar >= 0.5f)
        return (2.0f * level - 1.0f) * scale;
    const float out = level * scale;
    return scale < 0.0f ? out - scale : out;
}

template <uint32_t N, typename Owner, uint32_t First, bool Flag>
void FunctionHelper<N, Owner, First, Flag>::RegisterCurveParameters()
{
    Owner& owner = Self();
    owner.AddParameter(ModuleParam::InitStepped("LastActivePointIndex", N, 0.0f, 1.0f));
    owner.AddParameter(ModuleParam::InitLinear("RandomAmount"));
    owner.AddParameter(ModuleParam::InitStepped("Bipolar", 2, 0.0f, 1.0f));
    owner.AddParameter(
        ModuleParam::InitContinuous("Scale", MappingTools::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    owner.AddParameter(ModuleParam::InitStepped("FeedbackNextPoint", N, 0.0f, 1.0f));
    owner.AddParameter(ModuleParam::InitLinear("FeedbackPositionInSegment"));
    owner.AddParameter(ModuleParam::InitStepped("TensionMode", 2, 0.0f, 1.0f));
    for (uint32_t k = 0; k < N; ++k)
        owner.AddParameter(ModuleParam::InitLinear("PointX" + std::to_string(k + 1)));
    for (uint32_t k = 0; k < N; ++k)
        owner.AddParameter(ModuleParam::InitLinear("PointY" + std::to_string(k + 1)));
    for (uint32_t k = 0; k + 1 < N; ++k)
    {
        owner.AddParameter(ModuleParam::InitContinuous("Tension" + std::to_string(k + 1), MappingTools::kCodeLinear,
            false, -1000.0f, 1000.0f, 0.0f, 0.0f));
    }
    for (uint32_t k = 0; k < N; ++k)
        owner.AddParameter(ModuleParam::InitLinear("RandomX" + std::to_string(k + 1)));
    for (uint32_t k = 0; k < N; ++k)
        owner.AddParameter(ModuleParam::InitLinear("RandomY" + std::to_string(k + 1)));
}

template <uint32_t N, typename Owner, uint32_t First, bool Flag>
void FunctionHelper<N, Owner, First, Flag>::SetInitialCurveValues()
{
    Owner& owner = Self();
    owner.SetParameterPlainValue(First + kScale, 1.0f);
    owner.SetParameterPlainValue(First + kLastActivePointIndex, 2.0f);
    owner.SetParameterPlainValue(First + kRandomAmount, 0.0f);
    owner.SetParameterPlainValue(First + kTensionMode, 0.0f);
}

} // namespace Orvessa::dsp
