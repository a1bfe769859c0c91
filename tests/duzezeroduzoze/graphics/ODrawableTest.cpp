#include "duzezeroduzoze/src/graphics/ODrawable.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Orvessa::DuzeZeroduzOze;
using EditorTest::Pixel;
using EditorTest::Thrown;
using EditorTest::WithoutLocation;
using EditorTest::Xml;

namespace {

// Records which drawables announced a change.
class Announcements : public IDrawable::RepaintHandler
{
public:
    void RepaintDrawable(IDrawable& changed) override { changed_.push_back(&changed); }
    std::vector<IDrawable*> changed_;
};

// Reads a composite from an element's attributes into an area.
struct Composite
{
    explicit Composite(const std::string& attributes, juce::Rectangle<float> area = { 0, 0, 40, 40 })
        : xml("<e " + attributes + "/>")
    {
        drawable.SetArea(area);
        drawable.SetAttributes(xml.Root(), nullptr, shared, "", false);
    }
    juce::Image Paint(int w = 40, int h = 40)
    {
        juce::Image image(juce::Image::ARGB, w, h, true);
        juce::Graphics g(image);
        drawable.Draw(g);
        return image;
    }
    DeclarativeUI::SShared shared;
    Xml xml;
    ODrawable drawable { "panel" };
};

std::vector<std::pair<juce::Path::Iterator::PathElementType, std::vector<float>>> Elements(const juce::Path& path)
{
    std::vector<std::pair<juce::Path::Iterator::PathElementType, std::vector<float>>> out;
    juce::Path::Iterator it(path);
    while (it.next())
        out.push_back({ it.elementType, { it.x1, it.y1, it.x2, it.y2, it.x3, it.y3 } });
    return out;
}

} // namespace

TEST(ODrawable, CornerFlagsSelectCornersByTheirSides)
{
    // Which corners of a filled 40 x 40 square are cut by a radius of 10 (TL, TR, BL, BR).
    const std::pair<const char*, std::array<bool, 4>> cases[] = {
        { "tl", { true, true, true, false } }, { "a", { true, true, true, true } },  { "1", { true, true, true, true } },
        { "0", { false, false, false, false } }, { "5", { false, false, false, false } }, { "TB", { true, true, true, true } },
        { "r", { false, true, false, true } },
    };
    for (const auto& [flags, rounded] : cases)
    {
        Composite c(std::string("bg-color=\"#FFFFFFFF\" rounded-corners=\"") + flags + "\"");
        // An explicit corner flag of 0 keeps the corner size from rounding everything.
        c.drawable.GetAttributesMap().GetAttribute("rounded-corners-size").setter(c.drawable, 10.0);
        const juce::Image image = c.Paint();
        const std::pair<int, int> corners[] = { { 0, 0 }, { 39, 0 }, { 0, 39 }, { 39, 39 } };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Pixel(image, corners[i].first, corners[i].second) == 0u, rounded[i]) << flags << " corner " << i;
    }
    EXPECT_EQ(ODrawable::GetSidesFromAttribute("tlr", "p", 3), ODrawable::Top | ODrawable::Left | ODrawable::Right);
    EXPECT_EQ(ODrawable::GetSidesFromAttribute("0tb", "p", 2), ODrawable::None);
    const std::pair<const char*, const char*> failures[] = {
        { "rounded-corners=\"tlr\"", "Bad corner flag for drawable panel: \"tlr\"." },
        { "rounded-corners=\"x\"", "Unknown Corner flag 'x' for drawable panel: \"x\"." },
        { "border-style=\"tlrb\"", "Bad corner flag for drawable panel: \"tlrb\"." },
        { "rounded-corners=\"\" border-style=\"tq\"", "Unknown Corner flag 'q' for drawable panel: \"tq\"." },
    };
    for (const auto& [attributes, message] : failures)
        EXPECT_EQ(WithoutLocation(Thrown([&] { Composite c(attributes); })), message) << attributes;
    EXPECT_THAT(Thrown([] { ODrawable::GetSidesFromAttribute("", "p", 2); }), testing::HasSubstr("(GetSidesFromAttribute:"));
}

TEST(ODrawable, CornerSizeAloneRoundsEveryCorner)
{
    DeclarativeUI::SShared shared;
    const Xml xml(R"(<r><parent rounded-corners="0"/><child bg-color="#FFFFFFFF" rounded-corners-size="6"/></r>)");
    ODrawable parent, child;
    parent.SetAttributes(xml.Child("parent"), nullptr, shared, "", false);
    child.SetParent(&parent);
    child.SetArea({ 0, 0, 20, 20 });
    child.SetAttributes(xml.Child("child"), nullptr, shared, "", false);
    EXPECT_EQ(child.GetRoundedCorners(), ODrawable::All);
    const DrawableShape shape = child.BuildFillPath();
    EXPECT_EQ(shape.kind, DrawableShape::Kind::Path);
    juce::Path expected;
    expected.addRoundedRectangle(0.0f, 0.0f, 20.0f, 20.0f, 6.0f);
    EXPECT_TRUE(shape.path == expected);
}

TEST(ODrawable, BorderSwitchesOnWithAThicknessUnlessSaidOff)
{
    EXPECT_TRUE(Composite("border-thickness=\"2\"").drawable.IsBorderEnabled());
    EXPECT_FALSE(Composite("border-thickness=\"2\" border=\"0\"").drawable.IsBorderEnabled());
    EXPECT_FALSE(Composite("border-color=\"#FFFFFFFF\"").drawable.IsBorderEnabled());
}

TEST(ODrawable, FillGrowsItsRadiusByAVisibleBorder)
{
    Composite c("rounded-corners-size=\"6\" border-offset=\"2\" border-thickness=\"1\" border-color=\"#FF000000\"",
                { 0, 0, 100, 20 });
    juce::Path expected;
    expected.addRoundedRectangle(2.0f, 2.0f, 96.0f, 16.0f, 5.0f);
    EXPECT_TRUE(c.drawable.BuildFillPath().path == expected);
    EXPECT_EQ(c.drawable.BuildFillPath().rect, juce::Rectangle<float>(0, 0, 100, 20));

    // With no side to draw, the border does not enlarge the radius and is not drawn.
    Composite none("rounded-corners-size=\"6\" border-thickness=\"1\" border-color=\"#FF000000\" border-style=\"0\"",
                   { 0, 0, 100, 20 });
    juce::Path unenlarged;
    unenlarged.addRoundedRectangle(0.0f, 0.0f, 100.0f, 20.0f, 6.0f);
    EXPECT_TRUE(none.drawable.BuildFillPath().path == unenlarged);
    none.drawable.GetBackground().SetColour(juce::Colours::transparentBlack);
    const juce::Image image = none.Paint(100, 20);
    EXPECT_EQ(Pixel(image, 50, 0), 0u);
}

TEST(ODrawable, BorderSidesAreOpenLinesReachingTheEdges)
{
    using E = juce::Path::Iterator::PathElementType;
    Composite bottom("border-thickness=\"2\" border-color=\"#FFFFFFFF\" border-style=\"b\"", { 0, 0, 100, 20 });
    const auto elements = Elements(bottom.drawable.BuildStrokePath().path);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].first, E::startNewSubPath);
    EXPECT_EQ(std::make_pair(elements[0].second[0], elements[0].second[1]), std::make_pair(100.0f, 19.0f));
    EXPECT_EQ(elements[1].first, E::lineTo);
    EXPECT_EQ(std::make_pair(elements[1].second[0], elements[1].second[1]), std::make_pair(0.0f, 19.0f));
    const juce::Image image = bottom.Paint(100, 20);
    EXPECT_GE(Pixel(image, 0, 19) >> 24, 250u); // the butt end reaches the left edge
    EXPECT_GE(Pixel(image, 99, 18) >> 24, 250u); // and the right edge
    EXPECT_EQ(Pixel(image, 50, 18), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(image, 50, 17), 0u);

    // Top and right with a rounded top-right corner: one sub-path, the corner a curve.
    Composite corner("border-thickness=\"2\" border-color=\"#FFFFFFFF\" border-style=\"tr\" rounded-corners=\"r\" "
                     "rounded-corners-size=\"4\"",
                     { 0, 0, 100, 20 });
    const auto joined = Elements(corner.drawable.BuildStrokePath().path);
    ASSERT_EQ(joined.size(), 4u);
    EXPECT_EQ(joined[0].first, E::startNewSubPath);
    EXPECT_EQ(joined[0].second[0], 0.0f); // square top-left corner, left side not drawn: the edge
    EXPECT_EQ(joined[1].second[0], 95.0f); // x1 - radius
    EXPECT_EQ(joined[2].first, E::cubicTo);
    EXPECT_EQ(std::make_pair(joined[2].second[4], joined[2].second[5]), std::make_pair(99.0f, 5.0f));
    EXPECT_EQ(std::make_pair(joined[3].second[0], joined[3].second[1]), std::make_pair(99.0f, 15.0f));

    // No side at all draws no border even with a thickness.
    Composite off("border-thickness=\"2\" border-color=\"#FFFFFFFF\" border-style=\"0\"", { 0, 0, 100, 20 });
    EXPECT_EQ(Pixel(off.Paint(100, 20), 0, 19), 0u);
}

TEST(ODrawable, TextFollowsTheCompositeOrigin)
{
    const std::string attributes = "text=\"Ab\" text-color=\"#FFFFFFFF\" fontsize=\"14\"";
    Composite atOrigin(attributes, { 0, 0, 40, 20 });
    Composite moved(attributes, { 0, 0, 40, 20 });
    moved.drawable.SetBounds({ 10, 5, 40, 20 });
    const juce::Image a = atOrigin.Paint(60, 30);
    const juce::Image b = moved.Paint(60, 30);
    int lit = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
        {
            EXPECT_EQ(Pixel(a, x, y), Pixel(b, x + 10, y + 5)) << x << "," << y;
            lit += Pixel(a, x, y) != 0u ? 1 : 0;
        }
    EXPECT_GT(lit, 10);
}

TEST(ODrawable, PrefixedReadsTouchOnlyTheirOwnAttributes)
{
    DeclarativeUI::SShared shared;
    const Xml xml(R"(<r><main bg-color="#FF000000" fontsize="30" fitted-horizontal-squeeze="0.5" fitted-max-lines="3"/>
                       <hover hover-bg-color="#FF00FF00" font="Inter-Regular.ttf" fontsize="50"/></r>)");
    ODrawable main, hover;
    hover.SetParent(&main);
    main.SetAttributes(xml.Child("main"), nullptr, shared, "", false);
    hover.SetAttributes(xml.Child("hover"), nullptr, shared, "hover-", false);
    EXPECT_EQ(hover.GetBackground().GetColour(), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(main.GetBackground().GetColour(), juce::Colour(0xFF000000u));
    EXPECT_EQ(main.GetTextPart().GetFontSize(), 30.0f);
    EXPECT_EQ(hover.GetTextPart().GetFontSize(), 30.0f);
    EXPECT_EQ(hover.GetTextPart().GetFontName(), main.GetTextPart().GetFontName());
    // The text part's chain is not fitted: the squeeze and the line count are not read.
    EXPECT_EQ(main.GetTextPart().GetFittedMaxAmount(), 0.0f);
    EXPECT_EQ(main.GetTextPart().GetFittedMaxLines(), 1000);

    const Xml fitted(R"(<e text-fitted="1" fitted-horizontal-squeeze="0.5" fitted-max-lines="3"/>)");
    main.SetAttributes(fitted.Root(), nullptr, shared, "", false);
    EXPECT_EQ(main.GetTextPart().GetFittedMaxAmount(), 0.5f);
    EXPECT_EQ(main.GetTextPart().GetFittedMaxLines(), 3);

    Composite clear("bg-color=\"#FFFFFFFF\"");
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g(image);
        clear.drawable.FillShape(g, juce::Colour(0x00FF0000u));
    }
    EXPECT_EQ(Pixel(image, 20, 20), 0u);
}

TEST(ODrawable, HitShapeShrinksByTheBorder)
{
    Composite square("border-thickness=\"3\" border-color=\"#FFFFFFFF\"", { 0, 0, 40, 30 });
    EXPECT_EQ(square.drawable.HitTestShape().rect, juce::Rectangle<float>(3, 3, 34, 24));
    Composite round("border-thickness=\"2\" border-color=\"#FFFFFFFF\" rounded-corners-size=\"4\"", { 0, 0, 40, 20 });
    const DrawableShape shape = round.drawable.HitTestShape();
    EXPECT_EQ(shape.kind, DrawableShape::Kind::Path);
    // Scaled about the origin by 1 - 4/40 and 1 - 4/20, then moved by (2, 2).
    EXPECT_NEAR(shape.rect.getX(), 2.0f, 1e-4f);
    EXPECT_NEAR(shape.rect.getWidth(), 36.0f, 1e-4f);
    EXPECT_NEAR(shape.rect.getHeight(), 16.0f, 1e-4f);
}

TEST(ODrawable, StrokeShapeUsesTheCallersColourAndStoresNothing)
{
    Composite c("border-thickness=\"1\" border-color=\"#FFFFFFFF\" border-dash-length=\"0\"", { 0, 0, 40, 40 });
    Announcements announcements;
    c.drawable.SetRepaintHandler(&announcements);
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g(image);
        c.drawable.StrokeShape(g, juce::Colour(0xFFFF0000u), 4.0f, {});
    }
    EXPECT_EQ(Pixel(image, 3, 20), 0xFFFF0000u);
    EXPECT_EQ(Pixel(image, 4, 20), 0u);
    EXPECT_EQ(c.drawable.GetBorder().GetThickness(), 1.0f);
    EXPECT_EQ(c.drawable.GetBorder().GetColour(), juce::Colour(0xFFFFFFFFu));
    EXPECT_TRUE(announcements.changed_.empty());
}

TEST(DrawableTable, DefaultsScalesParsersAndAnnouncements)
{
    ODrawable drawable;
    const AttributesMap& map = drawable.GetAttributesMap();
    EXPECT_EQ(map.GetTag(), "drawable");
    const auto get = [&](const char* name) { return map.GetAttribute(name).getter(drawable); };
    const auto set = [&](const char* name, AttributeValue v) { map.GetAttribute(name).setter(drawable, v); };
    EXPECT_EQ(get("border-style").ToUnsigned(), 15u);
    EXPECT_EQ(get("rounded-corners").ToUnsigned(), 0u);
    EXPECT_TRUE(get("text-display").ToBool());
    EXPECT_EQ(get("fitted-max-lines").ToInt(), 1000);
    EXPECT_EQ(get("text-justify").ToInt(), 36);
    EXPECT_EQ(map.GetAttribute("text-color").defaultValue.ToColour(), juce::Colour(0xFF000000u));
    EXPECT_EQ(map.GetAttribute("font").defaultValue.ToString(), "<Sans-Serif>");
    EXPECT_EQ(get("font").ToString(), juce::Font(14.0f).getTypefaceName().toStdString());
    // Every part's table is there under its prefix.
    for (const char* name : { "bg-color", "fg-gradient-size", "border-thickness", "border-dash-length", "text-glow",
                              "text-flip-horizontally", "fontsize", "ellipsize", "underline", "uppercase" })
        EXPECT_NE(map.Find(name), nullptr) << name;

    DeclarativeUI::OrvessaContext context;
    context.mDisplayScale = 2.0f;
    drawable.SetContext(&context);
    EXPECT_EQ(get("fontsize").ToFloat(), 28.0f);
    set("fontsize", 28.0);
    set("rounded-corners-size", 10.0);
    EXPECT_EQ(get("rounded-corners-size").ToFloat(), 10.0f);
    context.mDisplayScale = 1.0f;
    EXPECT_EQ(get("fontsize").ToFloat(), 14.0f);
    EXPECT_EQ(get("rounded-corners-size").ToFloat(), 5.0f);

    EXPECT_EQ(map.GetAttribute("rounded-corners").parser("bt", "rounded-corners").ToUnsigned(), 3u);
    EXPECT_EQ(WithoutLocation(Thrown([&] { map.GetAttribute("rounded-corners").parser("btl", "rounded-corners"); })),
              "Bad corner flag for drawable rounded-corners: \"btl\".");

    Announcements announcements;
    drawable.SetRepaintHandler(&announcements);
    set("border", true);
    set("border", true);
    set("bg-color", juce::Colour(0xFF112233u));
    set("text-color", juce::Colour(0xFF112233u));
    ASSERT_EQ(announcements.changed_.size(), 3u);
    EXPECT_EQ(announcements.changed_[0], &drawable);
    EXPECT_EQ(announcements.changed_[1], &drawable.GetBackground());
    EXPECT_EQ(announcements.changed_[2], &drawable.GetTextPart());

    drawable.SetArea({ 0, 0, 100, 50 });
    set("text-w", -5.0);
    EXPECT_EQ(drawable.GetTextPart().GetEffectiveBounds().getWidth(), 0.0f);
    set("text-x", 10.0);
    EXPECT_EQ(get("text-x").ToFloat(), 10.0f);

    set("text-lowercase", true);
    EXPECT_FALSE(get("uppercase").ToBool());
    set("uppercase", true);
    EXPECT_TRUE(get("text-uppercase").ToBool());

    set("font", std::string("Inter-Regular.ttf"));
    EXPECT_EQ(get("font").ToString(), "Inter-Regular.ttf");
    EXPECT_EQ(get("fontsize").ToFloat(), 14.0f);
}

TEST(ODrawable, HugeValuesGiveFiniteGeometry)
{
    DeclarativeUI::SShared shared;
    shared.mNumberConstants["BIG"] = 3.0e38;
    const Xml xml(R"(<e x="BIG" w="BIG" border-thickness="BIG" border-color="#FFFFFFFF" rounded-corners-size="BIG"
                        fontsize="BIG" gradient-color="0,red;1,blue" gradient-direction="300000000000000000000000000000000000000,0,0,-300000000000000000000000000000000000000" bg-gradient="1"/>)");
    DeclarativeUI::OrvessaContext context;
    context.mDisplayScale = 2.0f;
    ODrawable drawable;
    drawable.SetContext(&context);
    drawable.SetArea({ 0, 0, 0.5f, 0.5f });
    drawable.SetAttributes(xml.Root(), nullptr, shared, "", true);
    const auto finite = [](const juce::Rectangle<float>& r) {
        return std::isfinite(r.getX()) && std::isfinite(r.getY()) && std::isfinite(r.getWidth()) && std::isfinite(r.getHeight());
    };
    EXPECT_TRUE(finite(drawable.GetEffectiveBounds()));
    EXPECT_TRUE(finite(drawable.BuildFillPath().rect));
    EXPECT_TRUE(finite(drawable.BuildStrokePath().path.getBounds()));
    EXPECT_TRUE(finite(drawable.HitTestShape().rect));
    EXPECT_TRUE(std::isfinite(drawable.GetBorder().GetThickness()));
    EXPECT_TRUE(std::isfinite(drawable.GetTextPart().GetFontSize()));
    const juce::ColourGradient colours = Gradient::ToColourGradient(drawable.GetBackground().GetGradient(), { 0, 0, 1e9f, 1e9f }, {});
    EXPECT_TRUE(std::isfinite(colours.point1.x) && std::isfinite(colours.point2.y));
    juce::Image image(juce::Image::ARGB, 16, 16, true);
    juce::Graphics g(image);
    drawable.Draw(g);
}
