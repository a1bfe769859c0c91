#include "duzezeroduzoze/src/graphics/OpenGLGraphicalUtility.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Orvessa::DuzeZeroduzOze;
using namespace Orvessa::DuzeZeroduzOze::OpenGLGraphicalUtility;

namespace {

std::vector<Point> Vertices(const std::vector<float>& xy)
{
    std::vector<Point> points;
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
        points.push_back({ xy[i], xy[i + 1] });
    return points;
}

bool Near(Point a, Point b)
{
    return a.getDistanceFrom(b) < 1e-4f;
}

} // namespace

TEST(OpenGLVertices, PolylineStripsMitreAndBevel)
{
    std::vector<float> out { 1, 2, 3 };
    BuildPolylineStrip({ { 5, 5 } }, out, 2);
    EXPECT_TRUE(out.empty());

    // Two points: a rectangle of the width with flat ends.
    BuildPolylineStrip({ { 0, 0 }, { 10, 0 } }, out, 4);
    const auto rect = Vertices(out);
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_TRUE(Near(rect[0], { 0, 2 }));
    EXPECT_TRUE(Near(rect[1], { 0, -2 }));
    EXPECT_TRUE(Near(rect[2], { 10, 2 }));
    EXPECT_TRUE(Near(rect[3], { 10, -2 }));

    BuildPolylineStrip({ { 0, 0 }, { 10, 0 }, { 20, 0 } }, out, 2);
    EXPECT_EQ(Vertices(out).size(), 8u);

    // A 170 degree turn at (10, 0): three bevel vertices ahead of the second segment's four.
    const float a = juce::degreesToRadians(170.0f);
    BuildPolylineStrip({ { 0, 0 }, { 10, 0 }, { 10 + 10 * std::cos(a), 10 * std::sin(a) } }, out, 2);
    const auto bevelled = Vertices(out);
    ASSERT_EQ(bevelled.size(), 11u);
    EXPECT_TRUE(Near(bevelled[6], { 10, 0 }));

    // A closed square: five segments, the last repeating the first; 90 degree turns are mitred,
    // their corners a half width times root two out.
    BuildPolylineStrip({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } }, out, 2);
    const auto square = Vertices(out);
    ASSERT_EQ(square.size(), 20u);
    EXPECT_TRUE(Near(square[0], { 1, 1 }) || Near(square[0], { -1, -1 }));
    EXPECT_NEAR(square[0].getDistanceFrom({ 0, 0 }), std::sqrt(2.0f), 1e-4f);
    EXPECT_TRUE(Near(square[16], square[0]));

    // Repeated points never give non-finite vertices.
    BuildPolylineStrip({ { 3, 3 }, { 3, 3 }, { 3, 3 } }, out, 2);
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(OpenGLVertices, CurvesArcsAndCircles)
{
    std::vector<Point> curve;
    FlattenCubicSegments({ { Point(0, 0), Point(0, 10), Point(10, 10), Point(10, 0) } }, curve);
    ASSERT_EQ(curve.size(), 21u);
    EXPECT_EQ(curve.back(), Point(10, 0));
    // B(0.5) of this curve, worked out by hand: (5, 7.5).
    EXPECT_TRUE(Near(curve[10], { 5, 7.5f }));
    FlattenCubicSegments({}, curve);
    EXPECT_TRUE(curve.empty());

    std::vector<Point> arc;
    AppendArcPoints(arc, 4, { 0, 0 }, 2, 1.0f, 1.0f);
    EXPECT_TRUE(arc.empty());
    AppendArcPoints(arc, 4, { 1, 1 }, 2, 0.0f, juce::MathConstants<float>::pi);
    ASSERT_EQ(arc.size(), 5u);
    EXPECT_TRUE(Near(arc[2], { 1, 3 }));
    EXPECT_TRUE(Near(arc[4], { -1, 1 }));

    EXPECT_EQ(CircleFan({ 0, 0 }, 10, 6).size(), 22u);
    EXPECT_EQ(CircleFan({ 0, 0 }, 100, 60).size(), 52u);
    const auto fan = CircleFan({ 5, 5 }, 10, 6);
    EXPECT_EQ(fan[0], Point(5, 5));
    EXPECT_TRUE(Near(fan[1], { 5, 11 }));
    EXPECT_TRUE(Near(fan.back(), fan[1]));
    EXPECT_EQ(CircleFan({ 0, 0 }, std::nanf(""), 1).size(), 22u);
    EXPECT_LE(CircleFan({ 0, 0 }, 1e30f, 1).size(), 8194u);
}

TEST(OpenGLVertices, PathsBecomePolylinesPerClosedSubPath)
{
    std::vector<std::vector<Point>> lines;
    juce::Path empty;
    empty.startNewSubPath(1, 1);
    PathToPolylines(empty, lines);
    EXPECT_TRUE(lines.empty());

    juce::Path two;
    two.addRectangle(0, 0, 10, 10);
    two.addTriangle(20, 0, 30, 0, 25, 10);
    PathToPolylines(two, lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 5u);
    EXPECT_EQ(lines[0].front(), lines[0].back());
    EXPECT_EQ(lines[1].front(), lines[1].back());

    // An open sub-path, less its last point, joins the polyline of the one after it.
    lines.clear();
    juce::Path open;
    open.startNewSubPath(0, 0);
    open.lineTo(5, 0);
    open.lineTo(5, 5);
    open.addRectangle(10, 10, 2, 2);
    PathToPolylines(open, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][0], Point(0, 0));
    EXPECT_EQ(lines[0][1], Point(5, 0));
    EXPECT_EQ(lines[0][2], Point(10, 12));
}
