// Each mapping kind against its formula, written out again here in double precision.

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Orvessa::MappingTools;

namespace {

struct FormulaCase
{
    const char* label;
    int code;
    float order;
    float center;
    double (*map)(double n, double a, double b);
    double (*unmap)(double v, double a, double b);
};

double ExpScale(double k)
{
    return 1.0 / (std::exp(k) - 1.0);
}

double SignedPow(double t, double p)
{
    return std::copysign(std::pow(std::fabs(t), p), t);
}

double CenterPow(double x, double p, double m)
{
    return x > m ? m + (1 - m) * (1 - std::pow((m - x) / (1 - m) + 1, p)) : m * std::pow(x / m, p);
}

const FormulaCase kFormulaCases[] = {
    { "linear", kCodeLinear, 1, 0.5f, [](double n, double, double) { return n; }, [](double v, double, double) { return v; } },
    { "reverse", kCodeReverse, 1, 0.5f, [](double n, double, double) { return 1 - n; },
        [](double v, double, double) { return 1 - v; } },
    { "X(2.5)", kCodeX, 2.5f, 0.5f, [](double n, double p, double) { return std::pow(n, p); },
        [](double v, double p, double) { return std::pow(v, 1 / p); } },
    { "X(0.4)", kCodeX, 0.4f, 0.5f, [](double n, double p, double) { return std::pow(n, p); },
        [](double v, double p, double) { return std::pow(v, 1 / p); } },
    { "InvX(3)", kCodeInvX, 3, 0.5f, [](double n, double p, double) { return 1 - std::pow(1 - n, p); },
        [](double v, double p, double) { return 1 - std::pow(1 - v, 1 / p); } },
    { "Exp(5)", kCodeExp, 5, 0.5f, [](double n, double k, double) { return (std::exp(n * k) - 1) * ExpScale(k); },
        [](double v, double k, double) { return std::log(v / ExpScale(k) + 1) / k; } },
    { "Exp(-3)", kCodeExp, -3, 0.5f, [](double n, double k, double) { return (std::exp(n * k) - 1) * ExpScale(k); },
        [](double v, double k, double) { return std::log(v / ExpScale(k) + 1) / k; } },
    { "BipolarExp(4)", kCodeBipolarExp, 4, 0.5f,
        [](double n, double k, double) {
            const double c = ExpScale(k);
            return n > 0.5 ? 0.5 + 0.5 * c * (std::exp(k * (2 * n - 1)) - 1) : 0.5 + 0.5 * c * (1 - std::exp(k * (1 - 2 * n)));
        },
        [](double v, double k, double) {
            const double c = ExpScale(k);
            return v > 0.5 ? 0.5 + 0.5 * std::log((2 * v - 1) / c + 1) / k : 0.5 - 0.5 * std::log((1 - 2 * v) / c + 1) / k;
        } },
    { "BipolarX(3)", kCodeBipolarX, 3, 0.5f, [](double n, double p, double) { return 0.5 + 0.5 * SignedPow(2 * n - 1, p); },
        [](double v, double p, double) { return 0.5 + 0.5 * SignedPow(2 * v - 1, 1 / p); } },
    { "BipolarVariableCenterInvPow(3,0.3)", kCodeBipolarVariableCenterInvPow, 3, 0.3f,
        [](double n, double p, double m) { return CenterPow(n, p, m); },
        [](double v, double p, double m) { return CenterPow(v, 1 / p, m); } },
    { "PotA", kCodePotA, 1, 0.5f,
        [](double n, double, double) { return (std::exp(n * 4.429489) - 1) * 0.012064393; },
        [](double v, double, double) { return std::log(v / 0.012064393 + 1) / 4.429489; } },
    { "Harmonic(4)", kCodeHarmonic, 4, 0.5f,
        [](double n, double h, double) {
            return n < 0.5 ? 1 / (2 * n * (1 - h) + h) : n > 0.5 ? (h - 1) * (2 * n - 1) + 1 : 1.0;
        },
        [](double v, double h, double) {
            return v < 1 ? (1 / v - h) / (2 - 2 * h) : v > 1 ? (v - 1) / (2 * h - 2) + 0.5 : 0.5;
        } },
    { "PiecewiseLinear(0.2)", kCodePiecewiseLinear, 0.2f, 0.5f,
        [](double n, double q, double) { return n >= 0.75 ? (1 - q) * (4 * n - 3) + q : n * (4.0 / 3.0) * q; },
        [](double v, double q, double) { return v >= q ? (v - q) * 0.25 / (1 - q) + 0.75 : v * 0.75 / q; } },
    { "Inverse(0.1,10)", kCodeInverse, 0.1f, 10,
        [](double n, double lo, double hi) { return (1 / ((1 / lo - 1 / hi) * n + 1 / hi) - lo) / (hi - lo); },
        [](double v, double lo, double hi) { return (1 / (lo + (hi - lo) * v) - 1 / hi) / (1 / lo - 1 / hi); } },
    { "Inverse(-20,-2)", kCodeInverse, -20, -2,
        [](double n, double lo, double hi) { return (1 / ((1 / lo - 1 / hi) * n + 1 / hi) - lo) / (hi - lo); },
        [](double v, double lo, double hi) { return (1 / (lo + (hi - lo) * v) - 1 / hi) / (1 / lo - 1 / hi); } },
    { "StToFreq(8.1758,128)", kCodeStToFreq, 8.1758f, 128,
        [](double n, double f0, double center) { return f0 * std::exp2(n * (center - 1) / 12); },
        [](double v, double f0, double center) { return std::log2(v / f0) * 12 / (center - 1); } },
    { "StToFreq(1000,-23)", kCodeStToFreq, 1000, -23,
        [](double n, double f0, double center) { return f0 * std::exp2(n * (center - 1) / 12); },
        [](double v, double f0, double center) { return std::log2(v / f0) * 12 / (center - 1); } },
};

const double kPositions[] = { 0.0, 0.02, 0.1, 0.25, 0.3, 0.4999, 0.5, 0.5001, 0.7, 0.75, 0.8, 0.97, 1.0 };

void ExpectClose(double actual, double expected, const char* what, const char* label, double n)
{
    EXPECT_NEAR(actual, expected, 2e-6 * std::max(1.0, std::fabs(expected))) << label << " " << what << " at " << n;
}

} // namespace

TEST(MappingFormulas, MapAndUnmapFollowTheirFormulaAndInvertEachOther)
{
    for (const FormulaCase& c : kFormulaCases)
    {
        const PotardMappingValue holder = CreatePotardMapping(c.code, -1, 0.0f, 1.0f, c.order, c.center);
        const IPotardMapping& mapping = *holder.mActiveMapping;
        for (const double n : kPositions)
        {
            const double expected = c.map(n, c.order, c.center);
            const float mapped = mapping.Map(static_cast<float>(n));
            ExpectClose(mapped, expected, "Map", c.label, n);
            const float v = static_cast<float>(expected);
            ExpectClose(mapping.Unmap(v), c.unmap(v, c.order, c.center), "Unmap", c.label, n);
            EXPECT_NEAR(mapping.Unmap(mapped), n, 1e-4) << c.label << " round trip at " << n;
        }
    }
}

TEST(MappingFormulas, CurvesMeetTheirFixedPoints)
{
    struct Point { const char* label; int code; float order, center, n, expected; };
    const Point points[] = {
        { "BipolarExp centre", kCodeBipolarExp, 4, 0.5f, 0.5f, 0.5f },
        { "BipolarX centre", kCodeBipolarX, 3, 0.5f, 0.5f, 0.5f },
        { "BipolarVariableCenterInvPow centre", kCodeBipolarVariableCenterInvPow, 3, 0.3f, 0.3f, 0.3f },
        { "Harmonic centre", kCodeHarmonic, 4, 0.5f, 0.5f, 1.0f },
        { "Harmonic bottom", kCodeHarmonic, 4, 0.5f, 0.0f, 0.25f },
        { "Harmonic top", kCodeHarmonic, 4, 0.5f, 1.0f, 4.0f },
        { "Inverse start", kCodeInverse, 0.1f, 10, 0.0f, 1.0f },
        { "Inverse end", kCodeInverse, 0.1f, 10, 1.0f, 0.0f },
        { "StToFreq start", kCodeStToFreq, 8.1758f, 128, 0.0f, 8.1758f },
        { "PiecewiseLinear knee", kCodePiecewiseLinear, 0.5f, 0.5f, 0.75f, 0.5f },
        { "PiecewiseLinear end", kCodePiecewiseLinear, 0.5f, 0.5f, 1.0f, 1.0f },
    };
    for (const Point& p : points)
    {
        const PotardMappingValue holder = CreatePotardMapping(p.code, -1, 0.0f, 1.0f, p.order, p.center);
        EXPECT_NEAR(holder.mActiveMapping->Map(p.n), p.expected, 1e-6f * std::max(1.0f, p.expected)) << p.label;
    }
    const PotardMappingValue harmonic = CreatePotardMapping(kCodeHarmonic, -1, 0.0f, 1.0f, 4, 0.5f);
    EXPECT_EQ(harmonic.mActiveMapping->Unmap(1.0f), 0.5f);
    const PotardMappingValue piecewise = CreatePotardMapping(kCodePiecewiseLinear, -1, 0.0f, 1.0f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(piecewise.mActiveMapping->Unmap(0.5f), 0.75f);
    EXPECT_EQ(piecewise.mActiveMapping->Unmap(2.0f), 1.0f);
    EXPECT_EQ(piecewise.mActiveMapping->Unmap(-2.0f), 0.0f);
}

TEST(MappingFormulas, EnveloppeTimeInterpolatesItsTable)
{
    const PotardMappingValue holder = CreatePotardMapping(kCodeEnveloppeTime, -1, 0.0f, 1.0f, 1, 0.5f);
    const IPotardMapping& m = *holder.mActiveMapping;
    EXPECT_FLOAT_EQ(m.Map(0.05f), 0.00027507564f);
    EXPECT_FLOAT_EQ(m.Map(0.5f), 0.037835404f);
    EXPECT_FLOAT_EQ(m.Map(0.525f), (0.037835404f + 0.049538624f) / 2);
    EXPECT_FLOAT_EQ(m.Map(0.99f), 0.6857886f + (1 - 0.6857886f) * 0.8f);
    EXPECT_EQ(m.Map(1.2f), 1.0f);
    EXPECT_EQ(m.Map(1.0f), 1.0f);
    EXPECT_EQ(m.Map(-0.1f), 0.0f);
    EXPECT_EQ(m.Map(std::nanf("")), 0.0f);
    EXPECT_FLOAT_EQ(m.Unmap(0.037835404f), 0.5f);
    EXPECT_FLOAT_EQ(m.Unmap((0.037835404f + 0.049538624f) / 2), 0.525f);
    EXPECT_EQ(m.Unmap(-1.0f), 0.0f);
    EXPECT_EQ(m.Unmap(3.0f), 1.0f);
    for (int i = 0; i <= 100; ++i)
        EXPECT_NEAR(m.Unmap(m.Map(i / 100.0f)), i / 100.0f, 1e-5f) << i;
}

TEST(MappingFormulas, MixerTimeInterpolatesItsTable)
{
    const PotardMappingValue holder = CreatePotardMapping(kCodeMixerTime, -1, 0.0f, 1.0f, 1, 0.5f);
    const IPotardMapping& m = *holder.mActiveMapping;
    EXPECT_FLOAT_EQ(m.Map(1.0f / 9), 0.0014065391f);
    EXPECT_FLOAT_EQ(m.Map(7.5f / 9), (0.28584823f + 0.55262184f) / 2);
    EXPECT_EQ(m.Map(0.0f), 0.0f);
    EXPECT_EQ(m.Map(-0.5f), 0.0f);
    EXPECT_EQ(m.Map(4.0f), 1.0f);
    EXPECT_EQ(m.Unmap(-0.01f), 0.0f);
    EXPECT_EQ(m.Unmap(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(m.Unmap(0.0014065391f), 1.0f / 9);
    for (int i = 0; i <= 90; ++i)
        EXPECT_NEAR(m.Unmap(m.Map(i / 90.0f)), i / 90.0f, 1e-5f) << i;
}

TEST(MappingFormulas, VuMeterUnmapsAlongItsPieces)
{
    const PotardMappingValue holder = CreatePotardMapping(kCodeVuMeter, -1, 0.0f, 1.0f, 1, 0.5f);
    const IPotardMapping& m = *holder.mActiveMapping;
    struct Case { float v, expected; };
    const Case cases[] = {
        { 0.0f, 0.0f }, { 0.2f, 0.3f }, { 1.0f / 3, 0.5f }, { 0.4f, 0.58f }, { 0.5f, 0.7f }, { 2.0f / 3, 0.85f },
        { 5.0f / 6, 0.925f }, { 0.9f, 0.935f }, { 1.0f, 0.95f }, { 1.1f, 0.98f }, { 7.0f / 6, 1.0f }, { 2.0f, 1.0f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(m.Unmap(c.v), c.expected, 2e-6f) << c.v;
    EXPECT_EQ(m.Map(0.7f), 0.0f);
    EXPECT_EQ(m.Map(1.0f), 1.0f);
}

TEST(MappingFormulas, CoefficientsAndAbsolutenessPerKind)
{
    struct Case { int code; float order, center, a, b; bool absolute; int kind; };
    const Case cases[] = {
        { kCodeNone, 3, 4, 0, 0, false, kKindLinear },
        { kCodeLinear, 3, 4, 0, 0, false, kKindLinear },
        { kCodeReverse, 3, 4, 0, 0, false, kKindReverse },
        { kCodeX, 3, 4, 3, 0, false, kKindPolynomial },
        { kCodeInvX, 3, 4, 3, 0, false, kKindInvPolynomial },
        { kCodeExp, 3, 4, 3, 0, false, kKindExponential },
        { kCodeBipolarExp, 3, 4, 3, 0, false, kKindBipolarExp },
        { kCodeBipolarX, 3, 4, 3, 0, false, kKindBipolarPolynomial },
        { kCodeBipolarVariableCenterInvPow, 3, 0.25f, 3, 0.25f, false, kKindBipolarVariableCenterInvPow },
        { kCodePotA, 3, 4, 4.429489f, 0, false, kKindExponential },
        { kCodeEnveloppeTime, 3, 4, 0, 0, false, kKindEnveloppeTime },
        { kCodeMixerTime, 3, 4, 0, 0, false, kKindMixerTime },
        { kCodeVuMeter, 3, 4, 0, 0, false, kKindVuMeter },
        { kCodeHarmonic, 3, 4, 3, 0, true, kKindHarmonic },
        { kCodePiecewiseLinear, 0.3f, 4, 0.3f, 0, false, kKindPiecewiseLinear },
        { kCodeInverse, 3, 4, 3, 4, false, kKindInverse },
        { kCodeStToFreq, 3, 4, 3, 4, true, kKindSemiToneToFreq },
    };
    for (const Case& c : cases)
    {
        const PotardMappingValue holder = CreatePotardMapping(c.code, 2, -5.0f, 5.0f, c.order, c.center);
        EXPECT_EQ(holder.mKind, c.kind) << c.code;
        EXPECT_EQ(holder.mActiveMapping->GetCoefficientA(), c.a) << c.code;
        EXPECT_EQ(holder.mActiveMapping->GetCoefficientB(), c.b) << c.code;
        EXPECT_EQ(holder.mActiveMapping->IsAbsoluteMapping(), c.absolute) << c.code;
        EXPECT_EQ(holder.mIsAbsolute, c.absolute) << c.code;
    }
}

TEST(MappingFormulas, SemiToneToFreqUnmapsValuesBelowZeroToTheLowEndNotNaN)
{
    const PotardMappingValue rising = CreatePotardMapping(kCodeStToFreq, -1, 0.0f, 1.0f, 8.1758f, 128);
    const PotardMappingValue falling = CreatePotardMapping(kCodeStToFreq, -1, 0.0f, 1.0f, 1000, -23);
    for (const float v : { 0.0f, -1.0f, -1e30f })
    {
        EXPECT_EQ(rising.mActiveMapping->Unmap(v), -INFINITY) << v;
        EXPECT_EQ(falling.mActiveMapping->Unmap(v), INFINITY) << v;
    }
}
