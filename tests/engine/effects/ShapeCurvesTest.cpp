#include "engine/effects/ShapeCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Orvessa::dsp {
namespace ShapeCurvesTests {

// The integral of f over [a, b] by the trapezoid rule in double precision: what F(b) - F(a) must
// equal. The sawtooth's jumps (at 0.25 + k / 2) are integration bounds, so they cost no accuracy.
double IntegrateCurve(uint32_t code, double a, double b, int steps = 20000)
{
    if (code == 15)
    {
        const double lo = std::min(a, b);
        const double hi = std::max(a, b);
        const double jump = std::floor((lo - 0.25) * 2.0) / 2.0 + 0.75; // the first above lo
        if (jump > lo && jump < hi)
        {
            const double eps = 1e-6; // beyond float rounding, so each side reads its own value
            const double sum = IntegrateCurve(code, lo, jump - eps, steps) + IntegrateCurve(code, jump + eps, hi, steps);
            return a <= b ? sum : -sum;
        }
    }
    const double h = (b - a) / steps;
    double sum = 0.5 * (ShapeCurve(code, static_cast<float>(a)) + ShapeCurve(code, static_cast<float>(b)));
    for (int i = 1; i < steps; ++i)
        sum += ShapeCurve(code, static_cast<float>(a + i * h));
    return sum * h;
}

// Curve 7 reference over x > 0 and x <= 0 straight from its definition.
double FoldReference(double x)
{
    if (x > 0.0)
        return 2.0 * std::fabs(2.0 * x - std::floor(2.0 * x + 0.5));
    const double p = 2.0 * x - std::trunc(2.0 * x);
    const double k = -4.7152257;
    if (p > -0.5)
        return -std::expm1(k * p / -0.5) / std::expm1(k);
    return -std::expm1(k * (p + 1.0) / 0.5) / std::expm1(k);
}

} // namespace ShapeCurvesTests

using namespace ShapeCurvesTests;

TEST(ShapeCurves, CurvesTakeTheirDefiningValues)
{
    struct Case
    {
        uint32_t code;
        float x;
        double expected;
        double tolerance;
    };
    const double c0 = 1.1982393 * 3.0903327;
    const Case cases[] = {
        { 0, 1.0f, c0 / (1.0 + 3.0903327), 1e-6 },
        { 0, -0.3f, -c0 * 0.3 / (1.0 + 3.0903327 * 0.3), 1e-6 },
        { 0, 1e6f, 1.1982393, 1e-5 },
        { 1, 0.2f, 0.4, 1e-6 },
        { 1, 1.0f / 3.0f, 2.0 / 3.0, 1e-6 },
        { 1, 0.5f, (3.0 - 0.25) / 3.0, 1e-6 },
        { 1, 2.0f / 3.0f, 1.0, 1e-6 },
        { 1, -5.0f, -1.0, 0.0 },
        { 2, 0.3f, 0.6, 1e-6 },
        { 2, 0.5f, 1.0, 0.0 },
        { 2, -7.0f, -1.0, 0.0 },
        { 3, 0.5f, std::expm1(-4.5781655 * 0.5) / std::expm1(-4.5781655), 1e-6 },
        { 3, 1.0f, 1.0, 1e-6 },
        { 3, -3.0f, -1.0, 0.0 },
        { 4, 0.058495f, 0.3170028, 1e-5 },
        { 4, 0.03f, 5.4193144 * 0.03, 1e-6 },
        { 4, 0.718663f, 1.0, 1e-5 },
        { 4, 1.0f, 0.9052924, 1e-6 },
        { 4, 3.0f, 0.9052924f, 0.0 },
        { 4, -0.25f, -1.0, 1e-6 },
        { 4, -2.0f, -0.5821325f, 0.0 },
        { 5, -0.125f, -0.5, 1e-6 },
        { 5, -0.1f, -0.4, 1e-6 },
        { 5, 0.3f, 0.4, 1e-6 },
        { 5, 0.625f, 1.0, 1e-6 },
        { 5, -0.7f, -1.0, 0.0 },
        { 6, 0.1125f, 0.1875, 1e-6 },
        { 6, -0.45f, -0.75, 1e-6 },
        { 6, 0.5625f, 0.9375, 1e-6 },
        { 6, 2.0f, 1.0, 0.0 },
        { 7, 0.25f, 1.0, 1e-6 },
        { 7, 0.5f, 0.0, 1e-6 },
        { 7, 0.75f, 1.0, 1e-6 },
        { 7, 0.1f, 0.4, 1e-6 },
        { 7, -0.25f, -1.0, 1e-6 },
        { 7, -0.5f, 0.0, 1e-6 },
        { 7, -0.1f, FoldReference(-0.1), 1e-6 },
        { 7, -0.4f, FoldReference(-0.4), 1e-6 },
        { 7, -3.3f, FoldReference(-3.3), 1e-5 },
        { 8, 0.5f, 0.5, 0.0 },
        { 8, 0.97058825f, 1.0, 0.0 },
        { 8, -0.5f, -0.5, 0.0 },
        { 9, 0.125f, 0.25, 1e-6 },
        { 9, -0.125f, -0.25, 1e-6 },
        { 9, 0.25f, 0.0, 1e-6 },
        { 9, 1.0f, 1.0, 1e-6 },
        { 10, 0.06552262f, 0.29668674, 1e-5 },
        { 10, 0.3978159f, 0.935241, 1e-5 },
        { 10, -0.6f, -1.0, 0.0 },
        { 11, 0.15f, 0.25, 1e-6 },
        { 11, 0.3f, 0.475, 1e-6 },
        { 11, -1.0f, -1.0, 0.0 },
        { 12, 0.1875f, 0.375, 1e-6 },
        { 12, 0.2f, 0.35, 1e-6 },
        { 12, 0.3f, 0.45, 1e-6 },
        { 12, 0.375f, 0.75, 1e-6 },
        { 13, 0.25f, 1.0, 1e-6 },
        { 13, 0.75f, -1.0, 1e-6 },
        { 13, -0.25f, -1.0, 1e-6 },
        { 13, -0.75f, 1.0, 1e-6 },
        { 13, 2.0f, -1.0, 0.0 },
        { 14, 0.25f, 1.0, 1e-5 },
        { 14, 0.1f, std::sin(2.0 * M_PI * 0.1), 1e-5 },
        { 14, 0.4f, std::sin(2.0 * M_PI * 0.4), 1e-5 },
        { 14, -0.6f, std::sin(-2.0 * M_PI * 0.6), 1e-5 },
        { 14, 0.75f, -1.0, 1e-5 },
        { 14, 5.0f, -1.0, 0.0 },
        { 14, -5.0f, 1.0, 0.0 },
        { 15, 0.1f, 0.4, 1e-6 },
        { 15, 0.2499f, 0.9996, 1e-5 },
        { 15, 0.25f, -1.0, 0.0 },
        { 15, -0.1f, -0.4, 1e-6 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ShapeCurve(c.code, c.x), c.expected, c.tolerance) << "curve " << c.code << " at " << c.x;
    for (uint32_t code = 0; code < kShapeCurveCount; ++code)
        EXPECT_EQ(ShapeCurve(code, 0.0f), 0.0f) << code;
}

TEST(ShapeCurves, AllButTheQuantiserAndTheSawtoothAreContinuous)
{
    constexpr float kStep = 1e-5f;
    for (uint32_t code = 0; code < kShapeCurveCount; ++code)
    {
        if (code == 8 || code == 15)
            continue;
        float worst = 0.0f;
        float where = 0.0f;
        for (int i = -150000; i < 150000; ++i)
        {
            const float x = static_cast<float>(i) * kStep;
            const float jump = std::fabs(ShapeCurve(code, x + kStep) - ShapeCurve(code, x));
            if (jump > worst)
            {
                worst = jump;
                where = x;
            }
        }
        // The steepest riser (curve 10's second segment) climbs about 70 per unit.
        EXPECT_LT(worst, 100.0f * kStep) << "curve " << code << " jumps at " << where;
    }
}

TEST(ShapeCurves, QuantiserGivesOnlySixteenthsAndSawtoothWrapsAtAQuarter)
{
    for (int i = -2000; i <= 2000; ++i)
    {
        const float y = ShapeCurve(8, static_cast<float>(i) * 0.001f);
        EXPECT_EQ(y * 16.0f, std::round(y * 16.0f)) << i;
        EXPECT_LE(std::fabs(y), 1.0f);
    }
    EXPECT_GT(ShapeCurve(15, std::nextafter(0.25f, 0.0f)), 0.9999f);
    EXPECT_EQ(ShapeCurve(15, 0.25f), -1.0f);
}

TEST(ShapeCurves, EachAntiderivativeIntegratesItsCurve)
{
    const double intervals[][2] = { { -1.3, -0.7 }, { -0.4, 0.3 }, { 0.05, 0.55 }, { 0.2, 1.1 }, { -2.0, 2.0 },
        { 0.7, 0.72 }, { -5.25, -3.1 } };
    for (uint32_t code = 0; code < kShapeCurveCount; ++code)
    {
        for (const auto& interval : intervals)
        {
            const double expected = IntegrateCurve(code, interval[0], interval[1]);
            const double actual = static_cast<double>(ShapeCurveIntegral(code, static_cast<float>(interval[1])))
                - ShapeCurveIntegral(code, static_cast<float>(interval[0]));
            EXPECT_NEAR(actual, expected, 2e-5) << "curve " << code << " over " << interval[0] << ".." << interval[1];
        }
    }
}

TEST(ShapeCurves, AntiderivativesKeepTheirStatedForms)
{
    // Odd curves have even antiderivatives.
    for (uint32_t code : { 0u, 1u, 2u, 3u, 6u, 8u, 9u, 10u, 11u, 12u, 13u, 14u })
        for (float x : { 0.1f, 0.37f, 0.8f, 1.6f })
            EXPECT_NEAR(ShapeCurveIntegral(code, -x), ShapeCurveIntegral(code, x), 1e-6) << code << " at " << x;
    // Above its last level the quantiser's antiderivative is |x| - 0.50185543 when F(0) = 0.
    EXPECT_NEAR(ShapeCurveIntegral(8, 1.2f) - ShapeCurveIntegral(8, 0.0f), 1.2 - 0.50185543, 1e-5);
    // Beyond 1, curve 3's grows with slope 1 on both sides.
    EXPECT_NEAR(ShapeCurveIntegral(3, 3.0f) - ShapeCurveIntegral(3, 2.0f), 1.0, 1e-5);
    EXPECT_NEAR(ShapeCurveIntegral(3, -3.0f) - ShapeCurveIntegral(3, -2.0f), 1.0, 1e-5);
    // Curve 7 is defined up to +-124.75: further out F stands still.
    EXPECT_EQ(ShapeCurveIntegral(7, 500.0f), ShapeCurveIntegral(7, kFoldCurveLimit));
    EXPECT_EQ(ShapeCurveIntegral(7, -500.0f), ShapeCurveIntegral(7, -kFoldCurveLimit));
    EXPECT_NEAR(ShapeCurveIntegral(7, 124.75f) - ShapeCurveIntegral(7, 0.0f), IntegrateCurve(7, 0.0, 124.75, 2000000),
        1e-3);
}

TEST(ShapeCurves, AntiAliasedShapingIsTheMeanOfTheCurveBetweenInputs)
{
    const float pairs[][2] = { { 0.1f, 0.6f }, { -0.9f, 0.2f }, { 1.4f, -1.5f }, { 0.3f, 0.3005f } };
    for (uint32_t code = 0; code < kShapeCurveCount; ++code)
    {
        for (const auto& pair : pairs)
        {
            AntiderivativeState state;
            state.previousInput = pair[0];
            state.Recompute(code);
            const double mean = IntegrateCurve(code, pair[0], pair[1]) / (static_cast<double>(pair[1]) - pair[0]);
            // float antiderivatives divided by a small step lose digits
            const double tolerance = std::fabs(pair[1] - pair[0]) < 0.01f ? 2e-2 : 1e-4;
            EXPECT_NEAR(ShapeAntiAliased(code, pair[1], state), mean, tolerance) << "curve " << code << " from "
                                                                                 << pair[0] << " to " << pair[1];
            EXPECT_EQ(state.previousInput, pair[1]);
            EXPECT_EQ(state.previousIntegral, ShapeCurveIntegral(code, pair[1]));
        }
    }
}

TEST(ShapeCurves, AntiAliasedShapingOfNearlyEqualInputsUsesTheCurveAtTheirMidpoint)
{
    for (uint32_t code = 0; code < kShapeCurveCount; ++code)
    {
        for (float x : { 0.3f, -0.77f, 2.5f, -2.5f })
        {
            AntiderivativeState state { x, ShapeCurveIntegral(code, x) };
            EXPECT_EQ(ShapeAntiAliased(code, x, state), ShapeCurve(code, x)) << code << " at " << x;
            const float near = x + 5e-5f;
            EXPECT_EQ(ShapeAntiAliased(code, near, state), ShapeCurve(code, (x + near) * 0.5f)) << code << " at " << x;
        }
    }
    AntiderivativeState below { -2.0f, ShapeCurveIntegral(3, -2.0f) };
    EXPECT_EQ(ShapeAntiAliased(3, -2.0f, below), -1.0f);
    EXPECT_NEAR(ShapeAntiAliased(3, -3.0f, below), -1.0f, 1e-5);
    AntiderivativeState above { 2.0f, ShapeCurveIntegral(3, 2.0f) };
    EXPECT_NEAR(ShapeAntiAliased(3, 3.0f, above), 1.0f, 1e-5);
}

TEST(ShapeCurves, FoldCurveClampsWhatItRemembers)
{
    AntiderivativeState state;
    ShapeAntiAliased(7, 1000.0f, state);
    EXPECT_EQ(state.previousInput, kFoldCurveLimit);
    state.previousInput = -900.0f;
    state.Recompute(7);
    EXPECT_EQ(state.previousInput, -kFoldCurveLimit);
    EXPECT_TRUE(std::isfinite(ShapeAntiAliased(7, -1e30f, state)));
}

TEST(ShapeCurves, CodesOutsideTheLibraryPassTheSignal)
{
    for (uint32_t code : { 16u, 99u, 0xFFFFFFFFu })
    {
        EXPECT_EQ(ShapeCurve(code, 0.7f), 0.7f);
        EXPECT_EQ(ShapeCurveIntegral(code, 0.7f), 0.0f);
        EXPECT_EQ(CompensationGainDb(code, 12.0f), 0.0f);
    }
}

TEST(ShapeCurves, MakeUpGainInterpolatesItsTableAndClampsAtBothEnds)
{
    EXPECT_NEAR(CompensationGainDb(0, 0.0f), -5.531f, 1e-5);
    EXPECT_NEAR(CompensationGainDb(0, 1.5f), (-5.531 - 7.179) / 2.0, 1e-4);
    EXPECT_NEAR(CompensationGainDb(1, 0.0f), -5.496f, 1e-5);
    EXPECT_NEAR(CompensationGainDb(0, -60.0f), 48.137f, 1e-4);
    // Entry 40 (+60 dB) of every curve, as the tables list it.
    const float entry40[kShapeCurveCount] = { -17.116f, -15.842f, -15.843f, -15.895f, -13.432f, -15.837f, -15.823f,
        -13.379f, -15.747f, -15.845f, -15.887f, -15.827f, -15.840f, -15.836f, -15.895f, -13.650f };
    for (uint32_t code = 0; code < kShapeCurveCount; ++code)
    {
        // Drive and staging add up to +120 dB (and modulation or a host may send anything).
        for (float drive : { 60.0f, 61.5f, 63.0f, 64.0f, 120.0f, 1e30f, INFINITY })
            EXPECT_NEAR(CompensationGainDb(code, drive), entry40[code], 1e-4) << code << " at " << drive;
        for (float drive : { -60.0f, -61.0f, -120.0f, -INFINITY, NAN })
            EXPECT_EQ(CompensationGainDb(code, drive), CompensationGainDb(code, -60.0f)) << code << " at " << drive;
    }
}

TEST(ShapeCurves, BlockShapingMatchesTheSampleCurve)
{
    std::vector<float> samples;
    for (int i = -40; i <= 40; ++i)
        samples.push_back(static_cast<float>(i) * 0.037f);
    for (uint32_t code = 0; code <= kShapeCurveCount; ++code)
    {
        std::vector<float> shaped = samples;
        ShapeCurveBlock(code, shaped.data(), static_cast<uint32_t>(shaped.size()));
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ(shaped[i], ShapeCurve(code, samples[i])) << code;
    }
}

TEST(ShapeCurves, ExpSegmentFollowsItsCases)
{
    EXPECT_EQ(ExpSegment(0.5f, 1.0f, 0.5f, 3.0f, -2.0f, 9.0f), 2.0f);
    EXPECT_NEAR(ExpSegment(0.0f, 0.0f, 2.0f, 1.0f, 0.0f, 0.5f), 0.25f, 1e-7);
    EXPECT_EQ(ExpSegment(0.0f, 0.0f, 1.0f, 1.0f, 1000.0f, 0.5f), 0.0f);
    EXPECT_EQ(ExpSegment(0.0f, 0.0f, 1.0f, 1.0f, -1000.0f, 0.5f), 1.0f);
    EXPECT_EQ(ExpSegment(0.0f, 0.0f, 1.0f, 1.0f, NAN, 0.5f), 1.0f);
    EXPECT_NEAR(ExpSegment(0.0f, 0.0f, 1.0f, 1.0f, -3.0f, 0.4f), std::expm1(-1.2) / std::expm1(-3.0), 1e-6);
    EXPECT_NEAR(ExpSegment(0.0f, 0.0f, 1.0f, 1.0f, 3.0f, 0.4f), 1.0 - std::expm1(-1.8) / std::expm1(-3.0), 1e-6);
    // Clamped between the end values outside the segment.
    EXPECT_EQ(ExpSegment(0.0f, 0.0f, 1.0f, 1.0f, -3.0f, 5.0f), 1.0f);
    EXPECT_EQ(ExpSegment(0.0f, 0.0f, 1.0f, 1.0f, -3.0f, -5.0f), 0.0f);
}

} // namespace Orvessa::dsp
