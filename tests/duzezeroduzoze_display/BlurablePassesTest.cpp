#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/widgets/BlurableComponent.h"

#include "tests/duzezeroduzoze/support/ComponentTree.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"
#include "tests/duzezeroduzoze_display/support/DisplayEnvironment.h"
#include "tests/duzezeroduzoze_display/support/GLWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

using namespace juce::gl;
namespace DZ = Orvessa::DuzeZeroduzOze;
namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;

namespace BlurablePassesTest {

namespace {

constexpr int kWindow = 64;
// The blurable component fills (8, 8)–(56, 56) and shows a white block on black.
constexpr int kOffset = 8, kSide = 48;

struct Block
{
    int left, right, top, bottom;
    const char* what;
};
const Block kBlocks[] = {
    { 16, 24, 12, 28, "off the centre both ways: a mirrored or upside-down picture cannot pass" },
    { 0, 8, 0, 6, "in the top left corner: the blur goes on past the edges as the edge pixels, never "
                  "round to the other side" },
};

// The normalised weights of a blur pass of the given size: a Gaussian of standard deviation
// size / 3 sampled at whole texels out to the size rounded down.
std::vector<double> Kernel(double size)
{
    const int reach = static_cast<int>(std::floor(size));
    const double sigma = size / 3.0;
    std::vector<double> weights;
    double total = 0.0;
    for (int i = -reach; i <= reach; ++i)
    {
        weights.push_back(std::exp(-0.5 * i * i / (sigma * sigma)));
        total += weights.back();
    }
    for (double& w : weights)
        w /= total;
    return weights;
}

// The share of a kernel around `at` falling on [from, to), texels beyond the edges standing for
// the edge texels.
double Covered(const std::vector<double>& kernel, int at, int from, int to)
{
    const int reach = static_cast<int>(kernel.size() / 2);
    double sum = 0.0;
    for (int i = -reach; i <= reach; ++i)
        if (const int x = std::clamp(at + i, 0, kSide - 1); x >= from && x < to)
            sum += kernel[static_cast<size_t>(i + reach)];
    return sum;
}

// Both passes worked out on the component's logical pixels, then drawn at `scale`. The first
// (horizontal) pass fills an intermediate texture of the logical size, stored as 8-bit values;
// the second (vertical) pass samples it once per logical pixel, bilinearly between texel centres
// when one logical pixel covers several physical ones. Rows count from the bottom.
std::vector<double> Expected(const Block& block, double amount, int scale)
{
    const auto first = Kernel(amount * 0.5 + 1.0), second = Kernel(amount + 1.0);
    // The intermediate texture, (column, row from the bottom).
    const auto pass = [&](int column, int row) {
        column = std::clamp(column, 0, kSide - 1);
        row = std::clamp(row, 0, kSide - 1);
        const int y = kSide - 1 - row;
        const bool across = y >= block.top && y < block.bottom;
        const double white = across ? Covered(first, column, block.left, block.right) : 0.0;
        return std::round(255.0 * white);
    };
    const auto sample = [&](double u, double v) {
        const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
        const double fu = u - u0, fv = v - v0;
        return (1 - fu) * (1 - fv) * pass(u0, v0) + fu * (1 - fv) * pass(u0 + 1, v0) + (1 - fu) * fv * pass(u0, v0 + 1) +
               fu * fv * pass(u0 + 1, v0 + 1);
    };
    const int side = kSide * scale;
    const int reach = static_cast<int>(second.size() / 2);
    std::vector<double> out(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
        {
            // The centre of a physical pixel in texels of the intermediate texture.
            const double u = (column + 0.5) / scale - 0.5, v = (row + 0.5) / scale - 0.5;
            double sum = 0.0;
            for (int i = -reach; i <= reach; ++i)
                sum += second[static_cast<size_t>(i + reach)] * sample(u, v + i);
            out[static_cast<size_t>(row) * static_cast<size_t>(side) + static_cast<size_t>(column)] = sum;
        }
    return out;
}

// Blurs the block with both passes and compares every pixel of the component.
void CheckBothPasses(const Block& shape)
{
    const int scale = DisplayTest::ExpectedScale();
    ASSERT_EQ(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->scale, scale);
    DisplayTest::GLWindow window(kWindow, kWindow);
    UI::OrvessaContext context;
    UI::SmartComponent root("root");
    root.setSize(kWindow, kWindow);
    context.mOwner = &root;
    context.mRenderingScale = static_cast<float>(scale);
    root.SetRenderContext(&context);
    window.mOnClosing = [&] { context.ReleaseShaderPrograms(); };

    auto& blurable = EditorTest::Adopt<DZ::BlurableComponent>(root, { kOffset, kOffset, kSide, kSide }, "blurable");
    EditorTest::SetAttribute(blurable, "bg-color", juce::Colour(0xFF000000u));
    blurable.UpdateDrawableBounds();
    const juce::Rectangle<int> bounds(shape.left, shape.top, shape.right - shape.left, shape.bottom - shape.top);
    auto& block = EditorTest::Adopt<UI::SmartComponent>(blurable, bounds, "block");
    EditorTest::SetAttribute(block, "bg-color", juce::Colour(0xFFFFFFFFu));
    block.UpdateDrawableBounds();
    root.OpenGLContextCreated();

    const double amount = 4.0;
    blurable.SetBlur(DZ::BlurableComponent::kBoth, static_cast<float>(amount));
    blurable.RefreshFrozenImages();

    const int surface = kWindow * scale;
    std::vector<juce::uint8> pixels;
    ASSERT_TRUE(window.Run([&] {
        EXPECT_EQ(window.mContext.getRenderingScale(), scale);
        glUseProgram(0);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, surface, surface);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        context.AddDirtyRegion({ 0, 0, kWindow, kWindow });
        root.RenderOpenGL({ 0, 0 });
        context.mScissorStack.clear();
        context.mViewportStack.clear();
        pixels = DisplayTest::ReadPixels(surface, surface);
    })) << "no OpenGL context on the test display";

    const std::vector<double> expected = Expected(shape, amount, scale);
    const int side = kSide * scale, origin = kOffset * scale;
    double worst = 0.0;
    int worstColumn = 0, worstRow = 0;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
        {
            const juce::Colour shown(DisplayTest::PixelAt(pixels, surface, origin + column, origin + row));
            const double error = std::abs(shown.getRed() - expected[static_cast<size_t>(row * side + column)]);
            if (error > worst)
                std::tie(worst, worstColumn, worstRow) = std::tuple(error, column, row);
        }
    EXPECT_LE(worst, 2.0) << "at column " << worstColumn << ", row " << worstRow << " from the bottom: expected "
                          << expected[static_cast<size_t>(worstRow * side + worstColumn)];
    // A few pixels spelt out: the block's centre is bright, its mirror image through the centre dark.
    const auto at = [&](int x, int yFromTop) {
        return static_cast<int>(juce::Colour(DisplayTest::PixelAt(pixels, surface, origin + x * scale,
                                                                  origin + (kSide - 1 - yFromTop) * scale)).getRed());
    };
    const int x = (shape.left + shape.right) / 2, y = (shape.top + shape.bottom) / 2;
    EXPECT_GT(at(x, y), 200);
    EXPECT_EQ(at(kSide - 1 - x, kSide - 1 - y), 0);
    ASSERT_TRUE(window.Run([&] { root.OpenGLContextClosing(); }));
    window.mContext.detach();
}

} // namespace

// Horizontal then vertical: the first pass at half the amount plus one, the second at the full
// amount plus one, checked over every pixel of the component at the display's scale.
TEST(BlurablePasses, BothPassesMatchTheGaussianAtTheDisplayScale)
{
    for (const Block& shape : kBlocks)
    {
        SCOPED_TRACE(shape.what);
        CheckBothPasses(shape);
    }
}

} // namespace BlurablePassesTest
