#include "engine/effects/ShapeCurves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Orvessa::dsp {

namespace {

// One piece of a piecewise curve: a polynomial c0 + c1 x + c2 x^2, or an exponential segment.
// It covers inputs from `from` up to the next piece's `from`.
struct CurvePiece
{
    float from = 0.0f;
    bool segment = false;
    float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f;
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f, k = 0.0f;
};

constexpr CurvePiece Poly(float from, float c0, float c1 = 0.0f, float c2 = 0.0f)
{
    CurvePiece piece;
    piece.from = from;
    piece.c0 = c0;
    piece.c1 = c1;
    piece.c2 = c2;
    return piece;
}

constexpr CurvePiece Seg(float from, float x0, float y0, float x1, float y1, float k)
{
    CurvePiece piece;
    piece.from = from;
    piece.segment = true;
    piece.x0 = x0;
    piece.y0 = y0;
    piece.x1 = x1;
    piece.y1 = y1;
    piece.k = k;
    return piece;
}

float PieceValue(const CurvePiece& piece, float x) noexcept
{
    if (piece.segment)
        return ExpSegment(piece.x0, piece.y0, piece.x1, piece.y1, piece.k, x);
    return piece.c0 + x * (piece.c1 + x * piece.c2);
}

// The integral of the piece's formula from a to x, in double precision. Every segment of the
// tables has k < 0, whose formula integrates to a linear term plus an exponential.
double PieceIntegral(const CurvePiece& piece, double a, double x) noexcept
{
    if (!piece.segment)
    {
        const auto primitive = [&piece](double t) {
            return t * (piece.c0 + t * (piece.c1 / 2.0 + t * piece.c2 / 3.0));
        };
        return primitive(x) - primitive(a);
    }
    const double x0 = piece.x0;
    const double span = static_cast<double>(piece.x1) - x0;
    const double k = piece.k;
    const double rise = (static_cast<double>(piece.y1) - piece.y0) / std::expm1(k);
    const auto primitive = [&](double t) {
        return piece.y0 * (t - x0) + rise * (span / k * std::expm1(k * (t - x0) / span) - (t - x0));
    };
    return primitive(x) - primitive(a);
}

constexpr uint32_t kMaxPieces = 24;
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();

// A piecewise curve over the whole real line with, per piece, an anchor point (its start, or
// its end for the first piece) and F there, so F is continuous with F(0) = 0.
struct PiecewiseCurve
{
    std::array<CurvePiece, kMaxPieces> pieces {};
    std::array<double, kMaxPieces> anchor {};
    std::array<double, kMaxPieces> anchorIntegral {};
    uint32_t count = 0;

    uint32_t Find(float x) const noexcept
    {
        uint32_t i = count - 1;
        while (i > 0 && !(pieces[i].from <= x))
            --i;
        return i;
    }

    float Value(float x) const noexcept { return PieceValue(pieces[Find(x)], x); }

    double Integral(float x) const noexcept
    {
        const uint32_t i = Find(x);
        return anchorIntegral[i] + PieceIntegral(pieces[i], anchor[i], x);
    }
};

template <size_t N>
PiecewiseCurve AnyCurve(const std::array<CurvePiece, N>& all)
{
    static_assert(N <= kMaxPieces);
    PiecewiseCurve curve;
    curve.count = static_cast<uint32_t>(N);
    std::copy(all.begin(), all.end(), curve.pieces.begin());
    for (uint32_t i = 0; i < N; ++i)
        curve.anchor[i] = std::isfinite(all[i].from) ? all[i].from : all[i + 1].from;
    const uint32_t zero = curve.Find(0.0f);
    curve.anchorIntegral[zero] = 0.0 - PieceIntegral(all[zero], curve.anchor[zero], 0.0);
    for (uint32_t i = zero + 1; i < N; ++i)
        curve.anchorIntegral[i] = curve.anchorIntegral[i - 1]
            + PieceIntegral(all[i - 1], curve.anchor[i - 1], all[i].from);
    for (uint32_t i = zero; i-- > 0;)
        curve.anchorIntegral[i] = curve.anchorIntegral[i + 1]
            - PieceIntegral(all[i], curve.anchor[i], all[i + 1].from);
    return curve;
}

// An odd curve is written for inputs from 0 up; the negative side is its mirror image.
template <size_t N>
PiecewiseCurve OddCurve(const std::array<CurvePiece, N>& positive)
{
    std::array<CurvePiece, 2 * N> all {};
    for (size_t i = 0; i < N; ++i)
    {
        CurvePiece mirror = positive[N - 1 - i];
        mirror.from = i == 0 ? kMinusInfinity : -positive[N - i].from;
        mirror.c0 = -mirror.c0;
        mirror.c2 = -mirror.c2;
        mirror.x0 = -mirror.x0;
        mirror.y0 = -mirror.y0;
        mirror.x1 = -mirror.x1;
        mirror.y1 = -mirror.y1;
        all[i] = mirror;
        all[N + i] = positive[i];
    }
    return AnyCurve(all);
}

constexpr float kStepCurvature = -3.6384306f;

// Curves 1 to 6 and 9 to 13; the others have closed forms below.
std::array<PiecewiseCurve, kShapeCurveCount> BuildPiecewiseCurves()
{
    std::array<PiecewiseCurve, kShapeCurveCount> curves {};
    curves[1] = OddCurve(std::array {
        Poly(0.0f, 0.0f, 2.0f), Poly(0.33333334f, -1.0f / 3.0f, 4.0f, -3.0f), Poly(0.6666667f, 1.0f) });
    curves[2] = OddCurve(std::array { Poly(0.0f, 0.0f, 2.0f), Poly(0.5f, 1.0f) });
    curves[3] = OddCurve(std::array { Seg(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, -4.5781655f), Poly(1.0f, 1.0f) });
    curves[4] = AnyCurve(std::array {
        Poly(kMinusInfinity, -0.5821325f),
        Seg(-1.0f, -0.9375f, -0.6023055f, -1.0f, -0.5821325f, -2.0f),
        Seg(-0.9375f, -0.25f, -1.0f, -0.9375f, -0.6023055f, -1.2114142f),
        Seg(-0.25f, 0.0f, 0.0f, -0.25f, -1.0f, -0.7714677f),
        Poly(0.0f, 0.0f, 5.4193144f),
        Seg(0.058495f, 0.058495f, 0.3170028f, 0.718663f, 1.0f, -2.2265773f),
        Seg(0.718663f, 0.718663f, 1.0f, 1.0f, 0.9052924f, -0.34447402f),
        Poly(1.0f, 0.9052924f) });
    curves[5] = AnyCurve(std::array {
        Poly(kMinusInfinity, -1.0f),
        Seg(-0.5f, -0.5f, -1.0f, -0.125f, -0.5f, -2.6771033f),
        Poly(-0.125f, 0.0f, 4.0f),
        Poly(0.0f, 0.0f, 1.3333334f),
        Seg(0.375f, 0.375f, 0.5f, 0.625f, 1.0f, -3.3231502f),
        Poly(0.625f, 1.0f) });
    curves[6] = OddCurve(std::array {
        Seg(0.0f, 0.0f, 0.0f, 0.05625f, 0.09375f, kStepCurvature),
        Seg(0.05625f, 0.1125f, 0.1875f, 0.05625f, 0.09375f, kStepCurvature),
        Seg(0.1125f, 0.1125f, 0.1875f, 0.16875f, 0.28125f, kStepCurvature),
        Seg(0.16875f, 0.225f, 0.375f, 0.16875f, 0.28125f, kStepCurvature),
        Seg(0.225f, 0.225f, 0.375f, 0.28125f, 0.46875f, kStepCurvature),
        Seg(0.28125f, 0.3375f, 0.5625f, 0.28125f, 0.46875f, kStepCurvature),
        Seg(0.3375f, 0.3375f, 0.5625f, 0.39375f, 0.65625f, kStepCurvature),
        Seg(0.39375f, 0.45f, 0.75f, 0.39375f, 0.65625f, kStepCurvature),
        Seg(0.45f, 0.45f, 0.75f, 0.50625f, 0.84375f, kStepCurvature),
        Seg(0.50625f, 0.5625f, 0.9375f, 0.50625f, 0.84375f, kStepCurvature),
        Seg(0.5625f, 0.5625f, 0.9375f, 1.0f, 1.0f, -15.788583f),
        Poly(1.0f, 1.0f) });
    curves[9] = OddCurve(std::array {
        Seg(0.0f, 0.0f, 0.0f, 0.125f, 0.25f, -4.72403f),
        Seg(0.125f, 0.25f, 0.0f, 0.125f, 0.25f, -4.72403f),
        Seg(0.25f, 0.25f, 0.0f, 1.0f, 1.0f, -13.693368f),
        Poly(1.0f, 1.0f) });
    curves[10] = OddCurve(std::array {
        Seg(0.0f, 0.0f, 0.0f, 0.06552262f, 0.29668674f, -1.9456403f),
        Seg(0.06552262f, 0.079563186f, 0.49246988f, 0.06552262f, 0.29668674f, -4.524576f),
        Seg(0.079563186f, 0.079563186f, 0.49246988f, 0.3978159f, 0.935241f, -1.4062476f),
        Seg(0.3978159f, 0.3978159f, 0.935241f, 0.5444617f, 1.0f, -0.6786957f),
        Poly(0.5444617f, 1.0f) });
    curves[11] = OddCurve(std::array {
        Seg(0.0f, 0.0f, 0.0f, 0.125f, 0.25f, -2.999285f),
        Poly(0.125f, 0.25f),
        Poly(0.1875f, -0.125f, 2.0f),
        Poly(0.5625f, 1.0f) });
    curves[12] = OddCurve(std::array {
        Poly(0.0f, 0.0f, 2.0f),
        Poly(0.1875f, 0.75f, -2.0f),
        Poly(0.25f, -0.75f, 4.0f),
        Seg(0.375f, 0.375f, 0.75f, 1.0f, 1.0f, -10.496884f),
        Poly(1.0f, 1.0f) });
    curves[13] = OddCurve(std::array { Poly(0.0f, 0.0f, 4.0f), Poly(0.25f, 2.0f, -4.0f), Poly(0.75f, -1.0f) });
    return curves;
}

// Built while the library loads, so the audio thread only reads them.
const std::array<PiecewiseCurve, kShapeCurveCount> kPiecewiseCurves = BuildPiecewiseCurves();

bool IsPiecewise(uint32_t code) noexcept
{
    return kPiecewiseCurves[code].count != 0;
}

// Curve 0: a rational soft clip tending to +-kRationalLimit.
constexpr float kRationalLimit = 1.1982393f;
constexpr float kRationalSlope = 3.0903327f;

float RationalValue(float x) noexcept
{
    return kRationalLimit * kRationalSlope * x / (1.0f + kRationalSlope * std::fabs(x));
}

// Curve 7: negative lobes are two exponential halves over p = 2x - trunc(2x) in (-1, 0].
constexpr float kFoldCurvature = -4.7152257f;
const CurvePiece kFoldFirstHalf = Seg(0.0f, 0.0f, 0.0f, -0.5f, -1.0f, kFoldCurvature);
const CurvePiece kFoldSecondHalf = Seg(-1.0f, -1.0f, 0.0f, -0.5f, -1.0f, kFoldCurvature);

float FoldValue(float x) noexcept
{
    if (x > 0.0f)
    {
        const float twice = 2.0f * x;
        return 2.0f * std::fabs(twice - std::floor(twice + 0.5f));
    }
    const float p = 2.0f * x - std::trunc(2.0f * x);
    return p > -0.5f ? PieceValue(kFoldFirstHalf, p) : PieceValue(kFoldSecondHalf, p);
}

// The integral of the negative lobe from p up to 0, in p's units.
double FoldLobeTail(double p) noexcept
{
    if (p > -0.5)
        return -PieceIntegral(kFoldFirstHalf, 0.0, p);
    return -PieceIntegral(kFoldFirstHalf, 0.0, -0.5) + PieceIntegral(kFoldSecondHalf, p, -0.5);
}

const double kFoldLobeIntegral = FoldLobeTail(-1.0);

double FoldIntegral(float input) noexcept
{
    const double x = std::clamp(input, -kFoldCurveLimit, kFoldCurveLimit);
    if (x > 0.0)
    {
        // Quarter periods alternately rise 0 -> 1 and fall 1 -> 0, each adding 1/8.
        const double quarter = std::floor(4.0 * x);
        const double r = x - quarter * 0.25;
        const bool rising = std::fmod(quarter, 2.0) == 0.0;
        return quarter * 0.125 + (rising ? 2.0 * r * r : r - 2.0 * r * r);
    }
    const double lobes = std::floor(-2.0 * x);
    const double p = 2.0 * x + lobes;
    // dx = dp / 2, and F(x) = -(integral from x up to 0).
    return -0.5 * (lobes * kFoldLobeIntegral + FoldLobeTail(p));
}

// Curve 8: sixteen levels n / 16 and 1 from u = 1 on.
constexpr float kQuantOffset = 0.9411765f;
constexpr float kQuantScale = 135.995f;
constexpr uint32_t kQuantLevels = 17;

uint32_t QuantLevel(float magnitude) noexcept
{
    const float u = 2.0f * magnitude - kQuantOffset;
    if (!(u < 1.0f))
        return kQuantLevels - 1;
    return static_cast<uint32_t>(static_cast<int32_t>(kQuantScale * u + kQuantScale)) / 17u;
}

float QuantValue(float x) noexcept
{
    const float level = static_cast<float>(QuantLevel(std::fabs(x))) * 0.0625f;
    return x < 0.0f ? -level : level;
}

// F(|x|) = |x| n / 16 + c(n), with c continuous across the level thresholds.
std::array<double, kQuantLevels> BuildQuantConstants()
{
    std::array<double, kQuantLevels> constants {};
    for (uint32_t n = 1; n < kQuantLevels; ++n)
    {
        const double threshold = n + 1 == kQuantLevels
            ? (1.0 + static_cast<double>(kQuantOffset)) / 2.0
            : (17.0 * n / static_cast<double>(kQuantScale) - 1.0 + static_cast<double>(kQuantOffset)) / 2.0;
        constants[n] = constants[n - 1] - threshold / 16.0;
    }
    return constants;
}

const std::array<double, kQuantLevels> kQuantConstants = BuildQuantConstants();

double QuantIntegral(float x) noexcept
{
    const float magnitude = std::fabs(x);
    const uint32_t n = QuantLevel(magnitude);
    return static_cast<double>(magnitude) * n / 16.0 + kQuantConstants[n];
}

// Curve 14: sine and cosine from Padé approximants on |t| <= pi / 2.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

float PadeSin(float t) noexcept
{
    const float t2 = t * t;
    return t * (11511339840.0f + t2 * (-1640635920.0f + t2 * (52785432.0f - 479249.0f * t2)))
        / (11511339840.0f + t2 * (277920720.0f + t2 * (3177720.0f + 18361.0f * t2)));
}

float PadeCos(float t) noexcept
{
    const float t2 = t * t;
    return (39251520.0f + t2 * (-18471600.0f + t2 * (1075032.0f - 14615.0f * t2)))
        / (39251520.0f + t2 * (1154160.0f + t2 * (16632.0f + 127.0f * t2)));
}

float SineFoldValue(float x) noexcept
{
    if (std::fabs(x) > 0.75f)
        return x > 0.0f ? -1.0f : 1.0f;
    const float t = kTwoPi * x;
    if (x > 0.25f)
        return -PadeSin(t - kPi);
    if (x < -0.25f)
        return -PadeSin(t + kPi);
    return PadeSin(t);
}

float SineFoldIntegral(float x) noexcept
{
    if (std::fabs(x) > 0.75f)
        return 0.75f - std::fabs(x);
    const float t = kTwoPi * x;
    float cosine = PadeCos(t);
    if (x > 0.25f)
        cosine = -PadeCos(t - kPi);
    else if (x < -0.25f)
        cosine = -PadeCos(t + kPi);
    return -cosine / kTwoPi;
}

// Curve 15: period 0.5, from -1 up to 1, 0 at x = 0.
float SawValue(float x) noexcept
{
    const float v = 2.0f * x - 0.5f;
    return 2.0f * (v - std::floor(v)) - 1.0f;
}

double SawIntegral(float input) noexcept
{
    const double x = input;
    const double w = std::floor(2.0 * x - 0.5);
    return (w + 1.0) * (w + 1.0) / 2.0 + 2.0 * ((x - w) * x - x);
}

constexpr float kAntiAliasEpsilon = 1e-4f;

} // namespace

float ExpSegment(float x0, float y0, float x1, float y1, float k, float x) noexcept
{
    if (x0 == x1)
        return (y0 + y1) * 0.5f;
    float y;
    if (k == 0.0f)
        y = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
    else if (k >= 1000.0f)
        y = y0;
    else if (!(k > -1000.0f))
        y = y1;
    else if (k < 0.0f)
        y = y0 + (y1 - y0) * std::expm1(k * (x - x0) / (x1 - x0)) / std::expm1(k);
    else
        y = y1 + (y0 - y1) * std::expm1(-k * (x1 - x) / (x1 - x0)) / std::expm1(-k);
    return std::clamp(y, std::min(y0, y1), std::max(y0, y1));
}

float ShapeCurve(uint32_t code, float x) noexcept
{
    switch (code)
    {
    case 0:
        return RationalValue(x);
    case 7:
        return FoldValue(x);
    case 8:
        return QuantValue(x);
    case 14:
        return SineFoldValue(x);
    case 15:
        return SawValue(x);
    default:
        return code < kShapeCurveCount && IsPiecewise(code) ? kPiecewiseCurves[code].Value(x) : x;
    }
}

float ShapeCurveIntegral(uint32_t code, float x) noexcept
{
    switch (code)
    {
    case 0:
    {
        const float magnitude = std::fabs(x);
        return kRationalLimit * (magnitude - (1.0f / kRationalSlope) * std::log1p(kRationalSlope * magnitude));
    }
    case 7:
        return static_cast<float>(FoldIntegral(x));
    case 8:
        return static_cast<float>(QuantIntegral(x));
    case 14:
        return SineFoldIntegral(x);
    case 15:
        return static_cast<float>(SawIntegral(x));
    default:
        return code < kShapeCurveCount && IsPiecewise(code) ? static_cast<float>(kPiecewiseCurves[code].Integral(x))
                                                            : 0.0f;
    }
}

float CompensationGainDb(uint32_t code, float driveDb) noexcept
{
    static constexpr float kTables[kShapeCurveCount][kCompensationEntries] = {
    { 48.137f, 45.578f, 42.621f, 39.635f, 36.646f, 33.663f, 30.691f, 27.734f, 24.779f, 21.847f, 18.934f, 16.071f, 13.236f, 10.472f, 7.783f, 5.207f, 2.747f, 0.461f, -1.710f, -3.710f, -5.531f, -7.179f, -8.662f, -9.946f, -11.069f, -12.038f, -12.871f, -13.596f, -14.207f, -14.709f, -15.138f, -15.511f, -15.836f, -16.108f, -16.333f, -16.489f, -16.652f, -16.793f, -16.924f, -17.024f, -17.116f, -17.116f }, // 0
    { 52.430f, 50.006f, 47.672f, 44.946f, 41.952f, 38.957f, 35.957f, 32.957f, 29.963f, 26.968f, 23.974f, 20.974f, 17.974f, 14.974f, 11.974f, 8.979f, 5.979f, 2.979f, -0.019f, -2.922f, -5.496f, -7.663f, -9.428f, -10.905f, -12.059f, -12.911f, -13.561f, -14.037f, -14.411f, -14.698f, -14.914f, -15.084f, -15.243f, -15.363f, -15.462f, -15.526f, -15.598f, -15.668f, -15.731f, -15.792f, -15.842f, -15.842f }, // 1
    { 52.430f, 50.006f, 47.672f, 44.946f, 41.952f, 38.957f, 35.957f, 32.957f, 29.963f, 26.968f, 23.974f, 20.974f, 17.974f, 14.974f, 11.974f, 8.979f, 5.979f, 2.979f, -0.021f, -3.015f, -5.631f, -7.796f, -9.569f, -11.053f, -12.179f, -13.008f, -13.640f, -14.099f, -14.460f, -14.737f, -14.945f, -15.109f, -15.264f, -15.380f, -15.473f, -15.538f, -15.605f, -15.677f, -15.739f, -15.799f, -15.843f, -15.843f }, // 2
    { 46.559f, 43.679f, 40.689f, 37.695f, 34.704f, 31.716f, 28.744f, 25.773f, 22.807f, 19.860f, 16.927f, 14.025f, 11.166f, 8.352f, 5.617f, 2.978f, 0.446f, -1.886f, -4.073f, -6.045f, -7.802f, -9.330f, -10.627f, -11.702f, -12.555f, -13.232f, -13.781f, -14.209f, -14.532f, -14.786f, -15.009f, -15.188f, -15.327f, -15.430f, -15.508f, -15.596f, -15.675f, -15.741f, -15.805f, -15.859f, -15.895f, -15.895f }, // 3
    { 45.027f, 42.039f, 39.046f, 36.048f, 33.051f, 30.061f, 27.073f, 24.087f, 21.099f, 18.116f, 15.145f, 12.179f, 9.231f, 6.312f, 3.538f, 0.923f, -1.537f, -3.799f, -5.829f, -7.579f, -9.060f, -10.258f, -11.163f, -11.827f, -12.299f, -12.609f, -12.808f, -12.921f, -13.022f, -13.091f, -13.148f, -13.185f, -13.197f, -13.231f, -13.277f, -13.318f, -13.355f, -13.385f, -13.406f, -13.424f, -13.432f, -13.432f }, // 4
    { 50.010f, 47.689f, 44.963f, 41.974f, 38.974f, 35.974f, 32.979f, 29.979f, 26.979f, 23.996f, 21.001f, 18.001f, 15.001f, 12.001f, 9.001f, 6.006f, 3.326f, 1.008f, -1.061f, -3.296f, -5.478f, -7.425f, -9.181f, -10.702f, -11.885f, -12.800f, -13.467f, -13.973f, -14.371f, -14.657f, -14.883f, -15.066f, -15.224f, -15.351f, -15.453f, -15.518f, -15.586f, -15.661f, -15.729f, -15.787f, -15.837f, -15.837f }, // 5
    { 44.189f, 41.237f, 38.297f, 35.391f, 32.513f, 29.681f, 26.921f, 24.238f, 21.685f, 19.253f, 17.052f, 15.004f, 13.173f, 11.573f, 10.153f, 8.558f, 6.543f, 4.267f, 1.559f, -1.358f, -4.252f, -6.681f, -8.645f, -10.301f, -11.602f, -12.583f, -13.299f, -13.842f, -14.276f, -14.593f, -14.829f, -15.013f, -15.182f, -15.318f, -15.431f, -15.505f, -15.565f, -15.635f, -15.707f, -15.768f, -15.823f, -15.823f }, // 6
    { 38.009f, 35.026f, 32.043f, 29.078f, 26.116f, 23.174f, 20.239f, 17.331f, 14.463f, 11.661f, 8.907f, 6.249f, 3.711f, 1.309f, -0.932f, -3.018f, -4.968f, -6.764f, -8.336f, -9.599f, -10.654f, -11.410f, -11.909f, -12.226f, -12.470f, -12.616f, -12.743f, -12.852f, -12.942f, -13.002f, -13.047f, -13.092f, -13.151f, -13.207f, -13.252f, -13.297f, -13.329f, -13.352f, -13.368f, -13.374f, -13.379f, -13.379f }, // 7
    { 14.614f, 14.597f, 14.583f, 14.571f, 14.562f, 14.551f, 14.531f, 14.497f, 14.428f, 14.307f, 14.113f, 13.812f, 13.369f, 12.735f, 11.841f, 10.652f, 9.127f, 7.269f, 5.036f, 2.307f, -0.702f, -3.469f, -5.925f, -7.995f, -9.772f, -11.184f, -12.274f, -13.062f, -13.670f, -14.138f, -14.486f, -14.754f, -14.951f, -15.124f, -15.275f, -15.393f, -15.482f, -15.542f, -15.607f, -15.682f, -15.747f, -15.747f }, // 8
    { 40.454f, 37.479f, 34.514f, 31.580f, 28.649f, 25.752f, 22.892f, 20.090f, 17.358f, 14.726f, 12.224f, 9.911f, 7.751f, 5.803f, 4.076f, 2.563f, 1.300f, 0.325f, -1.304f, -3.490f, -5.633f, -7.752f, -9.630f, -11.127f, -12.294f, -13.087f, -13.694f, -14.165f, -14.513f, -14.769f, -14.967f, -15.131f, -15.283f, -15.396f, -15.485f, -15.544f, -15.613f, -15.684f, -15.749f, -15.807f, -15.845f, -15.845f }, // 9
    { 39.787f, 36.807f, 33.834f, 30.884f, 27.944f, 25.021f, 22.133f, 19.299f, 16.505f, 13.804f, 11.216f, 8.751f, 6.500f, 4.395f, 2.168f, -0.159f, -2.335f, -4.420f, -6.346f, -8.050f, -9.538f, -10.755f, -11.790f, -12.615f, -13.280f, -13.814f, -14.221f, -14.541f, -14.780f, -14.994f, -15.161f, -15.304f, -15.385f, -15.478f, -15.564f, -15.639f, -15.708f, -15.770f, -15.822f, -15.857f, -15.887f, -15.887f }, // 10
    { 44.006f, 41.028f, 38.050f, 35.081f, 32.137f, 29.204f, 26.291f, 23.424f, 20.604f, 17.848f, 15.177f, 12.635f, 10.239f, 8.051f, 6.025f, 4.222f, 2.660f, 1.218f, -0.340f, -2.296f, -4.557f, -6.698f, -8.653f, -10.336f, -11.630f, -12.630f, -13.348f, -13.877f, -14.301f, -14.619f, -14.849f, -15.028f, -15.199f, -15.328f, -15.439f, -15.502f, -15.574f, -15.642f, -15.713f, -15.773f, -15.827f, -15.827f }, // 11
    { 52.430f, 50.006f, 47.672f, 44.946f, 41.952f, 38.957f, 35.957f, 32.957f, 29.963f, 26.968f, 23.974f, 20.974f, 17.974f, 14.974f, 11.974f, 8.979f, 5.980f, 3.495f, 0.872f, -2.321f, -4.970f, -7.252f, -9.198f, -10.782f, -12.005f, -12.900f, -13.546f, -14.034f, -14.417f, -14.703f, -14.915f, -15.082f, -15.244f, -15.365f, -15.466f, -15.520f, -15.593f, -15.664f, -15.732f, -15.790f, -15.840f, -15.840f }, // 12
    { 47.657f, 44.926f, 41.931f, 38.937f, 35.937f, 32.937f, 29.942f, 26.948f, 23.953f, 20.953f, 17.953f, 14.953f, 11.953f, 8.959f, 5.959f, 2.959f, -0.041f, -3.029f, -5.359f, -7.100f, -8.722f, -10.101f, -11.067f, -11.866f, -12.618f, -13.245f, -13.717f, -14.093f, -14.386f, -14.635f, -14.862f, -15.041f, -15.183f, -15.296f, -15.411f, -15.515f, -15.610f, -15.688f, -15.745f, -15.797f, -15.836f, -15.836f }, // 13
    { 44.009f, 41.014f, 38.014f, 35.014f, 32.015f, 29.020f, 26.031f, 23.032f, 20.033f, 17.036f, 14.041f, 11.050f, 8.075f, 5.114f, 2.196f, -0.642f, -3.334f, -5.759f, -7.712f, -9.266f, -10.684f, -11.807f, -12.587f, -13.223f, -13.757f, -14.169f, -14.454f, -14.661f, -14.849f, -15.016f, -15.156f, -15.272f, -15.362f, -15.452f, -15.563f, -15.649f, -15.730f, -15.789f, -15.838f, -15.872f, -15.895f, -15.895f }, // 14
    { 47.657f, 44.926f, 41.931f, 38.937f, 35.937f, 32.937f, 29.942f, 26.948f, 23.953f, 20.953f, 17.953f, 14.953f, 11.953f, 8.959f, 5.959f, 2.959f, -0.041f, -3.459f, -6.693f, -8.626f, -10.176f, -11.398f, -12.091f, -12.449f, -12.725f, -12.892f, -13.011f, -13.091f, -13.166f, -13.246f, -13.310f, -13.379f, -13.399f, -13.446f, -13.508f, -13.567f, -13.613f, -13.631f, -13.644f, -13.650f, -13.650f, -13.650f }, // 15
    };
    if (code >= kShapeCurveCount)
        return 0.0f;
    // Drive and staging sums reach past both ends of the table (and a NaN reads its start).
    float position = driveDb * 0.33333334f + 20.0f;
    if (!(position >= 0.0f))
        position = 0.0f;
    position = std::min(position, static_cast<float>(kCompensationEntries - 2));
    const uint32_t i = std::min(static_cast<uint32_t>(position), kCompensationEntries - 2);
    const float* table = kTables[code];
    return table[i] + (table[i + 1] - table[i]) * (position - static_cast<float>(i));
}

void AntiderivativeState::Recompute(uint32_t code) noexcept
{
    if (code == 7)
        previousInput = std::clamp(previousInput, -kFoldCurveLimit, kFoldCurveLimit);
    previousIntegral = ShapeCurveIntegral(code, previousInput);
}

float ShapeAntiAliased(uint32_t code, float x, AntiderivativeState& state) noexcept
{
    if (code == 7)
        x = std::clamp(x, -kFoldCurveLimit, kFoldCurveLimit);
    const float integral = ShapeCurveIntegral(code, x);
    const float difference = x - state.previousInput;
    const float y = std::fabs(difference) > kAntiAliasEpsilon ? (integral - state.previousIntegral) / difference
                                                             : ShapeCurve(code, (x + state.previousInput) * 0.5f);
    state.previousInput = x;
    state.previousIntegral = integral;
    return y;
}

void ShapeCurveBlock(uint32_t code, float* samples, uint32_t count) noexcept
{
    // One dispatch per block, so the simple curves' loops can run four samples at a time.
    const auto apply = [samples, count](auto curve) {
        for (uint32_t i = 0; i < count; ++i)
            samples[i] = curve(samples[i]);
    };
    switch (code)
    {
    case 0:
        apply(RationalValue);
        break;
    case 8:
        apply(QuantValue);
        break;
    case 14:
        apply(SineFoldValue);
        break;
    case 15:
        apply(SawValue);
        break;
    default:
        apply([code](float x) { return ShapeCurve(code, x); });
        break;
    }
}

} // namespace Orvessa::dsp
