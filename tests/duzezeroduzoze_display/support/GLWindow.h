#pragma once
// A window with an OpenGL context (compatibility profile, stencil) on the test display, and a way
// to run test code on its render thread with the context current.

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>

namespace DisplayTest {

class GLWindow : public juce::Component, public juce::OpenGLRenderer
{
public:
    GLWindow(int width, int height);
    ~GLWindow() override;

    // Runs `work` on the render thread with the context current; false when no context came up.
    bool Run(const std::function<void()>& work);
    // Closes the context and makes a new one, as a host does when it re-opens the editor.
    void Recreate();

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void newOpenGLContextCreated() override { mCreated = true; }
    void renderOpenGL() override {}
    void openGLContextClosing() override;

    juce::OpenGLContext mContext;
    // Run on the render thread while the context closes.
    std::function<void()> mOnClosing;

private:
    void Attach();

    std::atomic<bool> mCreated { false };
};

// The RGBA pixels of the current frame buffer, bottom row first.
std::vector<juce::uint8> ReadPixels(int width, int height);
// The pixel at (x, y) of what ReadPixels read, y from the bottom, as ARGB.
juce::uint32 PixelAt(const std::vector<juce::uint8>& rgba, int width, int x, int y);

} // namespace DisplayTest
