#include "duzezeroduzoze/src/graphics/FilledDrawable.h"
#include "duzezeroduzoze/src/graphics/Gradient.h"
#include "duzezeroduzoze/src/graphics/StrokeDrawable.h"
#include "duzezeroduzoze/src/graphics/TextDrawable.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace Orvessa::DuzeZeroduzOze;
using EditorTest::Pixel;
using EditorTest::Thrown;
using EditorTest::WithoutLocation;
using EditorTest::Xml;

TEST(Drawables, RelativeBoundsFollowTheArea)
{
    FilledDrawable fill;
    fill.SetArea({ 0, 0, 200, 100 });
    EXPECT_EQ(fill.GetEffectiveBounds(), juce::Rectangle<float>(0, 0, 200, 100));
    fill.SetArea({ 0, 0, 100, 100 });
    fill.SetBounds({ 10, 10, 50, 20 });
    fill.SetArea({ 7, 9, 200, 50 });
    EXPECT_EQ(fill.GetEffectiveBounds(), juce::Rectangle<float>(20, 5, 100, 10));

    FilledDrawable pending;
    pending.SetBounds({ 5, 5, 0, 0 });
    pending.SetArea({ 0, 0, 40, 30 });
    EXPECT_EQ(pending.GetEffectiveBounds(), juce::Rectangle<float>(5, 5, 40, 30));

    DeclarativeUI::SShared shared;
    const Xml xml(R"(<r><a w="30"/><b x="10"/></r>)");
    FilledDrawable readW, readX;
    readW.SetArea({ 0, 0, 100, 80 });
    readX.SetArea({ 0, 0, 100, 80 });
    readW.ReadBounds(xml.Child("a"), nullptr, shared, "");
    readX.ReadBounds(xml.Child("b"), nullptr, shared, "");
    const auto near = [](juce::Rectangle<float> a, juce::Rectangle<float> b) {
        return std::abs(a.getX() - b.getX()) < 1e-4f && std::abs(a.getY() - b.getY()) < 1e-4f
               && std::abs(a.getWidth() - b.getWidth()) < 1e-4f && std::abs(a.getHeight() - b.getHeight()) < 1e-4f;
    };
    EXPECT_TRUE(near(readW.GetEffectiveBounds(), { 0, 0, 30, 80 }));
    EXPECT_TRUE(near(readX.GetEffectiveBounds(), { 10, 0, 90, 80 }));
}

TEST(Drawables, StrokeThicknessScalesWithTheDisplay)
{
    DeclarativeUI::OrvessaContext context;
    context.mDisplayScale = 1.5f;
    DeclarativeUI::SShared shared;
    const Xml xml(R"(<e border-thickness="2" border-color="#FFFFFFFF"/>)");
    StrokeDrawable stroke;
    stroke.SetContext(&context);
    stroke.SetAttributes(xml.Root(), nullptr, shared, "border-", false);
    EXPECT_FLOAT_EQ(stroke.GetThickness(), 3.0f);
    const auto& entry = stroke.GetAttributesMap().GetAttribute("thickness");
    EXPECT_DOUBLE_EQ(entry.getter(stroke).ToDouble(), 3.0);
    entry.setter(stroke, 3.0);
    EXPECT_FLOAT_EQ(stroke.GetThickness(), 3.0f);

    // A horizontal line at y 10 covers rows 9 to 11: three pixels.
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g(image);
        DrawableShape line;
        line.kind = DrawableShape::Kind::Path;
        line.path.startNewSubPath(0, 10.5f);
        line.path.lineTo(40, 10.5f);
        line.rect = { 0, 0, 40, 20 };
        stroke.DrawShape(g, line);
    }
    EXPECT_EQ(Pixel(image, 20, 8), 0u);
    for (int y = 9; y <= 11; ++y)
        EXPECT_EQ(Pixel(image, 20, y), 0xFFFFFFFFu) << y;
    EXPECT_EQ(Pixel(image, 20, 12), 0u);
}

TEST(Drawables, JustificationTexts)
{
    const std::pair<const char*, int> cases[] = { { "l", 33 }, { "tl", 9 }, { "c", 36 }, { "B", 20 },
                                                  { "36", 36 }, { "0x21", 33 }, { "0", 0 } };
    for (const auto& [text, flags] : cases)
        EXPECT_EQ(TextDrawable::GetJustificationFromAttribute(text, "d"), flags) << text;
    const std::pair<const char*, const char*> failures[] = {
        { "lr", "2 horizontal flags in justification type for drawable d: \"lr\"." },
        { "tb", "2 vertical flags in justification type for drawable d: \"tb\"." },
        { "x", "Unknown justification flag 'x' for drawable d: \"x\"." },
        { "ltr", "Bad justification type for drawable d: \"ltr\"." },
    };
    for (const auto& [text, message] : failures)
        EXPECT_EQ(WithoutLocation(Thrown([&] { TextDrawable::GetJustificationFromAttribute(text, "d"); })), message);
}

TEST(Drawables, FittedTextOfAHugeSizeStillEnds)
{
    DeclarativeUI::SShared shared;
    const Xml xml(R"(<e text="two words" text-fitted="1" text-fitted-max-lines="1" text-fontsize="5000" text-color="#FFFFFFFF"/>)");
    TextDrawable text;
    text.SetArea({ 0, 0, 60, 20 });
    text.SetAttributes(xml.Root(), nullptr, shared, "", false);
    const juce::Rectangle<float> bounds = text.GetTextBounds(text.GetText(), true);
    EXPECT_GT(bounds.getWidth(), 0.0f);
    EXPECT_EQ(WithoutLocation(Thrown([&] {
                  const Xml both(R"(<e text-multiline="1" text-fitted="1"/>)");
                  text.SetAttributes(both.Root(), nullptr, shared, "", false);
              })),
              "[TextDrawable] Attributes text-multiline and text-fitted are exclusive.");
}

TEST(Gradients, StopsDirectionsMirrorAndTheAngularSweep)
{
    EXPECT_EQ(Gradient::ParseGradientColours("#FF0000", nullptr).size(), 1u);
    EXPECT_EQ(Gradient::ParseGradientColours("0,red;2,green;1,blue", nullptr).size(), 3u);
    EXPECT_EQ(Gradient::ParseGradientColours("0,red;1,blue;", nullptr).size(), 2u);
    const std::string malformed = "gradient-color attribute malformed. You must define at least 2 positions & colors. "
                                  "First position must be 0.0 and last one must be 1.0.";
    EXPECT_EQ(WithoutLocation(Thrown([] { Gradient::ParseGradientColours("0.5,red;1,blue", nullptr); })), malformed);
    EXPECT_EQ(WithoutLocation(Thrown([] { Gradient::ParseGradientColours("0,red;0.5,blue", nullptr); })), malformed);
    EXPECT_EQ(WithoutLocation(Thrown([] { Gradient::ParseGradientColours("0,red;1", nullptr); })),
              "Bad syntax for gradient-color attribute. Expected \"rel_pos,color;rel_pos,color;...\"");
    EXPECT_THAT(Thrown([] { Gradient::ParseGradientColours("0,red", nullptr); }), testing::StartsWith("Attribute color malformed"));
    EXPECT_EQ(WithoutLocation(Thrown([] { Gradient::ParseGradientDirection("0,1,2", "knob"); })),
              "[Gradient] GradientDirection must explicit x0, y0, x1 & y1 coordinates for component knob");
    const auto stops = Gradient::ParseGradientColours("0,red;1,blue", nullptr);
    EXPECT_EQ(Gradient::ToString(stops), "0.000000,FFFF0000;1.000000,FF0000FF");

    Gradient mirrored;
    mirrored.mStops = stops;
    mirrored.mMirror = true;
    const juce::ColourGradient colours = Gradient::ToColourGradient(mirrored, { 0, 0, 10, 10 }, {});
    ASSERT_EQ(colours.getNumColours(), 4);
    EXPECT_EQ(colours.getColour(0), juce::Colours::blue);
    EXPECT_EQ(colours.getColour(1), juce::Colours::red);
    EXPECT_DOUBLE_EQ(colours.getColourPosition(1), 0.5);
    EXPECT_EQ(colours.getColour(3), juce::Colours::blue);
    EXPECT_EQ(colours.point1, juce::Point<float>(0, -10));

    // The sweep: black to white clockwise from "up" around the centre of a 100 x 100 square.
    Gradient angular;
    angular.mType = Gradient::Type::Angular;
    angular.mStops = Gradient::ParseGradientColours("0,black;1,white", nullptr);
    angular.mX0 = 0.5f;
    angular.mY0 = 0.5f;
    angular.mX1 = 0.5f;
    angular.mY1 = 0.0f;
    angular.mSize = 0.0f;
    juce::ColourGradient sweep = Gradient::ToColourGradient(angular, { 0, 0, 100, 100 }, {});
    sweep.point1 = { 50, 50 };
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    {
        juce::Graphics g(image);
        juce::Path square;
        square.addRectangle(0, 0, 100, 100);
        Gradient::FillPath(g, square, sweep, Gradient::Type::Angular);
    }
    for (const auto& [x, y] : { std::pair(80, 20), std::pair(80, 80), std::pair(20, 80), std::pair(20, 20), std::pair(51, 10) })
    {
        // Closed form: the clockwise angle from "up", as a fraction of a turn, is the grey level.
        double turn = std::atan2(x + 0.5 - 50.0, 50.0 - (y + 0.5)) / (2 * juce::MathConstants<double>::pi);
        turn -= std::floor(turn);
        EXPECT_NEAR(image.getPixelAt(x, y).getRed(), 255.0 * turn, 2.5) << x << "," << y;
    }
}
