#include "tests/duzezeroduzoze_display/support/GLWindow.h"

#include "tests/duzezeroduzoze_display/support/DisplayEnvironment.h"

namespace DisplayTest {

GLWindow::GLWindow(int width, int height)
{
    setSize(width, height);
    mContext.setRenderer(this);
    mContext.setComponentPaintingEnabled(false);
    mContext.setContinuousRepainting(false);
    mContext.setOpenGLVersionRequired(juce::OpenGLContext::defaultGLVersion);
    mContext.setPixelFormat(juce::OpenGLPixelFormat(8, 8, 16, 8));
    Attach();
    ShowWindow(*this, 50, 50);
}

GLWindow::~GLWindow()
{
    mContext.detach();
}

void GLWindow::Attach()
{
    mCreated = false;
    if (DisplayHasOpenGL())
        mContext.attachTo(*this);
    mContext.triggerRepaint();
}

void GLWindow::openGLContextClosing()
{
    if (mOnClosing)
        mOnClosing();
}

void GLWindow::Recreate()
{
    mContext.detach();
    Attach();
}

bool GLWindow::Run(const std::function<void()>& work)
{
    if (!PumpUntil([this] { mContext.triggerRepaint(); return mCreated.load(); }, 10000))
        return false;
    mContext.executeOnGLThread([&](juce::OpenGLContext&) { work(); }, true);
    return true;
}

std::vector<juce::uint8> ReadPixels(int width, int height)
{
    std::vector<juce::uint8> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    juce::gl::glPixelStorei(juce::gl::GL_PACK_ALIGNMENT, 1);
    juce::gl::glReadPixels(0, 0, width, height, juce::gl::GL_RGBA, juce::gl::GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

juce::uint32 PixelAt(const std::vector<juce::uint8>& rgba, int width, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return juce::Colour(rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]).getARGB();
}

} // namespace DisplayTest
