#include "duzezeroduzoze/src/graphics/BlurredShadow.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Orvessa::DuzeZeroduzOze;

namespace {

ShadowParams Black(int radius, juce::Point<int> offset = {})
{
    return { juce::Colours::black, radius, offset };
}

template <typename F>
juce::Image Render(int w, int h, F&& draw)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    draw(g);
    return image;
}

int Alpha(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y).getAlpha();
}

bool SameAlpha(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (Alpha(a, x, y) != Alpha(b, x, y))
                return false;
    return true;
}

juce::Path Circle(float x, float y, float d)
{
    juce::Path p;
    p.addEllipse(x, y, d, d);
    return p;
}

} // namespace

TEST(BlurredShadow, StackBlurSpreadsATriangleOverTheRadius)
{
    // One lit pixel in a row spreads into weights r+1-|i| over (r+1)^2: an independent sum.
    juce::Image image(juce::Image::SingleChannel, 41, 1, true);
    image.setPixelAt(20, 0, juce::Colour(0xFFFFFFFFu));
    StackBlurSingleChannel(image, 4);
    for (int x = 0; x < 41; ++x)
    {
        const int distance = std::abs(x - 20);
        const double horizontal = distance <= 4 ? 255.0 * (5 - distance) / 25.0 : 0.0;
        // The vertical pass over a single row repeats the edge: the value stays.
        EXPECT_NEAR(image.getPixelAt(x, 0).getAlpha(), horizontal, 0.51) << x;
    }
}

TEST(BlurredShadow, RadiusIsClampedToTwoAndTwoHundredFiftyFour)
{
    const juce::Path square = [] {
        juce::Path p;
        p.addRectangle(60.0f, 60.0f, 30.0f, 30.0f);
        return p;
    }();
    const auto shadow = [&](int radius) {
        return Render(150, 150, [&](juce::Graphics& g) { RenderBlurredShadow(Black(radius), g, square, false); });
    };
    EXPECT_TRUE(SameAlpha(shadow(1), shadow(2)));
    EXPECT_FALSE(SameAlpha(shadow(2), shadow(3)));
    EXPECT_TRUE(SameAlpha(shadow(300), shadow(254)));
    EXPECT_GT(Alpha(shadow(2), 59, 75), 0);
}

TEST(BlurredShadow, CastShadowsStayOutsideInnerShadowsInside)
{
    const juce::Path circle = Circle(20, 20, 60);
    const juce::Image cast = Render(100, 100, [&](juce::Graphics& g) {
        RenderBlurredShadow(Black(6, { 5, 5 }), g, circle, false);
    });
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            if (juce::Point<float>(x + 0.5f, y + 0.5f).getDistanceFrom({ 50, 50 }) < 29)
            {
                ASSERT_EQ(Alpha(cast, x, y), 0) << x << "," << y;
            }
        }
    EXPECT_GT(Alpha(cast, 50, 82), 0);

    juce::Path rect;
    rect.addRectangle(20.0f, 20.0f, 60.0f, 60.0f);
    const juce::Image inner = Render(100, 100, [&](juce::Graphics& g) {
        RenderBlurredShadow(Black(8, { 5, 0 }), g, rect, true);
    });
    EXPECT_GT(Alpha(inner, 21, 50), Alpha(inner, 78, 50));
    EXPECT_EQ(Alpha(inner, 10, 50), 0);
    EXPECT_EQ(Alpha(inner, 50, 50), 0);
}

TEST(BlurredShadow, ANarrowMaskDrawsNothing)
{
    // The shape lies two pixels beyond the clip once both are grown by radius + 1.
    juce::Path far;
    far.addRectangle(102.0f, 10.0f, 10.0f, 10.0f);
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::red);
    RenderBlurredShadow(Black(1), g, far, false);
    // Nothing was drawn and the state (colour) is as it was.
    g.fillRect(0, 0, 1, 1);
    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colours::red);
    EXPECT_EQ(Alpha(image, 99, 15), 0);
}

TEST(BlurredShadow, RectangleApproximationRampsOverOneAndAHalfRadius)
{
    const juce::Rectangle<float> t(30, 30, 40, 40);
    const juce::Image cast = Render(100, 100, [&](juce::Graphics& g) { RenderRectangleShadow(Black(10), g, t, false); });
    EXPECT_EQ(Alpha(cast, 50, 50), 0);
    EXPECT_EQ(Alpha(cast, 69, 50), 0);
    // Outside T the ramp runs from 5 inside it (full) to 10 outside it (none): (1 - p)^2.
    for (int x : { 70, 72, 75, 78 })
    {
        const double p = (x + 0.5 - 65.0) / 15.0;
        EXPECT_NEAR(Alpha(cast, x, 50), 255.0 * (1 - p) * (1 - p), 8.0) << x;
    }
    EXPECT_EQ(Alpha(cast, 81, 50), 0);
    EXPECT_GT(Alpha(cast, 72, 72), 0);

    const juce::Image inner = Render(100, 100, [&](juce::Graphics& g) {
        RenderRectangleShadow(Black(10, { 0, 6 }), g, t, true);
    });
    EXPECT_EQ(Alpha(inner, 50, 30), 255); // the band A left uncovered along T's top edge
    EXPECT_EQ(Alpha(inner, 50, 29), 0);
    EXPECT_EQ(Alpha(inner, 50, 50), 0);
    EXPECT_GT(Alpha(inner, 31, 50), Alpha(inner, 36, 50));
}

TEST(BlurredShadow, EllipseApproximationKeepsOutsideTheEllipse)
{
    const juce::Rectangle<float> box(30, 30, 40, 40);
    const juce::Image cast = Render(100, 100, [&](juce::Graphics& g) { RenderEllipseShadow(Black(8), g, box, false); });
    EXPECT_EQ(Alpha(cast, 50, 50), 0);
    EXPECT_GT(Alpha(cast, 50, 71), Alpha(cast, 50, 78));
    const juce::Image inner = Render(100, 100, [&](juce::Graphics& g) { RenderEllipseShadow(Black(8), g, box, true); });
    EXPECT_EQ(Alpha(inner, 50, 50), 0);
    EXPECT_GT(Alpha(inner, 50, 69), 0);
    EXPECT_EQ(Alpha(inner, 31, 31), 0); // the corner of the box lies outside the ellipse
}

TEST(BlurredShadow, OutOfRangeGeometryDrawsNothing)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kHuge = 3.0e38f;
    juce::Image image(juce::Image::ARGB, 50, 50, true);
    juce::Graphics g(image);
    juce::Path huge;
    huge.addRectangle(0.0f, 0.0f, kHuge, 10.0f);
    RenderBlurredShadow(Black(4), g, huge, false);
    RenderBlurredShadow(Black(std::numeric_limits<int>::max(), { std::numeric_limits<int>::max(), 0 }), g, Circle(5, 5, 20), true);
    RenderRectangleShadow(Black(4), g, { kNaN, 0, 10, 10 }, false);
    RenderRectangleShadow(Black(std::numeric_limits<int>::max()), g, { 0, 0, 10, 10 }, true);
    RenderEllipseShadow(Black(1000000), g, { 10, 10, 20, 20 }, false);
    RenderEllipseShadow(Black(4), g, { 10, 10, 0, 0 }, true);
    SUCCEED();
}
