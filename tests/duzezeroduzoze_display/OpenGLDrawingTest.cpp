#include "duzezeroduzoze/src/graphics/OpenGLGraphicalUtility.h"

#include "tests/duzezeroduzoze_display/support/GLWindow.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace juce::gl;
using namespace Orvessa::DuzeZeroduzOze;
namespace GL = Orvessa::DuzeZeroduzOze::OpenGLGraphicalUtility;
using DisplayTest::PixelAt;
using DisplayTest::ReadPixels;

namespace {

constexpr int kSize = 128;

// Pixel coordinates with y up, a cleared frame and the fixed pipeline.
void PixelSpace()
{
    glViewport(0, 0, kSize, kSize);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glOrtho(0, kSize, 0, kSize, -1, 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The standard normal distribution function: the fraction of a unit Gaussian below z.
double Phi(double z)
{
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

class OpenGLDrawing : public ::testing::Test
{
protected:
    void RunOnGL(const std::function<void()>& work) { ASSERT_TRUE(mWindow.Run(work)) << "no OpenGL context on the test display"; }
    DisplayTest::GLWindow mWindow { kSize, kSize };
};

} // namespace

TEST_F(OpenGLDrawing, ThickPolylinesCoverTheirWidthAndCorners)
{
    RunOnGL([] {
        PixelSpace();
        std::vector<float> strip;
        GL::BuildPolylineStrip({ { 20, 20 }, { 100, 20 }, { 100, 100 } }, strip, 8);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_TRIANGLE_STRIP);
        for (size_t i = 0; i + 1 < strip.size(); i += 2)
            glVertex2f(strip[i], strip[i + 1]);
        glEnd();
        const auto pixels = ReadPixels(kSize, kSize);
        EXPECT_EQ(PixelAt(pixels, kSize, 60, 20), 0xFFFFFFFFu);
        EXPECT_EQ(PixelAt(pixels, kSize, 60, 23), 0xFFFFFFFFu);
        EXPECT_EQ(PixelAt(pixels, kSize, 60, 25), 0u);
        EXPECT_EQ(PixelAt(pixels, kSize, 100, 60), 0xFFFFFFFFu);
        // The mitred outer corner reaches (104, 16).
        EXPECT_EQ(PixelAt(pixels, kSize, 103, 16), 0xFFFFFFFFu);
        EXPECT_EQ(PixelAt(pixels, kSize, 60, 60), 0u);
    });
}

TEST_F(OpenGLDrawing, EllipsesFillAndRingsLeaveTheirMiddle)
{
    RunOnGL([] {
        PixelSpace();
        GL::BuildCircleVertices(juce::Colour(0xFFFF0000u), { 40, 40 }, 20, 10);
        GL::DrawEllipseRing(juce::Colour(0xFF00FF00u), { 96, 96 }, 20, 20, 4);
        const auto pixels = ReadPixels(kSize, kSize);
        EXPECT_EQ(PixelAt(pixels, kSize, 40, 40), 0xFFFF0000u);
        EXPECT_EQ(PixelAt(pixels, kSize, 57, 40), 0xFFFF0000u);
        EXPECT_EQ(PixelAt(pixels, kSize, 40, 48), 0xFFFF0000u);
        EXPECT_EQ(PixelAt(pixels, kSize, 40, 52), 0u);
        EXPECT_EQ(PixelAt(pixels, kSize, 62, 40), 0u);
        EXPECT_EQ(PixelAt(pixels, kSize, 116, 96), 0xFF00FF00u);
        EXPECT_EQ(PixelAt(pixels, kSize, 96, 96), 0u);
        EXPECT_EQ(PixelAt(pixels, kSize, 96, 121), 0u);
    });
}

TEST_F(OpenGLDrawing, RingSegmentsPiesAndFadedEdges)
{
    RunOnGL([] {
        PixelSpace();
        glShadeModel(GL_SMOOTH);
        // A pie over the first quarter turn (radius 0 inside), and nothing for an empty range.
        GL::DrawRingSegment(16, juce::Colour(0xFF00FF00u), juce::Colour(0xFF00FF00u), { 64, 64 }, 40, 0, 0,
                            juce::MathConstants<float>::halfPi);
        GL::DrawRingSegment(16, juce::Colours::red, juce::Colours::red, { 64, 64 }, 40, 0, 2.0f, 1.0f);
        auto pixels = ReadPixels(kSize, kSize);
        EXPECT_EQ(PixelAt(pixels, kSize, 80, 80), 0xFF00FF00u);
        EXPECT_EQ(PixelAt(pixels, kSize, 48, 80), 0u);
        EXPECT_EQ(PixelAt(pixels, kSize, 80, 48), 0u);

        // The fade darkens the edges towards black at the given amount, the middle stays clear.
        PixelSpace();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        GL::DrawFadeQuad(kSize, kSize, 16, 16, 0.5f);
        pixels = ReadPixels(kSize, kSize);
        EXPECT_NEAR(juce::Colour(PixelAt(pixels, kSize, 0, 64)).getAlpha(), 128, 8);
        EXPECT_EQ(juce::Colour(PixelAt(pixels, kSize, 64, 64)).getAlpha(), 0);
        EXPECT_LT(juce::Colour(PixelAt(pixels, kSize, 12, 64)).getAlpha(), juce::Colour(PixelAt(pixels, kSize, 2, 64)).getAlpha());
        glDisable(GL_BLEND);
    });
}

TEST_F(OpenGLDrawing, StencilFillOfAStarLeavesItsPentagonEmpty)
{
    RunOnGL([] {
        PixelSpace();
        // A five-pointed star drawn as one fan through every second point.
        std::vector<float> star;
        for (int i = 0; i < 5; ++i)
        {
            const float a = juce::MathConstants<float>::halfPi + i * 2 * juce::MathConstants<float>::twoPi / 5;
            GL::PushVertex(star, { 64 + 50 * std::cos(a), 64 + 50 * std::sin(a) });
        }
        GL::FillPath(star, { 0, 0, kSize, kSize }, juce::Colour(0xFF0000FFu), GL_TRIANGLE_FAN);
        const auto pixels = ReadPixels(kSize, kSize);
        EXPECT_EQ(PixelAt(pixels, kSize, 64, 64), 0u);
        EXPECT_EQ(PixelAt(pixels, kSize, 64, 108), 0xFF0000FFu); // the top point
        EXPECT_EQ(PixelAt(pixels, kSize, 5, 5), 0u);
        GLint stencilTest = 1;
        glGetIntegerv(GL_STENCIL_TEST, &stencilTest);
        EXPECT_EQ(stencilTest, 0);
        EXPECT_THROW(GL::FillPolygonStencil(star.data(), 5, 0, 0, nullptr, GL_TRIANGLE_FAN), std::bad_function_call);
    });
}

TEST_F(OpenGLDrawing, BlurMatchesTheGaussianOfACorner)
{
    DeclarativeUI::OrvessaContext context;
    context.mOpenGLContext = &mWindow.mContext;
    GL::GaussianBlur blur;
    blur.mSigma = 3.0f;
    RunOnGL([&] {
        PixelSpace();
        // White below and left of (48, 48) in a 96 x 96 area drawn at (16, 16); the coverage is
        // in the alpha, the colour stays white.
        blur.Apply(&context, { 16, 16, 96, 96 }, [] {
            glOrtho(0, 96, 0, 96, -1, 1);
            GL::FillRect({ 0, 0, 48, 48 }, juce::Colours::white);
        });
        const auto pixels = ReadPixels(kSize, kSize);
        for (const auto& [x, y] : { std::pair(20, 20), std::pair(62, 20), std::pair(64, 30), std::pair(66, 62),
                                    std::pair(60, 70), std::pair(70, 70), std::pair(40, 66), std::pair(100, 100) })
        {
            const double expected = Phi((64.0 - (x + 0.5)) / 3.0) * Phi((64.0 - (y + 0.5)) / 3.0);
            EXPECT_NEAR(juce::Colour(PixelAt(pixels, kSize, x, y)).getAlpha() / 255.0, expected, 0.025) << x << "," << y;
        }
        blur.Release();
        context.ReleaseShaderPrograms();
    });
}

TEST_F(OpenGLDrawing, SegmentBatchesHoldSixtyFourAndAlwaysAdvance)
{
    DeclarativeUI::OrvessaContext context;
    RunOnGL([&] {
        PixelSpace();
        context.UseShaderProgram("test/Segments");
        juce::OpenGLShaderProgram* program = context.GetCurrentProgram();
        ASSERT_NE(program, nullptr);
        struct Batch
        {
            float offset, width;
        };
        const auto run = [&](const std::vector<GL::Point>& segments, int count) {
            std::vector<Batch> batches;
            GL::SetSegmentShaderUniforms(segments, count, 4, { 0, 0, 128, 64 },
                                         [&](juce::OpenGLShaderProgram* p) {
                                             Batch b {};
                                             glGetUniformfv(p->getProgramID(), glGetUniformLocation(p->getProgramID(), "offset_x"), &b.offset);
                                             glGetUniformfv(p->getProgramID(), glGetUniformLocation(p->getProgramID(), "width"), &b.width);
                                             batches.push_back(b);
                                         },
                                         *program);
            return batches;
        };
        std::vector<GL::Point> spread;
        for (int i = 0; i < 65; ++i)
            spread.push_back({ 2.0f * i, 1.0f });
        const auto one = run(spread, 64);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].offset, 0.0f);
        EXPECT_EQ(one[0].width, 126.0f + 4.0f);
        EXPECT_GE(run(spread, 65).size(), 2u);
        // Pairs the caller does not hold are never read.
        EXPECT_EQ(run(spread, 1000).size(), run(spread, 65).size());
        // Segments bunched closer than the spacing still move on a segment per batch at least.
        const std::vector<GL::Point> bunched(100, GL::Point(5.0f, 1.0f));
        EXPECT_LE(run(bunched, 100).size(), 100u);
        EXPECT_THROW(GL::SetSegmentShaderUniforms(spread, 3, 4, {}, nullptr, *program), std::bad_function_call);
        context.ReleaseShaderPrograms();
    });
}

TEST_F(OpenGLDrawing, FrameBuffersThatFailDrawNothing)
{
    RunOnGL([] {
        PixelSpace();
        juce::OpenGLFrameBuffer failed;
        bool drew = false;
        GL::RenderToFrameBuffer(&failed, [&] {
            drew = true;
            GL::FillRect({ 0, 0, kSize, kSize }, juce::Colours::white);
        }, juce::Colours::red);
        GL::RenderToFrameBuffer(nullptr, [] {}, juce::Colours::red);
        EXPECT_TRUE(drew);
        EXPECT_EQ(PixelAt(ReadPixels(kSize, kSize), kSize, 64, 64), 0u);
        EXPECT_THROW(GL::RenderToFrameBuffer(&failed, nullptr, {}), std::bad_function_call);
    });
}

TEST_F(OpenGLDrawing, EachPendingErrorIsLogged)
{
    // Mesa holds one error until it is read: each check here finds one.
    TestSupport::LogCapture log;
    RunOnGL([] {
        GL::CheckGLError("quiet.cpp", 1);
        glEnable(0x7FFF);
        GL::CheckGLError("screen.cpp", 42);
        glLineWidth(-1.0f);
        GL::CheckGLError("meter.cpp", 7);
        GL::CheckGLError("quiet.cpp", 2);
    });
    EXPECT_THAT(log.Texts("warning"), testing::ElementsAre("[OpenGL Error] 1280: GL_INVALID_ENUM at screen.cpp: 42",
                                                           "[OpenGL Error] 1281: GL_INVALID_VALUE at meter.cpp: 7"));
}
