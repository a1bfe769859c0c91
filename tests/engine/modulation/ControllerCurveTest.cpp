// The processor's controller curves: the evaluation checked against a separate double-precision
// evaluation of the documented algorithm over dense grids of inputs, for every tension law, plus
// the edge cases by hand and the 7-bit inputs.

#include "engine/modulation/ControllerCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::Processor::ControllerCurveTool;
using Orvessa::Processor::EvaluateControllerCurve;
using Orvessa::Processor::EvaluateControllerCurve7Bit;

namespace {

constexpr double kSkew = 0.28721693;

struct Curve
{
    uint32_t last; // index of the last active point
    std::array<float, 4> x;
    std::array<float, 4> y;
    std::array<float, 3> tension;
    float mode = 0.0f;
    float bipolar = 0.0f;
    float scale = 1.0f;
};

struct Expected
{
    double output;
    double position;
    double next;
};

double Cosine(double a)
{
    const double a2 = a * a;
    const double a4 = a2 * a2;
    const double a6 = a4 * a2;
    return (39251520.0 - 18471600.0 * a2 + 1075032.0 * a4 - 14615.0 * a6)
        / (39251520.0 + 1154160.0 * a2 + 16632.0 * a4 + 127.0 * a6);
}

// The documented evaluation, step by step, in double precision.
Expected Reference(const Curve& c, double input)
{
    const uint32_t n = c.last;
    std::array<double, 4> px {};
    for (uint32_t k = 1; k < n; ++k)
        px[k] = std::max<double>(c.x[k], px[k - 1]);
    px[n] = 1.0;
    const auto slope = [&](uint32_t j) {
        const double dx = static_cast<double>(c.x[j + 1]) - c.x[j];
        return dx == 0.0 ? 0.0 : (static_cast<double>(c.y[j + 1]) - c.y[j]) / dx;
    };

    const double x = std::min(std::max(input, 0.0), px[n]);
    uint32_t i = n + 1;
    for (uint32_t k = 1; k <= n; ++k)
    {
        if (x < px[k])
        {
            i = k;
            break;
        }
    }
    const uint32_t j = i - 1;
    double value;
    double p = 1.0;
    double q = n;
    if (j == n)
    {
        value = c.y[n];
    }
    else
    {
        const double x0 = px[j];
        const double x1 = px[i];
        const double y0 = c.y[j];
        const double y1 = c.y[i];
        const double v = c.tension[j];
        if (x0 == x1)
        {
            value = y0;
        }
        else if (c.mode == 1.0f)
        {
            const double u = (x - x0) / (x1 - x0);
            const double e = 1.0 + kSkew * (1000.0 * std::exp(0.0015 * std::fabs(v)) - 1000.0);
            double r = v >= 0.0 ? (1.0 - Cosine(std::numbers::pi * std::pow(u, e))) / 2.0
                                : (1.0 + Cosine(std::numbers::pi * std::pow(1.0 - u, e))) / 2.0;
            r = std::min(std::max(r, 0.0), 1.0);
            value = y0 + (y1 - y0) * r;
        }
        else if (c.mode == 0.0f)
        {
            if (std::fabs(v) < 0.0001)
                value = y0 + (x - x0) * slope(j);
            else if (v >= 1000.0)
                value = y0;
            else if (v <= -1000.0)
                value = y1;
            else
            {
                value = v > 0.0 ? y1 + (y0 - y1) * std::expm1(-v * (x1 - x) / (x1 - x0)) / std::expm1(-v)
                                : y0 + (y1 - y0) * std::expm1(v * (x - x0) / (x1 - x0)) / std::expm1(v);
                value = std::min(std::max(value, std::min(y0, y1)), std::max(y0, y1));
            }
        }
        else
        {
            value = 0.0;
        }
        p = x1 - x0 > 0.0 ? std::min(std::max((x - x0) / (x1 - x0), 0.0), 1.0) : 1.0;
        q = std::min<double>(std::max<uint32_t>(i, 1), n);
    }
    double out;
    if (c.bipolar >= 0.5f)
        out = (2.0 * value - 1.0) * c.scale;
    else
        out = c.scale < 0.0f ? value * c.scale - c.scale : value * c.scale;
    return { out, p, q };
}

void Apply(ControllerCurveTool& tool, const Curve& c)
{
    tool.SetParameterPlainValue(ControllerCurveTool::kLastActivePointIndex, static_cast<float>(c.last));
    for (uint32_t k = 0; k < 4; ++k)
    {
        tool.SetParameterPlainValue(ControllerCurveTool::PointX(k), c.x[k]);
        tool.SetParameterPlainValue(ControllerCurveTool::PointY(k), c.y[k]);
    }
    for (uint32_t k = 0; k < 3; ++k)
        tool.SetParameterPlainValue(ControllerCurveTool::Tension(k), c.tension[k]);
    tool.SetParameterPlainValue(ControllerCurveTool::kTensionMode, c.mode);
    tool.SetParameterPlainValue(ControllerCurveTool::kBipolar, c.bipolar);
    tool.SetParameterPlainValue(ControllerCurveTool::kScale, c.scale);
    // The tool's block keeps its points current; the processor runs it once per block.
    BlockSpec block;
    block.frameCount = 4;
    tool.PrepareBlock(block);
    tool.ProcessBlock(block);
    tool.SetDirty(false);
}

} // namespace

TEST(ControllerCurve, MatchesTheDocumentedEvaluationOverTheWholeRange)
{
    const std::array<float, 4> spread = { 0.0f, 0.3f, 0.7f, 1.0f };
    const std::array<float, 4> levels = { 0.1f, 0.9f, 0.4f, 1.0f };
    const std::vector<Curve> curves = {
        { 3, spread, levels, { 0.0f, 5.0f, -7.0f } },
        { 3, spread, levels, { 200.0f, -40.0f, 0.00005f } },
        { 3, spread, levels, { 1000.0f, -1000.0f, 2.5f } },
        { 3, spread, levels, { 0.0f, 150.0f, -60.0f }, 1.0f },
        { 3, spread, levels, { 1000.0f, -1000.0f, 3.0f }, 1.0f },
        { 3, spread, levels, { 1.0f, -2.0f, 0.0f }, 0.0f, 1.0f, 0.6f },
        { 3, spread, levels, { 0.0f, 20.0f, -0.5f }, 1.0f, 0.0f, -0.8f },
        // Positions out of order, and a first point whose own position is not 0.
        { 3, { 0.1f, 0.6f, 0.4f, 0.9f }, levels, { -3.0f, 4.0f, 30.0f } },
        { 3, { 0.1f, 0.6f, 0.4f, 0.9f }, levels, { -3.0f, 4.0f, 30.0f }, 1.0f },
        { 1, { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, 0.0f, 1.0f, 1.0f },
        { 2, { 0.0f, 0.5f, 1.0f, 0.0f }, { 1.0f, 0.2f, 0.6f, 0.0f }, { -6.0f, 6.0f, 0.0f }, 0.0f, 0.0f, -1.0f },
        { 0, { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.35f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f } },
    };
    for (size_t index = 0; index < curves.size(); ++index)
    {
        const Curve& c = curves[index];
        ControllerCurveTool tool("ModWheelCurve");
        Apply(tool, c);
        for (int step = -8; step <= 264; ++step)
        {
            const float input = static_cast<float>(step) / 256.0f;
            const Expected expected = Reference(c, input);
            SCOPED_TRACE(testing::Message() << "curve " << index << " input " << input);
            EXPECT_NEAR(EvaluateControllerCurve(tool, input), expected.output, 5e-5);
            EXPECT_NEAR(tool.GetParameterPlainValue(ControllerCurveTool::kFeedbackPositionInSegment),
                expected.position, 1e-5);
            EXPECT_EQ(tool.GetParameterPlainValue(ControllerCurveTool::kFeedbackNextPoint), expected.next);
        }
    }
}

TEST(ControllerCurve, EdgeCases)
{
    ControllerCurveTool tool("AfterTouchCurve");
    // A rising S-curve from 0 to 1 in one segment.
    Apply(tool, { 1, { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, 1.0f });
    EXPECT_NEAR(EvaluateControllerCurve(tool, 0.5f), 0.5f, 1e-6f);
    EXPECT_EQ(EvaluateControllerCurve(tool, -0.2f), EvaluateControllerCurve(tool, 0.0f));
    EXPECT_EQ(EvaluateControllerCurve(tool, 1.3f), 1.0f);
    EXPECT_EQ(tool.GetParameterPlainValue(ControllerCurveTool::kFeedbackPositionInSegment), 1.0f);
    EXPECT_EQ(tool.GetParameterPlainValue(ControllerCurveTool::kFeedbackNextPoint), 1.0f);

    // Bipolar at scale 1 spans -1..1; unipolar at scale -1 turns the rise into a fall.
    tool.SetParameterPlainValue(ControllerCurveTool::kTensionMode, 0.0f);
    tool.SetParameterPlainValue(ControllerCurveTool::kBipolar, 1.0f);
    Apply(tool, { 1, { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, 0.0f, 1.0f });
    EXPECT_EQ(EvaluateControllerCurve(tool, 0.0f), -1.0f);
    EXPECT_EQ(EvaluateControllerCurve(tool, 1.0f), 1.0f);
    Apply(tool, { 1, { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, 0.0f, 0.0f, -1.0f });
    EXPECT_EQ(EvaluateControllerCurve(tool, 0.0f), 1.0f);
    EXPECT_NEAR(EvaluateControllerCurve(tool, 0.25f), 0.75f, 1e-7f);
    EXPECT_EQ(EvaluateControllerCurve(tool, 1.0f), 0.0f);

    // Tension 1000 holds the start value up to the next point; -1000 jumps to the end value.
    Apply(tool, { 2, { 0.0f, 0.5f, 1.0f, 0.0f }, { 0.2f, 0.6f, 0.9f, 0.0f }, { 1000.0f, -1000.0f, 0.0f } });
    EXPECT_EQ(EvaluateControllerCurve(tool, 0.49f), 0.2f);
    EXPECT_EQ(EvaluateControllerCurve(tool, 0.5f), 0.9f);
    EXPECT_EQ(EvaluateControllerCurve(tool, 0.0f), 0.2f);
}

TEST(ControllerCurve, SevenBitValuesAreTakenOver127)
{
    ControllerCurveTool tool("VelocityCurve");
    // A straight line from 0.1 to 0.9: the curve is easy to read back.
    Apply(tool, { 1, { 0.0f, 1.0f, 0.0f, 0.0f }, { 0.1f, 0.9f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f } });
    for (uint8_t value : { 0, 1, 64, 100, 126, 127 })
        EXPECT_NEAR(EvaluateControllerCurve7Bit(tool, value), 0.1 + 0.8 * value / 127.0, 1e-6) << int(value);
    EXPECT_NEAR(EvaluateControllerCurve7Bit(tool, 200), 0.9f, 1e-7f);
}
