#include "duzezeroduzoze/src/DeclarativeUI/SmartComponentOver.h"

#include "tests/duzezeroduzoze/support/ComponentTree.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using EditorTest::Pixel;
using EditorTest::SetAttribute;

// Named, so that the helpers meet no namesake in a unity batch.
namespace SmartComponentOverTest {

namespace {

constexpr juce::uint32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kGreen = 0xFF00FF00;

// A 40 × 20 component of kind T with a white border 2 thick, and a blue child covering it whole.
template <typename T>
struct Framed
{
    Framed()
    {
        parent.setSize(40, 20);
        SetAttribute(parent, "border", true);
        SetAttribute(parent, "border-color", juce::Colour(kWhite));
        SetAttribute(parent, "border-thickness", 2.0f);
        parent.UpdateDrawableBounds();
        child = &EditorTest::Adopt<UI::SmartComponent>(parent, { 0, 0, 40, 20 }, "child");
        Fill(*child, kBlue);
    }
    static void Fill(UI::SmartComponent& c, juce::uint32 colour)
    {
        SetAttribute(c, "bg-color", juce::Colour(colour));
        c.UpdateDrawableBounds();
    }
    juce::Image Painted() { return parent.createComponentSnapshot(parent.getLocalBounds(), true, 1.0f); }

    T parent { "parent" };
    UI::SmartComponent* child = nullptr;
};

} // namespace

TEST(SmartComponentOver, ItsLookLiesOverItsChildrenWhereAPlainComponentsLiesUnder)
{
    Framed<UI::SmartComponent> plain;
    EXPECT_EQ(Pixel(plain.Painted(), 0, 10), kBlue) << "the child hides the plain component's border";
    Framed<UI::SmartComponentOver> over;
    juce::Image image = over.Painted();
    EXPECT_EQ(Pixel(image, 0, 10), kWhite);
    EXPECT_EQ(Pixel(image, 39, 19), kWhite);
    EXPECT_EQ(Pixel(image, 20, 10), kBlue) << "inside its border the child shows";

    // Its fill, too, lies over the child; half transparent, it lets the child through.
    Framed<UI::SmartComponentOver>::Fill(over.parent, 0x80FF0000);
    const juce::Colour blended(Pixel(over.Painted(), 20, 10));
    EXPECT_NEAR(blended.getRed(), 0x80, 1);
    EXPECT_NEAR(blended.getBlue(), 0x7F, 1);

    // The state's drawable is the one laid over: disabled, its disabled colour.
    SetAttribute(over.parent, "disable-bg-color", juce::Colour(kGreen));
    over.parent.UpdateDrawableBounds();
    over.parent.setEnabled(false);
    EXPECT_EQ(Pixel(over.Painted(), 20, 10), kGreen);
}

TEST(SmartComponentOver, TheHighlightAndAnOverrideImageComeOverItsLook)
{
    Framed<UI::SmartComponentOver> over;
    over.parent.SetHighlight(true);
    juce::Image image = over.Painted();
    EXPECT_EQ(Pixel(image, 0, 10), kRed) << "the highlight's outline over the look's white border";
    const juce::Colour lit(Pixel(image, 20, 10));
    EXPECT_NEAR(lit.getRed(), 0x33, 1) << "0x33 red over the blue child";
    EXPECT_NEAR(lit.getBlue(), 0xFF - 0x33, 1);
    over.parent.SetHighlight(false);

    juce::Image green(juce::Image::ARGB, 4, 4, false);
    green.clear(green.getBounds(), juce::Colour(kGreen));
    over.parent.SetOverrideImage(green);
    EXPECT_EQ(Pixel(over.Painted(), 20, 10), kGreen) << "the override image stands in for the look, over the child";
}

TEST(SmartComponentOver, TheExcludedRegionOpensOntoTheChildrenAndAFrozenPictureIsShownOnce)
{
    Framed<UI::SmartComponentOver> over;
    Framed<UI::SmartComponentOver>::Fill(over.parent, 0x80FF0000);

    // Inside the excluded region neither the look nor the highlight covers the child.
    over.parent.SetHighlight(true);
    over.parent.SetExcludedRegion({ 0.0f, 0.0f, 0.5f, 1.0f });
    juce::Image image = over.Painted();
    EXPECT_EQ(Pixel(image, 0, 10), kBlue);
    EXPECT_EQ(Pixel(image, 10, 10), kBlue);
    EXPECT_NE(Pixel(image, 30, 10), kBlue);
    over.parent.SetHighlight(false);
    over.parent.SetExcludedRegion({});

    // The frozen picture is taken at the scale of the display under the component.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display: no frozen picture";
    const juce::uint32 live = Pixel(over.Painted(), 20, 10);
    // The frozen picture already holds the translucent look: it is not laid over it again.
    over.parent.SetFrozen(true);
    over.parent.RefreshFrozenImages();
    Framed<UI::SmartComponentOver>::Fill(*over.child, kGreen);
    image = over.Painted();
    EXPECT_EQ(Pixel(image, 20, 10), live);
    EXPECT_EQ(Pixel(image, 0, 10), kWhite);
    over.parent.SetFrozen(false);
    const juce::Colour thawed(Pixel(over.Painted(), 20, 10));
    EXPECT_NEAR(thawed.getGreen(), 0x7F, 1) << "thawed, the child's change shows";
}

} // namespace SmartComponentOverTest
