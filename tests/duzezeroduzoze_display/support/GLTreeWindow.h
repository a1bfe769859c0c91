#pragma once
// A window whose OpenGL render loop draws a component tree every frame, as an editor's root view
// does: the tree is walked on the render thread with the message manager locked, so that the
// message thread's changes to the tree keep apart from the frame; the lock gives way when the
// window closes. Without OpenGL the tree paints in software only.

#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cstdint>

namespace DisplayTest {

class GLTreeWindow : public juce::Component, public juce::OpenGLRenderer
{
public:
    GLTreeWindow(int width, int height);
    // Stops the render loop before the tree goes, even in the middle of a frame.
    ~GLTreeWindow() override;

    // Puts the window on the desktop and starts rendering continuously.
    void Open();
    // Stops rendering (the context closes on its render thread) and takes the window off the desktop.
    void Close();

    // Runs the message loop until `count` more frames have been drawn; false on a timeout.
    bool WaitForFrames(int count, int timeoutMs = 5000);
    // The surface pixel at (x, y), y from the top, as ARGB, read at the end of the last frame.
    void Probe(int x, int y) { mProbeX = x; mProbeY = y; }
    juce::uint32 ProbedPixel() const { return mProbed; }
    int64_t FramesDrawn() const { return mFrames; }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void resized() override { mRoot.setBounds(getLocalBounds()); }
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    Orvessa::DuzeZeroduzOze::DeclarativeUI::SmartComponent& Root() { return mRoot; }

private:
    template <typename F>
    void WithMessageLock(F&& work);
    void RenderTree();

    juce::OpenGLContext mContext;
    Orvessa::DuzeZeroduzOze::DeclarativeUI::OrvessaContext mTreeContext;
    Orvessa::DuzeZeroduzOze::DeclarativeUI::SmartComponent mRoot { "root" };
    juce::MessageManager::Lock mMessageLock;
    std::atomic<bool> mClosing { false };
    std::atomic<int64_t> mFrames { 0 };
    std::atomic<int> mProbeX { 0 };
    std::atomic<int> mProbeY { 0 };
    std::atomic<juce::uint32> mProbed { 0 };
};

} // namespace DisplayTest
