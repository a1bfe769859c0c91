#include "tests/duzezeroduzoze_display/support/GLTreeWindow.h"

#include "tests/duzezeroduzoze_display/support/DisplayEnvironment.h"

namespace DisplayTest {

using namespace juce::gl;

GLTreeWindow::GLTreeWindow(int width, int height)
{
    mTreeContext.mOwner = &mRoot;
    mTreeContext.mOpenGLContext = &mContext;
    mRoot.SetRenderContext(&mTreeContext);
    addAndMakeVisible(mRoot);
    setSize(width, height);
    mContext.setRenderer(this);
    mContext.setComponentPaintingEnabled(false);
    mContext.setContinuousRepainting(true);
    mContext.setOpenGLVersionRequired(juce::OpenGLContext::defaultGLVersion);
    mContext.setPixelFormat(juce::OpenGLPixelFormat(8, 8, 16, 8));
}

GLTreeWindow::~GLTreeWindow()
{
    Close();
}

void GLTreeWindow::Open()
{
    mClosing = false;
    setTopLeftPosition(40, 40);
    addToDesktop(juce::ComponentPeer::windowIsTemporary);
    setVisible(true);
    if (DisplayHasOpenGL())
        mContext.attachTo(*this);
}

void GLTreeWindow::Close()
{
    // A frame waiting for the message thread gives up, since the message thread now waits for it.
    mClosing = true;
    mMessageLock.abort();
    mContext.detach();
    if (isOnDesktop())
        removeFromDesktop();
}

bool GLTreeWindow::WaitForFrames(int count, int timeoutMs)
{
    const int64_t target = mFrames + count;
    return PumpUntil([&] { return mFrames >= target; }, timeoutMs);
}

template <typename F>
void GLTreeWindow::WithMessageLock(F&& work)
{
    // An abort meant for an earlier close is used up by one failed attempt.
    while (!mClosing)
    {
        const juce::MessageManager::Lock::ScopedTryLockType lock(mMessageLock);
        if (lock.isLocked())
        {
            if (!mClosing)
                work();
            return;
        }
    }
}

void GLTreeWindow::newOpenGLContextCreated()
{
    WithMessageLock([this] { mRoot.OpenGLContextCreated(); });
}

void GLTreeWindow::renderOpenGL()
{
    WithMessageLock([this] { RenderTree(); });
}

void GLTreeWindow::RenderTree()
{
    const int w = mRoot.getWidth(), h = mRoot.getHeight();
    glUseProgram(0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    mTreeContext.mRenderingScale = static_cast<float>(mContext.getRenderingScale());
    mTreeContext.AddDirtyRegion({ 0, 0, w, h });
    mRoot.RenderOpenGL({ 0, 0 });
    mTreeContext.mScissorStack.clear();
    mTreeContext.mViewportStack.clear();

    const double scale = mContext.getRenderingScale();
    juce::uint8 rgba[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(juce::roundToInt(mProbeX * scale), juce::roundToInt((h - 1 - mProbeY) * scale), 1, 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba);
    mProbed = juce::Colour(rgba[0], rgba[1], rgba[2], rgba[3]).getARGB();
    ++mFrames;
}

void GLTreeWindow::openGLContextClosing()
{
    // JUCE closes the context on the message thread, inside detach.
    mRoot.OpenGLContextClosing();
    mTreeContext.ReleaseShaderPrograms();
}

} // namespace DisplayTest
