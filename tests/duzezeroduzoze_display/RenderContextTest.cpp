#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"

#include "tests/duzezeroduzoze_display/support/GLWindow.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace juce::gl;
using Orvessa::DuzeZeroduzOze::DeclarativeUI::OrvessaContext;

namespace {

GLint CurrentProgram()
{
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

class RenderContext : public ::testing::Test
{
protected:
    // Programs go with the OpenGL context that made them, on its render thread.
    RenderContext() { mWindow.mOnClosing = [this] { mContext.ReleaseShaderPrograms(); }; }
    void RunOnGL(const std::function<void()>& work) { ASSERT_TRUE(mWindow.Run(work)) << "no OpenGL context on the test display"; }
    OrvessaContext mContext;
    DisplayTest::GLWindow mWindow { 64, 64 };
};

} // namespace

TEST_F(RenderContext, ProgramsAreSwitchedOnlyWhenTheNameChanges)
{
    TestSupport::LogCapture log;
    RunOnGL([&] {
        mContext.UseShaderProgram("common/ConvoBlurX");
        ASSERT_NE(mContext.GetCurrentProgram(), nullptr);
        EXPECT_EQ(CurrentProgram(), static_cast<GLint>(mContext.GetCurrentProgram()->getProgramID()));
        // The same name again issues no call: program 0, set behind its back, stays.
        glUseProgram(0);
        mContext.UseShaderProgram("common/ConvoBlurX");
        EXPECT_EQ(CurrentProgram(), 0);
        mContext.UseShaderProgram("common/ConvoBlurY");
        EXPECT_NE(CurrentProgram(), 0);
        // The fixed pipeline has no files to read.
        mContext.UseShaderProgram("common/Default");
        EXPECT_EQ(CurrentProgram(), 0);
        EXPECT_EQ(mContext.GetCurrentProgram(), nullptr);
        mContext.ReleaseShaderPrograms();
    });
    EXPECT_TRUE(log.Texts().empty());
}

TEST_F(RenderContext, AFailedProgramIsLoggedOnceAndTheFixedPipelineDraws)
{
    TestSupport::LogCapture log;
    RunOnGL([&] {
        mContext.UseShaderProgram("test/Broken");
        EXPECT_EQ(CurrentProgram(), 0);
        EXPECT_EQ(mContext.GetCurrentProgram(), nullptr);
        mContext.UseShaderProgram("common/ConvoBlurX");
        mContext.UseShaderProgram("test/Broken");
        EXPECT_EQ(CurrentProgram(), 0);
        mContext.ReleaseShaderPrograms();
    });
    const auto errors = log.Texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("test/Broken"), std::string::npos);
    EXPECT_NE(errors[0].find("undeclared_colour"), std::string::npos);
}

TEST_F(RenderContext, ReleasedProgramsLoadAgainEvenUnderTheLastName)
{
    RunOnGL([&] {
        mContext.UseShaderProgram("common/ConvoBlurX");
        mContext.ReleaseShaderPrograms();
        EXPECT_EQ(mContext.GetCurrentProgramName(), "");
        mContext.UseShaderProgram("common/ConvoBlurX");
        ASSERT_NE(mContext.GetCurrentProgram(), nullptr);
        EXPECT_EQ(CurrentProgram(), static_cast<GLint>(mContext.GetCurrentProgram()->getProgramID()));
        mContext.ReleaseShaderPrograms();
    });
}

TEST_F(RenderContext, ProgramCacheSurvivesARecreatedContext)
{
    RunOnGL([&] { mContext.UseShaderProgram("common/ConvoBlurX"); });
    mWindow.Recreate();
    RunOnGL([&] {
        mContext.UseShaderProgram("common/ConvoBlurX");
        ASSERT_NE(mContext.GetCurrentProgram(), nullptr);
        const GLuint id = mContext.GetCurrentProgram()->getProgramID();
        EXPECT_EQ(glIsProgram(id), GL_TRUE);
        EXPECT_EQ(CurrentProgram(), static_cast<GLint>(id));
    });
}

TEST_F(RenderContext, ScissorAndViewportComeBackFromTheirStacks)
{
    RunOnGL([&] {
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, 64, 64);
        mContext.mScissorStack.push_back({ 1, 2, 3, 4 });
        mContext.RestoreScissorAndViewport();
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
        mContext.mViewportStack.push_back({ 5, 6, 7, 8 });
        mContext.RestoreScissorAndViewport();
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ((std::array<GLint, 4> { box[0], box[1], box[2], box[3] }), (std::array<GLint, 4> { 1, 2, 3, 4 }));
        glGetIntegerv(GL_VIEWPORT, box);
        EXPECT_EQ((std::array<GLint, 4> { box[0], box[1], box[2], box[3] }), (std::array<GLint, 4> { 5, 6, 7, 8 }));
        glDisable(GL_SCISSOR_TEST);
    });
}
