#include "duzezeroduzoze/src/widgets/BlurableComponent.h"
#include "duzezeroduzoze/src/widgets/GLAnimatedImage.h"
#include "duzezeroduzoze/src/widgets/OpenGLRenderedSmartComponent.h"

#include "tests/duzezeroduzoze/support/ComponentTree.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"
#include "tests/duzezeroduzoze_display/support/DisplayEnvironment.h"
#include "tests/duzezeroduzoze_display/support/GLTreeWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace DZ = Orvessa::DuzeZeroduzOze;
namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;

namespace GLTreeSoakTest {

namespace {

constexpr int kSize = 64;
constexpr juce::uint32 kRgb = 0x00FFFFFFu;

using EditorTest::Adopt;

juce::Image Solid(juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, 4, 4, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// Every kind of OpenGL-drawn component in one window: a texture-cached panel with a child, a
// blurable pane with a child and an animated image.
struct SoakTree
{
    SoakTree()
        : window(std::make_unique<DisplayTest::GLTreeWindow>(kSize, kSize))
        , panel(Adopt<DZ::OpenGLRenderedSmartComponent>(window->Root(), { 4, 4, 24, 24 }, "panel"))
        , swatch(Adopt<UI::SmartComponent>(panel, { 4, 4, 8, 8 }, "swatch"))
        , blurable(Adopt<DZ::BlurableComponent>(window->Root(), { 32, 4, 28, 24 }, "blurable"))
        , pane(Adopt<UI::SmartComponent>(blurable, { 0, 0, 14, 24 }, "pane"))
        , animation(Adopt<DZ::GLAnimatedImage>(window->Root(), { 4, 32, 24, 24 }, "animation"))
    {
        Fill(panel, 0xFFFF0000u);
        Fill(swatch, 0xFF0000FFu);
        Fill(pane, 0xFFFFFFFFu);
    }
    static void Fill(UI::SmartComponent& c, juce::uint32 argb)
    {
        EditorTest::SetAttribute(c, "bg-color", juce::Colour(argb));
        c.UpdateDrawableBounds();
        c.repaint();
    }
    // The colour at (x, y) of the window once the frames have caught up with it.
    bool Shows(int x, int y, juce::uint32 argb)
    {
        window->Probe(x, y);
        return DisplayTest::PumpUntil([&] { return window->WaitForFrames(1, 1000) && (window->ProbedPixel() & kRgb) == (argb & kRgb); },
                                      3000);
    }

    std::unique_ptr<DisplayTest::GLTreeWindow> window;
    DZ::OpenGLRenderedSmartComponent& panel;
    UI::SmartComponent& swatch;
    DZ::BlurableComponent& blurable;
    UI::SmartComponent& pane;
    DZ::GLAnimatedImage& animation;
};

} // namespace

// Each round changes the tree while frames are being drawn: a repaint inside the cached panel, a
// blur started or cleared, a new animation frame.
TEST(GLTreeSoak, ATreeOpenedAndClosedFiftyTimesThenDestroyedWhileRendering)
{
    SoakTree tree;
    const bool gl = DisplayTest::DisplayHasOpenGL();
    const juce::uint32 swatches[] = { 0xFF00FF00u, 0xFF0000FFu };
    const juce::Image frames[] = { Solid(juce::Colours::yellow), Solid(juce::Colours::cyan) };
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        tree.window->Open();
        if (gl)
        {
            ASSERT_TRUE(tree.Shows(6, 6, 0xFFFF0000u)) << "the panel is painted again without being asked";
        }
        const juce::uint32 swatch = swatches[round % 2];
        SoakTree::Fill(tree.swatch, swatch);
        tree.animation.SetOverrideImage(frames[round % 2]);
        tree.animation.repaint();
        if (round % 2 == 0)
        {
            tree.blurable.SetBlur(DZ::BlurableComponent::kBoth, 2.0f);
            tree.blurable.RefreshFrozenImages();
        }
        else
        {
            tree.blurable.ClearBlur();
        }
        if (gl)
        {
            ASSERT_TRUE(tree.Shows(12, 12, swatch)) << "the panel's texture follows its child";
            ASSERT_TRUE(tree.Shows(16, 44, frames[round % 2].getPixelAt(0, 0).getARGB()));
            // The white pane shows only blurred: a cleared blur leaves it to software painting,
            // which this window does not show.
            ASSERT_TRUE(tree.Shows(36, 16, round % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u));
            ASSERT_NE(tree.panel.GetCachedTexture(), nullptr);
        }
        else
        {
            const juce::Image software = tree.panel.createComponentSnapshot(tree.panel.getLocalBounds(), true, 1.0f);
            ASSERT_EQ(EditorTest::Pixel(software, 8, 8), swatch);
        }
        tree.window->Close();
        EXPECT_EQ(tree.panel.GetCachedTexture(), nullptr) << "the cache goes with the context";
        EXPECT_EQ(tree.panel.getCachedComponentImage(), nullptr);
    }

    tree.window->Open();
    if (gl)
    {
        ASSERT_TRUE(tree.window->WaitForFrames(3));
    }
    // Repaints still on their way to the render thread when the window goes.
    for (const juce::uint32 swatch : swatches)
        SoakTree::Fill(tree.swatch, swatch);
    tree.window.reset();
    DisplayTest::Pump(50);
}

} // namespace GLTreeSoakTest
