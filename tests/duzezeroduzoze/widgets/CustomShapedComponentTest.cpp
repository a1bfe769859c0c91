#include "duzezeroduzoze/src/widgets/CustomShapedComponent.h"

#include "tests/duzezeroduzoze/support/ComponentTree.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace DZ = Orvessa::DuzeZeroduzOze;
namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using EditorTest::Pixel;
using EditorTest::Xml;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace CustomShapedComponentTest {

namespace {

using P = juce::Point<float>;

std::unique_ptr<DZ::CustomShapedComponent> Make(const std::string& element, UI::SShared& shared)
{
    Xml xml(element);
    return DZ::CustomShapedComponent::Create(xml.Root(), "shape", shared);
}

std::string Failure(const std::string& element)
{
    UI::SShared shared;
    shared.mNumberConstants["HUGE"] = 1e39;
    return EditorTest::WithoutLocation(EditorTest::Thrown([&] { Make(element, shared); }));
}

// A shape of `size` with its outline built, as the builder leaves it.
void Build(DZ::CustomShapedComponent& c, int size)
{
    c.setSize(size, size);
    c.UpdateDrawableBounds();
    c.UpdateAfterChildrenLoading();
}

} // namespace

TEST(CustomShapedComponent, PointsAreReadInDocumentOrderWithConstants)
{
    UI::SShared shared;
    shared.mNumberConstants["HALF"] = 50.0;
    auto c = Make(R"(<custom-shaped-component><point x="0" y="0"/><point x="100" y="0"/>)"
                  R"(<point x="HALF" y="80"/></custom-shaped-component>)",
                  shared);
    EXPECT_THAT(c->GetPoints(), ElementsAre(P(0, 0), P(100, 0), P(50, 80)));

    auto line = Make(R"(<c closed-shape="false" end-cap-style="rounded"><point x="0" y="5"/><point x="9" y="5"/></c>)",
                     shared);
    EXPECT_EQ(line->GetPoints().size(), 2u);
}

TEST(CustomShapedComponent, ElementsThatCannotMakeAShapeAreRefused)
{
    struct Row
    {
        const char* element;
        const char* message;
    };
    const Row rows[] = {
        { R"(<c><point y="1"/><point x="1" y="1"/><point x="2" y="2"/></c>)", "Attribute (x) required not defined" },
        { R"(<c><point x="1"/><point x="1" y="1"/><point x="2" y="2"/></c>)", "Attribute (y) required not defined" },
        { R"(<c><point x="HUGE" y="0"/><point x="1" y="1"/><point x="2" y="2"/></c>)", "x too big" },
        { R"(<c><point x="0" y="0"/><point x="1" y="1"/></c>)",
          "CustomShapedComponent shape needs at least 2 points to be drawn, 3 points if closed" },
        { R"(<c closed-shape="false"><point x="0" y="0"/></c>)",
          "CustomShapedComponent shape needs at least 2 points to be drawn, 3 points if closed" },
        { R"(<c closed-shape="false" end-cap-style="pointy"><point x="0" y="0"/><point x="1" y="1"/></c>)",
          "CustomShapedComponent shape has invalid end-cap-style : pointy" },
    };
    for (const Row& row : rows)
        EXPECT_THAT(Failure(row.element), HasSubstr(row.message)) << row.element;
    // A closed shape never reads its end caps.
    UI::SShared shared;
    EXPECT_NO_THROW(Make(R"(<c end-cap-style="pointy"><point x="0" y="0"/><point x="1" y="1"/><point x="0" y="1"/></c>)",
                         shared));
}

TEST(CustomShapedComponent, AClosedSquareShowsItsBorderInsideAndHitsOnlyWithin)
{
    UI::SShared shared;
    auto c = Make(R"(<c><point x="0" y="0"/><point x="100" y="0"/><point x="100" y="100"/><point x="0" y="100"/></c>)",
                  shared);
    c->SetBackgroundColour(juce::Colour(0xFF0000FFu));
    c->GetBorder().SetColour(juce::Colour(0xFFFF0000u));
    c->GetBorder().SetThickness(4.0f);
    c->SetBorderEnabled(true);
    Build(*c, 100);
    const juce::Image image = c->createComponentSnapshot(c->getLocalBounds(), true, 1.0f);
    for (int x : { 0, 3, 96, 98 })
        EXPECT_EQ(Pixel(image, x, 50), 0xFFFF0000u) << x;
    for (int x : { 4, 50, 95 })
        EXPECT_EQ(Pixel(image, x, 50), 0xFF0000FFu) << x;
    EXPECT_EQ(Pixel(image, 50, 2), 0xFFFF0000u);

    // Half the size: the outline follows.
    c->setSize(50, 50);
    c->LayoutChildren();
    EXPECT_EQ(c->GetPath().getBounds(), juce::Rectangle<float>(0, 0, 50, 50));
    EXPECT_TRUE(c->hitTest(25, 25));
    EXPECT_EQ(c->GetDropShadowShape().rect, juce::Rectangle<float>(0, 0, 50, 50));
}

TEST(CustomShapedComponent, TheHitTestFollowsATriangleAndAnOpenLineHasNoShape)
{
    UI::SShared shared;
    auto triangle = Make(R"(<c><point x="0" y="0"/><point x="100" y="0"/><point x="0" y="100"/></c>)", shared);
    Build(*triangle, 100);
    EXPECT_TRUE(triangle->hitTest(10, 10));
    EXPECT_FALSE(triangle->hitTest(90, 90));

    auto line = Make(R"(<c closed-shape="false"><point x="0" y="50"/><point x="100" y="50"/></c>)", shared);
    Build(*line, 100);
    EXPECT_EQ(line->GetDropShadowShape(), DZ::DrawableShape()) << "no border: the empty shape";
    EXPECT_EQ(line->GetInnerShadowShape(), DZ::DrawableShape());
    EXPECT_FALSE(line->hitTest(50, 50));
    line->GetBorder().SetThickness(6.0f);
    line->SetBorderEnabled(true);
    EXPECT_EQ(line->GetDropShadowShape().rect, juce::Rectangle<float>(0, 47, 100, 6)) << "the stroked line, butt ends";
}

TEST(CustomShapedComponent, RoundedCornersKeepTheirRadiusUnlessBuiltIntoTheOutline)
{
    const auto cornerAt200 = [](bool cubic) {
        UI::SShared shared;
        auto c = Make(std::string("<c cubic-rounded-corners=\"") + (cubic ? "true" : "false") +
                          R"("><point x="0" y="0"/><point x="100" y="0"/><point x="100" y="100"/><point x="0" y="100"/></c>)",
                      shared);
        c->SetBackgroundColour(juce::Colour(0xFF00FF00u));
        EditorTest::SetAttribute(*c, "rounded-corners-size", 10.0f);
        Build(*c, 100);
        c->setSize(200, 200);
        c->LayoutChildren();
        return c->createComponentSnapshot(c->getLocalBounds(), true, 1.0f);
    };
    const juce::Image plain = cornerAt200(false);
    const juce::Image cubic = cornerAt200(true);
    EXPECT_EQ(Pixel(plain, 0, 0), 0u);
    EXPECT_EQ(Pixel(plain, 4, 4), 0xFF00FF00u) << "a radius of 10 pixels whatever the size";
    EXPECT_EQ(Pixel(cubic, 4, 4), 0u) << "a radius of 10 in 100 grows to 20 in 200";
    EXPECT_EQ(Pixel(cubic, 100, 2), 0xFF00FF00u);
}

} // namespace CustomShapedComponentTest
