// The point curve carried by the function tool: its parameter block, how its tables follow the
// parameters, each segment law against its closed form, the feedback of where a position fell,
// and the output shaping.

#include "engine/modulation/FunctionTool.h"

#include "engine/framework/ParamNameWriter.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::FunctionTool;

namespace {

using Tool4 = FunctionTool<4, false>;
using Tool12 = FunctionTool<12, false>;

// The tool's block, as its owner runs it.
void RunBlock(Orvessa::dsp::Module& module)
{
    BlockSpec block;
    block.frameCount = 4;
    if (module.PrepareBlock(block))
        module.ProcessBlock(block);
    module.mJustReset = false;
    module.SetDirty(false);
}

// Points given as (position, level); the last given point is the last active one.
struct ToolCurve
{
    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> tension;
    float mode = 0.0f;
    float bipolar = 0.0f;
    float scale = 1.0f;
};

void ApplyCurve(Tool4& tool, const ToolCurve& curve)
{
    tool.SetParameterPlainValue(Tool4::kLastActivePointIndex, static_cast<float>(curve.x.size() - 1));
    for (size_t k = 0; k < curve.x.size(); ++k)
    {
        tool.SetParameterPlainValue(Tool4::PointX(static_cast<uint32_t>(k)), curve.x[k]);
        tool.SetParameterPlainValue(Tool4::PointY(static_cast<uint32_t>(k)), curve.y[k]);
    }
    for (size_t k = 0; k < curve.tension.size(); ++k)
        tool.SetParameterPlainValue(Tool4::Tension(static_cast<uint32_t>(k)), curve.tension[k]);
    tool.SetParameterPlainValue(Tool4::kTensionMode, curve.mode);
    tool.SetParameterPlainValue(Tool4::kBipolar, curve.bipolar);
    tool.SetParameterPlainValue(Tool4::kScale, curve.scale);
    RunBlock(tool);
}

float Feedback(Tool4& tool, uint32_t index)
{
    return tool.GetParameterPlainValue(index);
}

// The [6/6] Pade approximation of cos, in the numerator/denominator form.
double PadeCos(double a)
{
    const double w = a * a;
    return (39251520.0 - 18471600.0 * w + 1075032.0 * w * w - 14615.0 * w * w * w)
        / (39251520.0 + 1154160.0 * w + 16632.0 * w * w + 127.0 * w * w * w);
}

double RaisedCosinePower(double tension)
{
    return 1.0 + (1000.0 * std::exp(0.0015 * std::fabs(tension)) - 1000.0) / (std::exp(1.5) - 1.0);
}

} // namespace

TARSYN_REGISTER_MODULE_SWEEP(FunctionTool4,
    { "FunctionTool4", [] { return std::make_unique<Tool4>("VelocityCurve"); }, Tool4::kParamCount, 0 });
TARSYN_REGISTER_MODULE_SWEEP(FunctionTool12,
    { "FunctionTool12", [] { return std::make_unique<Tool12>("MapFunction"); }, Tool12::kParamCount, 0 });

TEST(FunctionTool, LaysOutItsParameterBlockWithItsStartValues)
{
    Tool4 four("VelocityCurve");
    ASSERT_EQ(four.mParams.size(), 26u);
    const std::vector<std::pair<uint32_t, std::string>> names4 = { { 0, "VelocityCurve_LastActivePointIndex" },
        { 1, "VelocityCurve_RandomAmount" }, { 2, "VelocityCurve_Bipolar" }, { 3, "VelocityCurve_Scale" },
        { 4, "VelocityCurve_FeedbackNextPoint" }, { 5, "VelocityCurve_FeedbackPositionInSegment" },
        { 6, "VelocityCurve_TensionMode" }, { 7, "VelocityCurve_PointX1" }, { 10, "VelocityCurve_PointX4" },
        { 11, "VelocityCurve_PointY1" }, { 14, "VelocityCurve_PointY4" }, { 15, "VelocityCurve_Tension1" },
        { 17, "VelocityCurve_Tension3" }, { 18, "VelocityCurve_RandomX1" }, { 21, "VelocityCurve_RandomX4" },
        { 22, "VelocityCurve_RandomY1" }, { 25, "VelocityCurve_RandomY4" } };
    for (const auto& [index, name] : names4)
        EXPECT_EQ(TestSupport::ParameterNameOf(four, index), name);

    Tool12 twelve("MapFunction");
    ASSERT_EQ(twelve.mParams.size(), 66u);
    EXPECT_EQ(TestSupport::ParameterNameOf(twelve, 18), "MapFunction_PointX12");
    EXPECT_EQ(TestSupport::ParameterNameOf(twelve, 30), "MapFunction_PointY12");
    EXPECT_EQ(TestSupport::ParameterNameOf(twelve, 41), "MapFunction_Tension11");
    EXPECT_EQ(TestSupport::ParameterNameOf(twelve, 42), "MapFunction_RandomX1");
    EXPECT_EQ(TestSupport::ParameterNameOf(twelve, 65), "MapFunction_RandomY12");

    EXPECT_EQ(four.GetParameterPlainValue(Tool4::kLastActivePointIndex), 2.0f);
    EXPECT_EQ(four.GetParameterPlainValue(Tool4::kScale), 1.0f);
    EXPECT_EQ(four.GetParameterPlainValue(Tool4::kTensionMode), 0.0f);
    EXPECT_EQ(four.GetParameterPlainValue(Tool4::Tension(0)), -1000.0f);
    EXPECT_NEAR(four.GetParameterValue(Tool4::kScale), 1.0f, 1e-6f);
    EXPECT_NEAR(twelve.GetParameterValue(Tool12::kLastActivePointIndex), 2.0f / 11.0f, 1e-6f);
    EXPECT_EQ(four.mNumInputs, 0u);
    EXPECT_EQ(four.mNumOutputs, 0u);
}

TEST(FunctionTool, NewToolIsFlatAtZero)
{
    Tool4 tool("KbdCurve");
    RunBlock(tool);
    for (float t : { -0.5f, 0.0f, 0.3f, 0.999f, 1.0f, 2.0f })
        EXPECT_EQ(tool.Evaluate(t), 0.0f) << t;
    EXPECT_EQ(tool.GetPointPosition(2), 1.0f);
    tool.SetParameterPlainValue(Tool4::kBipolar, 1.0f);
    EXPECT_EQ(tool.Evaluate(0.5f), -1.0f);
}

// One segment from level 0.2 at 0 to 0.8 at the end: every law against its closed form.
TEST(FunctionTool, SegmentLawsFollowTheirClosedForms)
{
    struct Case
    {
        float mode;
        float tension;
        float u;
        double shape; // 0 at the segment start, 1 at its end
    };
    const auto late = [](double k, double u) { return std::expm1(k * u) / std::expm1(k); };
    const auto rc = [](double tension, double u) {
        const double p = RaisedCosinePower(tension);
        return tension >= 0.0 ? (1.0 - PadeCos(std::numbers::pi * std::pow(u, p))) / 2.0
                              : (1.0 + PadeCos(std::numbers::pi * std::pow(1.0 - u, p))) / 2.0;
    };
    const std::vector<Case> cases = {
        { 0, 0.0f, 0.25f, 0.25 },
        { 0, 0.00005f, 0.7f, 0.7 },
        { 0, -0.00005f, 0.7f, 0.7 },
        { 0, 5.0f, 0.5f, late(5.0, 0.5) },
        { 0, 5.0f, 0.9f, late(5.0, 0.9) },
        { 0, -5.0f, 0.3f, late(-5.0, 0.3) },
        { 0, 50.0f, 0.9f, late(50.0, 0.9) },
        { 0, -0.5f, 0.5f, late(-0.5, 0.5) },
        { 0, 1000.0f, 0.999f, 0.0 },
        { 0, 1000.0f, 0.0f, 0.0 },
        { 0, -1000.0f, 0.0f, 1.0 },
        { 0, -1000.0f, 0.5f, 1.0 },
        { 1, 0.0f, 0.5f, 0.5 },
        { 1, 0.0f, 0.25f, rc(0.0, 0.25) },
        { 1, 0.0f, 0.9f, rc(0.0, 0.9) },
        { 1, 300.0f, 0.99f, rc(300.0, 0.99) },
        // Negative tensions shape 1 - u: positions whose complement is exact in floats.
        { 1, -300.0f, 0.0078125f, rc(-300.0, 0.0078125) },
        { 1, 1000.0f, 0.9990234375f, rc(1000.0, 0.9990234375) },
        { 1, -1000.0f, 0.0009765625f, rc(-1000.0, 0.0009765625) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " tension " << c.tension << " u " << c.u);
        Tool4 tool("ModWheelCurve");
        ApplyCurve(tool, { { 0.0f, 1.0f }, { 0.2f, 0.8f }, { c.tension }, c.mode });
        EXPECT_NEAR(tool.Evaluate(c.u), 0.2 + 0.6 * c.shape, 2e-6);
        EXPECT_NEAR(Feedback(tool, Tool4::kFeedbackPositionInSegment), c.u, 1e-6);
        EXPECT_EQ(Feedback(tool, Tool4::kFeedbackNextPoint), 1.0f);
    }
    // The Pade form stays within 4e-5 of the true raised cosine.
    for (double u = 0.0; u <= 1.0; u += 0.05)
        EXPECT_NEAR(rc(0.0, u), (1.0 - std::cos(std::numbers::pi * u)) / 2.0, 4e-5) << u;
    EXPECT_NEAR(RaisedCosinePower(1000.0), 1001.0, 1e-9);
}

TEST(FunctionTool, AModeOtherThanTheTwoGivesZeroInsideSegments)
{
    Tool4 tool("AfterTouchCurve");
    ApplyCurve(tool, { { 0.0f, 1.0f }, { 0.4f, 0.9f }, { 3.0f }, 2.0f });
    EXPECT_EQ(tool.Evaluate(0.5f), 0.0f);
    EXPECT_NEAR(tool.Evaluate(1.0f), 0.9f, 1e-7f); // the last point is no segment
}

TEST(FunctionTool, PositionsOnPointsAndOutsideTheCurve)
{
    Tool4 tool("KbdCurve");
    ApplyCurve(tool, { { 0.0f, 0.25f, 0.5f, 1.0f }, { 0.1f, 0.4f, 0.6f, 0.9f }, { 0.0f, 0.0f, 0.0f } });

    // Exactly on point 1 and 2: the segment that starts there.
    EXPECT_NEAR(tool.Evaluate(0.25f), 0.4f, 1e-7f);
    EXPECT_EQ(Feedback(tool, Tool4::kFeedbackNextPoint), 2.0f);
    EXPECT_EQ(Feedback(tool, Tool4::kFeedbackPositionInSegment), 0.0f);
    EXPECT_NEAR(tool.Evaluate(0.5f), 0.6f, 1e-7f);
    EXPECT_EQ(Feedback(tool, Tool4::kFeedbackNextPoint), 3.0f);
    // Inside segment 1 at a third of the way.
    EXPECT_NEAR(tool.Evaluate(0.25f + 0.25f / 3.0f), 0.4f + 0.2f / 3.0f, 1e-6f);
    EXPECT_NEAR(Feedback(tool, Tool4::kFeedbackPositionInSegment), 1.0f / 3.0f, 1e-6f);

    for (float t : { 1.0f, 1.5f, std::numeric_limits<float>::infinity() })
    {
        EXPECT_NEAR(tool.Evaluate(t), 0.9f, 1e-7f) << t;
        EXPECT_EQ(Feedback(tool, Tool4::kFeedbackPositionInSegment), 1.0f);
        EXPECT_EQ(Feedback(tool, Tool4::kFeedbackNextPoint), 3.0f);
    }
    for (float t : { 0.0f, -0.3f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        EXPECT_NEAR(tool.Evaluate(t), 0.1f, 1e-7f) << t;
        EXPECT_EQ(Feedback(tool, Tool4::kFeedbackPositionInSegment), 0.0f);
        EXPECT_EQ(Feedback(tool, Tool4::kFeedbackNextPoint), 1.0f);
    }
}

TEST(FunctionTool, ASinglePointHoldsItsLevelEverywhere)
{
    Tool4 tool("VelocityCurve");
    ApplyCurve(tool, { { 0.3f }, { 0.65f }, {} });
    EXPECT_EQ(tool.GetPointPosition(0), 1.0f);
    for (float t : { -1.0f, 0.0f, 0.4f, 1.0f })
    {
        EXPECT_NEAR(tool.Evaluate(t), 0.65f, 1e-7f);
        EXPECT_EQ(Feedback(tool, Tool4::kFeedbackPositionInSegment), 1.0f);
        EXPECT_EQ(Feedback(tool, Tool4::kFeedbackNextPoint), 0.0f);
    }
}

TEST(FunctionTool, PositionsOutOfOrderAreForcedNonDecreasing)
{
    Tool4 tool("VelocityCurve");
    // Point 2 lies before point 1: it moves up to 0.6, so segment 1 has no length.
    ApplyCurve(tool, { { 0.0f, 0.6f, 0.3f, 1.0f }, { 0.0f, 1.0f, 0.5f, 0.2f }, { -1000.0f, -1000.0f, -1000.0f } });
    EXPECT_EQ(tool.GetPointPosition(1), 0.6f);
    EXPECT_EQ(tool.GetPointPosition(2), 0.6f);
    EXPECT_EQ(tool.Evaluate(0.3f), 1.0f); // segment 0 jumps to its end level
    // From 0.6 on the segment of point 2 applies; the collapsed one is never reached.
    EXPECT_EQ(tool.Evaluate(0.6f), 0.2f);
    EXPECT_EQ(Feedback(tool, Tool4::kFeedbackNextPoint), 3.0f);
}

TEST(FunctionTool, ScaleAndBipolarShapeTheOutput)
{
    struct Case
    {
        float bipolar;
        float scale;
        float expected;
    };
    // A flat curve at level 0.25.
    for (const Case& c : std::vector<Case> { { 0, 1.0f, 0.25f }, { 0, -1.0f, 0.75f }, { 1, -1.0f, 0.5f },
             { 1, 1.0f, -0.5f }, { 0, 0.5f, 0.125f }, { 0, -0.5f, 0.375f }, { 1, 0.5f, -0.25f } })
    {
        Tool4 tool("ModWheelCurve");
        ApplyCurve(tool, { { 0.0f }, { 0.25f }, {}, 0.0f, c.bipolar, c.scale });
        EXPECT_NEAR(tool.Evaluate(0.5f), c.expected, 1e-7f) << c.bipolar << " " << c.scale;
    }
}

TEST(FunctionTool, TablesFollowOnlyPreparedChanges)
{
    Tool4 tool("KbdCurve");
    ApplyCurve(tool, { { 0.0f, 0.5f, 1.0f }, { 0.0f, 1.0f, 0.0f }, { 0.0f, 0.0f } });
    EXPECT_NEAR(tool.Evaluate(0.25f), 0.5f, 1e-7f);

    // A new level is not seen until the tool's next block.
    tool.SetParameterPlainValue(Tool4::PointY(1), 0.5f);
    EXPECT_NEAR(tool.Evaluate(0.25f), 0.5f, 1e-7f);
    RunBlock(tool);
    EXPECT_NEAR(tool.Evaluate(0.25f), 0.25f, 1e-7f);
    EXPECT_NEAR(tool.Evaluate(0.75f), 0.25f, 1e-7f);

    // Moving a point changes the lengths and slopes on both of its sides.
    tool.SetParameterPlainValue(Tool4::PointX(1), 0.25f);
    RunBlock(tool);
    EXPECT_NEAR(tool.Evaluate(0.125f), 0.25f, 1e-7f);
    EXPECT_NEAR(tool.Evaluate(0.625f), 0.25f, 1e-7f);

    // Scale is read when it changed, and only in the tool's block.
    tool.SetParameterPlainValue(Tool4::kScale, 0.5f);
    EXPECT_NEAR(tool.Evaluate(0.25f), 0.5f, 1e-7f);
    RunBlock(tool);
    EXPECT_NEAR(tool.Evaluate(0.25f), 0.25f, 1e-7f);
}

TEST(FunctionTool, StartLevelReplacesTheSegmentStart)
{
    Tool4 tool("VelocityCurve");
    ApplyCurve(tool, { { 0.0f, 1.0f }, { 0.0f, 1.0f }, { 0.0f } });
    // The straight line runs from the start level to the segment's end.
    EXPECT_NEAR(tool.Evaluate(0.5f, 0.5f), 0.75f, 1e-7f);
    EXPECT_NEAR(tool.Evaluate(0.5f, -1.0f), 0.5f, 1e-7f);
    tool.SetParameterPlainValue(Tool4::Tension(0), -5.0f);
    RunBlock(tool);
    EXPECT_NEAR(tool.Evaluate(0.3f, 0.4f), 0.4 + 0.6 * std::expm1(-5.0 * 0.3) / std::expm1(-5.0), 2e-6);
}

// Straight segments take their slope from the raw position parameters, not from the positions
// as placed. Mended: where that slope is steeper than the placed segment, the line stops at the
// level it heads for instead of running past it.
TEST(FunctionTool, StraightSegmentsFollowTheRawPositionsWithinTheirLevels)
{
    struct Case
    {
        const char* what;
        ToolCurve curve;
        float t;
        float startLevel;
        float expected;
    };
    const std::vector<Case> cases = {
        // Point 2 is drawn at 0.6 but placed at 1.0: slope 8 from 0.5 on.
        { "steep, inside", { { 0.0f, 0.5f, 0.6f }, { 0.0f, 0.2f, 1.0f }, { 0.0f, 0.0f } }, 0.55f, -1.0f, 0.6f },
        { "steep, past the end level", { { 0.0f, 0.5f, 0.6f }, { 0.0f, 0.2f, 1.0f }, { 0.0f, 0.0f } }, 0.9f, -1.0f,
            1.0f },
        { "steep from a start level", { { 0.0f, 0.5f, 0.6f }, { 0.0f, 0.2f, 1.0f }, { 0.0f, 0.0f } }, 0.9f, 0.5f,
            1.0f },
        // Drawn backwards (0.2 then 0.1): a falling slope towards a higher level stays at the start.
        { "backwards", { { 0.0f, 0.2f, 0.1f }, { 0.0f, 0.0f, 1.0f }, { 0.0f, 0.0f } }, 0.3f, -1.0f, 0.0f },
        // No raw length: the segment holds its start level until the next point.
        { "no raw length", { { 0.5f, 0.5f, 1.0f }, { 0.2f, 0.8f, 0.8f }, { 0.0f, 0.0f } }, 0.25f, -1.0f, 0.2f },
        // Point 2 drawn at 0.3 but placed at 0.6: a raw length of 0.6 over 0.4, so the line
        // reaches only two thirds of the way before the jump at point 3.
        { "longer raw length", { { 0.0f, 0.6f, 0.3f, 0.9f }, { 0.0f, 0.0f, 0.0f, 1.0f }, { 0.0f, 0.0f, 0.0f } }, 0.9f,
            -1.0f, 0.5f },
    };
    for (const Case& c : cases)
    {
        Tool4 tool("VelocityCurve");
        ApplyCurve(tool, c.curve);
        EXPECT_NEAR(tool.Evaluate(c.t, c.startLevel), c.expected, 1e-6f) << c.what;
    }
}

TEST(FunctionTool, LoopGapPullsPointsStackedAtTheEndBack)
{
    Tool4 tool("Envelope");
    tool.mLoopGap = 0.05f;
    ApplyCurve(tool, { { 0.0f, 0.5f, 1.0f, 1.0f }, { 0.0f, 1.0f, 0.5f, 0.0f }, { 0.0f, 0.0f, 0.0f } });
    EXPECT_NEAR(tool.GetPointPosition(3), 0.95f, 1e-7f);
    EXPECT_NEAR(tool.GetPointPosition(2), 0.95f, 1e-7f);
    EXPECT_EQ(tool.GetPointPosition(1), 0.5f);
}

// Mended: a last-point index written directly as a plain value stays inside the points, and a
// segment too short for its reciprocal no longer turns into NaN.
TEST(FunctionTool, DirectWritesCannotLeadOutsideThePointsOrToNaN)
{
    struct Case
    {
        float written;
        uint32_t last;
    };
    for (const Case& c : std::vector<Case> { { 100.0f, 3 }, { 3.7f, 3 }, { -5.0f, 0 },
             { std::numeric_limits<float>::quiet_NaN(), 0 }, { 1e30f, 3 } })
    {
        Tool4 tool("VelocityCurve");
        tool.SetParameterPlainValue(Tool4::kLastActivePointIndex, c.written);
        tool.SetParameterPlainValue(Tool4::kTensionMode, std::numeric_limits<float>::quiet_NaN());
        RunBlock(tool);
        EXPECT_EQ(tool.GetLastActivePoint(), c.last) << c.written;
        EXPECT_TRUE(std::isfinite(tool.Evaluate(0.5f)));
    }

    Tool4 tool("VelocityCurve");
    ApplyCurve(tool, { { 0.0f, 1e-40f, 1.0f }, { 0.0f, 1.0f, 0.5f }, { 0.0f, 0.0f } });
    for (float t : { 0.0f, 1e-41f, 0.5f })
        EXPECT_TRUE(std::isfinite(tool.Evaluate(t))) << t;
}

TEST(FunctionTool, EvaluationAndBlocksDoNotAllocate)
{
    Tool4 tool("VelocityCurve");
    ApplyCurve(tool, { { 0.0f, 0.5f, 1.0f }, { 0.0f, 1.0f, 0.0f }, { 3.0f, -3.0f }, 1.0f });
    tool.SetParameterPlainValue(Tool4::PointY(1), 0.7f);
    float sum = 0.0f;
    EXPECT_NO_ALLOCATION(RunBlock(tool), sum += tool.Evaluate(0.3f), sum += tool.Evaluate(0.8f));
    EXPECT_TRUE(std::isfinite(sum));
}
