#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include "tests/duzezeroduzoze/support/ComponentTree.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace DZ = Orvessa::DuzeZeroduzOze;
namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using EditorTest::Pixel;

// Named, so that the helpers meet no namesake in a unity batch.
namespace SmartComponentPaintTest {

namespace {

using EditorTest::SetAttribute;

UI::SmartComponent& Adopt(UI::SmartComponent& parent, const char* name, juce::Rectangle<int> bounds)
{
    return EditorTest::Adopt<UI::SmartComponent>(parent, bounds, name);
}

// A component of one colour with a child of another, their drawables sized.
UI::SmartComponent& Fill(UI::SmartComponent& c, juce::uint32 colour)
{
    SetAttribute(c, "bg-color", juce::Colour(colour));
    c.UpdateDrawableBounds();
    return c;
}

// What the component and its children paint, at scale 1, over nothing.
juce::Image Painted(UI::SmartComponent& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

// A PNG file of one colour in a folder of the test's own, by full path.
class SolidImages
{
public:
    std::string Make(const std::string& name, juce::Colour colour, int w = 8, int h = 8)
    {
        juce::Image image(juce::Image::ARGB, w, h, false);
        image.clear(image.getBounds(), colour);
        const juce::File file = mFolder.getFile().getChildFile(name);
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
        return file.getFullPathName().toStdString();
    }

private:
    juce::TemporaryFile mFolder;

public:
    SolidImages() { mFolder.getFile().createDirectory(); }
    ~SolidImages() { mFolder.getFile().deleteRecursively(); }
};

constexpr juce::uint32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF;

} // namespace

TEST(SmartComponentPaint, ATreePaintsItsDrawablesWithChildrenBetweenOwnPaintAndHighlight)
{
    UI::SmartComponent parent("parent");
    parent.setSize(40, 20);
    Fill(parent, kRed);
    Fill(Adopt(parent, "child", { 5, 5, 10, 10 }), kBlue);

    juce::Image image = Painted(parent);
    EXPECT_EQ(Pixel(image, 0, 0), kRed);
    EXPECT_EQ(Pixel(image, 39, 19), kRed);
    EXPECT_EQ(Pixel(image, 5, 5), kBlue);
    EXPECT_EQ(Pixel(image, 14, 14), kBlue);
    EXPECT_EQ(Pixel(image, 15, 15), kRed);

    // The highlight lies over the children: a translucent red fill and a 3-pixel red outline.
    parent.SetHighlight(true);
    image = Painted(parent);
    EXPECT_EQ(Pixel(image, 0, 0), kRed);
    // 0x33 red over blue, give or take the blender's rounding.
    const juce::Colour over(Pixel(image, 10, 10));
    EXPECT_NEAR(over.getRed(), 0x33, 1);
    EXPECT_NEAR(over.getBlue(), 0xFF - 0x33, 1);
    EXPECT_EQ(Pixel(image, 0, 10), 0xFFFF0000u) << "the outline";

    // An override image stands in for the drawables; the children still paint.
    parent.SetHighlight(false);
    juce::Image green(juce::Image::ARGB, 4, 4, false);
    green.clear(green.getBounds(), juce::Colour(kGreen));
    parent.SetOverrideImage(green);
    image = Painted(parent);
    EXPECT_EQ(Pixel(image, 30, 2), kGreen);
    EXPECT_EQ(Pixel(image, 10, 10), kBlue);
    parent.SetOverrideImage(juce::Image());
    EXPECT_EQ(Pixel(Painted(parent), 30, 2), kRed);
}

TEST(SmartComponentPaint, EachStatePaintsItsOwnDrawableOverTheWholeComponent)
{
    struct Row
    {
        bool hovered, enabled;
        juce::uint32 shown;
    };
    const Row rows[] = {
        { false, true, kRed },
        { true, true, kGreen },
        { false, false, kBlue },
        { true, false, kBlue },
    };
    for (const Row& row : rows)
    {
        UI::SmartComponent c("c");
        c.setSize(30, 20);
        SetAttribute(c, "bg-color", juce::Colour(kRed));
        SetAttribute(c, "hover-bg-color", juce::Colour(kGreen));
        SetAttribute(c, "disable-bg-color", juce::Colour(kBlue));
        c.UpdateDrawableBounds();
        c.SetHover(row.hovered);
        c.setEnabled(row.enabled);
        const juce::Image image = Painted(c);
        EXPECT_EQ(Pixel(image, 0, 0), row.shown) << "hovered " << row.hovered << " enabled " << row.enabled;
        EXPECT_EQ(Pixel(image, 29, 19), row.shown) << "hovered " << row.hovered << " enabled " << row.enabled;

        // Resized, every state follows.
        c.setSize(60, 40);
        c.UpdateDrawableBounds();
        EXPECT_EQ(Pixel(Painted(c), 59, 39), row.shown) << "hovered " << row.hovered << " enabled " << row.enabled;
    }
}

TEST(SmartComponentPaint, TheExcludedRegionIsLeftToTheChildren)
{
    UI::SmartComponent parent("parent");
    parent.setSize(100, 40);
    Fill(parent, kRed);
    Fill(Adopt(parent, "child", { 30, 22, 5, 5 }), kBlue);
    parent.SetHighlight(true);
    parent.SetExcludedRegion({ 0.25f, 0.5f, 0.5f, 0.25f });

    const juce::Image image = Painted(parent);
    // (25, 20, 50, 10) holds neither the background nor the highlight.
    EXPECT_EQ(Pixel(image, 25, 20), 0u);
    EXPECT_EQ(Pixel(image, 74, 29), 0u);
    EXPECT_EQ(Pixel(image, 30, 22), kBlue) << "the child paints inside it";
    EXPECT_NE(Pixel(image, 24, 20), 0u);
    EXPECT_NE(Pixel(image, 75, 29), 0u);
    EXPECT_NE(Pixel(image, 25, 30), 0u);
}

TEST(SmartComponentPaint, TheContrastOutlineFollowsTheBackgroundsBrightness)
{
    struct Row
    {
        juce::uint32 background, outline;
    };
    const Row rows[] = {
        { 0xFF808080, 0xFF000000 }, // brightness 0.502
        { 0xFF7F7F7F, 0xFFFFFFFF },
        { 0x00000000, 0xFFFFFF00 },
    };
    for (const Row& row : rows)
    {
        UI::SmartComponent c("c");
        c.setSize(30, 20);
        SetAttribute(c, "bg-color", juce::Colour(row.background));
        c.UpdateDrawableBounds();
        c.SetContrastOutline(true);
        const juce::Image image = Painted(c);
        EXPECT_EQ(Pixel(image, 0, 10), row.outline) << std::hex << row.background;
        EXPECT_EQ(Pixel(image, 15, 10), row.background) << std::hex << row.background << ": inside the outline";
    }
}

TEST(SmartComponentPaint, TheBackgroundImageFollowsTheStateAndItsMargins)
{
    SolidImages files;
    const std::string normal = files.Make("normal.png", juce::Colour(kRed));
    const std::string hover = files.Make("hover.png", juce::Colour(kGreen));
    const std::string disabled = files.Make("disabled.png", juce::Colour(kBlue));
    struct Row
    {
        bool hovered, enabled, withHover, withDisabled;
        const char* name;
        juce::uint32 shown;
    };
    const Row rows[] = {
        { false, true, true, true, "bg-image", kRed },
        { true, true, true, true, "bg-image-hover", kGreen },
        { true, true, false, true, "bg-image", kRed },
        { false, false, true, true, "disable-bg-image", kBlue },
        { true, false, true, false, "bg-image-hover", kGreen },
        { false, false, true, false, "bg-image", kRed },
    };
    for (const Row& row : rows)
    {
        UI::SmartComponent parent("parent");
        UI::SmartComponent& c = Adopt(parent, "c", { 0, 0, 20, 10 });
        ASSERT_TRUE(c.SetImageAttribute("bg-image", normal, true));
        if (row.withHover)
        {
            ASSERT_TRUE(c.SetImageAttribute("bg-image-hover", hover, true));
        }
        if (row.withDisabled)
        {
            ASSERT_TRUE(c.SetImageAttribute("disable-bg-image", disabled, true));
        }
        c.SetHover(row.hovered);
        parent.setEnabled(row.enabled);
        EXPECT_EQ(c.GetCurrentBackgroundImageName(), row.name);
        EXPECT_EQ(Pixel(Painted(c), 10, 5), row.shown) << row.name << " hovered " << row.hovered;
    }

    // Margins of 3 at scale 2 put the image at (12, 12) with size (76, 16).
    UI::OrvessaContext context;
    context.mDisplayScale = 2.0f;
    UI::SmartComponent c("c");
    c.SetContext(&context);
    c.setSize(100, 40);
    ASSERT_TRUE(c.SetImageAttribute("bg-image", normal, true));
    SetAttribute(c, "bg-image-margin-x", 3.0f);
    SetAttribute(c, "bg-image-margin-y", 3.0f);
    const juce::Image image = Painted(c);
    EXPECT_EQ(Pixel(image, 11, 20), 0u);
    EXPECT_EQ(Pixel(image, 12, 12), kRed);
    EXPECT_EQ(Pixel(image, 87, 27), kRed);
    EXPECT_EQ(Pixel(image, 88, 20), 0u);
    EXPECT_EQ(Pixel(image, 50, 28), 0u);

    // No image, explicitly: nothing shown and no size.
    ASSERT_TRUE(c.SetImageAttribute("bg-image", UI::SmartComponent::kNoImage, true));
    EXPECT_FALSE(c.GetImageAttribute("bg-image").isValid());
    int w = -1, h = -1;
    EXPECT_FALSE(c.GetImageSize("bg-image", w, h));
    EXPECT_EQ(Pixel(Painted(c), 50, 20), 0u);
    EXPECT_FALSE(c.SetImageAttribute("bg-image", "", true));
    EXPECT_EQ(c.GetBackgroundImagePath(), UI::SmartComponent::kNoImage) << "an empty value changes nothing";
}

TEST(SmartComponentPaint, NoiseIsClippedToRoundedCornersWhileTheImageIsNot)
{
    SolidImages files;
    UI::SmartComponent c("c");
    c.setSize(40, 40);
    SetAttribute(c, "rounded-corners", 1);
    SetAttribute(c, "rounded-corners-size", 15.0f);
    c.UpdateDrawableBounds();
    ASSERT_TRUE(c.SetImageAttribute("bg-image", files.Make("image.png", juce::Colour(kRed)), true));
    EXPECT_EQ(Pixel(Painted(c), 0, 0), kRed) << "bg-image-corners is off";
    SetAttribute(c, "bg-image-corners", true);
    EXPECT_EQ(Pixel(Painted(c), 0, 0), 0u);
    EXPECT_EQ(Pixel(Painted(c), 20, 20), kRed);

    ASSERT_TRUE(c.SetImageAttribute("bg-image", UI::SmartComponent::kNoImage, true));
    ASSERT_TRUE(c.SetImageAttribute("bg-noise-texture", files.Make("noise.png", juce::Colour(kWhite)), true));
    c.SetNoise(true, 1.0f);
    EXPECT_EQ(Pixel(Painted(c), 0, 0), 0u);
    EXPECT_EQ(Pixel(Painted(c), 20, 20), kWhite);
    c.SetNoise(false, 1.0f);
    EXPECT_EQ(Pixel(Painted(c), 20, 20), 0u);
}

TEST(SmartComponentPaint, ADirtyRegionIsScaledOutwardAndClippedByTheEnclosingOne)
{
    struct Row
    {
        float scale;
        juce::Rectangle<int> outer, inner, viewport, scissor;
    };
    const Row rows[] = {
        { 1.5f, { 0, 0, 100, 100 }, { 10, 10, 5, 5 }, { 15, 15, 8, 8 }, { 15, 15, 8, 8 } },
        { 1.5f, { 0, 0, 100, 100 }, { 3, 3, 1, 1 }, { 4, 4, 2, 2 }, { 4, 4, 2, 2 } },
        { 1.0f, { 0, 0, 20, 20 }, { 15, 15, 10, 10 }, { 15, 15, 10, 10 }, { 15, 15, 5, 5 } },
        // Touching edges overlap with width 0; apart they give the empty rectangle.
        { 1.0f, { 0, 0, 20, 20 }, { 20, 5, 5, 5 }, { 20, 5, 5, 5 }, { 20, 5, 0, 5 } },
        { 1.0f, { 0, 0, 20, 20 }, { 30, 5, 5, 5 }, { 30, 5, 5, 5 }, { 0, 0, 0, 0 } },
    };
    for (const Row& row : rows)
    {
        UI::OrvessaContext context;
        context.mRenderingScale = row.scale;
        context.AddDirtyRegion(row.outer);
        ASSERT_EQ(context.mScissorStack.size(), 1u);
        context.mRenderingScale = row.scale;
        context.AddDirtyRegion(row.inner);
        ASSERT_EQ(context.mViewportStack.size(), 2u);
        EXPECT_EQ(context.mViewportStack.back(), row.viewport) << row.inner.toString();
        EXPECT_EQ(context.mScissorStack.back(), row.scissor) << row.inner.toString();
    }
}

TEST(SmartComponentPaint, OpenGLFlagsAndTheRenderContextReachTheTree)
{
    UI::OrvessaContext context;
    UI::SmartComponent root("root");
    UI::SmartComponent& middle = Adopt(root, "middle", { 0, 0, 10, 10 });
    UI::SmartComponent& leaf = Adopt(middle, "leaf", { 0, 0, 5, 5 });
    root.SetRenderContext(&context);
    leaf.AttachToParentRenderContext();
    EXPECT_EQ(leaf.FindContext(), nullptr) << "the middle holds no context yet";
    middle.AttachToParentRenderContext();
    leaf.AttachToParentRenderContext();
    EXPECT_EQ(leaf.FindContext(), &context);
    EXPECT_EQ(leaf.GetHoverDrawable().FindContext(), &context);
    EXPECT_FALSE(context.mOffscreen) << "nothing renders through OpenGL";
    EXPECT_FALSE(root.IsOpenGLRenderedRecursive());
    EXPECT_FALSE(root.HitTestChildren());
}

} // namespace SmartComponentPaintTest
