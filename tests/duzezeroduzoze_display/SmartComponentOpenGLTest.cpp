#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/widgets/BlurableComponent.h"
#include "duzezeroduzoze/src/widgets/GLAnimatedImage.h"
#include "duzezeroduzoze/src/widgets/OpenGLRenderedSmartComponent.h"

#include "tests/duzezeroduzoze/support/ComponentTree.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"
#include "tests/duzezeroduzoze_display/support/DisplayEnvironment.h"
#include "tests/duzezeroduzoze_display/support/GLWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

using namespace juce::gl;
namespace DZ = Orvessa::DuzeZeroduzOze;
namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using DisplayTest::PixelAt;
using DisplayTest::ReadPixels;

namespace SmartComponentOpenGLTest {

namespace {

constexpr int kSize = 64;

using EditorTest::Adopt;

// Fills its scissor box with one colour and counts its passes.
class Filler : public UI::SmartComponent
{
public:
    Filler(const char* name, juce::Colour colour)
        : UI::SmartComponent(name)
        , mColour(colour)
    {
        mOpenGLRendered = true;
    }
    void RenderOpenGLWithinParentContext() override
    {
        ++mPasses;
        glClearColor(mColour.getFloatRed(), mColour.getFloatGreen(), mColour.getFloatBlue(), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    juce::Colour mColour;
    std::atomic<int> mPasses { 0 };
};

void ClearFrame()
{
    glUseProgram(0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, kSize, kSize);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

juce::Image Solid(juce::Colour colour, int size)
{
    juce::Image image(juce::Image::ARGB, size, size, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// A root of the test window's size that owns its render context.
struct Tree
{
    Tree()
    {
        root.setSize(kSize, kSize);
        context.mOwner = &root;
        root.SetRenderContext(&context);
    }
    // One frame of the whole tree; the pixels read back.
    std::vector<juce::uint8> Render(DisplayTest::GLWindow& window)
    {
        std::vector<juce::uint8> pixels;
        EXPECT_TRUE(window.Run([&] {
            ClearFrame();
            context.AddDirtyRegion({ 0, 0, kSize, kSize });
            root.RenderOpenGL({ 0, 0 });
            EXPECT_EQ(context.mScissorStack.size(), 1u) << "every child's entries are popped";
            EXPECT_EQ(context.mViewportStack.size(), 1u);
            context.mScissorStack.clear();
            context.mViewportStack.clear();
            pixels = ReadPixels(kSize, kSize);
        })) << "no OpenGL context on the test display";
        return pixels;
    }
    UI::OrvessaContext context;
    UI::SmartComponent root { "root" };
};

// Counts the times it is told that the OpenGL context exists.
class Announced : public UI::SmartComponent
{
public:
    using UI::SmartComponent::SmartComponent;
    void OpenGLContextCreated() override { ++mCreated; }
    int mCreated = 0;
};

} // namespace

TEST(SmartComponentOpenGL, AnOpenGLRenderedSubtreeShowsWhatSoftwareWouldPaint)
{
    Tree tree;
    // Closed first: the programs go with the context, on its render thread.
    DisplayTest::GLWindow window(kSize, kSize);
    window.mOnClosing = [&] { tree.context.ReleaseShaderPrograms(); };
    auto& panel = Adopt<DZ::OpenGLRenderedSmartComponent>(tree.root, { 8, 8, 32, 24 }, "panel");
    EditorTest::SetAttribute(panel, "bg-color", juce::Colour(0xFFFF0000u));
    panel.UpdateDrawableBounds();
    auto& child = Adopt<UI::SmartComponent>(panel, { 4, 4, 8, 8 }, "child");
    EditorTest::SetAttribute(child, "bg-color", juce::Colour(0xFF0000FFu));
    child.UpdateDrawableBounds();
    EXPECT_FALSE(panel.HitTestChildren()) << "its children are part of its texture";

    // No context yet: the subtree paints in software.
    const juce::Image software = panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f);
    ASSERT_EQ(EditorTest::Pixel(software, 6, 6), 0xFF0000FFu);

    tree.root.OpenGLContextCreated();
    DZ::OpenGLRenderedSmartComponent::CachedTexture* cache = panel.GetCachedTexture();
    ASSERT_NE(cache, nullptr);
    const auto painted = [&] { return cache->GetInvalidArea().isEmpty(); };
    ASSERT_TRUE(DisplayTest::PumpUntil(painted, 2000));
    auto pixels = tree.Render(window);
    // The same picture on the surface: panel (x, y) is surface (8 + x, 63 - (8 + y)) from the bottom.
    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 3, 3 }, std::pair { 4, 4 }, std::pair { 11, 11 },
                                std::pair { 12, 12 }, std::pair { 31, 23 } })
        EXPECT_EQ(PixelAt(pixels, kSize, 8 + x, kSize - 1 - (8 + y)), EditorTest::Pixel(software, x, y)) << x << "," << y;
    EXPECT_EQ(PixelAt(pixels, kSize, 7, kSize - 9), 0xFF000000u);
    EXPECT_EQ(PixelAt(pixels, kSize, 40, kSize - 9), 0xFF000000u);
    EXPECT_EQ(cache->GetFrameBufferSize(), juce::Rectangle<int>(32, 24));

    // A child's change repaints only its own area of the texture.
    int64_t uploaded = cache->GetUploadedPixels();
    EditorTest::SetAttribute(child, "bg-color", juce::Colour(0xFF00FF00u));
    ASSERT_TRUE(DisplayTest::PumpUntil(painted, 2000));
    pixels = tree.Render(window);
    EXPECT_EQ(cache->GetUploadedPixels() - uploaded, 8 * 8);
    EXPECT_EQ(PixelAt(pixels, kSize, 14, kSize - 15), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(pixels, kSize, 10, kSize - 11), 0xFFFF0000u);

    // Twice the rendering scale: a frame buffer of twice the size, filled once.
    uploaded = cache->GetUploadedPixels();
    tree.context.mRenderingScale = 2.0f;
    panel.LayoutChildren();
    ASSERT_TRUE(DisplayTest::PumpUntil(painted, 2000));
    tree.Render(window);
    EXPECT_EQ(cache->GetFrameBufferSize(), juce::Rectangle<int>(64, 48));
    EXPECT_EQ(cache->GetUploadedPixels() - uploaded, 64 * 48);

    // The context closes on its render thread; the subtree paints in software again.
    ASSERT_TRUE(window.Run([&] { tree.root.OpenGLContextClosing(); }));
    EXPECT_EQ(panel.GetCachedTexture(), nullptr);
    ASSERT_TRUE(DisplayTest::PumpUntil([&] { return panel.getCachedComponentImage() == nullptr; }, 2000));
    EXPECT_EQ(EditorTest::Pixel(panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f), 6, 6), 0xFF00FF00u);
    window.mContext.detach();
}

TEST(SmartComponentOpenGL, ABlurHidesTheChildrenAndDrawsTheirPictureBlurred)
{
    Tree tree;
    DisplayTest::GLWindow window(kSize, kSize);
    window.mOnClosing = [&] { tree.context.ReleaseShaderPrograms(); };
    auto& blurable = Adopt<DZ::BlurableComponent>(tree.root, { 0, 16, kSize, 16 }, "blurable");
    EditorTest::SetAttribute(blurable, "bg-color", juce::Colour(0xFF000000u));
    blurable.UpdateDrawableBounds();
    EXPECT_TRUE(blurable.HitTestChildren()) << "no positioned child: its own flag";
    // The left half white, the right half black.
    auto& left = Adopt<UI::SmartComponent>(blurable, { 0, 0, kSize / 2, 16 }, "left");
    EditorTest::SetAttribute(left, "bg-color", juce::Colour(0xFFFFFFFFu));
    left.UpdateDrawableBounds();
    EXPECT_FALSE(blurable.HitTestChildren()) << "no positioned child renders through OpenGL";
    tree.root.OpenGLContextCreated();
    constexpr int kRow = kSize - 1 - 24; // the middle row of the component, from the bottom
    const auto red = [&](const std::vector<juce::uint8>& pixels, int x) {
        return static_cast<int>(juce::Colour(PixelAt(pixels, kSize, x, kRow)).getRed());
    };

    EXPECT_EQ(red(tree.Render(window), 10), 0) << "no blur: nothing drawn through OpenGL";
    blurable.setInterceptsMouseClicks(true, false);
    blurable.SetBlur(DZ::BlurableComponent::kHorizontal, 3.0f);
    EXPECT_EQ(red(tree.Render(window), 10), 0) << "no picture yet: nothing drawn";
    bool self = true, children = true;
    blurable.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);

    blurable.RefreshFrozenImages();
    EXPECT_FALSE(left.isVisible());
    // A second blur changes the amount only: no new picture, the saved clicks stay.
    blurable.SetBlur(DZ::BlurableComponent::kHorizontal, 6.0f);
    EXPECT_FALSE(blurable.IsSnapshotPending());
    const auto pixels = tree.Render(window);
    // Size 7: a Gaussian of sigma 7/3 over 7 texels each side of the edge at x = 32.
    const double size = 7.0, sigma = size / 3.0;
    for (int x = 20; x < 44; ++x)
    {
        double inside = 0.0, total = 0.0;
        for (int i = -7; i <= 7; ++i)
        {
            const double weight = std::exp(-0.5 * i * i / (sigma * sigma));
            total += weight;
            if (x + i < kSize / 2)
                inside += weight;
        }
        EXPECT_NEAR(red(pixels, x), 255.0 * inside / total, 2.0) << x;
    }

    blurable.ClearBlur();
    blurable.getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    EXPECT_FALSE(children);
    EXPECT_TRUE(left.isVisible());
    EXPECT_EQ(red(tree.Render(window), 10), 0) << "cleared: nothing drawn through OpenGL";
    ASSERT_TRUE(window.Run([&] { tree.root.OpenGLContextClosing(); }));
}

TEST(SmartComponentOpenGL, ASlotViewAdapterAnnouncesTheContextOnItsFirstRenderOnly)
{
    DZ::BaseViewOpenGLAdapter adapter("Slot 1 View Comp");
    Announced view("view");
    adapter.addAndMakeVisible(view);
    adapter.RenderOpenGLWithinParentContext();
    adapter.RenderOpenGLWithinParentContext();
    EXPECT_EQ(view.mCreated, 1);
}

TEST(SmartComponentOpenGL, AnAnimatedImageUploadsEachDistinctFrameOnceAndStretchesIt)
{
    DisplayTest::GLWindow window(kSize, kSize);
    Tree tree;
    auto& animation = Adopt<DZ::GLAnimatedImage>(tree.root, { 16, 16, 32, 32 }, "animation");
    const juce::Image a = Solid(juce::Colours::red, 2), b = Solid(juce::Colours::blue, 5);

    // Without a context the frame is painted in software, as OpenGL would show it.
    animation.SetOverrideImage(a);
    const juce::Image software = animation.createComponentSnapshot(animation.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(EditorTest::Pixel(software, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(EditorTest::Pixel(software, 29, 29), 0xFFFF0000u);

    tree.root.OpenGLContextCreated();
    EXPECT_EQ(EditorTest::Pixel(animation.createComponentSnapshot(animation.getLocalBounds(), true, 1.0f), 5, 5), 0u)
        << "with a context the texture shows it";
    animation.SetOverrideImage(juce::Image());
    auto pixels = tree.Render(window);
    EXPECT_EQ(animation.GetUploadCount(), 0);
    EXPECT_EQ(PixelAt(pixels, kSize, 32, 32), 0xFF000000u) << "no image, nothing drawn";

    struct Step
    {
        const juce::Image* image;
        bool clear;
        juce::uint32 shown;
        int uploads;
    };
    const Step steps[] = {
        { &a, false, 0xFFFF0000, 1 }, { &b, false, 0xFF0000FF, 2 }, { &a, false, 0xFFFF0000, 2 },
        { &a, true, 0xFFFF0000, 3 },  { &b, true, 0xFF0000FF, 4 },  { &a, true, 0xFFFF0000, 5 },
    };
    for (const Step& step : steps)
    {
        animation.SetOverrideImage(*step.image, step.clear);
        pixels = tree.Render(window);
        EXPECT_EQ(animation.GetUploadCount(), step.uploads);
        // Stretched over (16, 16)–(48, 48), rows 16 to 47 from the bottom.
        for (const auto& [x, y] : { std::pair { 16, 16 }, std::pair { 47, 47 }, std::pair { 32, 30 } })
            EXPECT_EQ(PixelAt(pixels, kSize, x, y), step.shown) << x << "," << y;
        EXPECT_EQ(PixelAt(pixels, kSize, 15, 30), 0xFF000000u);
        EXPECT_EQ(PixelAt(pixels, kSize, 48, 30), 0xFF000000u);
    }
    animation.LayoutChildren();
    tree.Render(window);
    EXPECT_EQ(animation.GetUploadCount(), 6) << "a layout uploads the current image again";

    ASSERT_TRUE(window.Run([&] { tree.root.OpenGLContextClosing(); }));
    window.mContext.detach();
}

TEST(SmartComponentOpenGL, TheTreeRendersEachComponentInItsOwnScissorBox)
{
    DisplayTest::GLWindow window(kSize, kSize);
    Tree tree;
    UI::SmartComponent& panel = Adopt<UI::SmartComponent>(tree.root, { 8, 8, 40, 40 }, "panel");
    Filler& inside = Adopt<Filler>(panel, { 4, 4, 10, 10 }, "inside", juce::Colours::lime);
    Filler& outside = Adopt<Filler>(panel, { 45, 10, 5, 5 }, "outside", juce::Colours::red);
    Filler& hidden = Adopt<Filler>(panel, { 20, 20, 5, 5 }, "hidden", juce::Colours::red);
    hidden.setVisible(false);
    EXPECT_TRUE(tree.context.mOffscreen) << "OpenGL-rendered components switch the offscreen image on";
    EXPECT_TRUE(tree.root.IsOpenGLRenderedRecursive());

    const auto pixels = tree.Render(window);
    EXPECT_EQ(inside.mPasses, 1);
    EXPECT_EQ(outside.mPasses, 0) << "outside its parent: an empty scissor box skips it";
    EXPECT_EQ(hidden.mPasses, 0);
    // The inside filler covers (12, 12)–(22, 22) top-down: rows 42 to 51 from the bottom.
    EXPECT_EQ(PixelAt(pixels, kSize, 12, 42), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(pixels, kSize, 21, 51), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(pixels, kSize, 11, 45), 0xFF000000u);
    EXPECT_EQ(PixelAt(pixels, kSize, 22, 45), 0xFF000000u);
    EXPECT_EQ(PixelAt(pixels, kSize, 15, 41), 0xFF000000u);
    EXPECT_EQ(PixelAt(pixels, kSize, 15, 52), 0xFF000000u);

    // A frozen component renders nothing below it.
    panel.SetFrozen(true);
    tree.Render(window);
    EXPECT_EQ(inside.mPasses, 1);
    window.mContext.detach();
}

TEST(SmartComponentOpenGL, AFrozenComponentShowsItsPictureUntilThawed)
{
    UI::SmartComponent parent("parent");
    parent.setSize(30, 20);
    EditorTest::SetAttribute(parent, "bg-color", juce::Colour(0xFFFF0000u));
    parent.UpdateDrawableBounds();
    auto owned = std::make_unique<UI::SmartComponent>("child");
    UI::SmartComponent& child = *owned;
    child.setBounds(5, 5, 10, 10);
    parent.addAndMakeVisible(child);
    parent.AddChild(std::move(owned));
    EditorTest::SetAttribute(child, "bg-color", juce::Colour(0xFF0000FFu));
    child.UpdateDrawableBounds();
    DisplayTest::ShowWindow(parent, 200, 200);

    parent.SetFrozen(true);
    parent.RefreshFrozenImages();
    EditorTest::SetAttribute(child, "bg-color", juce::Colour(0xFF00FF00u));
    EditorTest::SetAttribute(parent, "bg-color", juce::Colour(0xFFFFFFFFu));
    juce::Image image = parent.createComponentSnapshot(parent.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(EditorTest::Pixel(image, 8, 8), 0xFF0000FFu) << "the picture taken when frozen";
    EXPECT_EQ(EditorTest::Pixel(image, 25, 15), 0xFFFF0000u);
    EXPECT_TRUE(child.IsDrawnFromFrozenImage()) << "the child learnt it at its pass";

    parent.SetFrozen(false);
    image = parent.createComponentSnapshot(parent.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(EditorTest::Pixel(image, 8, 8), 0xFF00FF00u);
    EXPECT_EQ(EditorTest::Pixel(image, 25, 15), 0xFFFFFFFFu);
    parent.removeFromDesktop();
}

} // namespace SmartComponentOpenGLTest
