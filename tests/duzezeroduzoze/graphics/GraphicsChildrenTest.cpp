#include "duzezeroduzoze/src/graphics/DrawableImage.h"
#include "duzezeroduzoze/src/graphics/DrawableLine.h"
#include "duzezeroduzoze/src/graphics/GraphicsChildren.h"

#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Orvessa::DuzeZeroduzOze;
using EditorTest::Pixel;
using EditorTest::Thrown;
using EditorTest::WithoutLocation;
using EditorTest::Xml;

namespace {

class Handler : public IDrawable::RepaintHandler
{
public:
    void RepaintDrawable(IDrawable&) override {}
};

std::vector<std::unique_ptr<IDrawable>> Read(const std::string& children, float w, float h, Handler* handler = nullptr)
{
    DeclarativeUI::SShared shared;
    const Xml xml("<graphics>" + children + "</graphics>");
    return ReadGraphicsChildren(xml.Root(), shared, w, h, handler);
}

juce::Image Paint(IDrawable& drawable, int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    drawable.Draw(g);
    return image;
}

} // namespace

TEST(GraphicsChildren, LinesRunBetweenTheirEndPointsInTheArea)
{
    auto onlyX2 = Read(R"(<line title="l" x2="100"/>)", 200, 50);
    ASSERT_EQ(onlyX2.size(), 1u);
    EXPECT_EQ(static_cast<DrawableLine&>(*onlyX2[0]).GetEndPoints(), (std::array<float, 4> { 0, 0, 100, 0 }));

    auto middle = Read(R"(<line title="l" x1="0" y1="25" x2="200" y2="25" line-thickness="2" line-color="#FFFFFFFF"/>)", 200, 50);
    DrawableLine& line = static_cast<DrawableLine&>(*middle[0]);
    EXPECT_EQ(line.GetThickness(), 2.0f);
    const juce::Image before = Paint(line, 400, 100);
    EXPECT_EQ(Pixel(before, 100, 24), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(before, 100, 26), 0u);
    line.SetArea({ 0, 0, 400, 100 });
    EXPECT_EQ(line.GetEndPoints(), (std::array<float, 4> { 0, 50, 400, 50 }));
    const juce::Image after = Paint(line, 400, 100);
    EXPECT_EQ(Pixel(after, 300, 49), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(after, 300, 24), 0u);

    // Without end points anywhere on the chain the line has zero length at the origin.
    auto none = Read(R"(<line title="l" line-thickness="2" line-color="#FFFFFFFF"/>)", 200, 50);
    EXPECT_EQ(static_cast<DrawableLine&>(*none[0]).GetEndPoints(), (std::array<float, 4> {}));
    DrawableLine inheriting;
    inheriting.SetParent(&line);
    EXPECT_EQ(inheriting.GetEndPoints(), (std::array<float, 4> { 0, 50, 400, 50 }));
}

TEST(GraphicsChildren, ImagesStretchAndKeepTheirBorderUnderTheirText)
{
    Handler handler;
    auto drawables = Read(R"(<drawable-image title="i" bg-image="images/panel.png" rounded-corners="a"/>
                             <drawable-image title="missing" bg-image="images/none.png" bg-color="#FF0000FF"/>
                             <drawable title="d" x="10" y="10" w="20" h="20" bg-color="#FFFFFFFF"/>
                             <drawable-image title="c" bg-image="images/panel.png" rounded-corners-size="10"/>)",
                          80, 60, &handler);
    ASSERT_EQ(drawables.size(), 4u);
    auto& image = static_cast<DrawableImage&>(*drawables[0]);
    EXPECT_FALSE(image.GetImageName().empty());
    // Rounded corners without a size leave the image unclipped; with a size its corners are cut.
    const juce::Image painted = Paint(image, 80, 60);
    EXPECT_EQ(Pixel(painted, 0, 0) >> 24, 0xFFu);
    EXPECT_EQ(Pixel(painted, 40, 30) >> 24, 0xFFu);
    const juce::Image clipped = Paint(*drawables[3], 80, 60);
    EXPECT_EQ(Pixel(clipped, 0, 0), 0u);
    EXPECT_EQ(Pixel(clipped, 40, 30) >> 24, 0xFFu);

    auto& missing = static_cast<DrawableImage&>(*drawables[1]);
    EXPECT_TRUE(missing.GetImageName().empty());
    EXPECT_EQ(Pixel(Paint(missing, 80, 60), 40, 30), 0xFF0000FFu);

    const juce::Image square = Paint(*drawables[2], 80, 60);
    EXPECT_EQ(Pixel(square, 9, 9), 0u);
    EXPECT_EQ(Pixel(square, 10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(square, 29, 29), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(square, 30, 30), 0u);
}

TEST(GraphicsChildren, UnknownElementsAndMissingTitlesAreRefused)
{
    EXPECT_EQ(WithoutLocation(Thrown([] { Read(R"(<rect title="r1"/>)", 10, 10); })), "Unknown drawable type : rect for drawable r1");
    EXPECT_THAT(Thrown([] { Read(R"(<rect title="r1"/>)", 10, 10); }), testing::HasSubstr("(GetSmartComponentAttribute:"));
    EXPECT_EQ(WithoutLocation(Thrown([] { Read(R"(<line x1="2"/>)", 10, 10); })), "Attribute (title) required not defined");
}
